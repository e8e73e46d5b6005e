// Tessary: the layout library. One CTessary reads one skin XML file (and,
// through its parent, the shared style) and serves the rectangles, pictures
// and painted background of one view. The skin format is described in
// README.md beside this file.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Afx/AfxTypes.h"

#ifdef TESSARY_BUILD
#define TESSARY_API __declspec(dllexport)
#else
#define TESSARY_API __declspec(dllimport)
#endif

class CTessary;
struct TessaryModel;

// The view record a layout hands to its child layouts and to the control
// factory: the layout it belongs to and the one above it.
struct ViewTag
{
    CTessary* pLayout;
    ViewTag* pParent;
};

// What a skin says about a picture besides its pixels.
struct TessaryPictureInfo
{
    int nStates;      // states laid side by side (or top to bottom when bVertical)
    BOOL bVertical;
    RECT rcSlice;     // nine-part borders: left, top, right, bottom (0 = plain stretch)
    int nWidth;       // the whole picture
    int nHeight;
};

// A log line: "[Tessary] ..." or "[Quillon] ...", ending in "\n".
typedef void (*PFN_TESSARY_LOG_SINK)(LPCWSTR line, void* context);

class TESSARY_API CTessary
{
public:
    // folder: the skin resolution folder (pictures are looked up there);
    // xmlPath: the skin file; parent: the root layout's view tag (null for
    // the root itself); view: the window's view rectangle (may be null).
    CTessary(LPCWSTR folder, LPCWSTR xmlPath, ViewTag* parent, CRect* view);
    ~CTessary();
    CTessary(const CTessary&) = delete;
    CTessary& operator=(const CTessary&) = delete;

    ViewTag* GetViewTag();
    // The view's size as the skin gives it, at (0, 0).
    long GetViewRect(CRect& out);
    // Lays the view out for a new rectangle; with the four floats the layout
    // fills the area (x, y, w, h) of that rectangle.
    long RefreshLayout(CRect* view, float* x, float* y, float* w, float* h, BOOL bRepaint);
    // Paints the background of view index nView into dc at *view, or (dc null)
    // hands back a new bitmap of it in *bitmap (the caller's). *moved becomes
    // 1 when the view rectangle changed and the layout was redone.
    long SDPaintView(CDC* dc, CRect* view, int nView, HBITMAP* bitmap, int* moved, int reserved);
    // A rectangle, control or view-image place, in view coordinates.
    long GetRectTag(LPCWSTR tag, CRect& out);
    // The named picture as a new 32-bit top-down bitmap with straight alpha (the caller's).
    long LoadImageTag(LPCWSTR tag, HBITMAP& out);
    // A picture file under the resolution folder (or a full path), as LoadImageTag.
    long LoadImageW(LPCWSTR path, HBITMAP& out, int flag);
    // The element (control or rectangle) takes the place rect, or follows rectTag.
    long UpdateCtrlPos(LPCWSTR control, CRect* rect);
    long UpdateCtrlPos(LPCWSTR control, LPCWSTR rectTag);

    // For the control factory.
    int GetCtrlCount() const;
    LPCWSTR GetCtrlName(int index) const;
    // The attribute of a control element, null when absent.
    LPCWSTR GetCtrlAttr(int index, LPCWSTR name) const;
    // The control's place in view nView (FALSE when the control is not part of that view).
    BOOL GetCtrlRect(int index, int nView, CRect& out);
    // A named value of the skin, else of the style above it; null when none.
    LPCWSTR GetValue(LPCWSTR name) const;
    BOOL GetPictureInfo(LPCWSTR tag, TessaryPictureInfo* info);
    // Size factor of the resolution folder (its style's "scale", 1 by default).
    float GetScale() const;
    // FALSE when the skin file could not be read or parsed.
    BOOL IsLoaded() const;
    LPCWSTR GetSkinPath() const;
    LPCWSTR GetFolder() const;
    // The view index of the last SDPaintView.
    int GetCurrentView() const;

private:
    // Composes view nView at rc into canvas (rc's size, 32-bit top-down).
    void __ComposeView(DWORD* canvas, const CRect& rc, int nView);

    friend struct TessaryModel;
    TessaryModel* m_pModel;
    ViewTag m_viewTag;
};

// The log of both libraries: to the debugger output, and to the sink when one is set.
extern "C" TESSARY_API void TessarySetLogSink(PFN_TESSARY_LOG_SINK sink, void* context);
extern "C" TESSARY_API void TessaryLogW(LPCWSTR source, LPCWSTR format, ...);

// Software drawing shared with the control library: the source rectangle of
// premultiplied 32-bit pixels (pw x ph, top-down) drawn over the destination
// rectangle of a premultiplied canvas (cw x ch), bilinear, with the nine-part
// borders of slice kept at their size (slice null or zero: plain stretch).
extern "C" TESSARY_API void TessaryBlendPixels(DWORD* canvas, int cw, int ch, const RECT* dst,
                                               const DWORD* premultiplied, int pw, int ph, const RECT* src,
                                               const RECT* slice);
extern "C" TESSARY_API void TessaryPremultiply(DWORD* pixels, int count);
