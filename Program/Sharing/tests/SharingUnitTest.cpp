// Texts of the sharing code: the percent-encoding, the multipart wire texts,
// the chunk rule, the sign-in form and reply, the category document.
#include <gtest/gtest.h>
#include <msxml2.h>

#include <string>

#include "Platform/Com/ComPtr.h"
#include "Program/Sharing/SharingText.h"
#include "Program/Sharing/UploadRequest.h"
#include "Program/Sharing/UploadWire.h"
#include "Program/Sharing/UrlEncoder.h"
#include "Program/Sharing/UrlParts.h"
#include "Program/Sharing/YouTubeService.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"

// Letters, digits, hyphen, dot and underscore stay as they are. The other characters tried here,
// the tilde among them, become a percent sign and two uppercase hex digits. High bytes are encoded
// one at a time, so a two-byte UTF-8 letter would give two escapes.
TEST(UrlEncoder, EncodesReservedControlAndHighBytes)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a&b=c+d", "a%26b%3Dc%2Bd"},
        {"two words", "two%20words"},
        {"Az09-._", "Az09-._"},
        {"~{|}", "%7E%7B%7C%7D"},
        {"\"<>%\\^[]`$,@:;/!#?", "%22%3C%3E%25%5C%5E%5B%5D%60%24%2C%40%3A%3B%2F%21%23%3F"},
        {"\x01\x7F\x80\xE9", "%01%7F%80%E9"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, CUrlEncoder::Encode(c.in)) << c.in;
}

// The port must be the default of the scheme, so https on port 80 is refused although both are
// allowed separately. User names, passwords and queries are refused as well.
TEST(UploadRequest, SetUrlAcceptsOnlyPlainHttpOn80AndHttpsOn443)
{
    struct Case
    {
        const char* url;
        bool ok;
        const char* rebuilt;
    } cases[] = {
        {"http://uploads.example.com/feeds/users/a@b.c/uploads", true, "http://uploads.example.com/feeds/users/a@b.c/uploads"},
        {"http://uploads.example.com:80/x", true, "http://uploads.example.com/x"},
        {"https://uploads.example.com/x", true, "https://uploads.example.com/x"},
        {"http://uploads.example.com:8080/x", false, ""},
        {"https://uploads.example.com:80/x", false, ""},
        {"http://user@uploads.example.com/x", false, ""},
        {"http://user:pw@uploads.example.com/x", false, ""},
        {"http://uploads.example.com/x?query=1", false, ""},
        {"ftp://uploads.example.com/x", false, ""},
        {"not a url", false, ""},
    };
    for (const Case& c : cases)
    {
        CUploadRequest request;
        // Each case starts from a good URL, so that a refusal can be seen to keep the old one.
        ASSERT_TRUE(request.SetUrl("http://before.example.com/old"));
        EXPECT_EQ(c.ok, request.SetUrl(c.url)) << c.url;
        EXPECT_EQ(c.ok ? c.rebuilt : "http://before.example.com/old", request.GetUrl()) << c.url;
    }
    CUploadRequest longHost;
    std::string url = "http://" + std::string(300, 'h') + ".example.com/x";
    EXPECT_FALSE(longHost.SetUrl(url.c_str()));
    // The host has 312 characters. A new request has no earlier URL to keep, so its host stays
    // empty.
    EXPECT_TRUE(longHost.GetHost().empty());
}

TEST(UrlParts, BothFormsSplitAlikeAndRefusePartsThatDoNotFit)
{
    CUrlPartsA narrow;
    ASSERT_TRUE(SplitUrl("https://me:pw@host.example.com:8443/a/b.png?x=1#f", 260, narrow));
    EXPECT_EQ(INTERNET_SCHEME_HTTPS, narrow.nScheme);
    EXPECT_EQ(8443, narrow.nPort);
    EXPECT_EQ("https", narrow.strScheme);
    EXPECT_EQ("host.example.com", narrow.strHost);
    EXPECT_EQ("me", narrow.strUser);
    EXPECT_EQ("pw", narrow.strPassword);
    EXPECT_EQ("/a/b.png", narrow.strPath);
    // The query and the fragment stay together in one part, with the question mark.
    EXPECT_EQ("?x=1#f", narrow.strExtra);
    CUrlPartsW wide;
    ASSERT_TRUE(SplitUrl(L"http://host.example.com/a/b.png", 260, wide));
    EXPECT_EQ(INTERNET_SCHEME_HTTP, wide.nScheme);
    // The URL names no port, so it follows from the scheme.
    EXPECT_EQ(80, wide.nPort);
    EXPECT_EQ(L"host.example.com", wide.strHost);
    EXPECT_EQ(L"/a/b.png", wide.strPath);
    EXPECT_TRUE(wide.strUser.empty() && wide.strExtra.empty());
    // A path one character too long for its part, and no URL at all: refused, nothing changed.
    std::wstring longPath = L"http://h/" + std::wstring(259, L'p');
    // The path is a slash and 259 letters, 260 characters in all. The size must be at least one
    // more than the length, so 260 refuses it and 261 takes it.
    EXPECT_FALSE(SplitUrl(longPath.c_str(), 260, wide));
    EXPECT_EQ(L"host.example.com", wide.strHost);
    EXPECT_TRUE(SplitUrl(longPath.c_str(), 261, wide));
    EXPECT_FALSE(SplitUrl((LPCSTR)NULL, 260, narrow));
    EXPECT_FALSE(SplitUrl("not a url", 260, narrow));
}

TEST(UploadRequest, FieldsReplaceByNameAndFilesKeepTheirOrder)
{
    CUploadRequest request;
    EXPECT_EQ((DWORD)5600, request.GetRate());
    request.AddField("b", "1");
    request.AddField("a", "2");
    request.AddField("b", "3");
    CUploadFieldMap fields;
    request.GetFields(fields);
    ASSERT_EQ(2u, fields.size());
    // The map is sorted by name, so its first entry is the field "a" although "b" was added first.
    EXPECT_EQ("2", fields.begin()->second);
    EXPECT_EQ("3", request.GetField("b"));
    // Added against alphabetical order, so that a sorted list would show in the check of the first
    // path.
    request.AddFile(L"f", L"C:\\z.wmv", L"video/x");
    request.AddFile(L"f", L"C:\\a.wmv", L"video/y");
    ASSERT_EQ(2u, request.Files().size());
    EXPECT_STREQ(L"C:\\z.wmv", request.Files()[0].strPath.GetString());
    request.ClearFields();
    request.ClearFiles();
    request.GetFields(fields);
    EXPECT_TRUE(fields.empty());
    EXPECT_TRUE(request.Files().empty());
}

// The two leading dashes belong to the boundary itself and are followed by eight uppercase hex
// digits, as in --0000ABCD.
TEST(UploadWire, BoundaryIsTenCharactersAndFresh)
{
    std::string a = CUploadWire::MakeBoundary();
    std::string b = CUploadWire::MakeBoundary();
    ASSERT_EQ(10u, a.size());
    EXPECT_EQ("--", a.substr(0, 2));
    EXPECT_EQ(std::string::npos, a.find_first_not_of("0123456789ABCDEF", 2));
    EXPECT_NE(a, b);
}

// Texts are escaped in element content and in the scheme attribute alike: the ampersand in x=1&y=2
// becomes &amp;.
TEST(UploadWire, AtomEntryEscapesAndMarksPrivateVideos)
{
    CUploadFieldMap fields;
    fields["video_title"] = "Tom & Jerry <3";
    fields["video_description"] = "say \"hi\"";
    fields["video_tags"] = "a,b";
    fields["video_category"] = "Comedy";
    fields["category_scheme"] = "http://s.example/c?x=1&y=2";
    fields["privacy"] = "true";
    std::string expected =
        "<?xml version=\"1.0\"  encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<entry xmlns=\"http://www.w3.org/2005/Atom\" \txmlns:media=\"http://search.yahoo.com/mrss/\" \txmlns:yt=\"urn:ns\">\r\n"
        "\t<media:group>\r\n"
        "\t\t<media:title type=\"plain\">Tom &amp; Jerry &lt;3</media:title>\r\n"
        "\t\t<media:description type=\"plain\">say &quot;hi&quot;</media:description>\r\n"
        "\t\t<media:category scheme=\"http://s.example/c?x=1&amp;y=2\">Comedy</media:category>\r\n"
        "\t\t<media:keywords>a,b</media:keywords>\r\n"
        "\t\t<yt:private/>\r\n"
        "\t</media:group>\r\n"
        "</entry>\r\n";
    EXPECT_EQ(expected, CUploadWire::AtomEntry(fields, "urn:ns"));
    // The private mark needs exactly the lowercase "true", which is what SetVideoInfo writes. Any
    // other spelling gives an entry without the mark.
    for (const char* privacy : {"false", "True", ""})
    {
        fields["privacy"] = privacy;
        EXPECT_EQ(std::string::npos, CUploadWire::AtomEntry(fields, "urn:ns").find("<yt:private/>")) << privacy;
    }
}

TEST(UploadWire, HeadersRefuseLineBreaksInValues)
{
    CUploadFieldMap fields;
    fields["auth_token"] = "TOKEN";
    fields["developer_key"] = "KEY";
    std::string out;
    // The last header ends without a line break, and the file name is sent as the Slug.
    ASSERT_TRUE(CUploadWire::RequestHeaders(fields, "clip.wmv", "--0000ABCD", out));
    EXPECT_EQ("Authorization: GoogleLogin auth=TOKEN\r\nX-GData-Key: key=KEY\r\nSlug: clip.wmv\r\n"
              "Content-Type: multipart/related; boundary=--0000ABCD",
              out);
    // Sent as it is, this value would end the Authorization header and start one of its own, so
    // the whole set of headers is refused.
    fields["auth_token"] = "TOKEN\r\nX-Evil: 1";
    EXPECT_FALSE(CUploadWire::RequestHeaders(fields, "clip.wmv", "--0000ABCD", out));
}

// A write under 500 ms doubles the chunk; 65536 stays at 1250 ms and is halved at 1251 ms. The
// result is kept between 32768 and 0x1000000, so a slow write at the lower end and a fast one at
// the upper end change nothing.
TEST(UploadWire, ChunkSizeFollowsTheWriteTime)
{
    struct Case
    {
        DWORD chunk, ms, next;
    } cases[] = {
        {32768, 0, 65536},        {32768, 499, 65536},     {32768, 500, 32768},   {65536, 1250, 65536},
        {65536, 1251, 32768},     {32768, 5000, 32768},    {0x800000, 10, 0x1000000}, {0x1000000, 10, 0x1000000},
        {0x1000000, 2000, 0x800000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.next, CUploadWire::NextChunkSize(c.chunk, c.ms)) << c.chunk << " " << c.ms;
    // From 32768, nine doublings give 32768 * 512 = 0x1000000, so the upper limit is reached after
    // nine fast writes.
    DWORD chunk = CUploadWire::kMinChunk;
    for (int i = 0; i < 9; ++i)
        chunk = CUploadWire::NextChunkSize(chunk, 1);
    EXPECT_EQ((DWORD)0x1000000, chunk);
}

TEST(SharingText, ConversionsAndErrorCodes)
{
    char* utf8 = NULL;
    ASSERT_TRUE(Utf16ToUtf8(L"Gr\u00FC\u00DFe \u6771", &utf8));
    // The literal is split before the "e" because that letter is a hex digit and would otherwise
    // join the escape \x9F.
    EXPECT_STREQ("Gr\xC3\xBC\xC3\x9F" "e \xE6\x9D\xB1", utf8);
    // Utf16ToUtf8 hands over an array that the caller must free with delete[].
    delete[] utf8;
    // utf8 still holds the freed address here, so the null check below shows that a failed call
    // clears the output.
    EXPECT_FALSE(Utf16ToUtf8(NULL, &utf8));
    EXPECT_EQ(nullptr, utf8);

    char small[4];
    // Eight characters and the terminator do not fit into 4 bytes. The call then returns null and
    // leaves an empty string, not a cut-off one.
    EXPECT_EQ(nullptr, WideToMultiByte(small, L"too long", sizeof(small), CP_ACP));
    EXPECT_STREQ("", small);
    char room[16];
    EXPECT_STREQ("fits", WideToMultiByte(room, L"fits", sizeof(room), CP_ACP));
    EXPECT_EQ(nullptr, WideToMultiByte(room, NULL, sizeof(room), CP_ACP));

    EXPECT_EQ((HRESULT)0x80070002, HResultFromError(ERROR_FILE_NOT_FOUND));
    // 12029 is 0x2EFD, which goes into the low word under the Win32 facility 0x8007.
    EXPECT_EQ((HRESULT)0x80072EFD, HResultFromError(12029));  // cannot connect
    // Zero is mapped to a failure: the usual conversion would give S_OK, and a failed call that
    // set no error code would pass for a success.
    EXPECT_EQ(E_FAIL, HResultFromError(0));
    EXPECT_EQ((HRESULT)0x80040301, E_USER_CANCELLED);
}

TEST(VideoSiteService, LoginFormEncodesTheCredentials)
{
    std::string body, headers;
    // The plus in the address must become %2B, because a bare plus in a form stands for a space.
    ASSERT_TRUE(CYouTubeService::BuildLoginForm("me+you@example.com", "p&ss=w rd~", "Vistelle", body, headers));
    EXPECT_EQ("Email=me%2Byou%40example.com&Passwd=p%26ss%3Dw%20rd%7E&service=youtube&source=Vistelle", body);
    // The two headers are joined by a single line feed, and the length is that of the encoded
    // body.
    EXPECT_EQ("Content-Type:application/x-www-form-urlencoded\nContent-Length:" + std::to_string(body.size()), headers);
    std::string huge(600, '&');  // 1,800 bytes once encoded
    // A form that grows too long is refused as a whole.
    EXPECT_FALSE(CYouTubeService::BuildLoginForm("a@b.c", huge.c_str(), "Vistelle", body, headers));
}

// The token is what stands between Auth= and the line feed, without a carriage return before it. A
// reply cut off before the line feed is refused, since the token could be incomplete. An empty
// token still counts as found.
TEST(VideoSiteService, TokenRunsToTheLineFeed)
{
    struct Case
    {
        const char* reply;
        bool ok;
        const char* token;
    } cases[] = {
        {"SID=1\nLSID=2\nAuth=abc-DEF_123\n", true, "abc-DEF_123"},
        {"SID=1\r\nAuth=xyz\r\n", true, "xyz"},
        {"SID=1\nAuth=no-line-feed", false, ""},
        {"Error=BadAuthentication\n", false, ""},
        {"Auth=\n", true, ""},
    };
    for (const Case& c : cases)
    {
        std::string token;
        EXPECT_EQ(c.ok, (bool)CYouTubeService::ParseToken(c.reply, token)) << c.reply;
        if (c.ok)
        {
            EXPECT_EQ(c.token, token);
        }
    }
}

namespace {

// Starts without an XML declaration, so that each test can put its own in front.
const char kCategories[] =
    "<app:categories xmlns:app='http://www.w3.org/2007/app' xmlns:atom='http://www.w3.org/2005/Atom' "
    "xmlns:yt='urn:yt' fixed='yes' scheme='urn:scheme'>"
    "<atom:category term='Film' label='Film &amp; Animation' xml:lang='en-US'><yt:assignable/></atom:category>"
    "<atom:category term='Autos' label='Autos' xml:lang='en-US'><yt:deprecated/></atom:category>"
    "<atom:category term='Music' xml:lang='en-US'><yt:assignable/></atom:category>"
    "<atom:category term='Comedy' label='Comedy' xml:lang='en-US'><yt:assignable/></atom:category>"
    "<atom:category term='Film' label='Second' xml:lang='en-US'><yt:assignable/></atom:category>"
    "</app:categories>";

} // namespace

// Of the five entries two remain. Autos is not assignable, Music has no label, and the second Film
// repeats a term already taken.
TEST(VideoSiteService, CategoriesNeedAssignableTermAndLabel)
{
    std::string scheme = "before";
    CCategoryMap categories;
    ASSERT_TRUE(CYouTubeService::ParseCategories(std::string("<?xml version='1.0' encoding='UTF-8'?>") + kCategories,
                                                 scheme, categories));
    EXPECT_EQ("urn:scheme", scheme);
    ASSERT_EQ(2u, categories.size());
    EXPECT_EQ("Comedy", categories["Comedy"]);
    // The first label of a term is kept, so "Second" does not replace it, and the parser has
    // already turned &amp; into an ampersand.
    EXPECT_EQ("Film & Animation", categories["Film"]);
}

TEST(VideoSiteService, LabelsComeInTheAnsiCodePage)
{
    std::string scheme;
    CCategoryMap categories;
    std::string doc = "<?xml version='1.0' encoding='UTF-8'?>"
                      "<app:categories xmlns:app='http://www.w3.org/2007/app' xmlns:atom='http://www.w3.org/2005/Atom' "
                      "xmlns:yt='urn:yt'><atom:category term='Com\xC3\xA9" "die' label='Com\xC3\xA9" "die &amp; Humour'>"
                      "<yt:assignable/></atom:category></app:categories>";
    // This document has no scheme attribute, and the parse succeeds all the same.
    ASSERT_TRUE(CYouTubeService::ParseCategories(doc, scheme, categories));
    ASSERT_EQ(1u, categories.size());
    // The expected texts go through the system's own ANSI code page, so the test is not tied to
    // one page. Both the term, used as the key, and the label are converted.
    std::string term = Utf16ToMultiByteString(L"Com\u00E9die", CP_ACP);
    EXPECT_EQ(Utf16ToMultiByteString(L"Com\u00E9die & Humour", CP_ACP), categories[term]);
}

TEST(VideoSiteService, RejectedDeclarationIsParsedFromTheFirstElement)
{
    std::string scheme;
    CCategoryMap categories;
    // A declaration that the parser refuses: an encoding it does not know.
    std::string doc = std::string("<?xml version='1.0' encoding='x-no-such-charset'?>") + kCategories;
    {
        // The parser itself refuses the whole text, so the second attempt is what succeeds.
        CLSID clsid;
        ASSERT_EQ(S_OK, CLSIDFromProgID(L"MSXML.DOMDocument", &clsid));
        CComPtr<IXMLDOMDocument> direct;
        // CoCreateInstance needs COM to be initialised on this thread before the test runs.
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, (void**)&direct));
        // Widening byte by byte is correct here because the document is plain ASCII.
        std::wstring wide(doc.begin(), doc.end());
        BSTR text = SysAllocString(wide.c_str());
        // Set to true beforehand, so that the false checked below must come from loadXML.
        VARIANT_BOOL ok = VARIANT_TRUE;
        direct->loadXML(text, &ok);
        SysFreeString(text);
        ASSERT_EQ(VARIANT_FALSE, ok);
    }
    ASSERT_TRUE(CYouTubeService::ParseCategories(doc, scheme, categories));
    // The same two categories as with a good declaration, so the second attempt loses nothing.
    EXPECT_EQ(2u, categories.size());
    // Well-formed XML without any category is a failure too, not an empty success.
    EXPECT_FALSE(CYouTubeService::ParseCategories("<feed/>", scheme, categories));
    EXPECT_FALSE(CYouTubeService::ParseCategories("not xml at all", scheme, categories));
}

TEST(VideoSiteService, VideoInfoBuildsTheFormFields)
{
    CRegistrySandbox sandbox;
    ASSERT_TRUE(sandbox.IsActive());
    // Written after the sandbox is known to be active and before the service is built.
    WriteRawText(HKEY_CURRENT_USER, L"Software\\Norvane\\Valdrex Glintor\\1.1", L"YouTubeDeveloperKey", L"KEY-from_setting");
    CYouTubeService service;
    struct Case
    {
        LPCWSTR privacy;
        const char* flag;
    } cases[] = {{L"Private", "true"}, {L"PRIVATE", "true"}, {L"private", "true"}, {L"public", "false"}, {L"", "false"}};
    for (const Case& c : cases)
    {
        // One service serves all the cases, so each call must replace the values of the one
        // before.
        ASSERT_TRUE(service.SetVideoInfo(L"T\u00E9", L"D", L"a,,b", L"Comedy", c.privacy));
        const CUploadFieldMap& f = service.GetFieldCopy();
        // The privacy word is compared without regard to case, and anything but "private" gives
        // "false", the empty text included.
        EXPECT_EQ(c.flag, f.at("privacy"));
        // The title is stored as UTF-8, unlike the category labels, which use the ANSI code page.
        EXPECT_EQ("T\xC3\xA9", f.at("video_title"));
        // The empty tag between the commas is passed on unchanged.
        EXPECT_EQ("a,,b", f.at("video_tags"));
        EXPECT_EQ("ytapi-norvane-vistelle", f.at("client_id"));
        EXPECT_EQ("KEY-from_setting", f.at("developer_key"));
        // Nobody has signed in, yet the field exists with an empty value.
        EXPECT_EQ("", f.at("auth_token"));
        // Five video fields, counting the category scheme, then privacy, client_id, developer_key
        // and auth_token. The count stays at nine over repeated calls.
        EXPECT_EQ(9u, f.size());
    }
}

TEST(VideoSiteService, WriteStringToFileReportsWhatHappened)
{
    CScratchFolder folder;
    std::wstring path = folder.File(L"YouTube.html");
    // The length is given because the text holds a zero byte: 6 + 1 + 5 + 7 = 19. Without it the
    // string would end after <html>.
    std::string text("<html>\0reply</html>", 19);
    ASSERT_TRUE(WriteStringToFile(text, path.c_str()));
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    char back[64];
    DWORD got = 0;
    ReadFile(h, back, sizeof(back), &got, NULL);
    CloseHandle(h);
    // Comparing by the number of bytes read shows that the zero byte was written and that nothing
    // was added or converted.
    EXPECT_EQ(text, std::string(back, got));
    // The folder "missing" does not exist and is not created, so the call reports failure.
    EXPECT_FALSE(WriteStringToFile(text, folder.File(L"missing\\YouTube.html").c_str()));
}
