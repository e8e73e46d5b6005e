/*
 * Delivers one picture for each trigger from the still pin's worker thread. Trigger adds to a
 * count and wakes the loop, which takes one off the count once it has a buffer and sends the frame
 * number the filter reports as current. Requests wait while the filter is not streaming, and the
 * count is cleared when the thread is next created.
 */
#include "TestSupport/TestCamera/StillPin.h"

#include "TestSupport/TestCamera/TestCameraFilter.h"

namespace TestCamera
{

CStillPin::CStillPin(HRESULT* phr, CTestCameraFilter* filter, const std::vector<CaptureCap>& caps, DWORD capsSize)
    : CCameraPin(phr, filter, L"Still", PIN_CATEGORY_STILL, caps, capsSize), m_hTrigger(nullptr), m_nPending(0)
{
    // The event only wakes the worker; the count decides how many pictures are due, so two
    // triggers before one wake-up still give two pictures.
    m_hTrigger = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_hTrigger && phr && SUCCEEDED(*phr))
        *phr = HRESULT_FROM_WIN32(GetLastError());
}

CStillPin::~CStillPin()
{
    if (m_hTrigger)
        CloseHandle(m_hTrigger);
}

void CStillPin::Trigger()
{
    // Counted before the event is set, so the woken worker finds the request.
    InterlockedIncrement(&m_nPending);
    SetEvent(m_hTrigger);
}

HRESULT CStillPin::OnThreadCreate()
{
    // Triggers given while the pin was stopped are not kept. This runs within the filter's
    // Pause, so a trigger that follows Run is kept even before the loop starts.
    InterlockedExchange(&m_nPending, 0);
    return S_OK;
}

HRESULT CStillPin::DoBufferProcessingLoop()
{
    for (;;)
    {
        Command com;
        if (CheckRequest(&com))
        {
            if (com == CMD_STOP)
                return S_FALSE;
            Reply(com == CMD_RUN || com == CMD_PAUSE ? NOERROR : static_cast<DWORD>(E_UNEXPECTED));
            continue;
        }
        m_pCamera->PollSwitches();
        if (m_nPending == 0 || !m_pCamera->IsStreaming())
        {
            HANDLE handles[2] = {GetRequestHandle(), m_hTrigger};
            // The timeout brings the loop back to PollSwitches, which is where a changed
            // "StillButton" is noticed.
            WaitForMultipleObjects(2, handles, FALSE, 50);
            continue;
        }
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr) || sample == nullptr)
        {
            __WaitRequest(10);
            continue;
        }
        // Taken off only now, so a failed buffer request leaves the trigger pending.
        InterlockedDecrement(&m_nPending);
        REFERENCE_TIME now = 0;
        bool clock = false;
        m_pCamera->StreamTime(&now, &clock);
        // One 100 ns unit long, the shortest span whose stop is after its start.
        REFERENCE_TIME stop = now + 1;
        DWORD frame = m_pCamera->CurrentFrame();
        hr = __FillFrame(sample, frame, clock ? &now : nullptr, clock ? &stop : nullptr, frame);
        if (SUCCEEDED(hr))
        {
            sample->SetDiscontinuity(TRUE);
            hr = Deliver(sample);
        }
        sample->Release();
        if (hr != S_OK)
            return S_OK;
    }
}

} // namespace TestCamera
