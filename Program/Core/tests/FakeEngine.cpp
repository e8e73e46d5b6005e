/*
 * Registers a class factory for the engine's class, so that creating that class through COM ends
 * in CreateInstance, which hands out the test's own CFakeEngine or a chosen failure. The
 * destructor revokes the registration.
 */
#include "Program/Core/tests/FakeEngine.h"

CFakeEngineRegistration::CFakeEngineRegistration(CFakeEngine* engine, HRESULT createResult)
    : m_pEngine(engine), m_hrCreate(createResult)
{
    m_hrRegister = ::CoRegisterClassObject(CLSID_Reelcore, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_dwCookie);
}

CFakeEngineRegistration::~CFakeEngineRegistration()
{
    // The cookie stays 0 when the registration failed, and then there is nothing to revoke.
    if (m_dwCookie)
        ::CoRevokeClassObject(m_dwCookie);
}

HRESULT CFakeEngineRegistration::QueryInterface(REFIID riid, void** out)
{
    if (riid == IID_IUnknown || riid == IID_IClassFactory)
    {
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

HRESULT CFakeEngineRegistration::CreateInstance(IUnknown* outer, REFIID riid, void** out)
{
    *out = NULL;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // A failing createResult stands for an engine that is registered but cannot be created.
    if (FAILED(m_hrCreate))
        return m_hrCreate;
    return m_pEngine->QueryInterface(riid, out);
}
