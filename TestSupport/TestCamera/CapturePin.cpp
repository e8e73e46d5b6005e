/*
 * Paces live frames on the capture pin's worker thread. Stream time is divided into slots one
 * frame interval long, and the loop answers commands first, waits until the next slot is due, then
 * fills and delivers one sample for it. The filter supplies the time and the streaming state, and
 * is told the slot number so that a still picture can show the same frame.
 */
#include "TestSupport/TestCamera/CapturePin.h"

#include "TestSupport/TestCamera/TestCameraFilter.h"

#include <vfwmsgs.h>

namespace TestCamera
{

CCapturePin::CCapturePin(HRESULT* phr, CTestCameraFilter* filter, const std::vector<CaptureCap>& caps,
                         DWORD capsSize)
    : CCameraPin(phr, filter, L"Capture", PIN_CATEGORY_CAPTURE, caps, capsSize), m_nNextSlot(0),
      m_bDiscontinuity(true)
{
}

HRESULT CCapturePin::OnThreadStartPlay()
{
    m_nNextSlot = 0;
    m_bDiscontinuity = true;
    return S_OK;
}

HRESULT CCapturePin::DoBufferProcessingLoop()
{
    // The base class loop makes this call; this override replaces that loop, so it must start the
    // slot count and the discontinuity flag itself.
    OnThreadStartPlay();
    for (;;)
    {
        Command com;
        if (CheckRequest(&com))
        {
            if (com == CMD_STOP)
                return S_FALSE; // answered by ThreadProc
            Reply(com == CMD_RUN || com == CMD_PAUSE ? NOERROR : static_cast<DWORD>(E_UNEXPECTED));
            continue;
        }

        m_pCamera->PollSwitches();
        REFERENCE_TIME now = 0;
        bool clock = false;
        if (!m_pCamera->IsStreaming() || !m_pCamera->StreamTime(&now, &clock))
        {
            __WaitRequest(20);
            continue;
        }
        REFERENCE_TIME interval = FrameInterval();
        REFERENCE_TIME due = m_nNextSlot * interval;
        if (now < due)
        {
            // Converts 100 ns units to milliseconds, rounded up: 333333 gives 34. The 50 ms cap
            // keeps the switches polled when frames are far apart.
            REFERENCE_TIME waitMs = (due - now) / 10000 + 1;
            __WaitRequest((DWORD)(waitMs > 50 ? 50 : waitMs));
            continue;
        }
        // Late by more than a frame: the frames in between are lost, as with a real camera.
        LONGLONG current = now / interval;
        // With an interval of 333333, a time of 1000000 is in slot 3; if slot 1 was next, slots 1
        // and 2 are skipped.
        if (current > m_nNextSlot)
        {
            m_nNextSlot = current;
            m_bDiscontinuity = true;
        }

        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr) || sample == nullptr)
        {
            // Decommitted (stopping) or no buffer: wait for the next command.
            __WaitRequest(10);
            continue;
        }
        LONGLONG slot = m_nNextSlot++;
        REFERENCE_TIME start = slot * interval, stop = start + interval;
        hr = __FillFrame(sample, (DWORD)slot, clock ? &start : nullptr, clock ? &stop : nullptr, slot);
        if (SUCCEEDED(hr))
        {
            sample->SetDiscontinuity(m_bDiscontinuity ? TRUE : FALSE);
            m_bDiscontinuity = false;
            // Reported before Deliver, which may block, so a still taken meanwhile already gets
            // this frame number.
            m_pCamera->FrameDelivered((DWORD)slot);
            hr = Deliver(sample);
        }
        sample->Release();
        if (hr != S_OK)
        {
            // Downstream refused (stopping, flushing or failed): wait for the next command.
            return S_OK;
        }
    }
}

} // namespace TestCamera
