// The real main frame's effect lists and media browser in the test process,
// over the shipped skin and resource DLL: a standalone mode and settings sheet
// that record what reaches them, the media commands' dialogs replaced by a
// recorder, real files in a capture folder of the test's own.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <map>
#include <string>
#include <vector>

#include "Program/Common/Preference.h"
#include "Program/Component/HyperLink.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/EffectListRules.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/MediaCommandChecks.h"
#include "Program/Core/MediaCommandDialogs.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/MessageBoxWatcher.h"
#include "Program/Library/CaptureLibrary.h"
#include "Program/Library/EffectItem.h"
#include "Program/Library/tests/LibraryTestKit.h"
#include "Program/tests/RegistrySandbox.h"
#include "TestSupport/Lib/MessagePump.h"

namespace
{
// Kept as LONGLONG so that sizes like 99 * kMiB + 9 * kMiB / 10 are worked out in 64-bit whole
// numbers: 103809024 + 943718 = 104752742 bytes, just under the 100 MiB limit the upload tests
// probe.
const LONGLONG kMiB = 1048576;
// A length of 9:59 is 599 * 10000000 = 5990000000 units, more than 32 bits hold, so every duration
// built from this constant stays a LONGLONG.
const LONGLONG kSecond = 10000000; // 100-ns units

// Settings sheet that answers from constants and two public fields. The frame sees a selected
// capture device at 320x240 without a camera, and a test changes stillPin or folder to alter the
// next answer.
class CListSheet : public CSettingSheetDlg
{
public:
    BOOL HasCaptureDevice() const override { return TRUE; }
    BOOL IsCaptureDeviceSelected() const override { return TRUE; }
    void GetResolution(SIZE* size) const override { *size = SIZE{320, 240}; }
    BOOL IsStillPinResolution() const override { return stillPin; }
    BOOL GetCaptureFolder(CString& out) const override
    {
        // An empty folder is reported as FALSE, so the fixture has to fill the field before the
        // frame first asks for it.
        out = folder;
        return !out.IsEmpty();
    }
    CString folder;
    BOOL stillPin = FALSE;
};

// One recorded ApplyEffect call. The path is kept as a text copy because the caller's CString need
// not outlive the call, while the tests look at the record afterwards.
struct AppliedEffect
{
    std::wstring path;
    int option;
    int kind;
};

// Standalone mode that notes effect calls instead of carrying them out. Preview start and stop
// report S_OK without doing anything, so the frame's list logic runs on with no video behind it.
class CListMode : public CStandalone_Mode
{
public:
    CListMode(CMainFrame* f, CTessary* layout) : CStandalone_Mode(f, NULL, layout, NULL, NULL, 4) {}
    void ApplyEffect(CString* path, int option, int kind) override
    {
        // A null path is recorded as an empty string, so a test can compare the path without
        // checking for null first.
        applied.push_back({path ? path->GetString() : L"", option, kind});
    }
    void RemoveEffect(int kind) override { removed.push_back(kind); }
    HRESULT StartPreview() override { return S_OK; }
    HRESULT StopPreview() override { return S_OK; }
    std::vector<AppliedEffect> applied;
    std::vector<int> removed;
};

// Takes the place of the dialogs, mail and upload site behind the media commands. Each call is
// counted, recorded or answered with a fixed value at once, so a command runs to its end inside
// SendMessage and the test can read the result straight after.
class CRecordingDialogs : public IMediaCommandDialogs
{
public:
    BOOL RunPlayback(CMainFrame*, CTessary*, IMediaCollection*, CFileItem*, int) override
    {
        ++playbacks;
        return FALSE;
    }
    INT_PTR RunConverter(CMainFrame*, LPCWSTR path, CFxRecWrapper*, CTessary*) override
    {
        // IDOK is returned without any output being written. A test that needs the outcome of a
        // conversion creates the output file itself and calls OnConvertFinished.
        converted.push_back(path);
        return IDOK;
    }
    HRESULT GetDuration(LPCWSTR path, LONGLONG* duration) override
    {
        // Two sources of durations: with realDurations set the file itself is measured, otherwise
        // the length comes from the table, so a tiny junk file can pass for a ten-minute
        // recording.
        if (realDurations)
            return GetMediaCommandStandIn()->GetDuration(path, duration);
        // The table is keyed by the bare file name, since the folder part differs from run to run.
        // A name without an entry gives E_FAIL, which is how the tests present a file of unknown
        // length.
        auto it = durations.find(::PathFindFileNameW(path));
        if (it == durations.end())
            return E_FAIL;
        *duration = it->second;
        return S_OK;
    }
    BOOL IsVideoSiteReachable() override { return reachable; }
    void RunUploadSheet(CMainFrame*, LPCWSTR path, CTessary*) override { uploads.push_back(path); }
    BOOL IsMailAvailable() override { return TRUE; }
    void ClearAttachments() override { attachments.clear(); }
    void AddAttachment(LPCWSTR path) override { attachments.push_back(path); }
    // Stores a copy of the attachments as they stand when the mail goes out. A refused mail shows
    // up as sent not growing.
    void SendMail() override { sent.push_back(attachments); }
    BOOL RunMailWarning(CMainFrame*) override { return FALSE; }
    INT_PTR RunAvatarWarning(CMainFrame*) override { return IDCANCEL; }

    std::map<std::wstring, LONGLONG> durations;
    BOOL reachable = TRUE;
    bool realDurations = false;
    int playbacks = 0;
    std::vector<std::wstring> converted, uploads, attachments;
    std::vector<std::vector<std::wstring>> sent;
};

// Runs the message loop until done() holds or the time is up. Timers, posted messages and scan
// results reach the frame only while messages are pumped, so tests wait with this and not with a
// sleep. With a predicate that stays false it simply pumps for the given time, and the result is
// then ignored.
template <class F>
bool PumpUntil(F done, DWORD ms = 10000)
{
    return TestSupport::PumpMessagesUntil(ms, done);
}

// A folder of the test's own in the temporary folder, removed with everything in it.
class CTempFolder
{
public:
    explicit CTempFolder(LPCWSTR name)
    {
        WCHAR temp[MAX_PATH] = {0};
        ::GetTempPathW(MAX_PATH, temp);
        WCHAR unique[64];
        // The process id and tick count keep runs apart. The trailing backslash matters: File()
        // appends names directly to path, and the destructor cuts off exactly that one character.
        swprintf(unique, 64, L"%ls_%lu_%lu\\", name, ::GetCurrentProcessId(), ::GetTickCount());
        path = std::wstring(temp) + unique;
        ::CreateDirectoryW(path.c_str(), NULL);
    }
    ~CTempFolder()
    {
        std::wstring from = path.substr(0, path.size() - 1);
        // The shell reads pFrom as a list of strings closed by an empty one, so two terminators
        // are needed: this one is added by hand and c_str() supplies the second. Without it the
        // shell would read on past the path.
        from.push_back(L'\0');
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        // Nothing may ask or report here, as a dialog would halt the test run. Without
        // FOF_ALLOWUNDO the files are deleted outright and do not fill the recycle bin.
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        ::SHFileOperationW(&op);
    }
    // A file of the size (sparse where it can be), its bytes the given text repeated.
    std::wstring File(LPCWSTR name, LONGLONG size = 64, FILETIME* time = nullptr) const
    {
        std::wstring p = path + name;
        HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return p;
        DWORD written = 0;
        const char garbage[] = "not really a picture or a video";
        ::WriteFile(h, garbage, sizeof(garbage), &written, NULL);
        // The length is set by moving the end of the file, not by writing, so an 11 MiB file costs
        // one write of 32 bytes (31 characters and the terminator). A size below 32 would cut the
        // text short.
        LARGE_INTEGER at;
        at.QuadPart = size;
        ::SetFilePointerEx(h, at, NULL, FILE_BEGIN);
        ::SetEndOfFile(h);
        // Sets the creation and last-write times and leaves the access time alone. Without a time
        // the file keeps the moment it was made.
        if (time)
            ::SetFileTime(h, time, NULL, time);
        ::CloseHandle(h);
        return p;
    }
    std::wstring path;
};

// A time n minutes past a fixed hour, so a larger n is a later file. n has to stay within 0 to 59,
// because the conversion rejects other minutes and ft would be left unset. The third initializer
// is the day of the week, which the conversion ignores.
FILETIME Minutes(int n)
{
    SYSTEMTIME st = {2026, 1, 0, 1, 10, (WORD)n, 0, 0};
    FILETIME ft;
    ::SystemTimeToFileTime(&st, &ft);
    return ft;
}

// The string as the frame would show it, with the loaded text used as the format when arg is
// given. It reads from the module set as resource handle, so it works only between SetUp and
// TearDown. Expected and shown texts come from the same DLL, which keeps the tests independent of
// the wording.
std::wstring Text(UINT id, const wchar_t* arg = nullptr)
{
    CString s;
    s.LoadString(id);
    if (arg)
    {
        CString f;
        f.Format(s, arg);
        return f.GetString();
    }
    return s.GetString();
}

// Brings up a real frame through its normal standalone start, then exchanges the mode object for
// the recording one. The helpers act as the user would, by sending WM_NOTIFY and WM_COMMAND to the
// frame, and the tests read the outcome from m_mode, m_dialogs, s_opened and the frame's own
// fields.
class MainFrameListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPrefFlag(FALSE, L"LargeSkinAlways");
        // Rate 0 means that StartThumbnailTimer starts no timer, so no preview ticks mix with the
        // messages a test pumps.
        SetPrefDword(0, L"InstantPreviewRate");
        // Set before the frame exists, so that everything asked of the sheet during the start
        // already gets the test's folder.
        m_sheet.folder = m_capture.path.c_str();
        std::wstring dll = FacettaProgramFolder() + L"Resora.dll";
        // The altered search path looks for the DLL's dependencies beside the DLL itself, and
        // needs the full path built above.
        m_hResources = ::LoadLibraryExW(dll.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_TRUE(m_hResources) << "the shipped resource DLL";
        m_hOldResources = AfxGetResourceHandle();
        AfxSetResourceHandle(m_hResources);
        m_frame = new CMainFrame();
        // Layout manager, sheet and dialogs go in before CreateEx, because creating the window
        // already sends messages to the frame.
        m_frame->m_pAppLayout = m_app.GetLayoutMgr();
        m_frame->m_pSettingSheet = &m_sheet;
        m_frame->SetMediaCommandDialogs(&m_dialogs);
        ASSERT_TRUE(m_frame->CreateEx(0, NULL, L"Vistelle", WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, 0,
                                      0, 800, 545, NULL, NULL));
        ASSERT_EQ(m_frame->SwitchMode(MODE_STANDALONE_320x240, NULL), 2);
        m_frame->ShowFrame(SW_SHOW);
        // SwitchMode only begins the start; its remaining steps run from messages. Both the steps
        // and the first library scan must be over before the mode is exchanged, otherwise they
        // would still work with the object deleted below.
        ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsDuringInitialize(); }));
        ASSERT_TRUE(PumpUntil([&] { return !m_frame->GetCaptureLibrary()->IsScanning(); }));
        // Messages left in the queue when the scan reports its end are handled here and not in the
        // middle of a test.
        PumpUntil([] { return false; }, 50);
        // The frame's own mode is deleted first, since overwriting the pointer would lose it. The
        // new object takes its place in the frame; m_mode is only a second pointer to it and is
        // not deleted by the fixture.
        delete m_frame->m_pStandAloneModeInstance;
        m_mode = new CListMode(m_frame, m_frame->m_pLayout);
        m_frame->m_pStandAloneModeInstance = m_mode;
        CHyperLink::SetOpener(&RecordOpen);
        // The list is static and would otherwise carry addresses over from the previous test.
        s_opened.clear();
    }
    void TearDown() override
    {
        CHyperLink::SetOpener(NULL);
        // TearDown also runs when an ASSERT in SetUp stopped early, so the frame and the resource
        // DLL may both still be null.
        if (m_frame)
        {
            m_frame->DestroyWindow();
            delete m_frame;
        }
        MSG m;
        // Empties the thread's queue, so that messages left by this frame are not dispatched by
        // the next test's pump.
        while (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
        {
        }
        // The old handle is put back before the DLL is unloaded, and the frame is gone by then, so
        // nothing looks up resources in an unloaded module.
        AfxSetResourceHandle(m_hOldResources);
        if (m_hResources)
            ::FreeLibrary(m_hResources);
    }

    static INT_PTR RecordOpen(LPCWSTR url)
    {
        s_opened.push_back(url);
        // The shell's convention is that a result above 32 means success, so 33 is the smallest
        // value that reports an opened link.
        return 33;
    }

    // An effect of the catalogue, then the lists refilled.
    void AddEffect(LPCWSTR classId, LPCWSTR name, int duration = 0, int repeat = 0)
    {
        CEffectItem item;
        item.m_strClassId = classId;
        item.m_strName = name;
        item.SetDisplayName(name);
        item.m_strPath = CString(L"C:\\effects\\") + name + L"\\Effect.ini";
        item.m_nDuration = duration;
        item.m_nRepeat = repeat;
        // The set keeps its own copy of this local item, and the lists hold addresses of the set's
        // entries. The refill after the insert makes the new entry appear, and an index found
        // earlier may no longer fit, so tests look it up with IndexOf once their effects are in.
        g_EffectSet.insert(item);
        m_frame->__ResetEffectListCtrl();
    }
    IListViewOps* List(int l) const { return m_frame->m_pListViews[l]; }
    // Row of the effect with that name, or -1. Rows without item data are passed over, and the
    // result stays valid only until the list is next refilled.
    int IndexOf(int l, LPCWSTR name) const
    {
        for (int i = 0, n = List(l)->GetItemCount(); i < n; ++i)
        {
            LPARAM data = 0;
            if (List(l)->GetItemParam(i, &data) && data && ((CEffectItem*)data)->m_strName == name)
                return i;
        }
        return -1;
    }
    BOOL Selected(int l, int index) const { return (List(l)->GetItemState(index, LVIS_SELECTED) & LVIS_SELECTED) != 0; }
    // Sends the notification a list control gives its parent for a click. SendMessage returns
    // after the frame has handled it, so the effects of the click can be checked at once.
    void Click(int l, int index)
    {
        NMITEMACTIVATE nm = {};
        nm.hdr.hwndFrom = List(l)->GetSafeHwnd();
        nm.hdr.idFrom = (UINT_PTR)::GetDlgCtrlID(nm.hdr.hwndFrom);
        nm.hdr.code = NM_CLICK;
        nm.iItem = index;
        // With a real click the control selects the row before it notifies, so the selection is
        // made first here too. An index of -1 stands for a click beside the items and selects
        // nothing.
        if (index >= 0)
            List(l)->SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
        ::SendMessageW(m_frame->GetSafeHwnd(), WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
    }
    void Command(UINT id, UINT code = 0)
    {
        ::SendMessageW(m_frame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // The capture folder's files in the media list (after a new scan).
    void Rescan()
    {
        ::SendMessageW(m_frame->GetSafeHwnd(), WM_START_LIBRARY_SCAN, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return !m_frame->GetCaptureLibrary()->IsScanning(); }));
        PumpUntil([] { return false; }, 50);
    }
    // File names in the order the list shows them. A row without item data becomes "?", so it
    // fails a comparison visibly and is not dropped.
    std::vector<std::wstring> MediaRows() const
    {
        std::vector<std::wstring> out;
        for (int i = 0, n = List(MAIN_LIST_MEDIA)->GetItemCount(); i < n; ++i)
        {
            LPARAM data = 0;
            List(MAIN_LIST_MEDIA)->GetItemParam(i, &data);
            out.push_back(data ? ::PathFindFileNameW(((CFileItem*)data)->GetPath()) : L"?");
        }
        return out;
    }
    void SelectRows(std::initializer_list<LPCWSTR> names)
    {
        IListViewOps* l = List(MAIN_LIST_MEDIA);
        // The old selection is cleared first, so the result is exactly the named rows, and an
        // empty list of names leaves nothing selected. MediaRows reads the same list in the same
        // order, so its positions serve as row indexes.
        for (int i = 0, n = l->GetItemCount(); i < n; ++i)
            l->SetItemState(i, 0, LVIS_SELECTED);
        std::vector<std::wstring> rows = MediaRows();
        for (LPCWSTR name : names)
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i] == name)
                    l->SetItemState((int)i, LVIS_SELECTED, LVIS_SELECTED);
    }
    // What a command shows: the texts of the message boxes it opened.
    template <class F>
    std::vector<std::wstring> Boxes(F command)
    {
        // The watcher has to exist before the command runs: a message box keeps SendMessage from
        // returning until it is closed. The short pump afterwards also catches boxes opened from
        // posted messages.
        CMessageBoxWatcher watcher;
        command();
        PumpUntil([] { return false; }, 30);
        return watcher.Texts();
    }

    // Static because the link opener is a plain function pointer and has no fixture object to
    // write to.
    static std::vector<std::wstring> s_opened;
    // Members are built in this order and destroyed in reverse, so the sandbox is in place before
    // the application services are created and outlasts them.
    CRegistrySandbox m_registry;
    CTestAppServices m_app;
    CTempFolder m_capture{L"FrameLists"};
    HMODULE m_hResources = NULL;
    HINSTANCE m_hOldResources = NULL;
    CListSheet m_sheet;
    CRecordingDialogs m_dialogs;
    CMainFrame* m_frame = nullptr;
    CListMode* m_mode = nullptr;
};
std::vector<std::wstring> MainFrameListsTest::s_opened;
} // namespace

TEST_F(MainFrameListsTest, TheCatalogueFillsTheFiveListsByClassIdBehindTheirMoreEffectEntries)
{
    AddEffect(L"CLASSID_EMOTION", L"Hearts");
    AddEffect(L"classid_emotion", L"Wink");
    AddEffect(L"CLASSID_AVATAR", L"Fox");
    AddEffect(L"CLASSID_FRAME", L"Gold");
    AddEffect(L"CLASSID_GENERAL", L"Sepia");
    AddEffect(L"CLASSID_DISTORTION", L"Ripple");
    AddEffect(L"CLASSID_OBJECT", L"Teapot");
    // Three are the "More effect" entry, Hearts and Wink, the last with its class id in lower
    // case, so the match ignores case. The frame list has such an entry too (1 + Gold = 2), while
    // the avatar, effect and distortion lists hold their single effect alone. CLASSID_OBJECT
    // belongs to none of the five.
    EXPECT_EQ(List(MAIN_LIST_EMOTION)->GetItemCount(), 3);
    EXPECT_EQ(List(MAIN_LIST_AVATAR)->GetItemCount(), 1);
    EXPECT_EQ(List(MAIN_LIST_FRAME)->GetItemCount(), 2);
    EXPECT_EQ(List(MAIN_LIST_EFFECT)->GetItemCount(), 1);
    EXPECT_EQ(List(MAIN_LIST_DISTORTION)->GetItemCount(), 1);
    for (int l : {MAIN_LIST_EMOTION, MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION})
        EXPECT_EQ(IndexOf(l, L"Teapot"), -1) << l;
    // The "More effect" entries stay first.
    LPARAM data = 0;
    ASSERT_TRUE(List(MAIN_LIST_EMOTION)->GetItemParam(0, &data));
    EXPECT_TRUE(((CEffectItem*)data)->IsPlaceholder());
    ASSERT_TRUE(List(MAIN_LIST_FRAME)->GetItemParam(0, &data));
    EXPECT_TRUE(((CEffectItem*)data)->IsPlaceholder());
    // The lists hold the catalogue's own entries.
    ASSERT_TRUE(List(MAIN_LIST_EMOTION)->GetItemParam(IndexOf(MAIN_LIST_EMOTION, L"Hearts"), &data));
    bool inSet = false;
    // Compares addresses, not contents: an equal copy of the effect would not pass.
    for (const CEffectItem& e : g_EffectSet)
        inSet = inSet || (LPARAM)&e == data;
    EXPECT_TRUE(inSet);
}

TEST_F(MainFrameListsTest, AnEmotionIsAppliedDirectlyAndItsTimerEndsIt)
{
    AddEffect(L"CLASSID_EMOTION", L"Hearts", 300, 0);
    int index = IndexOf(MAIN_LIST_EMOTION, L"Hearts");
    Click(MAIN_LIST_EMOTION, index);
    ASSERT_EQ(m_mode->applied.size(), 1u);
    EXPECT_EQ(m_mode->applied[0].path, L"C:\\effects\\Hearts\\Effect.ini");
    // Emotions go out with option 0 and kind 1, and effects of the frame list with option 1 and
    // kind 0.
    EXPECT_EQ(m_mode->applied[0].option, 0);
    EXPECT_EQ(m_mode->applied[0].kind, 1);
    EXPECT_EQ(m_frame->m_nAppliedEmotion, index);
    EXPECT_EQ(m_frame->m_nEffectTimerElapse, 300u);
    ASSERT_TRUE(m_frame->m_bEffectTimerRunning);
    // With repeat 0 the timer runs for the effect's own duration, 300 ms here, so the default ten
    // seconds of pumping leave ample room. When it fires, both the applied index and the row's
    // selection are cleared.
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->m_bEffectTimerRunning; }));
    EXPECT_EQ(m_frame->m_nAppliedEmotion, -1);
    EXPECT_FALSE(Selected(MAIN_LIST_EMOTION, index));
}

TEST_F(MainFrameListsTest, ARepeatingEmotionStaysSelectedOnTheLongestTimer)
{
    AddEffect(L"CLASSID_EMOTION", L"Party", 4000, 1);
    int index = IndexOf(MAIN_LIST_EMOTION, L"Party");
    Click(MAIN_LIST_EMOTION, index);
    // The repeat flag overrides the 4000 ms duration: the elapse becomes the largest 32-bit value,
    // so the emotion stays until something else ends it.
    EXPECT_EQ(m_frame->m_nEffectTimerElapse, 0xFFFFFFFFu);
    EXPECT_TRUE(m_frame->m_bEffectTimerRunning);
    EXPECT_TRUE(Selected(MAIN_LIST_EMOTION, index));
}

TEST_F(MainFrameListsTest, TheMoreEffectEntriesOpenTheEffectsSiteAndDoNotStaySelected)
{
    Click(MAIN_LIST_EMOTION, 0);
    Click(MAIN_LIST_FRAME, 0);
    ASSERT_EQ(s_opened.size(), 2u);
    // Each list adds its own two letters to the site's address, which tells the site which kind of
    // effects to show.
    EXPECT_EQ(s_opened[0], std::wstring(m_frame->m_strEffectsSiteURL) + L"mo");
    EXPECT_EQ(s_opened[1], std::wstring(m_frame->m_strEffectsSiteURL) + L"fr");
    EXPECT_FALSE(Selected(MAIN_LIST_EMOTION, 0));
    EXPECT_FALSE(Selected(MAIN_LIST_FRAME, 0));
    EXPECT_TRUE(m_mode->applied.empty());
    // An address that is not a web address never reaches the shell.
    m_frame->m_strEffectsSiteURL = L"\\\\server\\share\\run.exe?";
    Click(MAIN_LIST_EMOTION, 0);
    EXPECT_EQ(s_opened.size(), 2u);
}

TEST_F(MainFrameListsTest, AFrameEffectClickedTwiceIsRemoved)
{
    AddEffect(L"CLASSID_FRAME", L"Gold");
    AddEffect(L"CLASSID_GENERAL", L"Sepia");
    int gold = IndexOf(MAIN_LIST_FRAME, L"Gold");
    // Clicks beside the items do nothing.
    Click(MAIN_LIST_FRAME, -1);
    Click(MAIN_LIST_FRAME, 99);
    Click(MAIN_LIST_EMOTION, 99);
    EXPECT_TRUE(m_mode->applied.empty());
    Click(MAIN_LIST_FRAME, gold);
    ASSERT_EQ(m_mode->applied.size(), 1u);
    EXPECT_EQ(m_mode->applied[0].option, 1);
    EXPECT_EQ(m_mode->applied[0].kind, 0);
    EXPECT_EQ(m_frame->m_nChosenList, MAIN_LIST_FRAME);
    Click(MAIN_LIST_FRAME, gold);
    // The second click on the chosen row removes the effect, with kind -1, instead of applying it
    // again. MAIN_LIST_COUNT, one past the last list, means that no list holds a chosen effect.
    EXPECT_EQ(m_mode->removed, std::vector<int>{-1});
    EXPECT_EQ(m_frame->m_nChosenList, MAIN_LIST_COUNT);
    EXPECT_FALSE(Selected(MAIN_LIST_FRAME, gold));
    // Another list's effect replaces the chosen one (deselected).
    Click(MAIN_LIST_FRAME, gold);
    Click(MAIN_LIST_EFFECT, IndexOf(MAIN_LIST_EFFECT, L"Sepia"));
    EXPECT_FALSE(Selected(MAIN_LIST_FRAME, gold));
    EXPECT_EQ(m_frame->m_nChosenList, MAIN_LIST_EFFECT);
    // Three applies in all: Gold, Gold again after its removal, then Sepia. The click that removed
    // Gold added none.
    EXPECT_EQ(m_mode->applied.size(), 3u);
}

TEST_F(MainFrameListsTest, AStillPinCaptureSizeRefusesEffectsWithItsMessage)
{
    AddEffect(L"CLASSID_EMOTION", L"Hearts", 1000);
    m_sheet.stillPin = TRUE;
    std::vector<std::wstring> boxes = Boxes([&] { Click(MAIN_LIST_EMOTION, IndexOf(MAIN_LIST_EMOTION, L"Hearts")); });
    ASSERT_EQ(boxes.size(), 1u);
    // The refusal comes before anything is applied or timed: one box, no ApplyEffect call and no
    // running timer.
    EXPECT_EQ(boxes[0], Text(1274, L"640x480"));
    EXPECT_TRUE(m_mode->applied.empty());
    EXPECT_FALSE(m_frame->m_bEffectTimerRunning);
}

TEST_F(MainFrameListsTest, IconSizeCommandsSetTheCategoriesOfTheirLists)
{
    // 1038 and 1037 switch the five effect and file lists between small and normal icons, 1036 and
    // 1035 do the same for the emotion list. Neither pair touches the other's lists in this
    // layout.
    Command(1038);
    for (int l : {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION, MAIN_LIST_FILESHARE})
        EXPECT_STREQ(List(l)->GetCategory()->name, L"SmallIcon") << l;
    EXPECT_STREQ(List(MAIN_LIST_EMOTION)->GetCategory()->name, L"NormalIcon");
    Command(1036);
    EXPECT_STREQ(List(MAIN_LIST_EMOTION)->GetCategory()->name, L"SmallIcon");
    Command(1037);
    Command(1035);
    for (int l : {MAIN_LIST_EMOTION, MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION})
        EXPECT_STREQ(List(l)->GetCategory()->name, L"NormalIcon") << l;
}

TEST_F(MainFrameListsTest, CategoryTabsShowOneEffectList)
{
    const struct
    {
        UINT tab;
        int list;
    } tabs[] = {{1020, MAIN_LIST_AVATAR}, {301, MAIN_LIST_EFFECT}, {302, MAIN_LIST_DISTORTION}, {135, MAIN_LIST_FRAME}};
    for (const auto& t : tabs)
    {
        Command(t.tab);
        for (int l : {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION})
            EXPECT_EQ(List(l)->IsWindowVisible() != FALSE, l == t.list) << t.tab << " " << l;
        EXPECT_EQ(m_frame->GetButton(t.tab)->GetCheck(), 1);
    }
}

TEST_F(MainFrameListsTest, ThePreviewRateSetsTheThumbnailTimer)
{
    // Any running timer is stopped first, so the value returned below tells only whether this call
    // started one.
    m_frame->StopThumbnailTimer();
    SetPrefDword(0, L"InstantPreviewRate");
    EXPECT_EQ(m_frame->StartThumbnailTimer(), 0u);
    SetPrefDword(4, L"InstantPreviewRate");
    EXPECT_NE(m_frame->StartThumbnailTimer(), 0u);
    m_frame->StopThumbnailTimer();
}

// ---------------------------------------------------------------- media browser

TEST_F(MainFrameListsTest, TheFilterComboKeepsVideosOrPicturesAndFoldersNeverShow)
{
    // The stamps fix the expected order a, b, c, d, which is neither alphabetical nor grouped by
    // type, so the check shows that rows follow the file times.
    FILETIME t1 = Minutes(1), t2 = Minutes(2), t3 = Minutes(3), t4 = Minutes(4);
    m_capture.File(L"Snapshot_a.jpg", 64, &t1);
    m_capture.File(L"Capture_b.avi", 64, &t2);
    m_capture.File(L"Snapshot_c.png", 64, &t3);
    m_capture.File(L"Capture_d.wmv", 64, &t4);
    m_capture.File(L"notes.txt");
    ::CreateDirectoryW((m_capture.path + L"sub").c_str(), NULL);
    Rescan();
    EXPECT_EQ(MediaRows(), (std::vector<std::wstring>{L"Snapshot_a.jpg", L"Capture_b.avi", L"Snapshot_c.png",
                                                      L"Capture_d.wmv"}));
    m_frame->m_pMediaFilterCombo->SetCurSel(1);
    // Setting a combo box's selection from code sends no CBN_SELCHANGE, so the test sends it.
    // Entry 0 shows everything, 1 videos and 2 pictures.
    Command(314, CBN_SELCHANGE);
    EXPECT_EQ(MediaRows(), (std::vector<std::wstring>{L"Capture_b.avi", L"Capture_d.wmv"}));
    m_frame->m_pMediaFilterCombo->SetCurSel(2);
    Command(314, CBN_SELCHANGE);
    EXPECT_EQ(MediaRows(), (std::vector<std::wstring>{L"Snapshot_a.jpg", L"Snapshot_c.png"}));
    m_frame->m_pMediaFilterCombo->SetCurSel(0);
    Command(314, CBN_SELCHANGE);
    EXPECT_EQ(MediaRows().size(), 4u);
}

TEST_F(MainFrameListsTest, AFileCapturedDuringTheScanIsListedOnceAtTheEnd)
{
    // Many files give the scan enough work to be still under way when the new snapshot is
    // reported. The minutes wrap at 50 to stay valid, so each stamp is shared by eight files.
    for (int i = 0; i < 400; ++i)
    {
        WCHAR name[64];
        swprintf(name, 64, L"Snapshot_old_%03d.jpg", i);
        FILETIME t = Minutes(i % 50);
        m_capture.File(name, 64, &t);
    }
    ::SendMessageW(m_frame->GetSafeHwnd(), WM_START_LIBRARY_SCAN, 0, 0);
    // Written after the scan was started, so the scan may come across the file itself while
    // AddFileToLibrary reports it as well. The two must merge into one row: 400 + 1 = 401.
    std::wstring shot = m_capture.File(L"Snapshot_new.jpg");
    m_frame->AddFileToLibrary(shot.c_str());
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->GetCaptureLibrary()->IsScanning(); }));
    PumpUntil([] { return false; }, 50);
    std::vector<std::wstring> rows = MediaRows();
    ASSERT_EQ(rows.size(), 401u);
    EXPECT_EQ(rows.back(), L"Snapshot_new.jpg");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), L"Snapshot_new.jpg"), 1);
}

TEST_F(MainFrameListsTest, DeleteAsksAndRecyclesOnlyTheSelectedFiles)
{
    std::wstring a = m_capture.File(L"Snapshot_a.jpg"), b = m_capture.File(L"Snapshot_b.jpg");
    std::wstring c = m_capture.File(L"Capture_c.avi");
    Rescan();
    SelectRows({L"Snapshot_a.jpg", L"Capture_c.avi"});
    std::vector<std::wstring> boxes = Boxes([&] { Command(353); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Text(261));
    EXPECT_FALSE(::PathFileExistsW(a.c_str()));
    EXPECT_TRUE(::PathFileExistsW(b.c_str()));
    EXPECT_FALSE(::PathFileExistsW(c.c_str()));
    EXPECT_EQ(MediaRows(), std::vector<std::wstring>{L"Snapshot_b.jpg"});
    // Nothing selected: 262, or 267 while an effect is chosen.
    SelectRows({});
    // 168 and 353 are both delete commands and share the check for an empty selection. A chosen
    // effect changes only the message, and no file is touched either way.
    boxes = Boxes([&] { Command(168); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Text(262));
    AddEffect(L"CLASSID_FRAME", L"Gold");
    Click(MAIN_LIST_FRAME, IndexOf(MAIN_LIST_FRAME, L"Gold"));
    boxes = Boxes([&] { Command(353); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Text(267));
    EXPECT_TRUE(::PathFileExistsW(b.c_str()));
}

TEST_F(MainFrameListsTest, PlaybackOpensForAPictureOrAVideoRowOnly)
{
    m_capture.File(L"Snapshot_a.jpg");
    m_capture.File(L"Capture_b.avi");
    Rescan();
    HWND frame = m_frame->GetSafeHwnd();
    ::SendMessageW(frame, WM_OPEN_PLAYBACK, 0, 7);
    ::SendMessageW(frame, WM_OPEN_PLAYBACK, 0, (LPARAM)-1);
    // lParam is a row index. With two rows, 7 and -1 both lie outside the list and open nothing.
    EXPECT_EQ(m_dialogs.playbacks, 0);
    ::SendMessageW(frame, WM_OPEN_PLAYBACK, 0, 0);
    ::SendMessageW(frame, WM_OPEN_PLAYBACK, 0, 1);
    EXPECT_EQ(m_dialogs.playbacks, 2);
    EXPECT_FALSE(m_frame->m_bBusy);
    // A snapshot image without its pixels or format changes nothing.
    ::SendMessageW(frame, WM_SNAPSHOT_IMAGE, 0, 0);
    EXPECT_FALSE(m_frame->HasPreviewPicture());
}

// One video or picture and what the upload command should do with it. The duration is in 100-ns
// units, with -1 for a length that cannot be read; box is the string id of the expected message.
struct UploadCase
{
    const wchar_t* name;
    LONGLONG duration;
    LONGLONG size;
    UINT box; // 0: the upload sheet runs
};

TEST_F(MainFrameListsTest, UploadLimitsByTable)
{
    // Both limits exclude their end point: 9:59 with 99.9 MiB passes, while exactly 10:00 or
    // exactly 100 MiB is refused. The 61-minute case catches a check that looks only at the
    // minutes after the hour, which would see 1. A picture gets its own message whatever its size.
    const UploadCase cases[] = {
        {L"Capture_959.avi", (9 * 60 + 59) * kSecond, 99 * kMiB + 9 * kMiB / 10, 0},
        {L"Capture_1000.avi", 10 * 60 * kSecond, kMiB, 613},
        {L"Capture_100m.avi", 60 * kSecond, 100 * kMiB, 613},
        {L"Capture_1h.wmv", 60 * 60 * kSecond + 60 * kSecond, kMiB, 613},
        {L"Capture_unknown.avi", -1, kMiB, 613},
        {L"Snapshot_pic.jpg", -1, kMiB, 1255},
    };
    for (const UploadCase& c : cases)
    {
        m_capture.File(c.name, c.size);
        // Without an entry the recorder's GetDuration fails, which makes the -1 cases files of
        // unknown length.
        if (c.duration >= 0)
            m_dialogs.durations[c.name] = c.duration;
    }
    Rescan();
    for (const UploadCase& c : cases)
    {
        SelectRows({c.name});
        // Cleared for each case, so the count checked below belongs to this case alone.
        m_dialogs.uploads.clear();
        std::vector<std::wstring> boxes = Boxes([&] { Command(350); });
        if (c.box)
        {
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            EXPECT_EQ(boxes[0], Text(c.box)) << c.name;
            EXPECT_TRUE(m_dialogs.uploads.empty()) << c.name;
        }
        else
        {
            EXPECT_TRUE(boxes.empty()) << c.name;
            ASSERT_EQ(m_dialogs.uploads.size(), 1u) << c.name;
            EXPECT_EQ(std::wstring(::PathFindFileNameW(m_dialogs.uploads[0].c_str())), c.name);
        }
        EXPECT_FALSE(m_frame->m_bBusy);
    }
    // Several: 260 for videos only, 1255 with a picture; the site unreachable: 1358.
    SelectRows({L"Capture_959.avi", L"Capture_1000.avi"});
    EXPECT_EQ(Boxes([&] { Command(350); }), std::vector<std::wstring>{Text(260)});
    SelectRows({L"Capture_959.avi", L"Snapshot_pic.jpg"});
    EXPECT_EQ(Boxes([&] { Command(350); }), std::vector<std::wstring>{Text(1255)});
    // Comes last because the flag stays off for the rest of the test. The recording used is the
    // one that uploaded before, so only the unreachable site can cause the refusal.
    m_dialogs.reachable = FALSE;
    SelectRows({L"Capture_959.avi"});
    EXPECT_EQ(Boxes([&] { Command(350); }), std::vector<std::wstring>{Text(1358)});
}

TEST_F(MainFrameListsTest, ARecordingsDurationComesFromItsFileAndATruncatedOneIsRefused)
{
    std::wstring avi = m_capture.path + L"Capture_real.avi";
    ASSERT_TRUE(LibraryTest::WriteAvi(avi, 80, 60, 20));
    LONGLONG duration = 0;
    ASSERT_HRESULT_SUCCEEDED(GetMediaCommandStandIn()->GetDuration(avi.c_str(), &duration));
    EXPECT_EQ(duration, 2 * kSecond);
    // The first bytes of the recording only.
    std::wstring cut = m_capture.path + L"Capture_cut.avi";
    {
        HANDLE in = ::CreateFileW(avi.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        HANDLE out = ::CreateFileW(cut.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(in, INVALID_HANDLE_VALUE);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        // Up to 300 bytes keep the beginning of the AVI and lose the rest. The count read is
        // passed on to the write, so the copy holds exactly what was read.
        BYTE head[300];
        DWORD n = 0;
        ::ReadFile(in, head, sizeof(head), &n, NULL);
        ::WriteFile(out, head, n, &n, NULL);
        ::CloseHandle(in);
        ::CloseHandle(out);
    }
    EXPECT_FALSE(SUCCEEDED(GetMediaCommandStandIn()->GetDuration(cut.c_str(), &duration)));
    // From here on the upload command measures the files themselves, so the refusal of the cut
    // recording comes from the real reader. It gets the same box as a video over the limits.
    m_dialogs.realDurations = true;
    Rescan();
    SelectRows({L"Capture_real.avi"});
    EXPECT_TRUE(Boxes([&] { Command(350); }).empty());
    EXPECT_EQ(m_dialogs.uploads.size(), 1u);
    SelectRows({L"Capture_cut.avi"});
    EXPECT_EQ(Boxes([&] { Command(350); }), std::vector<std::wstring>{Text(613)});
    EXPECT_EQ(m_dialogs.uploads.size(), 1u);
}

TEST_F(MainFrameListsTest, MailSendsUpTo20point9MiBAndRefuses21)
{
    // The limit applies to the sum of the selection: 10 + 10.9 = 20.9 MiB goes out as one mail
    // with two attachments, 10 + 11 = 21 MiB is refused.
    m_capture.File(L"Snapshot_a.jpg", 10 * kMiB);
    m_capture.File(L"Snapshot_b.jpg", 10 * kMiB + 9 * kMiB / 10);
    m_capture.File(L"Snapshot_c.jpg", 11 * kMiB);
    Rescan();
    SelectRows({L"Snapshot_a.jpg", L"Snapshot_b.jpg"});
    EXPECT_TRUE(Boxes([&] { Command(352); }).empty());
    ASSERT_EQ(m_dialogs.sent.size(), 1u);
    EXPECT_EQ(m_dialogs.sent[0].size(), 2u);
    SelectRows({L"Snapshot_a.jpg", L"Snapshot_c.jpg"});
    std::vector<std::wstring> boxes = Boxes([&] { Command(352); });
    CString limit;
    // The message names 20 as the limit, although anything up to 20.9 still passes.
    limit.Format(Text(791).c_str(), 20);
    EXPECT_EQ(boxes, std::vector<std::wstring>{limit.GetString()});
    EXPECT_EQ(m_dialogs.sent.size(), 1u);
    // The first mail left two attachments in the recorder, so an empty list shows that the refused
    // one cleared them and added none of its own.
    EXPECT_TRUE(m_dialogs.attachments.empty());
    SelectRows({});
    EXPECT_EQ(Boxes([&] { Command(352); }), std::vector<std::wstring>{Text(262)});
}

TEST_F(MainFrameListsTest, PrintAndConvertRefuseTheWrongSelection)
{
    m_capture.File(L"Snapshot_a.jpg");
    m_capture.File(L"Snapshot_b.jpg");
    m_capture.File(L"Capture_c.wmv");
    m_capture.File(L"Capture_d.avi");
    Rescan();
    SelectRows({L"Snapshot_a.jpg", L"Snapshot_b.jpg"});
    // Print wants exactly one picture, and each wrong selection has its own message: several
    // pictures, a video, nothing at all.
    EXPECT_EQ(Boxes([&] { Command(1025); }), std::vector<std::wstring>{Text(1210)});
    SelectRows({L"Capture_c.wmv"});
    EXPECT_EQ(Boxes([&] { Command(1025); }), std::vector<std::wstring>{Text(1211)});
    SelectRows({});
    EXPECT_EQ(Boxes([&] { Command(1025); }), std::vector<std::wstring>{Text(262)});
    SelectRows({L"Capture_c.wmv"});
    // A WMV is refused before the converter opens, while the AVI below goes straight to it without
    // a box.
    EXPECT_EQ(Boxes([&] { Command(358); }), std::vector<std::wstring>{Text(1480)});
    EXPECT_TRUE(m_dialogs.converted.empty());
    SelectRows({L"Capture_d.avi"});
    EXPECT_TRUE(Boxes([&] { Command(358); }).empty());
    ASSERT_EQ(m_dialogs.converted.size(), 1u);
    EXPECT_EQ(std::wstring(::PathFindFileNameW(m_dialogs.converted[0].c_str())), L"Capture_d.avi");
    EXPECT_FALSE(m_frame->m_bBusy);
}

TEST_F(MainFrameListsTest, DeletingTheConvertedSourceLeavesTheRestOfTheSelection)
{
    SetPrefFlag(TRUE, L"IsDelOriginalFile");
    std::wstring source = m_capture.File(L"Capture_a.avi"), other = m_capture.File(L"Capture_b.avi");
    Rescan();
    SelectRows({L"Capture_a.avi", L"Capture_b.avi"});
    Command(358);
    // Two rows are selected, but only one path reaches the converter.
    ASSERT_EQ(m_dialogs.converted.size(), 1u);
    std::wstring output = m_capture.File(L"Capture_a_converted.wmv");
    std::vector<CString> outputs(1, output.c_str());
    m_frame->GetSelection();
    // Called by hand because the recorded converter finishes nothing. With IsDelOriginalFile set,
    // the frame deletes the converted source and lists the output, and the other selected
    // recording must keep both its file and its single row.
    m_frame->OnConvertFinished(&outputs);
    EXPECT_FALSE(::PathFileExistsW(m_dialogs.converted[0].c_str()));
    EXPECT_TRUE(::PathFileExistsW(other.c_str()));
    std::vector<std::wstring> rows = MediaRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), L"Capture_b.avi"), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), L"Capture_a_converted.wmv"), 1);
}

// ---------------------------------------------------------------- rules by table

TEST(EffectListRules, CategoriesAndSpacingsPerLayout)
{
    // Small icons have two categories: SmallIM_Icon in modes 2 and 3, SmallIcon in modes 4 and 5.
    // Normal icons share one name, but their spacing still depends on the mode.
    const struct
    {
        BOOL normal;
        int mode;
        const wchar_t* name;
        int x, y;
    } cases[] = {
        {TRUE, 0, L"NormalIcon", 34, 9},   {FALSE, 2, L"SmallIM_Icon", 3, 4}, {TRUE, 4, L"NormalIcon", 9, 4},
        {FALSE, 4, L"SmallIcon", 14, 2},   {TRUE, 5, L"NormalIcon", 20, 8},   {FALSE, 5, L"SmallIcon", 10, 4},
        {FALSE, 3, L"SmallIM_Icon", 3, 4},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(EffectIconCategory(c.normal, c.mode), c.name) << c.mode;
        ListSpacing s = EffectListSpacing(c.normal, c.mode);
        EXPECT_EQ(s.x, c.x) << c.mode;
        EXPECT_EQ(s.y, c.y) << c.mode;
    }
    // The result is the mode to change to: small icons take 2 to 3 and normal icons take 3 back to
    // 2. -1 means no change, as mode 0 already shows normal icons.
    EXPECT_EQ(IMLayoutForIconSize(FALSE, 2), 3);
    EXPECT_EQ(IMLayoutForIconSize(TRUE, 3), 2);
    EXPECT_EQ(IMLayoutForIconSize(TRUE, 0), -1);
    EXPECT_EQ(EmotionListSpacing(TRUE, 4).x, 3);
    EXPECT_EQ(EmotionListSpacing(FALSE, 5).y, 6);
}

TEST(EffectListRules, TimerElapses)
{
    EXPECT_EQ(EmotionTimerElapse(5000, 0), 5000u);
    EXPECT_EQ(EmotionTimerElapse(5000, 1), 0xFFFFFFFFu);
    // The rate is in pictures per second: 1000 / 4 = 250 ms and 1000 / 10 = 100 ms. Rate 0 gives
    // 0, which means no timer.
    EXPECT_EQ(ThumbnailTimerElapse(0), 0u);
    EXPECT_EQ(ThumbnailTimerElapse(4), 250u);
    EXPECT_EQ(ThumbnailTimerElapse(10), 100u);
}

TEST(EffectListRules, TheLastWebStagehallLinkWins)
{
    CString address = L"http://built.in/";
    // Another name and an empty value both count as no link: the result is FALSE and the built-in
    // address stays as it was.
    EXPECT_FALSE(TakeStagehallLink({{L"Other", L"http://x/"}, {L"StagehallLink", L""}}, address));
    EXPECT_EQ(address, CString(L"http://built.in/"));
    // Names match in any letter case and a later web address replaces an earlier one. The third
    // entry is last but is not a web address, so the second one wins.
    EXPECT_TRUE(TakeStagehallLink({{L"stagehalllink", L"http://a.example/"}, {L"STAGEHALLLINK", L"https://b.example/"},
                                   {L"StagehallLink", L"file:///C:/Windows/system32/calc.exe"}},
                                  address));
    EXPECT_EQ(address, CString(L"https://b.example/"));
}

TEST(MediaCommandChecks, UploadAndMailLimits)
{
    // The limits of the upload test without the frame around them. An unknown length or size (-1)
    // is refused although it is below both limits, and 65 minutes is refused although only 5
    // follow the hour.
    const struct
    {
        LONGLONG duration, size;
        BOOL ok;
    } videos[] = {
        {(9 * 60 + 59) * kSecond, 99 * kMiB + 9 * kMiB / 10, TRUE},
        {10 * 60 * kSecond, kMiB, FALSE},
        {60 * kSecond, 100 * kMiB, FALSE},
        {(60 * 60 + 5 * 60) * kSecond, kMiB, FALSE},
        {-1, kMiB, FALSE},
        {kSecond, -1, FALSE},
    };
    for (const auto& v : videos)
        EXPECT_EQ(IsUploadableVideo(v.duration, v.size), v.ok) << v.duration << " " << v.size;
    // The size is in MiB, and the result is 0 for a mail that may go or the string id of the
    // message to show.
    EXPECT_EQ(CheckMailSize(20.9), 0u);
    EXPECT_EQ(CheckMailSize(21.0), 791u);
    EXPECT_EQ(CheckMailSize(0), 0u);
}
