// Mail and print from the playback dialog: the current file handed to the test mail program
// (made the prefix's default mail program), the size limit, the reminder before mailing, and a
// picture printed through its file type's print verb, which the test points at a copy command
// (the copy is the printed file as the verb received it).
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "Program/Common/Preference.h"
#include "Program/Dialogs/PlaybackDlg.h"
#include "Program/Dialogs/tests/DialogTestKit.h"
#include "Program/Dialogs/tests/DialogsTestKit.h"
#include "Program/Sharing/SharingText.h"
#include "Program/Sharing/tests/TestMailProgram.h"
// Last: its ids would clash with the frame's message names.
#include "Program/Dialogs/SmallDialogIds.h"

namespace {

class CTestPlaybackDlg : public CInspected<CPlaybackDlg>
{
public:
    using CInspected<CPlaybackDlg>::CInspected;
    void __ShowMessage(const CString& text) override { messages.push_back(text.GetString()); }
    // The real reminder, answered as the user would: "do not remind me again" ticked when asked.
    BOOL __RunMailWarning() override
    {
        ++warnings;
        CModalDriver driver([this] {
            HWND active = ModalWindowOfThisThread();
            HWND box = active && active != m_hWnd ? ::GetDlgItem(active, IDC_MAIL_WARNING_REMIND) : NULL;
            if (!box)
                return true;
            if (tickNoMore)
                ::SendMessageW(box, BM_CLICK, 0, 0);
            ::SendMessageW(::GetDlgItem(active, IDOK), BM_CLICK, 0, 0);
            return false;
        });
        BOOL remind = CPlaybackDlg::__RunMailWarning();
        answered = !driver.TimedOut();
        return remind;
    }
    std::vector<std::wstring> messages;
    int warnings = 0;
    bool tickNoMore = false, answered = false;
};
typedef CScripted<CTestPlaybackDlg> CDriven;

// A file of size bytes that starts with head (the rest is a hole).
bool WriteSizedFile(const std::wstring& path, const std::string& head, LONGLONG size)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    LARGE_INTEGER end;
    end.QuadPart = size;
    bool ok = ::WriteFile(h, head.data(), (DWORD)head.size(), &written, NULL) && written == head.size() &&
              ::SetFilePointerEx(h, end, NULL, FILE_BEGIN) && ::SetEndOfFile(h);
    ::CloseHandle(h);
    return ok;
}

bool NoFilesIn(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    bool none = true;
    do
        none = none && (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return none;
}

std::string ReadAll(const std::wstring& path)
{
    std::string text;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &got, NULL) && got)
        text.append(buffer, got);
    ::CloseHandle(h);
    return text;
}

// The ".bmp" file type points at a class of the test's own whose print verb copies the file it
// is given to record; what was there before is put back.
class CPrintVerbGuard
{
public:
    explicit CPrintVerbGuard(const std::wstring& record)
        : m_class(L"ValdrexTestPrint." + std::to_wstring(::GetCurrentProcessId())), m_hadDefault(false),
          m_createdType(false), m_active(false)
    {
        HKEY type = NULL;
        DWORD disposition = 0;
        if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, L".bmp", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &type, &disposition) !=
            ERROR_SUCCESS)
            return;
        m_createdType = disposition == REG_CREATED_NEW_KEY;
        WCHAR old[260] = L"";
        DWORD cb = sizeof(old) - sizeof(WCHAR), kind = 0;
        // A class of this kind was left by a test process that crashed: not kept.
        if (::RegQueryValueExW(type, NULL, NULL, &kind, (BYTE*)old, &cb) == ERROR_SUCCESS && kind == REG_SZ &&
            wcsncmp(old, L"ValdrexTestPrint.", 17) != 0)
        {
            m_hadDefault = true;
            m_oldDefault = old;
        }
        WCHAR cmd[MAX_PATH] = L"";
        ::GetSystemDirectoryW(cmd, MAX_PATH);
        const std::wstring line = L"\"" + std::wstring(cmd) + L"\\cmd.exe\" /c copy /y \"%1\" \"" + record + L"\"";
        HKEY command = NULL;
        const std::wstring commandKey = m_class + L"\\shell\\print\\command";
        m_active = ::RegSetValueExW(type, NULL, 0, REG_SZ, (const BYTE*)m_class.c_str(),
                                    (DWORD)((m_class.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS &&
                   ::RegCreateKeyExW(HKEY_CLASSES_ROOT, commandKey.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &command,
                                     NULL) == ERROR_SUCCESS &&
                   ::RegSetValueExW(command, NULL, 0, REG_SZ, (const BYTE*)line.c_str(),
                                    (DWORD)((line.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
        if (command)
            ::RegCloseKey(command);
        ::RegCloseKey(type);
    }
    ~CPrintVerbGuard()
    {
        ::SHDeleteKeyW(HKEY_CLASSES_ROOT, m_class.c_str());
        if (m_createdType)
        {
            ::RegDeleteKeyW(HKEY_CLASSES_ROOT, L".bmp");
            return;
        }
        HKEY type = NULL;
        if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, L".bmp", 0, KEY_ALL_ACCESS, &type) != ERROR_SUCCESS)
            return;
        if (m_hadDefault)
            ::RegSetValueExW(type, NULL, 0, REG_SZ, (const BYTE*)m_oldDefault.c_str(),
                             (DWORD)((m_oldDefault.size() + 1) * sizeof(WCHAR)));
        else
            ::RegDeleteValueW(type, NULL);
        ::RegCloseKey(type);
    }
    bool IsActive() const { return m_active; }

private:
    std::wstring m_class, m_oldDefault;
    bool m_hadDefault, m_createdType, m_active;
};

class PlaybackShare : public ::testing::Test
{
protected:
    PlaybackShare() : m_program(m_copies.Path(), m_folder.File(L"record.txt")) {}
    void SetUp() override
    {
        ASSERT_TRUE(m_texts.Loaded());
        ASSERT_TRUE(m_program.IsActive());
        SetPrefFlag(FALSE, L"ShowMailWarningMsg");
        SetPrefFlag(TRUE, L"IsRemainMeMailWarningMsg");
        m_picture = m_folder.File(L"picture.bmp");
        ASSERT_TRUE(WriteSolidPicture(m_picture, 64, 48, RGB(200, 40, 40)));
        // A video that the player refuses (its first chunk runs past the end): the dialog goes on.
        m_video = m_folder.File(L"clip.avi");
        ASSERT_TRUE(WriteSizedFile(m_video, std::string("RIFF\xF0\xFF\xFF\x0F" "AVI LIST", 16), 4096));
    }
    // Runs the dialog on path; script gets the dialog once it is shown and the dialog ends after it.
    void Run(const std::wstring& path, const std::function<void(CDriven*)>& script)
    {
        CTestCollection files({path});
        CDriven dlg(nullptr, m_app.GetLayoutMgr(), &files, files.items[0]);
        dlg.script = [&](CDriven* d) {
            script(d);
            d->Command(170);
        };
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
    }
    Record Sent() { return m_program.Sent(); }
    bool NothingSent() { return ::GetFileAttributesW(m_folder.File(L"record.txt").c_str()) == INVALID_FILE_ATTRIBUTES; }

    CProductValueGuard m_warn{L"ShowMailWarningMsg"};
    CProductValueGuard m_remind{L"IsRemainMeMailWarningMsg"};
    CResourceTexts m_texts;
    CTestAppServices m_app;
    CTestFolder m_folder{L"share"};
    CTestFolder m_copies{L"share-copies"};
    CTestMailProgram m_program;
    std::wstring m_picture, m_video;
};

TEST_F(PlaybackShare, TheCurrentFileGoesToTheMailProgramUpToTwentyWholeMebibytes)
{
    struct Case
    {
        const wchar_t* name;
        LONGLONG size;  // -1: the fixture's file
        bool sent;
    } cases[] = {
        {L"picture.bmp", -1, true},
        {L"clip.avi", -1, true},
        {L"nearly.jpg", 21915238, true},  // 20.9 MiB: the whole part is 20
        {L"over.jpg", 22020096, false},   // 21 MiB
        {L"long.avi", 22020097, false},
    };
    CString format, refusal;
    format.LoadString(791);
    refusal.Format(format, 20);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::wstring path = m_folder.File(c.name);
        if (c.size >= 0)
        {
            ASSERT_TRUE(WriteSizedFile(path, "\xFF\xD8\xFF\xE0", c.size));
        }
        ::DeleteFileW(m_folder.File(L"record.txt").c_str());
        std::vector<std::wstring> messages;
        Run(path, [&](CDriven* d) {
            d->Command(352);
            messages = d->messages;
        });
        if (c.sent)
        {
            Record r = Sent();
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ("(null)", Value(r, "subject"));
            EXPECT_EQ("(null)", Value(r, "note"));
            ASSERT_EQ("1", Value(r, "files"));
            EXPECT_EQ(Utf16ToMultiByteString(path.c_str(), CP_THREAD_ACP), Value(r, "file.name"));
            EXPECT_EQ("1", Value(r, "file.exists"));
            WIN32_FILE_ATTRIBUTE_DATA data;
            ASSERT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
            EXPECT_EQ(std::to_string(data.nFileSizeLow), Value(r, "file.size"));
        }
        else
        {
            EXPECT_TRUE(NothingSent());
            ASSERT_EQ(1u, messages.size());
            EXPECT_STREQ(refusal.GetString(), messages[0].c_str());
        }
        EXPECT_TRUE(NoFilesIn(m_copies.Path())) << "temporary copies left behind";
        if (c.size >= 0)
            ::DeleteFileW(path.c_str());
    }
}

TEST_F(PlaybackShare, TheReminderComesFirstUntilTheUserAsksNotToBeReminded)
{
    struct Case
    {
        BOOL show, remind;
        bool tick;
        int warnings;
        BOOL remindAfter;
    } cases[] = {
        {FALSE, TRUE, false, 0, TRUE},  // the reminder is off
        {TRUE, TRUE, false, 1, TRUE},   // shown, the user keeps it
        {TRUE, TRUE, true, 1, FALSE},   // shown, not again
        {TRUE, FALSE, false, 0, FALSE}, // the user asked before
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.show << c.remind << c.tick);
        SetPrefFlag(c.show, L"ShowMailWarningMsg");
        SetPrefFlag(c.remind, L"IsRemainMeMailWarningMsg");
        ::DeleteFileW(m_folder.File(L"record.txt").c_str());
        int warnings = -1;
        bool answered = true;
        Run(m_picture, [&](CDriven* d) {
            d->tickNoMore = c.tick;
            d->Command(352);
            warnings = d->warnings;
            answered = d->warnings == 0 || d->answered;
        });
        EXPECT_EQ(c.warnings, warnings);
        EXPECT_TRUE(answered);
        BOOL remind = 2;
        GetPrefFlag(&remind, L"IsRemainMeMailWarningMsg", TRUE);
        EXPECT_EQ(c.remindAfter, remind);
        EXPECT_EQ("1", Value(Sent(), "files")) << "the mail goes after the reminder";
    }
}

TEST_F(PlaybackShare, APictureGoesToItsPrintVerbAndAVideoIsRefused)
{
    const std::wstring printed = m_folder.File(L"printed.bmp");
    CPrintVerbGuard verb(printed);
    ASSERT_TRUE(verb.IsActive());
    CString refusal;
    refusal.LoadString(1211);
    std::vector<std::wstring> messages;
    Run(m_video, [&](CDriven* d) {
        d->Command(1025);
        messages = d->messages;
    });
    ASSERT_EQ(1u, messages.size());
    EXPECT_STREQ(refusal.GetString(), messages[0].c_str());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(printed.c_str()));

    Run(m_picture, [&](CDriven* d) {
        d->Command(1025);
        messages = d->messages;
    });
    EXPECT_TRUE(messages.empty());
    // The verb's command runs on its own: its copy is the file the dialog printed.
    const std::string picture = ReadAll(m_picture);
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(PumpUntil([&] { return ReadAll(printed) == picture; }, 20000)) << "the print verb got no copy";
}

} // namespace
