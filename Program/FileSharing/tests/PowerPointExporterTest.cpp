// The slide export against the test office program, registered as PowerPoint.
#include <gtest/gtest.h>

#include "Program/FileSharing/PowerPointDispIds.h"
#include "Program/FileSharing/PowerPointExporter.h"
#include "Program/FileSharing/tests/FileSharingTestKit.h"
#include "TestSupport/Doubles/SlideDeckServer/SlideDeckRegistration.h"

using namespace filesharingtest;

namespace {

// Drives the slide exporter against the test office program and compares the result code with the
// pictures on disk, the progress reports and the program's own counters. The fixture's tests put a
// file into a scratch folder, hand it to an exporter together with a recording sink, and then read
// what the program counted as opened, closed and exported. The registration has to be in place
// before an exporter is created, and the exporter has to be gone before TearDown counts objects.
// The tests without this fixture cover a missing registration and the version lookup.
class PowerPointExporterTest : public ::testing::Test
{
protected:
    PowerPointExporterTest() : m_reg({L"PowerPoint.Application"}), m_module(m_reg.DllPath()) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_reg.Ok());
        ASSERT_TRUE(m_module.Ok());
    }
    // Runs after the test body's locals are destroyed, so an exporter declared in the test has
    // already let go of its objects. Keeping one as a fixture member would make this count too
    // early.
    void TearDown() override
    {
        // Every object the exporter was handed has been released.
        EXPECT_EQ(0, m_module.Objects());
    }

    // Writes a deck under a fixed name, so a second call in the same test would name the same
    // file. The extra text goes into the deck file as a directive for the test office program:
    // "fail-export 3\n" makes its third slide fail. The check is an EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    std::wstring Deck(int slides, const char* extra = "")
    {
        std::wstring path = m_folder.Join(L"deck.ppt");
        EXPECT_TRUE(WriteDeck(path, SlideColours(slides), extra));
        return path;
    }

    // Members are built in the order of declaration, whatever the initializer list says. The
    // registration has to stay above the module, which is constructed from its DLL path.
    CSlideDeckRegistration m_reg;
    CSlideDeckModule m_module;
    CScratchFolder m_folder;
};

TEST_F(PowerPointExporterTest, ExportsEverySlideAsAPictureOfTheGivenSize)
{
    std::wstring deck = Deck(12);
    std::wstring out = m_folder.Join(L"slides\\");
    ASSERT_TRUE(CreateFolderPath(out.c_str()));
    CRecordingSink sink;
    std::vector<CString> paths;
    {
        CPowerPointExporter exporter;
        ASSERT_TRUE(exporter.IsCreated());
        EXPECT_EQ(PPT_EXPORT_OK, exporter.ExportSlidesAsJpeg(deck.c_str(), out.c_str(), 640, 480, paths, &sink));
    }
    // Parentheses, not braces, give twelve entries of 1, one report for each exported slide.
    EXPECT_EQ(std::vector<int>(12, 1), sink.m_calls);
    ASSERT_EQ(12u, paths.size());
    std::vector<unsigned> colours = SlideColours(12);
    for (int i = 0; i < 12; ++i)
    {
        wchar_t name[32];
        swprintf(name, 32, L"Slide_%04d.jpg", i + 1);
        EXPECT_EQ(out + name, std::wstring(paths[i])) << i;
        TestSupport::Picture picture;
        ASSERT_TRUE(TestSupport::LoadPicture(paths[i], &picture)) << i;
        EXPECT_EQ(640, picture.width);
        EXPECT_EQ(480, picture.height);
        // Colour i belongs to slide i + 1, so the centre ties a file to its slide: colours[0] has
        // to appear in Slide_0001.jpg.
        EXPECT_TRUE(CentreIs(picture, colours[i])) << i;
    }
    // Opened read-only without a window, and closed again.
    SlideDeckStats stats = m_module.Stats();
    EXPECT_EQ(1, stats.opened);
    EXPECT_EQ(1, stats.closed);
    EXPECT_EQ(12, stats.exported);
    EXPECT_EQ(PPT_DISPID_OPEN, stats.lastOpenId);
    EXPECT_EQ(1, stats.lastReadOnly);
    EXPECT_EQ(0, stats.lastUntitled);
    EXPECT_EQ(0, stats.lastWithWindow);
}

TEST_F(PowerPointExporterTest, CountsSlidesAndGivesZeroForWhatItCannotOpen)
{
    std::wstring deck = Deck(5);
    std::wstring text = m_folder.Join(L"notes.ppt");
    ASSERT_TRUE(WriteText(text, "not a presentation\n"));
    std::wstring empty = m_folder.Join(L"empty.ppt");
    std::wstring missing = m_folder.Join(L"missing.ppt");
    ASSERT_TRUE(WriteDeck(empty, {}));
    CPowerPointExporter exporter;
    ASSERT_TRUE(exporter.IsCreated());
    // Zero is the answer for a readable deck without slides as well as for a path that cannot be
    // opened, so a caller cannot tell the two apart by the count.
    struct
    {
        const wchar_t* path;
        int slides;
    } cases[] = {
        {deck.c_str(), 5},
        {text.c_str(), 0},
        {empty.c_str(), 0},
        {L"", 0},
        {NULL, 0},
        {missing.c_str(), 0},
        {m_folder.Path().c_str(), 0},  // a folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.slides, exporter.CountSlides(c.path)) << (c.path ? c.path : L"(null)");
    SlideDeckStats stats = m_module.Stats();
    // The two counters are compared with each other because the rule is that a presentation once
    // opened is closed again, however many of these inputs get as far as being opened.
    EXPECT_EQ(stats.opened, stats.closed);
}

TEST_F(PowerPointExporterTest, APresentationThatFailsToOpenEndsWithACallFailure)
{
    std::wstring text = m_folder.Join(L"broken.pptx");
    ASSERT_TRUE(WriteText(text, "PK\x03\x04 garbage"));
    CPowerPointExporter exporter;
    CRecordingSink sink;
    std::vector<CString> paths;
    // The file exists, so the export gets as far as the office program, and the refusal there is a
    // failed call. PPT_EXPORT_NOTHING_DONE is the answer when the input is turned down beforehand,
    // as below.
    EXPECT_EQ(PPT_EXPORT_CALL_FAILED,
              exporter.ExportSlidesAsJpeg(text.c_str(), m_folder.Path().c_str(), 640, 480, paths, &sink));
    EXPECT_TRUE(sink.m_calls.empty());
    EXPECT_TRUE(paths.empty());
    // A missing file is nothing done, without asking the office program.
    paths.push_back(L"stale");
    // The stale entry shows that the path list is emptied even when the export is turned down
    // early, so a caller does not take old paths for new slides.
    EXPECT_EQ(PPT_EXPORT_NOTHING_DONE, exporter.ExportSlidesAsJpeg(m_folder.Join(L"gone.ppt").c_str(),
                                                                   m_folder.Path().c_str(), 640, 480, paths, &sink));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(0, m_module.Stats().opened);
}

TEST_F(PowerPointExporterTest, ASlideThatFailsToExportKeepsTheSlidesBefore)
{
    std::wstring deck = Deck(5, "fail-export 3\n");
    CPowerPointExporter exporter;
    CRecordingSink sink;
    std::vector<CString> paths;
    EXPECT_EQ(PPT_EXPORT_CALL_FAILED,
              exporter.ExportSlidesAsJpeg(deck.c_str(), m_folder.Path().c_str(), 320, 240, paths, &sink));
    // Slides 1 and 2 are reported and keep their files, and slide 3 fails without a report of its
    // own. Unlike a cancel, a failure adds no closing 0.
    EXPECT_EQ(std::vector<int>({1, 1}), sink.m_calls);
    ASSERT_EQ(2u, paths.size());
    EXPECT_TRUE(FileExists((LPCWSTR)paths[1]));
    EXPECT_FALSE(FileExists(m_folder.Join(L"Slide_0003.jpg")));
    EXPECT_EQ(1, m_module.Stats().closed);
}

TEST_F(PowerPointExporterTest, CancelStopsBetweenSlides)
{
    std::wstring deck = Deck(5);
    CPowerPointExporter exporter;
    CRecordingSink sink;
    // The owner's cancel arrives while the second slide is reported.
    sink.m_onCall = [&](int call, int) {
        if (call == 2)
            exporter.SetCancel(TRUE);
    };
    std::vector<CString> paths;
    EXPECT_EQ(PPT_EXPORT_CANCELLED,
              exporter.ExportSlidesAsJpeg(deck.c_str(), m_folder.Path().c_str(), 640, 480, paths, &sink));
    // Slide 2 is already written when the flag is set, so it stays in the list. The flag is
    // noticed before slide 3, and a report of 0 ends the sequence.
    EXPECT_EQ(std::vector<int>({1, 1, 0}), sink.m_calls);
    EXPECT_EQ(2u, paths.size());
    EXPECT_TRUE(FileExists(m_folder.Join(L"Slide_0002.jpg")));
    EXPECT_FALSE(FileExists(m_folder.Join(L"Slide_0003.jpg")));

    // A flag left set stops the next export at its first slide.
    sink.m_calls.clear();
    sink.m_onCall = nullptr;
    EXPECT_EQ(PPT_EXPORT_CANCELLED,
              exporter.ExportSlidesAsJpeg(deck.c_str(), m_folder.Path().c_str(), 640, 480, paths, &sink));
    EXPECT_EQ(std::vector<int>({0}), sink.m_calls);
    EXPECT_TRUE(paths.empty());
    SlideDeckStats stats = m_module.Stats();
    // The second export still opens the deck before it notices the flag, so both counters reach 2
    // although it delivers no slide.
    EXPECT_EQ(2, stats.opened);
    EXPECT_EQ(2, stats.closed);
}

TEST_F(PowerPointExporterTest, NonAsciiPathsReachTheOfficeProgram)
{
    // Umlauts, Chinese and Cyrillic letters are mixed so that a detour through a single legacy
    // code page could lose some of them.
    std::wstring folder = m_folder.Join(L"Pr\u00e4sentation \u5e7b\u706f\u7247 \u0444\u0430\u0439\u043b\\");
    ASSERT_TRUE(CreateFolderPath(folder.c_str()));
    std::wstring deck = folder + L"Vortr\u00e4ge \u00e9t\u00e9.ppt";
    ASSERT_TRUE(WriteDeck(deck, SlideColours(2)));
    CPowerPointExporter exporter;
    CRecordingSink sink;
    std::vector<CString> paths;
    EXPECT_EQ(2, exporter.CountSlides(deck.c_str()));
    ASSERT_EQ(PPT_EXPORT_OK, exporter.ExportSlidesAsJpeg(deck.c_str(), folder.c_str(), 64, 48, paths, &sink));
    ASSERT_EQ(2u, paths.size());
    TestSupport::Picture picture;
    ASSERT_TRUE(TestSupport::LoadPicture((folder + L"Slide_0002.jpg").c_str(), &picture));
    EXPECT_EQ(64, picture.width);
    EXPECT_TRUE(CentreIs(picture, SlideColours(2)[1]));
}

TEST_F(PowerPointExporterTest, SlidePathsBeyondThePathRoomAreRefused)
{
    std::wstring deck = Deck(1);
    // Folders whose slide paths come to 255 characters (the most that fits) and to 256.
    const int slideName = 14;  // "Slide_0001.jpg"
    for (int length : {255, 256})
    {
        std::wstring folder = m_folder.Path() + L"\\";
        while ((int)folder.size() + slideName < length - 1)
            folder += L'x';
        // For 255 the name is fixed at 255 - 14 - 1 = 240 characters. The closing backslash makes
        // 241, and the 14 of the slide name bring the path to 255.
        folder.resize(length - slideName - 1, L'y');
        folder += L"\\";
        ASSERT_EQ((size_t)length, folder.size() + slideName);
        ASSERT_TRUE(CreateFolderPath(folder.c_str())) << length;
        CPowerPointExporter exporter;
        CRecordingSink sink;
        std::vector<CString> paths;
        int result = exporter.ExportSlidesAsJpeg(deck.c_str(), folder.c_str(), 64, 48, paths, &sink);
        // The comparison is strict, so a path of exactly kPathRoom characters is already refused,
        // before a slide is reported.
        if (length < CPowerPointExporter::kPathRoom)
        {
            EXPECT_EQ(PPT_EXPORT_OK, result);
            EXPECT_TRUE(FileExists(folder + L"Slide_0001.jpg"));
        }
        else
        {
            EXPECT_EQ(PPT_EXPORT_NOTHING_DONE, result);
            EXPECT_TRUE(paths.empty());
            EXPECT_TRUE(sink.m_calls.empty());
        }
    }
}

TEST(PowerPointExporterAbsentTest, WithoutAnOfficeProgramNothingIsDone)
{
    CScratchFolder folder;
    std::wstring deck = folder.Join(L"deck.ppt");
    ASSERT_TRUE(WriteDeck(deck, SlideColours(3)));
    CLSID clsid;
    // This test needs a machine where the name is not registered. With a real office program
    // installed it stops here instead of starting that program.
    ASSERT_FALSE(SUCCEEDED(CLSIDFromProgID(L"PowerPoint.Application", &clsid)));
    CPowerPointExporter exporter;
    EXPECT_FALSE(exporter.IsCreated());
    EXPECT_EQ(0, exporter.CountSlides(deck.c_str()));
    CRecordingSink sink;
    std::vector<CString> paths;
    EXPECT_EQ(PPT_EXPORT_NOTHING_DONE,
              exporter.ExportSlidesAsJpeg(deck.c_str(), folder.Path().c_str(), 640, 480, paths, &sink));
    EXPECT_TRUE(sink.m_calls.empty());
    EXPECT_FALSE(FileExists(folder.Join(L"Slide_0001.jpg")));
}

TEST(PowerPointVersionTest, OnlyVersionsSevenToElevenCount)
{
    const LPCWSTR known[] = {L"PowerPoint.Application.7", L"PowerPoint.Application.8", L"PowerPoint.Application.9",
                             L"PowerPoint.Application.10", L"PowerPoint.Application.11"};
    struct
    {
        const wchar_t* registered;
        bool found;
    } cases[] = {
        {NULL, false},
        {L"PowerPoint.Application.11", true},
        {L"PowerPoint.Application.7", true},
        {L"PowerPoint.Application.12", false},
    };
    for (const auto& c : cases)
    {
        std::vector<std::wstring> ids;
        if (c.registered)
            ids.push_back(c.registered);
        // The registration is rebuilt for each case with just that case's identifier, and with an
        // empty list for NULL. 7 and 11 are the ends of the accepted range, and 12 lies just above
        // it.
        CSlideDeckRegistration reg(ids);
        ASSERT_TRUE(reg.Ok());
        EXPECT_EQ(c.found, AnyProgIdRegistered(known, ARRAYSIZE(known)) != FALSE)
            << (c.registered ? c.registered : L"none");
    }
}

}  // namespace
