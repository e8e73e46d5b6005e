// The playback dialog on the media player stand-in: a recording of the real
// engine played, paused, sought and ended, pictures of both shapes, and the
// collection's previous and next.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Outside/MediaHelper/IMediaPlayback.h"
#include "Outside/Quillon/Quillon.h"
#include "Program/Component/ListViewOps.h"
#include "Program/Dialogs/PlaybackDlg.h"
#include "Program/Dialogs/tests/DialogTestKit.h"
#include "Program/Library/FileItem.h"
#include "Program/Library/MediaCollection.h"

namespace {

TEST(PlaybackLayout, LetterboxAndPillarboxByShape)
{
    // The picture is scaled to fit and centred, with fractions cut off. In the first case the area
    // is 640 x 400: at full height the width is 400 * 320 / 240 = 533, and (640 - 533) / 2 = 53
    // puts the left edge at 80 + 53 = 133. In the second the full width of 640 gives a height of
    // 480, leaving 60 above and below.
    struct Case
    {
        RECT area;
        int w, h;
        RECT expected;
    } cases[] = {
        {{80, 40, 720, 440}, 320, 240, {133, 40, 666, 440}},   // wider area: bars left and right
        {{0, 0, 640, 600}, 320, 240, {0, 60, 640, 540}},       // taller area: bars above and below
        {{0, 0, 640, 480}, 640, 480, {0, 0, 640, 480}},
        {{10, 10, 110, 60}, 0, 0, {10, 10, 110, 60}},          // no size: the whole area
    };
    for (const Case& c : cases)
    {
        RECT r = FitVideoRect(c.area, c.w, c.h);
        EXPECT_EQ(c.expected.left, r.left) << c.w << "x" << c.h;
        EXPECT_EQ(c.expected.top, r.top);
        EXPECT_EQ(c.expected.right, r.right);
        EXPECT_EQ(c.expected.bottom, r.bottom);
    }
}

TEST(PlaybackRenderer, StoredValuesWinAndTheDefaultFollowsComposition)
{
    // With FALSE as the second argument the first one comes back, whatever the third says. With
    // TRUE the third decides: TRUE gives 0 and FALSE gives 2.
    EXPECT_EQ(2u, ChoosePlaybackRenderer(2, FALSE, TRUE));
    EXPECT_EQ(1u, ChoosePlaybackRenderer(1, FALSE, FALSE));
    EXPECT_EQ(0u, ChoosePlaybackRenderer(2, TRUE, TRUE));
    EXPECT_EQ(2u, ChoosePlaybackRenderer(2, TRUE, FALSE));
}

class CTestPlaybackDlg : public CInspected<CPlaybackDlg>
{
public:
    using CInspected<CPlaybackDlg>::CInspected;
    // Does what a slider does when dragged: the thumb is moved first, then the parent gets
    // WM_HSCROLL with the code in the low word, the position in the high word and the slider's
    // handle. SendMessage returns after the dialog has handled it, so the caller can check the
    // state at once.
    void Scroll(UINT code, int pos)
    {
        CQSlider* s = (CQSlider*)GetDlgItem(310);
        s->SetPos(pos);
        ::SendMessageW(m_hWnd, WM_HSCROLL, MAKEWPARAM(code, pos), (LPARAM)s->GetSafeHwnd());
    }
    LONGLONG Position()
    {
        // Starts at -1, so a failed query cannot pass for a position at the beginning or later.
        LONGLONG p = -1;
        GetPlayer()->GetPosition(&p);
        return p;
    }
    // The shown part of the dialog, as the screen shows it.
    WindowPicture Shown()
    {
        PumpMessages(100);
        // The window that shows the media (the renderer's or the picture's), by its place.
        const RECT& r = GetVideoRect();
        // The place of the video is in the dialog's client coordinates and GetWindowRect gives
        // screen coordinates, so both corners are mapped before the comparison. The match is
        // exact: a child that is off by one pixel is not taken.
        for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        {
            RECT w;
            ::GetWindowRect(c, &w);
            ::MapWindowPoints(NULL, m_hWnd, (POINT*)&w, 2);
            if (::IsWindowVisible(c) && ::EqualRect(&w, &r))
                return CaptureWindow(c);
        }
        // No visible child sits exactly there, so the area is cut out of a picture of the whole
        // dialog.
        WindowPicture all = CaptureWindow(m_hWnd);
        return CropPicture(all, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
};
typedef CScripted<CTestPlaybackDlg> CDriven;

// The mean colours of a 4 x 3 grid of a picture.
std::vector<COLORREF> Grid(const WindowPicture& pic)
{
    // Twelve colours, row by row, so cell (x, y) is at y * 4 + x. A quarter of the cell is left
    // out on each side: at 320 x 240 a cell is 80 x 80, and the first one is measured from 20 to
    // 60 in both directions.
    std::vector<COLORREF> g;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // The middle of each cell, away from the edges that scaling blurs.
            RECT c = {pic.width * x / 4 + pic.width / 16, pic.height * y / 3 + pic.height / 12,
                      pic.width * (x + 1) / 4 - pic.width / 16, pic.height * (y + 1) / 3 - pic.height / 12};
            g.push_back(MeanColor(pic, c));
        }
    return g;
}

::testing::AssertionResult SameGrid(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, int tolerance)
{
    // Only cells that both grids have are compared. The shifts pick red, green and blue out of a
    // COLORREF, and a difference equal to the tolerance still passes.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift : {0, 8, 16})
        {
            // Both sides are made signed before subtracting; a COLORREF is unsigned, and 10 - 20
            // would otherwise become a huge number.
            int d = (int)((a[i] >> shift) & 0xFF) - (int)((b[i] >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance)
                return ::testing::AssertionFailure() << "cell " << i << ": " << std::hex << a[i] << " against " << b[i];
        }
    return ::testing::AssertionSuccess();
}

bool Near(COLORREF c, COLORREF want, int tolerance)
{
    // The same channel by channel test as in SameGrid, for one colour against a wanted one.
    for (int shift : {0, 8, 16})
    {
        int d = (int)((c >> shift) & 0xFF) - (int)((want >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

// Each case gets a fresh recording and two pictures in its own folder, and runs its dialog with a
// script that sends the commands. m_rig is declared after m_folder, so the engine is gone before
// the folder is.
class PlaybackDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_texts.Loaded());
        ASSERT_EQ("", m_rig.Problem());
        m_video = m_folder.File(L"recording.avi");
        // The recording has to reach beyond the furthest position the dragging case seeks to,
        // which is 15000000.
        ASSERT_TRUE(m_rig.RecordAvi(m_video, 3000));
        m_portrait = m_folder.File(L"portrait.jpg");
        m_wide = m_folder.File(L"wide.png");
        // The shapes lie on either side of the 640 x 400 video area, whose ratio is 1.6: 200 x 300
        // is narrower and gets bars at the sides, 800 x 200 is wider and gets them above and
        // below.
        ASSERT_TRUE(WriteSolidPicture(m_portrait, 200, 300, RGB(220, 30, 30)));
        ASSERT_TRUE(WriteSolidPicture(m_wide, 800, 200, RGB(30, 30, 220)));
    }
    std::unique_ptr<CTestCollection> Collection(std::initializer_list<std::wstring> files)
    {
        std::unique_ptr<CTestCollection> c(new CTestCollection);
        // Creation times an hour apart, so that the browser's time order is the list's order.
        SYSTEMTIME st;
        ::GetSystemTime(&st);
        FILETIME now;
        ::SystemTimeToFileTime(&st, &now);
        // File times count in units of 100 ns, so 36000000000 is one hour. With three files the
        // times are three, two and one hours ago, all in the past.
        ULONGLONG t = ((ULONGLONG)now.dwHighDateTime << 32 | now.dwLowDateTime) - 36000000000ULL * files.size();
        for (const std::wstring& f : files)
        {
            // Changing the times needs no more than the right to write attributes, and the sharing
            // flags let the open succeed while others read or write the file.
            HANDLE h = ::CreateFileW(f.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                     OPEN_EXISTING, 0, NULL);
            FILETIME ft = {(DWORD)t, (DWORD)(t >> 32)};
            if (h != INVALID_HANDLE_VALUE)
            {
                ::SetFileTime(h, &ft, NULL, NULL);
                ::CloseHandle(h);
            }
            t += 36000000000ULL;
            // The item is created after the file's time has been set, so anything it reads from
            // the file is already the new time.
            c->items.push_back(new CFileItem(f.c_str()));
        }
        return c;
    }
    CResourceTexts m_texts;
    CTestAppServices m_app;
    CTestFolder m_folder{L"playback"};
    CEngineRig m_rig;
    std::wstring m_video, m_portrait, m_wide;
};

TEST_F(PlaybackDialog, TheVideoWindowShowsTheRecordingAndPicturesKeepTheirShape)
{
    // Declared before the dialog, which is given a plain pointer to it, so the collection outlives
    // the dialog.
    auto files = Collection({m_video, m_portrait, m_wide});
    // The grids of every frame of the recording.
    std::vector<std::vector<COLORREF>> frames;
    // A frame without width marks the end of the recording; the limit of 300 keeps the loop finite
    // if that mark does not come.
    for (LONG i = 0;; ++i)
    {
        WindowPicture f = AviFrame(m_video, i);
        if (f.width == 0 || i > 300)
            break;
        frames.push_back(Grid(f));
    }
    // With too few frames the search below would say little, and with none it could not succeed at
    // all.
    ASSERT_GT(frames.size(), 10u);
    // Any frame will do, since the moment of the capture is not known. The tolerance of 40 leaves
    // room for what scaling and colour conversion change.
    auto isRecordingFrame = [&](const WindowPicture& pic) {
        std::vector<COLORREF> g = Grid(pic);
        for (const auto& f : frames)
            if (SameGrid(g, f, 40))
                return true;
        return false;
    };
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), files.get(), files->items[0]);
    dlg.script = [&](CDriven* d) {
        ASSERT_TRUE(d->GetPlayer());
        ASSERT_TRUE(d->GetBrowser());
        // The browser's rows, in its own order.
        std::vector<CFileItem*> rows;
        for (int i = 0; i < d->GetBrowser()->GetItemCount(); ++i)
        {
            LPARAM p = 0;
            d->GetBrowser()->GetItemParam(i, &p);
            // The parameter holds a CLibItem pointer, so it is cast back to that type first and
            // then down to CFileItem; going straight to CFileItem would skip any adjustment
            // between the two.
            rows.push_back((CFileItem*)(CLibItem*)p);
        }
        ASSERT_EQ(3u, rows.size());
        // Rows count from 0 and the shown text from 1. An item that is not in the browser gives 3,
        // hence "4 / 3", which matches no shown text.
        auto rowOf = [&](CFileItem* item) { return (int)(std::find(rows.begin(), rows.end(), item) - rows.begin()); };
        CString index;
        index.Format(L"%d / 3", rowOf(files->items[0]) + 1);
        EXPECT_STREQ(index.GetString(), d->Text(332).GetString());
        EXPECT_EQ(E_PLAYER_OPENED, d->GetState());
        // A video has the slider 310. Buttons 311 and 313 take turns: 311 is shown while the video
        // is not playing, 313 while it is.
        EXPECT_TRUE(d->Visible(310));
        EXPECT_TRUE(d->Visible(311));
        EXPECT_FALSE(d->Visible(313));
        // 320 x 240 in the wider area: full height, bars at the sides.
        RECT video = d->GetVideoRect();
        // From 320 x 240 at the full height of 400: 400 * 320 / 240 = 533.
        EXPECT_EQ(400, video.bottom - video.top);
        EXPECT_EQ(533, video.right - video.left);
        // Playing, the window shows the recording's frames (the pattern's bars stand still).
        d->Command(311);
        WindowPicture shown;
        // The first captures may come before a frame is painted, so it is tried again until one
        // matches or 2500 ms are over. The last capture stays in shown and is saved below either
        // way.
        bool same = PumpUntil([&] {
            shown = d->Shown();
            return isRecordingFrame(shown);
        }, 2500);
        d->Command(312);
        SavePng(shown, L"screenshots\\PlaybackVideo.png");
        EXPECT_TRUE(same) << "the video window shows none of the recording's frames";

        // To the first row, then through every row with next.
        for (int i = 0; i < 3; ++i)
            d->Command(330);
        EXPECT_STREQ(L"1 / 3", d->Text(332).GetString()) << "previous at the first row stays";
        // The first row is checked as it stands; next is sent from the second row on.
        for (int row = 0; row < 3; ++row)
        {
            if (row > 0)
                d->Command(331);
            CString want;
            want.Format(L"%d / 3", row + 1);
            EXPECT_STREQ(want.GetString(), d->Text(332).GetString());
            video = d->GetVideoRect();
            const int w = video.right - video.left, h = video.bottom - video.top;
            // The rows are in the browser's order, so the file is recognized by its item and not
            // by its number. The width follows from 400 * 200 / 300 = 266.
            if (rows[row] == files->items[1]) // 200 x 300: bars at the sides
            {
                EXPECT_FALSE(d->Visible(310));
                EXPECT_EQ(400, h);
                EXPECT_EQ(266, w);
                // The inner 20 pixels at each edge are left out, where scaling would mix in the
                // bars; 24 allows for the losses of the JPEG.
                EXPECT_TRUE(Near(MeanColor(d->Shown(), {20, 20, w - 20, h - 20}), RGB(220, 30, 30), 24));
            }
            else if (rows[row] == files->items[2]) // 800 x 200: bars above and below
            {
                // The controls of the video are hidden for a picture. The full width of 640 gives
                // a height of 640 * 200 / 800 = 160.
                EXPECT_FALSE(d->Visible(311));
                EXPECT_EQ(640, w);
                EXPECT_EQ(160, h);
                EXPECT_TRUE(Near(MeanColor(d->Shown(), {20, 20, w - 20, h - 20}), RGB(30, 30, 220), 24));
            }
            else
                EXPECT_TRUE(d->Visible(310));
        }
        d->Command(331);
        EXPECT_STREQ(L"3 / 3", d->Text(332).GetString()) << "next at the last row stays";
        d->Command(170);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    // The dialog object outlives its window, so the state after closing can still be read.
    EXPECT_EQ(E_PLAYER_CLOSED, dlg.GetState());
}

TEST_F(PlaybackDialog, DraggingTheThumbSeeksPausingAndResumingAPlayingVideo)
{
    auto files = Collection({m_video});
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), files.get(), files->items[0]);
    dlg.script = [&](CDriven* d) {
        EXPECT_STREQ(L"1 / 1", d->Text(332).GetString());
        d->Command(311);
        EXPECT_EQ(E_PLAYER_PLAYING, d->GetState());
        EXPECT_TRUE(d->Visible(313));
        EXPECT_FALSE(d->Visible(311));
        ASSERT_TRUE(PumpUntil([&] { return d->Position() > 0; }, 5000));
        {
            // Renderers paint asynchronously: the first frames may still be on their way.
            COLORREF m = 0;
            // A mean of 0 is an entirely black picture. m keeps the value of the last try, so
            // after the time limit the check below sees what was really there.
            PumpUntil([&] {
                WindowPicture playing = d->Shown();
                m = MeanColor(playing, {0, 0, playing.width, playing.height});
                return m != 0;
            }, 2000);
            // Gathered for the failure message alone: class, place, visibility and thread of each
            // child. Comparing the threads with the one printed at the end tells whether a window
            // belongs to another thread. The callback captures nothing, so the string travels
            // through the LPARAM.
            std::string children;
            ::EnumChildWindows(d->GetSafeHwnd(), [](HWND c, LPARAM p) WINAPI -> BOOL {
                char cls[64] = "";
                ::GetClassNameA(c, cls, 64);
                RECT rc;
                ::GetWindowRect(c, &rc);
                char buf[200];
                snprintf(buf, sizeof(buf), " [%s %ld,%ld-%ld,%ld %s tid %lu]", cls, rc.left, rc.top, rc.right, rc.bottom,
                         ::IsWindowVisible(c) ? "visible" : "hidden", ::GetWindowThreadProcessId(c, NULL));
                *(std::string*)p += buf;
                return TRUE;
            }, (LPARAM)&children);
            EXPECT_NE(0u, m) << "playing frames are painted;" << children << " me " << ::GetCurrentThreadId();
        }
        // While playing: the first thumb-track notice pauses, the end-scroll notice resumes.
        d->Scroll(SB_THUMBTRACK, 10);
        // One step of the slider is 1000000 units of position, so 10 must lead to 10000000. The
        // allowance is 0.4 of a step, as a seek need not land exactly on the wanted place.
        EXPECT_EQ(E_PLAYER_PAUSED, d->GetState());
        EXPECT_NEAR(10000000.0, (double)d->Position(), 400000.0);
        // The video is already paused by the first notice, so this one just moves the position.
        d->Scroll(SB_THUMBTRACK, 15);
        EXPECT_NEAR(15000000.0, (double)d->Position(), 400000.0);
        d->Scroll(SB_ENDSCROLL, 15);
        EXPECT_EQ(E_PLAYER_PLAYING, d->GetState());
        // While paused: the thumb seeks and the video stays paused.
        d->Command(313);
        EXPECT_EQ(E_PLAYER_PAUSED, d->GetState());
        // The same two notices as before, but the pause came from button 313 and not from the
        // drag, so the end of the scroll must not start the video.
        d->Scroll(SB_THUMBTRACK, 5);
        d->Scroll(SB_ENDSCROLL, 5);
        EXPECT_EQ(E_PLAYER_PAUSED, d->GetState());
        EXPECT_NEAR(5000000.0, (double)d->Position(), 400000.0);
        // Next and previous in a collection of one change nothing.
        d->Command(331);
        d->Command(330);
        EXPECT_STREQ(L"1 / 1", d->Text(332).GetString());
        // Played to its end, the video stops and rewinds.
        d->Command(311);
        // The video runs from 5000000 to its end in real time, so the wait is much longer than the
        // others.
        ASSERT_TRUE(PumpUntil([&] { return d->GetState() == E_PLAYER_STOPPED; }, 15000));
        EXPECT_EQ(0, ((CQSlider*)d->GetDlgItem(310))->GetPos());
        EXPECT_TRUE(d->Visible(311));
        d->Command(170);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

TEST_F(PlaybackDialog, ATruncatedVideoOpensWithoutPictureAndTheDialogStillWorks)
{
    std::wstring truncated = m_folder.File(L"truncated.avi");
    {
        // The copy is opened without sharing, so it has to be closed before the dialog can open
        // it; the block ends that before the collection is built.
        HANDLE in = ::CreateFileW(m_video.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        HANDLE out = ::CreateFileW(truncated.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        // Just the first 3000 bytes are copied, and n, the number really read, is what gets
        // written.
        std::vector<char> buf(3000);
        DWORD n = 0, w = 0;
        ::ReadFile(in, buf.data(), (DWORD)buf.size(), &n, NULL);
        ::WriteFile(out, buf.data(), n, &w, NULL);
        ::CloseHandle(in);
        ::CloseHandle(out);
    }
    auto files = Collection({truncated, m_portrait});
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), files.get(), files->items[0]);
    dlg.script = [&](CDriven* d) {
        // The play commands go to a video that may not have opened. What counts is that the dialog
        // still moves between the entries and closes normally afterwards.
        d->Command(311);
        d->Command(312);
        d->Command(330);
        EXPECT_STREQ(L"1 / 2", d->Text(332).GetString());
        d->Command(331);
        EXPECT_STREQ(L"2 / 2", d->Text(332).GetString());
        d->Command(170);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

} // namespace
