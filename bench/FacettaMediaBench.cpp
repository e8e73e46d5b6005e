// Playback and conversion on recordings that the engine makes of a test camera at 640 x 480 and
// 30 frames per second: the playback dialog from its creation until it is shown with the file
// open, whether its paused first frame shows, and from its play button to the first frame shown;
// the media player alone opened into a window until its first frame shows; seeks with the slider
// of the playing video until a frame at the target shows; the converter dialog's conversion to a
// Windows Media file as a multiple of real time. Frames are told apart by the test pattern's
// frame-number bar. One line per figure.
#include <windows.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Outside/MediaHelper/IMediaPlayback.h"
#include "Outside/Quillon/Quillon.h"
#include "Platform/Com/ComPtr.h"
#include "Program/Common/Preference.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Definition/MediaPlayerIds.h"
#include "Program/Dialogs/ConverterDlg.h"
#include "Program/Dialogs/PlaybackDlg.h"
#include "Program/Dialogs/tests/DialogTestKit.h"
#include "Reelcore/Include/IReelcore.h"
#include "TestSupport/Core/TestPattern.h"
#include "bench/BenchTiming.h"

namespace
{
const int kWidth = 640, kHeight = 480;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Runs the thread's messages until done() or ms pass, looking every millisecond.
bool WaitFor(const std::function<bool()>& done, double ms)
{
    const double start = bench::NowMs();
    for (;;)
    {
        MSG msg;
        while (::PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done())
            return true;
        if (bench::NowMs() - start > ms)
            return false;
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 1, QS_ALLINPUT);
    }
}

// The frame number in the bar of a kWidth x kHeight pattern frame shown at the picture's size
// (only its top rows need be there); -1 when the bar's marks are not found.
long ReadBar(const WindowPicture& pic, int shownHeight)
{
    const double sx = (double)pic.width / kWidth, sy = (double)shownHeight / kHeight;
    const int cw = TestPattern::CellWidth(kWidth), ch = TestPattern::CellHeight(kHeight);
    long value = 0;
    for (int row = 0; row < 2; ++row)
        for (int cell = 0; cell < TestPattern::kBarCells; ++cell)
        {
            const int x = (int)((cell + 0.5) * cw * sx), y = (int)((row + 0.5) * ch * sy);
            if (x >= pic.width || y >= pic.height)
                return -1;
            const DWORD p = pic.pixels[(size_t)y * pic.width + x];
            const int sum = (int)((p >> 16) & 0xFF) + (int)((p >> 8) & 0xFF) + (int)(p & 0xFF);
            const bool white = sum > 3 * 170, black = sum < 3 * 80;
            if ((!white && !black) || (cell == 0 && !white) || (cell == TestPattern::kBarCells - 1 && !black))
                return -1;
            if (cell >= 1 && cell <= TestPattern::kBitsPerRow)
                value = value * 2 + (white ? 1 : 0);
        }
    return value;
}

// The bar rows of a window as the screen shows them.
WindowPicture CaptureBar(HWND hWnd)
{
    RECT rc;
    if (!::GetClientRect(hWnd, &rc) || rc.right <= 0 || rc.bottom <= 0)
        return WindowPicture();
    const int rows = std::min<int>(rc.bottom, (int)(2.0 * TestPattern::CellHeight(kHeight) * rc.bottom / kHeight) + 2);
    HDC dc = ::GetDC(hWnd);
    WindowPicture pic = CaptureDC(dc, rc.right, rows);
    ::ReleaseDC(hWnd, dc);
    return pic;
}

// The frame number that the window shows, -1 when none.
long ShownFrame(HWND video)
{
    RECT rc;
    if (!video || !::IsWindowVisible(video) || !::GetClientRect(video, &rc))
        return -1;
    return ReadBar(CaptureBar(video), rc.bottom);
}

// The visible child window of parent that covers rc exactly (the renderer's window).
HWND ChildAt(HWND parent, const RECT& rc)
{
    for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        RECT w;
        ::GetWindowRect(c, &w);
        ::MapWindowPoints(NULL, parent, (POINT*)&w, 2);
        if (::IsWindowVisible(c) && ::EqualRect(&w, &rc))
            return c;
    }
    return NULL;
}

class CBenchPlaybackDlg : public CInspected<CPlaybackDlg>
{
public:
    using CInspected<CPlaybackDlg>::CInspected;
    HWND Video() { return ChildAt(m_hWnd, GetVideoRect()); }
    void Scroll(UINT code, int pos)
    {
        CQSlider* s = (CQSlider*)GetDlgItem(310);
        s->SetPos(pos);
        ::SendMessageW(m_hWnd, WM_HSCROLL, MAKEWPARAM(code, pos), (LPARAM)s->GetSafeHwnd());
    }
};
typedef CScripted<CBenchPlaybackDlg> CPlayback;

class CBenchConverterDlg : public CInspected<CConverterDlg>
{
public:
    using CInspected<CConverterDlg>::CInspected;
    int __Ask(UINT id, UINT) override
    {
        asked.push_back(id);
        return IDOK;
    }
    std::vector<UINT> asked;
};
typedef CScripted<CBenchConverterDlg> CConverter;

class CFrameStandIn : public IConverterFrame
{
public:
    void EnablePreview(int) override {}
    void OnConvertFinished(const std::vector<CString>&) override {}
};

// The recording's frame numbers by index, read from the file.
struct CRecordedFrames
{
    explicit CRecordedFrames(const std::wstring& path) : m_path(path) {}
    long Number(LONG index)
    {
        if (index < 0)
            return -1;
        if ((size_t)index >= m_numbers.size())
            m_numbers.resize(index + 1, -2);
        if (m_numbers[index] == -2)
        {
            WindowPicture f = AviFrame(m_path, index);
            m_numbers[index] = f.width == kWidth ? ReadBar(f, f.height) : -1;
        }
        return m_numbers[index];
    }
    std::wstring m_path;
    std::vector<long> m_numbers;
};

// The playback dialog on the recording: from its creation until it is shown with the file open,
// and from its play button until a frame of the recording shows (its paused first frame does not
// show under Wine: the renderer does not paint a paused frame again once the dialog has redrawn).
bool OpenFigures(CTessary* layout, const std::wstring& path, long first, std::vector<double>* readyMs,
                 std::vector<double>* pausedMs, std::vector<double>* playMs)
{
    CTestCollection files({path});
    for (int run = 0; run < 8; ++run)
    {
        bool shown = false;
        const double start = bench::NowMs();
        CPlayback dlg(nullptr, layout, &files, files.items[0]);
        dlg.script = [&](CPlayback* d) {
            readyMs->push_back(bench::NowMs() - start);
            if (WaitFor([&] { return ShownFrame(d->Video()) == first; }, 1500))
                pausedMs->push_back(bench::NowMs() - start);
            const double play = bench::NowMs();
            d->Command(311);
            shown = WaitFor([&] { return ShownFrame(d->Video()) >= 0; }, 10000);
            if (shown)
                playMs->push_back(bench::NowMs() - play);
            d->Command(170);
        };
        dlg.DoModal();
        if (!shown)
            return false;
    }
    return true;
}

// The media player alone: opened into a window of kWidth x kHeight until the first frame shows.
bool PlayerFigures(const std::wstring& path, long first, std::vector<double>* openMs)
{
    HWND host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth, kHeight,
                                  NULL, NULL, NULL, NULL);
    bool ok = host != NULL;
    for (int run = 0; run < 8 && ok; ++run)
    {
        const double start = bench::NowMs();
        CComPtr<IUnknown> created;
        CComPtr<IMediaPlayback> player;
        CComPtr<IMediaPlaybackOptions> options;
        ok = SUCCEEDED(::CoCreateInstance(CLSID_ValdrexMediaPlayer, NULL, CLSCTX_INPROC_SERVER, IID_IMediaPlayerCreate,
                                          (void**)&created)) &&
             SUCCEEDED(created->QueryInterface(IID_IMediaPlayback, (void**)&player)) &&
             SUCCEEDED(created->QueryInterface(IID_IMediaPlaybackOptions, (void**)&options));
        if (!ok)
            break;
        DWORD renderer = 2;
        options->SetProperty(MEDIA_PROP_RENDERER, &renderer);
        RECT rc = {0, 0, kWidth, kHeight};
        player->SetVideoWindow(host, rc);
        ok = SUCCEEDED(player->Open(path.c_str(), 0, 0, 0, 0, 0)) && SUCCEEDED(player->Show(TRUE)) &&
             WaitFor([&] { return ShownFrame(ChildAt(host, rc)) == first; }, 10000);
        if (ok)
            openMs->push_back(bench::NowMs() - start);
        player->Close();
    }
    if (host)
        ::DestroyWindow(host);
    return ok;
}

// Seeks of the playing video with the slider's thumb (dragged and let go: the video pauses and
// plays on from there) until a frame at the target shows.
bool SeekFigures(CTessary* layout, const std::wstring& path, CRecordedFrames& frames, double fps, int steps,
                 std::vector<double>* seekMs)
{
    CTestCollection files({path});
    bool ok = true;
    CPlayback dlg(nullptr, layout, &files, files.items[0]);
    dlg.script = [&](CPlayback* d) {
        // Back and forth across the recording, so that each target's frame differs from the last;
        // the last 1.5 s are left out, so that the video does not end before a frame shows.
        const int half = (steps - 15) / 2;
        for (int i = 0; i < 24 && ok; ++i)
        {
            if (d->GetState() != E_PLAYER_PLAYING)
            {
                d->Command(311);
                ok = WaitFor([&] { return ShownFrame(d->Video()) >= 0; }, 10000);
            }
            const int step = (i % 2 ? half : 0) + (i * 7) % (half - 1) + 1;
            const LONG index = (LONG)(step * fps / 10.0 + 0.5);
            const long low = frames.Number(index - 1), high = frames.Number(index) + (long)(fps / 3);
            const double start = bench::NowMs();
            d->Scroll(SB_THUMBTRACK, step);
            d->Scroll(SB_ENDSCROLL, step);
            ok = ok && low >= 0 && WaitFor([&] {
                const long shown = ShownFrame(d->Video());
                return shown >= low && shown <= high;
            }, 5000);
            if (ok)
                seekMs->push_back(bench::NowMs() - start);
        }
        d->Command(170);
    };
    dlg.DoModal();
    return ok;
}

// The converter dialog on the recording: from its start button until the engine reports the end.
bool ConvertFigures(CEngineRig& rig, CTessary* layout, const std::wstring& path, double* ms, std::wstring* output)
{
    CFrameStandIn frame;
    bool finished = false;
    std::unique_ptr<CConverter> dlg(new CConverter(path.c_str(), &frame, rig.Wrapper(), layout, nullptr));
    CConverter* raw = dlg.get();
    rig.ForwardNotices(raw);
    dlg->script = [&](CConverter* d) {
        *output = d->GetProfile().wszOutputFileName;
        const double start = bench::NowMs();
        d->Command(CConverterDlg::kStartId);
        finished = WaitFor([&] {
            return d->IsFinished() != FALSE || !d->GetSafeHwnd() || !d->asked.empty();
        }, 300000) && d->IsFinished();
        *ms = bench::NowMs() - start;
        d->Command(CConverterDlg::kCancelId);
    };
    dlg->DoModal();
    rig.onNotice = nullptr;
    for (UINT id : raw->asked)
        printf("media bench: the converter refused with message %u after %.0f ms\n", id, *ms);
    return finished && raw->asked.empty();
}
} // namespace

// FacettaMediaBench [playback|convert]: only those figures.
int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    int failures = 0;
    {
        CProductValueGuard closeWhenDone(L"IsCloseConverterDialog");
        CProductValueGuard deleteSource(L"IsDelOriginalFile");
        CProductValueGuard renderer(L"PreferedPlaybackVMRenderer");
        SetPrefFlag(FALSE, L"IsCloseConverterDialog");
        SetPrefFlag(FALSE, L"IsDelOriginalFile");
        SetPrefDword(2, L"PreferedPlaybackVMRenderer");
        CResourceTexts texts;
        CTestAppServices app;
        CTestFolder folder(L"mediabench");
        CEngineRig rig;
        const std::wstring source = folder.File(L"recording.avi");
        if (!texts.Loaded() || !rig.Problem().empty() || !rig.SelectCaptureSize(kWidth, kHeight) ||
            !rig.RecordAvi(source, 10000, kWidth, kHeight))
        {
            printf("media bench: no 640x480 recording of the engine (%s)\n", rig.Problem().c_str());
            return 1;
        }
        rig.Wrapper()->GetEngine()->SetFreeSpaceBoundary(0);
        ProbeResult probe = ProbeFile(source);
        CRecordedFrames frames(source);
        const long first = frames.Number(0);
        if (!probe.ok || probe.width != kWidth || probe.height != kHeight || probe.duration <= 0 || first < 0)
        {
            printf("media bench: the recording is not a readable 640x480 pattern video: %s\n", probe.raw.c_str());
            return 1;
        }
        const double fps = probe.frames / probe.duration;
        printf("recording: %s %dx%d, %ld frames over %.2f s (%.1f fps)\n", probe.codec.c_str(), probe.width,
               probe.height, probe.frames, probe.duration, fps);

        std::vector<double> dialogReady, dialogPaused, dialogPlay, playerOpen, seeks;
        if (only != "convert")
        {
            if (!OpenFigures(app.GetLayoutMgr(), source, first, &dialogReady, &dialogPaused, &dialogPlay))
                ++failures, printf("media bench: the playback dialog did not show the recording\n");
            if (!PlayerFigures(source, first, &playerOpen))
                ++failures, printf("media bench: the media player did not show the first frame\n");
            if (!SeekFigures(app.GetLayoutMgr(), source, frames, fps, (int)(probe.duration * 10), &seeks))
                ++failures, printf("media bench: a seek did not show its frame\n");
            bench::Report("playback dialog created to shown, file open (median of 8)", Median(dialogReady));
            printf("%-52s %8u of 8\n", "playback dialog: paused first frame shown", (unsigned)dialogPaused.size());
            if (!dialogPaused.empty())
                bench::Report("playback dialog created to paused first frame shown", Median(dialogPaused));
            bench::Report("playback dialog play to first frame shown (median of 8)", Median(dialogPlay));
            bench::Report("media player Open to first frame shown (median of 8)", Median(playerOpen));
            bench::Report("seek by the slider, playing, to the frame shown (median)", Median(seeks));
            if (!seeks.empty())
                bench::Report("seek by the slider, playing, slowest", *std::max_element(seeks.begin(), seeks.end()));
        }
        if (only == "playback")
            return failures ? 1 : 0;

        // 640 x 480 first; where the engine refuses it, a 320 x 240 recording for comparison.
        for (int size = 0; size < 2; ++size)
        {
            const int w = size ? 320 : kWidth, h = size ? 240 : kHeight;
            std::wstring input = source;
            ProbeResult in = probe;
            if (size)
            {
                input = folder.File(L"small.avi");
                if (!rig.SelectCaptureSize(w, h) || !rig.RecordAvi(input, 10000, w, h))
                    break;
                in = ProbeFile(input);
                printf("recording: %s %dx%d, %ld frames over %.2f s\n", in.codec.c_str(), in.width, in.height,
                       in.frames, in.duration);
            }
            double convertMs = 0;
            std::wstring output;
            char what[64];
            snprintf(what, sizeof(what), "conversion %dx%d AVI to WMV, %.0f s source", w, h, in.duration);
            if (!ConvertFigures(rig, app.GetLayoutMgr(), input, &convertMs, &output))
            {
                ++failures;
                printf("media bench: the %dx%d conversion did not finish\n", w, h);
                continue;
            }
            ProbeResult wmv = ProbeFile(output);
            printf("conversion: %s %dx%d, %ld frames over %.2f s\n", wmv.codec.c_str(), wmv.width, wmv.height,
                   wmv.frames, wmv.duration);
            bench::Report(what, convertMs);
            printf("%-52s %8.2f x real time\n", "conversion speed", in.duration * 1000.0 / convertMs);
            break;
        }
    }
    CoUninitialize();
    return failures ? 1 : 0;
}
