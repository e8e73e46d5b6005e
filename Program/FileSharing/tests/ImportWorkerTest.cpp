// The import worker: its counting pass, and a whole import as the frame sees it.
#include <gtest/gtest.h>

#include "Program/FileSharing/PowerPointExporter.h"
#include "Program/FileSharing/SharingImportWorker.h"
#include "Program/FileSharing/tests/FileSharingTestKit.h"
#include "Program/FileSharing/tests/ShareListTestKit.h"
#include "TestSupport/Doubles/SlideDeckServer/SlideDeckRegistration.h"

using namespace filesharingtest;

namespace {

// Differs from the default message numbers, 0xC4E to 0xC51, so that the tests can tell the stop
// request from the list's and the worker's other messages.
const UINT kStopSharing = 0xC5E;

// Keeps the text ids in the order they come instead of opening message boxes, which would block
// the test.
class CRecordingHost : public ISharingImportHost
{
public:
    void ShowImportMessage(UINT textId) override { m_shown.push_back(textId); }
    std::vector<UINT> m_shown;
};

bool WritePicture(const std::wstring& path)
{
    TestSupport::Picture p;
    p.width = 16;
    p.height = 16;
    p.pixels.assign(256, TestSupport::Rgb{200, 40, 40});
    return SUCCEEDED(TestSupport::SavePicture(p, path.c_str()));
}

// Gives each test three pictures, a deck of five slides and a list whose messages go to a recorder
// window. SetUp registers no office program, so a test that needs one does it itself.
class ImportWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.Ok());
        // The upper-case extension checks that a file's type does not depend on letter case.
        for (const wchar_t* name : {L"a.jpg", L"b.PNG", L"c.bmp"})
        {
            m_pictures.push_back(m_sources.Join(name).c_str());
            ASSERT_TRUE(WritePicture(std::wstring(m_pictures.back())));
        }
        m_deck = m_sources.Join(L"F\u00fcnf.ppt").c_str();
        ASSERT_TRUE(WriteDeck(std::wstring(m_deck), SlideColours(5)));
        m_list.reset(new CShareList(NULL, NULL, L"Import", L"Up", NULL, m_recorder.Window(), ShareListMessages()));
    }
    void TearDown() override { m_list.reset(); }

    // The counting pass with the exporter held, as the worker holds it.
    int Count(const std::vector<CString>& paths, BOOL presentations, std::vector<CString>& accepted)
    {
        m_list->AcquireExporter();
        int steps = CSharingImportWorker::CountSteps(m_list.get(), paths, presentations, &m_host, accepted);
        m_list->ReleaseExporter();
        return steps;
    }

    // The members are built in this order and destroyed in reverse, so the recorder exists before
    // the list that posts to its window.
    CShareListEnvironment m_env;
    CScratchFolder m_sources;
    CMessageRecorder m_recorder;
    CRecordingHost m_host;
    std::vector<CString> m_pictures;
    CString m_deck;
    std::unique_ptr<CShareList> m_list;
};

TEST_F(ImportWorkerTest, PicturesCountOneStepAndPresentationsTheirSlides)
{
    CSlideDeckRegistration reg({L"PowerPoint.Application"});
    ASSERT_TRUE(reg.Ok());
    std::wstring empty = m_sources.Join(L"empty.ppt"), text = m_sources.Join(L"read me.txt");
    ASSERT_TRUE(WriteDeck(empty, {}));
    ASSERT_TRUE(WriteText(text, "x"));
    std::vector<CString> paths = m_pictures;
    paths.push_back(m_deck);
    paths.push_back(empty.c_str());
    paths.push_back(text.c_str());
    paths.push_back(m_sources.Path().c_str());
    // With presentations, 3 pictures + 5 slides make 8 steps from 4 paths; without them the 3
    // pictures remain. The empty deck, the text file and the folder count in neither case.
    struct
    {
        BOOL presentations;
        int steps;
        size_t accepted;
    } cases[] = {{TRUE, 8, 4}, {FALSE, 3, 3}};
    for (const auto& c : cases)
    {
        std::vector<CString> accepted;
        EXPECT_EQ(c.steps, Count(paths, c.presentations, accepted));
        EXPECT_EQ(c.accepted, accepted.size());
    }
    EXPECT_TRUE(m_host.m_shown.empty());
}

TEST_F(ImportWorkerTest, WithoutAnOfficeProgramPresentationsAreRefusedOnce)
{
    std::wstring second = m_sources.Join(L"second.pptx");
    ASSERT_TRUE(WriteDeck(second, SlideColours(2)));
    // Both presentations are refused but the message comes once; the picture between them still
    // counts its one step.
    std::vector<CString> paths = {m_deck, m_pictures[0], second.c_str()};
    std::vector<CString> accepted;
    EXPECT_EQ(1, Count(paths, TRUE, accepted));
    ASSERT_EQ(1u, accepted.size());
    EXPECT_EQ(std::vector<UINT>({IDS_SHARE_POWERPOINT_MISSING}), m_host.m_shown);
}

TEST_F(ImportWorkerTest, APptxWithAnOlderPowerPointIsRefused)
{
    CSlideDeckRegistration reg({L"PowerPoint.Application", L"PowerPoint.Application.11"});
    ASSERT_TRUE(reg.Ok());
    // The version check is made once per process.
    if (CPowerPointExporter::IsPowerPointMissing())
        GTEST_SKIP() << "versions already looked up in this process";
    std::wstring pptx = m_sources.Join(L"new.pptx");
    ASSERT_TRUE(WriteDeck(pptx, SlideColours(2)));
    std::vector<CString> accepted;
    // The .pptx is refused before its slides are counted, which leaves 5 slides and 1 picture from
    // two accepted paths.
    EXPECT_EQ(5 + 1, Count({pptx.c_str(), m_deck, m_pictures[0]}, TRUE, accepted));
    EXPECT_EQ(2u, accepted.size());
    EXPECT_EQ(std::vector<UINT>({IDS_SHARE_PPTX_NOT_SUPPORTED}), m_host.m_shown);
}

TEST_F(ImportWorkerTest, AnImportTellsTheFrameEachStepInOrder)
{
    CSlideDeckRegistration reg({L"PowerPoint.Application"});
    ASSERT_TRUE(reg.Ok());
    SharingImportMessages messages;
    messages.stopSharing = kStopSharing;
    std::vector<CString> paths = {m_pictures[0], m_deck, m_pictures[1]};
    {
        CSharingImportWorker worker(m_recorder.Window(), m_list.get(), &m_host, messages);
        ASSERT_TRUE(worker.Start(paths));
        // The first import still waits for the frame: a second one is refused.
        CSharingImportWorker second(m_recorder.Window(), m_list.get(), &m_host, messages);
        EXPECT_FALSE(second.Start(paths));
        ASSERT_TRUE(m_recorder.PumpUntil(ShareListMessages().loaded));
        // The loaded message comes out of AddFiles, before the worker gives its slot back; only
        // the end of the thread makes sure that the next import can start.
        EXPECT_TRUE(worker.Wait(CSharingImportWorker::kEndTimeout));
    }
    const auto& got = m_recorder.m_messages;
    ShareListMessages list;
    // One done, one stop, 7 progress (1 picture + 5 slides + 1 picture) and one loaded message.
    ASSERT_EQ(1 + 1 + 7 + 1u, got.size());
    int done = -1, stop = -1, firstProgress = -1;
    for (int i = 0; i < (int)got.size(); ++i)
    {
        if (got[i].message == messages.done)
            done = i;
        else if (got[i].message == kStopSharing)
            stop = i;
        else if (got[i].message == list.progress && firstProgress < 0)
            firstProgress = i;
    }
    ASSERT_GE(done, 0);
    EXPECT_EQ(7u, got[done].wParam);
    ASSERT_GE(stop, 0);
    // Done and stop are not compared with each other, because a sent message can overtake one
    // posted earlier.
    EXPECT_LT(done, firstProgress);
    EXPECT_LT(stop, firstProgress);
    EXPECT_EQ(7, m_recorder.Count(list.progress));
    EXPECT_EQ(list.loaded, got.back().message);
    // The list starts with its import item, so three added items make 4 and the presentation
    // stands at index 2.
    EXPECT_EQ(4, m_list->GetCount());
    EXPECT_EQ(SHARE_TYPE_PRESENTATION, m_list->GetItem(2)->GetType());

    // The next import runs.
    CSharingImportWorker next(m_recorder.Window(), m_list.get(), &m_host, SharingImportMessages());
    ASSERT_TRUE(next.Start({m_pictures[2]}));
    // This also empties got, which refers to the same vector, so the first import's messages have
    // to be checked before.
    m_recorder.m_messages.clear();
    ASSERT_TRUE(m_recorder.PumpUntil(list.loaded));
    EXPECT_EQ(5, m_list->GetCount());
}

TEST_F(ImportWorkerTest, ACancelBeforeTheFirstFileAddsNothing)
{
    SharingImportMessages messages;
    messages.stopSharing = kStopSharing;
    // The user cancels while the frame stops its sharing.
    m_recorder.m_onMessage = [&](UINT message) {
        // Runs while the worker waits in its send, so the cancel is set before AddFiles comes to
        // the first path.
        if (message == kStopSharing)
            m_list->Cancel();
    };
    CSharingImportWorker worker(m_recorder.Window(), m_list.get(), &m_host, messages);
    ASSERT_TRUE(worker.Start(m_pictures));
    ASSERT_TRUE(m_recorder.PumpUntil(ShareListMessages().loaded));
    EXPECT_EQ(0, m_recorder.Count(ShareListMessages().progress));
    // The cancelled message stands for running out of space; a cancel by the user ends with the
    // loaded message.
    EXPECT_EQ(0, m_recorder.Count(ShareListMessages().cancelled));
    EXPECT_EQ(1, m_list->GetCount());
}

}  // namespace
