// The thumbnail list as the program builds it (order, drag, smooth scroll in
// front of the view) in a host window under the display: painting against
// stored pictures, hot item, dropped files, reordering by drag and drop
// kept across a restart, panning and flings, and the strike scroll bar.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <math.h>

#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/tests/ThumbListTestKit.h"
#include "Program/tests/RegistrySandbox.h"

using namespace thumbtest;

namespace
{
// Time in milliseconds as the smooth scroller sees it once Attach or a test installs TestClock. It
// moves only when a test assigns it, so stroke speeds come out exact however slow the machine is.
// The value carries over from test to test, so a test that checks a speed sets it before its
// stroke begins.
DWORD g_now = 0;
DWORD WINAPI TestClock() { return g_now; }

// Fixture that owns the host window, the chain built in it and the items shown. The chain is made
// by Build, or straight by MakeChain in a test that inserts its own items. The list keeps raw
// pointers to the items, so they have to outlive the chain.
class ThumbListView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = GetSaveFolder();
        ASSERT_TRUE(m_host.CreateEx(WS_EX_TOPMOST, NULL, L"thumb host", WS_POPUP | WS_VISIBLE, 0, 0, 360, 260, NULL,
                                    NULL));
    }
    void TearDown() override
    {
        // The chain goes first, while the host window and the items it refers to still exist.
        delete m_chain.order;
        m_chain = ThumbChain();
        // Cleared before the window is destroyed, so a handler that runs during DestroyWindow
        // finds null and not a stale pointer.
        m_host.m_pChain = nullptr;
        m_host.DestroyWindow();
        // Freed only now, when no list is left that holds their raw pointers.
        m_items.clear();
        if (!m_orderName.IsEmpty())
        {
            // The attributes are reset before deleting because DeleteFile fails on a read-only
            // file.
            CString path = m_folder + L"\\CustomizeOrder_" + m_orderName + L".xml";
            ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path);
        }
    }
    // Items named "item000" ... with a placeholder first when asked.
    void MakeItems(int n, bool placeholder)
    {
        // With a placeholder every list index is one ahead of the item number: index 3 shows
        // item002.
        if (placeholder)
            m_items.emplace_back(new CTestItem(L"~more", TRUE));
        for (int i = 0; i < n; ++i)
        {
            WCHAR name[16];
            // Zero padding makes the order by name equal the order by number up to 999; unpadded,
            // item10 would sort before item9.
            swprintf(name, 16, L"item%03d", i);
            m_items.emplace_back(new CTestItem(name));
        }
    }
    // Inserts the items one by one, sorts once at the end and paints, so a test starts with a
    // settled list. The items are appended to m_items and nothing is cleared first, so it is meant
    // to be called once per test.
    void Build(int n, bool placeholder = false, LPCWSTR orderName = nullptr)
    {
        m_chain = MakeChain(m_host, orderName);
        MakeItems(n, placeholder);
        for (auto& it : m_items)
            m_chain.order->InsertKeyedItem(it.get(), -1, TRUE, FALSE);
        m_chain.order->Sort();
        Repaint();
    }
    // Stands in for a restart: the old chain is deleted and a new one is made under the same order
    // name. The items go in again in m_items order, not in the order last shown, so a matching
    // order afterwards cannot come from the insertion.
    void Rebuild(LPCWSTR orderName)
    {
        delete m_chain.order;
        m_chain = MakeChain(m_host, orderName);
        for (auto& it : m_items)
            m_chain.order->InsertKeyedItem(it.get(), -1, TRUE, FALSE);
        m_chain.order->Sort();
        Repaint();
    }
    // RDW_UPDATENOW paints before the call returns; the 40 ms of pumping then lets posted messages
    // and timers run.
    void Repaint()
    {
        ::RedrawWindow(m_chain.view->GetSafeHwnd(), NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpMessages(40);
    }
    // Centre of the item's icon in the view's client coordinates. It moves with the scroll
    // position, so it has to be asked again after a scroll or a reorder.
    POINT ItemCentre(int item)
    {
        RECT r = {};
        m_chain.view->GetItemRect(item, &r, LVIR_ICON);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    POINT ScreenOf(POINT client)
    {
        ::ClientToScreen(m_chain.view->GetSafeHwnd(), &client);
        return client;
    }
    // Puts the pointer on an item and lets the list see it; false when the
    // pointer cannot be placed on this display.
    bool HoverItem(int item)
    {
        // The real pointer is moved as well as the messages sent, so code that asks for the cursor
        // position and code that reads the message see the same spot.
        POINT c = ItemCentre(item), s = ScreenOf(c);
        ::SetCursorPos(s.x, s.y);
        POINT now;
        ::GetCursorPos(&now);
        // Reading the position back catches a display that ignores or clamps the move.
        if (now.x != s.x || now.y != s.y)
            return false;
        HWND h = m_chain.view->GetSafeHwnd();
        ::SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
        ::SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
        // The result is also false when the pointer did arrive but the list reports another item
        // as hot.
        return m_chain.view->GetHotItem() == item;
    }
    // The point lies well outside the 360 x 260 host at the screen's origin. The leave message is
    // sent by hand, so the hot item is gone when this returns and no hot frame gets into a
    // picture.
    void PointerAway()
    {
        ::SetCursorPos(900, 700);
        ::SendMessageW(m_chain.view->GetSafeHwnd(), WM_MOUSELEAVE, 0, 0);
    }
    // Captures the whole host and keeps its upper left part. The host is a plain popup without a
    // border, so window and client coordinates start at the same pixel.
    WindowPicture ListShot(int w = kListW, int h = kListH)
    {
        return Crop(CaptureWindow(m_host.GetSafeHwnd()), w, h);
    }
    int Pos() { return m_chain.order->GetScrollPos(SB_VERT); }
    // Puts a vertical bar 12 pixels wide along the list's right edge and switches the scroller to
    // the test's clock. A test that attaches a bar by itself has to set the clock too if it
    // measures speeds.
    void Attach(BarBitmaps& bars)
    {
        POINT at = {kListW - 12, 0};
        m_chain.order->AttachScrollBar(bars.track, bars.thumb, &at, 1, NULL, 401, FALSE);
        m_chain.smooth->SetClock(&TestClock);
    }
    // Runs the fling's ticks without the timer.
    int RunTicks()
    {
        // The loop pumps no messages, so the number of ticks depends on the fling alone. The cap
        // of 100 ends the loop if a fling never stops; callers check the count or IsFlinging.
        int n = 0;
        while (m_chain.smooth->IsFlinging() && n < 100)
        {
            m_chain.smooth->OnTimerTick();
            ++n;
        }
        return n;
    }

    CThumbHost m_host;
    ThumbChain m_chain;
    // Owns the items; the chain only gets it.get(), so the vector must not be cleared while a
    // chain lives.
    std::vector<std::unique_ptr<CTestItem>> m_items;
    // An order name is set only by a test that lets the chain write an order file; while it is
    // empty, TearDown deletes nothing.
    CString m_folder, m_orderName;
};
} // namespace

TEST_F(ThumbListView, CategoriesSizeTheItemsAndTheImageList)
{
    // Before any other category: the default 80 x 60 with a 2-pixel margin, no frames.
    CTestThumbView bare(1);
    // The item is the image plus the margin on both sides: 80 + 2 * 2 = 84 wide and 60 + 2 * 2 =
    // 64 high.
    EXPECT_EQ(bare.GetItemSize().cx, 84);
    EXPECT_EQ(bare.GetItemSize().cy, 64);
    EXPECT_EQ(bare.GetMargin(), 2);
    EXPECT_STREQ(bare.GetCategory()->name.GetString(), L"Default");
    EXPECT_EQ(bare.GetSelectBitmap(), (HBITMAP)NULL);
    RECT ir = bare.GetImageRect();
    // The image rectangle is the item without its margin, so it runs from 2 to 2 + 80 = 82.
    EXPECT_EQ(ir.left, 2);
    EXPECT_EQ(ir.right, 82);
    // Without frames the item bitmap starts blank.
    HBITMAP blank = bare.DrawItem(0);
    ASSERT_TRUE(blank);
    EXPECT_EQ(PixelOf(blank, 0, 0), 0u);
    ::DeleteObject(blank);

    RegisterListCategory(L"NormalIcon", 80, 60, 2, NULL, NULL, NULL, NULL);
    RegisterListCategory(L"NormalIcon", 10, 10, 0, NULL, NULL, NULL, NULL); // the first record stays
    Build(3);
    m_chain.order->SetCategory(L"NormalIcon", 6, 6);
    int cx = 0, cy = 0;
    // The image list's icons need not have the item's size: they are 65 wide here, while the item
    // stays 84.
    ASSERT_TRUE(::ImageList_GetIconSize(m_chain.view->GetImageList(), &cx, &cy));
    EXPECT_EQ(cx, 65);
    EXPECT_EQ(cy, 44);
    EXPECT_EQ(m_chain.order->GetItemSize().cx, 84);
    // A name never registered keeps the current category.
    m_chain.order->SetCategory(L"NoSuchCategory", 6, 6);
    EXPECT_STREQ(m_chain.order->GetCategory()->name.GetString(), L"NormalIcon");
    m_chain.order->SetCategory(L"TestThumb", 8, 8);
    EXPECT_EQ(m_chain.order->GetItemSize().cx, kThumbW + 2 * kMargin);
    EXPECT_TRUE(m_chain.order->IsOwnWindow(m_chain.view->GetSafeHwnd()));
    EXPECT_FALSE(m_chain.order->IsOwnWindow(m_host.GetSafeHwnd()));
}

TEST_F(ThumbListView, ItemsInsertSortAndAreVisited)
{
    m_chain = MakeChain(m_host, nullptr);
    CLibListView* v = m_chain.view;
    // The names are inserted out of alphabetical order, and the placeholder has the name that
    // would sort last.
    CTestItem delta(L"delta"), alpha(L"alpha"), charlie(L"charlie"), more(L"zz more", TRUE), bravo(L"bravo");
    v->InsertItem((LPARAM)&delta, -1, FALSE);
    v->InsertItem((LPARAM)&alpha, -1, FALSE);
    v->InsertItem((LPARAM)&more, -1, FALSE);
    // An index in the middle pushes the later items down: charlie lands at 1 and alpha moves from
    // 1 to 2.
    v->InsertItem((LPARAM)&charlie, 1, FALSE);
    EXPECT_EQ(Names(v), (std::vector<std::wstring>{L"delta", L"charlie", L"alpha", L"zz more"}));
    v->Sort();
    // "zz more" comes first in spite of its name, so the placeholder flag outranks the comparison
    // of names.
    EXPECT_EQ(Names(v), (std::vector<std::wstring>{L"zz more", L"alpha", L"charlie", L"delta"}));
    EXPECT_TRUE(v->GetSortAscending());

    // Inserting with sort re-sorts and scrolls back to the first item.
    v->InsertItem((LPARAM)&bravo, -1, TRUE);
    EXPECT_EQ(Names(v), (std::vector<std::wstring>{L"zz more", L"alpha", L"bravo", L"charlie", L"delta"}));
    EXPECT_EQ(v->GetTopIndex(), 0);
    LVITEMW it = {};
    ASSERT_TRUE(v->GetItem(2, &it));
    EXPECT_EQ(it.lParam, (LPARAM)&bravo);
    // The item just inserted has the focus at its sorted place, index 2, not at the end where it
    // was added.
    EXPECT_TRUE(it.state & LVIS_FOCUSED);

    // Selected items with a data word, from the start.
    v->InsertItem(0, -1, FALSE);
    for (int i : {1, 3, 5})
        v->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    LPARAM data = 0;
    // The search starts after the index given, so -1 takes in item 0 and a start of 1 goes on to
    // 3.
    EXPECT_EQ(v->FindNextSelected(-1, &data), 1);
    EXPECT_EQ(data, (LPARAM)&alpha);
    EXPECT_EQ(v->FindNextSelected(1, nullptr), 3);
    EXPECT_EQ(v->FindNextSelected(3, &data), -1); // item 5 carries no data word
    // Any start below -1 has to act like -1.
    EXPECT_EQ(v->FindNextSelected(-100, nullptr), 1);

    // Records the indexes in the order of the visits, so both the range and the sequence can be
    // checked.
    struct Counter : IListItemVisitor
    {
        std::vector<int> seen;
        void Visit(LVITEMW* item) override { seen.push_back(item->iItem); }
    } all, none, some;
    // A pair of -1 stands for the whole list; the return value is the number of items, here 6.
    EXPECT_EQ(v->ForEachItem(-1, -1, &all, FALSE), 6);
    EXPECT_EQ(all.seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // A range whose start lies behind its end visits nothing.
    v->ForEachItem(4, 2, &none, FALSE);
    EXPECT_TRUE(none.seen.empty());
    // Bounds outside the list are cut to it: -5 to 1000 still gives the 6 items there are.
    EXPECT_EQ(v->ForEachItem(-5, 1000, &some, TRUE), 6);
    EXPECT_EQ(some.seen.size(), 6u);
    // Without a visitor the call still counts, and 0 to 3 gives three items, not four.
    EXPECT_EQ(v->ForEachItem(0, 3, nullptr, FALSE), 3);
    EXPECT_TRUE(v->DeleteItem(5));
    EXPECT_EQ(v->GetItemCount(), 5);
    EXPECT_TRUE(v->DeleteAllItems());
    EXPECT_EQ(v->FindNextSelected(-1, &data), -1);
}

TEST_F(ThumbListView, ManyThumbnailsPaintWithTheirFrames)
{
    // Far more items than the window can show, so the painting has to deal with a list that runs
    // on below its edge.
    Build(300);
    // A pointer left over the list would add a hot frame that the reference picture does not have.
    PointerAway();
    m_chain.order->SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
    Repaint();
    // The pictures are asked of the host while painting; a count of zero would mean that none was
    // requested.
    EXPECT_GT(m_host.m_nImageCalls, 0);
    EXPECT_EQ(m_chain.order->GetItemCount(), 300);
    EXPECT_TRUE(MatchesReference(ListShot(), L"ThumbList.png"));

    // Each DrawItem hands over a new bitmap that the caller has to delete.
    HBITMAP sel = m_chain.order->DrawItem(5), normal = m_chain.order->DrawItem(0);
    ASSERT_TRUE(sel && normal);
    EXPECT_EQ(PixelOf(sel, 0, 0), Rgb(kSelectFrame));
    EXPECT_EQ(PixelOf(normal, 0, 0), Rgb(kNormalFrame));
    // Four pixels inside the margin lies in the image itself, so this checks the item's picture
    // and not its frame.
    EXPECT_EQ(PixelOf(normal, kMargin + 4, kMargin + 4), Rgb(ItemColour(L"item000")));
    ::DeleteObject(sel);
    ::DeleteObject(normal);

    // Blended frames over the background: a transparent strip shows the tile.
    RegisterListCategory(L"TestClear", kThumbW, kThumbH, kMargin, NULL,
                         SolidDib(kThumbW + 2 * kMargin, kThumbH + 2 * kMargin, RGB(255, 0, 0), 0), NULL, NULL);
    // Blending is switched on before the category with the transparent strip is chosen and the
    // item drawn.
    m_chain.order->EnableFrameBlending();
    m_chain.order->SetCategory(L"TestClear", 8, 8);
    HBITMAP blended = m_chain.order->DrawItem(1);
    DWORD corner = PixelOf(blended, 0, 0);
    // The strip is red with an alpha of 0, so the corner must show one of the background tile's
    // two colours. Red here would mean that the alpha was ignored.
    EXPECT_TRUE(corner == 0x282C34 || corner == 0x3C424E) << std::hex << corner;
    ::DeleteObject(blended);
}

// A scroll step repaints from the item images of the last paint: what it shows
// must be what a full repaint shows, with the hot item moving under a still
// pointer, a selection, and an item whose content changed between the steps.
TEST_F(ThumbListView, ScrollStepsPaintWhatAFullRepaintPaints)
{
    Build(200);
    m_chain.order->SetItemState(9, LVIS_SELECTED, LVIS_SELECTED);
    // The result is used only in the failure text; without a pointer the steps are still compared,
    // just with no hot item.
    bool hover = HoverItem(6); // stays put while the items move under it
    Repaint();
    HWND list = m_chain.view->GetSafeHwnd();
    int reused = 0;
    for (int step = 0; step < 12; ++step)
    {
        if (step == 7)
        {
            // The owner renames an item shown and says so; the step that follows shows it.
            m_items[12]->m_name = L"renamed";
            // The name is changed behind the list's back, so without this call the list has no
            // sign that its stored image of the item is out of date.
            m_chain.order->Invalidate(FALSE);
        }
        // Noted before the step, because the full repaint further down may ask for content as
        // well.
        int calls = m_chain.view->m_nContentCalls;
        // Six steps of 7 down and then six of 5 up, so rows come into view at both edges and are
        // cut at changing heights.
        SIZE s = {0, step < 6 ? 7 : -5};
        m_chain.order->Scroll(&s);
        ::UpdateWindow(list);
        // Taken after UpdateWindow, which paints only what the step left invalid, and before
        // Repaint draws everything.
        int composed = m_chain.view->m_nContentCalls - calls;
        WindowPicture stepped = ListShot();
        Repaint();
        WindowPicture full = ListShot();
        size_t differing = 0;
        // A tolerance of 0: a single channel off by one counts. The call itself returns false only
        // when the sizes differ.
        ASSERT_TRUE(ComparePictures(stepped, full, 0, &differing));
        EXPECT_EQ(differing, 0u) << "step " << step << (hover ? " (hover)" : "");
        // Fewer than ten contents composed means that the step took the remaining items from
        // stored images.
        if (composed < 10)
            ++reused;
    }
    EXPECT_GE(reused, 6); // most steps composed only the items scrolled in
    PointerAway();
}

TEST_F(ThumbListView, TheHotItemIsFramedAndFollowsThePointer)
{
    Build(40);
    if (!HoverItem(4))
        GTEST_SKIP() << "the pointer cannot be placed on this display";
    EXPECT_EQ(m_chain.order->GetHotItem(), 4);
    HBITMAP hot = m_chain.order->DrawItem(4);
    EXPECT_EQ(PixelOf(hot, 1, 1), Rgb(kHotFrame));
    ::DeleteObject(hot);
    // The pointer could be placed above, so a failure from here on is an error and no reason to
    // skip.
    ASSERT_TRUE(HoverItem(7));
    // Both items are drawn after the move, to show that the old one lost its hot frame when the
    // new one got it.
    HBITMAP was = m_chain.order->DrawItem(4), now = m_chain.order->DrawItem(7);
    EXPECT_EQ(PixelOf(was, 1, 1), Rgb(kNormalFrame));
    EXPECT_EQ(PixelOf(now, 1, 1), Rgb(kHotFrame));
    ::DeleteObject(was);
    ::DeleteObject(now);
    PointerAway();
    EXPECT_EQ(m_chain.order->GetHotItem(), -1);
}

TEST_F(ThumbListView, DroppedFilesReachTheChain)
{
    Build(10);
    const wchar_t* paths[] = {L"C:\\pics\\one.jpg", L"D:\\clips\\two.avi"};
    // The layout of a dropped-files block: the header, the paths each with its own null, and one
    // more null to end the list. The paths take 16 + 17 characters and the end one more, 34 of the
    // 64 reserved. By the convention of WM_DROPFILES the receiver releases the block, so the test
    // does not free it.
    HGLOBAL mem = ::GlobalAlloc(GHND, sizeof(DROPFILES) + 64 * sizeof(WCHAR));
    DROPFILES* df = (DROPFILES*)::GlobalLock(mem);
    // The offset of the first path from the start of the block, here right behind the header.
    df->pFiles = sizeof(DROPFILES);
    df->fWide = TRUE;
    WCHAR* w = (WCHAR*)(df + 1);
    for (auto p : paths)
    {
        wcscpy(w, p);
        // Steps over the path and its null, so the next path, or the closing null, follows
        // directly.
        w += wcslen(p) + 1;
    }
    *w = 0;
    ::GlobalUnlock(mem);
    ::SendMessageW(m_chain.order->GetSafeHwnd(), WM_DROPFILES, (WPARAM)mem, 0);
    // One message counts once, however many files it carries.
    EXPECT_EQ(m_host.m_nDropped, 1);
    std::vector<CString>* got = m_chain.order->GetDroppedFiles();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_STREQ((*got)[1].GetString(), paths[1]);
    EXPECT_TRUE(::GetWindowLongW(m_chain.view->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(ThumbListView, DragAndDropReordersAndTheOrderSurvivesARestart)
{
    CRegistrySandbox sandbox(false);
    ResetFirstLaunchState();
    IsFirstLaunch();
    ResetFirstLaunchState();
    WCHAR name[48];
    // The process id keeps two runs at the same time from sharing one order file.
    swprintf(name, 48, L"ThumbDrag_%lu", GetCurrentProcessId());
    // Stored before the chain is built, so TearDown removes the file even if a check below ends
    // the test early.
    m_orderName = name;

    Build(12, true, name);
    ASSERT_EQ(Names(m_chain.order)[0], L"~more");
    ASSERT_EQ(Names(m_chain.order)[3], L"item002");
    // BeginDrag takes no index: the item under the pointer is the one dragged, so the hover has to
    // succeed first.
    if (!HoverItem(3))
    {
        // The state is reset on this early way out as well as at the end, so later tests do not
        // inherit it.
        ResetFirstLaunchState();
        GTEST_SKIP() << "the pointer cannot be placed on this display";
    }
    m_chain.order->BeginDrag();
    EXPECT_TRUE(m_chain.order->IsDragging());
    HBITMAP image = m_chain.order->CreateDragImage();
    ASSERT_TRUE(image);
    DIBSECTION ds = {};
    // GetObject fills a whole DIBSECTION only for a DIB section; for another bitmap it returns a
    // smaller size and there would be no bits to read below.
    ASSERT_EQ(::GetObjectW(image, sizeof(ds), &ds), (int)sizeof(ds));
    const DWORD* px = (const DWORD*)ds.dsBm.bmBits;
    bool opaque = true;
    // The alpha byte of each pixel must be 255, so the drag image has no see-through holes.
    for (int i = 0; i < ds.dsBm.bmWidth * abs(ds.dsBm.bmHeight); ++i)
        opaque = opaque && (px[i] >> 24) == 255;
    EXPECT_TRUE(opaque);
    ::DeleteObject(image);
    POINT grab = ScreenOf(ItemCentre(3)), spot;
    // The hot spot is the pointer's offset inside the item: grabbed at the centre, it is the
    // centre's distance from the icon's left edge.
    m_chain.order->GetDragHotSpot(&spot, &grab);
    RECT icon;
    m_chain.order->GetItemRect(3, &icon, LVIR_ICON);
    EXPECT_EQ(spot.x, ItemCentre(3).x - icon.left);

    POINT over = ScreenOf(ItemCentre(7));
    m_chain.order->DragOver(&over);
    EXPECT_TRUE(m_chain.order->GetItemState(7, LVIS_DROPHILITED) & LVIS_DROPHILITED);
    EXPECT_EQ(m_chain.drag->GetHighlightItem(), 7);
    EXPECT_TRUE(m_chain.order->IsInDropArea(&over));
    EXPECT_TRUE(m_chain.order->Drop(&over));
    EXPECT_FALSE(m_chain.order->IsDragging());
    EXPECT_FALSE(m_chain.order->GetItemState(7, LVIS_DROPHILITED) & LVIS_DROPHILITED);
    // The drop changes the item's place in the order; the sort then brings the list into that
    // order.
    m_chain.order->Sort();
    std::vector<std::wstring> moved = Names(m_chain.order);
    // item002 goes from index 3 to 7 and the four items between move up by one, so item003 is now
    // at 3 and item006 at 6.
    EXPECT_EQ(moved[7], L"item002");
    EXPECT_EQ(moved[3], L"item003");
    EXPECT_EQ(moved[0], L"~more");

    // Onto itself, outside the drop area, or onto the pinned placeholder: no move.
    ASSERT_TRUE(HoverItem(5));
    m_chain.order->BeginDrag();
    POINT self = ScreenOf(ItemCentre(5));
    EXPECT_FALSE(m_chain.order->Drop(&self));
    m_chain.order->BeginDrag();
    POINT outside = ScreenOf(POINT{kListW + 40, 10});
    EXPECT_FALSE(m_chain.order->Drop(&outside));
    m_chain.order->BeginDrag();
    POINT pinned = ScreenOf(ItemCentre(0));
    // The drop counts as accepted although nothing moves, so the return value alone does not tell
    // whether the order changed.
    EXPECT_TRUE(m_chain.order->Drop(&pinned));
    m_chain.order->Sort();
    EXPECT_EQ(Names(m_chain.order), moved);
    PointerAway();
    Repaint();
    EXPECT_TRUE(MatchesReference(ListShot(), L"ThumbListReordered.png"));

    // The next run reads the order file back: the same order.
    Rebuild(name);
    // Together with the order below, this shows that the new chain sorts by stored keys and not by
    // name.
    EXPECT_TRUE(m_chain.order->HasKeys());
    EXPECT_EQ(Names(m_chain.order), moved);
    EXPECT_TRUE(MatchesReference(ListShot(), L"ThumbListReordered.png"));
    ResetFirstLaunchState();
}

TEST_F(ThumbListView, DraggingNearTheEdgesScrollsTheList)
{
    Build(300);
    // Only the top and bottom fields are set, for the two edges tried below.
    RECT zones = {0, 1, 0, 1};
    m_chain.order->SetEdgeZones(&zones);
    RECT* area = m_chain.order->GetDropArea();
    ASSERT_TRUE(area);
    EXPECT_GT(area->right, 0);
    // From here on the area is exactly the list's own rectangle, so the two points 5 pixels from
    // its edges are sure to lie inside.
    RECT own = {0, 0, kListW, kListH};
    m_chain.order->SetDropArea(&own);
    POINT bottom = ScreenOf(POINT{100, kListH - 5}), top = ScreenOf(POINT{100, 5});
    m_chain.order->DragOver(&bottom);
    m_chain.order->DragOver(&bottom);
    // Each call in the zone scrolls by 10 pixels, so two calls give 20.
    EXPECT_EQ(Pos(), 20);
    // Two of the five calls bring the list back to 0; the other three must stay there and not go
    // below.
    for (int i = 0; i < 5; ++i)
        m_chain.order->DragOver(&top);
    EXPECT_EQ(Pos(), 0);
    // Scrolled by other means, the top zone scrolls again.
    SIZE down = {0, 50};
    m_chain.order->Scroll(&down);
    m_chain.order->DragOver(&top);
    EXPECT_EQ(Pos(), 40);
    m_chain.order->Drop(&top);
}

TEST_F(ThumbListView, StrokesPanAndFlingsEaseOut)
{
    Build(300);
    BarBitmaps bars;
    Attach(bars);
    ASSERT_TRUE(m_chain.smooth->GetScrollBar());
    EXPECT_EQ(m_chain.smooth->GetOrientation(), 1);
    EXPECT_EQ(m_chain.order->GetScrollBarKind(), 1);
    m_chain.order->ResetScroll(0);
    EXPECT_TRUE(m_chain.smooth->GetScrollBar()->IsThumbShown());

    // The content follows the pointer: 30 pixels down scrolls 30 back.
    SIZE start = {0, 200};
    // Leaves room above, so that panning back is not cut off at the start of the range.
    m_chain.order->Scroll(&start);
    ASSERT_EQ(Pos(), 200);
    g_now = 1000;
    POINT p = {150, 100};
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_LBUTTONDOWN);
    for (int i = 0; i < 3; ++i)
    {
        p.y += 10;
        g_now += 10;
        m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_MOUSEMOVE);
    }
    EXPECT_EQ(Pos(), 170);
    // The thumb follows the list.
    SCROLLINFO si = {};
    // Read after the pan, so nPos already holds the new position.
    m_chain.order->GetScrollInfo(SB_VERT, &si);
    // The thumb is 40 pixels long, so its centre travels kListH - 40 pixels, starting at 20. nPage
    // is unsigned and is cast first, or the subtraction would be done unsigned.
    int expectCentre = (int)((long long)(kListH - 40) * si.nPos / (si.nMax - (int)si.nPage)) + 20;
    EXPECT_EQ(m_chain.smooth->GetScrollBar()->GetThumbCentre().y, expectCentre);

    // A reversed stroke: 120 pixels up in 100 ms after the turn flings 360 forward.
    SIZE further = {0, 800};
    m_chain.order->Scroll(&further);
    g_now = 2000;
    p = {150, 150};
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_LBUTTONDOWN);
    p.y = 160;
    g_now = 2005;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_MOUSEMOVE);
    p.y = 155; // the turn: the anchor moves here
    // Measured from the press, the stroke would be 115 pixels in 110 ms; measured from the turn it
    // is 120 in 100.
    g_now = 2010;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_MOUSEMOVE);
    p.y = 35;
    g_now = 2110;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_MOUSEMOVE);
    // Taken before the button goes up, because the release can itself move the list at once.
    int before = Pos();
    m_chain.order->HandleMouse(0, &p, WM_LBUTTONUP);
    EXPECT_FLOAT_EQ(m_chain.smooth->GetVelocity(), 1.2f);
    // The speed of 1.2 pixels per ms over 300 ms: 1.2 * 300 = 360.
    EXPECT_EQ(m_chain.smooth->GetDistance(), 360);
    EXPECT_TRUE(m_chain.smooth->IsForward());
    EXPECT_TRUE(m_chain.smooth->IsFlinging());
    int ticks = RunTicks();
    // The fling lasts 300 ms in steps of 10, so 30 ticks and one more to finish.
    EXPECT_LE(ticks, 31);
    EXPECT_FALSE(m_chain.smooth->IsFlinging());
    // The list moves by whole pixels, so the sum may miss the distance by a few.
    EXPECT_NEAR(Pos() - before, 360, 4);

    // The same stroke the other way flings back.
    g_now = 3000;
    p = {150, 40};
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_LBUTTONDOWN);
    p.y = 160;
    g_now = 3100;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_MOUSEMOVE);
    before = Pos();
    m_chain.order->HandleMouse(0, &p, WM_LBUTTONUP);
    EXPECT_EQ(m_chain.smooth->GetDistance(), -360);
    EXPECT_FALSE(m_chain.smooth->IsForward());
    RunTicks();
    EXPECT_NEAR(Pos() - before, -360, 4);

    // A long fling covers most of its way at once: 3000 pixels, 1719 at the start.
    SIZE home = {0, -100000};
    // Far more than any range here, so the list stops at 0; the next call then puts it at 200.
    m_chain.order->Scroll(&home);
    m_chain.order->Scroll(&start);
    g_now = 4000;
    p = {150, 0};
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_LBUTTONDOWN);
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_LBUTTONUP); // no movement, no fling
    EXPECT_FALSE(m_chain.smooth->IsFlinging());
    p = {150, 100};
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_LBUTTONDOWN);
    p.y = 0;
    g_now = 4010;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_MOUSEMOVE);
    before = Pos();
    m_chain.order->HandleMouse(0, &p, WM_LBUTTONUP);
    // 100 pixels in 10 ms is 10 pixels per ms, and over 300 ms that makes 3000.
    EXPECT_EQ(m_chain.smooth->GetDistance(), 3000);
    // 1719 is 3000 less 1281, the whole part of the 1281.96 that the easing yields for this
    // distance in 300 ms. The ticks only have to cover that rest.
    EXPECT_EQ(Pos() - before, 1719);
    RunTicks();
    m_chain.order->GetScrollInfo(SB_VERT, &si);
    int limit = m_chain.order->GetScrollLimit(SB_VERT);
    // The fling ends at the list's limit if 3000 pixels would lead beyond it.
    EXPECT_NEAR(Pos(), std::min(limit, before + 3000), 2) << "limit " << limit;

    // Towards the start from position 50: clamped to the range.
    m_chain.order->Scroll(&home);
    SIZE fifty = {0, 50};
    m_chain.order->Scroll(&fifty);
    // Only 50 pixels are left before the start, so -400 is cut to -50.
    EXPECT_EQ(m_chain.smooth->ClampFling(POINT{0, 0}, -400), -50);

    PointerAway();
    // A fixed item brings the list to a known position whatever the flings left behind, so the
    // picture can be repeated.
    m_chain.order->ScrollToItem(120);
    Repaint();
    EXPECT_TRUE(m_chain.smooth->GetScrollBar()->IsThumbShown());
    EXPECT_TRUE(MatchesReference(ListShot(), L"ThumbListScrolled.png"));
}

TEST_F(ThumbListView, EasingCoversTheFlingDistance)
{
    CListScrollEasing e;
    // The arguments are the elapsed milliseconds and the distance. Long distances are not covered
    // in full: 3000 yields 1281.96, while 100 yields slightly more than itself.
    EXPECT_NEAR(e.Value(300, 3000), 1281.96f, 0.05f);
    EXPECT_NEAR(e.Value(300, 100), 100.39f, 0.05f);
    EXPECT_FLOAT_EQ(e.Value(0, 500), 0.0f);
    // A negative distance gives a positive value, so the caller has to keep the direction itself.
    EXPECT_NEAR(e.Value(500, -500), 500.0f, 0.01f);
    EXPECT_FLOAT_EQ(e.Value(300, 0), 0.0f); // no distance, no division
    float sum = 0;
    // Steps at 10, 20 and so on to 300 ms add up to Value(300, 3000), which means that each Step
    // returns only the part gained since the one before.
    for (int step = 1; step <= 30; ++step)
        sum += e.Step((float)step * 10, 3000);
    EXPECT_NEAR(sum, 1281.96f, 0.05f);
}

TEST_F(ThumbListView, TheStrikeBarDragsClicksAndWheels)
{
    Build(300);
    BarBitmaps bars;
    Attach(bars);
    m_chain.order->ResetScroll(0);
    CListCtrlStrikeScrollbar* bar = m_chain.smooth->GetScrollBar();
    HWND hb = bar->GetSafeHwnd();
    ASSERT_TRUE(hb);
    RECT wr;
    ::GetWindowRect(hb, &wr);
    EXPECT_EQ(wr.right - wr.left, 12);
    EXPECT_EQ(wr.bottom - wr.top, kListH);
    // At the start of the range the thumb's centre is half its length of 40 from the top.
    EXPECT_EQ(bar->GetThumbCentre().y, 20);

    // Dragging the thumb down by 40 pixels scrolls the list by the same share.
    ::SendMessageW(hb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 20));
    // The press hits the thumb's centre, so the thumb does not jump and the move that follows is a
    // pure drag of 40 pixels.
    EXPECT_TRUE(bar->IsPressed());
    ::SendMessageW(hb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 60));
    EXPECT_EQ(bar->GetThumbCentre().y, 60);
    SCROLLINFO si = {};
    m_chain.order->GetScrollInfo(SB_VERT, &si);
    // The reverse of the thumb's formula: 40 pixels of the thumb's travel, kListH - 40, as the
    // same share of the list's range, rounded.
    int expect = (int)(40.0 * (si.nMax - (int)si.nPage) / (kListH - 40) + 0.5);
    EXPECT_NEAR(Pos(), expect, 1);
    ::SendMessageW(hb, WM_LBUTTONUP, 0, MAKELPARAM(6, 60));
    EXPECT_FALSE(bar->IsPressed());
    EXPECT_NE(::GetCapture(), hb);

    // A click on the track below the thumb: the thumb jumps there and a fling starts towards it.
    int before = Pos();
    ::SendMessageW(hb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 150));
    ::SendMessageW(hb, WM_LBUTTONUP, 0, MAKELPARAM(6, 150));
    EXPECT_EQ(bar->GetThumbCentre().y, 150);
    EXPECT_TRUE(m_chain.smooth->IsForward());
    RunTicks();
    EXPECT_GT(Pos(), before);
    // Where the list comes to rest must map back to the place clicked, or the thumb would slip
    // when the fling ends.
    EXPECT_EQ(bar->GetThumbCentre().y, 150);
    // Beyond the track's end the thumb stops at the end.
    ::SendMessageW(hb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 150));
    ::SendMessageW(hb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 900));
    // The centre can go no further than half a thumb from the end.
    EXPECT_EQ(bar->GetThumbCentre().y, kListH - 20);
    ::SendMessageW(hb, WM_LBUTTONUP, 0, MAKELPARAM(6, 900));
    RunTicks();

    // One wheel message scrolls half a page whatever its size.
    SIZE home = {0, -100000};
    m_chain.order->Scroll(&home);
    m_chain.order->ResetScroll(0);
    m_chain.order->GetScrollInfo(SB_VERT, &si);
    POINT at = {10, 10};
    m_chain.order->ForwardMouseWheel(0, -WHEEL_DELTA * 5, at);
    // Five notches at once still give half a page, and the single notch sent to the bar below
    // takes exactly that back.
    EXPECT_EQ(Pos(), (int)si.nPage / 2);
    ::SendMessageW(hb, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(10, 10));
    EXPECT_EQ(Pos(), 0);

    // A passive bar ignores the mouse; a new attach replaces the old bar.
    POINT spot = {kListW - 12, 0};
    m_chain.order->AttachScrollBar(bars.track, bars.thumb, &spot, 1, NULL, 402, TRUE);
    EXPECT_FALSE(::IsWindow(hb));
    // The old bar's window is gone, so the pointer has to be fetched again; the one held before
    // must not be used.
    bar = m_chain.smooth->GetScrollBar();
    ::SendMessageW(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 100));
    EXPECT_FALSE(bar->IsPressed());
}

TEST_F(ThumbListView, BadInputNeverBreaksTheList)
{
    // An empty list: no range at all.
    Build(0);
    BarBitmaps bars;
    Attach(bars);
    m_chain.order->ResetScroll(3);
    EXPECT_FALSE(m_chain.smooth->GetScrollBar()->IsThumbShown());
    POINT p = {50, 50};
    // The clock is not moved during this stroke, so its duration is 0 and a plain division would
    // give no finite speed.
    g_now = 7000;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_LBUTTONDOWN);
    p.y = 10;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_MOUSEMOVE);
    // Released in the same millisecond it started.
    m_chain.order->HandleMouse(0, &p, WM_LBUTTONUP);
    EXPECT_TRUE(isfinite(m_chain.smooth->GetVelocity()));
    RunTicks();
    m_chain.order->ForwardMouseWheel(0, -WHEEL_DELTA, p);
    m_chain.order->ForwardMouseWheel(0, WHEEL_DELTA, p);
    m_chain.smooth->OnBarMouse(MK_LBUTTON, &p, WM_MOUSEMOVE, TRUE);
    m_chain.smooth->OnBarMouse(0, &p, WM_LBUTTONUP, FALSE);
    m_chain.smooth->OnBarMouse(0, nullptr, WM_LBUTTONUP, FALSE);
    m_chain.order->HandleMouse(0, nullptr, WM_LBUTTONUP);
    RunTicks();
    m_chain.order->ScrollToItem(10);
    // For an item that does not exist either a bitmap or null is accepted; a bitmap still has to
    // be deleted.
    if (HBITMAP none = m_chain.order->DrawItem(0))
        ::DeleteObject(none);
    EXPECT_EQ(Pos(), 0);
    // With no item there is nothing to drag, so no drag starts and the calls that depend on one
    // must cope.
    m_chain.order->BeginDrag();
    EXPECT_FALSE(m_chain.order->IsDragging());
    EXPECT_EQ(m_chain.order->CreateDragImage(), (HBITMAP)NULL);
    EXPECT_FALSE(m_chain.order->Drop(&p));
    m_chain.order->DragOver(nullptr);
    m_chain.order->RemoveItem(0, TRUE);
    m_chain.order->RemoveAllItems(TRUE);
    m_chain.order->InsertKeyedItem(nullptr, -1, TRUE, FALSE);
    m_chain.order->RemoveAllItems(FALSE);
    EXPECT_EQ(m_chain.order->GetItemCount(), 0);

    // Items that all fit: a zero-length scroll range, and a thumb as long as the track.
    MakeItems(4, false);
    for (auto& it : m_items)
        m_chain.order->InsertKeyedItem(it.get(), -1, TRUE, FALSE);
    // A thumb as long as the track has no way to travel, so turning its position into a share of
    // the list would divide by zero.
    HBITMAP fullThumb = SolidDib(12, kListH, RGB(200, 200, 210));
    POINT at = {kListW - 12, 0};
    m_chain.order->AttachScrollBar(bars.track, fullThumb, &at, 1, NULL, 403, FALSE);
    m_chain.order->ResetScroll(2);
    EXPECT_FALSE(m_chain.smooth->GetScrollBar()->IsThumbShown());
    HWND hb = m_chain.smooth->GetScrollBar()->GetSafeHwnd();
    ::SendMessageW(hb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 100));
    ::SendMessageW(hb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 150));
    ::SendMessageW(hb, WM_LBUTTONUP, 0, MAKELPARAM(6, 150));
    ::SendMessageW(hb, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(10, 10));
    g_now = 8000;
    p = {100, 100};
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_LBUTTONDOWN);
    p.y = 20;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_MOUSEMOVE);
    m_chain.order->HandleMouse(0, &p, WM_LBUTTONUP);
    RunTicks();
    EXPECT_EQ(Pos(), 0);
    // Attaching with no bitmaps and no position must be accepted too. It also replaces the bar
    // that used fullThumb, which is deleted only after that.
    m_chain.order->AttachScrollBar(NULL, NULL, nullptr, 0, NULL, 404, FALSE);
    m_chain.order->ResetScroll(0);
    ::DeleteObject(fullThumb);
    EXPECT_EQ(m_chain.order->GetItemCount(), 4);
}

TEST_F(ThumbListView, AHorizontalBarPansAlongX)
{
    Build(300);
    BarBitmaps bars;
    // The measures are swapped for a lying bar: as long as the list is wide, with a thumb 40 long
    // and 12 high.
    HBITMAP track = SolidDib(kListW, 12, RGB(30, 30, 34), 200), thumb = SolidDib(40, 12, RGB(200, 200, 210));
    POINT at = {0, kListH - 12};
    m_chain.order->AttachScrollBar(track, thumb, &at, 0, NULL, 405, FALSE);
    m_chain.smooth->SetClock(&TestClock);
    EXPECT_TRUE(m_chain.order->GetStyle() & LVS_ALIGNLEFT);
    EXPECT_EQ(m_chain.order->GetScrollBarKind(), 0);
    EXPECT_EQ(m_chain.smooth->GetScrollBar()->GetThumbCentre().x, 20);
    m_chain.order->ResetScroll(0);
    Repaint();
    int before = m_chain.order->GetScrollPos(SB_HORZ);
    POINT p = {200, 50};
    g_now = 9000;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_LBUTTONDOWN);
    p.x = 150;
    g_now = 9100;
    m_chain.order->HandleMouse(MK_LBUTTON, &p, WM_MOUSEMOVE);
    int panned = m_chain.order->GetScrollPos(SB_HORZ) - before;
    SCROLLINFO si = {};
    m_chain.order->GetScrollInfo(SB_HORZ, &si);
    // The items line up left to right: the list is wider than its page.
    EXPECT_GT(si.nMax, (int)si.nPage);
    // Moving the pointer 50 pixels to the left scrolls 50 forward, the same rule as for the
    // vertical pan.
    EXPECT_EQ(panned, 50);
    m_chain.order->HandleMouse(0, &p, WM_LBUTTONUP);
    EXPECT_TRUE(m_chain.smooth->IsForward());
    RunTicks();
    // Back to a vertical bar: the list lines up top to bottom again.
    Attach(bars);
    // The second attach has replaced the horizontal bar, so its two bitmaps can be deleted below.
    EXPECT_FALSE(m_chain.order->GetStyle() & LVS_ALIGNLEFT);
    EXPECT_EQ(m_chain.order->GetScrollBarKind(), 1);
    ::DeleteObject(track);
    ::DeleteObject(thumb);
}
