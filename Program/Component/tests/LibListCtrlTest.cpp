// The thumbnail list in a host window that records what reaches it: painting
// against a stored picture, hot tracking, dropped files, notifications.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <memory>

#include "Program/Component/LibListCtrl.h"
#include "Program/Component/tests/ToolkitTestKit.h"

namespace
{
const int kItems = 300;
const int kThumbW = 48, kThumbH = 36;

// The caller owns the returned bitmap. It comes back selected into no DC, so it can be selected
// into another one straight away.
HBITMAP SolidBitmap(int cx, int cy, COLORREF c)
{
    HDC screen = ::GetDC(NULL);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made compatible with the screen DC, not the memory DC: a new memory DC holds a monochrome
    // bitmap, and a bitmap made from it would be monochrome too.
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, cx, cy);
    HGDIOBJ old = ::SelectObject(dc, bmp);
    RECT rc = {0, 0, cx, cy};
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &rc, b);
    ::DeleteObject(b);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(NULL, screen);
    return bmp;
}

// A two-colour checker tile for the background.
HBITMAP CheckerTile()
{
    HBITMAP bmp = SolidBitmap(16, 16, RGB(40, 44, 52));
    HDC screen = ::GetDC(NULL);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, bmp);
    // Two opposite 8 x 8 quarters get the lighter colour and the other two keep the base. FillRect
    // leaves out the right and bottom edges, so the squares meet only at the corner (8, 8).
    RECT a = {0, 0, 8, 8}, b = {8, 8, 16, 16};
    HBRUSH br = ::CreateSolidBrush(RGB(60, 66, 78));
    ::FillRect(dc, &a, br);
    ::FillRect(dc, &b, br);
    ::DeleteObject(br);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(NULL, screen);
    return bmp;
}

class CListHost : public CWnd
{
public:
    // In order of arrival. A WM_NOTIFY entry keeps the notification code in wp and 0 in lp,
    // because the sender's NMHDR is only good during the call. The host never clears it, so tests
    // compare with a count taken earlier.
    std::vector<RecordedMessage> m_got;
    int m_nImageCalls = 0;
    std::vector<int> m_imageItems;
    bool m_bGiveImages = true;

    // The code matters only for WM_NOTIFY; for other messages it is ignored.
    int Count(UINT msg, UINT code = 0) const
    {
        int n = 0;
        for (const auto& m : m_got)
            if (m.msg == msg && (msg != WM_NOTIFY || (UINT)m.wp == code))
                ++n;
        return n;
    }
    // Searches from the newest entry back, and gives nullptr if there is none. The pointer leads
    // into m_got, so the next recorded message may invalidate it.
    const RecordedMessage* Last(UINT msg, UINT code = 0) const
    {
        for (auto it = m_got.rbegin(); it != m_got.rend(); ++it)
            if (it->msg == msg && (msg != WM_NOTIFY || (UINT)it->wp == code))
                return &*it;
        return nullptr;
    }
    // Starts at -2 so that a double click on no item, which reports -1, differs from no double
    // click at all.
    int m_nLastNotifyItem = -2;
    WORD m_lastKey = 0;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_NOTIFY)
        {
            NMHDR* nm = (NMHDR*)lp;
            // The code is tested before each cast, because what follows the NMHDR depends on the
            // notification.
            if (nm->code == (UINT)NM_DBLCLK)
                m_nLastNotifyItem = ((NMLISTVIEW*)lp)->iItem;
            if (nm->code == LLN_KEYUP)
                m_lastKey = ((NMLLKEY*)lp)->wVKey;
            // Other notifications still go to the base class but are not recorded, so Count gives
            // 0 for them.
            if (nm->code == (UINT)NM_HOVER || nm->code == (UINT)NM_DBLCLK || nm->code == LLN_KEYUP ||
                nm->code == LLN_ENDDRAG)
                m_got.push_back({WM_NOTIFY, nm->code, 0});
        }
        else if (msg >= WM_LIBLIST_VSCROLL && msg <= WM_LIBLIST_FILES_DROPPED)
            m_got.push_back({msg, wp, lp});
        return CWnd::WindowProc(msg, wp, lp);
    }

    // The context must be the CListHost given to SetImageCallback; the static_cast does not check
    // it.
    static BOOL Image(int item, HBITMAP* out, CWnd* ctx)
    {
        CListHost* host = static_cast<CListHost*>(ctx);
        ++host->m_nImageCalls;
        host->m_imageItems.push_back(item);
        // The request is already recorded here, so a refused one counts as well. The colour
        // depends on the item alone: item 7 gets red 259 & 255 = 3, green 637 & 255 = 125 and blue
        // 160 + 15 = 175.
        if (!host->m_bGiveImages)
            return FALSE;
        *out = SolidBitmap(kThumbW, kThumbH, RGB((item * 37) & 0xFF, (item * 91) & 0xFF, 160 + (item % 6) * 15));
        return TRUE;
    }
};

class LibListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A popup without a border has its client area at the window's corner. The 360 pixels
        // leave room beside the 300 pixel list for its native scroll bar.
        ASSERT_TRUE(m_host.CreateEx(WS_EX_TOPMOST, NULL, L"list host", WS_POPUP | WS_VISIBLE, 0, 0, 360, 260, NULL,
                                    NULL));
        m_list.reset(new CLibListCtrl);
    }
    void TearDown() override
    {
        // The list goes first, while its parent window still exists; destroying the host first
        // would take the child window away under a live list object.
        m_list.reset();
        m_host.DestroyWindow();
    }
    // A 300 x 200 icon-view list of n thumbnails over the checker tile.
    void MakeList(int n, bool withBackground = true)
    {
        RECT rc = {0, 0, 300, 200};
        ASSERT_TRUE(m_list->Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE, &rc, &m_host,
                                   101, FALSE));
        // No picture is ever added to this image list. It gives the native control its icon size,
        // while the pictures come from the callback.
        m_images = ::ImageList_Create(kThumbW, kThumbH, ILC_COLOR24, 0, 1);
        m_list->SetImageList(m_images, LVSIL_NORMAL);
        // Cells are 60 x 48, so the 300 pixel width holds five columns and the 200 pixel height
        // four full rows and part of a fifth.
        m_list->SetIconSpacing(kThumbW + 12, kThumbH + 12);
        RECT area = {0, 0, kThumbW, kThumbH};
        // Both areas cover the whole thumbnail, so the point from ItemCentre lies in the image and
        // in the hot part alike.
        m_list->SetImageArea(area, FALSE);
        m_list->SetHotPartArea(area, FALSE);
        if (withBackground)
            m_list->SetBkBitmap(CheckerTile());
        // Set before the inserts and the redraw, so that the first paint of the items already has
        // a source of pictures.
        m_list->SetImageCallback(&CListHost::Image, &m_host);
        for (int i = 0; i < n; ++i)
        {
            LVITEMW it = {};
            it.mask = LVIF_IMAGE;
            it.iItem = i;
            it.iImage = 0;
            ::SendMessageW(m_list->GetSafeHwnd(), LVM_INSERTITEMW, 0, (LPARAM)&it);
        }
        m_list->RedrawWindow();
        PumpMessages(60);
    }
    // In client coordinates, as the mouse messages want them; SetCursorPos needs them converted to
    // the screen first.
    POINT ItemCentre(int item)
    {
        RECT r = {};
        m_list->GetItemRect(item, &r, LVIR_ICON);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Presses and releases on a client point; a release is queued first so
    // that the list's own drag detection ends at once.
    void PressAt(POINT p)
    {
        HWND h = m_list->GetSafeHwnd();
        ::PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        ::SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }

    CListHost m_host;
    std::unique_ptr<CLibListCtrl> m_list;
    HIMAGELIST m_images = NULL;

    ~LibListCtrlTest() override
    {
        if (m_images)
            ::ImageList_Destroy(m_images);
    }
};
} // namespace

TEST_F(LibListCtrlTest, ManyThumbnailsPaintAsTheStoredReference)
{
    MakeList(kItems);
    // The native bar lies outside the region: the window is wider by its width.
    RECT wr, box;
    m_list->GetWindowRect(&wr);
    // The bar's width is a user setting, so it is read at run time. With a 17 pixel bar the window
    // is 317 wide.
    NONCLIENTMETRICSW ncm = {};
    ncm.cbSize = sizeof(ncm);
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
    EXPECT_EQ(wr.right - wr.left, 300 + ncm.iScrollWidth);
    // GetWindowRgn copies into a region that must already exist, hence the empty one.
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(m_list->GetSafeHwnd(), rgn), ERROR);
    ::GetRgnBox(rgn, &box);
    ::DeleteObject(rgn);
    EXPECT_EQ(box.right - box.left, 300);
    EXPECT_EQ(box.bottom - box.top, 200);

    ::SendMessageW(m_list->GetSafeHwnd(), WM_MOUSELEAVE, 0, 0);
    m_list->RedrawWindow();
    PumpMessages(80);
    // Only the visible items are asked for their pictures.
    EXPECT_GT(m_host.m_nImageCalls, 0);
    // Five columns by at most five rows, the last one cut off, make 25 visible items. The limit of
    // 40 leaves some slack yet stays far below the 300 inserted.
    for (int item : m_host.m_imageItems)
        EXPECT_LT(item, 40);

    WindowPicture full = CaptureWindow(m_host.GetSafeHwnd());
    ASSERT_GE(full.width, 300);
    ASSERT_GE(full.height, 200);
    WindowPicture shot = CropPicture(full, 0, 0, 300, 200);
    EXPECT_TRUE(MatchesReferencePicture(shot, L"LibList.png"));

    // The first thumbnail is at its image origin, the tile shows between items.
    POINT o;
    ASSERT_TRUE(m_list->GetItemImageOrigin(0, &o));
    // Rows of the cropped picture are 300 pixels long, so a pixel is at y * 300 + x. Five pixels
    // in from the origin is inside the thumbnail, and the mask drops the top byte. Item 0 has blue
    // 160 + 0 * 15 = 160.
    DWORD px = shot.pixels[(size_t)(o.y + 5) * 300 + o.x + 5] & 0xFFFFFF;
    EXPECT_EQ(px & 0xFF, 160u) << std::hex << px; // blue channel of item 0
}

TEST_F(LibListCtrlTest, WithoutBackgroundNothingIsPaintedAndEmptyListsAreSafe)
{
    MakeList(0, false);
    m_list->RedrawWindow();
    PumpMessages(40);
    EXPECT_EQ(m_host.m_nImageCalls, 0);
    // Bad input on an empty list.
    EXPECT_FALSE(m_list->RedrawItems(5, 2, NULL));
    // A range reaching past both ends is accepted even with no items, while the reversed range
    // above is refused.
    EXPECT_TRUE(m_list->RedrawItems(-10, 1000, NULL));
    POINT o;
    EXPECT_FALSE(m_list->GetItemImageOrigin(3, &o));
    EXPECT_FALSE(m_list->GetItemImageOrigin(0, NULL));
    EXPECT_FALSE(m_list->IsSelectionContiguous());
    m_list->SetBkBitmap(NULL);
    m_list->DrawItemImage(0, NULL, 0, 0, 10, 10, FALSE, NULL);
    m_list->SetOverlayText(NULL, NULL, NULL, NULL);
    m_list->MoveTo(0, 0, 0, 0, TRUE);
    // Gives the list a real size again after the zero one, so that the point (5, 5) used below
    // lies within it.
    m_list->MoveTo(10, 10, 200, 120, TRUE);
    ::SendMessageW(m_list->GetSafeHwnd(), WM_DROPFILES, 0, 0);
    ::SendMessageW(m_list->GetSafeHwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    ::SendMessageW(m_list->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ::SendMessageW(m_list->GetSafeHwnd(), WM_MOUSELEAVE, 0, 0);
    PumpMessages(20);
    // Shows that the double click was reported, with no item: without a notification the value
    // would still be -2.
    EXPECT_EQ(m_host.m_nLastNotifyItem, -1);
    EXPECT_TRUE(m_list->GetDroppedFiles().empty());
    // A drop with a null handle is still announced once, with an empty file list.
    EXPECT_EQ(m_host.Count(WM_LIBLIST_FILES_DROPPED), 1);
    // Creating over no rectangle fails without a window.
    CLibListCtrl other;
    EXPECT_FALSE(other.Create(WS_CHILD, NULL, &m_host, 102, FALSE));
}

TEST_F(LibListCtrlTest, HotItemFollowsTheMouse)
{
    MakeList(60);
    POINT a = ItemCentre(4), b = ItemCentre(7);
    POINT sa = a, sb = b;
    m_list->ClientToScreen(&sa);
    m_list->ClientToScreen(&sb);
    ::SetCursorPos(sa.x, sa.y);
    POINT now;
    ::GetCursorPos(&now);
    // The position is read back because a session may not let the pointer be placed, and the hot
    // item could not then be tested.
    if (now.x != sa.x || now.y != sa.y)
        GTEST_SKIP() << "the pointer cannot be placed on this display";
    HWND h = m_list->GetSafeHwnd();
    ::SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(a.x, a.y));
    ::SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(a.x, a.y));
    EXPECT_EQ(m_list->GetHotItem(), 4);
    EXPECT_GT(m_host.Count(WM_NOTIFY, (UINT)NM_HOVER), 0);
    EXPECT_EQ(m_list->GetHotItemPart(), 4);
    // Baseline for the two steps below: moving from item 4 to item 7 adds one leave, and leaving
    // the list adds the second.
    int leaves = m_host.Count(WM_LIBLIST_MOUSE_LEAVE);

    ::UpdateWindow(h);
    ::SetCursorPos(sb.x, sb.y);
    ::SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(b.x, b.y));
    EXPECT_EQ(m_list->GetHotItem(), 7);
    EXPECT_EQ(m_host.Count(WM_LIBLIST_MOUSE_LEAVE), leaves + 1);
    // The old item, its neighbours and the new one are to be repainted.
    HRGN update = ::CreateRectRgn(0, 0, 0, 0);
    // UpdateWindow emptied the update region before the move, so what it holds now comes from the
    // hot change. It must be read before the next paint empties it again.
    ASSERT_NE(::GetUpdateRgn(h, update, FALSE), ERROR);
    for (int want : {3, 4, 5, 7})
    {
        RECT bounds = {};
        // RectInRegion is true for any overlap, so this checks that each item is touched by the
        // update, not that it is wholly covered.
        m_list->GetItemRect(want, &bounds, LVIR_BOUNDS);
        EXPECT_TRUE(::RectInRegion(update, &bounds)) << want;
    }
    ::DeleteObject(update);
    ::UpdateWindow(h);

    // With the wheel off the hot item stays and the list does not scroll.
    m_list->EnableWheel(FALSE);
    int top = m_list->GetTopIndex();
    ::SetCursorPos(sa.x, sa.y);
    ::SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA * 3), MAKELPARAM(sa.x, sa.y));
    EXPECT_EQ(m_list->GetTopIndex(), top);
    // The scroll position is checked too, because a native list view reports top index 0 in icon
    // view however far it is scrolled.
    SCROLLINFO si = {sizeof(si), SIF_POS};
    ::GetScrollInfo(h, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 0);

    // Leaving the list from a hot item clears it.
    ::SetCursorPos(sa.x + 2000, sa.y + 2000);
    ::SendMessageW(h, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(m_host.Count(WM_LIBLIST_MOUSE_LEAVE), leaves + 2);
}

// What a change does to the item pictures kept from the last paint.
struct KeptPictureCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // list as an argument.
    void (*change)(CLibListCtrl& list);
    // Whether the paint after the change must ask for item 2 again.
    bool asksAgain;
};

TEST_F(LibListCtrlTest, ARepaintReusesTheItemPicturesUntilAnItemChanges)
{
    // All cases run in this order on one list and nothing is undone: item 2 stays renamed and
    // selected for the later ones.
    const KeptPictureCase cases[] = {
        {"nothing", [](CLibListCtrl&) {}, false},
        {"another parameter",
         [](CLibListCtrl& l) {
             LVITEMW it = {};
             // The parameter is not visible, yet changing it must drop the kept picture, since the
             // owner may draw from it.
             it.mask = LVIF_PARAM;
             it.iItem = 2;
             it.lParam = 77;
             ::SendMessageW(l.GetSafeHwnd(), LVM_SETITEMW, 0, (LPARAM)&it);
         },
         true},
        {"another text", [](CLibListCtrl& l) { l.SetItemText(2, 0, L"renamed"); }, true},
        {"selected", [](CLibListCtrl& l) { l.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED); }, true},
        {"hidden and shown again",
         [](CLibListCtrl& l) {
             l.ShowWindow(SW_HIDE);
             l.ShowWindow(SW_SHOW);
         },
         true},
        {"resized", [](CLibListCtrl& l) { l.MoveTo(0, 0, 280, 200, TRUE); }, true},
        {"dropped by its owner", [](CLibListCtrl& l) { l.DropImageCache(); }, true},
    };
    // Twelve items fill three rows of 48 pixels, 144 in all, so item 2 is in view and is painted
    // each time.
    MakeList(12);
    HWND h = m_list->GetSafeHwnd();
    // No hot item (its picture would differ); the paints below run on this thread, no message is
    // taken from the queue, so no pointer move makes one.
    ::SendMessageW(h, WM_MOUSELEAVE, 0, 0);
    for (const KeptPictureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        // The paint above has refilled the kept pictures after the previous case. Clearing here
        // leaves only the requests caused by this change.
        m_host.m_imageItems.clear();
        c.change(*m_list);
        ::RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const bool asked = std::find(m_host.m_imageItems.begin(), m_host.m_imageItems.end(), 2) !=
                           m_host.m_imageItems.end();
        EXPECT_EQ(asked, c.asksAgain);
    }
    // A repaint from the kept pictures shows what the first paint showed.
    ::RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    WindowPicture drawn = CaptureWindow(h);
    m_host.m_imageItems.clear();
    ::RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // Without this check, equal pictures could also come from asking the callback again.
    EXPECT_TRUE(m_host.m_imageItems.empty());
    WindowPicture again = CaptureWindow(h);
    ASSERT_EQ(again.pixels.size(), drawn.pixels.size());
    EXPECT_TRUE(again.pixels == drawn.pixels);
}

TEST_F(LibListCtrlTest, DroppedFilesReachTheParentInOrder)
{
    MakeList(5);
    const wchar_t* paths[] = {L"C:\\pics\\a.jpg", L"C:\\pics\\b b.png", L"D:\\x\\c.bmp"};
    // Characters with one terminator for each path: 14 + 16 + 11 = 41. One more null ends the
    // whole list, so 42 are allocated.
    size_t chars = 0;
    for (auto p : paths)
        chars += wcslen(p) + 1;
    // GHND gives movable, zeroed memory, so it has to be locked for writing, and the DROPFILES
    // fields not set below are 0.
    HGLOBAL mem = ::GlobalAlloc(GHND, sizeof(DROPFILES) + (chars + 1) * sizeof(WCHAR));
    ASSERT_TRUE(mem);
    DROPFILES* df = (DROPFILES*)::GlobalLock(mem);
    // The offset from the start of the structure to the names, which follow it directly.
    df->pFiles = sizeof(DROPFILES);
    df->fWide = TRUE;
    WCHAR* w = (WCHAR*)(df + 1);
    for (auto p : paths)
    {
        wcscpy(w, p);
        w += wcslen(p) + 1;
    }
    *w = 0;
    ::GlobalUnlock(mem);
    ::SendMessageW(m_list->GetSafeHwnd(), WM_DROPFILES, (WPARAM)mem, 0);
    ASSERT_EQ(m_host.Count(WM_LIBLIST_FILES_DROPPED), 1);
    EXPECT_EQ(m_host.Last(WM_LIBLIST_FILES_DROPPED)->lp, (LPARAM)m_list->GetSafeHwnd());
    const auto& got = m_list->GetDroppedFiles();
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_STREQ(got[i].GetString(), paths[i]);
}

TEST_F(LibListCtrlTest, NotificationsReachTheParent)
{
    // Eighty items in five columns take 16 rows, 768 pixels, so there is room for the scroll of 60
    // below.
    MakeList(80);
    HWND h = m_list->GetSafeHwnd();
    POINT p = ItemCentre(3);
    ::SendMessageW(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(m_host.Count(WM_NOTIFY, (UINT)NM_DBLCLK), 1);
    EXPECT_EQ(m_host.m_nLastNotifyItem, 3);

    ::SendMessageW(h, WM_KEYUP, VK_DELETE, 0xC0000001);
    EXPECT_EQ(m_host.Count(WM_NOTIFY, LLN_KEYUP), 1);
    EXPECT_EQ(m_host.m_lastKey, VK_DELETE);

    // A scroll posts the scroll message once painted.
    PumpMessages(30);
    int before = m_host.Count(WM_LIBLIST_VSCROLL);
    m_list->Scroll(0, 60);
    // The order matters: painting is forced first, since it posts the message, and only then is
    // the queue emptied into the host.
    m_list->UpdateWindow();
    PumpMessages(30);
    EXPECT_GT(m_host.Count(WM_LIBLIST_VSCROLL), before);
    // This message names the list by its object pointer in wp, whereas the dropped files message
    // carries the window handle in lp.
    EXPECT_EQ(m_host.Last(WM_LIBLIST_VSCROLL)->wp, (WPARAM)m_list.get());
    // More than was scrolled down, which brings the list back to its top and the first items into
    // view for the drag.
    m_list->Scroll(0, -1000);
    PumpMessages(30);

    // A drag released away from the selected block ends with LLN_ENDDRAG once.
    m_list->EnableDrag(TRUE);
    m_list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    POINT q = ItemCentre(9);
    PressAt(q);
    // Fails only if the list has already reported the end of the drag and no longer counts the
    // button as down.
    EXPECT_TRUE(m_list->IsMouseDown() || m_host.Count(WM_NOTIFY, LLN_ENDDRAG) == 0);
    ::SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(q.x, q.y));
    PumpMessages(30);
    // The release reaches the list twice, posted by PressAt and sent above, but the end may be
    // reported only once.
    EXPECT_EQ(m_host.Count(WM_NOTIFY, LLN_ENDDRAG), 1);
    EXPECT_FALSE(m_list->IsMouseDown());

    // A press on empty space with noCaptureOnEmpty set takes no capture.
    ::ReleaseCapture();
    // Any capture left from the drag has just been released, so one found after the press could
    // only come from that press.
    m_list->SetNoCaptureOnEmpty(TRUE);
    ::SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(295, 195));
    EXPECT_NE(::GetCapture(), h);
    ::SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(295, 195));
}
