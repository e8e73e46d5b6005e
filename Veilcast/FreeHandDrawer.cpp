/*
 * Keeps a 32-bit ARGB bitmap that pen, eraser and stamp calls draw on through one GDI+ Graphics,
 * and copies or blends it into frames supplied by the caller. Points arrive as fractions of the
 * canvas and pass through __ToPixels first. A stroke runs from PenDown or EraserDown through
 * MoveTo to PenUp or EraserUp; these share the last point and m_nState, while the compositing mode
 * of the Graphics decides whether a line blends or replaces. m_csDrawer guards the canvas, pens
 * and stamp, so drawing and frame output can come from different threads. CreateCanvas has to
 * succeed before a line can be drawn or pixels read.
 */
#include "Veilcast/FreeHandDrawer.h"

#include <math.h>
#include <new>
#include <shlwapi.h>
#include <string.h>

#include "Veilcast/ImageFiles.h"
#include "Veilcast/PixelOps.h"

namespace {

// Gives a pen 10 units wide, or NULL rather than a pen in a failed state, so the constructor needs
// to test the pointer alone. The round caps let the separate segments of a stroke join without
// gaps at the bends.
Gdiplus::Pen* MakeRoundPen(Gdiplus::Brush* brush)
{
    if (brush == NULL || brush->GetLastStatus() != Gdiplus::Ok)
        return NULL;
    auto* pen = new Gdiplus::Pen(brush, 10.0f);
    if (pen == NULL)
        return NULL;
    if (pen->GetLastStatus() != Gdiplus::Ok) {
        delete pen;
        return NULL;
    }
    pen->SetAlignment(Gdiplus::PenAlignmentCenter);
    pen->SetStartCap(Gdiplus::LineCapRound);
    pen->SetEndCap(Gdiplus::LineCapRound);
    return pen;
}

// Status of a pen width the drawer refuses before GDI+ sees it.
Gdiplus::Status CheckPenWidth(float width)
{
    // Both comparisons are false for NaN, which is therefore refused as well.
    return (width >= 0.0f && width <= static_cast<float>(CFreeHandDrawer::kMaxPenWidth)) ? Gdiplus::Ok
                                                                                          : Gdiplus::InvalidParameter;
}

// d += ((s - d) x a) >> 8 per colour byte, as AlphaBlendRGB32 does for 32-bit rows.
void BlendRowOnto24(BYTE* d, const BYTE* s, int width)
{
    int x = 0;
    for (; x < width; ++x, s += 4, d += 3) {
        // Most of a drawing is transparent: four pixels without alpha are passed over at once.
        if ((x & 3) == 0 && x + 4 <= width) {
            // The group test runs at multiples of four with at least four pixels left, so it does
            // not read past the row. The mask keeps the alpha byte of each pixel.
            const DWORD* words = reinterpret_cast<const DWORD*>(s);
            if (((words[0] | words[1] | words[2] | words[3]) & 0xFF000000u) == 0) {
                // The loop's own step adds the fourth pixel: together x moves by 4, s by 16 bytes
                // and d by 12.
                x += 3;
                s += 12;
                d += 9;
                continue;
            }
        }
        const int a = s[3];
        if (a == 0)
            continue;
        // The shift below divides by 256, so alpha 255 would fall just short: d 100 and s 200
        // would give 199. Opaque pixels are copied instead.
        if (a == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            continue;
        }
        // With d 200, s 100 and alpha 128 the product is -12800, shifted to -50, and d becomes
        // 150. The result stays between d and s, so the cast to BYTE cuts nothing off.
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<BYTE>(d[c] + (((s[c] - d[c]) * a) >> 8));
    }
}

// A 32-bit ARGB copy of the picture in a file, which leaves the file free; NULL when the file
// cannot be decoded. *hr tells why.
Gdiplus::Bitmap* LoadArgbCopy(LPCWSTR path, HRESULT* hr)
{
    Gdiplus::Bitmap file(path);
    if (file.GetLastStatus() != Gdiplus::Ok) {
        *hr = E_FAIL;
        return NULL;
    }
    const int width = static_cast<int>(file.GetWidth());
    const int height = static_cast<int>(file.GetHeight());
    // Both limits are needed: 8192 x 8192 passes the side test but has 67108864 pixels, over the
    // 16777216 allowed, while 8192 x 2048 just fits. The product is taken in 64 bits because the
    // sides come from the file.
    if (width <= 0 || height <= 0 || width > CFreeHandDrawer::kMaxSide || height > CFreeHandDrawer::kMaxSide
        || static_cast<LONGLONG>(width) * height > CFreeHandDrawer::kMaxPixels) {
        *hr = E_OUTOFMEMORY;
        return NULL;
    }
    auto* copy = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
    if (copy == NULL || copy->GetLastStatus() != Gdiplus::Ok) {
        delete copy;
        *hr = E_OUTOFMEMORY;
        return NULL;
    }
    Gdiplus::Rect rect(0, 0, width, height);
    Gdiplus::BitmapData to;
    if (copy->LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &to) != Gdiplus::Ok) {
        delete copy;
        *hr = E_OUTOFMEMORY;
        return NULL;
    }
    // Decoding straight into the copy's rows converts the file's format to ARGB.
    Gdiplus::BitmapData from = to;
    // ImageLockModeUserInputBuf makes GDI+ write to the Scan0 and Stride given in from, which are
    // the locked rows of the copy, so no second buffer is needed.
    Gdiplus::Status status = file.LockBits(
        &rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB, &from);
    // The file's lock is released first, while the rows it was given are still locked in the copy.
    if (status == Gdiplus::Ok)
        file.UnlockBits(&from);
    copy->UnlockBits(&to);
    if (status != Gdiplus::Ok) {
        delete copy;
        *hr = E_FAIL;
        return NULL;
    }
    *hr = S_OK;
    return copy;
}

}  // namespace

// Memory failure gives NULL, but a failure inside the constructor is told only through *phr with
// the object still returned, so a caller has to look at both.
CUnknown* CALLBACK CFreeHandDrawer::CreateInstance(LPUNKNOWN owner, HRESULT* phr)
{
    CFreeHandDrawer* drawer = new (std::nothrow) CFreeHandDrawer(owner, phr);
    if (drawer == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return drawer;
}

CFreeHandDrawer::CFreeHandDrawer(LPUNKNOWN owner, HRESULT* phr)
    : CUnknown(L"Free Hand Drawer", owner, phr), m_gdiplusToken(0), m_pGraphics(NULL), m_pCanvas(NULL),
      m_nWidth(0), m_nHeight(0), m_clearColour(0x00FFFFFF), m_pPenBrush(NULL), m_pPen(NULL),
      m_pEraserBrush(NULL), m_pEraser(NULL), m_fLastX(0.0f), m_fLastY(0.0f), m_pStamp(NULL),
      m_fStampWidthFactor(1.0f), m_fStampHeightFactor(1.0f), m_nState(kIdle)
{
    // GDI+ has to be started before a brush or pen is made, which is why those are created in the
    // body and start as NULL in the initialiser list.
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, NULL);
    m_pPenBrush = new Gdiplus::SolidBrush(Gdiplus::Color(0xFF000000));
    m_pPen = MakeRoundPen(m_pPenBrush);
    // The same transparent white that ClearCanvas fills in. It rubs out only in source-copy mode,
    // since blending a colour of alpha 0 changes nothing.
    m_pEraserBrush = new Gdiplus::SolidBrush(Gdiplus::Color(0x00FFFFFF));
    m_pEraser = MakeRoundPen(m_pEraserBrush);
    // MakeRoundPen returns NULL for a missing or failed brush too, so testing the two pens covers
    // the brushes as well.
    if ((m_pPen == NULL || m_pEraser == NULL) && phr != NULL)
        *phr = E_OUTOFMEMORY;
}

CFreeHandDrawer::~CFreeHandDrawer()
{
    // GDI+ objects have to be gone before GdiplusShutdown, and the Graphics goes before the bitmap
    // it draws on.
    delete m_pStamp;
    delete m_pEraser;
    delete m_pEraserBrush;
    delete m_pPen;
    delete m_pPenBrush;
    delete m_pGraphics;
    delete m_pCanvas;
    if (m_gdiplusToken != 0)
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

STDMETHODIMP CFreeHandDrawer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IFreeHandDrawer)
        return GetInterface(static_cast<IFreeHandDrawer*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

BOOL CFreeHandDrawer::__ToPixels(float x, float y, Gdiplus::PointF* p) const
{
    const float limit = static_cast<float>(kMaxCoordinate);
    // Written so that NaN fails too.
    if (!(x >= -limit && x <= limit) || !(y >= -limit && y <= limit))
        return FALSE;
    // On a canvas 640 wide, x 0.25 becomes 160 and x -0.5 becomes -320. Points outside the canvas
    // are allowed so that a stroke can leave it and come back; GDI+ clips the line.
    p->X = m_nWidth * x;
    p->Y = m_nHeight * y;
    return TRUE;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::CreateCanvas(int width, int height)
{
    // A size GDI+ cannot make (zero, negative or beyond the limits) leaves the old canvas.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide
        || static_cast<LONGLONG>(width) * height > kMaxPixels)
        return E_OUTOFMEMORY;
    CAutoLock lock(&m_csDrawer);
    // The new bitmap and Graphics are both complete before either old one is deleted, so a failure
    // at any step keeps the old canvas and its drawing. On success the old drawing is not carried
    // over.
    auto* canvas = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
    if (canvas == NULL || canvas->GetLastStatus() != Gdiplus::Ok) {
        delete canvas;
        return E_OUTOFMEMORY;
    }
    Gdiplus::Graphics* graphics = Gdiplus::Graphics::FromImage(canvas);
    if (graphics == NULL || graphics->GetLastStatus() != Gdiplus::Ok) {
        delete graphics;
        delete canvas;
        return E_OUTOFMEMORY;
    }
    graphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    // An eraser stroke that is under way goes on rubbing out on the new canvas.
    graphics->SetCompositingMode(m_nState == kEraserStroke ? Gdiplus::CompositingModeSourceCopy
                                                           : Gdiplus::CompositingModeSourceOver);
    delete m_pGraphics;
    delete m_pCanvas;
    m_pGraphics = graphics;
    m_pCanvas = canvas;
    m_nWidth = width;
    m_nHeight = height;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::GetCanvasSize(int* width, int* height)
{
    CAutoLock lock(&m_csDrawer);
    BOOL present = m_pCanvas != NULL;
    // Each pointer that was given is filled even when the other is NULL, and a missing pointer
    // outranks a missing canvas in the result.
    if (width != NULL)
        *width = present ? m_nWidth : 0;
    if (height != NULL)
        *height = present ? m_nHeight : 0;
    if (width == NULL || height == NULL)
        return E_POINTER;
    return present ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::ClearCanvas()
{
    CAutoLock lock(&m_csDrawer);
    if (m_pCanvas == NULL || m_pGraphics == NULL)
        return E_FAIL;
    if (m_nWidth == 0 || m_nHeight == 0)
        return S_OK;
    Gdiplus::Rect rect(0, 0, m_nWidth, m_nHeight);
    Gdiplus::BitmapData data;
    // Writing the pixels directly replaces colour and alpha whatever the compositing mode is, so
    // clearing also works during a stroke and leaves the stroke's state alone.
    if (m_pCanvas->LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return E_FAIL;
    BYTE* first = static_cast<BYTE*>(data.Scan0);
    auto* pixels = reinterpret_cast<Gdiplus::ARGB*>(first);
    // The first row is filled pixel by pixel and then copied to the others, which are Stride bytes
    // apart; only the width x 4 bytes of pixels are written in each.
    for (int x = 0; x < m_nWidth; ++x)
        pixels[x] = m_clearColour;
    for (int y = 1; y < m_nHeight; ++y)
        memcpy(first + static_cast<INT_PTR>(y) * data.Stride, first, static_cast<size_t>(m_nWidth) * 4);
    m_pCanvas->UnlockBits(&data);
    return S_OK;
}

// The product fits a DWORD because CreateCanvas admits at most 16777216 pixels, which is 67108864
// bytes. Rows are counted without padding, matching the stride GetCanvasBits uses.
HRESULT STDMETHODCALLTYPE CFreeHandDrawer::GetCanvasBufferSize(DWORD* bytes)
{
    if (bytes == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    if (m_pCanvas == NULL) {
        *bytes = 0;
        return E_FAIL;
    }
    *bytes = static_cast<DWORD>(m_nWidth) * static_cast<DWORD>(m_nHeight) * 4;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::GetCanvasBits(BYTE* dst)
{
    if (dst == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    if (m_pCanvas == NULL)
        return E_FAIL;
    // CopyCanvasTo enters m_csDrawer again, which a critical section allows on the same thread.
    // Holding it from here keeps the canvas from being replaced between reading its size and
    // copying it.
    return CopyCanvasTo(dst, m_nWidth, m_nHeight, m_nWidth * 4);
}

BOOL CFreeHandDrawer::__LockCanvasBits(Gdiplus::BitmapData* data)
{
    if (m_pCanvas == NULL)
        return FALSE;
    Gdiplus::Rect rect(0, 0, m_nWidth, m_nHeight);
    // GDI+ refuses to draw on a bitmap whose bits are locked, so m_csDrawer has to stay held until
    // the matching UnlockBits.
    return m_pCanvas->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, data) == Gdiplus::Ok;
}

HRESULT CFreeHandDrawer::CopyCanvasTo(BYTE* dst, int width, int height, int stride)
{
    if (dst == NULL)
        return E_POINTER;
    // A row of the destination must hold width x 4 bytes, compared in 64 bits so that a huge width
    // cannot wrap round and pass.
    if (width <= 0 || height <= 0 || stride < 0 || static_cast<LONGLONG>(width) * 4 > stride)
        return E_INVALIDARG;
    CAutoLock lock(&m_csDrawer);
    Gdiplus::BitmapData data;
    if (!__LockCanvasBits(&data))
        return E_FAIL;
    // A 640 x 480 canvas copied into 800 x 600 gives 480 rows of 2560 bytes, each followed by 640
    // cleared bytes, then 120 rows cleared whole, and S_FALSE. A smaller destination takes only
    // the top-left part.
    const int rows = height < m_nHeight ? height : m_nHeight;
    const int columns = width < m_nWidth ? width : m_nWidth;
    const BYTE* src = static_cast<const BYTE*>(data.Scan0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dst + static_cast<INT_PTR>(y) * stride;
        if (y < rows) {
            memcpy(row, src + static_cast<INT_PTR>(y) * data.Stride, static_cast<size_t>(columns) * 4);
            if (columns < width)
                memset(row + columns * 4, 0, static_cast<size_t>(width - columns) * 4);
        } else {
            memset(row, 0, static_cast<size_t>(width) * 4);
        }
    }
    m_pCanvas->UnlockBits(&data);
    return (width == m_nWidth && height == m_nHeight) ? S_OK : S_FALSE;
}

HRESULT CFreeHandDrawer::CompositeOnto(BYTE* frame, int width, int height, int stride, int bytesPerPixel,
                                       BOOL bottomUp)
{
    if (frame == NULL)
        return E_POINTER;
    // The stride has to be positive even for a bottom-up frame, because the direction is told by
    // bottomUp alone.
    if (width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)
        || static_cast<LONGLONG>(width) * bytesPerPixel > stride)
        return E_INVALIDARG;
    CAutoLock lock(&m_csDrawer);
    Gdiplus::BitmapData data;
    if (!__LockCanvasBits(&data))
        return E_FAIL;
    // Only the shared part is blended; frame pixels beyond the canvas keep what they had.
    const int rows = height < m_nHeight ? height : m_nHeight;
    const int columns = width < m_nWidth ? width : m_nWidth;
    const BYTE* src = static_cast<const BYTE*>(data.Scan0);
    // The canvas is top-down: its first row meets the frame's top row.
    BYTE* top = bottomUp ? frame + static_cast<INT_PTR>(height - 1) * stride : frame;
    // In a bottom-up frame of 480 rows with stride 1920 the top row starts at byte 919680, and
    // each row below it lies 1920 bytes earlier, hence the negative step.
    const int frameStride = bottomUp ? -stride : stride;
    if (bytesPerPixel == 4) {
        AlphaBlendRGB32(top, src, columns, rows, frameStride, data.Stride);
    } else {
        for (int y = 0; y < rows; ++y)
            BlendRowOnto24(top + static_cast<INT_PTR>(y) * frameStride, src + static_cast<INT_PTR>(y) * data.Stride,
                           columns);
    }
    m_pCanvas->UnlockBits(&data);
    return (width == m_nWidth && height == m_nHeight) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SaveCanvas(LPCWSTR path)
{
    CAutoLock lock(&m_csDrawer);
    if (m_pCanvas == NULL || path == NULL || path[0] == L'\0')
        return E_FAIL;
    // The lock is held during the save so that the picture cannot change halfway; drawing and
    // compositing wait meanwhile.
    return SaveImageByExtension(m_pCanvas, path) ? S_OK : E_FAIL;
}

// The member pointer lets pen and eraser share one check and one lock. The GDI+ status goes back
// as its number: Ok is 0 and equals S_OK, InvalidParameter is 2.
HRESULT CFreeHandDrawer::__SetWidth(Gdiplus::Pen* CFreeHandDrawer::*pen, float width)
{
    Gdiplus::Status status = CheckPenWidth(width);
    if (status != Gdiplus::Ok)
        return static_cast<HRESULT>(status);
    CAutoLock lock(&m_csDrawer);
    return static_cast<HRESULT>((this->*pen)->SetWidth(width));
}

HRESULT CFreeHandDrawer::__GetWidth(Gdiplus::Pen* CFreeHandDrawer::*pen, float* width)
{
    if (width == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    *width = (this->*pen)->GetWidth();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SetPenWidth(float width)
{
    return __SetWidth(&CFreeHandDrawer::m_pPen, width);
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::GetPenWidth(float* width)
{
    return __GetWidth(&CFreeHandDrawer::m_pPen, width);
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SetPenColor(const Gdiplus::ARGB* colour)
{
    if (colour == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    m_pPenBrush->SetColor(Gdiplus::Color(*colour));
    // A pen works with the brush state it was given, so the recoloured brush is handed over again.
    // In the middle of a stroke the new colour starts with the next segment.
    m_pPen->SetBrush(m_pPenBrush);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::GetPenColor(Gdiplus::ARGB* colour)
{
    if (colour == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    Gdiplus::Color c;
    m_pPenBrush->GetColor(&c);
    *colour = c.GetValue();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SetEraserWidth(float width)
{
    return __SetWidth(&CFreeHandDrawer::m_pEraser, width);
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::GetEraserWidth(float* width)
{
    return __GetWidth(&CFreeHandDrawer::m_pEraser, width);
}

// Needs m_csDrawer held and a Graphics present, which PenUp and EraserUp see to. The compositing
// mode is the caller's choice.
void CFreeHandDrawer::__EndStroke(Gdiplus::Pen* pen, const Gdiplus::PointF& p)
{
    const float dx = p.X - m_fLastX;
    const float dy = p.Y - m_fLastY;
    // From 100,50 to 100.4,49.8 the line ends at 100.5,49.5. A click without movement has both
    // differences 0 and ends half a pixel to the right and below.
    if (fabsf(dx) < 1.0f && fabsf(dy) < 1.0f) {
        // The pointer hardly moved: a half-pixel line whose round caps leave a dot.
        const float endX = m_fLastX + (dx >= 0.0f ? 0.5f : -0.5f);
        const float endY = m_fLastY + (dy >= 0.0f ? 0.5f : -0.5f);
        m_pGraphics->DrawLine(pen, m_fLastX, m_fLastY, endX, endY);
    } else {
        m_pGraphics->DrawLine(pen, m_fLastX, m_fLastY, p.X, p.Y);
    }
    m_fLastX = p.X;
    m_fLastY = p.Y;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::PenDown(float x, float y)
{
    CAutoLock lock(&m_csDrawer);
    // Nothing is drawn yet: the first MoveTo or PenUp draws from the point stored here. A refused
    // point leaves the previous state and point untouched.
    Gdiplus::PointF p;
    if (!__ToPixels(x, y, &p))
        return E_INVALIDARG;
    m_nState = kPenStroke;
    m_fLastX = p.X;
    m_fLastY = p.Y;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::PenUp(float x, float y)
{
    CAutoLock lock(&m_csDrawer);
    if (m_pGraphics == NULL)
        return E_FAIL;
    Gdiplus::PointF p;
    // A refused point returns before the state changes, so the stroke stays open and a later call
    // can still end it.
    if (!__ToPixels(x, y, &p))
        return E_INVALIDARG;
    __EndStroke(m_pPen, p);
    m_nState = kIdle;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::EraserDown(float x, float y)
{
    CAutoLock lock(&m_csDrawer);
    if (m_pGraphics == NULL)
        return E_FAIL;
    Gdiplus::PointF p;
    if (!__ToPixels(x, y, &p))
        return E_INVALIDARG;
    m_nState = kEraserStroke;
    m_fLastX = p.X;
    m_fLastY = p.Y;
    // Set once for the whole stroke, so MoveTo has only to choose the pen. Here a Graphics is
    // required, unlike in PenDown, because its mode is changed at once.
    m_pGraphics->SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::EraserUp(float x, float y)
{
    CAutoLock lock(&m_csDrawer);
    if (m_pGraphics == NULL)
        return E_FAIL;
    Gdiplus::PointF p;
    if (!__ToPixels(x, y, &p))
        return E_INVALIDARG;
    // The eraser's transparent colour replaces the pixels under it.
    m_pGraphics->SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    __EndStroke(m_pEraser, p);
    m_nState = kIdle;
    // Without this the soft edges of the next pen line would replace the pixels under them instead
    // of blending.
    m_pGraphics->SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::MoveTo(float x, float y)
{
    CAutoLock lock(&m_csDrawer);
    // Pointer moves between strokes end here, so callers may pass on every move.
    if (m_nState == kIdle)
        return E_FAIL;
    if (m_pGraphics == NULL)
        return E_FAIL;
    Gdiplus::PointF p;
    if (!__ToPixels(x, y, &p))
        return E_INVALIDARG;
    // Each segment starts where the last one ended, and the stored point advances only after a
    // valid point was drawn.
    m_pGraphics->DrawLine(m_nState == kPenStroke ? m_pPen : m_pEraser, m_fLastX, m_fLastY, p.X, p.Y);
    m_fLastX = p.X;
    m_fLastY = p.Y;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SetStampImage(LPCWSTR path)
{
    // A NULL or empty path takes the stamp away, after which DrawStamp returns S_FALSE.
    if (path == NULL || path[0] == L'\0') {
        CAutoLock lock(&m_csDrawer);
        delete m_pStamp;
        m_pStamp = NULL;
        return S_OK;
    }
    if (!PathFileExistsW(path))
        return E_FAIL;
    // Decoded outside the lock: drawing goes on meanwhile.
    HRESULT hr = S_OK;
    Gdiplus::Bitmap* stamp = LoadArgbCopy(path, &hr);
    if (stamp == NULL)
        return hr;
    // Only the swap needs the lock. A file that failed to load has returned already, so the old
    // stamp stays in use.
    CAutoLock lock(&m_csDrawer);
    delete m_pStamp;
    m_pStamp = stamp;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SetStampSize(float widthFactor, float heightFactor)
{
    const float limit = static_cast<float>(kMaxStampFactor);
    // NaN fails these tests too. A factor of 0 is accepted and makes DrawStamp succeed without
    // drawing.
    if (!(widthFactor >= 0.0f && widthFactor <= limit) || !(heightFactor >= 0.0f && heightFactor <= limit))
        return E_INVALIDARG;
    CAutoLock lock(&m_csDrawer);
    m_fStampWidthFactor = widthFactor;
    m_fStampHeightFactor = heightFactor;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::DrawStamp(float x, float y, const Gdiplus::ARGB* colour)
{
    if (colour == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    if (m_pStamp == NULL)
        return S_FALSE;
    if (m_pGraphics == NULL)
        return E_FAIL;
    Gdiplus::PointF centre;
    if (!__ToPixels(x, y, &centre))
        return E_INVALIDARG;
    const int imageWidth = static_cast<int>(m_pStamp->GetWidth());
    const int imageHeight = static_cast<int>(m_pStamp->GetHeight());
    // Sizes are cut to whole pixels: 33 at factor 0.5 gives 16, and 1 at 0.5 gives 0, which draws
    // nothing. They follow the stamp picture, not the canvas size.
    const int stampWidth = static_cast<int>(imageWidth * m_fStampWidthFactor);
    const int stampHeight = static_cast<int>(imageHeight * m_fStampHeightFactor);
    if (stampWidth <= 0 || stampHeight <= 0)
        return S_OK;

    // Every pixel takes the colour and keeps its own alpha.
    const Gdiplus::REAL r = ((*colour >> 16) & 0xFF) / 255.0f;
    const Gdiplus::REAL g = ((*colour >> 8) & 0xFF) / 255.0f;
    const Gdiplus::REAL b = (*colour & 0xFF) / 255.0f;
    // The zero rows drop the picture's own colours, the fourth passes its alpha through and the
    // last adds the constant colour. 0xFF3366CC gives r 0.2, g 0.4 and b 0.8; the alpha of the
    // given colour is not read.
    Gdiplus::ColorMatrix matrix = { {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
        { r, g, b, 0.0f, 1.0f },
    } };
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix);

    // A stamp is laid over the drawing even in the middle of an eraser stroke.
    const Gdiplus::CompositingMode mode = m_pGraphics->GetCompositingMode();
    m_pGraphics->SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    m_pGraphics->ResetTransform();
    // With the origin moved to the centre point, the rectangle is laid around 0: a width of 33
    // runs from -16 to 17.
    m_pGraphics->TranslateTransform(centre.X, centre.Y);
    const Gdiplus::Rect destination(-(stampWidth / 2), -(stampHeight / 2), stampWidth, stampHeight);
    m_pGraphics->DrawImage(m_pStamp, destination, 0, 0, imageWidth, imageHeight, Gdiplus::UnitPixel, &attributes);
    // Strokes use the same Graphics in plain canvas pixels, so the shift has to be undone, and an
    // eraser stroke under way needs its source-copy mode back.
    m_pGraphics->ResetTransform();
    m_pGraphics->SetCompositingMode(mode);
    return S_OK;
}
