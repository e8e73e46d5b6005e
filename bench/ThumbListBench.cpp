// Speed of the thumbnail list: milliseconds (median of many runs) for painting
// a 640x480 list full of thumbnails (each item composed with its frame and
// thumbnail, the whole client area painted), and for one scroll step of a
// fling (the list scrolled by a few pixels and repainted). A 60 Hz frame is
// 16.7 ms. Needs a display. One line per figure.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>

#include <memory>
#include <vector>

#include "Program/Common/BitmapAux.h"
#include "Program/Component/BaseListView.h"
#include "Program/Component/ItemOrderDecorator.h"
#include "Program/Component/SmoothScrollDecorator.h"
#include "Program/Library/LibItem.h"

#include "bench/BenchTiming.h"

namespace
{
// With the margin on both sides a cell is 84x64, and 400 of them fill far more than one 640x480
// page, so the list has room to scroll.
const int kThumbW = 80, kThumbH = 60, kMargin = 2, kItems = 400;

// The caller owns the returned bitmap and must delete it; NULL means that none could be created.
HBITMAP Solid(int cx, int cy, DWORD argb)
{
    HBITMAP bmp = NULL;
    void* bits = NULL;
    if (!CreateDIB32(cx, -cy, &bmp, &bits))
        return NULL;
    // Rows of 32-bit pixels need no padding, so the bits can be filled as one run of cx * cy
    // DWORDs.
    for (int i = 0; i < cx * cy; ++i)
        ((DWORD*)bits)[i] = argb;
    return bmp;
}

// Borrows its thumbnail: several items share one bitmap, so the item must not delete it and the
// bitmap must outlive its use by the list.
class CBenchItem : public CLibItem
{
public:
    CBenchItem(int i, HBITMAP thumb) : m_nIndex(i), m_hThumb(thumb) { m_name.Format(L"clip%04d", i); }
    int GetType() override { return 4; }
    HBITMAP GetThumbnail() override { return m_hThumb; }
    BOOL IsPlaceholder() override { return FALSE; }
    using CLibItem::GetName;
    CString& GetName(CString& out) override
    {
        out = m_name;
        return out;
    }
    int m_nIndex;
    HBITMAP m_hThumb;
    CString m_name;
};

// Draws each item's thumbnail picture and its caption, as the media view does.
class CBenchView : public CLibListView
{
public:
    CBenchView() : CLibListView(1) {}
    bool m_bNoText = false;
    // Composes into composeDC and uses workDC only as the source of the blit. The old bitmap is
    // selected back at once, because a bitmap can't be selected into two DCs or deleted while it
    // is still selected.
    void DrawItemContent(LPARAM data, HDC* composeDC, HDC* workDC, const SIZE*, int) override
    {
        CBenchItem* item = (CBenchItem*)data;
        if (!item)
            return;
        RECT r = GetImageRect();
        HGDIOBJ old = ::SelectObject(*workDC, item->m_hThumb);
        ::BitBlt(*composeDC, r.left, r.top, r.right - r.left, r.bottom - r.top, *workDC, 0, 0, SRCCOPY);
        ::SelectObject(*workDC, old);
        ::SetBkMode(*composeDC, TRANSPARENT);
        ::SetTextColor(*composeDC, RGB(255, 255, 255));
        // The caption covers the lowest 14 pixels of the picture: with r.bottom at 62 it runs from
        // 48 to 62.
        RECT caption = {r.left, r.bottom - 14, r.right, r.bottom};
        if (!m_bNoText)
        ::DrawTextW(*composeDC, item->m_name, -1, &caption, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
};

// The image callback has no context argument for the chain, so it finds it here. Set before the
// items are inserted and cleared before the chain is destroyed.
IListViewOps* g_chain = nullptr;
BOOL Image(int item, HBITMAP* out, CWnd*)
{
    *out = g_chain ? g_chain->DrawItem(item) : NULL;
    return *out != NULL;
}
} // namespace

int main()
{
    CWnd host;
    // The window has to be visible, since a hidden one gets no paint and the timings would mean
    // nothing.
    if (!host.CreateEx(WS_EX_TOPMOST, NULL, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 700, 520, NULL, NULL))
    {
        // A missing display counts as a skip, hence exit code 0.
        printf("thumbnail list: no display, skipped\n");
        return 0;
    }
    int w = kThumbW + 2 * kMargin, h = kThumbH + 2 * kMargin;
    HBITMAP frames[4] = {Solid(w, h, 0xFFFF8C00), Solid(w, h, 0xFF464A52), Solid(w, h, 0xFF5AAAFF),
                         Solid(w, h, 0xFFFFE63C)};
    RegisterListCategory(L"BenchIcon", kThumbW, kThumbH, kMargin, frames[0], frames[1], frames[2], frames[3]);

    std::vector<HBITMAP> thumbs;
    std::vector<std::unique_ptr<CBenchItem>> items;
    // The sum may pass 24 bits: i = 15 gives 0x0101D5A9, but the carry falls into the alpha byte,
    // which is 0xFF anyway.
    for (int i = 0; i < 16; ++i)
        thumbs.push_back(Solid(kThumbW, kThumbH, 0xFF000000 | (DWORD)(i * 0x0F0B07 + 0x203040)));
    for (int i = 0; i < kItems; ++i)
        items.emplace_back(new CBenchItem(i, thumbs[(size_t)i % thumbs.size()]));

    CBenchView* view = new CBenchView;
    view->Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_AUTOARRANGE, &host, 1, 100, FALSE);
    RECT rc = {0, 0, 640, 480};
    view->Setup(L"BenchIcon", &rc, 0, Solid(64, 64, 0xFF282C34), 6, 6);
    view->Init(0, &Image, TRUE, FALSE);
    // Calls enter at the order decorator, which wraps the smooth scroller, which wraps the view.
    CListSmoothScrollDecorator* smooth = new CListSmoothScrollDecorator(view, view);
    std::unique_ptr<CListOrderDecorator> chain(new CListOrderDecorator(smooth, nullptr));
    g_chain = chain.get();
    for (auto& it : items)
        chain->InsertKeyedItem(it.get(), -1, TRUE, FALSE);
    chain->Sort();
    HBITMAP track = Solid(12, 480, 0xC81E1E22), thumb = Solid(12, 48, 0xFFC8C8D2);
    // 628 is 640 less the 12 pixel track, which puts the bar flush with the right edge.
    POINT at = {628, 0};
    chain->AttachScrollBar(track, thumb, &at, 1, NULL, 200, FALSE);
    chain->ResetScroll(0);
    HWND list = chain->GetSafeHwnd();
    ::UpdateWindow(list);

    int visible = 0;
    RECT client;
    ::GetClientRect(list, &client);
    // An item that is only partly inside the client area counts as well.
    for (int i = 0; i < kItems; ++i)
    {
        RECT r, dummy;
        if (chain->GetItemRect(i, &r, LVIR_BOUNDS) && ::IntersectRect(&dummy, &r, &client))
            ++visible;
    }

    // RDW_UPDATENOW paints before the call returns; invalidating alone would leave the work
    // outside the timing.
    double paint = bench::MedianMs(
        [&] { ::RedrawWindow(list, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW); }, 1500.0);
    char line[96];
    snprintf(line, sizeof(line), "thumbnail list: full paint, 640x480, %d thumbnails", visible);
    bench::Report(line, paint);

    double compose = bench::MedianMs(
        [&] {
            // DrawItem hands over a new bitmap on each call, so deleting it is part of the
            // measured time.
            HBITMAP b = chain->DrawItem(7);
            ::DeleteObject(b);
        },
        500.0);
    bench::Report("thumbnail list: one item composed (84x64)", compose);

    // One fling step: a few pixels of scroll, the list repainted, the thumb moved.
    int sign = 1, moved = 0;
    // The direction flips on every 40th call, so after the first 39 steps (234 px) the list swings
    // back and forth in legs of 240 px.
    auto scrollStep = [&] {
        if (++moved % 40 == 0)
            sign = -sign;
        SIZE s = {0, 6 * sign};
        chain->Scroll(&s);
        ::UpdateWindow(list);
    };
    double step = bench::MedianMs(scrollStep, 1500.0);
    bench::Report("thumbnail list: one scroll step (6 px, repainted)", step);

    // The difference from the earlier figures is the cost of the caption text.
    view->m_bNoText = true;
    double plain = bench::MedianMs([&] { ::RedrawWindow(list, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW); }, 1000.0);
    bench::Report("thumbnail list: full paint without captions", plain);
    double plainStep = bench::MedianMs(scrollStep, 1000.0);
    bench::Report("thumbnail list: one scroll step without captions", plainStep);
    view->m_bNoText = false;
    double wheel = bench::MedianMs(
        [&] {
            POINT p = {10, 10};
            chain->ForwardMouseWheel(0, (short)(sign * -WHEEL_DELTA), p);
            sign = -sign;
            ::UpdateWindow(list);
        },
        800.0);
    bench::Report("thumbnail list: one wheel step (half a page, repainted)", wheel);

    // Cleared first, so that a late image request gets FALSE instead of reaching a destroyed
    // chain.
    g_chain = nullptr;
    chain.reset();
    host.DestroyWindow();
    for (HBITMAP b : thumbs)
        ::DeleteObject(b);
    for (HBITMAP b : frames)
        ::DeleteObject(b);
    ::DeleteObject(track);
    ::DeleteObject(thumb);
    return 0;
}
