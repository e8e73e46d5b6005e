#include "Veilcast/FreeHandDrawer.h"

#include <new>
#include <shlwapi.h>
#include <string.h>

namespace {

Gdiplus::Pen* MakeRoundPen(Gdiplus::Brush* brush)
{
    if (brush == NULL)
        return NULL;
    auto* pen = new Gdiplus::Pen(brush, 10.0f);
    if (pen == NULL)
        return NULL;
    pen->SetAlignment(Gdiplus::PenAlignmentCenter);
    pen->SetStartCap(Gdiplus::LineCapRound);
    pen->SetEndCap(Gdiplus::LineCapRound);
    return pen;
}

}  // namespace

CFreeHandDrawer::CFreeHandDrawer(LPUNKNOWN owner, HRESULT* phr)
    : CUnknown(L"Free Hand Drawer", owner, phr), m_gdiplusToken(0), m_pGraphics(NULL), m_pCanvas(NULL),
      m_nWidth(0), m_nHeight(0), m_clearColour(0x00FFFFFF), m_pPenBrush(NULL), m_pPen(NULL),
      m_pEraserBrush(NULL), m_pEraser(NULL), m_fLastX(0.0f), m_fLastY(0.0f), m_pStamp(NULL),
      m_fStampWidthFactor(1.0f), m_fStampHeightFactor(1.0f), m_nState(kIdle)
{
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, NULL);
    m_pPenBrush = new Gdiplus::SolidBrush(Gdiplus::Color(0xFF000000));
    m_pPen = MakeRoundPen(m_pPenBrush);
    m_pEraserBrush = new Gdiplus::SolidBrush(Gdiplus::Color(0x00FFFFFF));
    m_pEraser = MakeRoundPen(m_pEraserBrush);
    if ((m_pPen == NULL || m_pEraser == NULL) && phr != NULL)
        *phr = E_OUTOFMEMORY;
}

CFreeHandDrawer::~CFreeHandDrawer()
{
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

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::CreateCanvas(int width, int height)
{
    // A size GDI+ cannot make (zero or negative included) leaves the old canvas.
    if (width <= 0 || height <= 0)
        return E_OUTOFMEMORY;
    CAutoLock lock(&m_csDrawer);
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
    Gdiplus::Rect rect(0, 0, m_nWidth, m_nHeight);
    Gdiplus::BitmapData data;
    if (m_pCanvas->LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return S_OK;
    BYTE* first = static_cast<BYTE*>(data.Scan0);
    auto* pixels = reinterpret_cast<Gdiplus::ARGB*>(first);
    for (int x = 0; x < m_nWidth; ++x)
        pixels[x] = m_clearColour;
    for (int y = 1; y < m_nHeight; ++y)
        memcpy(first + static_cast<INT_PTR>(y) * data.Stride, first, static_cast<size_t>(m_nWidth) * 4);
    m_pCanvas->UnlockBits(&data);
    return S_OK;
}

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
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SaveCanvas(LPCWSTR path)
{
    CAutoLock lock(&m_csDrawer);
    if (m_pCanvas == NULL || path == NULL || path[0] == L'\0')
        return E_FAIL;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SetPenWidth(float width)
{
    CAutoLock lock(&m_csDrawer);
    return static_cast<HRESULT>(m_pPen->SetWidth(width));
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::GetPenWidth(float* width)
{
    if (width == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    *width = m_pPen->GetWidth();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SetPenColor(const Gdiplus::ARGB* colour)
{
    if (colour == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    m_pPenBrush->SetColor(Gdiplus::Color(*colour));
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
    CAutoLock lock(&m_csDrawer);
    return static_cast<HRESULT>(m_pEraser->SetWidth(width));
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::GetEraserWidth(float* width)
{
    if (width == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    *width = m_pEraser->GetWidth();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::PenDown(float x, float y)
{
    CAutoLock lock(&m_csDrawer);
    m_nState = kPenStroke;
    m_fLastX = m_nWidth * x;
    m_fLastY = m_nHeight * y;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::PenUp(float x, float y)
{
    (void)x, (void)y;
    CAutoLock lock(&m_csDrawer);
    if (m_pGraphics == NULL)
        return E_FAIL;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::EraserDown(float x, float y)
{
    (void)x, (void)y;
    CAutoLock lock(&m_csDrawer);
    if (m_pGraphics == NULL)
        return E_FAIL;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::EraserUp(float x, float y)
{
    (void)x, (void)y;
    CAutoLock lock(&m_csDrawer);
    if (m_pGraphics == NULL)
        return E_FAIL;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::MoveTo(float x, float y)
{
    (void)x, (void)y;
    if (m_nState == kIdle)
        return E_FAIL;
    CAutoLock lock(&m_csDrawer);
    if (m_pGraphics == NULL)
        return E_FAIL;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SetStampImage(LPCWSTR path)
{
    if (path == NULL || path[0] == L'\0') {
        CAutoLock lock(&m_csDrawer);
        delete m_pStamp;
        m_pStamp = NULL;
        return S_OK;
    }
    if (!PathFileExistsW(path))
        return E_FAIL;
    // Loading the stamp picture comes with the stamp drawing.
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::SetStampSize(float widthFactor, float heightFactor)
{
    CAutoLock lock(&m_csDrawer);
    m_fStampWidthFactor = widthFactor;
    m_fStampHeightFactor = heightFactor;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFreeHandDrawer::DrawStamp(float x, float y, const Gdiplus::ARGB* colour)
{
    (void)x, (void)y;
    if (colour == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDrawer);
    if (m_pStamp == NULL)
        return S_FALSE;
    if (m_pGraphics == NULL)
        return E_FAIL;
    return E_NOTIMPL;
}
