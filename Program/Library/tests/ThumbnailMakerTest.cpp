// The thumbnail maker's thread: the thumbnails it hands over are the ones the
// items make for themselves, each path is made once however often it is asked
// for, and the maker ends with requests still outstanding.
#include <gtest/gtest.h>

#include "Program/Definition/MediaSingletons.h"
#include "Program/Library/FileType.h"
#include "Program/Library/MediaThumbnail.h"
#include "Program/Library/ThumbnailMaker.h"
#include "Program/Library/tests/LibraryTestKit.h"
#include "TestSupport/Lib/MessagePump.h"

using namespace LibraryTest;

namespace {

// WM_APP starts the range of message numbers free for a program's own use, so this one cannot be
// taken for a system message.
const UINT kReady = WM_APP + 7;

// The centre colour of an 80 x 60 bitmap, or (COLORREF)-1 when the bitmap cannot be read or has
// another size. RGB() leaves the top byte zero, so 0xFFFFFFFF cannot be mistaken for a real
// colour.
COLORREF Centre(HBITMAP bitmap)
{
    int w = 0, h = 0;
    COLORREF centre = 0;
    return BitmapInfo(bitmap, &w, &h, &centre) && w == 80 && h == 60 ? centre : (COLORREF)-1;
}

} // namespace

TEST(ThumbnailMaker, HandsOverWhatTheItemsMakeThemselves)
{
    CScratchFolder folder;
    ASSERT_TRUE(WriteThumbnailFiles(folder));
    ASSERT_NE(nullptr, GetMediaHelperSingleton());
    struct Case
    {
        LPCWSTR name;
        int type;
    } cases[] = {{L"red.jpg", FILE_TYPE_PICTURE}, {L"blue.png", FILE_TYPE_PICTURE}, {L"green.bmp", FILE_TYPE_PICTURE},
                 {L"clip.avi", FILE_TYPE_VIDEO}, {L"clip.wmv", FILE_TYPE_VIDEO}};
    CMessageSink sink;
    CThumbnailMaker maker;
    maker.SetNotify(sink.Get(), kReady);
    HBITMAP none = NULL;
    for (const Case& c : cases)
    {
        EXPECT_FALSE(maker.Take(folder.File(c.name).c_str(), c.type, &none)) << c.name;
        EXPECT_EQ((HBITMAP)NULL, none);
    }
    // (COLORREF)-1 marks a slot whose thumbnail has not been collected yet.
    std::vector<COLORREF> made(sizeof(cases) / sizeof(cases[0]), (COLORREF)-1);
    size_t taken = 0;
    TestSupport::PumpMessagesUntil(10000, [&] {
        if (sink.Count(kReady) == 0)
            return false;
        maker.Notified();
        for (size_t i = 0; i < made.size(); ++i)
        {
            HBITMAP thumb = NULL;
            // A slot that already has its colour is skipped: a thumbnail is handed over once, and
            // another Take would ask for it anew.
            if (made[i] != (COLORREF)-1 || !maker.Take(folder.File(cases[i].name).c_str(), cases[i].type, &thumb))
                continue;
            made[i] = Centre(thumb);
            ++taken;
            // Take passes the bitmap to the caller, who has to delete it.
            if (thumb)
                DeleteObject(thumb);
        }
        return taken == made.size();
    });
    EXPECT_FALSE(maker.IsBusy());
    for (size_t i = 0; i < made.size(); ++i)
    {
        HBITMAP own = MakeMediaThumbnail(folder.File(cases[i].name).c_str(), cases[i].type, 80, 60);
        // Checked on its own first: if both bitmaps failed, both colours would be (COLORREF)-1 and
        // the comparison below would agree.
        EXPECT_NE((COLORREF)-1, made[i]) << cases[i].name;
        EXPECT_TRUE(Near(Centre(own), made[i], 4)) << cases[i].name << std::hex << " " << made[i];
        if (own)
            DeleteObject(own);
    }
    // Taken once, a thumbnail is asked for anew.
    EXPECT_FALSE(maker.Take(folder.File(L"red.jpg").c_str(), FILE_TYPE_PICTURE, &none));
}

TEST(ThumbnailMaker, EndsWithRequestsOutstanding)
{
    CScratchFolder folder;
    CMessageSink sink;
    {
        CThumbnailMaker maker;
        maker.SetNotify(sink.Get(), kReady);
        // Making 40 pictures of 320 x 240 takes time, so the block can end, and destroy the maker,
        // while work is still queued.
        for (int i = 0; i < 40; ++i)
        {
            std::wstring path = folder.File(L"p" + std::to_wstring(i) + L".jpg");
            ASSERT_TRUE(WritePicture(path, 320, 240, (BYTE)i, 20, 20));
            HBITMAP none = NULL;
            EXPECT_FALSE(maker.Take(path.c_str(), FILE_TYPE_PICTURE, &none));
        }
        // Asking again queues nothing new.
        HBITMAP none = NULL;
        // The first picture may be finished by now, so the result is not checked, but a bitmap
        // that does come back is freed.
        maker.Take(folder.File(L"p0.jpg").c_str(), FILE_TYPE_PICTURE, &none);
        if (none)
            DeleteObject(none);
    }
    // The thread ended with the maker: nothing more arrives.
    int seen = sink.Count(kReady);
    sink.WaitFor(kReady, 300);
    EXPECT_EQ(seen, sink.Count(kReady));
}
