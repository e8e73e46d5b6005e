// The window layer under the toolkit: message maps, command and notification
// routing, reflection to the child, subclassing, handle look-ups, dialogs
// without templates.
#include <gtest/gtest.h>

#include "Platform/Afx/AfxDialog.h"
#include "Program/Component/tests/ToolkitTestKit.h"

namespace {

const UINT WM_TEST_PING = WM_APP + 7;

// Handlers write their calls down as text, so a test can check with one comparison which handler
// ran, in which order and with which arguments.
class CBaseRecorder : public CWnd
{
public:
    std::vector<std::string> m_calls;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSize(UINT, int cx, int cy) { m_calls.push_back("base size " + std::to_string(cx) + "x" + std::to_string(cy)); }
    LRESULT OnPing(WPARAM wp, LPARAM) { m_calls.push_back("base ping"); return (LRESULT)wp + 1; }
};

BEGIN_MESSAGE_MAP(CBaseRecorder, CWnd)
    ON_WM_SIZE()
    ON_MESSAGE(WM_TEST_PING, OnPing)
END_MESSAGE_MAP()

class CDerivedRecorder : public CBaseRecorder
{
public:
    int m_nDeleted = 0;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnPing(WPARAM wp, LPARAM) { m_calls.push_back("derived ping"); return (LRESULT)wp * 10; }
    void OnCommandA() { m_calls.push_back("command 100"); }
    void OnRange(UINT id) { m_calls.push_back("range " + std::to_string(id)); }
    void OnNotifyX(NMHDR* nm, LRESULT* r) { m_calls.push_back("notify " + std::to_string(nm->code)); *r = 42; }
    void OnKeyDown(UINT ch, UINT, UINT) { m_calls.push_back("key " + std::to_string(ch)); }
};

// WM_TEST_PING appears in both maps and WM_SIZE just in the base's, so the two show an override
// and a fall back to the base map.
BEGIN_MESSAGE_MAP(CDerivedRecorder, CBaseRecorder)
    ON_MESSAGE(WM_TEST_PING, OnPing)
    ON_COMMAND(100, OnCommandA)
    ON_COMMAND_RANGE(200, 210, OnRange)
    ON_NOTIFY(0x1234, 300, OnNotifyX)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// A system edit whose colours its parent's WM_CTLCOLOREDIT hands back to it.
class CReflectingEdit : public CWnd
{
public:
    int m_nReflected = 0;

protected:
    // TRUE means the message is answered and *r is its result, here the brush for the edit's
    // background. A stock brush needs no deletion.
    BOOL OnChildNotify(UINT msg, WPARAM, LPARAM, LRESULT* r) override
    {
        if (msg != WM_CTLCOLOREDIT)
            return FALSE;
        ++m_nReflected;
        *r = (LRESULT)::GetStockObject(BLACK_BRUSH);
        return TRUE;
    }
};

// Has to be created with new, since PostNcDestroy deletes it. The flag belongs to the test and
// outlives the object, so the destructor can still report through it.
class CSelfDeleting : public CWnd
{
public:
    explicit CSelfDeleting(bool* flag) : m_pFlag(flag) {}
    ~CSelfDeleting() override { *m_pFlag = true; }

protected:
    void PostNcDestroy() override { delete this; }
    bool* m_pFlag;
};

TEST(AfxWindow, MessageMapsRouteToTheMostDerivedHandlerAndFallBackToTheBase)
{
    CDerivedRecorder w;
    // A popup without border or caption has a client area as large as the window, so WM_SIZE
    // reports exactly 50x40.
    ASSERT_TRUE(w.CreateEx(0, NULL, L"recorder", WS_POPUP, 0, 0, 50, 40, NULL, NULL));
    ASSERT_FALSE(w.m_calls.empty()); // WM_SIZE of the creation already came through the map
    EXPECT_EQ(w.m_calls[0], "base size 50x40");
    // Drops the entries of the creation, so that the list compared below starts with the ping.
    w.m_calls.clear();
    EXPECT_EQ(CWnd::FromHandlePermanent(w.GetSafeHwnd()), &w);
    EXPECT_EQ(CWnd::FromHandle(w.GetSafeHwnd()), &w);
    // The derived handler gives 4 * 10 = 40; the base handler would have given 5.
    EXPECT_EQ(w.SendMessage(WM_TEST_PING, 4), 40);
    w.SetWindowPos(NULL, 0, 0, 60, 30, SWP_NOMOVE | SWP_NOZORDER);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, 1), 0); // an accelerator: the same command
    w.SendMessage(WM_COMMAND, MAKEWPARAM(205, 0), 0);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(211, 0), 0); // outside the range: nothing
    NMHDR nm = {w.GetSafeHwnd(), 300, 0x1234};
    // The 42 that OnNotifyX puts into *r comes back as the result of SendMessage.
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 300, (LPARAM)&nm), 42);
    w.SendMessage(WM_KEYDOWN, 'A', 0);
    // The notification code 0x1234 is 4660 in decimal and 'A' is 65. The ping leaves no base
    // entry, and command 211 leaves none at all.
    std::vector<std::string> expected = {"derived ping", "base size 60x30", "command 100", "command 100",
                                         "range 205", "notify 4660", "key 65"};
    EXPECT_EQ(w.m_calls, expected);
    w.DestroyWindow();
    EXPECT_EQ(w.GetSafeHwnd(), (HWND)NULL);
}

TEST(AfxWindow, SystemControlsAreSubclassedAndGetTheirParentsMessagesBack)
{
    CDerivedRecorder parent;
    ASSERT_TRUE(parent.CreateEx(0, NULL, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, NULL, NULL));
    CReflectingEdit edit;
    ASSERT_TRUE(edit.CreateEx(0, L"EDIT", L"text", WS_CHILD | WS_VISIBLE, CRect(5, 5, 150, 30), &parent, 7));
    // The look-up by id finds the test's own object, not a temporary one.
    EXPECT_EQ(parent.GetDlgItem(7), &edit);
    // Painting makes the edit ask its parent for colours, and the parent's side hands the question
    // back. Both windows are visible so that there is something to paint; how often the edit asks
    // is left open.
    edit.RedrawWindow();
    EXPECT_GT(edit.m_nReflected, 0);
    CString t;
    edit.GetWindowText(t);
    EXPECT_STREQ(t, L"text"); // the edit still works through its own procedure
    // A window the layer did not make gets a temporary object, the same one each time.
    HWND plain = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, parent.GetSafeHwnd(), (HMENU)8, NULL, NULL);
    CWnd* temp = CWnd::FromHandle(plain);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandle(plain), temp);
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    EXPECT_EQ(temp->GetDlgCtrlID(), 8);
    // Destroying the parent destroys its children too, and the edit's object must notice this and
    // let go of its handle.
    parent.DestroyWindow();
    EXPECT_EQ(edit.GetSafeHwnd(), (HWND)NULL);
}

TEST(AfxWindow, AnObjectMayDeleteItselfAfterItsLastMessage)
{
    bool deleted = false;
    auto* w = new CSelfDeleting(&deleted);
    ASSERT_TRUE(w->CreateEx(0, NULL, L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    // The handle is copied first, because w points to a deleted object once DestroyWindow returns.
    HWND h = w->GetSafeHwnd();
    ::DestroyWindow(h);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(::IsWindow(h));
}

TEST(AfxWindow, DialogWithoutTemplateTakesTheGivenStyleAndRoutesOKAndCancel)
{
    struct CPlain : CDialog
    {
        int ok = 0, init = 0;
        BOOL OnInitDialog() override
        {
            ++init;
            return TRUE;
        }
        // Does not call the base, so the dialog stays open and the same window can take the
        // IDCANCEL below.
        void OnOK() override { ++ok; }
    } dlg;
    // The style has to be set before Create, which uses it to make the window.
    dlg.SetEmptyTemplateStyle(WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW);
    ASSERT_TRUE(dlg.Create(0, NULL));
    EXPECT_EQ(dlg.init, 1);
    EXPECT_TRUE(dlg.GetStyle() & WS_CAPTION);
    EXPECT_TRUE(dlg.GetExStyle() & WS_EX_TOOLWINDOW);
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(dlg.ok, 1);
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0); // the base: hides a modeless dialog
    EXPECT_EQ(dlg.GetModalResult(), IDCANCEL);
    EXPECT_FALSE(dlg.IsWindowVisible());
    // The cancel just hid the dialog, so its window still exists and has to be destroyed here.
    dlg.DestroyWindow();
    // A template id the resource module does not have: the empty template.
    CDialog missing(4242, NULL);
    // No style was set on this dialog, so the WS_POPUP checked next comes from the empty
    // template's own default.
    ASSERT_TRUE(missing.Create(4242, NULL));
    EXPECT_TRUE(missing.GetStyle() & WS_POPUP);
    missing.DestroyWindow();
}

} // namespace
