// IWebCamPropertyProxy: the camera filter's ISetWebCameraProperty, with the engine's log around
// SetIMMode and EnumVideoDevice and its hold-device value kept by SetHoldDevice.
#pragma once

#include "Reelcore/Facade/FacadeBase.h"
#include "Reelcore/Include/ReelcoreProxies.h"

// Exposes the camera filter's device and picture properties on the engine. Most methods go
// straight to the target through the forwarding macros. SetIMMode, EnumVideoDevice and
// SetHoldDevice are written out in the .cpp file because they also use the engine object, for
// which this forward declaration is enough here.
class DVRecorder;

class CWebCamPropertyFacade : public CFacadeBase<IWebCamPropertyProxy, ISetWebCameraProperty>
{
    typedef ISetWebCameraProperty TTarget_;

public:
    // rTarget is stored in the base as a reference, so it must be the engine's own CComPtr and not
    // a temporary. The engine comes in twice: pOwner receives the IUnknown calls, while pEngine
    // gives access to the log and the hold-device value.
    CWebCamPropertyFacade(DVRecorder* pEngine, LPUNKNOWN pOwner, const CComPtr<ISetWebCameraProperty>& rTarget)
        : CFacadeBase(pOwner, rTarget), m_pEngine(pEngine) {}

    FXR_FWD_HR(GetDeviceCount, (int* count), (count))
    FXR_FWD_HR(GetDeviceName, (int index, WCHAR* name), (index, name))
    FXR_FWD_HR(GetCurrentDevice, (int* index), (index))
    FXR_FWD_HR(SelectVideoDevice, (int index), (index))
    FXR_FWD_HR(ShowDevicePropertyPage, (), ())
    FXR_FWD_HR(SelectDevice, (int index), (index))
    STDMETHODIMP SetIMMode(BOOL imMode) override;
    FXR_FWD_HR(SetStandAloneApp, (LPCWSTR windowClass, LPCWSTR windowTitle), (windowClass, windowTitle))
    FXR_FWD_HR(ShowDevicePropertyPageEx, (HWND parent, BOOL show), (parent, show))
    FXR_FWD_HR(GetDeviceNameAndPath, (int index, WCHAR* name, WCHAR* path), (index, name, path))
    STDMETHODIMP EnumVideoDevice() override;
    FXR_FWD_HR(SetDeviceForAllApplications, (int index), (index))
    STDMETHODIMP SetHoldDevice(BOOL hold) override;
    FXR_FWD_HR(SetOptionFlag, (DWORD value), (value))
    FXR_FWD_HR(GetOptionFlag, (DWORD* value), (value))
    FXR_FWD_HR(SetLeftShiftFrames, (int frames), (frames))
    FXR_FWD_HR(GetLeftShiftFrames, (int* frames), (frames))
    FXR_FWD_HR(SetSkipFrames, (int frames), (frames))
    FXR_FWD_HR(GetSkipFrames, (int* frames), (frames))
    FXR_FWD_HR(AdjustExposure, (), ())
    FXR_FWD_HR(RestoreExposure, (), ())
    FXR_FWD_HR(SetMirrorImage, (BOOL mirror), (mirror))
    FXR_FWD_HR(GetMirrorImage, (BYTE* mirror), (mirror))
    FXR_FWD_HR(StopIPC, (), ())
    FXR_FWD_HR(SetHorizontalFlip, (BOOL flip), (flip))
    FXR_FWD_HR(GetHorizontalFlip, (BYTE* flip), (flip))
    FXR_FWD_HR(SetVerticalFlip, (BOOL flip), (flip))
    FXR_FWD_HR(GetVerticalFlip, (BYTE* flip), (flip))
    FXR_FWD_HR(SetSupportMJPEG, (BOOL support), (support))
    FXR_FWD_HR(SetAllowHighResolution, (BOOL allow), (allow))
    FXR_FWD_HR(GetDeviceMonikerName, (int index, WCHAR* name), (index, name))
    FXR_FWD_HR(SetRestoreFastAccess, (BOOL restore), (restore))

private:
    // A plain pointer without a reference count, so the facade must not be used once the engine is
    // gone.
    DVRecorder* const m_pEngine;
};
