/*
 * Keeps a list of timed requests and signals an event or a semaphore when the performance counter
 * reaches their due time. The first request starts a worker thread, which fires what is due, works
 * out the nearest remaining time and sleeps until then or until it is woken. The list, the stop
 * flag and the thread handle are guarded by one lock. The last release stops the worker and waits
 * for it before the shared state is destroyed. A graph takes the clock through its media filter
 * interface.
 */
#include "TestSupport/Lib/TestClock.h"

#include <new>
#include <vector>

namespace TestSupport
{
namespace
{

class CTestClock final : public IReferenceClock
{
public:
    CTestClock() : m_refs(1), m_thread(NULL), m_stop(false), m_nextCookie(1)
    {
        InitializeCriticalSection(&m_lock);
        // Auto reset: each wait that the event ends also clears it, so the worker does not spin.
        m_wake = CreateEventW(NULL, FALSE, FALSE, NULL);
        QueryPerformanceFrequency(&m_frequency);
        // Now divides by the frequency, so it must not be zero.
        if (m_frequency.QuadPart == 0)
            m_frequency.QuadPart = 1;
    }

    ~CTestClock()
    {
        HANDLE thread = NULL;
        EnterCriticalSection(&m_lock);
        m_stop = true;
        thread = m_thread;
        m_thread = NULL;
        // The lock is given up before the wait below, because the worker needs it to read m_stop;
        // waiting inside it would block both threads.
        LeaveCriticalSection(&m_lock);
        if (thread != NULL) {
            SetEvent(m_wake);   // an event stays set until the thread has seen it
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        if (m_wake != NULL)
            CloseHandle(m_wake);
        DeleteCriticalSection(&m_lock);
    }

    // A constructor cannot return an error, so CreateTestClock asks here whether the wake event
    // exists.
    bool Usable() const { return m_wake != NULL; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == NULL)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IReferenceClock) {
            *ppv = static_cast<IReferenceClock*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    STDMETHODIMP GetTime(REFERENCE_TIME* time) override
    {
        if (time == NULL)
            return E_POINTER;
        *time = Now();
        return S_OK;
    }

    STDMETHODIMP AdviseTime(REFERENCE_TIME base, REFERENCE_TIME offset, HEVENT event, DWORD_PTR* cookie) override
    {
        // Turns base and offset into one absolute due time. A time already past fires on the
        // worker's next pass.
        return Add(base + offset, 0, reinterpret_cast<HANDLE>(event), false, cookie);
    }

    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                DWORD_PTR* cookie) override
    {
        if (period <= 0)
            return E_INVALIDARG;
        return Add(start, period, reinterpret_cast<HANDLE>(semaphore), true, cookie);
    }

    STDMETHODIMP Unadvise(DWORD_PTR cookie) override
    {
        EnterCriticalSection(&m_lock);
        // S_FALSE means that the cookie is not in the list, as for a one-shot request that has
        // already fired.
        HRESULT hr = S_FALSE;
        for (size_t i = 0; i < m_advises.size(); ++i) {
            if (m_advises[i].cookie == cookie) {
                m_advises.erase(m_advises.begin() + static_cast<ptrdiff_t>(i));
                hr = S_OK;
                break;
            }
        }
        // The worker signals under this same lock, so once Unadvise returns the clock no longer
        // touches that request's handle and the caller may close it.
        LeaveCriticalSection(&m_lock);
        return hr;
    }

private:
    struct Advise
    {
        DWORD_PTR cookie;
        REFERENCE_TIME due;
        REFERENCE_TIME period;   // 0: once
        // Belongs to the caller; the clock signals it but does not close it.
        HANDLE handle;
        bool semaphore;
    };

    REFERENCE_TIME Now() const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // Whole seconds and the rest apart, so that the product does not overflow.
        const LONGLONG f = m_frequency.QuadPart;
        // With a frequency of 3,000,000 and a count of 7,500,000, two whole seconds give
        // 20,000,000 and the rest gives 5,000,000: 2.5 seconds in 100-ns units.
        return (now.QuadPart / f) * 10000000 + (now.QuadPart % f) * 10000000 / f;
    }

    HRESULT Add(REFERENCE_TIME due, REFERENCE_TIME period, HANDLE handle, bool semaphore, DWORD_PTR* cookie)
    {
        if (cookie == NULL)
            return E_POINTER;
        if (handle == NULL)
            return E_INVALIDARG;
        EnterCriticalSection(&m_lock);
        HRESULT hr = S_OK;
        if (m_thread == NULL && !m_stop) {
            // The thread gets a plain pointer and no reference. A counted one would keep the clock
            // alive, and the destructor that stops the thread would not run.
            m_thread = CreateThread(NULL, 0, &CTestClock::ThreadProc, this, 0, NULL);
            if (m_thread == NULL)
                hr = E_OUTOFMEMORY;
        }
        if (SUCCEEDED(hr)) {
            Advise a = { m_nextCookie++, due, period, handle, semaphore };
            m_advises.push_back(a);
            *cookie = a.cookie;
        }
        LeaveCriticalSection(&m_lock);
        // Wakes the worker because the new request may be due before the time it is sleeping
        // towards.
        if (SUCCEEDED(hr))
            SetEvent(m_wake);
        return hr;
    }

    static DWORD WINAPI ThreadProc(void* context)
    {
        static_cast<CTestClock*>(context)->Run();
        return 0;
    }

    void Run()
    {
        for (;;) {
            DWORD wait = INFINITE;
            EnterCriticalSection(&m_lock);
            if (m_stop) {
                LeaveCriticalSection(&m_lock);
                return;
            }
            const REFERENCE_TIME now = Now();
            for (size_t i = 0; i < m_advises.size();) {
                Advise& a = m_advises[i];
                if (a.due <= now) {
                    if (a.semaphore)
                        ReleaseSemaphore(a.handle, 1, NULL);
                    else
                        SetEvent(a.handle);
                    if (a.period > 0) {
                        // Moves to the first due time after now, so missed periods give one
                        // release and not a burst. With due 100, period 50 and now 230, the step
                        // is 50 * 3 and the next due time is 250.
                        a.due += a.period * ((now - a.due) / a.period + 1);
                    } else {
                        m_advises.erase(m_advises.begin() + static_cast<ptrdiff_t>(i));
                        // The erase moved the next request into slot i and made the reference a
                        // invalid, so i stays and a is not used again.
                        continue;
                    }
                }
                // Rounds up to whole milliseconds so that the worker does not wake early: 25,000
                // units, or 2.5 ms, become 3.
                const REFERENCE_TIME left = (a.due - now + 9999) / 10000;
                // Compared in 64 bits, so a time too long for a DWORD leaves wait as it is and is
                // not cut short.
                if (left < static_cast<REFERENCE_TIME>(wait))
                    wait = static_cast<DWORD>(left);
                ++i;
            }
            LeaveCriticalSection(&m_lock);
            // A stop or a new request sets the event, which stays set until this wait takes it.
            WaitForSingleObject(m_wake, wait);
        }
    }

    volatile LONG m_refs;
    CRITICAL_SECTION m_lock;
    HANDLE m_wake;
    HANDLE m_thread;
    bool m_stop;
    DWORD_PTR m_nextCookie;
    LARGE_INTEGER m_frequency;
    std::vector<Advise> m_advises;
};

} // namespace

IReferenceClock* CreateTestClock()
{
    CTestClock* clock = new (std::nothrow) CTestClock();
    if (clock != NULL && !clock->Usable()) {
        // Drops the only reference, which runs the destructor; that copes with a missing event and
        // a thread that was not started.
        clock->Release();
        clock = NULL;
    }
    return clock;
}

HRESULT UseTestClock(IUnknown* graph)
{
    if (graph == NULL)
        return E_POINTER;
    IMediaFilter* filter = NULL;
    HRESULT hr = graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
    if (FAILED(hr))
        return hr;
    IReferenceClock* clock = CreateTestClock();
    hr = clock != NULL ? filter->SetSyncSource(clock) : E_OUTOFMEMORY;
    // The graph holds its own reference after SetSyncSource succeeds. If the call failed, this
    // release frees the clock.
    if (clock != NULL)
        clock->Release();
    filter->Release();
    return hr;
}

} // namespace TestSupport
