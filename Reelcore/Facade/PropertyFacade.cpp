// The property facade's methods that do more than forward.
#include "Reelcore/Facade/PropertyFacade.h"

#include "Reelcore/Engine/DVRecorder.h"

// Adds engine logging or bookkeeping around three property calls; SetIMMode logs before it looks
// at the target, so the request is recorded even without one.
STDMETHODIMP CWebCamPropertyFacade::SetIMMode(BOOL imMode)
{
    m_pEngine->LogMessage(L"SetIMMode %d", imMode);
    ISetWebCameraProperty* t = Target();
    return t ? t->SetIMMode(imMode) : E_FAIL;
}

STDMETHODIMP CWebCamPropertyFacade::EnumVideoDevice()
{
    ISetWebCameraProperty* t = Target();
    if (t == NULL)
        return E_FAIL;
    // Logged after the target test, so a begin line means the filter was really called.
    m_pEngine->LogMessage(L"EnumVideoDevice begin");
    HRESULT hr = t->EnumVideoDevice();
    m_pEngine->LogMessage(L"EnumVideoDevice end");
    return hr;
}

STDMETHODIMP CWebCamPropertyFacade::SetHoldDevice(BOOL hold)
{
    ISetWebCameraProperty* t = Target();
    if (t == NULL)
        return E_FAIL;
    HRESULT hr = t->SetHoldDevice(hold);
    // A failed call leaves the engine's earlier value in place.
    if (SUCCEEDED(hr))
        m_pEngine->m_dwHoldDevice = static_cast<DWORD>(hold);
    return hr;
}
