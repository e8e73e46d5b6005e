// The shared-file list: picture copies, presentations as slide folders, the
// user's order, and the list file written, read back and refused.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <mutex>

#include "Platform/Com/ComPtr.h"
#include "Program/FileSharing/PowerPointExporter.h"
#include "Program/FileSharing/tests/FileSharingTestKit.h"
#include "Program/FileSharing/tests/ShareListTestKit.h"
#include "Program/Helper/XML_Parser.h"
#include "TestSupport/Doubles/SlideDeckServer/SlideDeckRegistration.h"

using namespace filesharingtest;

namespace {

// Feeds pictures and presentations to the share list and checks the copies on disk, the items, the
// messages sent to a recording window and the saved list file. A list reads its file when it is
// constructed and has it up to date once it is destroyed, so a closed scope followed by another
// MakeList plays the next program run. Row 0 is the import row, or the up row inside a
// presentation, so shared items start at index 1 and GetCount is one more than what is shared.
// Presentations also need the registered test office program, which a derived fixture adds.
const ShareListMessages kMessages;

// Builds the name the list is expected to give a copy. With D for today's number, "big" and ".jpg"
// give big_D.jpg, and index 1 gives big_D_1.jpg. Index 0 means no number at all, and an empty
// extension gives the name of a slide folder.
std::wstring DatedName(const wchar_t* base, const wchar_t* ext, int index = 0)
{
    wchar_t name[128];
    if (index)
        swprintf(name, 128, L"%ls_%d_%d%ls", base, GetTodayDateNumber(), index, ext);
    else
        swprintf(name, 128, L"%ls_%d%ls", base, GetTodayDateNumber(), ext);
    return name;
}

// Fills the picture with one colour given as 0xRRGGBB. For 0x3080C0 the shifts and casts to BYTE
// leave red 0x30, green 0x80 and blue 0xC0.
bool WritePicture(const std::wstring& path, int width, int height, unsigned rgb)
{
    TestSupport::Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign((size_t)width * height, TestSupport::Rgb{(BYTE)(rgb >> 16), (BYTE)(rgb >> 8), (BYTE)rgb});
    return SUCCEEDED(TestSupport::SavePicture(p, path.c_str()));
}

// Reads in binary mode so that line ends are not translated and the comparison sees the bytes as
// stored. A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        bytes.append(buf, n);
    fclose(f);
    return bytes;
}

class ShareListTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_env.Ok()); }

    // The constructor already loads a saved list file, so what the list holds at first depends on
    // what an earlier list in the same test left behind. Without an order object the list keeps
    // the order of adding or of its file.
    std::unique_ptr<CShareList> MakeList(IShareOrder* order = NULL)
    {
        return std::unique_ptr<CShareList>(
            new CShareList(NULL, NULL, L"Import", L"Up", order, m_recorder.Window(), kMessages));
    }
    std::wstring TmpFolder() const { return std::wstring(GetFileSharingTmpFolder()); }

    // Declared first and therefore destroyed last, so the environment outlasts the source folder
    // and the message window. The lists are locals of the tests and are gone before any of these
    // members.
    CShareListEnvironment m_env;
    CScratchFolder m_sources;
    CMessageRecorder m_recorder;
};

TEST_F(ShareListTest, PicturesAreCopiedAndLargeOnesScaledDown)
{
    // The 1600 x 1200 picture shrinks to 640 x 480 and keeps its 4:3 shape. The wide one has
    // 100,000 pixels, below the 307,200 of 640 x 480, and keeps its size but not its bytes. The
    // small one fits in both directions and is copied byte for byte.
    struct
    {
        const wchar_t* name;
        int width, height;
        int copyWidth, copyHeight;
        bool sameBytes;
    } cases[] = {
        {L"big.jpg", 1600, 1200, 640, 480, false},
        {L"wide.png", 1000, 100, 1000, 100, false},  // re-encoded though small enough in area
        {L"small.bmp", 500, 400, 500, 400, true},
    };
    auto list = MakeList();
    for (const auto& c : cases)
    {
        std::wstring source = m_sources.Join(c.name);
        ASSERT_TRUE(WritePicture(source, c.width, c.height, 0x3080C0)) << c.name;
        EXPECT_TRUE(list->Add(source.c_str())) << c.name;
    }
    ASSERT_EQ(4, list->GetCount());
    EXPECT_TRUE(list->GetItem(0)->IsPlaceholder());
    for (int i = 0; i < 3; ++i)
    {
        const auto& c = cases[i];
        std::wstring base(c.name);
        std::wstring ext = PathFindExtensionW(c.name);
        base.resize(base.size() - ext.size());
        // The copy keeps the extension of its source even when it is encoded anew, so wide.png
        // becomes wide_D.png with JPEG data inside. That is why the check below looks at the first
        // bytes and not at the name.
        std::wstring copy = TmpFolder() + DatedName(base.c_str(), ext.c_str());
        CShareItem* item = list->GetItem(i + 1);
        EXPECT_EQ(SHARE_TYPE_PICTURE, item->GetType());
        EXPECT_EQ(copy, std::wstring(item->GetPath()));
        EXPECT_EQ(copy, std::wstring(item->GetName()));
        TestSupport::Picture picture;
        ASSERT_TRUE(TestSupport::LoadPicture(copy.c_str(), &picture)) << c.name;
        EXPECT_EQ(c.copyWidth, picture.width) << c.name;
        EXPECT_EQ(c.copyHeight, picture.height) << c.name;
        EXPECT_TRUE(CentreIs(picture, 0x3080C0)) << c.name;
        std::string bytes = ReadBytes(copy);
        if (c.sameBytes)
            EXPECT_EQ(ReadBytes(m_sources.Join(c.name)), bytes);
        else
            EXPECT_EQ(std::string("\xFF\xD8"), bytes.substr(0, 2)) << c.name << " holds a JPEG picture";
    }
    // The messages may still be waiting in the window's queue, so they are drained before they are
    // counted. One progress message belongs to each picture.
    m_recorder.Drain();
    EXPECT_EQ(3, m_recorder.Count(kMessages.progress));
}

// The scaled copy shows the picture as it was: upright, each quadrant in its place with its
// colour (to the JPEG's error), the edges between them where the scale puts them.
TEST_F(ShareListTest, AScaledCopyKeepsThePictureUprightAndInPlace)
{
    const TestSupport::Rgb colours[4] = {{200, 40, 40}, {40, 180, 60}, {50, 60, 200}, {230, 230, 230}};
    TestSupport::Picture p;
    p.width = 1600;
    p.height = 1200;
    p.pixels.resize((size_t)p.width * p.height);
    // The comparisons count as 0 or 1, so the index runs 0 top left, 1 top right, 2 bottom left, 3
    // bottom right. The pixel (900, 100) gives 0 * 2 + 1 = 1. A copy turned upside down would show
    // colour 2 in the top left quadrant.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.At(x, y) = colours[(y >= 600) * 2 + (x >= 800)];
    std::wstring source = m_sources.Join(L"Quadrants.jpg");
    ASSERT_TRUE(SUCCEEDED(TestSupport::SavePicture(p, source.c_str())));
    auto list = MakeList();
    ASSERT_TRUE(list->Add(source.c_str()));
    TestSupport::Picture copy;
    ASSERT_TRUE(TestSupport::LoadPicture(std::wstring(list->GetItem(1)->GetPath()).c_str(), &copy));
    ASSERT_EQ(640, copy.width);
    ASSERT_EQ(480, copy.height);
    // The largest difference in a single channel, so an error in one colour is not averaged away
    // by the other two.
    auto distance = [](const TestSupport::Rgb& a, const TestSupport::Rgb& b) {
        return std::max(std::max(abs(a.r - b.r), abs(a.g - b.g)), abs(a.b - b.b));
    };
    for (int y = 0; y < copy.height; y += 7)
        for (int x = 0; x < copy.width; x += 7)
        {
            // Two pixels either side of an edge take from both colours.
            if (abs(x - 320) < 3 || abs(y - 240) < 3)
                continue;
            // The scale is 640 / 1600 = 0.4, which moves the edges from 800 to 320 and from 600 to
            // 240.
            const TestSupport::Rgb& expected = colours[(y >= 240) * 2 + (x >= 320)];
            ASSERT_LE(distance(expected, copy.At(x, y)), 12) << x << "," << y;
        }
}

TEST_F(ShareListTest, SamePictureTwiceOnOneDayGetsANumberedCopy)
{
    std::wstring source = m_sources.Join(L"Ferien Bild \u00e9t\u00e9.jpg");
    ASSERT_TRUE(WritePicture(source, 64, 48, 0xC02020));
    auto list = MakeList();
    ASSERT_TRUE(list->Add(source.c_str()));
    ASSERT_TRUE(list->Add(source.c_str()));
    EXPECT_EQ(TmpFolder() + DatedName(L"Ferien Bild \u00e9t\u00e9", L".jpg"), std::wstring(list->GetItem(1)->GetPath()));
    // The first copy already holds the plain dated name, so the second gets index 1 instead of
    // overwriting it, and both stay in the list as items of their own.
    EXPECT_EQ(TmpFolder() + DatedName(L"Ferien Bild \u00e9t\u00e9", L".jpg", 1), std::wstring(list->GetItem(2)->GetPath()));
}

TEST_F(ShareListTest, WhatIsNotAPictureOrPresentationIsRefused)
{
    std::wstring text = m_sources.Join(L"notes.txt");
    ASSERT_TRUE(WriteText(text, "text"));
    auto list = MakeList();
    EXPECT_FALSE(list->Add(text.c_str()));
    EXPECT_FALSE(list->Add(m_sources.Path().c_str()));
    EXPECT_FALSE(list->Add(m_sources.Join(L"missing.jpg").c_str()));
    // A file named as a picture that does not read as one.
    std::wstring broken = m_sources.Join(L"broken.png");
    ASSERT_TRUE(WriteText(broken, "no picture"));
    EXPECT_FALSE(list->Add(broken.c_str()));
    // The refusal must not leave a copy behind either, since no item would refer to it and no
    // removal would find it.
    EXPECT_FALSE(FileExists(TmpFolder() + DatedName(L"broken", L".png")));
    // The one remaining row is the import row.
    EXPECT_EQ(1, list->GetCount());
}

// Adds the registered office program to the list tests. The registration is a member, so it exists
// before SetUp and before a test can create a list.
class ShareListPresentationTest : public ShareListTest
{
protected:
    ShareListPresentationTest() : m_reg({L"PowerPoint.Application"}) {}
    void SetUp() override
    {
        // This override replaces the base version, so the environment check has to be called by
        // hand.
        ShareListTest::SetUp();
        ASSERT_TRUE(m_reg.Ok());
    }
    std::wstring Deck(const wchar_t* name, int slides)
    {
        std::wstring path = m_sources.Join(name);
        EXPECT_TRUE(WriteDeck(path, SlideColours(slides)));
        return path;
    }
    // An import as the worker runs it.
    void Import(CShareList* list, const std::vector<CString>& paths)
    {
        // AddFiles needs the exporter for presentations, so it is acquired before and released
        // after. The calls run on the test's own thread, and the import is complete when the last
        // one returns.
        list->AcquireExporter();
        list->AddFiles(paths);
        list->ReleaseExporter();
    }

    CSlideDeckRegistration m_reg;
};

TEST_F(ShareListPresentationTest, APresentationBecomesAFolderOfSlides)
{
    std::wstring deck = Deck(L"Quartal.ppt", 3);
    CKeyOrder order;
    auto list = MakeList(&order);
    Import(list.get(), {deck.c_str()});
    m_recorder.Drain();
    EXPECT_EQ(3, m_recorder.Count(kMessages.progress));
    EXPECT_EQ(1, m_recorder.Count(kMessages.loaded));
    EXPECT_EQ(0, m_recorder.Count(kMessages.cancelled));

    ASSERT_EQ(2, list->GetCount());
    CShareItem* item = list->GetItem(1);
    ASSERT_EQ(SHARE_TYPE_PRESENTATION, item->GetType());
    std::wstring folder = std::wstring(GetPptSplitFolder()) + DatedName(L"Quartal", L"") + L"\\";
    EXPECT_EQ(folder, std::wstring(item->GetSource()));
    EXPECT_EQ(folder, std::wstring(item->GetName()));
    // The up row and three slides.
    ASSERT_EQ(4u, item->GetChildren().size());
    EXPECT_TRUE(item->GetChildren()[0]->IsPlaceholder());
    EXPECT_EQ(std::wstring(L"Up"), std::wstring(item->GetChildren()[0]->GetCaption()));
    EXPECT_EQ(folder + L"Slide_0001.jpg", std::wstring(item->GetFirstSlidePath()));
    for (int i = 1; i <= 3; ++i)
    {
        TestSupport::Picture picture;
        ASSERT_TRUE(TestSupport::LoadPicture(item->GetChildren()[i]->GetPath(), &picture));
        EXPECT_EQ(640, picture.width);
        EXPECT_TRUE(CentreIs(picture, SlideColours(3)[i - 1]));
    }

    // Opened like a folder, and left again: the top level's order waits meanwhile.
    order.m_keys = {L"", item->GetName()};
    ASSERT_TRUE(list->EnterFolder(item));
    EXPECT_FALSE(list->IsTopLevel());
    EXPECT_EQ(4, list->GetCount());
    EXPECT_TRUE(order.m_keys.empty());
    // Just slide 2 is given a place. Slides 1 and 3 have none and go first, so the children become
    // up row, 1, 3, 2 and slide 2 ends at index 3.
    order.m_keys = {L"", item->GetChildren()[2]->GetName()};
    EXPECT_TRUE(list->GoUp());
    ASSERT_EQ(2u, order.m_keys.size());
    EXPECT_EQ(std::wstring(item->GetName()), std::wstring(order.m_keys[1]));
    // The slides were sorted into the order they were shown in (slides without a place first).
    EXPECT_EQ(folder + L"Slide_0002.jpg", std::wstring(item->GetChildren()[3]->GetPath()));
    EXPECT_TRUE(item->GetChildren()[0]->IsPlaceholder());
    // At the top level there is nothing to leave, so the call reports false and changes nothing.
    EXPECT_FALSE(list->GoUp());
    EXPECT_EQ(2, list->GetCount());

    // Removing it takes the slide folder with it.
    EXPECT_TRUE(list->RemoveSharedFile(item->GetName()));
    EXPECT_EQ(1, list->GetCount());
    EXPECT_FALSE(FolderExists(folder));
}

// Cancels the import when the second slide was reported.
class CCancellingList : public CShareList
{
public:
    using CShareList::CShareList;
    // The base class runs first, so the second slide is still reported before the cancel. The test
    // of done comes before the increment, so the report of 0 that ends a cancelled export is not
    // counted as a slide. Comparing with exactly 2 calls Cancel a single time.
    void OnProgress(int done) override
    {
        CShareList::OnProgress(done);
        if (done && ++m_nSlides == 2)
            Cancel();
    }
    int m_nSlides = 0;
};

TEST_F(ShareListPresentationTest, ACancelledExportTakesItsPresentationAway)
{
    std::wstring deck = Deck(L"Long.ppt", 5);
    std::wstring picture = m_sources.Join(L"after.jpg");
    ASSERT_TRUE(WritePicture(picture, 32, 32, 0x20C020));
    CCancellingList list(NULL, NULL, L"Import", L"Up", NULL, m_recorder.Window(), kMessages);
    // The picture stands after the deck to show that the cancel ends the whole import and not just
    // the presentation it arrives in.
    Import(&list, {deck.c_str(), picture.c_str()});
    m_recorder.Drain();
    // The user's cancel ends as a plain end, without the files after it.
    EXPECT_EQ(1, m_recorder.Count(kMessages.loaded));
    EXPECT_EQ(0, m_recorder.Count(kMessages.cancelled));
    EXPECT_EQ(1, list.GetCount());
    std::wstring folder = std::wstring(GetPptSplitFolder()) + DatedName(L"Long", L"");
    // Two slides were already written when the cancel came, so the folder existed and had to be
    // removed with them.
    EXPECT_FALSE(FolderExists(folder));
}

// The slides' drive as the export's check sees it after each slide: a removable or network drive
// counts as one without room (its free space reads 0), as does a fixed one below 100 MiB; the
// export stops after the first slide, the presentation goes with its slide folder and the import
// ends as out of space without the files after it. With 100 MiB free every slide is exported.
TEST_F(ShareListPresentationTest, ASlideDriveWithoutRoomStopsTheExportAfterTheFirstSlide)
{
    const ULONGLONG kBound = 100ULL * 1024 * 1024;
    // An export that stops gives one progress message, for its first slide. With room there are
    // five for the slides and one for the picture, six in all. The bound itself, 104857600 bytes,
    // still counts as room, and one byte less does not.
    struct
    {
        const char* what;
        ULONGLONG slideDriveFree;
        int progress;
        bool outOfSpace;
    } cases[] = {
        {"a removable or network drive", 0, 1, true},
        {"a fixed drive a byte short", kBound - 1, 1, true},
        {"a fixed drive with room", kBound, 5 + 1, false},
    };
    std::wstring deck = Deck(L"Reise.ppt", 5);
    std::wstring picture = m_sources.Join(L"danach.jpg");
    ASSERT_TRUE(WritePicture(picture, 32, 32, 0x20C020));
    const std::wstring split(GetPptSplitFolder());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The same deck and picture are imported in each case. With the earlier results still
        // there, the new names would get a number and the expected paths would not match.
        CSharingFoldersGuard::Empty();
        m_recorder.m_messages.clear();
        auto list = MakeList();
        std::mutex lock;
        std::vector<std::wstring> slideChecks;
        // Other paths are asked about too, so those outside the slide folder get enough room and
        // are not recorded, and just the slide drive differs between the cases. The prefix is
        // compared without regard to case. Both returns have to be of the same type, as the
        // lambda's return type is deduced from them.
        list->SetFreeSpaceQuery([&](LPCWSTR path) {
            std::lock_guard<std::mutex> hold(lock);
            if (_wcsnicmp(path, split.c_str(), split.size()) != 0)
                return kBound;
            slideChecks.push_back(path);
            return c.slideDriveFree;
        });
        Import(list.get(), {deck.c_str(), picture.c_str()});
        m_recorder.Drain();
        EXPECT_EQ(c.progress, m_recorder.Count(kMessages.progress));
        EXPECT_EQ(c.outOfSpace ? 1 : 0, m_recorder.Count(kMessages.cancelled));
        EXPECT_EQ(c.outOfSpace ? 0 : 1, m_recorder.Count(kMessages.loaded));
        const std::wstring folder = split + DatedName(L"Reise", L"") + L"\\";
        // The space is checked after each exported slide, so a full export of five slides asks
        // five times.
        ASSERT_EQ(c.outOfSpace ? 1u : 5u, slideChecks.size());
        EXPECT_EQ(folder + L"Slide_0001.jpg", slideChecks[0]) << "checked after the first slide, on its drive";
        // With room there are three rows: the import row, the presentation and the picture.
        EXPECT_EQ(c.outOfSpace ? 1 : 3, list->GetCount()) << "the presentation and the picture after it";
        EXPECT_EQ(!c.outOfSpace, FolderExists(folder));
        EXPECT_EQ(!c.outOfSpace, FileExists(TmpFolder() + DatedName(L"danach", L".jpg")));
    }
}

TEST_F(ShareListPresentationTest, TheListFileKeepsPicturesAndSlidesAcrossRuns)
{
    // A presentation of more than nine slides keeps its slides in order too.
    for (int slideCount : {3, 12})
    {
        SCOPED_TRACE(slideCount);
        // Also removes the list file of the round before, which the next list would otherwise
        // load.
        CSharingFoldersGuard::Empty();
        std::wstring deck = Deck(slideCount == 3 ? L"Drei.ppt" : L"Zw\u00f6lf.ppt", slideCount);
        // Names outside ASCII travel through the UTF-8 file.
        std::wstring a = m_sources.Join(L"\u00e4rger \u5e7b\u706f.jpg"), b = m_sources.Join(L"b.png");
        ASSERT_TRUE(WritePicture(a, 40, 30, 0xC02020));
        ASSERT_TRUE(WritePicture(b, 40, 30, 0x2020C0));
        std::wstring listFile;
        std::vector<std::wstring> pictures, slides;
        {
            auto list = MakeList();
            Import(list.get(), {a.c_str(), deck.c_str(), b.c_str()});
            listFile = std::wstring(list->GetListFile());
            ASSERT_EQ(4, list->GetCount());
            pictures = {std::wstring(list->GetItem(1)->GetPath()), std::wstring(list->GetItem(3)->GetPath())};
            for (const auto& child : list->GetItem(2)->GetChildren())
                if (!child->IsPlaceholder())
                    slides.push_back(std::wstring(child->GetPath()));
            ASSERT_EQ(slideCount, (int)slides.size());
            for (int k = 0; k < slideCount; ++k)
            {
                wchar_t name[32];
                swprintf(name, 32, L"\\Slide_%04d.jpg", k + 1);
                // Compares from the last backslash on, so the file name is checked apart from its
                // folder: k = 0 expects \Slide_0001.jpg.
                EXPECT_EQ(slides[k].substr(slides[k].rfind(L'\\')), std::wstring(name));
            }
            // Left open: the list goes back to the top level before it writes.
            ASSERT_TRUE(list->EnterFolder(list->GetItem(2)));
        }
        ASSERT_TRUE(FileExists(listFile));
        EXPECT_TRUE(GetFileAttributesW(listFile.c_str()) & FILE_ATTRIBUTE_HIDDEN);

        // The file as an outside reader sees it.
        {
            XML_Parser parser;
            ASSERT_TRUE(SUCCEEDED(parser.Create()));
            ASSERT_TRUE(parser.Load(listFile.c_str(), L"RootTag"));
            std::string bytes = ReadBytes(listFile);
            EXPECT_TRUE(bytes.find("encoding=\"UTF-8\"") != std::string::npos ||
                        bytes.find("encoding='UTF-8'") != std::string::npos)
                << bytes;
            CComPtr<IXMLDOMElement> root;
            // Attach takes over the returned reference without adding another. A plain assignment
            // would add one, and the element would not be freed. The parser is declared first, so
            // these pointers are released before it goes.
            root.Attach(parser.GetDocumentElement());
            CComPtr<IXMLDOMNodeList> files;
            files.Attach(parser.SelectNodes(L"File", root));
            long count = 0;
            ASSERT_TRUE(files && SUCCEEDED(files->get_length(&count)));
            ASSERT_EQ(3, count);
            // The entries follow the order of the import: picture, deck, picture.
            const wchar_t* types[] = {L"Photo", L"PPT", L"Photo"};
            for (long i = 0; i < 3; ++i)
            {
                CComPtr<IXMLDOMNode> node;
                ASSERT_TRUE(SUCCEEDED(files->get_item(i, &node)));
                CString type, text;
                ASSERT_TRUE(XML_Parser::GetAttribute(node, L"Type", type));
                EXPECT_EQ(std::wstring(types[i]), std::wstring(type));
                if (i != 1)
                {
                    ASSERT_TRUE(XML_Parser::GetText(node, text));
                    // The pictures sit at positions 0 and 2 of the file, and i / 2 maps these to 0
                    // and 1 in the vector.
                    EXPECT_EQ(pictures[i / 2], std::wstring(text));
                    continue;
                }
                CComPtr<IXMLDOMNodeList> split;
                split.Attach(parser.SelectNodes(L"Split_File", node));
                long n = 0;
                ASSERT_TRUE(split && SUCCEEDED(split->get_length(&n)));
                ASSERT_EQ(slideCount, n);
                for (long k = 0; k < n; ++k)
                {
                    CComPtr<IXMLDOMNode> s;
                    ASSERT_TRUE(SUCCEEDED(split->get_item(k, &s)));
                    ASSERT_TRUE(XML_Parser::GetText(s, text));
                    EXPECT_EQ(slides[k], std::wstring(text));
                }
            }
        }

        // A second run reads it back, and writes it again over the hidden file.
        {
            auto list = MakeList();
            // Loading is not a change, so a list fresh from its file has nothing to save.
            EXPECT_FALSE(list->IsDirty());
            ASSERT_EQ(4, list->GetCount());
            EXPECT_EQ(pictures[0], std::wstring(list->GetItem(1)->GetPath()));
            CShareItem* deckItem = list->GetItem(2);
            ASSERT_EQ(SHARE_TYPE_PRESENTATION, deckItem->GetType());
            EXPECT_EQ(slides[0], std::wstring(deckItem->GetFirstSlidePath()));
            std::wstring folder(slides[0]);
            // Cuts behind the last backslash and keeps it, because the item's source is the folder
            // with its closing backslash.
            folder.resize(folder.rfind(L'\\') + 1);
            EXPECT_EQ(folder, std::wstring(deckItem->GetSource()));
            ASSERT_EQ(slideCount + 1u, deckItem->GetChildren().size());
            EXPECT_TRUE(deckItem->GetChildren()[0]->IsPlaceholder());
            for (int k = 0; k < slideCount; ++k)
                EXPECT_EQ(slides[k], std::wstring(deckItem->GetChildren()[k + 1]->GetPath())) << "slides in order";
            // The change makes this run save again. The file is hidden by now, and Windows can
            // refuse to create a file over a hidden one when the attribute is not asked for as
            // well, so the third run below shows that the save went through.
            EXPECT_TRUE(list->RemoveSharedFile(pictures[1].c_str()));
            EXPECT_FALSE(FileExists(pictures[1]));
        }
        {
            auto list = MakeList();
            // Import row, first picture and presentation. A count of 4 would mean that the save
            // over the hidden file was lost.
            EXPECT_EQ(3, list->GetCount());
        }
    }
}

TEST_F(ShareListTest, TheUsersOrderIsTheOrderOfTheListFile)
{
    std::wstring a = m_sources.Join(L"first.jpg"), b = m_sources.Join(L"second.jpg");
    ASSERT_TRUE(WritePicture(a, 20, 20, 0xC02020));
    ASSERT_TRUE(WritePicture(b, 20, 20, 0x20C020));
    CKeyOrder order;
    std::wstring listFile;
    {
        auto list = MakeList(&order);
        ASSERT_TRUE(list->Add(a.c_str()));
        ASSERT_TRUE(list->Add(b.c_str()));
        // The second picture dragged to the front (the import row keeps row 0).
        order.m_keys = {L"", list->GetItem(2)->GetName(), list->GetItem(1)->GetName()};
        list->OnOrderChanged();
        EXPECT_TRUE(list->GetItem(0)->IsPlaceholder());
        EXPECT_EQ(std::wstring(order.m_keys[1]), std::wstring(list->GetItem(1)->GetPath()));
        listFile = std::wstring(list->GetListFile());
    }
    // This list gets no order object, so the order it shows can come from the file alone.
    auto list = MakeList();
    ASSERT_EQ(3, list->GetCount());
    EXPECT_EQ(std::wstring(order.m_keys[1]), std::wstring(list->GetItem(1)->GetPath()));
    EXPECT_EQ(std::wstring(order.m_keys[2]), std::wstring(list->GetItem(2)->GetPath()));
}

TEST_F(ShareListTest, RemovingEverythingDeletesTheListFile)
{
    std::wstring a = m_sources.Join(L"only.jpg");
    ASSERT_TRUE(WritePicture(a, 20, 20, 0xC02020));
    std::wstring listFile;
    {
        auto list = MakeList();
        ASSERT_TRUE(list->Add(a.c_str()));
        listFile = std::wstring(list->GetListFile());
    }
    ASSERT_TRUE(FileExists(listFile));
    {
        auto list = MakeList();
        ASSERT_EQ(2, list->GetCount());
        std::wstring copy(list->GetItem(1)->GetPath());
        // A picture is removed by the path of its copy, and the copy is deleted with it. The
        // source in the other folder is not what the list holds.
        EXPECT_TRUE(list->RemoveSharedFile(copy.c_str()));
        EXPECT_FALSE(FileExists(copy));
    }
    // A list without shared items deletes its file when it ends, so the next run does not bring
    // the removed picture back.
    EXPECT_FALSE(FileExists(listFile));
}

TEST_F(ShareListTest, ABrokenOrForeignListFileGivesAnEmptyList)
{
    // The list looks for this fixed name in the sharing folder, so the test can lay its own file
    // there before a list is constructed.
    std::wstring listFile = TmpFolder() + L"FileSharingSaving.xml";
    std::wstring copy = TmpFolder() + L"kept_20200101.jpg";
    ASSERT_TRUE(WritePicture(copy, 20, 20, 0xC02020));
    // A file outside the sharing folders that a removal must never delete.
    std::wstring outside = m_sources.Join(L"private.jpg");
    ASSERT_TRUE(WritePicture(outside, 20, 20, 0x2020C0));
    std::string good = "<File Type=\"Photo\">" + std::string(CStringA(copy.c_str())) + "</File>";
    // Names the outside file once as a picture and once as a slide, since both kinds of entry lead
    // to a path that a removal could delete.
    std::string foreign = "<File Type=\"Photo\">" + std::string(CStringA(outside.c_str())) + "</File>"
                          "<File Type=\"PPT\"><Split_File>" + std::string(CStringA(outside.c_str())) +
                          "</Split_File></File>";
    // The item count includes the import row, so 1 means that nothing was taken from the file and
    // 2 that one entry was. The case with another root holds an otherwise valid entry, so the root
    // name alone decides there.
    struct
    {
        const char* what;
        std::string text;
        int items;
    } cases[] = {
        {"not XML", "this is <not xml", 1},
        {"another root", "<?xml version=\"1.0\"?><Other>" + good + "</Other>", 1},
        {"empty file", "", 1},
        {"missing picture", "<?xml version=\"1.0\"?><RootTag><File Type=\"Photo\">C:\\nowhere\\x.jpg</File></RootTag>", 1},
        {"unknown type", "<?xml version=\"1.0\"?><RootTag><File Type=\"Video\">" + std::string(CStringA(copy.c_str())) +
                             "</File><File>no type</File></RootTag>", 1},
        {"paths outside the sharing folders", "<?xml version=\"1.0\"?><RootTag>" + foreign + "</RootTag>", 1},
        {"good entry, type in other case", "<?xml version=\"1.0\"?><RootTag><File Type=\"photo\">" +
                                               std::string(CStringA(copy.c_str())) + "</File></RootTag>", 2},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(WriteText(listFile, c.text.c_str())) << c.what;
        {
            auto list = MakeList();
            EXPECT_EQ(c.items, list->GetCount()) << c.what;
            // A path that was not accepted into the list cannot be removed through it: the call
            // reports false and the file stays.
            EXPECT_FALSE(list->RemoveSharedFile(outside.c_str())) << c.what;
            EXPECT_TRUE(FileExists(outside)) << c.what;
        }
        // The list may have saved its own version with attributes set on the way out. Clearing and
        // deleting it gives the next case, and the check without a file at the end, a fresh start.
        SetFileAttributesW(listFile.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(listFile.c_str());
    }
    // No list file at all.
    auto list = MakeList();
    EXPECT_EQ(1, list->GetCount());
}

TEST_F(ShareListTest, AFirstLaunchDiscardsWhatEarlierRunsShared)
{
    std::wstring a = m_sources.Join(L"old.jpg");
    ASSERT_TRUE(WritePicture(a, 20, 20, 0xC02020));
    std::wstring listFile, copy;
    {
        auto list = MakeList();
        ASSERT_TRUE(list->Add(a.c_str()));
        listFile = std::wstring(list->GetListFile());
        copy = std::wstring(list->GetItem(1)->GetPath());
    }
    // This folder is made by hand and stands in no list file, so its removal shows that the slide
    // area is cleared as a whole and not just by following the list.
    std::wstring slideFolder = std::wstring(GetPptSplitFolder()) + L"Old_20200101\\";
    ASSERT_TRUE(CreateFolderPath(slideFolder.c_str()));
    // The flag has to be set before the list is constructed, because the clearing happens there.
    // The first list above ran without it and left its files in place.
    SetFirstLaunch(true);
    auto list = MakeList();
    EXPECT_EQ(1, list->GetCount());
    EXPECT_FALSE(FileExists(listFile));
    EXPECT_FALSE(FileExists(copy));
    EXPECT_FALSE(FolderExists(slideFolder));
    EXPECT_TRUE(GetFileAttributesW(GetFileSharingTmpFolder()) & FILE_ATTRIBUTE_HIDDEN);
    // Just the contents are discarded. The slide folder itself has to be there for the next
    // presentation.
    EXPECT_TRUE(FolderExists(std::wstring(GetPptSplitFolder())));
}

}  // namespace
