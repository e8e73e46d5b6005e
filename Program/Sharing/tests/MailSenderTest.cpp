// The e-mail sender through Simple MAPI, with the test mail program
// registered as the prefix's default mail program (Software\Clients\Mail):
// Wine's MAPI32 hands MAPISendMail to the default program's DLLPath, as
// Windows does, and the test program records what it received.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Program/Sharing/MailSender.h"
#include "Program/Sharing/SharingText.h"
#include "Program/Sharing/tests/TestMailProgram.h"
#include "Program/tests/ScratchFolder.h"

namespace {

// Two upper-case digits per byte, for the first 64 bytes at most; the tests compare the result
// with the record's file.head.
std::string Hex(const std::string& bytes)
{
    std::string out;
    char hex[4];
    for (size_t i = 0; i < bytes.size() && i < 64; ++i)
    {
        // Without the cast a byte such as 0x89 would be sign-extended to FFFFFF89 and cut to "FFF"
        // by the four-character buffer.
        snprintf(hex, sizeof(hex), "%02X", (unsigned char)bytes[i]);
        out += hex;
    }
    return out;
}

std::wstring Widen(const std::string& ansi)
{
    int n = MultiByteToWideChar(CP_THREAD_ACP, 0, ansi.c_str(), -1, NULL, 0);
    // The count includes the terminator. At least one character keeps &out[0] usable if the
    // conversion fails, and the resize drops the terminator again.
    std::wstring out((size_t)(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, ansi.c_str(), -1, &out[0], n);
    out.resize(wcslen(out.c_str()));
    return out;
}

// Lists plain files only, so ".", ".." and subfolders do not count. The folder must end in a
// backslash, because the pattern is just appended. A folder that cannot be listed gives an empty
// list as well.
std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

class MailSenderTest : public ::testing::Test
{
protected:
    // Members are built in the order of their declaration, so both folders exist before m_program
    // takes their paths, and they outlive it at the end.
    MailSenderTest() : m_program(m_temp.Path(), m_files.File(L"record.txt")) {}
    void SetUp() override
    {
        // Fatal checks belong here and not in the constructor: when one fails, Google Test skips
        // the test body.
        ASSERT_TRUE(m_program.IsActive());
        ASSERT_TRUE(m_files.MakeFolder(L"a"));
        ASSERT_TRUE(m_files.MakeFolder(L"b"));
    }
    Record Sent() { return m_program.Sent(); }

    CScratchFolder m_temp;   // the sender's temporary folder
    CScratchFolder m_files;  // captures and the record
    CTestMailProgram m_program;
};

} // namespace

TEST_F(MailSenderTest, AttachmentsGoAsTemporaryCopies)
{
    // The two pictures share a file name but neither folder nor content, so a mix-up of the copies
    // would show. The empty file covers a size of zero.
    std::string jpeg = "\xFF\xD8\xFF\xE0 first picture";
    std::string other = "\xFF\xD8\xFF\xE0 second picture, longer";
    ASSERT_TRUE(m_files.Write(L"a\\Snapshot_20261219.jpg", jpeg));
    ASSERT_TRUE(m_files.Write(L"b\\Snapshot_20261219.jpg", other));
    ASSERT_TRUE(m_files.Write(L"b\\Capture.wmv", std::string()));
    HWND parent = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE((HWND)NULL, parent);
    {
        CMailSender sender(parent);
        ASSERT_TRUE(sender.IsAvailable());
        // Refused when added, and it must leave no entry: the record below has to hold three
        // files, not four.
        EXPECT_FALSE(sender.AddAttachment(m_files.File(L"a\\missing.jpg").c_str()));
        std::vector<std::wstring> sources = {m_files.File(L"a\\Snapshot_20261219.jpg"),
                                             m_files.File(L"b\\Snapshot_20261219.jpg"), m_files.File(L"b\\Capture.wmv")};
        for (const std::wstring& s : sources)
            ASSERT_TRUE(sender.AddAttachment(s.c_str()));
        ASSERT_TRUE(sender.Send(L"My pictures", L"Look at these"));

        Record r = Sent();
        EXPECT_EQ("9", Value(r, "flags"));  // log-on interface and dialog
        EXPECT_EQ("0", Value(r, "session"));
        EXPECT_EQ(std::to_string((ULONG_PTR)parent), Value(r, "owner"));
        EXPECT_EQ("My pictures", Value(r, "subject"));
        EXPECT_EQ("Look at these", Value(r, "note"));
        EXPECT_EQ("(null)", Value(r, "type"));
        EXPECT_EQ("(null)", Value(r, "originator"));
        EXPECT_EQ("0", Value(r, "recipients"));
        ASSERT_EQ("3", Value(r, "files"));
        const std::string contents[] = {jpeg, other, ""};
        std::vector<std::string> copies;
        for (int i = 0; i < 3; ++i)
        {
            // This is (ULONG)-1, which in Simple MAPI says that the attachment has no given
            // position in the note.
            EXPECT_EQ("4294967295", Value(r, "file.position", i));
            EXPECT_EQ("0", Value(r, "file.flags", i));
            EXPECT_EQ("(null)", Value(r, "file.type", i));
            EXPECT_EQ(Utf16ToMultiByteString(sources[i].c_str(), CP_THREAD_ACP), Value(r, "file.name", i));
            EXPECT_EQ("1", Value(r, "file.exists", i));
            EXPECT_EQ(std::to_string(contents[i].size()), Value(r, "file.size", i));
            EXPECT_EQ(Hex(contents[i]), Value(r, "file.head", i));
            std::wstring copy = Widen(Value(r, "file.path", i));
            EXPECT_EQ(0u, copy.find(m_temp.Path())) << Value(r, "file.path", i);
            EXPECT_EQ(sources[i].substr(sources[i].rfind(L'.')), copy.substr(copy.rfind(L'.')));
            copies.push_back(Value(r, "file.path", i));
        }
        // Both sources are called Snapshot_20261219.jpg, so copies that merely kept the name would
        // collide in the one folder.
        EXPECT_NE(copies[0], copies[1]);
        // Checked while the sender still lives: Send itself has to remove the copies, not the
        // destructor.
        EXPECT_TRUE(FilesIn(m_temp.Path()).empty()) << "temporary copies left behind";
    }
    DestroyWindow(parent);
}

TEST_F(MailSenderTest, NonAsciiNamesReachTheMailProgram)
{
    // A temporary folder outside the code page: the copy's path goes in its
    // short form, which the mail program can open; the display name is the
    // code page's rendering of the source path.
    ASSERT_TRUE(m_temp.MakeFolder(L"\u6771\u4EAC"));
    std::wstring temp = m_temp.File(L"\u6771\u4EAC\\");
    // Both variables are set because GetTempPath asks TMP first and TEMP after it. The guards come
    // before the sender, so they are in force for all it does.
    CEnvironmentGuard tmp(L"TMP", temp), tmp2(L"TEMP", temp);
    std::wstring name = L"a\\Gr\u00FC\u00DFe \u6771\u4EAC.png";
    ASSERT_TRUE(m_files.Write(name, "\x89PNG picture"));
    CMailSender sender;
    ASSERT_TRUE(sender.AddAttachment(m_files.File(name).c_str()));
    ASSERT_TRUE(sender.Send(L"\u00C9t\u00E9", NULL));
    Record r = Sent();
    EXPECT_EQ(Utf16ToMultiByteString(L"\u00C9t\u00E9", CP_THREAD_ACP), Value(r, "subject"));
    EXPECT_EQ("(null)", Value(r, "note"));
    EXPECT_EQ("1", Value(r, "file.exists")) << Value(r, "file.path");
    // A '?' is what the conversion commonly puts for a character the code page lacks, and no
    // Windows file name can contain one.
    EXPECT_EQ(std::string::npos, Value(r, "file.path").find('?'));
    EXPECT_EQ(Hex("\x89PNG picture"), Value(r, "file.head"));
    EXPECT_TRUE(FilesIn(temp).empty());
    EXPECT_EQ(Utf16ToMultiByteString(m_files.File(name).c_str(), CP_THREAD_ACP), Value(r, "file.name"));
}

TEST_F(MailSenderTest, NoAttachmentsOpensAnEmptyMessage)
{
    CMailSender sender;
    // Null texts must arrive as null, not as empty strings.
    ASSERT_TRUE(sender.Send(NULL, NULL));
    Record r = Sent();
    EXPECT_EQ("0", Value(r, "files"));
    EXPECT_EQ("(null)", Value(r, "subject"));
    EXPECT_EQ("(null)", Value(r, "note"));
}

TEST_F(MailSenderTest, WithoutParentTheThreadsMainWindowOwnsTheDialog)
{
    CMailSender lonely;
    ASSERT_TRUE(lonely.Send(NULL, NULL));
    // Has to run before the window below is created, while the thread still has none.
    EXPECT_EQ("0", Value(Sent(), "owner"));  // no window on this thread
    HWND main = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE((HWND)NULL, main);
    CMailSender sender;
    EXPECT_TRUE(sender.Send(NULL, NULL));
    EXPECT_EQ(std::to_string((ULONG_PTR)main), Value(Sent(), "owner"));
    DestroyWindow(main);
}

TEST_F(MailSenderTest, ResultOfTheMailProgramDecides)
{
    ASSERT_TRUE(m_files.Write(L"a\\clip.wmv", "video"));
    struct Case
    {
        LPCWSTR code;
        BOOL ok;
    } cases[] = {{L"0", TRUE}, {L"1", TRUE}, {L"2", FALSE}, {L"11", FALSE}};  // success, user abort, failure, no attachment
    for (const Case& c : cases)
    {
        // Each code gets a new sender, so each round starts with exactly one attachment. A user
        // abort (1) must come back as TRUE like a sent message, and the copies must be gone after
        // a failure too.
        CEnvironmentGuard result(L"VALDREX_TEST_MAIL_RESULT", c.code);
        CMailSender sender;
        ASSERT_TRUE(sender.AddAttachment(m_files.File(L"a\\clip.wmv").c_str()));
        EXPECT_EQ(c.ok, sender.Send(L"s", L"b")) << c.code;
        EXPECT_TRUE(FilesIn(m_temp.Path()).empty()) << c.code;
    }
}

TEST_F(MailSenderTest, ACopyThatFailsSendsNothingAndLeavesNoCopies)
{
    ASSERT_TRUE(m_files.Write(L"a\\one.jpg", "one"));
    ASSERT_TRUE(m_files.Write(L"a\\two.jpg", "two"));
    CMailSender sender;
    ASSERT_TRUE(sender.AddAttachment(m_files.File(L"a\\one.jpg").c_str()));
    ASSERT_TRUE(sender.AddAttachment(m_files.File(L"a\\two.jpg").c_str()));
    // Both files were there when added, so the failure comes inside Send, when a copy of the first
    // may already lie in the temporary folder.
    ASSERT_TRUE(DeleteFileW(m_files.File(L"a\\two.jpg").c_str()));  // vanished before sending
    EXPECT_FALSE(sender.Send(L"s", L"b"));
    // No record means that the mail program was not called; this proves something only because no
    // earlier Send ran in this test.
    EXPECT_FALSE(m_files.Exists(L"record.txt"));
    EXPECT_TRUE(FilesIn(m_temp.Path()).empty());
    sender.ClearAttachments();
    ASSERT_TRUE(sender.Send(L"s", L"b"));
    EXPECT_EQ("0", Value(Sent(), "files"));
}
