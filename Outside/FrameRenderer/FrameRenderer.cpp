/*
 * Takes video samples on a single input pin, hands each usable frame to a registered callback as
 * soon as it arrives, and keeps a copy of the latest RGB frame. Receive on the pin runs the base
 * class checks and then __Render, which records the arrival time, applies the flips in place,
 * calls the callback for the pixel kind and stores the result. The control methods, which may run
 * on other threads, share the callbacks, flips, stored frame and arrival times with __Render under
 * m_csState. That lock is released during the callback, while m_csReceive stays held for the whole
 * frame.
 */
#include "Outside/FrameRenderer/FrameRenderer.h"

#include <mmsystem.h>
#include <new>
#include <string.h>

#include "Outside/MediaKit/MediaTypes.h"

namespace {
const DWORD kMjpg = MAKEFOURCC('M', 'J', 'P', 'G');
}

CFrameRendererPin::CFrameRendererPin(CFrameRenderer* pOwner, HRESULT* phr)
    : CBaseInputPin(TEXT("Frame renderer input"), pOwner, &pOwner->m_csFilter, phr, L"In"), m_pOwner(pOwner)
{
}

HRESULT CFrameRendererPin::CheckMediaType(const CMediaType* pmt)
{
    if (pmt->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
    PixelKind k = VideoPixelKind(pmt);
    // RGB must come with a FORMAT_VideoInfo block and a positive height. The flip code and
    // GetCurrentFrame rely on this row order, because they treat the first row in memory as the
    // bottom of the picture.
    if ((k == PIXEL_RGB24 || k == PIXEL_RGB32) && pmt->formattype == FORMAT_VideoInfo) {
        const BITMAPINFOHEADER* bih = VideoHeader(pmt);
        return bih->biHeight > 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;   // frames are bottom-up
    }
    // The MJPG callback can be set from another thread, so it is read under the state lock. MJPG
    // is accepted only while that callback is registered, so register it before connecting the
    // pin.
    CAutoLock lock(&m_pOwner->m_csState);
    const BITMAPINFOHEADER* bih = VideoHeader(pmt);
    GUID mjpg = MEDIASUBTYPE_MJPG;
    if (m_pOwner->m_mjpg.fn && pmt->subtype == mjpg && bih && bih->biCompression == kMjpg) return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFrameRendererPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    // Partial types: RGB24 first, then RGB32.
    if (iPosition < 0) return E_INVALIDARG;
    // MJPG is not listed here even while its callback is set; the upstream pin has to propose it
    // itself.
    if (iPosition > 1) return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(iPosition == 0 ? &MEDIASUBTYPE_RGB24 : &MEDIASUBTYPE_RGB32);
    pmt->SetFormatType(&FORMAT_VideoInfo);
    return S_OK;
}

STDMETHODIMP CFrameRendererPin::Receive(IMediaSample* pSample)
{
    // Held until __Render returns, so frames are rendered one at a time and EndOfStream waits for
    // a frame in progress.
    CAutoLock lock(&m_pOwner->m_csReceive);
    // Any result other than S_OK, including the success code S_FALSE, means the sample must not be
    // rendered, so the test is not FAILED(hr).
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    return m_pOwner->__Render(pSample);
}

STDMETHODIMP CFrameRendererPin::EndOfStream()
{
    {
        // Taking the receive lock puts the end of stream behind a frame still in its callback. The
        // inner block releases the lock before the report goes out.
        CAutoLock lock(&m_pOwner->m_csReceive);
        HRESULT hr = CheckStreaming();
        if (hr != S_OK) return hr;
    }
    m_pOwner->ReportEndOfStream();
    return S_OK;
}

CUnknown* CALLBACK CFrameRenderer::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CFrameRenderer* p = new (std::nothrow) CFrameRenderer(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CFrameRenderer::CFrameRenderer(LPUNKNOWN pUnk, HRESULT* phr)
    : CSinkFilter(TEXT("Norvane Frame Renderer"), pUnk, CLSID_ZVFrameRenderer), m_pPin(NULL),
      m_video(), m_second(), m_mjpg(), m_dwMode(0), m_bHFlip(0), m_bVFlip(0), m_lastWidth(0),
      m_lastHeight(0), m_lastKind(PIXEL_NONE), m_arrivals(), m_nArrivals(0), m_iArrival(0)
{
    HRESULT hr = S_OK;
    // The pin reports its own failure through the local hr, which reaches the caller's phr only on
    // failure, so an earlier error there is not overwritten by success.
    m_pPin = new (std::nothrow) CFrameRendererPin(this, &hr);
    if (!m_pPin) hr = E_OUTOFMEMORY;
    if (FAILED(hr) && phr) *phr = hr;
}

CFrameRenderer::~CFrameRenderer() { delete m_pPin; }

STDMETHODIMP CFrameRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IFrameRendererControl) return GetInterface(static_cast<IFrameRendererControl*>(this), ppv);
    return CSinkFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CFrameRenderer::PrepareToStream()
{
    CAutoLock state(&m_csState);
    // Resetting the two counters is enough: old times stay in the array, but GetFrameRate reads no
    // more than m_nArrivals of them. The last frame is kept across the restart.
    m_nArrivals = m_iArrival = 0;
    return S_OK;
}

HRESULT CFrameRenderer::__Render(IMediaSample* pSample)
{
    BYTE* bits = NULL;
    if (FAILED(pSample->GetPointer(&bits))) return E_POINTER;
    const CMediaType& mt = m_pPin->Type();
    const BITMAPINFOHEADER* bih = VideoHeader(&mt);
    PixelKind kind = VideoPixelKind(&mt);
    ZVFrameRecord rec;
    rec.bits = bits;
    rec.size = pSample->GetActualDataLength();
    rec.width = bih->biWidth;
    // RGB heights are already positive here; abs covers an MJPG header, whose sign CheckMediaType
    // does not test.
    rec.height = abs(bih->biHeight);
    if (FAILED(pSample->GetTime(&rec.start, &rec.stop))) rec.start = rec.stop = ZVFR_NO_TIME;
    rec.sample = pSample;

    Slot slot;
    BYTE hflip, vflip;
    {
        // Copies the callback and flips in one step, so a setter running meanwhile affects the
        // next frame and not half of this one.
        CAutoLock state(&m_csState);
        m_arrivals[m_iArrival] = timeGetTime();
        // The times form a ring of 64: after index 63 the next write goes to 0 and replaces the
        // oldest. A frame dropped below for its size has already been counted here.
        m_iArrival = (m_iArrival + 1) % 64;
        if (m_nArrivals < 64) ++m_nArrivals;
        slot = kind == PIXEL_RGB24 ? m_video : (kind == PIXEL_RGB32 ? m_second : m_mjpg);
        hflip = m_bHFlip;
        vflip = m_bVFlip;
    }
    const bool rgb = kind == PIXEL_RGB24 || kind == PIXEL_RGB32;
    if (rgb) {
        const int bpp = PixelBytes(kind), stride = DibStride(kind, rec.width);
        if (rec.size < stride * rec.height) return S_OK;   // a short frame is dropped
        if (vflip) {
            m_row.resize(stride);
            // Swaps rows pairwise through m_row. With 5 rows, 0 and 4 then 1 and 3 are exchanged,
            // and row 2 stays. The swap happens in the sample's own buffer, so the callback sees
            // the flipped picture.
            for (int y = 0; y < rec.height / 2; ++y) {
                BYTE* a = bits + static_cast<size_t>(y) * stride;
                BYTE* b = bits + static_cast<size_t>(rec.height - 1 - y) * stride;
                memcpy(m_row.data(), a, stride);
                memcpy(a, b, stride);
                memcpy(b, m_row.data(), stride);
            }
        }
        if (hflip)
            for (int y = 0; y < rec.height; ++y) {
                BYTE* r = bits + static_cast<size_t>(y) * stride;
                // Exchanges whole pixels from both ends inward, byte by byte, so the channel order
                // within a pixel survives. With width 4, pixels 0 and 3 then 1 and 2 are swapped;
                // padding at the end of the row is not touched.
                for (int a = 0, b = rec.width - 1; a < b; ++a, --b)
                    for (int c = 0; c < bpp; ++c) {
                        BYTE t = r[a * bpp + c];
                        r[a * bpp + c] = r[b * bpp + c];
                        r[b * bpp + c] = t;
                    }
            }
    }
    // Called without m_csState, so the callback can use the control methods without keeping that
    // lock held for its duration. GetCurrentFrame called from here still returns the previous
    // frame.
    if (slot.fn) slot.fn(slot.context, &rec);
    if (rgb) {
        CAutoLock state(&m_csState);
        // Copied after the callback so that its changes to the pixels are included. MJPG frames
        // skip this block and leave the last RGB frame in place.
        m_last.assign(bits, bits + DibStride(kind, rec.width) * rec.height);
        m_lastWidth = rec.width;
        m_lastHeight = rec.height;
        m_lastKind = kind;
    }
    return S_OK;
}

STDMETHODIMP CFrameRenderer::SetVideoSampleCallback(FrameRendererCallback fn, void* context)
{
    CAutoLock state(&m_csState);
    m_video = Slot{fn, context};
    return S_OK;
}

STDMETHODIMP CFrameRenderer::SetSecondSampleCallback(FrameRendererCallback fn, void* context)
{
    CAutoLock state(&m_csState);
    m_second = Slot{fn, context};
    return S_OK;
}

STDMETHODIMP CFrameRenderer::SetMjpgSampleCallback(FrameRendererCallback fn, void* context)
{
    CAutoLock state(&m_csState);
    m_mjpg = Slot{fn, context};
    return S_OK;
}

STDMETHODIMP CFrameRenderer::SetMode(DWORD mode)
{
    CAutoLock state(&m_csState);
    m_dwMode = mode;
    return S_OK;
}

STDMETHODIMP CFrameRenderer::GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2])
{
    if (out == NULL) return E_POINTER;
    CAutoLock state(&m_csState);
    // Filled before the other checks, so the size is available even when the call fails for lack
    // of a frame; it is 0 by 0 until the first RGB frame is stored.
    out[0] = static_cast<DWORD>(m_lastWidth);
    out[1] = static_cast<DWORD>(m_lastHeight);
    if (m_last.empty()) return E_FAIL;
    if (dst == NULL) return S_OK;
    if (format == NULL) return E_POINTER;
    const int w = static_cast<int>(format[ZVFR_FORMAT_WIDTH]), h = static_cast<int>(format[ZVFR_FORMAT_HEIGHT]);
    const int stride = static_cast<int>(format[ZVFR_FORMAT_STRIDE]);
    const DWORD bitsPP = format[ZVFR_FORMAT_BITS];
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || (bitsPP != 24 && bitsPP != 32)) return E_INVALIDARG;
    const PixelKind kind = bitsPP == 24 ? PIXEL_RGB24 : PIXEL_RGB32;
    // Also refuses zero and negative strides. A 24-bit destination 100 pixels wide needs at least
    // 300 bytes per row; the caller's buffer must hold stride times height bytes.
    if (stride < w * PixelBytes(kind)) return E_INVALIDARG;
    const int srcStride = DibStride(m_lastKind, m_lastWidth);
    // Both views start at the last row in memory, the top of the picture, and walk back with a
    // negative stride. With 480 rows of 1920 bytes the source starts at byte 479 * 1920 = 919680.
    CPictureView src{m_last.data() + static_cast<size_t>(m_lastHeight - 1) * srcStride, m_lastWidth, m_lastHeight,
                     -srcStride, m_lastKind};
    CPictureView view{dst + static_cast<size_t>(h - 1) * stride, w, h, -stride, kind};
    return m_conv.Convert(src, view) ? S_OK : E_FAIL;
}

STDMETHODIMP CFrameRenderer::GetFrameRate(float* fps)
{
    if (!fps) return E_POINTER;
    CAutoLock state(&m_csState);
    *fps = 0.0f;
    if (m_nArrivals < 2) return S_OK;
    DWORD now = timeGetTime();
    // m_iArrival is the next slot to write, so the newest time lies one before it: 5 gives 4, and
    // 0 wraps to 63.
    int newest = (m_iArrival + 63) % 64;
    // The frames of the last two seconds.
    int n = 0, oldest = newest;
    for (int k = 0; k < m_nArrivals; ++k) {
        int i = (newest - k + 64) % 64;
        // Unsigned subtraction stays correct when the millisecond counter wraps past zero. Times
        // get older as k grows, so the first one outside the window ends the search.
        if (now - m_arrivals[i] > 2000) break;
        oldest = i;
        ++n;
    }
    DWORD span = m_arrivals[newest] - m_arrivals[oldest];
    // n arrivals enclose n - 1 intervals: 51 frames 40 ms apart span 2000 ms and give 50 * 1000 /
    // 2000 = 25. At high rates the 64 stored times cover less than two seconds, and the division
    // by the real span still holds. A zero span leaves the rate at 0.
    if (n >= 2 && span > 0) *fps = static_cast<float>((n - 1) * 1000.0 / span);
    return S_OK;
}

STDMETHODIMP CFrameRenderer::SetHorizontalFlip(BYTE on)
{
    CAutoLock state(&m_csState);
    // Any nonzero value is stored as 1, so the getter returns 0 or 1 and not the value passed in.
    m_bHFlip = on ? 1 : 0;
    return S_OK;
}
STDMETHODIMP CFrameRenderer::GetHorizontalFlip(BYTE* on)
{
    if (!on) return E_POINTER;
    CAutoLock state(&m_csState);
    *on = m_bHFlip;
    return S_OK;
}
STDMETHODIMP CFrameRenderer::SetVerticalFlip(BYTE on)
{
    CAutoLock state(&m_csState);
    m_bVFlip = on ? 1 : 0;
    return S_OK;
}
STDMETHODIMP CFrameRenderer::GetVerticalFlip(BYTE* on)
{
    if (!on) return E_POINTER;
    CAutoLock state(&m_csState);
    *on = m_bVFlip;
    return S_OK;
}
