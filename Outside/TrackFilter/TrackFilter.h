// The motion Track Filter: passes uncompressed video through unchanged and, while motion
// detection is on, compares the watched rectangle of a frame with the one taken an interval
// earlier; the callback hears when motion starts and when it stops.
#pragma once

#include <windows.h>
#include <vector>

#include "Platform/DShow/Streams.h"
#include "Outside/TrackFilter/TrackFilterIds.h"
#include "Veilcast/IZVMotionDetect.h"

class CTrackFilter : public CTransInPlaceFilter, public IZVMotionDetect
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Transform(IMediaSample* pSample) override;
    HRESULT StartStreaming() override;

    // IZVMotionDetect
    STDMETHODIMP EnableMotionDetect(BOOL enable) override;
    STDMETHODIMP SetMotionDetectParameters(MotionCallback callback, void* context, BYTE sensitivity, int interval,
                                           float left, float right, float top, float bottom,
                                           const DWORD* pair) override;

    // Grid cells whose mean brightness changed by more than this count as moving.
    static int CellThreshold(BYTE sensitivity);

private:
    CTrackFilter(LPUNKNOWN pUnk, HRESULT* phr);
    bool __Sample(const BYTE* bits, long size, std::vector<int>* cells);

    CCritSec m_csMotion;
    BOOL m_bEnabled;
    MotionCallback m_pfn;
    void* m_pContext;
    BYTE m_bySensitivity;
    int m_nInterval;
    float m_rect[4];   // left, right, top, bottom
    std::vector<int> m_reference;
    DWORD m_dwLastCompare;
    bool m_bHaveReference;
    bool m_bMotion;
};
