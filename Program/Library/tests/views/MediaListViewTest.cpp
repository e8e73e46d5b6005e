// The media list view in a host window under the display: the order of
// folders and captures, the selected-position walk, the item pictures, and
// what it tells its owner (mouse wheel, browser clicks).
#include <gtest/gtest.h>

#include <memory>

#include "Program/Common/BitmapAux.h"
#include "Program/Library/FileItem.h"
#include "Program/Library/FileType.h"
#include "Program/Library/MediaListView.h"
#include "Program/Library/tests/LibraryTestKit.h"
#include "TestSupport/Lib/MessagePump.h"

using namespace LibraryTest;

namespace {

// The owner window: counts what the view sends.
class CViewHost : public CWnd
{
public:
    IListViewOps* m_pView = nullptr;
    std::vector<UINT> m_codes;
    // Each recorded message with its lParam, in order of arrival.
    std::vector<std::pair<UINT, LPARAM>> m_messages;
    int m_nWheelDelta = 0;

    // Static, so the host comes in as ctx and must really be a CViewHost. A null m_pView gives
    // FALSE and a NULL bitmap.
    static BOOL Image(int item, HBITMAP* out, CWnd* ctx)
    {
        CViewHost* host = static_cast<CViewHost*>(ctx);
        *out = host && host->m_pView ? host->m_pView->DrawItem(item) : NULL;
        return *out != NULL;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_NOTIFY && lp)
        {
            const NMHDR* nm = (const NMHDR*)lp;
            if (nm->code == LLN_MOUSE || nm->code == LLN_MOUSEWHEEL)
                m_codes.push_back(nm->code);
            // Only the wheel code may be cast to NMLIBLISTWHEEL; other notifications bring other
            // structures.
            if (nm->code == LLN_MOUSEWHEEL)
                m_nWheelDelta = ((const NMLIBLISTWHEEL*)lp)->nDelta;
        }
        if (msg == WM_OPEN_PLAYBACK || msg == WM_BROWSER_SEL_CHANGED)
            m_messages.push_back({msg, lp});
        return CWnd::WindowProc(msg, wp, lp);
    }
};

// COLORREF keeps red in its lowest byte and a 32-bit DIB keeps blue there, so the channels are
// repacked under a full alpha: RGB(255, 140, 0) becomes 0xFFFF8C00. The caller owns the bitmap.
HBITMAP SolidDib(int cx, int cy, COLORREF c)
{
    HBITMAP bmp = NULL;
    void* bits = NULL;
    CreateDIB32(cx, -cy, &bmp, &bits);
    DWORD px = 0xFF000000 | ((DWORD)GetRValue(c) << 16) | ((DWORD)GetGValue(c) << 8) | GetBValue(c);
    for (int i = 0; i < cx * cy; ++i)
        ((DWORD*)bits)[i] = px;
    return bmp;
}

// FILETIME counts steps of 100 ns, 600000000 to the minute. At(1) and At(9) are 4800000000 steps
// apart, more than 32 bits hold, so both halves of the value matter in a comparison.
FILETIME At(int minutes)
{
    ULONGLONG t = 130000000000000000ULL + (ULONGLONG)minutes * 600000000ULL;
    FILETIME ft = {(DWORD)t, (DWORD)(t >> 32)};
    return ft;
}

class MediaListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered once per process, though SetUp runs for each test. The frames measure 86 x
        // 66: the 80 x 60 picture plus 3 pixels on every side.
        static bool s_registered = false;
        if (!s_registered)
        {
            s_registered = true;
            RegisterListCategory(L"LibViewThumb", 80, 60, 3, SolidDib(86, 66, RGB(255, 140, 0)),
                                 SolidDib(86, 66, RGB(70, 74, 82)), SolidDib(86, 66, RGB(90, 170, 255)),
                                 SolidDib(86, 66, RGB(255, 230, 60)));
        }
        ASSERT_TRUE(m_host.CreateEx(WS_EX_TOPMOST, NULL, L"media view host", WS_POPUP | WS_VISIBLE, 0, 0, 420, 300,
                                    NULL, NULL));
        m_view = new CMediaListView(304, TRUE, &m_host);
        // LVS_SINGLESEL is left out, as the selection test needs two items selected at once.
        ASSERT_TRUE(m_view->Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_AUTOARRANGE | LVS_SHOWSELALWAYS, &m_host, 1,
                                   304, FALSE));
        RECT rc = {0, 0, 400, 280};
        m_view->Setup(L"LibViewThumb", &rc, 0, NULL, 8, 8);
        m_view->Init(0, &CViewHost::Image, TRUE, FALSE);
        // Set after Setup and Init; until then the image callback answers FALSE.
        m_host.m_pView = m_view;

        ASSERT_TRUE(m_folder.MakeFolder(L"Trip"));
        // Every file has its own colour, so a picture drawn for the wrong item shows in the centre
        // pixel.
        ASSERT_TRUE(WritePicture(m_folder.File(L"b.jpg"), 32, 24, 220, 20, 20));
        ASSERT_TRUE(WritePicture(m_folder.File(L"A.jpg"), 32, 24, 20, 220, 20));
        ASSERT_TRUE(WritePicture(m_folder.File(L"new.png"), 32, 24, 20, 20, 220));
        ASSERT_TRUE(WritePicture(m_folder.File(L"old.jpg"), 32, 24, 200, 200, 200));
        CString folder(m_folder.Path().c_str());
        // A.jpg and b.jpg share t5 to force a tie that the name must settle. Trip shares t9 with
        // new.png, so time alone could not put the folder first.
        FILETIME t1 = At(1), t5 = At(5), t9 = At(9);
        // Listed in an order that none of the sorts keeps.
        m_items.emplace_back(new CFileItem(L"new.png", &t9, folder));
        m_items.emplace_back(new CFileItem(L"b.jpg", &t5, folder));
        m_items.emplace_back(new CFileItem(L"Trip", &t9, folder));
        m_items.emplace_back(new CFileItem(L"old.jpg", &t1, folder));
        m_items.emplace_back(new CFileItem(L"A.jpg", &t5, folder));
        // The view gets raw pointers while m_items keeps the ownership, so the items must outlive
        // the view.
        for (auto& item : m_items)
            m_view->InsertItem((LPARAM)item.get(), -1, FALSE);
    }
    void TearDown() override
    {
        // Cleared before the windows go, so a late picture request gets nothing. The items are
        // freed last, after the view that refers to them.
        m_host.m_pView = nullptr;
        if (m_view)
        {
            m_view->DestroyWindow();
            delete m_view;
        }
        m_host.DestroyWindow();
        m_items.clear();
    }
    // Reads the names back by view index, which shows the order after a sort.
    std::vector<std::wstring> Order()
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < m_view->GetItemCount(); ++i)
        {
            LPARAM p = 0;
            m_view->GetItemParam(i, &p);
            out.push_back(((CFileItem*)p)->GetFileName().GetString());
        }
        return out;
    }

    CViewHost m_host;
    CMediaListView* m_view = nullptr;
    CScratchFolder m_folder;
    std::vector<std::unique_ptr<CFileItem>> m_items;
};

} // namespace

TEST_F(MediaListViewTest, FoldersFirstThenByTimeAndEqualTimesByName)
{
    // Makes sure that the entry expected in front really counts as a folder.
    ASSERT_EQ(FILE_TYPE_FOLDER, m_items[2]->GetType());
    m_view->Sort();
    EXPECT_TRUE(m_view->GetSortAscending());
    // Ascending by minutes: old.jpg 1, A.jpg and b.jpg 5, new.png 9, with the folder ahead in
    // spite of its 9.
    EXPECT_EQ((std::vector<std::wstring>{L"Trip", L"old.jpg", L"A.jpg", L"b.jpg", L"new.png"}), Order());
    // Turns the direction only; the SortItems call below does the reordering.
    m_view->SetSortMark(0, FALSE);
    m_view->SortItems(&CMediaListView::CompareItems, (LPARAM)m_view);
    // Descending also reverses the tie, b.jpg before A.jpg, but the folder stays in front.
    EXPECT_EQ((std::vector<std::wstring>{L"Trip", L"new.png", L"b.jpg", L"A.jpg", L"old.jpg"}), Order());
}

TEST_F(MediaListViewTest, SelectedPositionsWalkTheSelection)
{
    // A position of 0 means that no selected item is left; it does not stand for item 0.
    EXPECT_EQ(0, m_view->GetFirstSelectedItemPosition());
    m_view->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_view->SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    std::vector<int> walked;
    // The loop has no step of its own: GetNextSelectedItem returns an index and moves pos on, to 0
    // after the last one.
    for (int pos = m_view->GetFirstSelectedItemPosition(); pos != 0;)
        walked.push_back(m_view->GetNextSelectedItem(pos));
    EXPECT_EQ((std::vector<int>{1, 3}), walked);
}

TEST_F(MediaListViewTest, ItemPicturesShowTheirFiles)
{
    // The indexes follow the insertion order, as this test does not sort: 0 is new.png, 1 is
    // b.jpg, 3 is old.jpg. Index 2 is the folder and is left out.
    struct Case
    {
        int index;
        COLORREF centre;
    } cases[] = {{0, RGB(20, 20, 220)}, {1, RGB(220, 20, 20)}, {3, RGB(200, 200, 200)}};
    // The first drawing asks the view's thumbnail thread; the pictures are in once it is done.
    for (const Case& c : cases)
        if (HBITMAP first = m_view->DrawItem(c.index))
            DeleteObject(first);
    // Messages are pumped during the wait, for at most 10 seconds, so the window stays responsive
    // while the thread works.
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(10000, [&] { return !m_view->IsMakingThumbnails(); }));
    for (const Case& c : cases)
    {
        HBITMAP picture = m_view->DrawItem(c.index);
        ASSERT_NE((HBITMAP)NULL, picture) << c.index;
        int w, h;
        COLORREF centre;
        ASSERT_TRUE(BitmapInfo(picture, &w, &h, &centre));
        // The margin is wide because lossy JPEG storage and scaling can shift a colour a little.
        EXPECT_TRUE(Near(c.centre, centre, 24)) << c.index << std::hex << " " << centre;
        DeleteObject(picture);
    }
}

TEST_F(MediaListViewTest, WheelAndBrowserClicksReachTheOwner)
{
    POINT inside = {20, 20};
    ::ClientToScreen(m_view->GetSafeHwnd(), &inside);
    // The delta is the signed high word: -120 travels as 0xFF88 and must come out as -120 again,
    // not as 65416.
    m_view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(SHORT)-120), MAKELPARAM(inside.x, inside.y));
    ASSERT_EQ(std::vector<UINT>{LLN_MOUSEWHEEL}, m_host.m_codes);
    EXPECT_EQ(-120, m_host.m_nWheelDelta);

    // A click as the list reports it to its parent, reflected to the view.
    NMITEMACTIVATE click = {};
    click.hdr.hwndFrom = m_view->GetSafeHwnd();
    click.hdr.idFrom = 304;
    click.hdr.code = NM_CLICK;
    // No item, as for a click on the empty part of the list.
    click.iItem = -1;
    // Sent to the host because a list notifies its parent. The host does not record NM_CLICK; its
    // base class reflects it to the view, which answers with WM_BROWSER_SEL_CHANGED.
    m_host.SendMessage(WM_NOTIFY, 304, (LPARAM)&click);
    ASSERT_EQ(1u, m_host.m_messages.size());
    EXPECT_EQ((UINT)WM_BROWSER_SEL_CHANGED, m_host.m_messages[0].first);
    // The expected value is the view's hot item, not the iItem of the notification.
    EXPECT_EQ(m_view->GetHotItem(), m_view->GetLastClicked());
    m_view->ResetViewState();
    // -1 stands for no item, so a reset forgets the click.
    EXPECT_EQ(-1, m_view->GetLastClicked());
    EXPECT_EQ(-1, m_view->GetViewValue());
}
