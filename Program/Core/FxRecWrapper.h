// The engine wrapper: the main program's only holder of the capture engine.
// Until the engine road is built the wrapper holds no engine; every call then
// answers as an idle engine without a camera, and the frame and the modes
// test what they get.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

// The camera-property facade of the engine, reduced to what the builders call.
class ICameraPropertyFacade
{
public:
    virtual ~ICameraPropertyFacade() {}
    virtual HRESULT SetIMMode(BOOL imMode) = 0;
};

class CFxRecWrapper
{
public:
    // owner: the window that receives the wrapper's device and motion messages.
    explicit CFxRecWrapper(HWND owner = NULL) : m_pCameraProperty(NULL), m_hOwner(owner), m_bRecording(FALSE) {}
    virtual ~CFxRecWrapper() {}
    CFxRecWrapper(const CFxRecWrapper&) = delete;
    CFxRecWrapper& operator=(const CFxRecWrapper&) = delete;

    // Null while the engine has no camera; the caller checks.
    ICameraPropertyFacade* GetCameraProperty() const { return m_pCameraProperty; }
    // TRUE when the engine was created and initialised.
    virtual BOOL HasEngine() const { return FALSE; }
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

    ICameraPropertyFacade* m_pCameraProperty; // not owned
    HWND m_hOwner;
    BOOL m_bRecording;
};
