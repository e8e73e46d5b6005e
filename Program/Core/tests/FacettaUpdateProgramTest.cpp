// The shipped Facetta.exe and its update check: the update component asks a loopback server for
// the description, the frame enables its About and offers buttons when the check has ended, and
// the commands of those buttons open the real About box and add-on offers with what the check
// found. A check that hangs neither opens them nor holds back the exit.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "Program/Core/tests/ProgramValuesGuard.h"
#include "Program/Dialogs/PosterDownload.h"
#include "Program/Dialogs/tests/DialogsTestKit.h"
#include "Program/Update/tests/UpdateTestKit.h"
#include "TestSupport/HttpServer/LoopbackHttpServer.h"

namespace
{
const UINT kOffersButton = 138;
const UINT kAboutButton = 356;
const UINT kTrayAbout = 246;
const UINT kExit = 134;
// Controls of the About box and of the offers dialog.
const UINT kAboutVersion = 231, kAboutSR = 232, kAboutOffers = 217, kAboutClose = 218;
const UINT kOffersTab1 = 222, kOffersCancel = 220;

// An update, two entries of one pack and one of another, and an offer; posters for all but one.
const char kDescription[] =
    "[3000]\r\n3001=Normal\r\n3002=1.1.1000\r\n3008={base}/update\r\n3010=Vistelle 1.1.1000\r\n"
    "3007=The newest Vistelle\r\n3006={base}/posters/update.bmp\r\n"
    "[4000]\r\n4001=Emotion Pack\r\n4008={base}/emotion1\r\n4007=Emotions one\r\n4006={base}/posters/pack.bmp\r\n"
    "[4000]\r\n4001=Emotion Pack\r\n4008={base}/emotion2\r\n4007=Emotions two\r\n4006={base}/posters/pack.bmp\r\n"
    "[4000]\r\n4001=Frame Pack\r\n4008={base}/frames\r\n4007=Frames\r\n"
    "[2000]\r\n2002=2.0.0\r\n2008={base}/offer\r\n2010=Special offer\r\n2007=Only this week\r\n"
    "2006={base}/posters/offer.bmp\r\n"
    "[5000]\r\n5001=RunText\r\n5007={base}/run.html\r\n";

bool IsEnabledControl(HWND window, UINT id)
{
    HWND control = ::GetDlgItem(window, id);
    return control && ::IsWindowEnabled(control);
}

// Posts the command as the frame's or a dialog's button sends it.
void PressButton(HWND window, UINT id)
{
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(window, id));
}

// A visible top-level window of the process that has a control of that id; NULL when none came in time.
HWND WaitForDialogWith(const CFacettaProcess& program, UINT id, DWORD timeoutMs = 20000)
{
    DWORD start = ::GetTickCount();
    do
    {
        for (HWND h : program.Windows())
            if (::IsWindowVisible(h) && ::GetDlgItem(h, id))
                return h;
        ::Sleep(50);
    } while (::GetTickCount() - start < timeoutMs && program.IsRunning());
    return NULL;
}

bool WaitForGone(HWND window, DWORD timeoutMs = 20000)
{
    DWORD start = ::GetTickCount();
    while (::IsWindow(window) && ::IsWindowVisible(window) && ::GetTickCount() - start < timeoutMs)
        ::Sleep(50);
    return !::IsWindow(window) || !::IsWindowVisible(window);
}

// The item counts of the dialog's visible list views.
std::vector<int> VisibleListCounts(HWND dialog)
{
    std::vector<int> counts;
    struct Walk
    {
        static BOOL CALLBACK Child(HWND h, LPARAM lp)
        {
            WCHAR cls[64] = {0};
            ::GetClassNameW(h, cls, 64);
            if (lstrcmpiW(cls, WC_LISTVIEWW) == 0 && ::IsWindowVisible(h))
                ((std::vector<int>*)lp)->push_back((int)::SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
            return TRUE;
        }
    };
    ::EnumChildWindows(dialog, &Walk::Child, (LPARAM)&counts);
    return counts;
}

// A shown dialog's picture once two reads a tenth of a second apart agree: a dialog still
// painting its lists and posters gives half a picture otherwise.
bool CaptureSettledWindow(HWND window, std::vector<DWORD>* pixels)
{
    std::vector<DWORD> previous;
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 10000;)
    {
        if (!CaptureShownWindow(window, pixels))
            return false;
        if (*pixels == previous)
            return true;
        previous = *pixels;
        ::Sleep(100);
    }
    return true;
}

// One program run against the test's own update server, with every value the check and the About
// box read set by the test and put back afterwards: a first run (no "AppRunBefore"), the device
// label, the build number and the SR number, updates allowed.
class FacettaUpdateProgram : public ::testing::Test
{
protected:
    FacettaUpdateProgram()
        : m_plaxor(HKEY_CURRENT_USER, L"Software\\Norvane\\Plaxor"), m_buildInfo(HKEY_LOCAL_MACHINE, GetBuildInfoKeyPath()),
          m_runBeforeMachine(HKEY_LOCAL_MACHINE, GetProductKeyPath(), L"AppRunBefore"), m_runBefore(L"AppRunBefore"),
          m_connect(L"ConnectForUpdate"), m_device(L"Device")
    {
    }
    void SetUp() override
    {
        ::SHDeleteValueW(HKEY_CURRENT_USER, GetProductKeyPath(), L"AppRunBefore");
        SetPrefFlag(TRUE, L"ConnectForUpdate");
        SetPrefString(L"Webcam X", L"Device");
        m_buildInfo.SetString(L"DisplayBuildNumber", L"567");
        m_buildInfo.SetString(L"SR_No", L"SR 2");
    }
    void TearDown() override
    {
        if (m_program.IsRunning())
        {
            ::PostMessageW(m_frame, WM_COMMAND, kExit, 0);
            m_program.WaitForExit(30000);
        }
        m_server.Stop();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_server.GetPort()); }
    std::wstring WideBase() const
    {
        std::string b = Base();
        return std::wstring(b.begin(), b.end());
    }
    // Serves the description ("{base}" replaced by the server's address) and the posters;
    // with hold, description requests are never answered.
    void Serve(const std::string& description, bool hold = false)
    {
        m_description = description;
        ASSERT_TRUE(m_server.Start(0, [this, hold](const CHttpRecord& r) {
            CHttpReply reply;
            if (r.strTarget.rfind("/plaxor/", 0) == 0)
            {
                ::SetEvent(m_asked);
                reply.bHold = hold;
                std::string text = m_description;
                for (size_t at; (at = text.find("{base}")) != std::string::npos;)
                    text.replace(at, 6, Base());
                reply.strBody = text;
            }
            else if (r.strTarget == "/posters/update.bmp")
                reply.strBody = SolidBitmapFile(220, 40, 40);
            else if (r.strTarget == "/posters/pack.bmp")
                reply.strBody = SolidBitmapFile(40, 200, 60);
            else if (r.strTarget == "/posters/offer.bmp")
                reply.strBody = SolidBitmapFile(40, 60, 220);
            else
                reply.nStatus = 404, reply.strReason = "Not Found";
            return reply;
        }));
        m_plaxor.SetString(L"UpdateUrl", WideBase() + L"/plaxor/description.txt");
    }
    HWND StartProgram()
    {
        m_frame = m_program.Start() ? m_program.WaitForFrame() : NULL;
        return m_frame;
    }
    // The check has ended once the frame enables its About button.
    bool WaitForCheckEnd(DWORD timeoutMs = 60000)
    {
        DWORD start = ::GetTickCount();
        while (!IsEnabledControl(m_frame, kAboutButton) && ::GetTickCount() - start < timeoutMs && m_program.IsRunning())
            ::Sleep(50);
        return IsEnabledControl(m_frame, kAboutButton);
    }
    size_t Requests(const std::string& prefix) const
    {
        size_t n = 0;
        for (const CHttpRecord& r : m_server.Records())
            n += r.strTarget.rfind(prefix, 0) == 0;
        return n;
    }
    void ExitProgram()
    {
        PressButton(m_frame, kExit);
        DWORD code = 99;
        ASSERT_TRUE(m_program.WaitForExit(30000, &code));
        EXPECT_EQ(code, 0u);
    }

    CProgramValuesGuard m_values;
    CRegKeyGuard m_plaxor, m_buildInfo;
    CRegValueGuard m_runBeforeMachine;
    CProductValueGuard m_runBefore, m_connect, m_device;
    CLoopbackHttpServer m_server;
    std::string m_description;
    HANDLE m_asked = ::CreateEventW(NULL, TRUE, FALSE, NULL);
    CFacettaProcess m_program;
    HWND m_frame = NULL;

public:
    ~FacettaUpdateProgram() override { ::CloseHandle(m_asked); }
};
} // namespace

TEST_F(FacettaUpdateProgram, TheCheckFindsOffersAndTheButtonsOpenTheAboutBoxAndTheOffers)
{
    Serve(kDescription);
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitForCheckEnd());
    EXPECT_TRUE(IsEnabledControl(m_frame, kOffersButton));
    // One check per run; the first run forces it and marks the run.
    ASSERT_EQ(Requests("/plaxor/"), 1u);
    EXPECT_NE(m_server.Records()[0].strTarget.find("FORCE=1"), std::string::npos);
    BOOL runBefore = FALSE;
    EXPECT_FALSE(GetPrefFlag(&runBefore, L"AppRunBefore", FALSE));
    EXPECT_TRUE(runBefore);
    // The offers dialog was built at the check's end: its posters came then.
    EXPECT_EQ(Requests("/posters/"), 4u);

    PressButton(m_frame, kAboutButton);
    HWND about = WaitForDialogWith(m_program, kAboutVersion);
    ASSERT_TRUE(about);
    EXPECT_EQ(WindowText(::GetDlgItem(about, kAboutVersion)), L"1.567(Webcam X)");
    EXPECT_EQ(WindowText(::GetDlgItem(about, kAboutSR)), L"SR 2");
    EXPECT_TRUE(IsEnabledControl(about, kAboutOffers));
    std::vector<DWORD> pixels;
    RECT rc;
    ::GetWindowRect(about, &rc);
    ASSERT_TRUE(CaptureSettledWindow(about, &pixels));
    WindowPicture shot;
    shot.width = rc.right - rc.left;
    shot.height = rc.bottom - rc.top;
    shot.pixels = pixels;
    SavePng(shot, L"screenshots\\FacettaAboutBox_Full.png");
    // The web views name their random-port pages: the picture is compared below them.
    EXPECT_TRUE(MatchesReferencePicture(CropPicture(shot, 0, 150, shot.width, shot.height - 150), L"FacettaAboutBox.png"));

    // Its offers button ends it and leads to the offers: the update and the packs on the first tab.
    PressButton(about, kAboutOffers);
    HWND offers = WaitForDialogWith(m_program, kOffersTab1);
    ASSERT_TRUE(offers);
    EXPECT_TRUE(WaitForGone(about));
    EXPECT_EQ(VisibleListCounts(offers), (std::vector<int>{4}));
    ::GetWindowRect(offers, &rc);
    ASSERT_TRUE(CaptureSettledWindow(offers, &pixels));
    shot.width = rc.right - rc.left;
    shot.height = rc.bottom - rc.top;
    shot.pixels = pixels;
    EXPECT_TRUE(MatchesReferencePicture(shot, L"FacettaOffersDialog.png"));
    PressButton(offers, kOffersCancel);
    ASSERT_TRUE(WaitForGone(offers));

    // The offers button shows the same offers again; the tray menu's About entry opens the About box.
    PressButton(m_frame, kOffersButton);
    offers = WaitForDialogWith(m_program, kOffersTab1);
    ASSERT_TRUE(offers);
    EXPECT_EQ(VisibleListCounts(offers), (std::vector<int>{4}));
    PressButton(offers, kOffersCancel);
    ASSERT_TRUE(WaitForGone(offers));
    ::PostMessageW(m_frame, WM_COMMAND, kTrayAbout, 0);
    about = WaitForDialogWith(m_program, kAboutVersion);
    ASSERT_TRUE(about);
    PressButton(about, kAboutClose);
    ASSERT_TRUE(WaitForGone(about));
    EXPECT_FALSE(WaitForDialogWith(m_program, kOffersTab1, 0));
    EXPECT_EQ(Requests("/posters/"), 4u);   // fetched once, when the dialog object was built

    ExitProgram();
    // The posters were kept in the program's own folder only, and went with the dialog.
    EXPECT_TRUE(FilesIn(GetPosterFolder().GetString()).empty());
    for (const wchar_t* name : {L"C:\\update.bmp", L"C:\\pack.bmp", L"C:\\offer.bmp"})
        EXPECT_FALSE(::PathFileExistsW(name)) << name;
}

TEST_F(FacettaUpdateProgram, WithoutConnectForUpdateTheAboutBoxLeadsToNoOffers)
{
    SetPrefFlag(FALSE, L"ConnectForUpdate");
    Serve(kDescription);
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitForCheckEnd());
    PressButton(m_frame, kAboutButton);
    HWND about = WaitForDialogWith(m_program, kAboutVersion);
    ASSERT_TRUE(about);
    EXPECT_FALSE(IsEnabledControl(about, kAboutOffers));
    // Its offers command ends it with 217 only through the button, which is off; Close leads nowhere.
    PressButton(about, kAboutClose);
    ASSERT_TRUE(WaitForGone(about));
    EXPECT_FALSE(WaitForDialogWith(m_program, kOffersTab1, 0));
    // No page of the description was asked for.
    EXPECT_EQ(Requests("/run.html"), 0u);
    ExitProgram();
}

TEST_F(FacettaUpdateProgram, ACheckThatHangsOpensNothingAndDoesNotHoldBackTheExit)
{
    Serve(kDescription, true);
    ASSERT_TRUE(StartProgram());
    ASSERT_EQ(::WaitForSingleObject(m_asked, 30000), WAIT_OBJECT_0);
    // While the check runs the About and offers buttons stay off and their commands do nothing:
    // each returns at once, with no window opened.
    EXPECT_FALSE(IsEnabledControl(m_frame, kAboutButton));
    EXPECT_FALSE(IsEnabledControl(m_frame, kOffersButton));
    for (UINT id : {kAboutButton, kTrayAbout, kOffersButton})
    {
        DWORD_PTR r = 0;
        EXPECT_TRUE(::SendMessageTimeoutW(m_frame, WM_COMMAND, id, 0, SMTO_BLOCK, 10000, &r)) << id;
    }
    // The check's message from anyone but the check changes nothing.
    DWORD_PTR r = 0;
    EXPECT_TRUE(::SendMessageTimeoutW(m_frame, 0x9DC, 0, 0, SMTO_BLOCK, 10000, &r));
    EXPECT_FALSE(IsEnabledControl(m_frame, kAboutButton));
    EXPECT_FALSE(IsEnabledControl(m_frame, kOffersButton));
    EXPECT_FALSE(WaitForDialogWith(m_program, kAboutVersion, 0));
    EXPECT_FALSE(WaitForDialogWith(m_program, kOffersTab1, 0));
    // The exit does not wait for the server, which still holds its answer.
    ExitProgram();
    EXPECT_EQ(Requests("/posters/"), 0u);
}
