/*
 * Reduces the watched rectangle of a frame to a grid of mean brightness values and compares it
 * with the grid kept from the previous sampling. Transform asks __Sample for the grid, counts the
 * cells that changed by more than CellThreshold and calls the callback when the state flips
 * between moving and still. The settings calls and StartStreaming share m_csMotion with it and
 * drop the reference grid, so the next sampled frame becomes the new reference and reports
 * nothing. Detection stays off until EnableMotionDetect turns it on.
 */
#include "Outside/TrackFilter/TrackFilter.h"

#include <mmsystem.h>
#include <new>

#include "Outside/MediaKit/MediaTypes.h"

namespace {
const int kGridW = 32, kGridH = 24;
}

CUnknown* CALLBACK CTrackFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CTrackFilter* p = new (std::nothrow) CTrackFilter(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

// The last base argument, false, tells CTransInPlaceFilter that Transform does not modify the
// samples. The defaults watch the whole picture once per 1000 ms.
CTrackFilter::CTrackFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransInPlaceFilter(TEXT("Norvane Track Filter"), pUnk, CLSID_ZVTrackFilter, phr, false), m_bEnabled(FALSE),
      m_pfn(NULL), m_pContext(NULL), m_bySensitivity(50), m_nInterval(1000), m_rect{0, 1, 0, 1}, m_dwLastCompare(0),
      m_bHaveReference(false), m_bMotion(false)
{
}

STDMETHODIMP CTrackFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IZVMotionDetect) return GetInterface(static_cast<IZVMotionDetect*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTrackFilter::CheckInputType(const CMediaType* mtIn)
{
    PixelKind k = VideoPixelKind(mtIn);
    if (k == PIXEL_NONE) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CTrackFilter::StartStreaming()
{
    // A grid left from the previous run would be compared with an unrelated first frame and could
    // report false motion.
    CAutoLock lock(&m_csMotion);
    m_bHaveReference = false;
    m_bMotion = false;
    return S_OK;
}

int CTrackFilter::CellThreshold(BYTE sensitivity)
{
    // Higher sensitivity gives a lower threshold: 100 (and anything above) gives 4, 50 gives 4 +
    // 50 * 2 / 5 = 24, and 0 gives 44.
    int s = sensitivity > 100 ? 100 : sensitivity;
    return 4 + (100 - s) * 2 / 5;
}

STDMETHODIMP CTrackFilter::EnableMotionDetect(BOOL enable)
{
    CAutoLock lock(&m_csMotion);
    m_bEnabled = enable ? TRUE : FALSE;
    m_bHaveReference = false;
    // The state is cleared without a callback, so a client that switches detection off during
    // motion gets no stop report.
    if (!enable) m_bMotion = false;
    return S_OK;
}

STDMETHODIMP CTrackFilter::SetMotionDetectParameters(MotionCallback callback, void* context, BYTE sensitivity,
                                                     int interval, float left, float right, float top, float bottom,
                                                     const DWORD* pair)
{
    (void)pair;
    if (interval < 0) return E_INVALIDARG;
    // A rectangle outside the picture or empty after clamping watches the whole picture.
    auto clamp = [](float v) { return v != v ? 0.0f : (v < 0 ? 0.0f : (v > 1 ? 1.0f : v)); };
    // v != v holds for NaN alone, which becomes 0; a NaN would otherwise pass both range tests and
    // end up in the pixel arithmetic of __Sample.
    float l = clamp(left), r = clamp(right), t = clamp(top), b = clamp(bottom);
    if (r <= l || b <= t) {
        l = t = 0;
        r = b = 1;
    }
    CAutoLock lock(&m_csMotion);
    m_pfn = callback;
    m_pContext = context;
    m_bySensitivity = sensitivity;
    m_nInterval = interval;
    m_rect[0] = l;
    m_rect[1] = r;
    m_rect[2] = t;
    m_rect[3] = b;
    // The old grid may cover another rectangle, so it can't be compared. m_bMotion is kept: a new
    // callback set during motion hears the next change, not the current state.
    m_bHaveReference = false;
    return S_OK;
}

// Mean brightness of each cell of a grid over the watched rectangle.
bool CTrackFilter::__Sample(const BYTE* bits, long size, std::vector<int>* cells)
{
    const CMediaType& mt = m_pInput->CurrentMediaType();
    const BITMAPINFOHEADER* bih = VideoHeader(&mt);
    PixelKind k = VideoPixelKind(&mt);
    // A sample shorter than its picture is refused before a pixel is read; Transform then leaves
    // the reference as it was.
    if (!bih || static_cast<DWORD>(size) < PictureBytes(k, bih->biWidth, bih->biHeight)) return false;
    CPictureView v = ViewOfBitmap(const_cast<BYTE*>(bits), *bih);
    v.kind = k;
    int x0 = static_cast<int>(m_rect[0] * v.width), x1 = static_cast<int>(m_rect[1] * v.width);
    int y0 = static_cast<int>(m_rect[2] * v.height), y1 = static_cast<int>(m_rect[3] * v.height);
    // A very narrow or low rectangle can truncate to nothing; one pixel keeps the divisions by x1
    // - x0 and y1 - y0 valid.
    if (x1 <= x0) x1 = x0 + 1;
    if (y1 <= y0) y1 = y0 + 1;
    cells->assign(kGridW * kGridH, 0);
    std::vector<int> counts(kGridW * kGridH, 0);
    // About four samples per cell in each direction are enough for a mean: 640 pixels across give
    // a step of 640 / 128 = 5. Small rectangles use step 1.
    const int stepX = (x1 - x0) / (kGridW * 4) > 0 ? (x1 - x0) / (kGridW * 4) : 1;
    const int stepY = (y1 - y0) / (kGridH * 4) > 0 ? (y1 - y0) / (kGridH * 4) : 1;
    for (int y = y0; y < y1 && y < v.height; y += stepY) {
        const BYTE* row = v.top + static_cast<ptrdiff_t>(y) * v.stride;
        int cy = (y - y0) * kGridH / (y1 - y0);
        for (int x = x0; x < x1 && x < v.width; x += stepX) {
            int luma;
            switch (k) {
            // Green counts twice, as a cheap brightness: (B + 2G + R) / 4. The 16-bit cases below
            // scale their fields to the same weights and range.
            case PIXEL_RGB24: luma = (row[x * 3] + 2 * row[x * 3 + 1] + row[x * 3 + 2]) >> 2; break;
            case PIXEL_RGB32: luma = (row[x * 4] + 2 * row[x * 4 + 1] + row[x * 4 + 2]) >> 2; break;
            case PIXEL_YUY2: luma = row[x * 2]; break;
            case PIXEL_UYVY: luma = row[x * 2 + 1]; break;
            default: {
                unsigned p = row[x * 2] | (row[x * 2 + 1] << 8);
                luma = k == PIXEL_RGB565 ? (((p >> 11) & 31) * 8 + ((p >> 5) & 63) * 8 + (p & 31) * 8) / 4
                                         : (((p >> 10) & 31) * 8 + ((p >> 5) & 31) * 16 + (p & 31) * 8) / 4;
            }
            }
            int cx = (x - x0) * kGridW / (x1 - x0);
            (*cells)[cy * kGridW + cx] += luma;
            counts[cy * kGridW + cx]++;
        }
    }
    // A rectangle smaller than the grid leaves some cells without samples. They stay 0 in both
    // grids and so count as still.
    for (size_t i = 0; i < cells->size(); ++i)
        if (counts[i]) (*cells)[i] /= counts[i];
    return true;
}

HRESULT CTrackFilter::Transform(IMediaSample* pSample)
{
    MotionCallback fn = NULL;
    void* ctx = NULL;
    int report = -1;
    {
        CAutoLock lock(&m_csMotion);
        // Every path returns S_OK, because S_FALSE would make the base class drop the frame from
        // the video.
        if (!m_bEnabled) return S_OK;
        DWORD now = timeGetTime();
        // The unsigned difference stays right when timeGetTime wraps around. An interval of 0
        // compares every frame.
        if (m_bHaveReference && now - m_dwLastCompare < static_cast<DWORD>(m_nInterval)) return S_OK;
        BYTE* bits = NULL;
        if (FAILED(pSample->GetPointer(&bits))) return S_OK;
        std::vector<int> cells;
        if (!__Sample(bits, pSample->GetActualDataLength(), &cells)) return S_OK;
        if (m_bHaveReference) {
            const int threshold = CellThreshold(m_bySensitivity);
            int moving = 0;
            for (size_t i = 0; i < cells.size(); ++i)
                if (abs(cells[i] - m_reference[i]) > threshold) ++moving;
            // With 32 * 24 = 768 cells, 8 moving cells are enough (800 >= 768) and 7 are not.
            bool motion = moving * 100 >= static_cast<int>(cells.size());   // at least 1% of the cells
            if (motion != m_bMotion) {
                m_bMotion = motion;
                report = motion ? 1 : 0;
                fn = m_pfn;
                ctx = m_pContext;
            }
        }
        // The reference moves on even when nothing was reported, so a slow light change is
        // measured per interval and does not add up.
        m_reference.swap(cells);
        m_bHaveReference = true;
        m_dwLastCompare = now;
    }
    // The callback runs after the lock is released, so a slow one doesn't hold up other threads
    // that change the settings.
    if (fn && report >= 0) fn(report, 0, 0, ctx, 0);
    return S_OK;
}
