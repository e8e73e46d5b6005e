// The list container and the caption list in a host window that records
// what reaches it: spacing, background composition, the two-way scroll-bar
// coupling, forwarded notifications, and the caption list's items.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Program/Common/BitmapAux.h"
#include "Program/Component/QCaptionListCtrl.h"
#include "Program/Component/QListCtrl.h"
#include "Program/Component/tests/ToolkitTestKit.h"

namespace
{
// Stands in for the parent window. WindowProc sees each message before the base class does, so it
// needs no message map, and what arrives is kept in the order it came. Tests clear the records
// just before the step they check.
class CContainerHost : public CWnd
{
public:
    // Only the header's fields are copied, because the NMHDR behind a WM_NOTIFY belongs to the
    // sender and need not outlive the call.
    struct Note
    {
        HWND from;
        UINT_PTR id;
        UINT code;
    };
    std::vector<Note> m_notes;
    std::vector<std::pair<WPARAM, std::wstring>> m_selected;
    // A null link is stored in m_selected as an empty string, so this counter is what tells "no
    // link" from an empty one.
    int m_nSelectedNullLink = 0;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // A WM_NOTIFY without a header leaves no record, so the list stays empty unless a real
        // notification came through.
        if (msg == WM_NOTIFY && lp)
        {
            NMHDR* nm = (NMHDR*)lp;
            m_notes.push_back({nm->hwndFrom, nm->idFrom, nm->code});
        }
        else if (msg == WM_CAPTIONLIST_SELECTED)
        {
            // wParam is the item index and lParam the link text. The text is copied while the
            // message is being handled.
            m_selected.push_back({wp, lp ? std::wstring((LPCWSTR)lp) : std::wstring()});
            if (!lp)
                ++m_nSelectedNullLink;
        }
        // Recording never swallows a message: the base class still handles it and its result is
        // returned.
        return CWnd::WindowProc(msg, wp, lp);
    }
};

// A container whose items are solid thumbnails.
class CThumbContainer : public CQListCtrl
{
public:
    using CQListCtrl::CQListCtrl;
    HBITMAP CreateItemImage(int item) override
    {
        // The red part runs from 40 to 239 and repeats after 200 items: item 0 gives 40, item 9
        // gives 40 + 207 % 200 = 47. The 60 x 40 picture is made anew on each call.
        return CreateSolidBitmap(RGB(40 + (item * 23) % 200, 90, 160), 60, 40, TRUE, RGB(255, 255, 255));
    }
};

// Makes a bitmap whose colour tells where a pixel came from: red is 7x and green 5y, both modulo
// 256. As 7 and 5 are odd, no column or row value repeats within 256 pixels, so a copied pixel
// names its source. Pixel (7, 8) is 0x312840. Returns NULL on failure; otherwise the caller
// deletes the bitmap.
HBITMAP PatternBitmap(int cx, int cy)
{
    HBITMAP bmp = NULL;
    void* bits = NULL;
    if (!CreateDIB32(cx, cy, &bmp, &bits))
        return NULL;
    DWORD* p = (DWORD*)bits;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            p[y * cx + x] = 0xFF000000 | (DWORD)((x * 7) & 0xFF) << 16 | (DWORD)((y * 5) & 0xFF) << 8 | 0x40;
    return bmp;
}

// Pixel (x, y) of a bitmap as 0xRRGGBB.
DWORD PixelOf(HBITMAP bmp, int x, int y)
{
    // The point must lie inside the bitmap: GetPixel answers CLR_INVALID outside it, which would
    // come back from here as 0xFFFFFF, the same as white.
    HDC screen = ::GetDC(NULL);
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(NULL, screen);
    // GDI lets a bitmap be selected into one DC at a time, so it is selected out again before the
    // DC goes.
    HGDIOBJ old = ::SelectObject(dc, bmp);
    COLORREF c = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // A COLORREF holds red in its lowest byte, so the parts are put back in the order that the
    // 32-bit pixels use.
    return (DWORD)GetRValue(c) << 16 | (DWORD)GetGValue(c) << 8 | GetBValue(c);
}

// Gives each test a host window and room for one container of either kind. Members are destroyed
// in reverse order, so the lists go before the host and the services whose layout manager they
// were given.
class QListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A popup without border or caption has its client area start at the window's corner, so
        // host client coordinates can be used directly in a captured picture.
        ASSERT_TRUE(m_host.CreateEx(WS_EX_TOPMOST, NULL, L"container host", WS_POPUP | WS_VISIBLE, 0, 0, 520, 380,
                                    NULL, NULL));
    }
    void TearDown() override
    {
        // The containers go first, while their windows still exist; destroying the host would take
        // its child windows with it.
        m_list.reset();
        m_caption.reset();
        m_host.DestroyWindow();
    }
    // Describes a vertical container of cx by cy placed at (10, 10) in the host. The list and bar
    // rectangles count from the container's own corner. With cx = 200 the list ends at 184 and the
    // bar runs from 186 to 198, 12 wide.
    CQListCtrlCreateInfo Info(int cx, int cy, int itemW, int itemH)
    {
        CQListCtrlCreateInfo info = {};
        info.rcWindow = {10, 10, 10 + cx, 10 + cy};
        info.rcList = {0, 0, cx - 16, cy};
        info.rcScrollBar = {cx - 14, 0, cx - 2, cy};
        info.nItemWidth = itemW;
        info.nItemHeight = itemH;
        info.bVertical = TRUE;
        return info;
    }
    // Inserts n items straight into the inner list. m_list must have been created.
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            LVITEMW it = {};
            it.mask = LVIF_PARAM;
            it.iItem = i;
            // Item data starts at 1, so no item carries zero.
            it.lParam = i + 1;
            m_list->GetList()->SendMessage(LVM_INSERTITEMW, 0, (LPARAM)&it);
        }
        // The raw insert messages went past the container, so the bar has to be told that the list
        // has grown.
        m_list->ScrollBarFollowsList();
    }

    CTestAppServices m_app;
    CContainerHost m_host;
    std::unique_ptr<CThumbContainer> m_list;
    std::unique_ptr<CQCaptionListCtrl> m_caption;
};
} // namespace

TEST_F(QListCtrlTest, ItemSpacingSpreadsTheRestOverColumnsAndRows)
{
    // The expected spacing is the item plus its share of the rest. 350 / 100 gives 3 columns and
    // rest 50, and 50 / 3 = 16 makes 116. 300 / 100 leaves nothing, so one item's 100 joins the
    // rest: 100 / 3 = 33 makes 133 and two columns fit. At width 50 no column fits, one is
    // counted, and the spacing is 100 + 50 = 150.
    struct Case
    {
        int itemW, itemH, width, height, cx, cy;
    } cases[] = {
        {100, 100, 300, 300, 133, 133}, // rest 0 below 3 (below 1): one column (row) fewer, spread wider
        {100, 80, 350, 250, 116, 83},   // rest 50 over 3 columns; rows 250 = 3 x 80 + 10
        {100, 80, 50, 40, 150, 120},    // narrower than one item: one column with the item added
        {0, 0, 300, 300, 0, 0},         // no item size: nothing
    };
    for (const Case& c : cases)
    {
        // Each case needs a fresh container, because the item size is handed over in Create. The
        // 200 x 120 window plays no part: the width and height to spread over are passed to
        // GetItemSpacing.
        CThumbContainer list(m_app.GetLayoutMgr());
        CQListCtrlCreateInfo info = Info(200, 120, c.itemW, c.itemH);
        ASSERT_TRUE(list.Create(&info, &m_host, 300, 0));
        // Starting from -1 shows that the case without an item size really writes zeros.
        CSize s(-1, -1);
        list.GetItemSpacing(&s, c.width, c.height);
        EXPECT_EQ(s.cx, c.cx) << c.width << " / " << c.itemW;
        EXPECT_EQ(s.cy, c.cy) << c.height << " / " << c.itemH;
    }
    CThumbContainer list(m_app.GetLayoutMgr());
    list.GetItemSpacing(NULL, 10, 10); // bad input is ignored
}

TEST_F(QListCtrlTest, BackgroundIsCopiedWhenItFitsAndStretchedByItsCornersOtherwise)
{
    m_list.reset(new CThumbContainer(m_app.GetLayoutMgr()));
    HBITMAP exact = PatternBitmap(200, 120);
    CQListCtrlCreateInfo info = Info(200, 120, 60, 40);
    // The picture has the container's own size, 200 x 120, which is the case where no tiling is
    // needed. The test keeps ownership and deletes it at the end.
    info.hBackground = exact;
    ASSERT_TRUE(m_list->Create(&info, &m_host, 300, 0));
    HBITMAP composed = m_list->GetComposedBackground();
    ASSERT_TRUE(composed);
    for (POINT p : {POINT{0, 0}, POINT{57, 33}, POINT{199, 119}})
        EXPECT_EQ(PixelOf(composed, p.x, p.y), PixelOf(exact, p.x, p.y)) << p.x << "," << p.y;

    // A 20 x 20 source over 200 x 120: corners from the source's corners,
    // the middle from the 5 x 5 tile just inside its corner.
    HBITMAP small = PatternBitmap(20, 20);
    m_list->ComposeBackground(small, 200, 120);
    // The handle is fetched again after each composition, since a new one can replace or drop the
    // earlier picture.
    composed = m_list->GetComposedBackground();
    EXPECT_EQ(PixelOf(composed, 2, 3), PixelOf(small, 2, 3));
    // Corners keep their distance from the nearest edges: 197 and 117 lie 3 before 200 and 120,
    // and 17 lies 3 before 20.
    EXPECT_EQ(PixelOf(composed, 197, 117), PixelOf(small, 17, 17));
    EXPECT_EQ(PixelOf(composed, 199, 0), PixelOf(small, 19, 0));
    EXPECT_EQ(PixelOf(composed, 12, 13), PixelOf(small, 7, 8));   // middle tile (5 + 7 % 5, 5 + 8 % 5)
    // Column 52 is 47 past the 5-pixel corner, and 47 % 5 = 2 picks source column 5 + 2 = 7. The
    // row stays 2, as the edge is tiled only along its length.
    EXPECT_EQ(PixelOf(composed, 52, 2), PixelOf(small, 7, 2));    // top edge tile
    // Across the band the distance from the right edge counts (197 to 17); down the band, source
    // row 5, the first below the corner, is used.
    EXPECT_EQ(PixelOf(composed, 197, 60), PixelOf(small, 17, 5)); // right band, one row repeated
    // Too small to have a middle, and bad sizes: no crash.
    HBITMAP tiny = PatternBitmap(4, 4);
    m_list->ComposeBackground(tiny, 200, 120);
    EXPECT_TRUE(m_list->GetComposedBackground());
    m_list->ComposeBackground(tiny, 0, -5);
    // A bad size leaves no picture at all; the one composed just before is not kept.
    EXPECT_FALSE(m_list->GetComposedBackground());
    // Without a source: the skin's default picture.
    m_list->ComposeBackground(NULL, 200, 120);
    EXPECT_TRUE(m_list->GetComposedBackground());
    ::DeleteObject(exact);
    ::DeleteObject(small);
    ::DeleteObject(tiny);
}

TEST_F(QListCtrlTest, ScrollBarAndListFollowEachOther)
{
    m_list.reset(new CThumbContainer(m_app.GetLayoutMgr()));
    // With 120 items of 70 x 50 in a 284 x 200 list, the content is far higher than the view, so
    // there is something to scroll.
    CQListCtrlCreateInfo info = Info(300, 200, 70, 50);
    ASSERT_TRUE(m_list->Create(&info, &m_host, 300, 0));
    m_list->ShowWindow(SW_SHOW);
    CQScrollBar* bar = m_list->GetScrollBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(m_list->GetList());
    EXPECT_EQ(m_list->GetList()->GetDlgCtrlID(), QLIST_LIST_ID);
    EXPECT_EQ(bar->GetDlgCtrlID(), QLIST_SCROLLBAR_ID);
    // An empty list: the bar has an empty range.
    m_list->ScrollBarFollowsList();
    EXPECT_EQ(bar->GetPos(), 0);

    Fill(120);
    PumpMessages(40);
    HWND lh = m_list->GetList()->GetSafeHwnd();
    // GetScrollInfo needs cbSize and the mask filled in beforehand.
    SCROLLINFO si = {sizeof(si), SIF_ALL};
    ASSERT_TRUE(::GetScrollInfo(lh, SB_VERT, &si));
    // Without a scroll range the position checks below would prove nothing, so the test stops
    // here.
    ASSERT_GT(si.nMax, 0);
    EXPECT_EQ(bar->GetPos(), si.nPos);

    // The user moves the bar by n positions: the list scrolls by n pixels.
    const int n = 37;
    // 37 is not a multiple of the 50-pixel item height, so a list that moved by whole rows would
    // miss the expected position. The change message is then sent by hand, with the bar's position
    // and window as its parameters.
    bar->SetPos(si.nPos + n);
    ::SendMessageW(m_list->GetSafeHwnd(), WM_SKINSCROLLBAR_CHANGED, (WPARAM)bar->GetPos(), (LPARAM)bar->GetSafeHwnd());
    SCROLLINFO after = {sizeof(after), SIF_ALL};
    ::GetScrollInfo(lh, SB_VERT, &after);
    EXPECT_EQ(after.nPos, si.nPos + n);
    POINT origin = {};
    ::SendMessageW(lh, LVM_GETORIGIN, 0, (LPARAM)&origin);
    EXPECT_EQ(abs(origin.y), n); // the sign of the origin differs between list-view versions

    // The list scrolls by itself (its item made visible): the bar follows.
    m_list->EnsureVisible(119, FALSE);
    ::GetScrollInfo(lh, SB_VERT, &after);
    // Item 119 is the last of the 120, so showing it has to scroll well past the 37 pixels.
    EXPECT_GT(after.nPos, si.nPos + n);
    EXPECT_EQ(bar->GetPos(), after.nPos);

    // Emptied: the bar is reset.
    EXPECT_TRUE(m_list->DeleteAllItems());
    EXPECT_EQ(bar->GetPos(), 0);
}

TEST_F(QListCtrlTest, ClicksAndSelectionChangesReachTheParentAsTheContainers)
{
    m_list.reset(new CThumbContainer(m_app.GetLayoutMgr()));
    CQListCtrlCreateInfo info = Info(300, 200, 70, 50);
    // The id 321 is given to the container so that the notes can be told from those bearing the
    // inner list's QLIST_LIST_ID.
    ASSERT_TRUE(m_list->Create(&info, &m_host, 321, 0));
    m_list->ShowWindow(SW_SHOW);
    Fill(5);
    // Dropped here so that nothing noted while the list was filled is counted.
    m_host.m_notes.clear();
    // The list control itself reports this state change, whereas the click below is a header made
    // up by the test.
    m_list->GetList()->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    NMHDR click = {m_list->GetList()->GetSafeHwnd(), QLIST_LIST_ID, (UINT)NM_CLICK};
    ::SendMessageW(m_list->GetSafeHwnd(), WM_NOTIFY, QLIST_LIST_ID, (LPARAM)&click);
    int clicks = 0, changes = 0;
    for (const auto& n : m_host.m_notes)
    {
        // The parent must see the container as sender, by window and by id; the inner list stays
        // hidden from it.
        EXPECT_EQ(n.from, m_list->GetSafeHwnd());
        EXPECT_EQ(n.id, 321u);
        clicks += n.code == (UINT)NM_CLICK;
        changes += n.code == (UINT)LVN_ITEMCHANGED;
    }
    EXPECT_EQ(clicks, 1);
    // Only a lower bound, as a list view may report more than one change for a selection; the
    // single click must arrive exactly once.
    EXPECT_GE(changes, 1);
    // Another notification is not passed on; a null one is ignored.
    m_host.m_notes.clear();
    NMHDR other = {m_list->GetList()->GetSafeHwnd(), QLIST_LIST_ID, (UINT)NM_RCLICK};
    ::SendMessageW(m_list->GetSafeHwnd(), WM_NOTIFY, QLIST_LIST_ID, (LPARAM)&other);
    ::SendMessageW(m_list->GetSafeHwnd(), WM_NOTIFY, QLIST_LIST_ID, 0);
    EXPECT_TRUE(m_host.m_notes.empty());
}

TEST_F(QListCtrlTest, DefaultScrollPicturesAreSharedWhileAContainerHoldsThem)
{
    // The count belongs to the class, not to one container, so this holds only if no earlier
    // container is still alive.
    EXPECT_EQ(CQListCtrl::GetDefaultImagesUsers(), 0);
    {
        // The inner block ends both containers' lives, so that the count can be checked again
        // after it.
        CThumbContainer a(m_app.GetLayoutMgr()), b(m_app.GetLayoutMgr());
        CQListCtrlCreateInfo info = Info(200, 150, 60, 40);
        ASSERT_TRUE(a.Create(&info, &m_host, 301, 0));
        ASSERT_TRUE(b.Create(&info, &m_host, 302, 0));
        EXPECT_EQ(CQListCtrl::GetDefaultImagesUsers(), 2);
        const CQListScrollImages* im = a.GetScrollImages();
        ASSERT_TRUE(im);
        EXPECT_TRUE(im->vert.hTrack);
        EXPECT_TRUE(im->vert.hThumb);
        EXPECT_TRUE(im->bProportionalThumb);
        // The vertical bar is shortened by 2 at each end: 150 - 4 high; the
        // track spans it less the two arrow buttons.
        EXPECT_EQ(im->vert.nTrackWidth, 12);
        // Info makes the bar 150 high, and 2 less at each end gives 146; what the two buttons
        // leave is the track.
        EXPECT_EQ(im->vert.nTrackHeight, 146 - 2 * im->vert.nButtonHeight);
        EXPECT_GT(im->vert.nButtonHeight, 0);
    }
    EXPECT_EQ(CQListCtrl::GetDefaultImagesUsers(), 0);
    // Bad input.
    CThumbContainer c(m_app.GetLayoutMgr());
    // A failed Create leaves the container without a window; the calls that follow must then
    // return FALSE.
    EXPECT_FALSE(c.Create(NULL, &m_host, 303, 0));
    EXPECT_FALSE(c.EnsureVisible(3, FALSE));
    EXPECT_FALSE(c.DeleteAllItems());
    EXPECT_FALSE(c.GetItem(NULL));
}

// ---------------------------------------------------------------- caption list

namespace
{
// Makes a 48 x 48 poster in one colour, either as a 32-bit bitmap with each pixel opaque or
// through CreateSolidBitmap, so that both kinds can be fed to the list. The caller deletes it.
HBITMAP Poster(COLORREF c, BOOL alpha)
{
    HBITMAP bmp = NULL;
    void* bits = NULL;
    if (alpha)
    {
        CreateDIB32(48, 48, &bmp, &bits);
        DWORD* p = (DWORD*)bits;
        for (int i = 0; i < 48 * 48; ++i)
            p[i] = 0xFF000000 | (DWORD)GetRValue(c) << 16 | (DWORD)GetGValue(c) << 8 | GetBValue(c);
        return bmp;
    }
    return CreateSolidBitmap(c, 48, 48, TRUE, RGB(255, 255, 255));
}
} // namespace

TEST_F(QListCtrlTest, CaptionListShowsItsOffersAsTheStoredReference)
{
    m_caption.reset(new CQCaptionListCtrl(m_app.GetLayoutMgr()));
    RECT rc = {10, 10, 490, 290};
    ASSERT_TRUE(m_caption->Create(&rc, 400, &m_host));
    SIZE item = m_caption->GetItemSize();
    EXPECT_EQ(item.cx, 440);
    EXPECT_EQ(item.cy, 64);
    RECT poster = m_caption->GetPosterRect();
    EXPECT_EQ(poster.left, 8);
    EXPECT_EQ(poster.right - poster.left, 48);
    CSize spacing;
    // Caption items are not spread. By the sums of the spacing test, 1000 / 440 would give 2
    // columns with rest 120 and so a spacing of 500; here it stays at the item's 440.
    m_caption->GetItemSpacing(&spacing, 1000, 1000);
    EXPECT_EQ(spacing.cx, 440);
    EXPECT_EQ(spacing.cy, 64);

    const COLORREF colours[] = {RGB(230, 80, 60), RGB(60, 170, 90), RGB(70, 120, 230), RGB(220, 190, 40),
                                RGB(150, 80, 200)};
    const wchar_t* titles[] = {L"Update 2.0", L"Avatar pack", L"Frame pack", L"Effect pack", L"Distortion pack"};
    for (int i = 0; i < 5; ++i)
    {
        UPGRADE_OFFER o;
        o.strLink = L"http://example.invalid/offer" + CString(std::to_wstring(i).c_str());
        o.strTitle = titles[i];
        o.strText = L"A second line that tells what the offer holds";
        // Odd offers get the 32-bit poster, even ones the plain one, so one picture covers both.
        o.hPoster = Poster(colours[i], i % 2);
        ASSERT_TRUE(m_caption->AddItem(&o, FALSE));
        // The list keeps its own poster.
        ::DeleteObject(o.hPoster);
    }
    EXPECT_EQ(m_caption->GetOfferCount(), 5);
    EXPECT_EQ(m_caption->GetList()->GetItemCount(), 5);
    m_caption->ShowWindow(SW_SHOW);
    // The inner list is scrolled directly, so the bar is brought into line afterwards. The
    // mouse-leave message then ends any hover state, so that the picture does not depend on where
    // the pointer is.
    m_caption->GetList()->EnsureVisible(0, FALSE);
    m_caption->ScrollBarFollowsList();
    ::SendMessageW(m_caption->GetList()->GetSafeHwnd(), WM_MOUSELEAVE, 0, 0);
    m_host.RedrawWindow();
    PumpMessages(120);

    WindowPicture full = CaptureWindow(m_host.GetSafeHwnd());
    // The crop below reaches to (490, 290), so the capture must be at least that large.
    ASSERT_GE(full.width, 490);
    ASSERT_GE(full.height, 290);
    // Cuts out just the caption list: 490 - 10 = 480 wide and 290 - 10 = 280 high. From here on,
    // pixel coordinates count from its corner.
    WindowPicture shot = CropPicture(full, 10, 10, 480, 280);
    EXPECT_TRUE(MatchesReferencePicture(shot, L"CaptionList.png", 100));

    // The first poster shows at its place in the first item.
    POINT o = {};
    ASSERT_TRUE(m_caption->GetList()->GetItemImageOrigin(0, &o));
    RECT lr;
    m_caption->GetList()->GetWindowRect(&lr);
    ::MapWindowPoints(NULL, m_host.GetSafeHwnd(), (POINT*)&lr, 2);
    // The centre of the 48-pixel poster is 24 in from its corner. The 10 taken off turns host
    // coordinates into those of the cropped picture.
    int px = lr.left + o.x + poster.left + 24 - 10, py = lr.top + o.y + poster.top + 24 - 10;
    // A row of the cropped picture is 480 pixels long; the mask drops the alpha byte before
    // comparing.
    DWORD c = shot.pixels[(size_t)py * 480 + px] & 0xFFFFFF;
    // The first colour, RGB(230, 80, 60), in hex: 230 = E6, 80 = 50, 60 = 3C.
    EXPECT_EQ(c, 0xE6503Cu) << std::hex << c;
}

TEST_F(QListCtrlTest, CaptionListReportsTheSelectedOffersLinkAndItsTip)
{
    m_caption.reset(new CQCaptionListCtrl(m_app.GetLayoutMgr()));
    // Set before Create, as the scroll pictures are already there to be checked right after it.
    m_caption->m_bCaptionScrollImages = TRUE;
    RECT rc = {10, 10, 490, 290};
    ASSERT_TRUE(m_caption->Create(&rc, 400, &m_host));
    // The caption skin's own slim bar: a fixed-size thumb.
    ASSERT_TRUE(m_caption->GetScrollImages());
    EXPECT_FALSE(m_caption->GetScrollImages()->bProportionalThumb);
    m_caption->ShowWindow(SW_SHOW);
    HWND lh = m_caption->GetList()->GetSafeHwnd();

    // A click with nothing selected: -1 and no link.
    NMHDR click = {lh, QLIST_LIST_ID, (UINT)NM_CLICK};
    ::SendMessageW(m_caption->GetSafeHwnd(), WM_NOTIFY, QLIST_LIST_ID, (LPARAM)&click);
    ASSERT_FALSE(m_host.m_selected.empty());
    // WPARAM is unsigned, so it is cast back to int to compare with -1.
    EXPECT_EQ((int)m_host.m_selected.back().first, -1);
    EXPECT_EQ(m_host.m_nSelectedNullLink, 1);

    UPGRADE_OFFER a, b;
    a.strLink = L"http://example.invalid/a";
    a.strText = L"tip of a";
    b.strLink = L"http://example.invalid/b";
    b.strText = L"the tip of the second offer, longer than the buffer";
    ASSERT_TRUE(m_caption->AddItem(&a, FALSE));
    // TRUE asks for the new item to be selected, which is why the next click reports index 1
    // without any mouse input.
    ASSERT_TRUE(m_caption->AddItem(&b, TRUE));
    m_host.m_selected.clear();
    ::SendMessageW(m_caption->GetSafeHwnd(), WM_NOTIFY, QLIST_LIST_ID, (LPARAM)&click);
    ASSERT_FALSE(m_host.m_selected.empty());
    EXPECT_EQ((int)m_host.m_selected.back().first, 1);
    EXPECT_EQ(m_host.m_selected.back().second, L"http://example.invalid/b");

    // The tool tip is the third text, cut to the buffer.
    WCHAR buf[10] = {};
    NMLVGETINFOTIPW tip = {};
    tip.hdr = {lh, QLIST_LIST_ID, (UINT)LVN_GETINFOTIPW};
    tip.pszText = buf;
    // Room for 10 characters means 9 of text and the terminating zero: "the tip o".
    tip.cchTextMax = 10;
    tip.iItem = 1;
    ::SendMessageW(m_caption->GetSafeHwnd(), WM_NOTIFY, QLIST_LIST_ID, (LPARAM)&tip);
    EXPECT_STREQ(buf, L"the tip o");
    // No item: no tip; a zero-size buffer is left alone.
    buf[0] = L'x';
    // Only items 0 and 1 exist. The marker in buf[0] shows whether anything was written.
    tip.iItem = 9;
    ::SendMessageW(m_caption->GetSafeHwnd(), WM_NOTIFY, QLIST_LIST_ID, (LPARAM)&tip);
    EXPECT_EQ(buf[0], L'x');
    // Item 0 does have a tip, so here the zero size alone must keep the buffer untouched.
    tip.iItem = 0;
    tip.cchTextMax = 0;
    ::SendMessageW(m_caption->GetSafeHwnd(), WM_NOTIFY, QLIST_LIST_ID, (LPARAM)&tip);
    EXPECT_EQ(buf[0], L'x');

    // Bad input.
    EXPECT_FALSE(m_caption->AddItem(NULL, FALSE));
    EXPECT_EQ(m_caption->CreateItemImage(-3), (HBITMAP)NULL);
    EXPECT_EQ(m_caption->CreateItemImage(50), (HBITMAP)NULL);
    // The returned bitmap belongs to the caller, which deletes it.
    HBITMAP img = m_caption->CreateItemImage(0);
    EXPECT_TRUE(img);
    ::DeleteObject(img);
    EXPECT_EQ(m_caption->GetOffer(7), nullptr);

    // DestroyWindow frees the items and the layout; a second call is harmless.
    EXPECT_TRUE(m_caption->DestroyWindow());
    EXPECT_EQ(m_caption->GetOfferCount(), 0);
    // The object outlives its window here, and must refuse new offers instead of using a list that
    // is gone.
    EXPECT_FALSE(m_caption->AddItem(&a, FALSE));
}

TEST_F(QListCtrlTest, AHorizontalContainerScrollsItsListAlongTheBar)
{
    m_list.reset(new CThumbContainer(m_app.GetLayoutMgr()));
    CQListCtrlCreateInfo info = {};
    // Filled in by hand because Info puts the bar on the right. Here the list takes the top 134
    // pixels and the bar lies below it, from 136 to 148, over the full 400.
    info.rcWindow = {10, 10, 410, 160};
    info.rcList = {0, 0, 400, 134};
    info.rcScrollBar = {0, 136, 400, 148};
    info.nItemWidth = 70;
    info.nItemHeight = 50;
    info.bVertical = FALSE;
    ASSERT_TRUE(m_list->Create(&info, &m_host, 310, 0));
    m_list->ShowWindow(SW_SHOW);
    ASSERT_TRUE(m_list->GetScrollBar()->IsHorizontal());
    EXPECT_EQ(m_list->GetList()->GetScrollBarKind(), 0);
    // The horizontal group: its track spans the bar less the two arrow buttons.
    const CQListScrollImages* im = m_list->GetScrollImages();
    ASSERT_TRUE(im);
    EXPECT_EQ(im->horz.nTrackHeight, 12);
    // The horizontal bar is not shortened at its ends as the vertical one is: the sum starts from
    // the full 400.
    EXPECT_EQ(im->horz.nTrackWidth, 400 - 2 * im->horz.nButtonWidth);
    Fill(80);
    PumpMessages(40);
    HWND lh = m_list->GetList()->GetSafeHwnd();
    SCROLLINFO si = {sizeof(si), SIF_ALL};
    ASSERT_TRUE(::GetScrollInfo(lh, SB_HORZ, &si));
    ASSERT_GT(si.nMax, 0);
    CQScrollBar* bar = m_list->GetScrollBar();
    // The same change message serves both directions; the container must apply the 25 pixels to
    // the horizontal axis.
    bar->SetPos(si.nPos + 25);
    ::SendMessageW(m_list->GetSafeHwnd(), WM_SKINSCROLLBAR_CHANGED, (WPARAM)bar->GetPos(), (LPARAM)bar->GetSafeHwnd());
    SCROLLINFO after = {sizeof(after), SIF_ALL};
    ::GetScrollInfo(lh, SB_HORZ, &after);
    EXPECT_EQ(after.nPos, si.nPos + 25);
    // The list's own horizontal scroll message: the bar follows.
    ::SendMessageW(lh, WM_HSCROLL, SB_LINERIGHT, 0);
    ::SendMessageW(m_list->GetSafeHwnd(), WM_LIBLIST_HSCROLL, 0, 0);
    ::GetScrollInfo(lh, SB_HORZ, &after);
    // How far one line step moves is left open; only the agreement of bar and list counts.
    EXPECT_EQ(bar->GetPos(), after.nPos);
}

TEST_F(QListCtrlTest, AClickOnACaptionItemSelectsItAndTellsTheParentItsLink)
{
    m_caption.reset(new CQCaptionListCtrl(m_app.GetLayoutMgr()));
    RECT rc = {10, 10, 490, 290};
    ASSERT_TRUE(m_caption->Create(&rc, 400, &m_host));
    m_caption->ShowWindow(SW_SHOW);
    for (int i = 0; i < 3; ++i)
    {
        UPGRADE_OFFER o;
        o.strLink = (L"http://example.invalid/" + std::to_wstring(i)).c_str();
        o.strTitle = L"Offer";
        ASSERT_TRUE(m_caption->AddItem(&o, FALSE));
    }
    PumpMessages(40);
    HWND lh = m_caption->GetList()->GetSafeHwnd();
    RECT item = {};
    // The middle of the item's bounds is a point sure to hit item 1, wherever the list has placed
    // it.
    ASSERT_TRUE(m_caption->GetList()->GetItemRect(1, &item, LVIR_BOUNDS));
    int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
    m_host.m_selected.clear();
    // The release is queued first so that the list's drag detection ends at once.
    ::PostMessageW(lh, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    ::SendMessageW(lh, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // Lets messages still in the queue be handled before the selection and the report are checked.
    PumpMessages(60);
    EXPECT_EQ(m_caption->GetList()->GetNextItem(-1, LVNI_SELECTED), 1);
    ASSERT_FALSE(m_host.m_selected.empty());
    EXPECT_EQ((int)m_host.m_selected.back().first, 1);
    EXPECT_EQ(m_host.m_selected.back().second, L"http://example.invalid/1");
}
