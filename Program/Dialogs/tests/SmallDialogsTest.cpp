// The small plain dialogs as modal windows driven by clicks: the import progress, the mail
// reminder, the avatar warning and the effect-package open dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Definition/StagehallSite.h"
#include "Program/Dialogs/AvatarWarningDlg.h"
#include "Program/Dialogs/BrowseEffectDlg.h"
#include "Program/Dialogs/ImportSharingFileProgressDlg.h"
#include "Program/Dialogs/WarningDlg.h"
#include "Program/Dialogs/tests/DialogsTestKit.h"
#include "Program/tests/RegistrySandbox.h"

namespace {

// The dialogs run modally here while a CModalDriver, built just before DoModal, calls a lambda
// that plays the user. The lambda returns true to be called again, as while the window does not
// exist yet, and false when its part is done. What it reads goes into locals of the test, which
// are checked after DoModal has returned. The driver therefore has to exist before DoModal, and
// the dialog's inputs have to be set before that too.
class SmallDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_resources.Loaded()) << "the shipped resource DLL"; }

    CRegistrySandbox m_registry;
    CResourceModuleGuard m_resources;
};

// A top-level window that receives what the import dialog posts to its parent.
class CParentWindow : public CWnd
{
public:
    // No WS_VISIBLE, so the window never shows; it only provides a handle that messages can be
    // posted to.
    CParentWindow() { CreateEx(0, NULL, L"parent", WS_POPUP, 0, 0, 10, 10, NULL, NULL); }
    ~CParentWindow() override { DestroyWindow(); }
    // Both filter bounds are msg, so other queued messages stay. The match is removed even when
    // its parameters are not zero, so asking twice gives true twice only if it was posted twice.
    bool HasPosted(UINT msg)
    {
        MSG m;
        return ::PeekMessageW(&m, m_hWnd, msg, msg, PM_REMOVE) && m.wParam == 0 && m.lParam == 0;
    }
};

} // namespace

TEST_F(SmallDialogsTest, ImportProgressStepsThroughThePercentagesAndEndsAfterTheLastFile)
{
    CParentWindow parent;
    CImportSharingFileProgressDlg dlg(&parent);
    dlg.m_nTotal = 3;
    std::vector<std::wstring> shown;
    int range = -1;
    CModalDriver driver([&] {
        if (!dlg.IsWindow())
            return true;
        HWND bar = ::GetDlgItem(dlg.m_hWnd, IDC_IMPORT_PROGRESS);
        // A negative range marks the first call with a window; the range and the texts are read
        // just that once.
        if (range < 0)
        {
            // FALSE asks for the upper limit of the range, here the total of 3.
            range = (int)::SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
            EXPECT_EQ(WindowText(dlg.m_hWnd), ResString(1356));
            EXPECT_EQ(WindowText(::GetDlgItem(dlg.m_hWnd, IDC_IMPORT_CANCEL)), ResString(151));
        }
        // One file per call: 1 of 3 gives 33% and 2 of 3 gives 66%, so the percentage is cut, not
        // rounded to 67%.
        dlg.StepIt();
        shown.push_back(WindowText(::GetDlgItem(dlg.m_hWnd, IDC_IMPORT_PERCENT)));
        if (dlg.m_nDone < 3)
        {
            EXPECT_EQ((int)::SendMessageW(bar, PBM_GETPOS, 0, 0), dlg.m_nDone);
        }
        return dlg.m_nDone < 3;
    });
    // The driver clicks nothing in this test; the third step itself ends the dialog.
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(range, 3);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"33%", L"66%", L"100%"}));
    EXPECT_FALSE(parent.HasPosted(WM_SHARE_IMPORT_CANCEL));
    // A dialog that is no window any more only counts.
    dlg.StepIt();
    EXPECT_EQ(dlg.m_nDone, 4);
}

TEST_F(SmallDialogsTest, CancellingTheImportTellsTheParent)
{
    CParentWindow parent;
    CImportSharingFileProgressDlg dlg(&parent);
    dlg.m_nTotal = 5;
    CModalDriver driver([&] {
        if (!dlg.IsWindow())
            return true;
        dlg.StepIt();
        ::SendMessageW(::GetDlgItem(dlg.m_hWnd, IDC_IMPORT_CANCEL), BM_CLICK, 0, 0);
        return false;
    });
    // The result is 0 as after a complete import, so only the posted message tells the parent of
    // the cancel.
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(dlg.m_nDone, 1);
    EXPECT_TRUE(parent.HasPosted(WM_SHARE_IMPORT_CANCEL));
}

TEST_F(SmallDialogsTest, MailReminderShowsTheStoredChoiceAndFollowsItsBox)
{
    // The box means the opposite of the stored flag: stored 1 shows it clear, and the click ticks
    // it, so m_bRemind becomes FALSE; stored 0 shows it ticked, and the click gives TRUE.
    struct Case
    {
        int stored;  // -1: no value
        UINT checkedAtStart;
        BOOL remindAfterClick;
    } cases[] = {{-1, BST_UNCHECKED, FALSE}, {1, BST_UNCHECKED, FALSE}, {0, BST_CHECKED, TRUE}};
    // The case without a value has to run first, because the later ones leave a stored value
    // behind.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        if (c.stored >= 0)
            SetPrefFlag(c.stored, L"IsRemainMeMailWarningMsg");
        CWarningDlg dlg(NULL);
        // 99 is no check state, so a driver that never reached the box fails the comparison.
        UINT atStart = 99;
        bool shot = false;
        CModalDriver driver([&] {
            if (!dlg.IsWindow())
                return true;
            HWND box = ::GetDlgItem(dlg.m_hWnd, IDC_MAIL_WARNING_REMIND);
            atStart = (UINT)::SendMessageW(box, BM_GETCHECK, 0, 0);
            if (!shot && c.stored == 0)
            {
                shot = true;
                ::RedrawWindow(dlg.m_hWnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                SavePng(CaptureWindow(dlg.m_hWnd), L"screenshots\\MailReminder_Checked.png");
            }
            ::SendMessageW(box, BM_CLICK, 0, 0);
            ::SendMessageW(::GetDlgItem(dlg.m_hWnd, IDOK), BM_CLICK, 0, 0);
            return false;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(atStart, c.checkedAtStart);
        EXPECT_EQ(dlg.m_bRemind, c.remindAfterClick);
    }
}

TEST_F(SmallDialogsTest, AvatarWarningAnswersTheButtonPressed)
{
    // The button's id is also the result expected from DoModal.
    for (int button : {IDOK, IDCANCEL})
    {
        CAvatarWarningDlg dlg(NULL);
        CModalDriver driver([&] {
            if (!dlg.IsWindow())
                return true;
            ::SendMessageW(::GetDlgItem(dlg.m_hWnd, button), BM_CLICK, 0, 0);
            return false;
        });
        EXPECT_EQ(dlg.DoModal(), button);
    }
}

TEST_F(SmallDialogsTest, EffectBrowseDialogShowsItsTextAndTheSiteLinkWithItsTemplate)
{
    CString filter = L"Effect package (*.vqp)|*.vqp||";
    // The ids 357 and 618 are the title and the text that the checks at the end look up again.
    CBrowseEffectDlg dlg(IDD_BROWSE_EFFECT, 357, 618, filter, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY |
                                                                      OFN_ENABLETEMPLATE);
    std::wstring title, text, link;
    CModalDriver driver([&] {
        if (!dlg.IsWindow())
            return true;
        // An Explorer-style file dialog hosts the template as a child window, so the title belongs
        // to the parent while the text and the link are found in dlg itself.
        HWND top = ::GetParent(dlg.m_hWnd);
        title = WindowText(top);
        text = WindowText(::GetDlgItem(dlg.m_hWnd, IDC_BROWSE_EFFECT_TEXT));
        link = WindowText(::GetDlgItem(dlg.m_hWnd, IDC_BROWSE_EFFECT_LINK));
        SavePng(CaptureWindow(top), L"screenshots\\BrowseEffect.png");
        ::PostMessageW(top, WM_COMMAND, IDCANCEL, 0);
        // The cancel is posted, not sent, so this call returns before the dialog handles it.
        return false;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(title, ResString(357));
    EXPECT_EQ(text, ResString(618));
    EXPECT_EQ(link, STAGEHALL_SITE_URL);
    EXPECT_STREQ(dlg.m_link.GetURL(), STAGEHALL_SITE_URL);
}
