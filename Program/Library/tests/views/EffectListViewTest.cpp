// The effect list view in a host window under the display: the pictures of
// placeholders, emotion effects and effects the real decoder draws on the
// preview, the blank thumbnail, and the owner's notifications.
#include <gtest/gtest.h>

#include "Program/Common/BitmapAux.h"
#include "Program/Library/EffectCatalog.h"
#include "Program/Library/EffectDecoder.h"
#include "Program/Library/EffectListView.h"
#include "Program/Library/ListNotify.h"
#include "Program/Library/tests/LibraryTestKit.h"

using namespace LibraryTest;

namespace {

// Serves as the view's parent window and as its IEffectListOwner, so a test changes what the view
// draws by setting these fields and reads what the view sent from m_codes.
class CEffectHost : public CWnd, public IEffectListOwner
{
public:
    IListViewOps* m_pView = nullptr;
    CEffectDecoder* m_pDecoder = nullptr;
    BOOL m_bPreview = FALSE;
    HBITMAP m_hBlank = NULL;
    std::vector<UINT> m_codes;

    HWND GetListOwnerWindow() override { return GetSafeHwnd(); }
    CEffectDecoder* GetEffectDecoder() override { return m_pDecoder; }
    BOOL HasPreviewPicture() override { return m_bPreview; }
    HBITMAP GetBlankThumbnail() override { return m_hBlank; }

    // Static, so the host comes in as ctx and must really be a CEffectHost. While m_pView is null,
    // before SetUp sets it and once TearDown clears it, the answer is FALSE with a NULL bitmap.
    static BOOL Image(int item, HBITMAP* out, CWnd* ctx)
    {
        CEffectHost* host = static_cast<CEffectHost*>(ctx);
        *out = host && host->m_pView ? host->m_pView->DrawItem(item) : NULL;
        return *out != NULL;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // The owner's notifications of interest: the view's own and the right click.
        if (msg == WM_NOTIFY && lp)
        {
            UINT code = ((const NMHDR*)lp)->code;
            if (code == LLN_MOUSE || code == LLN_MOUSEWHEEL || code == (UINT)NM_RCLICK)
                m_codes.push_back(code);
        }
        // Recording does not consume the message: the base class still gets it and can reflect it
        // to the view.
        return CWnd::WindowProc(msg, wp, lp);
    }
};

class EffectListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs for each test but the category is registered once per process. The frame
        // bitmap is 86 x 66 because the 80 x 60 picture has a 3 pixel border on both sides: 80 + 2
        // * 3 and 60 + 2 * 3.
        static bool s_registered = false;
        if (!s_registered)
        {
            s_registered = true;
            HBITMAP frame = CreateSolidBitmap(RGB(70, 74, 82), 86, 66, FALSE, 0);
            RegisterListCategory(L"NormalIcon", 80, 60, 3, frame, frame, frame, frame);
        }
        // g_EffectSet is global, so entries left from another test would upset the item count and
        // the order.
        ClearEffectSet();
        // Grey for the blank and magenta for the placeholder: a sampled pixel then tells which
        // source a picture came from.
        m_host.m_hBlank = CreateSolidBitmap(RGB(128, 128, 128), 80, 60, FALSE, 0);
        m_more = CreateSolidBitmap(RGB(250, 0, 250), 80, 60, FALSE, 0);
        ASSERT_TRUE(m_host.CreateEx(WS_EX_TOPMOST, NULL, L"effect view host", WS_POPUP | WS_VISIBLE, 0, 0, 420, 300,
                                    NULL, NULL));
        m_view = new CEffectListView(&m_host, 1);
        ASSERT_TRUE(m_view->Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_AUTOARRANGE | LVS_SINGLESEL, &m_host, 1, 163,
                                   FALSE));
        RECT rc = {0, 0, 400, 280};
        m_view->Setup(L"NormalIcon", &rc, 0, NULL, 8, 8);
        m_view->Init(0, &CEffectHost::Image, TRUE, FALSE);
        m_host.m_pView = m_view;

        // The scratch folder has to hold the .ax file and both effect folders before the decoder's
        // Init gets its path.
        ASSERT_TRUE(CopyFileW((DeliverablesFolder() + L"Vantrel.ax").c_str(), m_program.File(L"Vantrel.ax").c_str(), FALSE));
        ASSERT_TRUE(m_program.MakeFolder(L"EffectScript"));
        ASSERT_TRUE(CopyTree(FixtureFolder() + L"Effects\\RedHat", m_program.File(L"EffectScript\\RedHat")));
        ASSERT_TRUE(CopyTree(FixtureFolder() + L"Effects\\GreenBorder", m_program.File(L"EffectScript\\GreenBorder")));
        m_decoder.reset(new CEffectDecoder(&m_bSilent));
        ASSERT_TRUE(m_decoder->Init(m_program.Path().c_str()));
        m_host.m_pDecoder = m_decoder.get();
        ASSERT_TRUE(AddEffectItem(&m_more, CLASSID_FRAME, L"More"));
        // The view stores the addresses of the set's own elements. Add everything to the set
        // before this loop, and keep the set unchanged until the view is gone.
        for (const CEffectItem& item : g_EffectSet)
            m_view->InsertItem((LPARAM)&item, -1, FALSE);
        m_view->Sort();
    }
    void TearDown() override
    {
        // Cleared first, so that a picture request during the teardown gets no bitmap. The view
        // goes before the host window and before the effect set that its item parameters point
        // into.
        m_host.m_pView = nullptr;
        // TearDown also runs when an assertion in SetUp failed, so the view may not exist yet.
        if (m_view)
        {
            m_view->DestroyWindow();
            delete m_view;
        }
        m_host.DestroyWindow();
        ClearEffectSet();
        m_decoder.reset();
        DeleteObject(m_more);
        DeleteObject(m_host.m_hBlank);
    }
    // The centre and a corner of an item's picture, by effect name.
    void PictureOf(LPCWSTR name, COLORREF* centre, COLORREF* corner)
    {
        *centre = *corner = CLR_INVALID;
        // If no item has the name, both colours stay CLR_INVALID.
        for (int i = 0; i < m_view->GetItemCount(); ++i)
        {
            LPARAM p = 0;
            m_view->GetItemParam(i, &p);
            if (((CEffectItem*)p)->m_strName.Compare(name) != 0)
                continue;
            HBITMAP picture = m_view->DrawItem(i);
            // A fatal assertion leaves this helper only, not the calling test, and needs the
            // helper to return void.
            ASSERT_NE((HBITMAP)NULL, picture);
            HDC dc = CreateCompatibleDC(NULL);
            // The samples are offset by the 3 pixel border: the centre of the 80 x 60 picture is
            // at (43, 33), and the corner sample at (5, 5) lies two pixels inside it.
            HGDIOBJ old = SelectObject(dc, picture);
            *centre = GetPixel(dc, 3 + 40, 3 + 30);
            *corner = GetPixel(dc, 3 + 2, 3 + 2);
            // The bitmap must be out of the DC before it can be deleted.
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(picture);
        }
    }

    CEffectHost m_host;
    CEffectListView* m_view = nullptr;
    CScratchFolder m_program;
    BOOL m_bSilent = TRUE;
    std::unique_ptr<CEffectDecoder> m_decoder;
    HBITMAP m_more = NULL;
};

} // namespace

TEST_F(EffectListViewTest, PicturesOfPlaceholdersEmotionsAndDecodedEffects)
{
    // The placeholder added in SetUp and the two copied effects.
    ASSERT_EQ(3, m_view->GetItemCount());
    LPARAM first = 0;
    m_view->GetItemParam(0, &first);
    EXPECT_TRUE(((CEffectItem*)first)->IsPlaceholder()) << "placeholders first";
    COLORREF centre, corner;
    PictureOf(L"More", &centre, &corner);
    EXPECT_TRUE(Near(RGB(250, 0, 250), centre, 8)) << std::hex << centre;
    PictureOf(L"RedHat", &centre, &corner);
    EXPECT_TRUE(Near(RGB(255, 0, 0), centre, 8)) << std::hex << centre;
    // Without a preview picture the frame effect is blank; with one the decoder draws it.
    PictureOf(L"GreenBorder", &centre, &corner);
    EXPECT_TRUE(Near(RGB(128, 128, 128), centre, 8)) << std::hex << centre;
    // Opaque blue as 0xAARRGGBB, which GetPixel reports as RGB(0, 0, 255).
    std::vector<DWORD> blue(160 * 120, 0xFF0000FF);
    ASSERT_EQ(S_OK, m_decoder->SetPreviewImage(160, 120, blue.data()));
    m_host.m_bPreview = TRUE;
    PictureOf(L"GreenBorder", &centre, &corner);
    // The preview image shows through in the middle, while the corner sample falls on the green
    // border the effect draws over it.
    EXPECT_TRUE(Near(RGB(0, 0, 255), centre, 8)) << std::hex << centre;
    EXPECT_TRUE(Near(RGB(0, 255, 0), corner, 8)) << std::hex << corner;
    // A decoder set to another size draws nothing into these pictures.
    m_decoder->SetIconCategory(L"SmallIcon");
    PictureOf(L"GreenBorder", &centre, &corner);
    // The preview flag is still TRUE here, so the grey comes from the failed drawing and not from
    // a lacking preview.
    EXPECT_TRUE(Near(RGB(128, 128, 128), centre, 8)) << std::hex << centre;
}

TEST_F(EffectListViewTest, WheelTurnsReachTheOwner)
{
    // WM_MOUSEWHEEL carries screen coordinates, unlike the button messages below, hence the
    // conversion.
    POINT inside = {20, 20};
    ::ClientToScreen(m_view->GetSafeHwnd(), &inside);
    m_view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(inside.x, inside.y));
    // Comparing the whole vector also proves that neither SetUp nor the wheel caused another
    // recorded notification.
    EXPECT_EQ(std::vector<UINT>{LLN_MOUSEWHEEL}, m_host.m_codes);
}

// Without a hot downloaded effect a right click on a single-selection list is swallowed.
TEST_F(EffectListViewTest, RightClickOnABuiltInEffectIsSwallowed)
{
    // Index 1 is a real effect, since sorting put the placeholder at 0.
    m_view->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // Drops whatever was recorded before the click, so that the check covers the click alone.
    m_host.m_codes.clear();
    m_view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    m_view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    // Gives posted messages time to arrive; without it a late notification would go unnoticed.
    PumpFor(50);
    EXPECT_TRUE(std::find(m_host.m_codes.begin(), m_host.m_codes.end(), (UINT)NM_RCLICK) == m_host.m_codes.end());
    EXPECT_EQ((UINT)LVIS_SELECTED, m_view->GetItemState(1, LVIS_SELECTED)) << "the selection stays";
}

// Without single selection every right click goes on to the list, which tells its owner.
TEST_F(EffectListViewTest, RightClickWithoutSingleSelectionGoesOn)
{
    ::SetWindowLongW(m_view->GetSafeHwnd(), GWL_STYLE, ::GetWindowLongW(m_view->GetSafeHwnd(), GWL_STYLE) & ~LVS_SINGLESEL);
    m_host.m_codes.clear();
    // Wine's list view takes the button release from the queue while it tracks the press.
    m_view->PostMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    // The release is already in the queue at this point. Sent the other way round, the press would
    // be tracked with no release to end it.
    m_view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    PumpFor(50);
    EXPECT_TRUE(std::find(m_host.m_codes.begin(), m_host.m_codes.end(), (UINT)NM_RCLICK) != m_host.m_codes.end());
}
