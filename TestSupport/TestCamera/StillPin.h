// The still pin: one picture at the still format each time the camera is triggered
// (IAMVideoControl::SetMode with VideoControlFlag_Trigger, or the "StillButton" switch).
#pragma once

#include "TestSupport/TestCamera/CameraPin.h"

namespace TestCamera
{

class CStillPin : public CCameraPin
{
public:
    CStillPin(HRESULT* phr, CTestCameraFilter* filter, const std::vector<CaptureCap>& caps, DWORD capsSize);
    ~CStillPin() override;

    // Asks for one picture; it is delivered while the filter runs.
    void Trigger();

protected:
    HRESULT OnThreadCreate() override;
    HRESULT DoBufferProcessingLoop() override;

private:
    HANDLE m_hTrigger;          // auto-reset, set by Trigger
    volatile LONG m_nPending;   // triggers not yet served
};

} // namespace TestCamera
