// Sign-in over HTTPS and the upload that follows it, through the TLS front
// door on 127.0.0.1:443 with a certificate trusted in the test prefix only.
#include <gtest/gtest.h>

#include "Program/Sharing/UploadJob.h"
#include "Program/Sharing/YouTubeService.h"
#include "Program/Sharing/tests/UploadTestKit.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"
#include "TestSupport/HttpServer/TlsFrontDoor.h"

namespace {

// Without the host tools the HTTPS cases cannot run here: skipped, saying so.
#define GTEST_SKIP_IF_NO_HELPER()                                                      \
    do                                                                                 \
    {                                                                                  \
        if (m_bNoHelper)                                                               \
            GTEST_SKIP() << "no /usr/bin/python3 or /usr/bin/openssl on the host";     \
        FAIL() << "the TLS front door did not start";                                  \
    } while (0)

// The key under HKEY_CURRENT_USER where SetUp puts the hosts, the developer key and the schema
// namespace for the service.
const WCHAR kProductKey[] = L"Software\\Norvane\\Valdrex Glintor\\1.1";
// The exact form expected for the password p&ss w=rd~: the ampersand is sent as %26, the space as
// %20 and not as a plus, the equals sign as %3D and the tilde as %7E. Answer compares the whole
// body with this text, so a change in the encoding or the field order turns a good sign-in into a
// 403.
const char kLoginBody[] = "Email=me%40example.com&Passwd=p%26ss%20w%3Drd%7E&service=youtube&source=Vistelle";

// A request goes from the service to the front door on port 443, from there to the plain loopback
// server, and ends in Answer. SetUp starts the server but not the front door, because each test
// chooses through StartFront whether its certificate is trusted.
class ServiceHttpsTest : public ::testing::Test
{
protected:
    ServiceHttpsTest() : m_front("/usr/bin/python3", TLS_FRONT_SCRIPT) {}

    void SetUp() override
    {
        // Checked before the first write, so that a sandbox that failed stops the test before the
        // settings reach the real registry.
        ASSERT_TRUE(m_sandbox.IsActive());
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeLoginHost", L"127.0.0.1");
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeUploadBase", L"https://127.0.0.1");
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeDeveloperKey", L"DEV-key_from-the-setting");
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeSchemaNamespace", L"urn:test:schema");
        // Port 0 lets the server take a free port. StartFront reads it with GetPort, so the server
        // has to be running first.
        ASSERT_TRUE(m_server.Start(0, [this](const CHttpRecord& r) { return Answer(r); }));
    }

    // One trusted certificate for the whole run of this exe: the prefix's
    // certificate engine keeps the root store it opened first.
    static const std::wstring& TrustedCertificateFolder()
    {
        // Built on the first call and kept until the process ends, so it outlives the fixture of
        // each single test, unlike m_untrusted.
        static CScratchFolder s_folder;
        return s_folder.Path();
    }

    // False has two meanings, told apart by m_bNoHelper: the host lacks a tool, or the front door
    // failed to start. The caller must then run GTEST_SKIP_IF_NO_HELPER, which skips in the first
    // case, fails in the second and leaves the test body either way.
    bool StartFront(bool trust = true)
    {
        // The front door's host helper needs the host's Python and openssl tool.
        if (GetFileAttributesW(L"Z:\\usr\\bin\\python3") == INVALID_FILE_ATTRIBUTES ||
            GetFileAttributesW(L"Z:\\usr\\bin\\openssl") == INVALID_FILE_ATTRIBUTES)
        {
            m_bNoHelper = true;
            return false;
        }
        // The folder and the last argument must agree: the shared folder goes with trust, the
        // fixture's own folder without it.
        bool ok = m_front.Start(443, m_server.GetPort(), trust ? TrustedCertificateFolder().c_str() : m_untrusted.Path().c_str(),
                                trust);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // returns bool.
        EXPECT_TRUE(ok) << m_front.GetError();
        return ok;
    }

    CHttpReply Answer(const CHttpRecord& r)
    {
        CHttpReply reply;
        if (r.strTarget == "/youtube/accounts/ClientLogin")
        {
            // The token comes on the third line, so the service has to search the reply for Auth=.
            // A body that differs in a single byte gets the 403.
            reply.strBody = r.strBody == kLoginBody ? "SID=s1\nLSID=l1\nAuth=TOKEN-123_abc\n" : "Error=BadAuthentication\n";
            reply.nStatus = r.strBody == kLoginBody ? 200 : 403;
            return reply;
        }
        // Any other target counts as an upload and gets 201, whatever its path. The upload test
        // therefore checks the target in the record.
        reply.nStatus = 201;
        reply.strBody = "<entry><id>uploaded</id></entry>";
        return reply;
    }

    CRegistrySandbox m_sandbox;  // the root store addition lands in it too
    CScratchFolder m_untrusted;  // a certificate of its own, never trusted
    bool m_bNoHelper = false;
    CLoopbackHttpServer m_server;
    // Declared last and so destroyed first: the front door goes before the server it forwards to,
    // and the sandbox goes after all the others.
    CTlsFrontDoor m_front;
};

} // namespace

TEST_F(ServiceHttpsTest, SignInGetsTheTokenAndTheUploadUrl)
{
    if (!StartFront())
        GTEST_SKIP_IF_NO_HELPER();
    CYouTubeService service;
    service.SetAppName("Vistelle");
    // The password is given raw; the encoding is the service's work and shows in kLoginBody.
    ASSERT_TRUE(service.ClientLogin("me@example.com", "p&ss w=rd~"));
    EXPECT_TRUE(service.IsLoggedIn());
    EXPECT_STREQ("https://127.0.0.1/feeds/users/me@example.com/uploads", service.GetUploadUrl());
    ASSERT_TRUE(m_server.WaitForRecords(1, 10000));
    CHttpRecord r = m_server.Records()[0];
    EXPECT_EQ("POST", r.strMethod);
    EXPECT_EQ("/youtube/accounts/ClientLogin", r.strTarget);
    EXPECT_EQ("application/x-www-form-urlencoded", r.Header("Content-Type"));
    // The length counts the encoded form, not the raw credentials.
    EXPECT_EQ(std::to_string(strlen(kLoginBody)), r.Header("Content-Length"));
    EXPECT_EQ("Vistelle", r.Header("User-Agent"));
    EXPECT_EQ(kLoginBody, r.strBody);

    // A refused password leaves no token and the earlier upload URL.
    EXPECT_FALSE(service.ClientLogin("me@example.com", "wrong"));
    EXPECT_FALSE(service.IsLoggedIn());
    EXPECT_STREQ("https://127.0.0.1/feeds/users/me@example.com/uploads", service.GetUploadUrl());
}

TEST_F(ServiceHttpsTest, UntrustedCertificateRefusesTheSignIn)
{
    if (!StartFront(false))
        GTEST_SKIP_IF_NO_HELPER();
    CYouTubeService service;
    service.SetAppName("Vistelle");
    // These are credentials that Answer accepts, so the refusal can come from the certificate
    // alone.
    EXPECT_FALSE(service.ClientLogin("me@example.com", "p&ss w=rd~"));
    EXPECT_FALSE(service.IsLoggedIn());
    EXPECT_EQ(0u, m_server.RecordCount());  // nothing passed the handshake
}

TEST_F(ServiceHttpsTest, UploadAfterSignInCarriesTheTokenOverHttps)
{
    if (!StartFront())
        GTEST_SKIP_IF_NO_HELPER();
    CScratchFolder folder;
    std::string bytes = PatternBytes(150000, 21);
    ASSERT_TRUE(folder.Write(L"Capture_20261219.wmv", bytes));
    CYouTubeService service;
    service.SetAppName("Vistelle");
    // The sign-in has to come before the fields are copied: without it the copy holds an empty
    // auth_token.
    ASSERT_TRUE(service.ClientLogin("me@example.com", "p&ss w=rd~"));
    ASSERT_TRUE(service.SetVideoInfo(L"Title", L"Text", L"a,b", L"Comedy", L"private"));

    CUploadRequest request;
    CUploadResponse response;
    ASSERT_TRUE(request.SetUrl(service.GetUploadUrl()));
    EXPECT_TRUE(request.IsSecure());
    // The token, the developer key and the video's texts reach the request as plain fields; the
    // job turns them into headers and the Atom entry.
    for (const auto& field : service.GetFieldCopy())
        request.AddField(field.first, field.second);
    request.AddFile(L"field_uploadfile", folder.File(L"Capture_20261219.wmv").c_str(), L"application/octet-stream");
    CRecordingObserver observer;
    // The job is given pointers to the three objects. Declared after them, it is destroyed before
    // them.
    CUploadJob job(&observer, &request, &response);
    ASSERT_EQ(S_OK, job.Post());
    EXPECT_EQ((DWORD)201, response.dwHttpStatus);
    EXPECT_EQ("<entry><id>uploaded</id></entry>", job.GetReplyBody());

    ASSERT_TRUE(m_server.WaitForRecords(2, 10000));
    // Record 0 is the sign-in, so the upload is record 1, and the wait above asks for two.
    CHttpRecord r = m_server.Records()[1];
    // The client parameter is added when the request is sent. It cannot be part of the URL, since
    // SetUrl refuses a query.
    EXPECT_EQ("/feeds/users/me@example.com/uploads?client=ytapi-norvane-vistelle", r.strTarget);
    EXPECT_EQ("GoogleLogin auth=TOKEN-123_abc", r.Header("Authorization"));
    EXPECT_EQ("key=DEV-key_from-the-setting", r.Header("X-GData-Key"));
    // The namespace comes from the YouTubeSchemaNamespace setting. No category address is set
    // here, so the scheme is taken from the service instead of being spelled out.
    std::string atom =
        "<?xml version=\"1.0\"  encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<entry xmlns=\"http://www.w3.org/2005/Atom\" \txmlns:media=\"http://search.yahoo.com/mrss/\" \txmlns:yt=\"urn:test:schema\">\r\n"
        "\t<media:group>\r\n"
        "\t\t<media:title type=\"plain\">Title</media:title>\r\n"
        "\t\t<media:description type=\"plain\">Text</media:description>\r\n"
        "\t\t<media:category scheme=\"" + service.GetCategoryScheme() + "\">Comedy</media:category>\r\n"
        "\t\t<media:keywords>a,b</media:keywords>\r\n"
        "\t\t<yt:private/>\r\n"
        "\t</media:group>\r\n"
        "</entry>\r\n";
    // The boundary changes with each request and is read back from the recorded one. Comparing
    // inside EXPECT_TRUE keeps a failure from printing two bodies of over 150,000 bytes.
    EXPECT_TRUE(ExpectedBody(BoundaryOf(r), atom, {{"application/octet-stream", bytes}}) == r.strBody);
}

TEST_F(ServiceHttpsTest, UntrustedCertificateFailsTheUpload)
{
    if (!StartFront(false))
        GTEST_SKIP_IF_NO_HELPER();
    CScratchFolder folder;
    ASSERT_TRUE(folder.Write(L"clip.wmv", PatternBytes(50000, 22)));
    CUploadRequest request;
    CUploadResponse response;
    ASSERT_TRUE(request.SetUrl("https://127.0.0.1/feeds/users/me@example.com/uploads"));
    // No sign-in is possible behind this certificate, so the fields are filled by hand.
    request.AddField("client_id", "ytapi-test");
    request.AddField("auth_token", "TOKEN");
    request.AddFile(L"field_uploadfile", folder.File(L"clip.wmv").c_str(), L"application/octet-stream");
    CRecordingObserver observer;
    CUploadJob job(&observer, &request, &response);
    HRESULT hr = job.Post();
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // All bits set means that no HTTP status was received.
    EXPECT_EQ((DWORD)0xFFFFFFFF, response.dwHttpStatus);
    EXPECT_TRUE(observer.m_progress.empty());  // no file byte left before the handshake failed
    EXPECT_EQ(0u, m_server.RecordCount());      // nothing passed the handshake
}
