// What the thumbnail-list tests share: library items, a view that draws a
// coloured thumbnail per item, a host window that answers the image
// callback through its decorator chain, and the skin-like bitmaps.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Program/Common/BitmapAux.h"
#include "Program/Component/BaseListView.h"
#include "Program/Component/DragDropDecorator.h"
#include "Program/Component/ItemOrderDecorator.h"
#include "Program/Component/SmoothScrollDecorator.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Library/LibItem.h"

namespace thumbtest
{
const int kThumbW = 48, kThumbH = 36, kMargin = 3;
const int kListW = 300, kListH = 200;
const COLORREF kNormalFrame = RGB(70, 74, 82), kSelectFrame = RGB(255, 140, 0), kHotFrame = RGB(90, 170, 255),
               kShineFrame = RGB(255, 230, 60);

class CTestItem : public CLibItem
{
public:
    CTestItem(const wchar_t* name, BOOL placeholder = FALSE) : m_name(name), m_bPlaceholder(placeholder) {}
    int GetType() override { return 0; }
    HBITMAP GetThumbnail() override { return NULL; }
    BOOL IsPlaceholder() override { return m_bPlaceholder; }
    using CLibItem::GetName;
    CString& GetName(CString& out) override
    {
        out = m_name;
        return out;
    }
    CString m_name;
    BOOL m_bPlaceholder;
};

// A 32-bit DIB section of one colour and one alpha (premultiplied).
inline HBITMAP SolidDib(int cx, int cy, COLORREF c, BYTE alpha = 255)
{
    HBITMAP bmp = NULL;
    void* bits = NULL;
    if (!CreateDIB32(cx, -cy, &bmp, &bits))
        return NULL;
    DWORD px = ((DWORD)alpha << 24) | ((DWORD)(GetRValue(c) * alpha / 255) << 16) |
               ((DWORD)(GetGValue(c) * alpha / 255) << 8) | (DWORD)(GetBValue(c) * alpha / 255);
    DWORD* p = (DWORD*)bits;
    for (int i = 0; i < cx * cy; ++i)
        p[i] = px;
    return bmp;
}

// A two-colour checker tile of 16 x 16.
inline HBITMAP CheckerTile()
{
    HBITMAP bmp = SolidDib(16, 16, RGB(40, 44, 52));
    DIBSECTION ds = {};
    ::GetObjectW(bmp, sizeof(ds), &ds);
    DWORD* p = (DWORD*)ds.dsBm.bmBits;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x < 8) == (y < 8))
                p[y * 16 + x] = 0xFF3C424E;
    return bmp;
}

inline COLORREF ItemColour(const CString& name)
{
    unsigned h = 2166136261u;
    for (int i = 0; i < name.GetLength(); ++i)
        h = (h ^ (unsigned)name[i]) * 16777619u;
    return RGB(60 + (h & 0x7F), 60 + ((h >> 8) & 0x7F), 120 + ((h >> 16) & 0x7F));
}

// Draws the item's thumbnail (its colour) into the image rectangle.
class CTestThumbView : public CLibListView
{
public:
    explicit CTestThumbView(int id) : CLibListView(id) {}
    void DrawItemContent(LPARAM itemData, HDC* composeDC, HDC*, const SIZE*, int) override
    {
        ++m_nContentCalls;
        CLibItem* item = (CLibItem*)itemData;
        if (!item || !composeDC)
            return;
        RECT r = GetImageRect();
        HBRUSH b = ::CreateSolidBrush(ItemColour(item->GetName()));
        ::FillRect(*composeDC, &r, b);
        ::DeleteObject(b);
        // A light band marks placeholders.
        if (item->IsPlaceholder())
        {
            RECT band = {r.left, r.top, r.right, r.top + 6};
            ::FillRect(*composeDC, &band, (HBRUSH)::GetStockObject(WHITE_BRUSH));
        }
    }
    int m_nContentCalls = 0;
};

// The category of the tests, with solid frame strips (registered once).
inline void RegisterTestCategory()
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    int w = kThumbW + 2 * kMargin, h = kThumbH + 2 * kMargin;
    RegisterListCategory(L"TestThumb", kThumbW, kThumbH, kMargin, SolidDib(w, h, kSelectFrame),
                         SolidDib(w, h, kNormalFrame), SolidDib(w, h, kHotFrame), SolidDib(w, h, kShineFrame));
}

// A top-level window holding one list chain; the image callback asks the
// chain's outermost decorator for each item's bitmap.
class CThumbHost : public CWnd
{
public:
    IListViewOps* m_pChain = nullptr;
    int m_nImageCalls = 0;
    int m_nDropped = 0;

    static BOOL Image(int item, HBITMAP* out, CWnd* ctx)
    {
        CThumbHost* host = static_cast<CThumbHost*>(ctx);
        if (!host || !host->m_pChain)
            return FALSE;
        ++host->m_nImageCalls;
        *out = host->m_pChain->DrawItem(item);
        return *out != NULL;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_LIBLIST_FILES_DROPPED)
            ++m_nDropped;
        return CWnd::WindowProc(msg, wp, lp);
    }
};

// A view chain as the media list has it: order, drag, smooth scroll, view.
struct ThumbChain
{
    CTestThumbView* view = nullptr;
    CListSmoothScrollDecorator* smooth = nullptr;
    CListDragDecorator* drag = nullptr;
    CListOrderDecorator* order = nullptr; // outermost; owns the rest
};

inline ThumbChain MakeChain(CThumbHost& host, LPCWSTR orderName, UINT id = 301)
{
    RegisterTestCategory();
    ThumbChain c;
    c.view = new CTestThumbView((int)id);
    c.view->Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_AUTOARRANGE | LVS_SHOWSELALWAYS, &host, 1, id, FALSE);
    RECT rc = {0, 0, kListW, kListH};
    c.view->Setup(L"TestThumb", &rc, 0, CheckerTile(), 8, 8);
    c.view->Init(0, &CThumbHost::Image, TRUE, TRUE);
    c.smooth = new CListSmoothScrollDecorator(c.view, c.view);
    c.drag = new CListDragDecorator(c.smooth);
    c.order = new CListOrderDecorator(c.drag, orderName);
    host.m_pChain = c.order;
    return c;
}

// The track and thumb of the strike bar: 12 x 200 and 12 x 40.
struct BarBitmaps
{
    HBITMAP track = SolidDib(12, kListH, RGB(30, 30, 34), 200);
    HBITMAP thumb = SolidDib(12, 40, RGB(200, 200, 210));
    ~BarBitmaps()
    {
        ::DeleteObject(track);
        ::DeleteObject(thumb);
    }
};

inline WindowPicture Crop(const WindowPicture& full, int w, int h)
{
    WindowPicture shot;
    shot.width = w;
    shot.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            shot.pixels.push_back(y < full.height && x < full.width ? full.pixels[(size_t)y * full.width + x] : 0);
    return shot;
}

inline ::testing::AssertionResult MatchesReference(const WindowPicture& shot, const wchar_t* name)
{
    return MatchesReferencePicture(shot, name, 200);
}

// The pixel of a bitmap at (x, y) as 0xRRGGBB.
inline DWORD PixelOf(HBITMAP bmp, int x, int y)
{
    DIBSECTION ds = {};
    if (::GetObjectW(bmp, sizeof(ds), &ds) != sizeof(ds) || !ds.dsBm.bmBits)
        return 0xFFFFFFFF;
    ::GdiFlush();
    int row = ds.dsBmih.biHeight < 0 ? y : (ds.dsBm.bmHeight - 1 - y);
    DWORD v = ((DWORD*)((BYTE*)ds.dsBm.bmBits + (size_t)row * ds.dsBm.bmWidthBytes))[x];
    return v & 0xFFFFFF;
}

inline DWORD Rgb(COLORREF c) { return ((DWORD)GetRValue(c) << 16) | ((DWORD)GetGValue(c) << 8) | GetBValue(c); }

// The item names in list order.
inline std::vector<std::wstring> Names(IListViewOps* chain)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < chain->GetItemCount(); ++i)
    {
        LPARAM d = 0;
        chain->GetItemParam(i, &d);
        out.push_back(d ? ((CLibItem*)d)->GetName().GetString() : L"");
    }
    return out;
}
} // namespace thumbtest
