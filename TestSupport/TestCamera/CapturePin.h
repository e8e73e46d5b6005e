// The capture pin: one frame per frame interval of the connection type, paced by the graph
// clock (or the system timer without one), stamped with stream times.
#pragma once

#include "TestSupport/TestCamera/CameraPin.h"

namespace TestCamera
{

class CCapturePin : public CCameraPin
{
public:
    CCapturePin(HRESULT* phr, CTestCameraFilter* filter, const std::vector<CaptureCap>& caps, DWORD capsSize);

protected:
    HRESULT OnThreadStartPlay() override;
    HRESULT DoBufferProcessingLoop() override;

private:
    LONGLONG m_nNextSlot;   // frame slot n is due at stream time n x interval
    bool m_bDiscontinuity;
};

} // namespace TestCamera
