// A transparent ARGB canvas that the user draws on with a pen, an eraser and stamps.
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include "Platform/Com/ComBase.h"
#include "Veilcast/IFreeHandDrawer.h"

class CFreeHandDrawer : public CUnknown, public IFreeHandDrawer
{
public:
    // *phr becomes E_OUTOFMEMORY when the pens or brushes cannot be made.
    CFreeHandDrawer(LPUNKNOWN owner, HRESULT* phr);
    ~CFreeHandDrawer() override;

    // The class factory's creation function of the standalone class.
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN owner, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFreeHandDrawer
    HRESULT STDMETHODCALLTYPE CreateCanvas(int width, int height) override;
    HRESULT STDMETHODCALLTYPE GetCanvasSize(int* width, int* height) override;
    HRESULT STDMETHODCALLTYPE ClearCanvas() override;
    HRESULT STDMETHODCALLTYPE GetCanvasBufferSize(DWORD* bytes) override;
    // dst must hold GetCanvasBufferSize bytes; prefer CopyCanvasTo, which knows the destination's size.
    HRESULT STDMETHODCALLTYPE GetCanvasBits(BYTE* dst) override;
    HRESULT STDMETHODCALLTYPE SaveCanvas(LPCWSTR path) override;
    HRESULT STDMETHODCALLTYPE SetPenWidth(float width) override;
    HRESULT STDMETHODCALLTYPE GetPenWidth(float* width) override;
    HRESULT STDMETHODCALLTYPE SetPenColor(const Gdiplus::ARGB* colour) override;
    HRESULT STDMETHODCALLTYPE GetPenColor(Gdiplus::ARGB* colour) override;
    HRESULT STDMETHODCALLTYPE SetEraserWidth(float width) override;
    HRESULT STDMETHODCALLTYPE GetEraserWidth(float* width) override;
    HRESULT STDMETHODCALLTYPE PenDown(float x, float y) override;
    HRESULT STDMETHODCALLTYPE PenUp(float x, float y) override;
    HRESULT STDMETHODCALLTYPE EraserDown(float x, float y) override;
    HRESULT STDMETHODCALLTYPE EraserUp(float x, float y) override;
    HRESULT STDMETHODCALLTYPE MoveTo(float x, float y) override;
    HRESULT STDMETHODCALLTYPE SetStampImage(LPCWSTR path) override;
    HRESULT STDMETHODCALLTYPE SetStampSize(float widthFactor, float heightFactor) override;
    HRESULT STDMETHODCALLTYPE DrawStamp(float x, float y, const Gdiplus::ARGB* colour) override;

    // Copies the canvas into a top-down ARGB picture of width x height pixels whose rows are stride
    // bytes apart: S_OK when the sizes agree; S_FALSE when they differ, the part they share then
    // copied and the rest made transparent; E_FAIL without a canvas.
    HRESULT CopyCanvasTo(BYTE* dst, int width, int height, int stride);
    // Lays the canvas over a 24- or 32-bit frame (rows stride bytes apart, the first row the top
    // unless bottomUp), top-left corners together, by each canvas pixel's alpha. S_OK, S_FALSE when
    // the sizes differ (the shared part is drawn), E_FAIL without a canvas.
    HRESULT CompositeOnto(BYTE* frame, int width, int height, int stride, int bytesPerPixel, BOOL bottomUp);

    enum StrokeState { kPenStroke = 0, kEraserStroke = 1, kIdle = 2 };

    // Largest canvas or stamp picture side, and the largest canvas, in pixels.
    static constexpr int kMaxSide = 8192;
    static constexpr LONGLONG kMaxPixels = 4096LL * 4096LL;
    // Widest pen or eraser.
    static constexpr int kMaxPenWidth = 4096;
    // Largest stamp factor.
    static constexpr int kMaxStampFactor = 64;
    // Coordinates farther than this many canvas sizes outside the canvas are refused.
    static constexpr int kMaxCoordinate = 16;

private:
    // A point given as fractions of the canvas in pixels; FALSE for a coordinate that is not a
    // number or lies far outside the canvas.
    BOOL __ToPixels(float x, float y, Gdiplus::PointF* p) const;
    // The line that ends a stroke at p (a dot when the pointer hardly moved).
    void __EndStroke(Gdiplus::Pen* pen, const Gdiplus::PointF& p);
    // The canvas's pixels locked for reading, under m_csDrawer; the caller unlocks them.
    BOOL __LockCanvasBits(Gdiplus::BitmapData* data);
    // The width of the pen or the eraser, checked when set.
    HRESULT __SetWidth(Gdiplus::Pen* CFreeHandDrawer::*pen, float width);
    HRESULT __GetWidth(Gdiplus::Pen* CFreeHandDrawer::*pen, float* width);

    ULONG_PTR m_gdiplusToken;
    Gdiplus::Graphics* m_pGraphics;
    Gdiplus::Bitmap* m_pCanvas;
    int m_nWidth;
    int m_nHeight;
    Gdiplus::ARGB m_clearColour;
    Gdiplus::SolidBrush* m_pPenBrush;
    Gdiplus::Pen* m_pPen;
    Gdiplus::SolidBrush* m_pEraserBrush;
    Gdiplus::Pen* m_pEraser;
    float m_fLastX;
    float m_fLastY;
    Gdiplus::Bitmap* m_pStamp;
    float m_fStampWidthFactor;
    float m_fStampHeightFactor;
    int m_nState;
    CCritSec m_csDrawer;
};
