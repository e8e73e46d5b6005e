#include <initguid.h>

#include "Program/Core/FxRecWrapper.h"

#include "Program/Common/DumpMsg.h"
#include "Program/Common/OSVersion.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"

CFxRecWrapper* CFxRecWrapper::CreateWithEngine(HWND owner)
{
    CFxRecWrapper* w = new CFxRecWrapper(owner);
    IReelcore* engine = NULL;
    if (FAILED(::CoCreateInstance(CLSID_Reelcore, NULL, CLSCTX_INPROC_SERVER, IID_IReelcore, (void**)&engine)) ||
        !engine)
    {
        DUMP_MSG(L"CFxRecWrapper: no engine\n");
        return w;
    }
    w->m_pEngine.Attach(engine);
    w->m_pEngine->QueryInterface(IID_IWebCamPropertyProxy, (void**)&w->m_pPropertyProxy);
    if (FAILED(w->Setup()))
        return w;
    w->m_pEngine->SetVideoWindow(owner);
    w->m_pEngine->SetSilentWavPath(GetSilentWavPath());
    w->m_pEngine->SetNotifyWindow(owner);
    w->m_pCameraProperty = w->m_pPropertyProxy ? static_cast<ICameraPropertyFacade*>(w) : NULL;
    w->m_bEngineReady = TRUE;
    return w;
}

CFxRecWrapper::~CFxRecWrapper()
{
    if (m_pEngine)
    {
        m_pEngine->SetNotifyWindow(NULL);
        m_pEngine->Uninit();
    }
    m_pPropertyProxy.Release();
    m_pEngine.Release();
}

HRESULT CFxRecWrapper::Setup()
{
    HRESULT hr = m_pEngine->Init();
    if (FAILED(hr))
        return hr;
    BOOL mjpeg = FALSE;
    GetPrefFlag(&mjpeg, L"IsSupportMJPEG", FALSE);
    if (m_pPropertyProxy)
    {
        m_pPropertyProxy->SetSupportMJPEG(mjpeg);
        m_pPropertyProxy->SetAllowHighResolution(mjpeg);
    }
    DWORD fps = 30;
    GetPrefDword(&fps, L"VideoSourceFrameRate", 30);
    m_pEngine->SetPreferredFrameRate((float)fps);
    DWORD renderer = GetOSVersionCode() == 8 ? 3 : 2;
    GetPrefDword(&renderer, L"PreferedVideoRenderer", renderer);
    hr = m_pEngine->SetPreferredVideoRenderer((int)renderer);
    if (FAILED(hr))
        return hr;
    m_pEngine->SetFreeSpaceBoundary(0x6400000);
    if (m_pPropertyProxy)
    {
        m_pPropertyProxy->SetIMMode(FALSE);
        m_pPropertyProxy->EnumVideoDevice();
    }
    m_pEngine->EnumAudioDevice();
    return S_OK;
}

HRESULT CFxRecWrapper::SetIMMode(BOOL imMode)
{
    return m_pPropertyProxy ? m_pPropertyProxy->SetIMMode(imMode) : E_FAIL;
}

HRESULT CFxRecWrapper::SetStandAloneApp(LPCWSTR windowClass, LPCWSTR title)
{
    return m_pPropertyProxy ? m_pPropertyProxy->SetStandAloneApp(windowClass, title) : E_FAIL;
}
