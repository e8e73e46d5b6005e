// A transparent ARGB canvas that the user draws on with a pen, an eraser and stamps.
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include "Platform/Com/ComBase.h"
#include "Veilcast/IFreeHandDrawer.h"

class CFreeHandDrawer : public CUnknown, public IFreeHandDrawer
{
public:
    CFreeHandDrawer(LPUNKNOWN owner, HRESULT* phr);
    ~CFreeHandDrawer() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFreeHandDrawer
    HRESULT STDMETHODCALLTYPE CreateCanvas(int width, int height) override;
    HRESULT STDMETHODCALLTYPE GetCanvasSize(int* width, int* height) override;
    HRESULT STDMETHODCALLTYPE ClearCanvas() override;
    HRESULT STDMETHODCALLTYPE GetCanvasBufferSize(DWORD* bytes) override;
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

    enum StrokeState { kPenStroke = 0, kEraserStroke = 1, kIdle = 2 };

private:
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
    Gdiplus::Image* m_pStamp;
    float m_fStampWidthFactor;
    float m_fStampHeightFactor;
    int m_nState;
    CCritSec m_csDrawer;
};
