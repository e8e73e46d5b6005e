// The video-site service against the loopback server: the category document
// on port 80, the reachability probe with its 5.5 s bound, a sign-in that
// cannot connect.
#include <gtest/gtest.h>

#include "Program/Sharing/YouTubeService.h"
#include "TestSupport/HttpServer/LoopbackHttpServer.h"
#include "Program/tests/RegistrySandbox.h"

namespace {

const char kDocument[] =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<app:categories xmlns:app='http://www.w3.org/2007/app' xmlns:atom='http://www.w3.org/2005/Atom' "
    "xmlns:yt='urn:yt' fixed='yes' scheme='urn:test:categories'>"
    "<atom:category term='Comedy' label='Comedy'><yt:assignable/></atom:category>"
    "<atom:category term='Music' label='Music'><yt:assignable/></atom:category>"
    "<atom:category term='Shows' label='Shows'/>"
    "</app:categories>";

const WCHAR kProductKey[] = L"Software\\Norvane\\Valdrex Glintor\\1.1";

class ServiceHttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sandbox.IsActive());
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeDataHost", L"127.0.0.1");
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeLoginHost", L"127.0.0.1");
        WriteRawText(HKEY_CURRENT_USER, kProductKey, L"YouTubeCategoryURL", L"urn:test:first-scheme");
        m_service.reset(new CYouTubeService);
        m_service->SetAppName("Vistelle");
    }

    CRegistrySandbox m_sandbox;
    std::unique_ptr<CYouTubeService> m_service;
};

} // namespace

TEST_F(ServiceHttpTest, CategoriesComeFromTheDataHost)
{
    CLoopbackHttpServer server;
    CHttpReply reply;
    reply.strBody = kDocument;
    ASSERT_TRUE(server.Start(80, [&](const CHttpRecord&) { return reply; })) << "port 80 on 127.0.0.1 is taken";
    EXPECT_EQ("urn:test:first-scheme", m_service->GetCategoryScheme());
    ASSERT_TRUE(m_service->FetchCategories());
    EXPECT_EQ("urn:test:categories", m_service->GetCategoryScheme());
    EXPECT_EQ(kDocument, m_service->GetLastReply());
    ASSERT_EQ(2u, m_service->GetCategories().size());
    EXPECT_EQ("Music", m_service->GetCategories().at("Music"));
    ASSERT_TRUE(server.WaitForRecords(1, 10000));
    std::vector<CHttpRecord> records = server.Records();
    EXPECT_EQ("GET", records[0].strMethod);
    EXPECT_EQ("/schemas/2007/categories.cat", records[0].strTarget);
    EXPECT_EQ("Vistelle", records[0].Header("User-Agent"));

    // Without a Content-Length, or with a body that is no category document,
    // the fetch fails and the categories stay.
    reply.bContentLength = false;
    EXPECT_FALSE(m_service->FetchCategories());
    reply.bContentLength = true;
    reply.nStatus = 404;
    reply.strBody = "<html>not found</html>";
    EXPECT_FALSE(m_service->FetchCategories());
    EXPECT_EQ(2u, m_service->GetCategories().size());
    EXPECT_EQ("urn:test:categories", m_service->GetCategoryScheme());
}

TEST_F(ServiceHttpTest, SignInThatCannotConnectLeavesNoToken)
{
    // Nothing listens on 127.0.0.1:443 in the test prefix.
    EXPECT_FALSE(m_service->ClientLogin("me@example.com", "secret"));
    EXPECT_FALSE(m_service->IsLoggedIn());
    EXPECT_STREQ("", m_service->GetUploadUrl());
}

TEST_F(ServiceHttpTest, ProbeAnswersForAnyStatus)
{
    CLoopbackHttpServer server;
    CHttpReply reply;
    reply.nStatus = 404;
    reply.strReason = "Not Found";
    ASSERT_TRUE(server.Start(0, [&](const CHttpRecord&) { return reply; }));
    std::string url = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/";
    EXPECT_TRUE(m_service->IsUrlReachable(url.c_str()));
    ASSERT_TRUE(server.WaitForRecords(1, 10000));
    EXPECT_EQ("Microsoft Internet Explorer", server.Records()[0].Header("User-Agent"));

    // An answer after the first 500 ms wait still counts.
    reply.dwDelayMs = 1200;
    EXPECT_TRUE(m_service->IsUrlReachable(url.c_str()));
}

TEST_F(ServiceHttpTest, ProbeOfAClosedPortFails)
{
    CLoopbackHttpServer server;
    ASSERT_TRUE(server.Start(0, nullptr));
    std::string url = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/";
    server.Stop();
    EXPECT_FALSE(m_service->IsUrlReachable(url.c_str()));
    EXPECT_FALSE(m_service->IsUrlReachable(std::string(300, 'x').c_str()));
}

TEST_F(ServiceHttpTest, ProbeOfASiteThatAnswersTooLateFails)
{
    CLoopbackHttpServer server;
    CHttpReply reply;
    // Wine does not interrupt the probe's blocked call when its handles are
    // closed (Windows does), so the worker ends only when this late answer
    // comes; the probe gave up before and must not count it.
    reply.dwDelayMs = 6500;
    ASSERT_TRUE(server.Start(0, [&](const CHttpRecord&) { return reply; }));
    std::string url = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/";
    DWORD start = GetTickCount();
    EXPECT_FALSE(m_service->IsUrlReachable(url.c_str()));
    DWORD spent = GetTickCount() - start;
    EXPECT_TRUE(server.WaitForRecords(1, 10000));
    EXPECT_GE(spent, 5400u);  // eleven waits of 500 ms before the abort
}
