// The upload wizard as a user drives it: typed sign-in, details and tags, the terms box, the
// upload through the UI-thread proxy to the loopback server (HTTPS through the TLS front door
// on 127.0.0.1:443, the category document on 127.0.0.1:80) and the result.
#include <gtest/gtest.h>

#include <string>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Dialogs/YouTubeSheetDlg.h"
#include "Program/Dialogs/YouTubeStep1.h"
#include "Program/Dialogs/YouTubeStep2.h"
#include "Program/Dialogs/YouTubeStep3.h"
#include "Program/Dialogs/YouTubeStep4.h"
#include "Program/Dialogs/tests/DialogsTestKit.h"
#include "Program/Resource.h"
#include "Program/Sharing/tests/UploadTestKit.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"
#include "TestSupport/HttpServer/LoopbackHttpServer.h"
#include "TestSupport/HttpServer/TlsFrontDoor.h"

namespace {

const WCHAR kProductKey[] = L"Software\\Norvane\\Valdrex Glintor\\1.1";
// Two assignable categories, which is the count the details page has to reach. The driver picks
// none, and the upload then carries Comedy, the first.
const char kCategories[] =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<app:categories xmlns:app='http://www.w3.org/2007/app' xmlns:atom='http://www.w3.org/2005/Atom' "
    "xmlns:yt='urn:yt' fixed='yes' scheme='urn:test:categories'>"
    "<atom:category term='Comedy' label='Comedy'><yt:assignable/></atom:category>"
    "<atom:category term='Music' label='Music'><yt:assignable/></atom:category>"
    "</app:categories>";
// The typed password in narrow characters, for searching the raw stored bytes. Its ampersand,
// space and equals sign all need escaping in a form body.
const char kPassword[] = "p&ss w=rd";

// Replaces the edit's text: everything is selected, a backspace deletes it, and the characters
// follow one by one as WM_CHAR, so the control handles them as typed input. An empty text just
// clears the edit.
void TypeText(HWND edit, const wchar_t* text)
{
    ::SetFocus(edit);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    for (const wchar_t* p = text; *p; ++p)
        ::SendMessageW(edit, WM_CHAR, *p, 0);
}

void ClickCentre(HWND h)
{
    // A client rectangle starts at 0,0, so right and bottom are the width and height: 80 by 24
    // gives the point 40,12.
    RECT rc;
    ::GetClientRect(h, &rc);
    ClickAt(h, rc.right / 2, rc.bottom / 2);
}

// The reply file of the wizard is removed before and after a case.
struct CReplyFileGuard
{
    // A reply left by an earlier run would otherwise pass for the one the success test reads.
    // Deleting a file that is not there simply fails.
    CReplyFileGuard() { DeleteFileW(Path().c_str()); }
    ~CReplyFileGuard() { DeleteFileW(Path().c_str()); }
    static std::wstring Path() { return std::wstring(GetWorkFolder()) + L"\\YouTube.html"; }
};

class WizardTest : public ::testing::Test
{
protected:
    WizardTest() : m_front("/usr/bin/python3", TLS_FRONT_SCRIPT) {}
    void SetUp() override
    {
        ASSERT_TRUE(m_resources.Loaded());
        ASSERT_TRUE(m_registry.IsActive());
        // These values have to be in the registry before the wizard is built, or it would not be
        // directed to the loopback server.
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeLoginHost", L"127.0.0.1");
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeDataHost", L"127.0.0.1");
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeUploadBase", L"https://127.0.0.1");
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeDeveloperKey", L"DEV-key_from-the-setting");
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeSchemaNamespace", L"urn:test:schema");
        // The port is fixed: the TLS front is told to forward to 80 as well.
        ASSERT_TRUE(m_server.Start(80, [this](const CHttpRecord& r) { return Answer(r); }));
        // 300000 bytes, well above the 100000 after which one test has the server drop the
        // connection.
        m_bytes = PatternBytes(300000, 7);
        ASSERT_TRUE(m_folder.Write(L"Capture_20261219.avi", m_bytes));
    }
    // False makes the caller skip its test. Missing host tools do that quietly, while a front that
    // fails to start also records a failure with its error text.
    bool StartFront(bool trust = true)
    {
        // Wine maps the Z: drive to the Unix root, so this finds the host's own programs.
        if (GetFileAttributesW(L"Z:\\usr\\bin\\python3") == INVALID_FILE_ATTRIBUTES ||
            GetFileAttributesW(L"Z:\\usr\\bin\\openssl") == INVALID_FILE_ATTRIBUTES)
            return false;
        // The last argument and the folder go together: the shared certificate is started as
        // trusted, the fixture's own one is not.
        bool ok = trust ? m_front.Start(443, 80, TrustedCertificateFolder().c_str(), true)
                        : m_front.Start(443, 80, m_untrusted.Path().c_str(), false);
        EXPECT_TRUE(ok) << m_front.GetError();
        return ok;
    }
    // One trusted certificate for the whole run of this exe: the prefix's certificate engine
    // keeps the root store it opened first.
    static const std::wstring& TrustedCertificateFolder()
    {
        // Created at the first call and kept until the process ends, so all tests that want trust
        // get the same folder.
        static CScratchFolder s_folder;
        return s_folder.Path();
    }
    // Tells the requests apart by target alone; whatever is neither sign-in nor categories gets
    // the upload's answer.
    CHttpReply Answer(const CHttpRecord& r)
    {
        CHttpReply reply;
        if (r.strTarget == "/youtube/accounts/ClientLogin")
        {
            // The password has to arrive as p%26ss%20w%3Drd, with the space as %20 and not as a
            // plus sign. The closing ampersand means another field has to follow it.
            bool good = r.strBody.find("Passwd=p%26ss%20w%3Drd&") != std::string::npos;
            reply.strBody = good ? "SID=s\nAuth=TOKEN-9\n" : "Error=BadAuthentication\n";
            reply.nStatus = good ? 200 : 403;
            return reply;
        }
        if (r.strTarget == "/schemas/2007/categories.cat")
        {
            reply.strBody = kCategories;
            return reply;
        }
        // Empty except in the test whose server answers with something that is not HTTP.
        reply.strRaw = m_strRawUploadAnswer;
        reply.nStatus = m_nUploadStatus;
        // The body is the same for a failure, so a 500 differs from a success only in its status
        // line.
        reply.strReason = m_nUploadStatus == 201 ? "Created" : "Server Error";
        reply.strBody = "<entry><id>uploaded-video</id></entry>";
        return reply;
    }
    // Runs the whole wizard; what the user would see at the end is kept.
    INT_PTR RunWizard(bool remember)
    {
        CYouTubeSheetDlg sheet(m_folder.File(L"Capture_20261219.avi").c_str(), m_app.GetLayoutMgr(), NULL);
        // Counts the actions done, not the pages: it can be ahead of the active page while the
        // wizard is still working.
        int step = 0;
        // The lambda needs the driver's message list but is passed to the driver's own
        // constructor, so it goes through this pointer. Until that is set, the count is 0.
        CModalDriver* current = nullptr;
        auto driverMessages = [&] { return current ? current->m_messages.size() : 0; };
        CModalDriver driver(
            [&] {
                // Covers the time before the sheet exists and the moments when the active page has
                // no window yet.
                if (!sheet.IsWindow() || !sheet.GetActivePage() || !sheet.GetActivePage()->IsWindow())
                    return true;
                HWND page = sheet.GetActivePage()->m_hWnd;
                HWND next = ::GetDlgItem(sheet.m_hWnd, IDC_YOUTUBE_NEXT);
                // The steps check that their page is active before they act, and return true to
                // wait if it is not. Page indices start at 0, so the details are page 1 and the
                // upload is page 3.
                switch (step)
                {
                case 0:  // sign in
                    m_bBackHiddenOnFirst = !::IsWindowVisible(::GetDlgItem(sheet.m_hWnd, IDC_YOUTUBE_BACK));
                    TypeText(::GetDlgItem(page, IDC_YOUTUBE_STEP1_USER_EDIT), L"me@example.com");
                    TypeText(::GetDlgItem(page, IDC_YOUTUBE_STEP1_PASSWORD_EDIT), L"p&ss w=rd");
                    // The click toggles the box, so this relies on it being clear when the page
                    // opens.
                    if (remember)
                        ClickCentre(::GetDlgItem(page, IDC_YOUTUBE_STEP1_REMEMBER));
                    ClickCentre(next);
                    ++step;
                    return true;
                case 1:  // the details
                    // For a refused sign-in the script ends here: it waits for the message, notes
                    // the page and cancels, without reaching the details.
                    if (m_bExpectSignInFailure)
                    {
                        // The refusal was shown (and answered); the wizard stays on the sign-in.
                        if (driverMessages() == 0)
                            return true;
                        m_nPageAfterRefusal = sheet.GetActiveIndex();
                        ClickCentre(::GetDlgItem(sheet.m_hWnd, IDC_YOUTUBE_CANCEL));
                        return false;
                    }
                    if (sheet.GetActiveIndex() != 1)
                        return true;
                    // The ampersand and the angle brackets have to be escaped in the XML of the
                    // upload.
                    TypeText(::GetDlgItem(page, IDC_YOUTUBE_STEP2_TITLE_EDIT), L"Cats & dogs <live>");
                    TypeText(::GetDlgItem(page, IDC_YOUTUBE_STEP2_DESCRIPTION_EDIT), L"Our pets");
                    TypeText(::GetDlgItem(page, IDC_YOUTUBE_STEP2_TAGS_EDIT), L"  cat  dog ");
                    // Read on the details page, because the sheet and its pages are gone once
                    // RunWizard returns.
                    m_nCategories = sheet.m_pStep2->m_nCategoryCount;
                    ClickCentre(::GetDlgItem(page, IDC_YOUTUBE_STEP2_PRIVATE));
                    ClickCentre(next);
                    ++step;
                    return true;
                case 2:  // the terms
                    if (sheet.GetActiveIndex() != 2)
                        return true;
                    // Has to be read before the click on the terms box, which enables Next.
                    m_bNextOffBeforeTerms = !::IsWindowEnabled(next);
                    ClickCentre(::GetDlgItem(page, IDC_YOUTUBE_STEP3_AGREE));
                    ClickCentre(next);
                    ++step;
                    return true;
                case 3:  // start the upload
                    if (sheet.GetActiveIndex() != 3)
                        return true;
                    // On the last page the same Next button starts the upload, so its label is
                    // read before the click.
                    m_strStartText = WindowText(next);
                    ClickCentre(next);
                    // Read straight after the click, while the upload is running; the flag being
                    // off is what shows that closing is blocked.
                    m_bUploadingClosed = !sheet.m_pStep4->m_bAllowCancel;
                    // This cancel comes right after the start; the one for a stalled server waits
                    // for step 4.
                    if (m_bCancelUpload)
                        ClickCentre(::GetDlgItem(sheet.m_hWnd, IDC_YOUTUBE_CANCEL));
                    ++step;
                    return true;
                case 4:  // wait for the result, then Enter closes the wizard
                    // Asked again on each call until there is an id, and kept because the page
                    // cannot be asked after the wizard has closed.
                    if (!m_dwWorker)
                        m_dwWorker = sheet.m_pStep4->GetUploadThreadId();
                    // A wait of 0 only polls, so the UI thread is not held up. m_bCancelSent
                    // limits it to one click, as this step runs many times.
                    if (m_bCancelOnStall && !m_bCancelSent && m_server.WaitForStall(0))
                    {
                        ClickCentre(::GetDlgItem(sheet.m_hWnd, IDC_YOUTUBE_CANCEL));
                        m_bCancelSent = true;
                    }
                    // Set after a failure or a cancel as well, so every upload test gets past this
                    // point; IsSucceeded tells the outcomes apart.
                    if (!sheet.m_bFinished)
                        return true;
                    m_strResult = WindowText(::GetDlgItem(page, IDS_YOUTUBE_STEP4_RESULT));
                    m_bSucceeded = sheet.m_pStep4->IsSucceeded();
                    ::RedrawWindow(sheet.m_hWnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                    // The repaint just before draws pending changes at once, so the picture shows
                    // the result and not an older state.
                    m_shot = CaptureWindow(sheet.m_hWnd);
                    // Enter on the page (the dialog manager's IDOK) closes the finished wizard.
                    ::PostMessageW(page, WM_COMMAND, IDOK, 0);
                    ++step;
                    return true;
                // Keeps the driver waiting until the sheet closes. If Enter did not close it, the
                // driver would run into its time limit and the check after DoModal would fail.
                case 5:
                    return true;
                }
                return false;
            },
            60000);
        // Has to come before DoModal, which is where the lambda starts to see windows.
        current = &driver;
        INT_PTR result = sheet.DoModal();
        EXPECT_FALSE(driver.TimedOut()) << "at step " << step;
        // Copied because the driver ends with this method.
        m_messages = driver.m_messages;
        return result;
    }
    // Gives the first POST to a user's feed, or null when none was recorded. The pointer goes into
    // m_records and is valid only while that vector is unchanged.
    const CHttpRecord* Upload() const
    {
        for (const CHttpRecord& r : m_records)
            if (r.strMethod == "POST" && r.strTarget.find("/feeds/users/") == 0)
                return &r;
        return nullptr;
    }

    CRegistrySandbox m_registry;
    CResourceModuleGuard m_resources;
    CTestAppServices m_app;
    CReplyFileGuard m_reply;
    CScratchFolder m_folder;
    CScratchFolder m_untrusted;  // a certificate of its own, never trusted
    CLoopbackHttpServer m_server;
    CTlsFrontDoor m_front;
    std::string m_bytes;
    // This and the members for the raw answer, the cancels and the expected refusal shape a case
    // and have to be set before RunWizard.
    int m_nUploadStatus = 201;
    std::string m_strRawUploadAnswer;
    bool m_bCancelUpload = false;
    bool m_bCancelOnStall = false, m_bCancelSent = false;
    DWORD m_dwWorker = 0;
    bool m_bExpectSignInFailure = false;
    // Stays -1 when no refusal was seen, so it cannot be mistaken for page 0, the sign-in.
    int m_nPageAfterRefusal = -1;
    std::vector<CHttpRecord> m_records;
    bool m_bBackHiddenOnFirst = false, m_bNextOffBeforeTerms = false, m_bUploadingClosed = false;
    bool m_bSucceeded = false;
    int m_nCategories = 0;
    std::wstring m_strStartText, m_strResult;
    WindowPicture m_shot;
    std::vector<std::wstring> m_messages;
};

} // namespace

TEST_F(WizardTest, UploadsTheVideoWithItsDetailsAndShowsSuccess)
{
    if (!StartFront())
        GTEST_SKIP() << "no /usr/bin/python3 or /usr/bin/openssl on the host";
    // A finished wizard also closes with IDCANCEL, so the result says nothing about success;
    // m_bSucceeded and the result text do.
    EXPECT_EQ(RunWizard(true), IDCANCEL);
    // A message box the driver had to answer would be listed here, and its text is printed on
    // failure.
    EXPECT_TRUE(m_messages.empty()) << (m_messages.empty() ? "" : std::string(m_messages[0].begin(), m_messages[0].end()));
    m_records = m_server.Records();
    EXPECT_TRUE(m_bBackHiddenOnFirst);
    EXPECT_TRUE(m_bNextOffBeforeTerms);
    EXPECT_EQ(m_nCategories, 2);
    EXPECT_EQ(m_strStartText, ResString(604));
    EXPECT_TRUE(m_bUploadingClosed);
    EXPECT_TRUE(m_bSucceeded);
    EXPECT_EQ(m_strResult, ResString(447));
    EXPECT_TRUE(MatchesReferencePicture(m_shot, L"YouTubeWizard_Done.png"));

    const CHttpRecord* up = Upload();
    ASSERT_TRUE(up);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(up->strTarget.rfind("/feeds/users/me@example.com/uploads?client=", 0), 0u) << up->strTarget;
    EXPECT_EQ(up->Header("Authorization"), "GoogleLogin auth=TOKEN-9");
    size_t title = up->strBody.find("<media:title");
    ASSERT_NE(title, std::string::npos);
    // Cut from the opening tag up to the closing one, which is left out of the comparison.
    EXPECT_EQ(up->strBody.substr(title, up->strBody.find("</media:title>", title) - title),
              "<media:title type=\"plain\">Cats &amp; dogs &lt;live&gt;");
    // The typed tags were "  cat  dog ": the outer spaces are dropped and each of the two inner
    // ones becomes a comma.
    EXPECT_NE(up->strBody.find("<media:keywords>cat,,dog</media:keywords>"), std::string::npos);
    EXPECT_NE(up->strBody.find("<yt:private/>"), std::string::npos);
    EXPECT_NE(up->strBody.find(">Comedy</media:category>"), std::string::npos);
    EXPECT_NE(up->strBody.find(m_bytes), std::string::npos) << "the file's bytes unchanged";

    // The reply is saved; the remembered password is stored protected only.
    std::string reply;
    HANDLE f = CreateFileW(CReplyFileGuard::Path().c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    char buf[256];
    DWORD read = 0;
    while (ReadFile(f, buf, sizeof(buf), &read, NULL) && read)
        reply.append(buf, read);
    CloseHandle(f);
    EXPECT_EQ(reply, "<entry><id>uploaded-video</id></entry>");
    BOOL remember = FALSE;
    GetPrefFlag(&remember, L"IsRemeberYouTubeInfo", FALSE);
    EXPECT_TRUE(remember);
    // The getters give back the plain text, which shows that the stored form can be turned back
    // into the password.
    CString user, password;
    GetYouTubeUserName(user);
    GetYouTubePassword(password);
    EXPECT_STREQ(user, L"me@example.com");
    EXPECT_STREQ(password, L"p&ss w=rd");
    BYTE raw[4096];
    DWORD type = 0, cb = sizeof(raw);
    // Reads the value past the getter, with any type allowed, to see what is really in the
    // registry.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kProductKey, L"YouTubePassword", RRF_RT_ANY, &type, raw, &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    std::string stored((const char*)raw, cb);
    EXPECT_EQ(stored.find(kPassword), std::string::npos);
}

TEST_F(WizardTest, AFailedUploadIsShownAsFailure)
{
    if (!StartFront())
        GTEST_SKIP() << "no /usr/bin/python3 or /usr/bin/openssl on the host";
    m_nUploadStatus = 500;
    EXPECT_EQ(RunWizard(false), IDCANCEL);
    EXPECT_FALSE(m_bSucceeded);
    EXPECT_EQ(m_strResult, ResString(612));
    // Not remembered: both values empty.
    CString user, password;
    GetYouTubeUserName(user);
    GetYouTubePassword(password);
    EXPECT_STREQ(user, L"");
    EXPECT_STREQ(password, L"");
}

TEST_F(WizardTest, TheServerDroppingTheConnectionMidUploadIsAFailure)
{
    if (!StartFront())
        GTEST_SKIP() << "no /usr/bin/python3 or /usr/bin/openssl on the host";
    // The video has 300000 bytes, so the connection breaks while the body is still being sent.
    m_server.SetDropAfterBodyBytes(100000);
    EXPECT_EQ(RunWizard(false), IDCANCEL);
    EXPECT_FALSE(m_bSucceeded);
    EXPECT_EQ(m_strResult, ResString(612));
}

TEST_F(WizardTest, CancelStopsARunningUploadAndTheWizardStaysUntilItEnded)
{
    if (!StartFront())
        GTEST_SKIP() << "no /usr/bin/python3 or /usr/bin/openssl on the host";
    // Replaces the small file of SetUp with 8 MiB, so that the upload is still running when the
    // cancel arrives.
    m_bytes = PatternBytes(8 * 1024 * 1024, 3);
    ASSERT_TRUE(m_folder.Write(L"Capture_20261219.avi", m_bytes));
    m_bCancelUpload = true;
    EXPECT_EQ(RunWizard(false), IDCANCEL);
    EXPECT_FALSE(m_bSucceeded);
    EXPECT_EQ(m_strResult, ResString(612));
    m_records = m_server.Records();
    const CHttpRecord* up = Upload();
    // The cancel can come before the server has recorded a request, so none at all is accepted
    // too; one that was recorded has to be incomplete.
    if (up)
    {
        EXPECT_FALSE(up->bComplete) << "the request was not ended";
    }
}

TEST_F(WizardTest, ACertificateThatDoesNotCheckIsARefusedSignIn)
{
    if (!StartFront(false))
        GTEST_SKIP() << "no /usr/bin/python3 or /usr/bin/openssl on the host";
    m_bExpectSignInFailure = true;
    // The remember box is ticked, so the empty user name below shows that a refused sign-in stores
    // nothing.
    EXPECT_EQ(RunWizard(true), IDCANCEL);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], ResString(424));
    EXPECT_EQ(m_nPageAfterRefusal, 0);
    EXPECT_EQ(m_server.RecordCount(), 0u);  // nothing passed the handshake
    CString user;
    GetYouTubeUserName(user);
    EXPECT_STREQ(user, L"");  // nothing stored
}

TEST_F(WizardTest, CancelEndsAnUploadToAStalledServer)
{
    if (!StartFront())
        GTEST_SKIP() << "no /usr/bin/python3 or /usr/bin/openssl on the host";
    // Closing the request ends a write blocked on the full connection at once on Windows; Wine 8
    // ends it only at the connection's send time-out, so the case gives the upload a short one.
    WriteRawDword(HKEY_CURRENT_USER, kProductKey, L"YouTubeUploadStallTimeout", 4000);
    // The server stops reading after 200000 bytes, and 24 MiB is more than the connection's
    // buffers take up, so the worker's write blocks.
    m_server.SetStallAfterBodyBytes(200000);
    m_bytes = PatternBytes(24 * 1024 * 1024, 5);
    ASSERT_TRUE(m_folder.Write(L"Capture_20261219.avi", m_bytes));
    m_bCancelOnStall = true;
    EXPECT_EQ(RunWizard(false), IDCANCEL);
    EXPECT_TRUE(m_bCancelSent);
    EXPECT_FALSE(m_bSucceeded);
    EXPECT_EQ(m_strResult, ResString(612));
    // The worker is gone with the wizard.
    ASSERT_NE(m_dwWorker, 0u);
    // A null handle means the thread is gone altogether, which counts as ended.
    HANDLE worker = OpenThread(SYNCHRONIZE, FALSE, m_dwWorker);
    if (worker)
    {
        // No waiting: the thread has to have ended by the time the wizard closed.
        EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0);
        CloseHandle(worker);
    }
}

TEST_F(WizardTest, AnAnswerThatIsNoHttpIsShownAsFailure)
{
    if (!StartFront())
        GTEST_SKIP() << "no /usr/bin/python3 or /usr/bin/openssl on the host";
    // The upload itself goes through here; only the answer fails, having no HTTP status line.
    m_strRawUploadAnswer = "garbage here\r\n\r\n";
    EXPECT_EQ(RunWizard(false), IDCANCEL);
    EXPECT_FALSE(m_bSucceeded);
    EXPECT_EQ(m_strResult, ResString(612));
}
