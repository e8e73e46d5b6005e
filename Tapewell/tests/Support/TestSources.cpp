/*
 * Two push sources, a sine tone and a video pattern, share one worker loop that fills, delivers
 * and releases a sample at a time. Each pin derives a sample's times from its running frame
 * counter and holds the sample back until the filter runs and, unless pacing is off, the stream
 * time has come. The filter keeps its state in an interlocked field that the worker polls during
 * its waits, so a wait ends soon after Stop begins. A wait cut short returns E_ABORT, and the loop
 * then drops the buffer without reporting an error.
 */
#include "Tapewell/tests/Support/TestSources.h"

#include <math.h>
#include <mmreg.h>
#include <string.h>
#include <vector>

#include "TestSupport/Core/TestPattern.h"

namespace TapewellTest
{

namespace
{

// Waits until the stream time reaches t, while the filter runs; FALSE when a command of the
// worker arrives first or the filter is not running.
template <class Pin>
BOOL WaitForStreamTime(Pin* pin, CBaseFilter* filter, REFERENCE_TIME t)
{
    // At 2 ms a round this gives up after roughly 4 seconds, also with FALSE. A caller that must
    // tell a timeout from a stop has to ask HasRequest and IsFilterActive again.
    for (int i = 0; i < 2000; i++) {
        DWORD cmd;
        if (pin->HasRequest(&cmd))
            return FALSE;
        if (!pin->IsFilterActive())
            return FALSE;
        CRefTime now;
        // The running test comes first because stream time counts from the start time that Run
        // hands over and means nothing while paused. Without a clock StreamTime fails, and the
        // loop runs on to its limit.
        if (pin->IsFilterRunning() && SUCCEEDED(filter->StreamTime(now)) && now.m_time >= t)
            return TRUE;
        Sleep(2);
    }
    return FALSE;
}

} // namespace

STDMETHODIMP CLiveTestSource::GetState(DWORD dwMSecs, FILTER_STATE* State)
{
    HRESULT hr = CSource::GetState(dwMSecs, State);
    return SUCCEEDED(hr) && State && *State == State_Paused ? VFW_S_CANT_CUE : hr;
}

STDMETHODIMP CLiveTestSource::Stop()
{
    // Set before the base class stops the pins, because that waits for the worker thread: the
    // worker sees ActiveNow turn false and leaves its wait.
    InterlockedExchange(&m_lState, State_Stopped);
    return CSource::Stop();
}

STDMETHODIMP CLiveTestSource::Pause()
{
    // Set before the base class starts the worker, which would abort its fills if it still read
    // State_Stopped.
    InterlockedExchange(&m_lState, State_Paused);
    return CSource::Pause();
}

STDMETHODIMP CLiveTestSource::Run(REFERENCE_TIME tStart)
{
    // The base class must store tStart before the state says running. Otherwise the worker could
    // measure stream time from an old start and let a sample go too early.
    HRESULT hr = CSource::Run(tStart);
    InterlockedExchange(&m_lState, State_Running);
    return hr;
}

short ToneValue(const ToneFormat& f, LONGLONG n, int c)
{
    const double freq = f.frequency * (c == 0 ? 1.0 : 2.0);
    // Computed from the absolute frame number, so a test can recompute any sample alone. With 440
    // Hz at 44100, frame 25 of channel 0 is sin(2 pi * 0.24943) * 12000 = 11999.92, rounded to
    // 12000. That peak stays well inside 16 bits.
    const double v = sin(2.0 * 3.14159265358979 * freq * (double)n / (double)f.sampleRate);
    return (short)floor(v * 12000.0 + 0.5);
}

// A live test source: a fill interrupted by a command is not an error, and the pin counts what
// it delivered.
class CLiveTestPin : public CSourceStream
{
public:
    CLiveTestPin(LPCWSTR objectName, HRESULT* phr, CSource* pFilter, LPCWSTR pinName)
        : CSourceStream(objectName, phr, pFilter, pinName), m_delivered(0)
    {
    }

    // Replaces the base loop, which ends the stream and signals an error when a fill fails. Here
    // anything but S_OK only skips Deliver, and the next round asks for a new buffer.
    HRESULT DoBufferProcessingLoop() override
    {
        Command com;
        OnThreadStartPlay();
        do {
            // CheckRequest only peeks; the command stays pending until Reply or the thread
            // procedure takes it.
            while (!CheckRequest(&com)) {
                IMediaSample* pSample = NULL;
                HRESULT hr = GetDeliveryBuffer(&pSample, NULL, NULL, 0);
                // No buffer can be had while the allocator is decommitted, so the short sleep
                // keeps the loop from spinning until the command arrives.
                if (FAILED(hr) || pSample == NULL) {
                    Sleep(1);
                    continue;
                }
                hr = FillBuffer(pSample);
                if (hr == S_OK)
                    Deliver(pSample);
                // Reached for aborted fills too; a sample kept here would drain the small buffer
                // pool and block GetDeliveryBuffer.
                pSample->Release();
            }
            if (com == CMD_RUN || com == CMD_PAUSE)
                Reply(NOERROR);
            else if (com != CMD_STOP)
                Reply((DWORD)E_UNEXPECTED);
        } while (com != CMD_STOP);
        // CMD_STOP leaves the loop unanswered on purpose: the base class's thread procedure picks
        // up the same request and replies to it.
        return S_FALSE;
    }

    LONG Delivered() const { return m_delivered; }

protected:
    // The worker raises it at the end of FillBuffer, just before Deliver, while other threads read
    // it through Delivered. A reader can therefore see a buffer counted that is still on its way
    // downstream.
    volatile LONG m_delivered;
};

class CTonePin : public CLiveTestPin
{
public:
    CTonePin(HRESULT* phr, CSource* pFilter, const ToneFormat& f)
        : CLiveTestPin(L"TonePin", phr, pFilter, L"Audio"), m_format(f), m_frame(0)
    {
    }

    // WaitForStreamTime needs these three as public members of the pin. The call is qualified
    // because CSourceStream hides the CAMThread version with its own typed one.
    BOOL HasRequest(DWORD* cmd) { return CAMThread::CheckRequest(cmd); }
    // The cast holds because Create hands the pin a CLiveTestSource as its parent.
    BOOL IsFilterRunning() { return static_cast<CLiveTestSource*>(m_pFilter)->RunningNow(); }
    BOOL IsFilterActive() { return static_cast<CLiveTestSource*>(m_pFilter)->ActiveNow(); }

    HRESULT GetMediaType(CMediaType* pmt) override
    {
        WAVEFORMATEX wfx = {};
        wfx.wFormatTag = WAVE_FORMAT_PCM;
        wfx.nChannels = m_format.channels;
        wfx.nSamplesPerSec = m_format.sampleRate;
        wfx.wBitsPerSample = m_format.bitsPerSample;
        // Must precede the byte rate, which multiplies by it: 2 channels of 16 bits give 4 bytes a
        // frame and 176400 bytes a second at 44100.
        wfx.nBlockAlign = (WORD)(wfx.nChannels * wfx.wBitsPerSample / 8);
        wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
        return CreateAudioMediaType(&wfx, pmt, TRUE);
    }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pReq) override
    {
        pReq->cBuffers = 8;
        pReq->cbBuffer = (long)(FramesPerBuffer() * BlockAlign());
        if (pReq->cbAlign == 0)
            pReq->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual = {};
        HRESULT hr = pAlloc->SetProperties(pReq, &actual);
        if (FAILED(hr))
            return hr;
        // The allocator may grant less than was asked. FillBuffer writes a full buffer without
        // checking its size, so a smaller one has to fail the connection.
        return actual.cbBuffer < pReq->cbBuffer ? E_FAIL : S_OK;
    }

    HRESULT OnThreadStartPlay() override
    {
        m_bRunning = TRUE;
        return S_OK;
    }

    HRESULT FillBuffer(IMediaSample* pSample) override
    {
        // A source gone quiet delivers nothing more (a microphone that stopped).
        while (m_format.maxBuffers > 0 && m_delivered >= m_format.maxBuffers) {
            // The quiet source still polls for commands here, or stopping the graph would hang on
            // this loop. With maxBuffers 5 the sixth fill parks; 0 sets no limit.
            DWORD cmd;
            if (HasRequest(&cmd) || !IsFilterActive())
                return E_ABORT;
            Sleep(5);
        }
        const LONGLONG frames = FramesPerBuffer();
        // Both times come from the frame counter, so rounding does not add up and each stop equals
        // the next start. The defaults give 4410 frames a buffer: 0 to 1000000, then 1000000 to
        // 2000000 in 100 ns units.
        REFERENCE_TIME tStart = m_frame * UNITS / m_format.sampleRate;
        REFERENCE_TIME tStop = (m_frame + frames) * UNITS / m_format.sampleRate;
        // A live source: the buffer is ready when its last frame has been "captured".
        while (!WaitForStreamTime(this, m_pFilter, tStop)) {
            // The wait also returns FALSE on its time limit. Only a command or a stop ends the
            // fill; after a mere timeout, as in a long pause, it waits again for the same buffer.
            DWORD cmd;
            if (HasRequest(&cmd) || !IsFilterActive())
                return E_ABORT;
        }
        BYTE* p = NULL;
        pSample->GetPointer(&p);
        short* s = reinterpret_cast<short*>(p);
        for (LONGLONG i = 0; i < frames; i++)
            for (int c = 0; c < m_format.channels; c++)
                *s++ = ToneValue(m_format, m_frame + i, c);
        pSample->SetActualDataLength((long)(frames * BlockAlign()));
        pSample->SetTime(&tStart, &tStop);
        LONGLONG m0 = m_frame, m1 = m_frame + frames;
        pSample->SetMediaTime(&m0, &m1);
        pSample->SetSyncPoint(TRUE);
        pSample->SetDiscontinuity(m_frame == 0);
        m_frame += frames;
        InterlockedIncrement(&m_delivered);
        return S_OK;
    }


private:
    // Rounds down to whole frames: 11025 Hz and 30 ms give 330, not 330.75. The sample times
    // follow this count, not bufferMs.
    LONGLONG FramesPerBuffer() const { return (LONGLONG)m_format.sampleRate * m_format.bufferMs / 1000; }
    LONGLONG BlockAlign() const { return m_format.channels * m_format.bitsPerSample / 8; }

    ToneFormat m_format;
    LONGLONG m_frame;
    BOOL m_bRunning = FALSE;
};

CTestToneSource::CTestToneSource(HRESULT* phr) : CLiveTestSource(L"TestToneSource", CLSID_TestToneSource, phr), m_pPin(NULL)
{
}

CTestToneSource* CTestToneSource::Create(const ToneFormat& format)
{
    HRESULT hr = S_OK;
    CTestToneSource* f = new CTestToneSource(&hr);
    f->m_pPin = new CTonePin(&hr, f, format);
    // The object starts with a count of 0, so this is the caller's reference. The pin has
    // registered itself with the filter, which deletes it; m_pPin is a plain pointer.
    f->NonDelegatingAddRef();
    return f;
}

LONG CTestToneSource::Delivered() const
{
    return m_pPin->Delivered();
}

class CPatternPin : public CLiveTestPin
{
public:
    CPatternPin(HRESULT* phr, CSource* pFilter, const PatternFormat& f)
        : CLiveTestPin(L"PatternPin", phr, pFilter, L"Video"), m_format(f), m_frame(0)
    {
    }

    BOOL HasRequest(DWORD* cmd) { return CAMThread::CheckRequest(cmd); }
    BOOL IsFilterRunning() { return static_cast<CLiveTestSource*>(m_pFilter)->RunningNow(); }
    BOOL IsFilterActive() { return static_cast<CLiveTestSource*>(m_pFilter)->ActiveNow(); }

    HRESULT GetMediaType(CMediaType* pmt) override
    {
        VIDEOINFOHEADER vih = {};
        vih.AvgTimePerFrame = m_format.typeWithoutFrameTime ? 0 : m_format.frameTime;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = m_format.width;
        // A positive height declares a bottom-up bitmap, the row order that Render writes.
        vih.bmiHeader.biHeight = m_format.height;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = (WORD)m_format.bitCount;
        vih.bmiHeader.biCompression = BI_RGB;
        vih.bmiHeader.biSizeImage = (DWORD)(FrameBytes());
        // frameTime is the divisor here even when the type offers AvgTimePerFrame 0, so it must
        // not be 0. The default 333333 gives a whole 30 frames a second, hence 230400 * 8 * 30 =
        // 55296000 for 320x240 at 24 bits.
        vih.dwBitRate = (DWORD)(FrameBytes() * 8 * (UNITS / m_format.frameTime));
        pmt->InitMediaType();
        pmt->SetType(&MEDIATYPE_Video);
        pmt->SetSubtype(m_format.bitCount == 32 ? &MEDIASUBTYPE_RGB32 : &MEDIASUBTYPE_RGB24);
        pmt->SetFormatType(&FORMAT_VideoInfo);
        pmt->SetSampleSize((ULONG)FrameBytes());
        pmt->SetTemporalCompression(FALSE);
        pmt->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pReq) override
    {
        pReq->cBuffers = 4;
        pReq->cbBuffer = (long)FrameBytes();
        if (pReq->cbAlign == 0)
            pReq->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual = {};
        HRESULT hr = pAlloc->SetProperties(pReq, &actual);
        if (FAILED(hr))
            return hr;
        return actual.cbBuffer < pReq->cbBuffer ? E_FAIL : S_OK;
    }

    HRESULT OnThreadStartPlay() override
    {
        m_bRunning = TRUE;
        return S_OK;
    }

    HRESULT FillBuffer(IMediaSample* pSample) override
    {
        REFERENCE_TIME tStart = m_frame * m_format.frameTime;
        REFERENCE_TIME tStop = tStart + m_format.frameTime;
        // A paced frame is due at its start time, unlike the tone, which waits for its buffer's
        // end. An abort leaves m_frame alone, so the next fill makes the same frame again.
        if (m_format.paced) {
            if (!WaitForStreamTime(this, m_pFilter, tStart))
                return E_ABORT;
        } else {
            DWORD cmd;
            // Unpaced frames wait only for the running state; their times still advance by
            // frameTime and may run ahead of the clock.
            while (!IsFilterRunning()) {
                if (HasRequest(&cmd) || !IsFilterActive())
                    return E_ABORT;
                Sleep(1);
            }
        }
        BYTE* p = NULL;
        pSample->GetPointer(&p);
        if (m_format.prerendered > 0) {
            // The first fill renders the whole set, and later ones only copy. With prerendered 10,
            // frame 23 shows picture 3 but keeps the times of frame 23.
            if (m_frames.empty()) {
                m_frames.resize((size_t)m_format.prerendered);
                for (int i = 0; i < m_format.prerendered; i++) {
                    m_frames[i].resize((size_t)FrameBytes());
                    Render(m_frames[i].data(), (DWORD)i);
                }
            }
            memcpy(p, m_frames[(size_t)(m_frame % m_format.prerendered)].data(), (size_t)FrameBytes());
        } else {
            Render(p, (DWORD)m_frame);
        }
        pSample->SetActualDataLength((long)FrameBytes());
        pSample->SetTime(&tStart, &tStop);
        LONGLONG m0 = m_frame, m1 = m_frame + 1;
        pSample->SetMediaTime(&m0, &m1);
        pSample->SetSyncPoint(TRUE);
        pSample->SetDiscontinuity(m_frame == 0);
        m_frame++;
        InterlockedIncrement(&m_delivered);
        return S_OK;
    }


private:
    // Bitmap rows are padded to 4 bytes: at 24 bits a width of 322 needs 966 bytes and takes 968,
    // while 320 fills 960 exactly.
    LONGLONG Stride() const { return ((LONGLONG)m_format.width * m_format.bitCount / 8 + 3) & ~3LL; }
    LONGLONG FrameBytes() const { return Stride() * m_format.height; }

    // Bottom-up bitmap of the pattern frame.
    void Render(BYTE* p, DWORD frame)
    {
        TestPattern::Render(m_pixels, frame, m_format.width, m_format.height);
        const int bpp = m_format.bitCount / 8;
        for (int y = 0; y < m_format.height; y++) {
            // The pattern's top row goes last in the buffer: with height 240, y = 0 lands in row
            // 239.
            BYTE* row = p + Stride() * (m_format.height - 1 - y);
            const TestPattern::Rgb* src = &m_pixels[(size_t)y * m_format.width];
            for (int x = 0; x < m_format.width; x++) {
                row[x * bpp + 0] = src[x].b;
                row[x * bpp + 1] = src[x].g;
                row[x * bpp + 2] = src[x].r;
                if (bpp == 4)
                    row[x * bpp + 3] = 0xFF;
            }
        }
    }

    PatternFormat m_format;
    LONGLONG m_frame;
    BOOL m_bRunning = FALSE;
    std::vector<TestPattern::Rgb> m_pixels;
    std::vector<std::vector<BYTE>> m_frames;
};

CTestPatternSource::CTestPatternSource(HRESULT* phr)
    : CLiveTestSource(L"TestPatternSource", CLSID_TestPatternSource, phr), m_pPin(NULL)
{
}

CTestPatternSource* CTestPatternSource::Create(const PatternFormat& format)
{
    HRESULT hr = S_OK;
    CTestPatternSource* f = new CTestPatternSource(&hr);
    f->m_pPin = new CPatternPin(&hr, f, format);
    f->NonDelegatingAddRef();
    return f;
}

LONG CTestPatternSource::Delivered() const
{
    return m_pPin->Delivered();
}

} // namespace TapewellTest
