// Effect packages installed by the real extractor: Boxlift.exe in its place
// of the prefix, started by the library on cabinet packages, answering a
// real main window with WM_COPYDATA; the extracted effect then taken into the
// catalogue through the real decoder.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include "Outside/Boxlift/BoxliftExtract.h"
#include "Program/Common/PathAux.h"
#include "Program/Library/EffectCatalog.h"
#include "Program/Library/EffectDecoder.h"
#include "Program/Library/EffectPackage.h"
#include "Program/Library/tests/LibraryTestKit.h"
#include "Program/Library/tests/package/CabinetWriter.h"

using namespace LibraryTest;

namespace {

// Cuts each character down to one byte, which is right for ASCII paths and names; other characters
// would be lost.
std::string Narrow(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

// Boxlift.exe copied from the deliverables to where the program looks for
// it; the copy and the folders made for it are removed afterwards.
class CInstalledBoxlift
{
public:
    CInstalledBoxlift() : m_path(GetBoxliftPath().GetString())
    {
        // Climbs from the tool's folder to the first parent that exists, putting each missing
        // folder at the front. If C:\P exists and C:\P\a\b is wanted, m_made becomes C:\P\a,
        // C:\P\a\b: parents first, the order in which they can be created.
        std::wstring folder = m_path.substr(0, m_path.find_last_of(L'\\'));
        for (std::wstring f = folder; GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES;
             f = f.substr(0, f.find_last_of(L'\\')))
            m_made.insert(m_made.begin(), f);
        for (const std::wstring& f : m_made)
            CreateDirectoryW(f.c_str(), NULL);
        // TRUE makes the copy fail if a file is already there. m_bCopied then stays false, and the
        // destructor leaves that file alone.
        m_bCopied = CopyFileW((DeliverablesFolder() + L"Boxlift.exe").c_str(), m_path.c_str(), TRUE) != 0;
    }
    ~CInstalledBoxlift()
    {
        // An extractor still ending holds its image: give it up to 10 s.
        for (int tries = 0; m_bCopied && !DeleteFileW(m_path.c_str()) && tries < 100; ++tries)
            Sleep(100);
        // Innermost folder first, as RemoveDirectory takes away only empty folders. One that has
        // gained other content stays.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            RemoveDirectoryW(it->c_str());
    }
    bool Installed() const { return m_bCopied; }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_made;
    bool m_bCopied;
};

// Catalogue and message boxes as the tests leave them.
class CCatalogReset
{
public:
    // Unlike the boxes' answer, which a test may change on the way, the handler is set once and
    // refers to this object until the destructor takes it off.
    CCatalogReset()
    {
        ClearEffectSet();
        SetEffectMessageBoxHandler(&CCatalogReset::__Box, this);
    }
    ~CCatalogReset()
    {
        SetEffectMessageBoxHandler(NULL, NULL);
        ClearEffectSet();
    }
    std::vector<UINT> m_boxes;
    int m_answer = IDOK;

private:
    CDownloadedRootsGuard m_roots;
    static int __Box(UINT id, UINT, void* context)
    {
        ((CCatalogReset*)context)->m_boxes.push_back(id);
        return ((CCatalogReset*)context)->m_answer;
    }
};

// The main window as Boxlift finds it, handing each answer to the install
// while its sender lives; the started tool's process is waited for.
class CMainWindow
{
public:
    // Keeps a pointer to the install, which has to be declared before this object so that it lives
    // longer.
    explicit CMainWindow(CEffectPackageInstall* install)
        : m_sink(L"VIDEOEFFECT"), m_pInstall(install), m_hProcess(NULL), m_answer(-1), m_bToolAnswered(false)
    {
        // The handler runs inside the sender's SendMessage, so the sending window still exists
        // while TakeAnswer examines it.
        m_sink.m_onCopyData = [this](HWND sender, const COPYDATASTRUCT* cds) {
            DWORD pid = 0;
            GetWindowThreadProcessId(sender, &pid);
            // Set by a message from another process and kept from then on. A message sent by the
            // test itself changes m_answer but does not end the wait.
            m_bToolAnswered = m_bToolAnswered || pid != GetCurrentProcessId();
            CString folder;
            m_answer = m_pInstall->TakeAnswer(sender, cds, folder);
            m_folder = folder.GetString();
        };
    }
    // Waits up to 10 s for the tool to exit, also when a test stops early, so that its image file
    // can be deleted afterwards.
    ~CMainWindow()
    {
        if (m_hProcess)
        {
            WaitForSingleObject(m_hProcess, 10000);
            CloseHandle(m_hProcess);
        }
    }
    // Starts the tool on the package and keeps a handle of its process.
    bool Start(const std::wstring& package)
    {
        if (!m_pInstall->Start(package.c_str()))
            return false;
        // A handle of its own, with just the right to wait, so that waiting for the exit does not
        // depend on how long the install keeps its handle.
        return DuplicateHandle(GetCurrentProcess(), m_pInstall->GetToolProcess(), GetCurrentProcess(), &m_hProcess,
                               SYNCHRONIZE, FALSE, 0) != 0;
    }
    // Waits for the tool's answer (or for the limit) and for its exit.
    bool WaitForAnswer()
    {
        // At most 600 rounds of 50 ms, about 30 s; an arriving message ends a round early.
        // MsgWaitForMultipleObjects does not deliver messages itself, it merely returns when there
        // are some.
        for (int i = 0; i < 600 && !m_bToolAnswered; ++i)
        {
            m_sink.Count(WM_COPYDATA);
            MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        }
        // The process must end as well, not just answer: its files and its image are in use until
        // then.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_hProcess, 10000));
        return m_bToolAnswered;
    }
    CMessageSink m_sink;
    CEffectPackageInstall* m_pInstall;
    HANDLE m_hProcess;
    // -1 until the first answer arrives.
    int m_answer;
    bool m_bToolAnswered;
    std::wstring m_folder;
};

// An effect package in a scratch folder; the effect folders it makes are removed afterwards.
class CPackage
{
public:
    // Holds a reference to the scratch folder, which therefore has to outlive the package.
    CPackage(const CScratchFolder& scratch, const std::wstring& tag) : m_scratch(scratch), m_tag(tag) {}
    ~CPackage()
    {
        // The effect's class decides which root it is installed under, so the folder is removed
        // from both.
        for (const CString* root : {&GetDownloadedEmotionFolder(), &GetDownloadedFrameFolder()})
            DeleteFolderWithContents(std::wstring(root->GetString()) + m_tag);
    }
    std::wstring Path() const { return m_scratch.File(m_tag + L".vqp"); }
    bool Write(const std::vector<std::pair<std::string, std::string>>& files) const
    {
        return WriteCabinet(Narrow(Path()), files);
    }

private:
    const CScratchFolder& m_scratch;
    std::wstring m_tag;
};

std::wstring UniqueTag(LPCWSTR base)
{
    // The process id and the tick count keep the names of different runs apart, so leftovers of
    // one run do not disturb the next.
    return std::wstring(base) + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
}


} // namespace

TEST(EffectPackage, BoxliftInstallsAPackageAndTheEffectJoinsTheCatalogue)
{
    CCatalogReset catalog;
    // Declared before the main window and so destroyed after it: the window's destructor waits for
    // the tool before the copy is deleted.
    CInstalledBoxlift boxlift;
    ASSERT_TRUE(boxlift.Installed());
    CScratchFolder scratch;
    std::wstring tag = UniqueTag(L"LibPkg");
    CPackage package(scratch, tag);
    // The tag is also the effect's catalogue name, by which the entry is found further down.
    ASSERT_TRUE(scratch.Write(L"Effect.ini", "[Effect]\r\nPicture=border.png\r\nAnchor=frame\r\n[Catalogue]\r\nName=" +
                                                 Narrow(tag) + "\r\nClassId=CLASSID_FRAME\r\n"));
    ASSERT_TRUE(scratch.Write(L"notes.txt", "inside a folder of the package"));
    std::string border = Narrow(FixtureFolder() + L"Effects\\GreenBorder\\border.png");
    ASSERT_TRUE(package.Write({{"Effect.ini", Narrow(scratch.File(L"Effect.ini"))},
                               {"border.png", border},
                               {"docs\\notes.txt", Narrow(scratch.File(L"notes.txt"))}}));

    // The decoder stands before the package comes.
    CScratchFolder program;
    ASSERT_TRUE(CopyFileW((DeliverablesFolder() + L"Vantrel.ax").c_str(), program.File(L"Vantrel.ax").c_str(), FALSE));
    // TRUE while the decoder starts and FALSE afterwards, so a message box during the installation
    // would be recorded.
    BOOL duringInit = TRUE;
    CEffectDecoder decoder(&duringInit);
    ASSERT_TRUE(decoder.Init(program.Path().c_str()));
    duringInit = FALSE;

    CEffectPackageInstall install;
    CMainWindow main(&install);
    ASSERT_TRUE(main.Start(package.Path()));
    EXPECT_TRUE(install.IsPending());
    // An answer from any other window is not the tool's.
    std::wstring forged = std::wstring(GetDownloadedFrameFolder().GetString()) + tag + L"\\";
    // The size is in bytes and includes the terminating zero: two for each character.
    COPYDATASTRUCT cds = {COPYDATA_EXTRACTOR_OP_SUCCESS, (DWORD)((forged.size() + 1) * 2), (PVOID)forged.c_str()};
    CMessageSink other;
    // SendMessage returns after the window has handled the message, so m_answer can be read at
    // once.
    SendMessageW(main.m_sink.Get(), WM_COPYDATA, (WPARAM)other.Get(), (LPARAM)&cds);
    // The message names the very folder that the tool will report, so it is the sender and not the
    // content that has it ignored.
    EXPECT_EQ(CEffectPackageInstall::ANSWER_IGNORED, main.m_answer);
    EXPECT_TRUE(install.IsPending());

    ASSERT_TRUE(main.WaitForAnswer());
    ASSERT_EQ(CEffectPackageInstall::ANSWER_SUCCESS, main.m_answer);
    // The accepted answer ends the installation; it is no longer pending.
    EXPECT_FALSE(install.IsPending());
    EXPECT_EQ(forged, main.m_folder) << "the frame effects folder and the package name";
    EXPECT_TRUE(PathFileExistsW((main.m_folder + L"Effect.ini").c_str()));
    EXPECT_EQ(ReadFileBytes(FixtureFolder() + L"Effects\\GreenBorder\\border.png"), ReadFileBytes(main.m_folder + L"border.png"));
    EXPECT_EQ("inside a folder of the package", ReadFileBytes(main.m_folder + L"docs\\notes.txt"));

    CListTarget lists;
    // Registers the folder with the decoder and shows the effect found there in the list of its
    // class.
    AddExtractedEffects(main.m_folder.c_str(), &decoder, &lists);
    ASSERT_EQ(1u, lists.m_shown.size());
    EXPECT_EQ(main.m_folder + L"Effect.ini", lists.m_shown[0].first);
    EXPECT_TRUE(lists.m_shown[0].second) << "the Frame list";
    bool inCatalogue = false;
    for (const CEffectItem& item : g_EffectSet)
        inCatalogue = inCatalogue || (item.m_strName.GetString() == tag && item.IsDownloadedEffect());
    EXPECT_TRUE(inCatalogue);
    EXPECT_TRUE(catalog.m_boxes.empty());
    // The same folder taken in again (a package installed twice) asks nothing and keeps the effect.
    catalog.m_answer = IDCANCEL;
    // With Cancel prepared, a question would show up in m_boxes and could cost the folder. Neither
    // may happen when the entry found is this same effect.
    AddExtractedEffects(main.m_folder.c_str(), &decoder, &lists);
    EXPECT_TRUE(catalog.m_boxes.empty());
    EXPECT_TRUE(PathFileExistsW((main.m_folder + L"Effect.ini").c_str()));
    // The list target adds up its calls, so the second showing makes 2.
    EXPECT_EQ(2u, lists.m_shown.size());
    // Neither a missing folder nor an empty path does anything.
    AddExtractedEffects(L"", &decoder, &lists);
    AddExtractedEffects((main.m_folder + L"gone\\").c_str(), &decoder, &lists);
    EXPECT_EQ(2u, lists.m_shown.size());
}

TEST(EffectPackage, BrokenAndUnsafePackagesFail)
{
    CCatalogReset catalog;
    CInstalledBoxlift boxlift;
    ASSERT_TRUE(boxlift.Installed());
    CScratchFolder scratch;
    // A name of its own for the stray file, so that one found outside must come from this run.
    std::wstring evil = UniqueTag(L"LibEvil") + L".txt";
    ASSERT_TRUE(scratch.Write(L"Effect.ini", "[Effect]\r\nPicture=x.png\r\n"));
    ASSERT_TRUE(scratch.Write(L"evil.txt", "outside"));
    // A file that is no cabinet, an entry climbing out of the folder, an entry with an absolute
    // path, and a package without Effect.ini. The two in the middle also contain a good script, so
    // it must be the bad entry that makes them fail.
    struct Case
    {
        LPCWSTR base;
        std::vector<std::pair<std::string, std::string>> files; // empty: not a cabinet
    } cases[] = {
        {L"LibBroken", {}},
        {L"LibEscape", {{"Effect.ini", Narrow(scratch.File(L"Effect.ini"))}, {"..\\" + Narrow(evil), Narrow(scratch.File(L"evil.txt"))}}},
        {L"LibAbsolute", {{"Effect.ini", Narrow(scratch.File(L"Effect.ini"))}, {"C:\\" + Narrow(evil), Narrow(scratch.File(L"evil.txt"))}}},
        {L"LibNoScript", {{"evil.txt", Narrow(scratch.File(L"evil.txt"))}}},
    };
    for (const Case& c : cases)
    {
        std::wstring tag = UniqueTag(c.base);
        CPackage package(scratch, tag);
        if (c.files.empty())
            ASSERT_TRUE(WriteFileBytes(package.Path(), "MSCF but not really a cabinet"));
        else
            ASSERT_TRUE(package.Write(c.files)) << c.base;
        CEffectPackageInstall install;
        CMainWindow main(&install);
        ASSERT_TRUE(main.Start(package.Path()));
        ASSERT_TRUE(main.WaitForAnswer()) << c.base;
        EXPECT_EQ(CEffectPackageInstall::ANSWER_FAIL, main.m_answer) << c.base;
        // A failed answer gives no folder, so a caller has nothing to take into the catalogue.
        EXPECT_TRUE(main.m_folder.empty());
        for (const CString* root : {&GetDownloadedEmotionFolder(), &GetDownloadedFrameFolder()})
        {
            std::wstring r = root->GetString();
            EXPECT_FALSE(PathFileExistsW((r + tag).c_str())) << c.base;
            // Where the climbing entry would land: tag\..\name is name directly below the root.
            EXPECT_FALSE(PathFileExistsW((r + evil).c_str())) << c.base;
            // No staging folder stays behind.
            WIN32_FIND_DATAW fd;
            HANDLE find = FindFirstFileW((r + L"~Boxlift_*").c_str(), &fd);
            EXPECT_EQ(INVALID_HANDLE_VALUE, find) << c.base;
            if (find != INVALID_HANDLE_VALUE)
                FindClose(find);
        }
        // Where the entry with the absolute path would have been written.
        EXPECT_FALSE(PathFileExistsW((L"C:\\" + evil).c_str()));
    }
    EXPECT_TRUE(catalog.m_boxes.empty());
}

TEST(EffectPackage, OtherFilesAndAMissingToolStartNothing)
{
    CCatalogReset catalog;
    CScratchFolder scratch;
    ASSERT_TRUE(scratch.Write(L"effect.zip", "x"));
    ASSERT_TRUE(scratch.Write(L"effect.VQP", "x"));
    CEffectPackageInstall install;
    EXPECT_FALSE(install.Start(scratch.File(L"effect.zip").c_str()));
    EXPECT_EQ(std::vector<UINT>{IDS_EFFECT_NOT_PACKAGE}, catalog.m_boxes);
    // Capital letters in the extension are accepted, so this call gets as far as looking for the
    // tool, whose path is given here and does not exist.
    EXPECT_FALSE(install.Start(scratch.File(L"effect.VQP").c_str(), scratch.File(L"NoBoxlift.exe").c_str()));
    // The one box is still that of the zip file.
    EXPECT_EQ(1u, catalog.m_boxes.size()) << "a missing tool is silently absent";
    EXPECT_FALSE(install.IsPending());
    CString folder;
    COPYDATASTRUCT cds = {COPYDATA_EXTRACTOR_OP_FAIL, 0, NULL};
    CMessageSink other;
    // Even a well-formed failure answer is ignored, because no tool was started that could have
    // sent it.
    EXPECT_EQ(CEffectPackageInstall::ANSWER_IGNORED, install.TakeAnswer(other.Get(), &cds, folder)) << "nothing started";
}

TEST(EffectPackage, EntryNamesThatStayInsideThePackageFolder)
{
    // Both kinds of slash may separate folders. Refused are names that climb out, as a\..\..\x
    // does by going up one level more than it went down, names with a leading backslash or a drive
    // (c:x too, which is relative to that drive's current folder), and names with an empty part or
    // just a dot.
    struct Case
    {
        LPCWSTR name;
        bool safe;
    } cases[] = {
        {L"Effect.ini", true}, {L"a\\b.png", true}, {L"a/b.png", true}, {L"..\\x", false}, {L"a\\..\\..\\x", false},
        {L"\\x", false},       {L"C:\\x", false},   {L"c:x", false},    {L"a\\\\b", false}, {L"", false},
        {L".", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.safe, IsSafeEntryName(c.name)) << c.name;
    }
}
