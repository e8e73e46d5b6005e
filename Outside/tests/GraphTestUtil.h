// Shared pieces of the stand-ins' graph tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "Outside/MediaKit/MediaTypes.h"
#include "Platform/Com/ComPtr.h"
#include "TestSupport/Doubles/TestKit/ChainTestKit.h"

// Holds a new filter of a test kit class (the object starts at no references).
template <class T>
CComPtr<IBaseFilter> Hold(T* p)
{
    CComPtr<IBaseFilter> f;
    f = static_cast<IBaseFilter*>(p);
    return f;
}

// Queries an interface without a declared uuid.
template <class T>
CComPtr<T> Query(IUnknown* p, REFIID iid)
{
    CComPtr<T> q;
    if (p) p->QueryInterface(iid, reinterpret_cast<void**>(&q));
    return q;
}

inline CComPtr<IBaseFilter> MakeFilter(REFCLSID clsid)
{
    CComPtr<IBaseFilter> f;
    HRESULT hr = CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    EXPECT_HRESULT_SUCCEEDED(hr);
    return f;
}

inline CMediaType VideoType(PixelKind kind, int w, int h, REFERENCE_TIME duration = 333333)
{
    CMediaType mt;
    MakeVideoType(&mt, kind, w, h, duration);
    return mt;
}

inline CMediaType PcmType(int rate, int channels)
{
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = static_cast<WORD>(channels);
    wfx.nSamplesPerSec = static_cast<DWORD>(rate);
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = static_cast<WORD>(2 * channels);
    wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
    CMediaType mt;
    CreateAudioMediaType(&wfx, &mt, TRUE);
    return mt;
}

// A source of pattern frames of that kind and size.
inline CComPtr<IBaseFilter> PatternSource(PixelKind kind, int w, int h, int frames, CTestPushSource** ppRaw = NULL)
{
    CMediaType mt = VideoType(kind, w, h);
    long size = static_cast<long>(PictureBytes(kind, w, h));
    CTestPushSource* src = new CTestPushSource(mt, size, frames, 333333, [=](int i, BYTE* p, long cap) -> long {
        if (cap < size) return 0;
        if (kind == PIXEL_YUY2) FillPatternYUY2(i, p, w, h);
        else FillPatternRGB(i, p, w, h, PixelBytes(kind));
        return size;
    });
    if (ppRaw) *ppRaw = src;
    return Hold(src);
}

// A source of a 16-bit PCM tone in blocks of blockFrames.
inline CComPtr<IBaseFilter> ToneSource(int rate, int channels, double hz, int blockFrames, int blocks)
{
    CMediaType mt = PcmType(rate, channels);
    long size = blockFrames * channels * 2;
    REFERENCE_TIME d = static_cast<REFERENCE_TIME>(blockFrames) * 10000000 / rate;
    CTestPushSource* src = new CTestPushSource(mt, size, blocks, d, [=](int i, BYTE* p, long cap) -> long {
        if (cap < size) return 0;
        FillTone(reinterpret_cast<short*>(p), blockFrames, channels, rate, hz, 12000.0,
                 static_cast<long long>(i) * blockFrames);
        return size;
    });
    return Hold(src);
}
