// The add-on offers and the About box over a real update check: the update component fetches the
// description from the loopback server, the offers dialog fetches the posters from it.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <memory>
#include <string>
#include <vector>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Dialogs/AboutDlg.h"
#include "Program/Dialogs/PosterDownload.h"
#include "Program/Dialogs/UpgradeDlg.h"
#include "Program/Dialogs/tests/DialogsTestKit.h"
#include "Program/Update/UpdateChecker.h"
#include "Program/tests/RegistrySandbox.h"
#include "TestSupport/HttpServer/LoopbackHttpServer.h"

namespace {

// Removes the poster folder's files before and after a case.
struct CPosterFolderGuard
{
    // Clearing on entry as well as on exit matters because the offers case compares the folder's
    // whole listing with exact names: a file left by an aborted run would make that comparison
    // fail.
    CPosterFolderGuard() { Clear(); }
    ~CPosterFolderGuard() { Clear(); }
    void Clear()
    {
        std::wstring folder = GetPosterFolder().GetString();
        for (const std::wstring& f : FilesIn(folder))
            DeleteFileW((folder + L"\\" + f).c_str());
    }
};

// RecordOpen is a free function with no object to write to, so what it is handed is kept in a
// global. SetUp empties it, otherwise one case would count another's links.
std::vector<std::pair<HWND, std::wstring>> g_opened;
// Takes the place of the real link opener: it notes the owner window and the address, starts no
// browser, and reports success to the dialog.
BOOL RecordOpen(HWND owner, LPCWSTR link)
{
    g_opened.push_back({owner, link});
    return TRUE;
}

// The members are built in the order of declaration and destroyed in reverse, so m_registry is set
// up before everything else and goes last. A case starts with CheckWith, which runs the server and
// the checker, and builds its dialog on the finished check.
class OffersAboutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs. It copes with
        // that: resetting an empty m_checker does nothing.
        ASSERT_TRUE(m_resources.Loaded()) << "the shipped resource DLL";
        g_opened.clear();
        CUpgradeDlg::SetLinkOpener(RecordOpen);
    }
    void TearDown() override
    {
        CUpgradeDlg::SetLinkOpener(NULL);
        // The checker goes first, while the server it was pointed at and the m_owner window whose
        // handle it was given both still exist.
        m_checker.reset();
        m_server.Stop();
    }
    // The server is started on port 0 and its real port is read back from it, so this gives a
    // usable address after CheckWith has started the server, not before.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_server.GetPort()); }
    // Serves the description (with "{base}" replaced) and the posters; runs one check to its end.
    void CheckWith(const std::string& description)
    {
        // The request handler reads this member for each description request, so it has to be set
        // before the server starts.
        m_description = description;
        ASSERT_TRUE(m_server.Start(0, [this](const CHttpRecord& r) {
            // rfind with position 0 is a prefix test. A poster's second colour value comes from
            // the length of its path: /posters/pack.bmp has 17 characters, 17 % 6 is 5, which
            // gives 200, while /posters/poster.bmp has 19, which gives 40. Different posters can
            // so be told apart in the picture.
            CHttpReply reply;
            if (r.strTarget.rfind("/plaxor/", 0) == 0)
            {
                std::string text = m_description;
                // Each pass searches from the start again. The loop ends because the inserted
                // address does not contain "{base}" itself; 6 is the length of that mark.
                for (size_t at; (at = text.find("{base}")) != std::string::npos;)
                    text.replace(at, 6, Base());
                reply.strBody = text;
            }
            else if (r.strTarget.rfind("/posters/", 0) == 0)
                reply.strBody = SolidBitmapFile(230, (BYTE)(40 * (r.strTarget.size() % 6)), 60);
            else if (r.strTarget == "/missing.bmp")
            {
                // The error still carries a body, so a download that ignored the status would save
                // this page as a poster.
                reply.nStatus = 404;
                reply.strReason = "Not Found";
                reply.strBody = "<html>not here</html>";
            }
            else if (r.strTarget == "/huge.bmp")
                reply.headers.push_back({"Content-Length", "4294967295"}), reply.bContentLength = false,
                    reply.strBody = "BM";
            else if (r.strTarget == "/stall.bmp")
                reply.bHold = true, reply.dwHoldMs = 30000;
            else
                reply.nStatus = 404, reply.strReason = "Not Found";
            // Two of the branches above answer badly rather than with an error: /huge.bmp
            // announces 4294967295 bytes, the largest 32-bit number, over a body of two, and
            // /stall.bmp asks for the reply to be held for 30000 ms.
            return reply;
        }));
        // The port can differ from run to run, so the address is written to the registry once the
        // server is up and before the checker is created.
        HKEY key = NULL;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Norvane\\Plaxor", 0, NULL, 0, KEY_SET_VALUE, NULL, &key,
                                  NULL),
                  ERROR_SUCCESS);
        std::wstring url = L"http://127.0.0.1:" + std::to_wstring(m_server.GetPort()) + L"/plaxor/description.txt";
        // The size of a REG_SZ value is given in bytes and includes the terminating null, hence
        // one more character and two bytes for each.
        RegSetValueExW(key, L"UpdateUrl", 0, REG_SZ, (const BYTE*)url.c_str(), (DWORD)((url.size() + 1) * 2));
        RegCloseKey(key);
        // The relative part is appended without a separator, so the folder from GetExeFolder has
        // to end in a backslash.
        std::wstring dll = std::wstring(GetExeFolder()) + L"..\\bin\\Zumbra\\Plaxor.dll";
        m_checker.reset(new CUpdateChecker(m_owner.GetSafeHwnd(), dll.c_str()));
        ASSERT_TRUE(m_checker->Start());
        // The wait pumps messages in slices of 20 so that this thread's windows, m_owner among
        // them, keep getting theirs. It gives up after 60000 ms; the unsigned subtraction stays
        // right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
        DWORD start = GetTickCount();
        while (!m_checker->IsCheckDone() && GetTickCount() - start < 60000)
            PumpMessages(20);
        // The loop also ends on the time limit, so this tells a finished check from one that ran
        // out of time.
        ASSERT_TRUE(m_checker->IsCheckDone());
    }
    size_t Requests(const std::string& target) const
    {
        // The comparison adds 0 or 1. It is an exact match on the whole target, so the same path
        // with a query would not be counted.
        size_t n = 0;
        for (const CHttpRecord& r : m_server.Records())
            n += r.strTarget == target;
        return n;
    }

    CRegistrySandbox m_registry;
    CResourceModuleGuard m_resources;
    CTestAppServices m_app;
    CPosterFolderGuard m_posters;
    CLoopbackHttpServer m_server;
    std::string m_description;
    // A popup without WS_VISIBLE, so it stays off the screen and serves as a window handle for the
    // checker. The window is destroyed in this class's own destructor, while the object is still a
    // complete COwner.
    struct COwner : CWnd
    {
        COwner() { CreateEx(0, NULL, L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL); }
        ~COwner() override { DestroyWindow(); }
    } m_owner;
    // Declared last, so it would be destroyed before the server and the owner window even without
    // the reset in TearDown.
    std::unique_ptr<CUpdateChecker> m_checker;
};

// Sections may repeat, and each [4000] or [5000] block is an entry of its own. In the offers, keys
// ending in 10 come out as the title, 07 as the text, 08 as the link and 06 as the poster. The
// cases depend on details here: two entries share pack.bmp, two links are no web addresses, one
// poster name contains backslashes and one poster is missing on the server. Changing the order or
// the number of entries changes the expected lists below.
const char kOffers[] =
    "[3000]\r\n3001=Normal\r\n3002=1.1.1000\r\n3008={base}/update\r\n3010=Vistelle 1.1.1000\r\n"
    "3007=The newest Vistelle\r\n3006={base}/posters/poster.bmp\r\n"
    "[4000]\r\n4001=Emotion Pack\r\n4008={base}/emotion1\r\n4007=Emotions one\r\n4006={base}/posters/pack.bmp\r\n"
    "[4000]\r\n4001=Emotion Pack\r\n4008=C:\\windows\\system32\\calc.exe\r\n4007=Emotions two\r\n"
    "4006={base}/posters/pack.bmp\r\n"
    "[4000]\r\n4001=Emotion Pack\r\n4008=file:///C:/boot.ini\r\n4007=Emotions three\r\n4006={base}/posters/noext\r\n"
    "[4000]\r\n4001=Stagehall Pack\r\n4008={base}/stagehall\r\n4007=Stagehall\r\n4006={base}/posters/maker.bmp\r\n"
    "[4000]\r\n4001=Frame Pack\r\n4008={base}/frames\r\n4007=Frames with a bad poster\r\n"
    "4006={base}/posters/..\\..\\evil.bmp\r\n"
    "[2000]\r\n2002=2.0.0\r\n2008={base}/offer\r\n2010=Special offer\r\n2007=Only this week\r\n"
    "2006={base}/missing.bmp\r\n"
    "[5000]\r\n5001=Banner\r\n5007={base}/banner1.html\r\n"
    "[5000]\r\n5001=Banner\r\n5007={base}/banner2.html\r\n"
    "[5000]\r\n5001=RunText\r\n5007={base}/run1.html\r\n"
    "[5000]\r\n5001=RunText\r\n5007={base}/run2.html\r\n";

// Reduces the offers to their texts, so that content and order can be compared in a single check.
std::vector<std::wstring> Texts(const std::vector<UPGRADE_OFFER>& offers)
{
    std::vector<std::wstring> out;
    for (const UPGRADE_OFFER& o : offers)
        out.push_back(o.strText.GetString());
    return out;
}

} // namespace

TEST(PosterNames, OnlyPlainNamesAreTaken)
{
    // The name is what follows the last slash, without query and fragment: "poster.png?size=2#top"
    // gives "poster.png". Refused are names that could lead out of the folder or to something else
    // than a plain file: dots, backslashes even when written as %5c, a colon, a wildcard, and the
    // Windows device names CON and LPT1, the latter even with an extension. A text without a slash
    // has no name to take.
    struct Case
    {
        const wchar_t* url;
        const wchar_t* name;  // NULL: refused
    } cases[] = {
        {L"http://host/a/poster.png", L"poster.png"},
        {L"http://host/a/poster.png?size=2#top", L"poster.png"},
        {L"http://host/noext", L"noext"},
        {L"http://host/a/..", NULL},
        {L"http://host/a/../", NULL},
        {L"http://host/a/..\\..\\x.png", NULL},
        {L"http://host/a/x\\y.png", NULL},
        {L"http://host/a/c:x.png", NULL},
        {L"http://host/a/x%5c..%5cy.png", NULL},
        {L"http://host/a/CON", NULL},
        {L"http://host/a/lpt1.png", NULL},
        {L"http://host/a/x*.png", NULL},
        {L"http://host/a/", NULL},
        {L"", NULL},
        {L"no-slash.png", NULL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        CString name;
        // The result is compared with a bool, so success has to be exactly 1, not just nonzero. A
        // refusal must also leave the name empty.
        EXPECT_EQ(GetPosterFileName(c.url, name), c.name != NULL);
        EXPECT_STREQ(name, c.name ? c.name : L"");
    }
}

TEST(AboutVersionLine, BuildNumberAndDeviceLabel)
{
    struct Case
    {
        const wchar_t *version, *build, *device, *line;
    } cases[] = {
        {L"1.2.3.4", L"567", L"Panel", L"1.2.3.567"},
        {L"1.2.3.4", L"", L"Panel", L"1.2.3.4"},
        {L"7", L"567", L"Panel", L"567"},
        {L"1.2.3.4", L"567", L"Webcam X", L"1.2.3.567(Webcam X)"},
        {L"1.2.3.4", L"", L"panel", L"1.2.3.4(panel)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CAboutDlg::ComposeVersionLine(c.version, c.build, c.device), c.line) << c.version << c.device;
    // Local files, resource pages, scripts and network shares are refused as pages to show.
    for (const wchar_t* bad : {L"file:///C:/x.html", L"res://shdoclg.dll/x", L"javascript:alert(1)", L"\\\\server\\x"})
        EXPECT_FALSE(CAboutDlg::IsShowableUrl(bad)) << bad;
    EXPECT_TRUE(CAboutDlg::IsShowableUrl(L"https://example.invalid/banner.html"));
}

TEST_F(OffersAboutTest, OffersListTheEntriesInOrderWithTheirDownloadedPosters)
{
    CheckWith(kOffers);
    // Held by pointer so that the case can delete the object before it ends and look at what is
    // left in the folder. The posters are already downloaded by the constructor: the file checks
    // below run before any window is created.
    std::unique_ptr<CUpgradeDlg> dlg(new CUpgradeDlg(m_checker.get(), m_app.GetLayoutMgr(), NULL));
    EXPECT_TRUE(dlg->HasOffers());
    // The update first, then each pack's entries from the last one.
    EXPECT_EQ(Texts(dlg->GetOffers(1)), (std::vector<std::wstring>{L"The newest Vistelle", L"Emotions three",
                                                                     L"Emotions two", L"Emotions one",
                                                                     L"Frames with a bad poster"}));
    EXPECT_EQ(Texts(dlg->GetOffers(3)), (std::vector<std::wstring>{L"Stagehall"}));
    EXPECT_EQ(Texts(dlg->GetOffers(2)), (std::vector<std::wstring>{L"Only this week"}));
    EXPECT_STREQ(dlg->GetOffers(1)[0].strTitle, L"Vistelle 1.1.1000");
    // The packs have no title key in the description, which gives an empty title and not a missing
    // entry.
    EXPECT_STREQ(dlg->GetOffers(1)[1].strTitle, L"");

    // Saved under unique names in the program's own folder, nothing in the root of the drive.
    std::wstring folder = GetPosterFolder().GetString();
    auto files = FilesIn(folder);
    // Sorted so that the check does not depend on the order in which the folder is listed.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"maker.bmp", L"noext", L"pack.bmp", L"pack_0.bmp", L"poster.bmp"}));
    // Entries are taken from the last one back, so "Emotions two" at index 2 is saved first and
    // gets pack.bmp, and "Emotions one" at index 3 finds the name taken and gets pack_0.bmp.
    EXPECT_STREQ(dlg->GetOffers(1)[2].strPosterFile, (folder + L"\\pack.bmp").c_str());
    EXPECT_STREQ(dlg->GetOffers(1)[3].strPosterFile, (folder + L"\\pack_0.bmp").c_str());
    EXPECT_STREQ(dlg->GetOffers(1)[4].strPosterFile, L"");  // a name with path characters is not fetched
    EXPECT_STREQ(dlg->GetOffers(2)[0].strPosterFile, L"");  // an error page is no poster
    // Exactly one request: the poster was really asked for, and the error did not lead to another
    // try.
    EXPECT_EQ(Requests("/missing.bmp"), 1u);
    // This searches for a part of the name in every recorded request, so the refused poster would
    // be noticed in whatever form its path was sent.
    for (const CHttpRecord& r : m_server.Records())
        EXPECT_EQ(r.strTarget.find("evil"), std::string::npos) << r.strTarget;
    EXPECT_FALSE(PathFileExistsW(L"C:\\poster.bmp"));
    EXPECT_FALSE(PathFileExistsW(L"C:\\pack.bmp"));
    EXPECT_FALSE(PathFileExistsW(L"C:\\evil.bmp"));

    ASSERT_TRUE(dlg->Create(207, NULL));
    // The window is placed at a fixed spot and shown without being activated; it has to be visible
    // for the visibility checks, the picture and the clicks that follow.
    dlg->SetWindowPos(NULL, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg->ShowWindow(SW_SHOWNA);
    dlg->RedrawWindow();
    PumpMessages(200);
    CQCaptionListCtrl* list1 = dlg->GetCaptionList(1);
    ASSERT_TRUE(list1);
    // All five entries are listed, including the one without a poster and the two whose links will
    // be refused.
    EXPECT_EQ(list1->GetOfferCount(), 5);
    EXPECT_EQ(dlg->GetCaptionList(2)->GetOfferCount(), 1);
    // The third group does hold an offer, as checked above, but its list is left empty and its tab
    // hidden.
    EXPECT_EQ(dlg->GetCaptionList(3)->GetOfferCount(), 0);
    EXPECT_TRUE(::IsWindowVisible(list1->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(dlg->GetCaptionList(2)->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg->m_hWnd, IDC_UPGRADE_TAB3)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg->m_hWnd, IDC_UPGRADE_ACTIVATE)));
    // Loaded posters are deleted; the maker's own pack's stays until the object goes.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::wstring>{L"maker.bmp"}));
    dlg->RedrawWindow();
    PumpMessages(100);
    EXPECT_TRUE(MatchesReferencePicture(CaptureWindow(dlg->m_hWnd), L"UpgradeDlg_Offers.png"));

    // A click on an entry opens a web address; other addresses are refused.
    RECT item0;
    ListView_GetItemRect(list1->GetList()->GetSafeHwnd(), 0, &item0, LVIR_BOUNDS);
    ClickAt(list1->GetList()->GetSafeHwnd(), item0.left + 100, item0.top + 20);
    PumpMessages(100);
    // This has to stop the case on failure, because the next checks read the first element.
    ASSERT_EQ(g_opened.size(), 1u);
    std::string base = Base();
    // Widening byte by byte is enough here, since the address is plain ASCII.
    EXPECT_EQ(g_opened[0].second, std::wstring(base.begin(), base.end()) + L"/update");
    EXPECT_EQ(g_opened[0].first, dlg->m_hWnd);
    // Rows 1 and 2 are "Emotions three" with a file: address and "Emotions two" with the path of a
    // program. The count staying at 1 shows that neither reached the opener.
    for (int i : {1, 2})
    {
        RECT rc;
        ListView_GetItemRect(list1->GetList()->GetSafeHwnd(), i, &rc, LVIR_BOUNDS);
        ClickAt(list1->GetList()->GetSafeHwnd(), rc.left + 100, rc.top + 20);
        PumpMessages(100);
    }
    EXPECT_EQ(g_opened.size(), 1u);

    // The second tab shows the selected offer.
    HWND tab2 = ::GetDlgItem(dlg->m_hWnd, IDC_UPGRADE_TAB2);
    RECT tabRect;
    ::GetClientRect(tab2, &tabRect);
    ClickAt(tab2, tabRect.right / 2, tabRect.bottom / 2);
    PumpMessages(100);
    EXPECT_TRUE(::IsWindowVisible(dlg->GetCaptionList(2)->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(list1->GetSafeHwnd()));
    dlg->DestroyWindow();
    // Destroying the window is not enough: maker.bmp is tied to the object, so the folder can be
    // empty only after this.
    dlg.reset();
    EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(OffersAboutTest, PostersThatFailLeaveNoFileAndAStallIsBounded)
{
    // This description names no poster, so a file found in the folder at the end can come only
    // from the direct downloads below.
    CheckWith("[3000]\r\n3001=Normal\r\n3002=1.1.1000\r\n3008=x\r\n");
    std::string narrow = Base();
    std::wstring base(narrow.begin(), narrow.end());
    std::wstring folder = GetPosterFolder().GetString();
    // The four ways to fail are an error status, an announced length far beyond the body, a reply
    // that is held back, and a name with path characters. An empty path is the sign of failure in
    // each.
    for (const wchar_t* path : {L"/missing.bmp", L"/huge.bmp", L"/stall.bmp", L"/posters/..\\x.bmp"})
    {
        SCOPED_TRACE(path);
        EXPECT_STREQ(DownloadPosterToFile((base + path).c_str(), folder.c_str()), L"");
    }
    // Other schemes are refused even when the name at the end would be acceptable.
    EXPECT_STREQ(DownloadPosterToFile(L"ftp://127.0.0.1/posters/a.bmp", folder.c_str()), L"");
    EXPECT_STREQ(DownloadPosterToFile(L"file:///C:/windows/win.ini", folder.c_str()), L"");
    // Covers partial files too: /huge.bmp does send two bytes before it falls short of its length.
    EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(OffersAboutTest, AboutShowsVersionDeviceAndTheDescriptionsPages)
{
    CheckWith(kOffers);
    HKEY info = NULL;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, GetBuildInfoKeyPath(), 0, NULL, 0, KEY_SET_VALUE, NULL, &info, NULL),
              ERROR_SUCCESS);
    // The sizes are in bytes with the terminating null: "567" is 4 characters or 8 bytes, "SR 2"
    // is 5 characters or 10 bytes.
    RegSetValueExW(info, L"DisplayBuildNumber", 0, REG_SZ, (const BYTE*)L"567", 8);
    RegSetValueExW(info, L"SR_No", 0, REG_SZ, (const BYTE*)L"SR 2", 10);
    RegCloseKey(info);
    // The value comes first and the name of the preference second.
    SetPrefString(L"Webcam X", L"Device");

    CAboutDlg dlg(m_checker.get(), m_app.GetLayoutMgr(), TRUE);
    ASSERT_TRUE(dlg.Create(39, NULL));
    dlg.SetWindowPos(NULL, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOWNA);
    PumpMessages(100);
    // The build number has taken the place of the fourth part, and the device follows in brackets
    // because it is not "Panel".
    EXPECT_EQ(WindowText(::GetDlgItem(dlg.m_hWnd, IDS_ABOUT_VERSION)), L"1.1.2.567(Webcam X)");
    EXPECT_EQ(WindowText(::GetDlgItem(dlg.m_hWnd, IDS_ABOUT_SR)), L"SR 2");
    EXPECT_EQ(WindowText(dlg.m_hWnd), ResString(233));
    ASSERT_EQ(dlg.GetBanners().size(), 2u);
    std::string narrow = Base();
    std::wstring base(narrow.begin(), narrow.end());
    // Which of the two banners is shown is not fixed, so either address passes.
    EXPECT_TRUE(dlg.GetBannerUrl() == CString((base + L"/banner1.html").c_str()) ||
                dlg.GetBannerUrl() == CString((base + L"/banner2.html").c_str()));
    // Of two running texts the second is shown.
    EXPECT_STREQ(dlg.GetRunTextUrl(), (base + L"/run2.html").c_str());
    EXPECT_TRUE(dlg.WasNavigated());
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_ABOUT_OFFERS)));
    // Without an HTML engine the views stay plain panels; the timer watches them.
    EXPECT_TRUE(dlg.RunTextView().IsWindowVisible());
    EXPECT_TRUE(dlg.IsTimerRunning());
    dlg.RedrawWindow();
    PumpMessages(100);
    // The views name their random-port pages: the picture is compared below them.
    WindowPicture shot = CaptureWindow(dlg.m_hWnd);
    SavePng(shot, L"screenshots\\AboutDlg_Full.png");
    // The crop starts 150 down, and the height is reduced by the same amount to stay inside the
    // picture.
    EXPECT_TRUE(MatchesReferencePicture(CropPicture(shot, 0, 150, shot.width, shot.height - 150), L"AboutDlg.png"));

    dlg.DestroyWindow();
    // The timer has to end with the window; the object is still alive here and can be asked.
    EXPECT_FALSE(dlg.IsTimerRunning());
}

TEST_F(OffersAboutTest, WithoutConnectForUpdateNoPageLoadsAndOffersAreOff)
{
    CheckWith(kOffers);
    // Switched off after the check has finished, so the description with its banners and offers is
    // there and the empty addresses below come from the preference alone.
    SetPrefFlag(FALSE, L"ConnectForUpdate");
    CAboutDlg dlg(m_checker.get(), m_app.GetLayoutMgr(), TRUE);
    ASSERT_TRUE(dlg.Create(39, NULL));
    PumpMessages(50);
    EXPECT_FALSE(dlg.WasNavigated());
    EXPECT_STREQ(dlg.GetBannerUrl(), L"");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_ABOUT_OFFERS)));
    EXPECT_FALSE(dlg.RunTextView().IsWindowVisible());
    dlg.DestroyWindow();
}

TEST_F(OffersAboutTest, AboutRefusesPagesThatAreNoWebAddresses)
{
    CheckWith("[5000]\r\n5001=Banner\r\n5007=file:///C:/windows/win.ini\r\n"
              "[5000]\r\n5001=RunText\r\n5007=javascript:alert(1)\r\n");
    CAboutDlg dlg(m_checker.get(), m_app.GetLayoutMgr(), FALSE);
    ASSERT_TRUE(dlg.Create(39, NULL));
    PumpMessages(50);
    // The banner is still listed; its address is refused when a page is chosen, which leaves the
    // shown address empty.
    EXPECT_EQ(dlg.GetBanners().size(), 1u);
    EXPECT_STREQ(dlg.GetBannerUrl(), L"");
    EXPECT_STREQ(dlg.GetRunTextUrl(), L"");
    EXPECT_FALSE(dlg.WasNavigated());
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_ABOUT_OFFERS)));
    dlg.DestroyWindow();
}
