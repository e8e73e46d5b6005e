// Free-hand drawing interface. Coordinates are fractions of the canvas size. The method order is a
// binary contract shared with the capture engine's facade.
#pragma once
#include <windows.h>
#include <unknwn.h>
#include <gdiplus.h>

// {4BB7A550-27ED-4506-A185-66C37785667E}
DEFINE_GUID(IID_IFreeHandDrawer,
    0x4bb7a550, 0x27ed, 0x4506, 0xa1, 0x85, 0x66, 0xc3, 0x77, 0x85, 0x66, 0x7e);

// Callers reach these methods by their position in the vtable. IUnknown takes the first three
// entries, so CreateCanvas is the fourth and DrawStamp the twenty-third.
struct IFreeHandDrawer : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CreateCanvas(int width, int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanvasSize(int* width, int* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearCanvas() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanvasBufferSize(DWORD* bytes) = 0;
    // The call carries no buffer length, so dst must be large enough beforehand;
    // GetCanvasBufferSize reports a byte count.
    virtual HRESULT STDMETHODCALLTYPE GetCanvasBits(BYTE* dst) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveCanvas(LPCWSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPenWidth(float width) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPenWidth(float* width) = 0;
    // The colour goes by address although it is only 32 bits with alpha on top: 0x80FF0000 is
    // half-transparent red.
    virtual HRESULT STDMETHODCALLTYPE SetPenColor(const Gdiplus::ARGB* colour) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPenColor(Gdiplus::ARGB* colour) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEraserWidth(float width) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEraserWidth(float* width) = 0;
    // As fractions, x = 0.5 on a canvas 640 wide means column 320.
    virtual HRESULT STDMETHODCALLTYPE PenDown(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE PenUp(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE EraserDown(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE EraserUp(float x, float y) = 0;
    // No argument names the pen or the eraser, so that can only come from earlier calls.
    virtual HRESULT STDMETHODCALLTYPE MoveTo(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStampImage(LPCWSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStampSize(float widthFactor, float heightFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrawStamp(float x, float y, const Gdiplus::ARGB* colour) = 0;
};
// Lets __uuidof find the IID; the bytes must match the DEFINE_GUID above.
__CRT_UUID_DECL(IFreeHandDrawer,
    0x4bb7a550, 0x27ed, 0x4506, 0xa1, 0x85, 0x66, 0xc3, 0x77, 0x85, 0x66, 0x7e)
