// The effect catalogue: the import rules on effect sources, the set's order,
// placeholders and thumbnails, the real Vantrel.ax loaded from a program
// folder with effect folders, and the avatar models of the virtual camera's
// enumerator.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <map>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/PathAux.h"
#include "Program/Library/AvatarEffects.h"
#include "Program/Library/EffectCatalog.h"
#include "Program/Library/EffectDecoder.h"
#include "Program/Library/EffectPackage.h"
#include "Program/Library/tests/LibraryTestKit.h"

using namespace LibraryTest;

namespace {

// An effect source as the decoder hands one over.
class CTestSource : public IEffectSource
{
public:
    // Duration and repeat start at 0 and the thumbnail path empty; a test that needs others sets
    // the members before importing the source.
    CTestSource(std::wstring path, std::wstring name, std::wstring classId, LONG state = 0)
        : m_path(path), m_name(name), m_classId(classId), m_state(state), m_duration(0), m_repeat(0)
    {
    }
    LPCWSTR STDMETHODCALLTYPE GetPath() override { return m_path.c_str(); }
    LPCWSTR STDMETHODCALLTYPE GetName() override { return m_name.c_str(); }
    // A source without a thumbnail reports NULL, not an empty string.
    LPCWSTR STDMETHODCALLTYPE GetThumbnailPath() override { return m_thumb.empty() ? NULL : m_thumb.c_str(); }
    LPCWSTR STDMETHODCALLTYPE GetDescription() override { return NULL; }
    LPCWSTR STDMETHODCALLTYPE GetClassId() override { return m_classId.c_str(); }
    // Both numbers travel in one 64-bit value. A duration of 4000 with a repeat of -1 has to come
    // out of the import as those same two numbers, so the sign must survive the packing.
    ULONGLONG STDMETHODCALLTYPE GetTiming() override { return MakeEffectTiming(m_duration, m_repeat); }
    LONG STDMETHODCALLTYPE Reserved6() override { return 0; }
    LONG STDMETHODCALLTYPE Reserved7() override { return 0; }
    LONG STDMETHODCALLTYPE GetState() override { return m_state; }

    // The getters return pointers into these strings, so a pointer holds good only while the
    // source lives and the string is not changed.
    std::wstring m_path, m_name, m_classId, m_thumb;
    LONG m_state, m_duration, m_repeat;
};

// Records the catalogue's message boxes and answers them; empties the
// catalogue and the start-up effect before and after.
class CCatalogGuard
{
public:
    CCatalogGuard(int answer = IDOK) : m_answer(answer)
    {
        // m_roots is already constructed here, since members are initialised before the
        // constructor's body runs. On the way out it is destroyed after the destructor's body, so
        // the catalogue is emptied first.
        __Reset();
        // The handler gets this object's address, so the destructor has to unregister it before
        // the object goes away.
        SetEffectMessageBoxHandler(&CCatalogGuard::__Box, this);
    }
    ~CCatalogGuard()
    {
        SetEffectMessageBoxHandler(NULL, NULL);
        __Reset();
    }
    std::vector<UINT> m_boxes;
    int m_answer;

private:
    CDownloadedRootsGuard m_roots;
    static void __Reset()
    {
        // The catalogue, the waiting effect and the start-up path are global. If one were left
        // set, the next import could find a duplicate or go pending because of an earlier test.
        ClearEffectSet();
        ClearPendingStartupEffect();
        SetStartupEffectPath(L"");
    }
    static int __Box(UINT id, UINT, void* context)
    {
        CCatalogGuard* self = (CCatalogGuard*)context;
        // Records the text's id before answering, so a test can compare which questions came, and
        // in which order, with the list it expects.
        self->m_boxes.push_back(id);
        return self->m_answer;
    }
};

// A folder below the downloaded emotion effects folder of the prefix, removed afterwards.
class CDownloadedEffect
{
public:
    explicit CDownloadedEffect(LPCWSTR root = NULL)
    {
        // The process id keeps parallel runs apart and the counter keeps the objects of one run
        // apart: process 1234 gets LibTest_1234_1, then LibTest_1234_2. The path ends in a
        // backslash, and Script() relies on that.
        m_folder = std::wstring(root ? root : GetDownloadedEmotionFolder().GetString()) + L"LibTest_" +
                   std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(InterlockedIncrement(&s_n)) + L"\\";
        CreateFolderPath(CString(m_folder.c_str()));
        WriteFileBytes(m_folder + L"Effect.ini", "[Effect]\r\nPicture=x.png\r\n");
    }
    // The trailing backslash is cut off, so the path that is deleted ends in the folder's own
    // name.
    ~CDownloadedEffect() { DeleteFolderWithContents(m_folder.substr(0, m_folder.size() - 1)); }
    std::wstring Script() const { return m_folder + L"Effect.ini"; }
    const std::wstring& Folder() const { return m_folder; }
    // Tells whether the import has deleted the folder, which is how the tests see the effect of a
    // Cancel.
    bool Exists() const { return GetFileAttributesW(m_folder.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::wstring m_folder;
    static LONG s_n;
};
// InterlockedIncrement returns the new value, so the first folder gets number 1.
LONG CDownloadedEffect::s_n = 0;

// The paths in the set's own order, so comparing the result with a list checks the sorting as well
// as the content.
std::vector<std::wstring> CatalogPaths()
{
    std::vector<std::wstring> out;
    for (const CEffectItem& item : g_EffectSet)
        out.push_back(item.m_strPath.GetString());
    return out;
}

} // namespace

TEST(EffectCatalogImport, RefusedStatesAndObjectEffects)
{
    // State 1 is refused whatever the class, and the object class is refused even with state 0.
    // The silent flag takes away the message box but does not change the refusal.
    struct Case
    {
        LONG state;
        LPCWSTR classId;
        BOOL silent;
        std::vector<UINT> boxes;
    } cases[] = {
        {1, CLASSID_EMOTION, FALSE, {IDS_EFFECT_REFUSED}},
        {1, CLASSID_EMOTION, TRUE, {}},
        {0, CLASSID_OBJECT, FALSE, {IDS_EFFECT_OBJECT_UNSUPPORTED}},
        {0, CLASSID_OBJECT, TRUE, {}},
    };
    for (const Case& c : cases)
    {
        // A new guard for each case starts with an empty set and an empty list of boxes, so the
        // cases cannot influence each other.
        CCatalogGuard guard;
        CTestSource source(L"C:\\Effects\\A\\Effect.ini", L"A", c.classId, c.state);
        EXPECT_FALSE(ImportEffect(&source, c.silent));
        EXPECT_TRUE(g_EffectSet.empty());
        EXPECT_EQ(c.boxes, guard.m_boxes);
    }
}

TEST(EffectCatalogImport, NewEffectTakesEveryFieldAndAShortDisplayName)
{
    CCatalogGuard guard;
    // 100 characters, longer than the display name may get: the check below expects the first 79.
    std::wstring longName(100, L'n');
    CTestSource source(L"C:\\Effects\\Long\\Effect.ini", longName, CLASSID_GENERAL);
    source.m_thumb = L"C:\\Effects\\Long\\t.png";
    source.m_duration = 4000;
    // A negative repeat count shows that the sign is kept through GetTiming.
    source.m_repeat = -1;
    EXPECT_TRUE(ImportEffect(&source, FALSE));
    ASSERT_EQ(1u, g_EffectSet.size());
    const CEffectItem& item = *g_EffectSet.begin();
    EXPECT_EQ(EFFECT_ITEM_EFFECT, item.m_nType);
    EXPECT_STREQ(longName.substr(0, 79).c_str(), item.m_szDisplayName) << "no Language.xml: the name, cut";
    EXPECT_STREQ(L"C:\\Effects\\Long\\t.png", item.m_strThumbnailPath.GetString());
    EXPECT_EQ(4000, item.m_nDuration);
    EXPECT_EQ(-1, item.m_nRepeat);
    // GetFolder drops the file name but keeps the backslash, so a file name can be appended
    // directly.
    EXPECT_STREQ(L"C:\\Effects\\Long\\", item.GetFolder().GetString());
    EXPECT_FALSE(item.IsDownloadedEffect());
    EXPECT_TRUE(guard.m_boxes.empty());
}

TEST(EffectCatalogImport, BuiltInDuplicateIsDroppedWithoutAQuestion)
{
    CCatalogGuard guard;
    CTestSource first(L"C:\\Effects\\A\\Effect.ini", L"Hat", CLASSID_EMOTION);
    // Path and folder differ, and name and class differ in case, yet this counts as the same
    // effect: duplicates are matched by name and class without regard to case, and the path plays
    // no part.
    CTestSource second(L"C:\\Other\\A\\Effect.ini", L"HAT", L"classid_emotion");
    EXPECT_TRUE(ImportEffect(&first, FALSE));
    // The import is not silent, but a path outside the downloaded folders is dropped without
    // asking. The question belongs to downloaded duplicates.
    EXPECT_FALSE(ImportEffect(&second, FALSE));
    EXPECT_EQ(1u, g_EffectSet.size());
    EXPECT_TRUE(guard.m_boxes.empty());
}

// Entries of one name under several classes sit in path order: the duplicate
// of one class is found whatever the paths of the others.
TEST(EffectCatalogImport, DuplicateFoundAmongTheSameNameInOtherClasses)
{
    CCatalogGuard guard;
    CTestSource frame(L"C:\\E\\a\\Effect.ini", L"Hat", CLASSID_FRAME);
    CTestSource emotion(L"C:\\E\\b\\Effect.ini", L"Hat", CLASSID_EMOTION);
    CTestSource again(L"C:\\E\\0\\Effect.ini", L"Hat", CLASSID_EMOTION);
    CTestSource general(L"C:\\E\\c\\Effect.ini", L"Hat", CLASSID_GENERAL);
    EXPECT_TRUE(ImportEffect(&frame, TRUE));
    EXPECT_TRUE(ImportEffect(&emotion, TRUE));
    EXPECT_FALSE(ImportEffect(&again, TRUE));
    // The same name under a class not yet present is a new effect, which makes three entries:
    // frame, emotion and general.
    EXPECT_TRUE(ImportEffect(&general, TRUE));
    EXPECT_EQ(3u, g_EffectSet.size());
}

TEST(EffectCatalogImport, DownloadedDuplicates)
{
    // A silent import adds the duplicate without asking, so the Cancel prepared in the first row
    // is not used. Otherwise the answer decides: OK adds it beside the first, and Cancel leaves it
    // out and deletes its folder.
    struct Case
    {
        BOOL silent;
        int answer;
        BOOL added;
        bool folderKept;
        std::vector<UINT> boxes;
    } cases[] = {
        {TRUE, IDCANCEL, TRUE, true, {}},
        {FALSE, IDOK, TRUE, true, {IDS_EFFECT_DUPLICATE}},
        {FALSE, IDCANCEL, FALSE, false, {IDS_EFFECT_DUPLICATE}},
    };
    for (const Case& c : cases)
    {
        // The guard is made before the downloaded folder and so destroyed after it; the folder is
        // removed first, then the catalogue is emptied.
        CCatalogGuard guard(c.answer);
        CDownloadedEffect downloaded;
        // The built-in effect goes in first, so that the downloaded one is the duplicate.
        CTestSource builtIn(L"C:\\Effects\\Hat\\Effect.ini", L"Hat", CLASSID_EMOTION);
        CTestSource again(downloaded.Script(), L"Hat", CLASSID_EMOTION);
        ASSERT_TRUE(ImportEffect(&builtIn, TRUE));
        EXPECT_EQ(c.added, ImportEffect(&again, c.silent));
        // An accepted duplicate stands beside the built-in effect, 2 entries; a refused one leaves
        // 1.
        EXPECT_EQ(c.added ? 2u : 1u, g_EffectSet.size());
        EXPECT_EQ(c.folderKept, downloaded.Exists());
        EXPECT_EQ(c.boxes, guard.m_boxes);
    }
}

// The effect in the folder given with "/e" waits for the frame's question.
TEST(EffectCatalogImport, StartupEffectBecomesPending)
{
    CCatalogGuard guard;
    CDownloadedEffect downloaded;
    // The start-up path is the effect's folder, not its script. The import has to recognise that
    // the script lies in it.
    SetStartupEffectPath(downloaded.Folder().c_str());
    CTestSource builtIn(L"C:\\Effects\\Hat\\Effect.ini", L"Hat", CLASSID_FRAME);
    CTestSource again(downloaded.Script(), L"Hat", CLASSID_FRAME);
    ASSERT_TRUE(ImportEffect(&builtIn, TRUE));
    // FALSE here means not added yet. The effect is kept as the pending one, and although the
    // import is not silent no box appears: the start-up rule comes before the question about
    // duplicates.
    EXPECT_FALSE(ImportEffect(&again, FALSE));
    EXPECT_EQ(1u, g_EffectSet.size());
    ASSERT_NE(nullptr, GetPendingStartupEffect());
    EXPECT_STREQ(downloaded.Script().c_str(), GetPendingStartupEffect()->m_strPath.GetString());
    EXPECT_TRUE(guard.m_boxes.empty());
    // The folder has to stay until the question is answered, since accepting the effect still
    // needs its files.
    EXPECT_TRUE(downloaded.Exists());
}

// The frame's question about the pending start-up effect: OK takes it in
// and shows it in its list, Cancel deletes its folder.
TEST(EffectCatalogImport, PendingStartupEffectAcceptedOrRefused)
{
    for (BOOL accept : {TRUE, FALSE})
    {
        // Each round needs its own guard, because the start-up path, the pending effect and the
        // set are global.
        CCatalogGuard guard;
        CDownloadedEffect downloaded;
        SetStartupEffectPath(downloaded.Folder().c_str());
        CTestSource builtIn(L"C:\\Effects\\Hat\\Effect.ini", L"Hat", CLASSID_EMOTION);
        CTestSource again(downloaded.Script(), L"Hat", CLASSID_EMOTION);
        ASSERT_TRUE(ImportEffect(&builtIn, TRUE));
        // A silent import would add an ordinary downloaded duplicate straight away. The start-up
        // effect is held back even then.
        ASSERT_FALSE(ImportEffect(&again, TRUE));
        ASSERT_NE(nullptr, GetPendingStartupEffect());
        CListTarget lists;
        ResolvePendingStartupEffect(accept, NULL, &lists);
        // Either answer uses up the pending effect, so it cannot be resolved twice.
        EXPECT_EQ(nullptr, GetPendingStartupEffect());
        EXPECT_EQ(accept ? 2u : 1u, g_EffectSet.size());
        // An accepted effect is shown in a list once; a refused one is not shown.
        EXPECT_EQ(accept ? 1u : 0u, lists.m_shown.size());
        if (accept)
        {
            EXPECT_EQ(downloaded.Script(), lists.m_shown[0].first);
            // The second value of an entry tells the lists apart: false is the Emotion list, true
            // the Frame list.
            EXPECT_FALSE(lists.m_shown[0].second) << "the Emotion list";
        }
        // The comparison turns the BOOL into a bool, the type that Exists() returns.
        EXPECT_EQ(accept == TRUE, downloaded.Exists());
        EXPECT_TRUE(guard.m_boxes.empty());
    }
}

// A refused duplicate whose script lies in a downloaded-effects folder itself
// (not in an effect folder below it) does not take that folder with it.
TEST(EffectCatalogImport, CancelNeverDeletesADownloadedEffectsRoot)
{
    // The answer is Cancel, which for an effect in a folder of its own deletes that folder.
    CCatalogGuard guard(IDCANCEL);
    std::wstring root = GetDownloadedFrameFolder().GetString();
    ASSERT_TRUE(CreateFolderPath(CString(root.c_str())));
    // The marker stands for whatever else lies in the root. If the refusal deleted the root, the
    // marker would be gone too.
    std::wstring marker = root + L"LibTestKeep_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    ASSERT_TRUE(WriteFileBytes(marker, "keep"));
    CTestSource builtIn(L"C:\\Effects\\Border\\Effect.ini", L"Border", CLASSID_FRAME);
    // This script is not written to disk. The import is given its path, and its folder part is the
    // root itself.
    CTestSource inRoot(root + L"Effect.ini", L"Border", CLASSID_FRAME);
    ASSERT_TRUE(ImportEffect(&builtIn, TRUE));
    EXPECT_FALSE(ImportEffect(&inRoot, FALSE));
    EXPECT_TRUE(GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES);
    DeleteFileW(marker.c_str());
    struct Case
    {
        std::wstring folder;
        BOOL below;
    } cases[] = {
        {root, FALSE},
        {root + L"Fx\\", TRUE},
        {root + L"Fx\\..\\..\\", FALSE},
        {root.substr(0, root.size() - 1) + L"Extra\\Fx\\", FALSE},
        {L"C:\\Effects\\Fx\\", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.below, IsBelowDownloadedEffectsFolder(c.folder.c_str())) << c.folder;
}

TEST(EffectCatalogSet, OrderPlaceholdersAndRemoval)
{
    CCatalogGuard guard;
    // The test keeps ownership of this bitmap. The placeholder and its copies merely refer to it,
    // so it has to outlive them.
    HBITMAP more = CreateSolidBitmap(RGB(1, 2, 3), 8, 8, FALSE, 0);
    EXPECT_TRUE(AddEffectItem(&more, CLASSID_EMOTION, L"More"));
    EXPECT_FALSE(AddEffectItem(&more, CLASSID_EMOTION, L"More")) << "an equal entry exists";
    CTestSource same(EFFECT_MORE_PATH, L"More", CLASSID_EMOTION);
    CTestSource b(L"C:\\E\\b\\Effect.ini", L"beta", CLASSID_FRAME);
    CTestSource a(L"C:\\E\\a\\Effect.ini", L"Alpha", CLASSID_FRAME);
    EXPECT_TRUE(ImportEffect(&b, TRUE));
    EXPECT_TRUE(ImportEffect(&a, TRUE));
    // beta was imported before Alpha, so the order comes from the comparison and not from the
    // imports. Names are compared without regard to case: Alpha, beta, More. A comparison of
    // character codes would put beta last, as 'b' (98) comes after 'M' (77).
    std::vector<std::wstring> expected = {L"C:\\E\\a\\Effect.ini", L"C:\\E\\b\\Effect.ini", EFFECT_MORE_PATH};
    EXPECT_EQ(expected, CatalogPaths());
    // The placeholder comes before an effect of the same name and path.
    CEffectItem effect;
    effect.m_strName = L"More";
    effect.m_strPath = EFFECT_MORE_PATH;
    // Taking the last entry relies on the order just checked.
    CEffectItem placeholder = *std::prev(g_EffectSet.end());
    // Both directions are checked because a sorted set needs a strict order: if each were less
    // than the other, searching and inserting would break.
    EXPECT_TRUE(EffectItemLess()(placeholder, effect));
    EXPECT_FALSE(EffectItemLess()(effect, placeholder));
    EXPECT_TRUE(placeholder.IsPlaceholder());
    // A copied placeholder has the same bitmap handle, unlike a copied effect, which loads its own
    // picture.
    EXPECT_EQ(more, placeholder.GetThumbnail()) << "shared";
    EXPECT_STREQ(EFFECT_MORE_PATH, placeholder.GetName().GetString());

    // An entry made up for the search is enough: name and path are set, in another case than the
    // stored ones, and the class is left unset. Removal finds the entry by the set's order, not by
    // object identity.
    CEffectItem removeA;
    removeA.m_strName = L"ALPHA";
    removeA.m_strPath = L"c:\\e\\A\\EFFECT.INI";
    EXPECT_TRUE(RemoveEffectItem(removeA));
    // The second call finds nothing and reports FALSE; the other two entries stay.
    EXPECT_FALSE(RemoveEffectItem(removeA));
    EXPECT_EQ(2u, g_EffectSet.size());
    ClearEffectSet();
    EXPECT_TRUE(g_EffectSet.empty());
    DeleteObject(more); // the set's copies never owned it
}

TEST(EffectCatalogItem, ThumbnailsOfEmotionAndAvatarEffectsOnly)
{
    std::wstring hat = FixtureFolder() + L"Effects\\RedHat\\hat.png";
    // The class decides first: a frame effect has no thumbnail even when the picture exists. For
    // the other classes the path must name a readable picture, so a missing file or a folder gives
    // NULL and not an error.
    struct Case
    {
        LPCWSTR classId;
        std::wstring thumb;
        bool has;
    } cases[] = {
        {CLASSID_EMOTION, hat, true},
        {CLASSID_AVATAR, hat, true},
        {CLASSID_FRAME, hat, false},
        {CLASSID_EMOTION, FixtureFolder() + L"Effects\\RedHat\\missing.png", false},
        {CLASSID_EMOTION, FixtureFolder() + L"Effects\\RedHat", false},
        {CLASSID_EMOTION, L"", false},
    };
    for (const Case& c : cases)
    {
        CEffectItem item;
        item.m_strClassId = c.classId;
        item.m_strThumbnailPath = c.thumb.c_str();
        // The picture is loaded on this first call; until then the item holds no more than its
        // path.
        HBITMAP t = item.GetThumbnail();
        EXPECT_EQ(c.has, t != NULL) << c.classId << " " << c.thumb;
        if (!t)
            continue;
        // Left uninitialised because BitmapInfo fills them, and the ASSERT ends the test before
        // they are read if it fails.
        int w, h;
        COLORREF centre;
        ASSERT_TRUE(BitmapInfo(t, &w, &h, &centre));
        EXPECT_EQ(8, w);
        EXPECT_TRUE(Near(RGB(255, 0, 0), centre, 2));
        CEffectItem copy(item);
        EXPECT_EQ((HBITMAP)NULL, copy.m_hThumbnail) << "an effect's copy loads its own";
        // The copy loads the picture a second time, so the two items hold different handles.
        EXPECT_NE(t, copy.GetThumbnail());
    }
}

namespace {

// A program folder with Vantrel.ax (copied from the deliverables) and its
// effect folders.
class CProgramFolder : public CScratchFolder
{
public:
    // Pass false for a folder without the decoder: the tests of a missing decoder and of the
    // avatar models need none.
    explicit CProgramFolder(bool withDecoder = true)
    {
        // The result of the copy is not checked here. A test that needs the decoder notices a
        // failed copy through Exists or through Init.
        if (withDecoder)
            CopyFileW((DeliverablesFolder() + L"Vantrel.ax").c_str(), File(L"Vantrel.ax").c_str(), FALSE);
        MakeFolder(L"EffectScript");
    }
};

} // namespace

TEST(EffectCatalogDecoder, VantrelFillsTheCatalogueFromTheEffectFolders)
{
    CCatalogGuard guard;
    CProgramFolder program;
    ASSERT_TRUE(program.Exists(L"Vantrel.ax"));
    ASSERT_TRUE(CopyTree(FixtureFolder() + L"Effects\\RedHat", program.File(L"EffectScript\\RedHat")));
    // GreenBorder lies one level deeper, inside a folder that has no script of its own, so the
    // decoder has to search subfolders as well.
    ASSERT_TRUE(program.MakeFolder(L"EffectScript\\Frames"));
    ASSERT_TRUE(CopyTree(FixtureFolder() + L"Effects\\GreenBorder", program.File(L"EffectScript\\Frames\\GreenBorder")));
    ASSERT_TRUE(program.MakeFolder(L"EffectScript\\Swirl"));
    // Written here so that class, duration and repeat are known values. The picture path is
    // relative to the effect's own folder.
    ASSERT_TRUE(program.Write(L"EffectScript\\Swirl\\Effect.ini",
                              "[Effect]\r\nPicture=..\\RedHat\\hat.png\r\nAnchor=frame\r\n"
                              "[Catalogue]\r\nName=Swirl\r\nClassId=CLASSID_DISTORTION\r\nDuration=3000\r\nRepeat=2\r\n"));
    ASSERT_TRUE(program.MakeFolder(L"EffectScript\\Refused"));
    ASSERT_TRUE(program.Write(L"EffectScript\\Refused\\Effect.ini", "[Catalogue]\r\nState=1\r\n"));
    BOOL duringInit = TRUE;
    {
        // The decoder keeps the address of the flag, not its value, so changing duringInit later
        // switches the messages on without a new Init. The flag therefore has to outlive the
        // decoder.
        CEffectDecoder decoder(&duringInit);
        ASSERT_TRUE(decoder.Init(program.Path().c_str()));
        ASSERT_NE(nullptr, decoder.Get());
        EXPECT_TRUE(guard.m_boxes.empty()) << "silent during start-up";
        std::map<std::wstring, const CEffectItem*> byName;
        // The map points at the set's own entries, so it is used before the later calls that could
        // change the set.
        for (const CEffectItem& item : g_EffectSet)
            byName[item.m_strName.GetString()] = &item;
        // Four effect folders give three entries, because State=1 has the Refused one turned away.
        ASSERT_EQ(3u, byName.size());
        const CEffectItem* hat = byName[L"RedHat"];
        ASSERT_NE(nullptr, hat);
        EXPECT_STREQ(CLASSID_EMOTION, hat->m_strClassId.GetString());
        EXPECT_STREQ(program.File(L"EffectScript\\RedHat\\Effect.ini").c_str(), hat->m_strPath.GetString());
        EXPECT_STREQ(program.File(L"EffectScript\\RedHat\\hat.png").c_str(), hat->m_strThumbnailPath.GetString());
        const CEffectItem* border = byName[L"GreenBorder"];
        ASSERT_NE(nullptr, border);
        EXPECT_STREQ(CLASSID_FRAME, border->m_strClassId.GetString());
        const CEffectItem* swirl = byName[L"Swirl"];
        ASSERT_NE(nullptr, swirl);
        EXPECT_STREQ(CLASSID_DISTORTION, swirl->m_strClassId.GetString());
        EXPECT_EQ(3000, swirl->m_nDuration);
        EXPECT_EQ(2, swirl->m_nRepeat);

        // After start-up the refusal is told.
        duringInit = FALSE;
        // TRUE says that the folder was passed to the decoder, not that an effect was added. The
        // refusal shows up in the box and in the unchanged size of the set.
        EXPECT_TRUE(decoder.RegisterFolder(program.File(L"EffectScript\\Refused\\").c_str()));
        EXPECT_EQ(std::vector<UINT>{IDS_EFFECT_REFUSED}, guard.m_boxes);
        // A second Init succeeds without filling the catalogue again: the set still has 3 entries,
        // and the count of 2 after AddRef below shows that no further reference was taken.
        EXPECT_TRUE(decoder.Init(program.Path().c_str())) << "loaded once";
        EXPECT_EQ(3u, g_EffectSet.size());
        // The count goes from 1 to 2 and back, which proves that the wrapper holds exactly one
        // reference. Shutdown can then bring it to 0.
        EXPECT_EQ(2u, decoder.Get()->AddRef());
        EXPECT_EQ(1u, decoder.Get()->Release());
        EXPECT_EQ(0u, decoder.Shutdown()) << "the last reference";
        EXPECT_EQ(nullptr, decoder.Get());
        // After Shutdown there is no decoder to pass the folder to, so the call fails.
        EXPECT_FALSE(decoder.RegisterFolder(program.File(L"EffectScript\\").c_str()));
    }
    // Windows does not delete a DLL file that is still loaded, so a successful delete shows that
    // the library was unloaded.
    EXPECT_TRUE(DeleteFileW(program.File(L"Vantrel.ax").c_str())) << "the DLL was freed";
}

TEST(EffectCatalogDecoder, MissingDecoderOrExportIsSilentlyAbsent)
{
    CCatalogGuard guard;
    CProgramFolder without(false);
    // With an effect folder in place, an empty catalogue at the end is due to the missing decoder
    // and not to a lack of effects.
    ASSERT_TRUE(CopyTree(FixtureFolder() + L"Effects\\RedHat", without.File(L"EffectScript\\RedHat")));
    // Messages are allowed here, so the empty list of boxes at the end shows that a missing
    // decoder is not reported at all.
    BOOL silent = FALSE;
    CEffectDecoder decoder(&silent);
    EXPECT_FALSE(decoder.Init(without.Path().c_str()));
    EXPECT_EQ(nullptr, decoder.Get());
    // A DLL of that name without the factory export.
    ASSERT_TRUE(CopyFileW((DeliverablesFolder() + L"Nightpaw.dll").c_str(), without.File(L"Vantrel.ax").c_str(), FALSE));
    // The same object tries again after a failed Init. This time the DLL loads but lacks the
    // export, so it has to be freed and no decoder kept.
    EXPECT_FALSE(decoder.Init(without.Path().c_str()));
    EXPECT_EQ(nullptr, decoder.Get());
    EXPECT_TRUE(g_EffectSet.empty());
    EXPECT_TRUE(guard.m_boxes.empty());
    // Without a decoder, drawing returns NULL, so callers need not check Get() first.
    EXPECT_EQ((HBITMAP)NULL, decoder.RenderThumbnail(L"x", L"NormalIcon"));
    EXPECT_TRUE(DeleteFileW(without.File(L"Vantrel.ax").c_str())) << "freed again";
}

// Thumbnails of effects drawn by the decoder over the preview picture, into
// the work bitmap of the category it was set to.
TEST(EffectCatalogDecoder, RendersEffectThumbnailsFromThePreview)
{
    CCatalogGuard guard;
    CProgramFolder program;
    ASSERT_TRUE(CopyTree(FixtureFolder() + L"Effects\\RedHat", program.File(L"EffectScript\\RedHat")));
    ASSERT_TRUE(CopyTree(FixtureFolder() + L"Effects\\GreenBorder", program.File(L"EffectScript\\GreenBorder")));
    BOOL silent = TRUE;
    CEffectDecoder decoder(&silent);
    ASSERT_TRUE(decoder.Init(program.Path().c_str()));
    std::wstring hat = program.File(L"EffectScript\\RedHat\\Effect.ini");
    std::wstring border = program.File(L"EffectScript\\GreenBorder\\Effect.ini");
    EXPECT_EQ((HBITMAP)NULL, decoder.RenderThumbnail(hat.c_str(), L"NormalIcon")) << "no preview yet";

    // One DWORD for each of the 160 x 120 pixels: alpha FF, red 00, green 00, blue FF. What an
    // effect does not cover must therefore come out as RGB(0, 0, 255).
    std::vector<DWORD> blue(160 * 120, 0xFF0000FF);
    ASSERT_EQ(S_OK, decoder.SetPreviewImage(160, 120, blue.data()));
    // Centre and corner tell the two effects apart. The hat covers the middle and leaves the
    // corner blue, while the border covers the corner and leaves the middle blue.
    struct Case
    {
        std::wstring effect;
        LPCWSTR category;
        int cx, cy;
        COLORREF centre, corner;
    } cases[] = {
        {hat, L"NormalIcon", 80, 60, RGB(255, 0, 0), RGB(0, 0, 255)},
        {border, L"NormalIcon", 80, 60, RGB(0, 0, 255), RGB(0, 255, 0)},
    };
    for (const Case& c : cases)
    {
        // The bitmap is the decoder's work bitmap, so it is not deleted here.
        HBITMAP work = decoder.RenderThumbnail(c.effect.c_str(), c.category);
        ASSERT_NE((HBITMAP)NULL, work) << c.effect;
        int w, h;
        COLORREF centre;
        ASSERT_TRUE(BitmapInfo(work, &w, &h, &centre));
        EXPECT_EQ(c.cx, w);
        EXPECT_EQ(c.cy, h);
        EXPECT_TRUE(Near(c.centre, centre, 8)) << c.effect << std::hex << " " << centre;
        HDC dc = CreateCompatibleDC(NULL);
        HGDIOBJ old = SelectObject(dc, work);
        COLORREF corner = GetPixel(dc, 0, 0);
        // The old bitmap goes back in before the DC is deleted, so that the work bitmap is no
        // longer selected when the decoder draws into it again.
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_TRUE(Near(c.corner, corner, 8)) << c.effect << std::hex << " " << corner;
    }
    // Asking for a category does not select it. The decoder still draws at the size set before,
    // which does not fit SmallIcon, so nothing is returned until SetIconCategory is called.
    EXPECT_EQ((HBITMAP)NULL, decoder.RenderThumbnail(hat.c_str(), L"SmallIcon")) << "the decoder draws 80 x 60";
    decoder.SetIconCategory(L"SmallIcon");
    HBITMAP small = decoder.RenderThumbnail(hat.c_str(), L"SmallIcon");
    int w = 0, h = 0;
    COLORREF centre;
    ASSERT_TRUE(BitmapInfo(small, &w, &h, &centre));
    EXPECT_EQ(53, w);
    EXPECT_EQ(39, h);
    // A script that does not exist gives NULL and not the picture left in the work bitmap by the
    // call before.
    EXPECT_EQ((HBITMAP)NULL, decoder.RenderThumbnail(program.File(L"nothing.ini").c_str(), L"SmallIcon"));
    // The sizes can be looked up by category name without a decoder.
    EFFECT_ICON_SIZE im = GetEffectIconSize(L"SmallIM_Icon");
    EXPECT_EQ(62, im.cx);
    EXPECT_EQ(46, im.cy);
}

TEST(EffectCatalogAvatars, ModelsOfTheVirtualCameraEnumerator)
{
    CCatalogGuard guard;
    // The avatar models come from another component, so the folder is made without Vantrel.ax.
    CProgramFolder program(false);
    ASSERT_TRUE(CopyTree(FixtureFolder() + L"Avatar_Models", program.File(L"Avatar_Models")));
    CAvatarEffects avatars;
    ASSERT_TRUE(avatars.Init(program.Path().c_str(), TRUE));
    std::vector<std::wstring> names;
    for (const CEffectItem& item : g_EffectSet)
    {
        names.push_back(item.m_strName.GetString());
        EXPECT_STREQ(CLASSID_AVATAR, item.m_strClassId.GetString());
        EXPECT_EQ(0, item.m_nDuration);
    }
    // The set sorts by name, so this list does not depend on the order in which the enumerator
    // finds the folders.
    EXPECT_EQ((std::vector<std::wstring>{L"Fox", L"Owl"}), names);
    const CEffectItem& fox = *g_EffectSet.begin();
    // An avatar's path is its model folder with a trailing backslash, whereas an effect's path is
    // its script file.
    EXPECT_STREQ(program.File(L"Avatar_Models\\Fox\\").c_str(), fox.m_strPath.GetString());
    EXPECT_STREQ(program.File(L"Avatar_Models\\Fox\\thumb.png").c_str(), fox.m_strThumbnailPath.GetString());
    EXPECT_EQ(0u, avatars.Release()) << "the last reference";
    EXPECT_EQ(nullptr, avatars.Get());

    // This folder has no Avatar_Models below it, so Init has to fail and not succeed with an empty
    // list.
    CProgramFolder empty(false);
    CAvatarEffects none;
    EXPECT_FALSE(none.Init(empty.Path().c_str(), TRUE)) << "the folder is refused";
}

TEST(EffectCatalogPackage, DialogFilterFromTheResourceTexts)
{
    CDeliverableModule resora(L"Resora.dll");
    ASSERT_NE((HMODULE)NULL, resora.Get());
    // GetEffectPackageFilter reads its texts through MFC's current resource handle. It is switched
    // to Resora.dll for this one call and put back before the result is checked, so that later
    // tests find the handle they expect.
    HINSTANCE before = AfxGetResourceHandle();
    AfxSetResourceHandle(resora.Get());
    CString filter = GetEffectPackageFilter();
    AfxSetResourceHandle(before);
    EXPECT_STREQ(L"Effect package (*.vqp)|*.vqp||", filter.GetString());
    for (LPCWSTR path : {L"a.vqp", L"C:\\x\\B.VQP"})
        EXPECT_TRUE(IsEffectPackagePath(path)) << path;
    // What counts is the last extension, dot included: a.vqp.zip ends in .zip, vqp has no dot, and
    // .vq is too short.
    for (LPCWSTR path : {L"a.vqp.zip", L"vqp", L"a.vq"})
        EXPECT_FALSE(IsEffectPackagePath(path)) << path;
}
