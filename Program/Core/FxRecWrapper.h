// The engine wrapper: the main program's only holder of the capture engine.
// The frame's wrapper creates and initialises the engine and takes its
// notifications; preview, recording and device choice come with the engine
// road. A wrapper without engine answers as an idle engine without a camera,
// and the frame and the modes test what they get.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Platform/Com/ComPtr.h"
#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"

// The camera-property facade of the engine, reduced to what the builders call.
class ICameraPropertyFacade
{
public:
    virtual ~ICameraPropertyFacade() {}
    virtual HRESULT SetIMMode(BOOL imMode) = 0;
};

class CFxRecWrapper : private ICameraPropertyFacade
{
public:
    // owner: the window that receives the wrapper's device and motion messages.
    explicit CFxRecWrapper(HWND owner = NULL) : m_pCameraProperty(NULL), m_hOwner(owner), m_bRecording(FALSE) {}
    virtual ~CFxRecWrapper();
    // A wrapper with the engine created in-process and initialised; without the
    // engine (not registered, or its start failed) the wrapper holds none.
    static CFxRecWrapper* CreateWithEngine(HWND owner);
    CFxRecWrapper(const CFxRecWrapper&) = delete;
    CFxRecWrapper& operator=(const CFxRecWrapper&) = delete;

    // Null while the engine has no camera; the caller checks.
    ICameraPropertyFacade* GetCameraProperty() const { return m_pCameraProperty; }
    // TRUE when the engine was created and initialised.
    virtual BOOL HasEngine() const { return m_bEngineReady; }
    // 0 idle, 1 previewing, 2 recording.
    virtual HRESULT GetCurrentState(int* state) const
    {
        if (!state)
            return E_INVALIDARG;
        *state = 0;
        return HasEngine() ? S_OK : E_FAIL;
    }
    virtual BOOL IsRecording() const { return m_bRecording; }
    virtual BOOL IsMotionDetectionOn() const { return FALSE; }
    virtual HRESULT Reinitialize(BOOL) { return E_FAIL; }
    virtual HRESULT SelectDeviceByName(LPCWSTR) { return E_FAIL; }
    virtual HRESULT SelectDevice(int) { return E_FAIL; }
    virtual HRESULT SelectSavedDevice() { return E_FAIL; }
    virtual HRESULT ClearFreeHand() { return E_FAIL; }
    virtual HRESULT EnableFreeHandDraw(BOOL) { return E_FAIL; }
    virtual HRESULT StopAvatar() { return E_FAIL; }
    // The display name of the selected camera (empty without one).
    virtual CString GetDeviceDisplayName() const { return CString(); }
    virtual CString GetDeviceName() const { return CString(); }

    // The engine's camera filter learns the main window's class (its WM_COPYDATA target).
    virtual HRESULT SetStandAloneApp(LPCWSTR windowClass, LPCWSTR title);
    IReelcore* GetEngine() const { return m_pEngine; }

    ICameraPropertyFacade* m_pCameraProperty; // not owned
    HWND m_hOwner;
    BOOL m_bRecording;

protected:
    // Engine initialisation: Init first, then the preferences the engine takes.
    HRESULT Setup();
    HRESULT SetIMMode(BOOL imMode) override;
    CComPtr<IReelcore> m_pEngine;
    CComPtr<IWebCamPropertyProxy> m_pPropertyProxy;
    BOOL m_bEngineReady = FALSE;
};
