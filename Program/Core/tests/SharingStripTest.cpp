// The frame's file-sharing strip in IM mode with the real virtual camera: a messenger stand-in
// runs the filter on the test camera; the frame imports pictures and a presentation (through the
// test office program) on its worker with the progress dialog, lists them in the strip, keeps them
// across a restart, and shows a chosen picture or slide in the frames the camera sends out, singly
// and as a slideshow.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Program/Channel/tests/ChannelPicture.h"
#include "Program/Channel/tests/ChannelTestSupport.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/ShareStripItems.h"
#include "Program/Core/tests/IMFrameTestKit.h"
#include "Program/Core/tests/MessageBoxWatcher.h"
#include "Program/Core/tests/ProgramFrame.h"
#include "Program/Core/tests/StandAloneAppGuard.h"
#include "Program/Dialogs/ImportSharingFileProgressDlg.h"
#include "Program/FileSharing/ShareList.h"
#include "Program/FileSharing/tests/FileSharingTestKit.h"
#include "Program/FileSharing/tests/ShareListTestKit.h"
#include "TestSupport/Doubles/SlideDeckServer/SlideDeckRegistration.h"
#include "TestSupport/Lib/Picture.h"

using namespace imframetest;
using TestSupport::Picture;

namespace
{
const wchar_t kRgbCamera[] = L"Valdrex Test Camera RGB24";
// A device list from the camera's first enumeration in a fresh wineserver can take long.
const DWORD kBindMs = 30000;
const DWORD kImportMs = 60000;

const unsigned kOrange = 0xF08000;
const unsigned kPurple = 0x8000F0;

// The settings the strip reads, before the settings sheet loads them: not a first launch, one
// second per picture and per slide, presentations supported.
struct CStripSettings
{
    CStripSettings()
    {
        StartGdiplus();
        filesharingtest::SetFirstLaunch(false);
        SetPrefDword(1, L"FileSharingImageDuration");
        SetPrefDword(1, L"FileSharingPPT_Duration");
        SetPrefDword(1, L"IsSupportPPT");
    }
};

class SharingStripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CMainFrame::RememberedInstanceName().Empty();
        ASSERT_TRUE(m_registry.IsActive());
        ASSERT_TRUE(m_resources.Module()) << "the shipped resource DLL";
        ASSERT_FALSE(m_messenger.Rendezvous().empty());
        ASSERT_NO_FATAL_FAILURE(StartFrame());
    }
    void TearDown() override
    {
        m_tap.reset();
        DestroyProgramFrame(m_frame);
        CMainFrame::RememberedInstanceName().Empty();
        m_messenger.Quit();
    }

    // A frame started standalone, then taken into IM mode by the camera's notice and bound to it,
    // with the strip's tab chosen.
    void StartFrame()
    {
        m_frame = CreateProgramFrame(m_app.GetLayoutMgr(), &m_sheet, &m_wrapper);
        ASSERT_TRUE(m_frame);
        ASSERT_EQ(m_frame->SwitchMode(MODE_STANDALONE_320x240, NULL), 2);
        m_frame->ShowFrame(SW_SHOW);
        ASSERT_TRUE(StepUntil([&] { return !m_frame->IsDuringInitialize(); }));
        WcsNotifyRecord notice = NoticeFor(m_messenger.Rendezvous());
        const int calls = m_sheet.imCalls;
        ASSERT_TRUE(SendCopyData(Frame(), CHANGETOIMMODE, &notice, sizeof(notice)));
        ASSERT_TRUE(StepUntil([&] { return Idle(); }));
        CIM_Mode* im = m_frame->m_pIMModeInstance;
        ASSERT_TRUE(im);
        ASSERT_TRUE(StepUntil([&] { return im->GetSelectedDeviceIndex() >= 0 && m_sheet.imCalls >= calls + 2; },
                              kBindMs))
            << "bound to the messenger's camera";
        ASSERT_TRUE(m_frame->m_pShareList) << "the IM layout made the share list";
        Command(1010);
        ASSERT_TRUE(StepUntil([&] { return !m_frame->m_bIMRelayout; }));
        EXPECT_EQ(m_frame->m_eCurMode, MODE_IM_2ROW_SCROLL) << "the strip's tab lays out the rows with scroll bars";
        ASSERT_TRUE(Strip()->IsWindowVisible());
        m_tap.reset(new CFrameTap(Frame()));
    }
    void RestartFrame()
    {
        m_tap.reset();
        DestroyProgramFrame(m_frame);
        ASSERT_NO_FATAL_FAILURE(StartFrame());
    }

    HWND Frame() const { return m_frame->GetSafeHwnd(); }
    bool Idle() const { return IsIMMode(m_frame->m_eCurMode) && !m_frame->m_bSwitching && m_frame->m_nUIStep == -1; }
    IListViewOps* Strip() const { return m_frame->m_pListViews[MAIN_LIST_FILESHARE]; }
    void Command(UINT id) { ::SendMessageW(Frame(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // A click on a row of the strip, as the list reports it.
    void Click(int row) { ClickStripRow(m_frame, row); }
    // A double click on a row of the strip, as the list reports it.
    void DoubleClick(int row)
    {
        NMITEMACTIVATE nm = {};
        nm.hdr.hwndFrom = Strip()->GetSafeHwnd();
        nm.hdr.idFrom = 1011;
        nm.hdr.code = NM_DBLCLK;
        nm.iItem = row;
        ::SendMessageW(Frame(), WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
    }
    // The cursor over the centre of a row of the strip (the list follows the real cursor).
    void PointAt(int row)
    {
        RECT rc = {};
        ASSERT_TRUE(Strip()->GetItemRect(row, &rc, LVIR_BOUNDS));
        POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::ClientToScreen(Strip()->GetSafeHwnd(), &pt);
        ASSERT_TRUE(::SetCursorPos(pt.x, pt.y));
        POINT client = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::SendMessageW(Strip()->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    }
    // A row dragged onto another, as the list and the mouse report it to the frame.
    void Drag(int from, int to)
    {
        ASSERT_NO_FATAL_FAILURE(PointAt(from));
        RECT rc = {};
        Strip()->GetItemRect(from, &rc, LVIR_BOUNDS);
        NMLISTVIEW nm = {};
        nm.hdr.hwndFrom = Strip()->GetSafeHwnd();
        nm.hdr.idFrom = 1011;
        nm.hdr.code = LVN_BEGINDRAG;
        nm.iItem = from;
        nm.ptAction = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::SendMessageW(Frame(), WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
        ASSERT_NO_FATAL_FAILURE(PointAt(to));
        ::SendMessageW(Frame(), WM_MOUSEMOVE, 0, 0);
        ::SendMessageW(Frame(), WM_LBUTTONUP, 0, 0);
    }
    void Select(int row)
    {
        for (int i = 0, n = Strip()->GetItemCount(); i < n; ++i)
            Strip()->SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    // The import through the frame, to its end message.
    void Import(const std::vector<std::wstring>& paths)
    {
        std::vector<CString> list;
        for (const auto& p : paths)
            list.push_back(CString(p.c_str()));
        m_frame->StartSharingImport(list);
        ASSERT_TRUE(m_frame->m_pImportWorker) << "the import started";
        ASSERT_TRUE(StepUntil([&] { return !m_frame->m_pImportWorker; }, kImportMs));
        ASSERT_FALSE(m_frame->m_pImportDlg && m_frame->m_pImportDlg->IsWindow()) << "the progress dialog ended";
    }
    // Files dropped on the strip from the shell, as the list takes them.
    void DropFiles(const std::vector<std::wstring>& paths)
    {
        std::wstring names;
        for (const auto& p : paths)
            names += p + L'\0';
        names += L'\0';
        HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
        ASSERT_TRUE(memory);
        DROPFILES* drop = (DROPFILES*)::GlobalLock(memory);
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        memcpy(drop + 1, names.data(), names.size() * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        // The list frees the drop.
        ::SendMessageW(Strip()->GetSafeHwnd(), WM_DROPFILES, (WPARAM)memory, 0);
        ASSERT_TRUE(m_frame->m_pImportWorker) << "the drop started an import";
        ASSERT_TRUE(StepUntil([&] { return !m_frame->m_pImportWorker; }, kImportMs));
    }
    // What each row of the strip stands for: its shared item's path (empty for the head row).
    std::vector<std::wstring> Rows() const
    {
        std::vector<std::wstring> rows;
        for (int i = 0, n = Strip()->GetItemCount(); i < n; ++i)
        {
            LPARAM data = 0;
            Strip()->GetItemParam(i, &data);
            CShareStripItem* item = dynamic_cast<CShareStripItem*>((CLibItem*)data);
            rows.push_back(!item ? L"?" : item->IsPlaceholder() ? L"" : item->GetShareItem()->GetPath().GetString());
        }
        return rows;
    }
    std::wstring Copy(const wchar_t* base, const wchar_t* ext, int index = 0) const
    {
        wchar_t name[128];
        if (index)
            swprintf(name, 128, L"%ls_%d_%d%ls", base, GetTodayDateNumber(), index, ext);
        else
            swprintf(name, 128, L"%ls_%d%ls", base, GetTodayDateNumber(), ext);
        return std::wstring(GetFileSharingTmpFolder()) + name;
    }
    // Output frames of the camera (the messenger's picture) at 320 x 240.
    void ShowOutputFrames()
    {
        m_frame->m_pIMModeInstance->SetOutputFrameFormat(320, 240);
        m_frame->m_pIMModeInstance->EnableFreeHand(TRUE);
    }
    // Runs the frame until an output frame satisfies test.
    bool FrameShows(std::function<bool(const Picture&)> test, DWORD ms = 15000)
    {
        return StepUntil(
            [&] {
                m_tap->m_bHasFrame = false;
                m_frame->m_pIMModeInstance->ReadOutputFrame();
                return test(m_tap->LastFrame());
            },
            ms);
    }
    bool FrameShows(unsigned rgb)
    {
        return FrameShows([rgb](const Picture& p) { return CentreNear(p, rgb); });
    }

    CStandAloneAppGuard m_registration;
    CNoMainProgramGuard m_noProgram;
    CSlideDeckRegistration m_office{{L"PowerPoint.Application"}};
    CRegistrySandbox m_registry;
    CStripSettings m_settings;
    filesharingtest::CSharingFoldersGuard m_folders;
    filesharingtest::CScratchFolder m_sources{L"SharingStripTest"};
    CTestAppServices m_app;
    ChannelTest::CMessengerProcess m_messenger{kRgbCamera};
    CShippedResources m_resources;
    CSelectedSheet m_sheet;
    CIdleWrapper m_wrapper;
    CMainFrame* m_frame = nullptr;
    std::unique_ptr<CFrameTap> m_tap;
};

// Text of a UTF-8 file.
std::wstring ReadUtf8(const std::wstring& path)
{
    std::string bytes;
    if (FILE* f = _wfopen(path.c_str(), L"rb"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
            bytes.append(buf, n);
        fclose(f);
    }
    int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), NULL, 0);
    std::wstring text(n, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &text[0], n);
    return text;
}
} // namespace

// Pictures imported through the frame land in the share list and in the strip in import order
// (a large one scaled to 640 x 480, the same picture twice numbered), the progress dialog counts
// every step to 100 %, and after a restart the list file and the strip hold the same items.
TEST_F(SharingStripTest, ImportedPicturesLandInTheStripAndComeBackAfterARestart)
{
    CMessageBoxWatcher boxes;
    const std::wstring big = m_sources.Join(L"Urlaub.jpg"), wide = m_sources.Join(L"Banner.png"),
                       small = m_sources.Join(L"Karte.bmp");
    ASSERT_TRUE(WriteSolidPicture(big, 1600, 1200, kOrange));
    ASSERT_TRUE(WriteSolidPicture(wide, 1000, 100, kPurple));
    ASSERT_TRUE(WriteSolidPicture(small, 500, 400, kOrange));
    ASSERT_NO_FATAL_FAILURE(Import({big, wide, small, small}));
    const std::vector<std::wstring> expected = {L"", Copy(L"Urlaub", L".jpg"), Copy(L"Banner", L".png"),
                                                Copy(L"Karte", L".bmp"), Copy(L"Karte", L".bmp", 1)};
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(m_tap->m_nProgress, 4) << "one step per picture";
    EXPECT_EQ(std::wstring(m_frame->m_pImportDlg->m_strPercent), L"100%");
    EXPECT_EQ(m_frame->m_pImportDlg->m_nTotal, 4);
    Picture copy;
    ASSERT_TRUE(TestSupport::LoadPicture(expected[1].c_str(), &copy));
    EXPECT_EQ(copy.width, 640);
    EXPECT_EQ(copy.height, 480);
    EXPECT_TRUE(boxes.Texts().empty());

    // The second copy of the map dragged to the front of the strip.
    ASSERT_NO_FATAL_FAILURE(Drag(4, 1));
    const std::vector<std::wstring> dragged = {expected[0], expected[4], expected[1], expected[2], expected[3]};
    EXPECT_EQ(Rows(), dragged);

    // The frame's end writes the list file; the next frame reads it back into the strip.
    const std::wstring listFile(m_frame->m_pShareList->GetListFile());
    ASSERT_NO_FATAL_FAILURE(RestartFrame());
    std::wstring text = ReadUtf8(listFile);
    size_t at = 0;
    for (size_t i = 1; i < dragged.size(); ++i)
    {
        size_t found = text.find(L">" + dragged[i] + L"<", at);
        ASSERT_NE(found, std::wstring::npos) << "entry " << i << " in order in the list file";
        EXPECT_NE(text.rfind(L"Photo", found), std::wstring::npos);
        at = found + 1;
    }
    EXPECT_EQ(Rows(), dragged);

    // Removing a row takes the picture and its copy away.
    Select(2);
    Command(1185);
    std::vector<std::wstring> left = dragged;
    left.erase(left.begin() + 2);
    EXPECT_EQ(Rows(), left);
    EXPECT_FALSE(filesharingtest::FileExists(dragged[2]));
    EXPECT_TRUE(filesharingtest::FileExists(dragged[1]));
}

// In IM mode a picture and a slide chosen in the strip reach the frames the camera sends out; a
// slideshow from the second picture runs through the presentation's slides and ends by itself at
// the end of the rows, with the start row's picture shown again.
TEST_F(SharingStripTest, APictureAndASlideChosenInTheStripGoOutSinglyAndAsASlideshow)
{
    ASSERT_TRUE(m_office.Ok());
    CMessageBoxWatcher boxes;
    const std::wstring orange = m_sources.Join(L"Orange.bmp"), purple = m_sources.Join(L"Lila.bmp"),
                       deck = m_sources.Join(L"Vortrag.ppt");
    ASSERT_TRUE(WriteSolidPicture(orange, 500, 400, kOrange));
    ASSERT_TRUE(WriteSolidPicture(purple, 500, 400, kPurple));
    const std::vector<unsigned> slides = filesharingtest::SlideColours(3);
    ASSERT_TRUE(filesharingtest::WriteDeck(deck, slides));
    ASSERT_NO_FATAL_FAILURE(Import({orange, purple, deck}));
    ASSERT_EQ(Strip()->GetItemCount(), 4) << "the import row, two pictures and the presentation";
    EXPECT_EQ(m_tap->m_nProgress, 5) << "one step per picture and per slide";
    ShowOutputFrames();

    Click(1);
    EXPECT_TRUE(FrameShows(kOrange)) << "the first picture goes out";
    // A single click on the presentation's row, off its folder icon, shows its first slide only.
    ASSERT_EQ(Strip()->GetViewValue(), -1) << "no folder icon under the mouse";
    Click(3);
    EXPECT_TRUE(m_frame->m_pShareList->IsTopLevel()) << "a click off the folder icon leaves it closed";
    EXPECT_EQ(m_frame->m_nShownShareIndex, 3);
    EXPECT_TRUE(FrameShows(slides[0])) << "its first slide goes out";
    Click(1);
    EXPECT_TRUE(FrameShows(kOrange));
    // Double clicks: on a picture nothing opens; on the presentation it opens.
    DoubleClick(2);
    EXPECT_TRUE(m_frame->m_pShareList->IsTopLevel());
    DoubleClick(3);
    EXPECT_FALSE(m_frame->m_pShareList->IsTopLevel()) << "the presentation opened";
    EXPECT_EQ(Strip()->GetItemCount(), 4) << "the up-level row and three slides";
    EXPECT_TRUE(FrameShows(slides[0])) << "its first slide goes out";
    Click(2);
    EXPECT_TRUE(FrameShows(slides[1])) << "the second slide chosen";
    Click(0);
    EXPECT_TRUE(m_frame->m_pShareList->IsTopLevel()) << "the up-level row leads back";
    ASSERT_EQ(Strip()->GetItemCount(), 4);

    // From the purple picture: it, the three slides, then the end of the rows.
    Select(2);
    Command(1180);
    ASSERT_NE(m_frame->m_nSlideShowTimer, 0u);
    EXPECT_EQ(m_frame->m_nSlideShowStartRow, 2);
    std::vector<unsigned> wanted = {kPurple, slides[0], slides[1], slides[2]};
    size_t next = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            m_tap->m_bHasFrame = false;
            m_frame->m_pIMModeInstance->ReadOutputFrame();
            if (next < wanted.size() && CentreNear(m_tap->LastFrame(), wanted[next]))
                ++next;
            return m_frame->m_nSlideShowTimer == 0;
        },
        30000))
        << "the slideshow ends by itself";
    EXPECT_EQ(next, wanted.size()) << "each item went out in turn";
    EXPECT_TRUE(m_frame->m_pShareList->IsTopLevel()) << "the presentation was left at its end";
    EXPECT_TRUE(FrameShows(kPurple)) << "the start row's picture again";

    // Removing every slide of the open presentation takes the presentation away as a whole.
    const std::wstring slideFolder(m_frame->m_pShareList->GetItem(3)->GetSource());
    ASSERT_TRUE(filesharingtest::FolderExists(slideFolder));
    DoubleClick(3);
    ASSERT_FALSE(m_frame->m_pShareList->IsTopLevel());
    for (int row = 1; row < 4; ++row)
        Strip()->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    Command(1185);
    EXPECT_TRUE(m_frame->m_pShareList->IsTopLevel()) << "back at the top level";
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"", Copy(L"Orange", L".bmp"), Copy(L"Lila", L".bmp")}));
    EXPECT_FALSE(filesharingtest::FolderExists(slideFolder)) << "the slide folder went with it";
    EXPECT_TRUE(boxes.Texts().empty());
}

// The strip's own controls stand with it in the scroll layout and go with an effect tab; the
// next button and the camera-only mode button, clicked with the mouse, step to the next picture and
// take the shared picture off the camera's frames.
TEST_F(SharingStripTest, TheStripsButtonsUnderTheMouseStepAndSwitchTheSharingMode)
{
    CMessageBoxWatcher boxes;
    const std::wstring orange = m_sources.Join(L"Eins.bmp"), purple = m_sources.Join(L"Zwei.bmp");
    ASSERT_TRUE(WriteSolidPicture(orange, 500, 400, kOrange));
    ASSERT_TRUE(WriteSolidPicture(purple, 500, 400, kPurple));
    ASSERT_NO_FATAL_FAILURE(Import({orange, purple}));
    ASSERT_EQ(Strip()->GetItemCount(), 3);
    ShowOutputFrames();
    // Start and pause share a place: only one of them shows.
    for (UINT id = 1180; id <= 1189; ++id)
    {
        HWND control = ::GetDlgItem(Frame(), id);
        ASSERT_TRUE(control) << id;
        EXPECT_EQ(::IsWindowVisible(control) != FALSE, id != 1181) << id;
    }
    Click(1);
    EXPECT_TRUE(FrameShows(kOrange));

    auto clickButton = [&](UINT id) {
        HWND button = ::GetDlgItem(Frame(), id);
        RECT rc = {};
        ::GetClientRect(button, &rc);
        ClickAt(button, rc.right / 2, rc.bottom / 2);
    };
    clickButton(1184);
    EXPECT_EQ(m_frame->m_nShownShareIndex, 2) << "the next row is shown";
    EXPECT_TRUE(FrameShows(kPurple));
    clickButton(1187);
    EXPECT_EQ(m_frame->GetButton(1187)->GetCheck(), 1);
    EXPECT_EQ(m_frame->GetButton(1186)->GetCheck(), 0);
    EXPECT_TRUE(FrameShows([](const Picture& p) { return !CentreNear(p, kPurple); }))
        << "the camera's picture only";
    clickButton(1186);
    EXPECT_TRUE(FrameShows(kPurple)) << "the shared picture again";

    // An effect tab takes the strip and its controls away.
    Command(135);
    for (UINT id = 1180; id <= 1189; ++id)
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Frame(), id))) << id;
    EXPECT_TRUE(boxes.Texts().empty());
}

// The dialog's cancel during an import closes the dialog at once and keeps the pictures imported
// until then in the list, the strip and the copies folder; the next import runs in full.
TEST_F(SharingStripTest, CancellingAnImportKeepsWhatWasImported)
{
    CMessageBoxWatcher boxes;
    // Two small pictures that are copied as they are, then large ones that are scaled down. The
    // cancel is clicked at the second step; the worker's free-space check of the third picture
    // waits until the frame has handled the cancel, so that it lands while the third is copied
    // however fast the copies are.
    const int kPictures = 8;
    std::vector<std::wstring> pictures;
    const std::wstring large = m_sources.Join(L"Gross.jpg");
    ASSERT_TRUE(WriteSolidPicture(large, 4000, 3000, kPurple));
    for (int i = 0; i < kPictures; ++i)
    {
        pictures.push_back(m_sources.Join(L"Bild" + std::to_wstring(i) + L".jpg"));
        if (i < 2)
            ASSERT_TRUE(WriteSolidPicture(pictures.back(), 600, 400, kOrange));
        else
            ASSERT_TRUE(::CopyFileW(large.c_str(), pictures.back().c_str(), FALSE));
    }
    CShareList* list = m_frame->m_pShareList;
    std::shared_ptr<void> cancelled(::CreateEventW(NULL, TRUE, FALSE, NULL), ::CloseHandle);
    ASSERT_TRUE(cancelled.get());
    list->SetFreeSpaceQuery([cancelled](LPCWSTR path) {
        if (wcsstr(::PathFindFileNameW(path), L"Bild2_"))
            ::WaitForSingleObject(cancelled.get(), kImportMs);
        return GetFixedDriveFreeSpace(path);
    });
    struct CQueryGuard
    {
        CShareList* list;
        ~CQueryGuard() { list->SetFreeSpaceQuery(nullptr); }
    } queryGuard{list};
    int stepsWhileOpen = 0;
    m_tap->m_onProgress = [&](int progress) {
        CImportSharingFileProgressDlg* dlg = m_frame->m_pImportDlg;
        if (progress > 2 && dlg->IsWindow())
            ++stepsWhileOpen;
        if (progress != 2)
            return;
        ::SendMessageW(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_IMPORT_CANCEL, BN_CLICKED),
                       (LPARAM)::GetDlgItem(dlg->GetSafeHwnd(), IDC_IMPORT_CANCEL));
        // The dialog posted the cancel to the frame: the frame handles it now.
        MSG msg;
        if (::PeekMessageW(&msg, Frame(), WM_SHARE_IMPORT_CANCEL, WM_SHARE_IMPORT_CANCEL, PM_REMOVE))
            ::DispatchMessageW(&msg);
        else
            ADD_FAILURE() << "the dialog's cancel did not reach the frame";
        ::SetEvent(cancelled.get());
    };
    ASSERT_NO_FATAL_FAILURE(Import(pictures));
    m_tap->m_onProgress = nullptr;
    EXPECT_EQ(stepsWhileOpen, 0) << "the dialog closed with the cancel";
    const int kept = list->GetCount() - 1;
    EXPECT_EQ(kept, 3) << "the import stopped after the picture it was copying";
    EXPECT_EQ(kept, m_tap->m_nProgress) << "every copied picture is listed";
    EXPECT_EQ((int)Rows().size(), kept + 1);
    for (int i = 0; i < kPictures; ++i)
        EXPECT_EQ(filesharingtest::FileExists(Copy((L"Bild" + std::to_wstring(i)).c_str(), L".jpg")), i < kept) << i;
    EXPECT_TRUE(boxes.Texts().empty()) << "a cancel by the user is not an error";

    // The next import, of files dropped on the strip, runs in full; a file that is no picture is
    // counted but skipped, and the dialog still ends with the import.
    const std::wstring broken = m_sources.Join(L"Kaputt.jpg");
    ASSERT_TRUE(filesharingtest::WriteText(broken, "not a picture"));
    ASSERT_NO_FATAL_FAILURE(DropFiles({pictures[0], broken, pictures[1]}));
    EXPECT_EQ(m_frame->m_pImportDlg->m_nTotal, 3);
    EXPECT_EQ((int)Rows().size(), kept + 3) << "the two pictures";
    EXPECT_FALSE(filesharingtest::FileExists(Copy(L"Kaputt", L".jpg")));
}

// The free space of the copies folder's drive, as the share list is told it: below 100 MiB the
// import is refused with its message before any thread starts, and nothing is copied or listed;
// at 100 MiB it runs; room that runs out during an import stops it after the pictures copied so
// far, with the out-of-space message, and the next import runs in full.
TEST_F(SharingStripTest, TooLittleFreeSpaceRefusesTheImportWithItsMessage)
{
    const ULONGLONG kBound = 100ULL * 1024 * 1024;
    CString lowDisk, outOfSpace;
    lowDisk.LoadString(1262);
    outOfSpace.LoadString(1263);
    ASSERT_FALSE(lowDisk.IsEmpty());
    ASSERT_FALSE(outOfSpace.IsEmpty());
    const int kPictures = 3;
    struct
    {
        const char* what;
        // The answers to the frame's check and then to each picture's; the last one repeats.
        std::vector<ULONGLONG> answers;
        const CString* message;
        bool starts;
        int added;
    } cases[] = {
        {"a byte short of the bound", {kBound - 1}, &lowDisk, false, 0},
        {"a full drive", {0}, &lowDisk, false, 0},
        {"room that runs out after the first picture", {kBound, kBound, kBound - 1}, &outOfSpace, true, 1},
        {"exactly the bound", {kBound}, nullptr, true, kPictures},
    };
    CShareList* list = m_frame->m_pShareList;
    const std::wstring copies(GetFileSharingTmpFolder());
    for (size_t i = 0; i < ARRAYSIZE(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> pictures;
        for (int j = 0; j < kPictures; ++j)
        {
            pictures.push_back(m_sources.Join(L"Platz" + std::to_wstring(i) + L"_" + std::to_wstring(j) + L".bmp"));
            ASSERT_TRUE(WriteSolidPicture(pictures.back(), 500, 400, kOrange));
        }
        std::mutex lock;
        std::vector<std::wstring> asked;
        list->SetFreeSpaceQuery([&](LPCWSTR path) {
            std::lock_guard<std::mutex> hold(lock);
            asked.push_back(path);
            return c.answers[std::min(asked.size(), c.answers.size()) - 1];
        });
        const std::vector<std::wstring> rowsBefore = Rows();
        const BOOL dirtyBefore = list->IsDirty();
        const int progressBefore = m_tap->m_nProgress;
        std::vector<std::wstring> expected = rowsBefore;
        for (int j = 0; j < c.added; ++j)
            expected.push_back(Copy((L"Platz" + std::to_wstring(i) + L"_" + std::to_wstring(j)).c_str(), L".bmp"));
        {
            CMessageBoxWatcher boxes;
            if (c.starts)
                ASSERT_NO_FATAL_FAILURE(Import(pictures));
            else
            {
                std::vector<CString> paths;
                for (const auto& p : pictures)
                    paths.push_back(CString(p.c_str()));
                m_frame->StartSharingImport(paths);
                EXPECT_FALSE(m_frame->m_pImportWorker) << "no import thread";
                EXPECT_FALSE(m_frame->m_pImportDlg && m_frame->m_pImportDlg->IsWindow()) << "no progress dialog";
                EXPECT_EQ(list->IsDirty(), dirtyBefore) << "the list is untouched";
            }
            std::vector<std::wstring> shown;
            if (c.message)
                shown.push_back(c.message->GetString());
            EXPECT_EQ(boxes.Texts(), shown);
        }
        list->SetFreeSpaceQuery(nullptr);
        EXPECT_EQ(Rows(), expected);
        EXPECT_EQ(list->GetCount(), (int)expected.size());
        EXPECT_EQ(m_tap->m_nProgress - progressBefore, c.added) << "one step per copied picture";
        for (int j = 0; j < kPictures; ++j)
            EXPECT_EQ(filesharingtest::FileExists(
                          Copy((L"Platz" + std::to_wstring(i) + L"_" + std::to_wstring(j)).c_str(), L".bmp")),
                      j < c.added)
                << j;
        EXPECT_EQ(asked.size(), c.starts ? 1 + std::min<size_t>(c.added + 1, kPictures) : 1u);
        for (const auto& path : asked)
            EXPECT_EQ(_wcsnicmp(path.c_str(), copies.c_str(), copies.size()), 0) << "the copies folder's drive";
    }
}
