/*
 * Builds COM objects from a factory template and counts factory references and server locks.
 * CreateInstance lets the template make the object, then queries the wanted interface through the
 * object's non-delegating methods, so that an outer object is not asked instead. The lock count is
 * static, so a lock taken through one factory holds for the whole module.
 */
#include "Platform/Com/Factory.h"

#include <new>

volatile LONG CClassFactory::m_cLocked = 0;

CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CBaseObject(NAME("Class Factory")), m_pTemplate(pTemplate), m_cRef(0)
{
}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    *ppv = NULL;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return NOERROR;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CClassFactory::Release()
{
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(lRef);
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv)
{
    if (pv == NULL)
        return E_POINTER;
    *pv = NULL;
    // An aggregated object can only hand its inner unknown to the outer object.
    if (pUnkOuter != NULL && !IsEqualIID(riid, IID_IUnknown))
        return CLASS_E_NOAGGREGATION;

    HRESULT hr = NOERROR;
    CUnknown* pObj = NULL;
    try {
        pObj = m_pTemplate->CreateInstance(pUnkOuter, &hr);
    } catch (const std::bad_alloc&) {
        // An exception must not cross the COM boundary, so it becomes a result code.
        return E_OUTOFMEMORY;
    }
    // A creator that returns NULL without a failure code is reported as out of memory, never as
    // success.
    if (pObj == NULL)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // No reference has been taken yet, so the object is deleted directly.
        delete pObj;
        return hr;
    }
    // The temporary reference keeps the object alive across a failing QueryInterface.
    pObj->NonDelegatingAddRef();
    // On success the query adds the caller's reference, which outlives the release below; on
    // failure that release drops the last one.
    hr = pObj->NonDelegatingQueryInterface(riid, pv);
    pObj->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock)
{
    if (fLock)
        InterlockedIncrement(&m_cLocked);
    else
        InterlockedDecrement(&m_cLocked);
    return NOERROR;
}
