// Live-like push sources for the dump filter's tests: a PCM tone and a pattern video. Each
// delivers only while running, paced on the graph's clock, with times from a sample counter.
#pragma once

#include "Platform/DShow/Streams.h"

namespace TapewellTest
{

// {7F6C2E51-4C33-4E7B-9D0A-3A1D5B7C9E21}, not registered.
const GUID CLSID_TestToneSource = {0x7F6C2E51, 0x4C33, 0x4E7B, {0x9D, 0x0A, 0x3A, 0x1D, 0x5B, 0x7C, 0x9E, 0x21}};
// {7F6C2E52-4C33-4E7B-9D0A-3A1D5B7C9E21}, not registered.
const GUID CLSID_TestPatternSource = {0x7F6C2E52, 0x4C33, 0x4E7B, {0x9D, 0x0A, 0x3A, 0x1D, 0x5B, 0x7C, 0x9E, 0x21}};

struct ToneFormat
{
    DWORD sampleRate = 44100;
    WORD channels = 2;
    WORD bitsPerSample = 16;
    DWORD bufferMs = 100;       // duration of one sample
    DWORD frequency = 440;      // Hz, left channel (right: twice that)
    LONG maxBuffers = 0;        // > 0: the source goes quiet after this many buffers
};

// The 16-bit value of frame n, channel c of the tone.
short ToneValue(const ToneFormat& f, LONGLONG n, int c);

struct PatternFormat
{
    int width = 320;
    int height = 240;
    int bitCount = 24;              // 24 or 32
    REFERENCE_TIME frameTime = 333333;
    bool typeWithoutFrameTime = false;  // offer AvgTimePerFrame 0
    bool paced = true;              // wait for the clock (false: as fast as the graph takes them)
    int prerendered = 0;            // > 0: cycle through this many frames rendered once (cheap)
};

// A live source: paused it has nothing to cue (VFW_S_CANT_CUE); its state is readable from
// the worker without the filter lock (which a state change holds while it waits for the worker).
class CLiveTestSource : public CSource
{
public:
    CLiveTestSource(LPCTSTR pName, REFCLSID clsid, HRESULT* phr) : CSource(pName, NULL, clsid, phr) {}
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    BOOL RunningNow() const { return m_lState == State_Running; }
    BOOL ActiveNow() const { return m_lState != State_Stopped; }

private:
    volatile LONG m_lState = State_Stopped;
};

class CTestToneSource : public CLiveTestSource
{
public:
    // Returns the filter with one reference.
    static CTestToneSource* Create(const ToneFormat& format);
    LONG Delivered() const;

private:
    explicit CTestToneSource(HRESULT* phr);
    friend class CTonePin;
    class CTonePin* m_pPin;
};

class CTestPatternSource : public CLiveTestSource
{
public:
    static CTestPatternSource* Create(const PatternFormat& format);
    LONG Delivered() const;

private:
    explicit CTestPatternSource(HRESULT* phr);
    friend class CPatternPin;
    class CPatternPin* m_pPin;
};

} // namespace TapewellTest
