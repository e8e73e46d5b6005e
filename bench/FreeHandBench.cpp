// Free-hand drawing as the user sees it: milliseconds from a move of the pointer to the stroke in
// the picture (median of several moves). Standalone: the engine previews the RGB24 test camera,
// the drawing target's move call (the drawer draws at once; the next frame carries it) and the
// move until the engine's picture shows the new end of the line. IM: the virtual camera in this
// process (as a messenger runs it) steered through the channels, the move request's round trip
// and the move until an output frame shows the new end. One line per figure.
#include <windows.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/MediaType.h"
#include "Program/Channel/ChannelMessages.h"
#include "Program/Channel/VideoEffect.h"
#include "Program/Common/GdiplusStart.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/FreeHand/IMFreeHandTarget.h"
#include "Program/FreeHand/StandaloneFreeHandTarget.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/Picture.h"
#include "Veilcast/tests/camera/ChannelClientDriver.h"
#include "bench/BenchTiming.h"
#include "bench/BenchVeilcast.h"

namespace
{
const wchar_t kCamera[] = L"Valdrex Test Camera RGB24";

// Takes a copy, so sorting leaves the caller's list in its order. An even count gives the upper
// middle value (8 values: the fifth), and an empty list gives -1, which marks a stroke that was
// never seen.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Empties this thread's queue without waiting, so the timing loops can call it on each turn.
void Pump()
{
    MSG m;
    while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
}

// The limits leave room for a red that is not exactly 255, 0, 0 in the picture. A point outside
// the picture counts as not red.
bool RedAt(const TestSupport::Picture& p, int x, int y)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return false;
    const TestPattern::Rgb& c = p.At(x, y);
    return c.r > 200 && c.g < 70 && c.b < 70;
}

void StandaloneFigures()
{
    std::unique_ptr<CFxRecWrapper> wrapper(CFxRecWrapper::CreateWithEngine(NULL));
    if (!wrapper || !wrapper->HasEngine() || FAILED(wrapper->EnumDevices()) ||
        FAILED(wrapper->SelectDeviceByName(kCamera)) || wrapper->StartPreview(0, FALSE) != S_OK)
    {
        printf("free-hand bench: no engine preview on the test camera\n");
        return;
    }
    // The preview runs for 800 ms with messages handled before anything is drawn or timed.
    double until = bench::NowMs() + 800;
    while (bench::NowMs() < until)
        Pump(), Sleep(10);
    CStandaloneFreeHandTarget target(wrapper.get());
    // A COLORREF holds red in its low byte, so this is pure red, the colour RedAt looks for.
    COLORREF red = 0x0000FF;
    target.Enable(TRUE);
    target.SetDrawing(TRUE);
    target.SetTool(0);
    target.SetPenColor(&red);
    target.SetPenWidth(12.0f);
    float x = 0.05f;
    target.OnDown(x, 0.5f);
    double call = bench::MedianMs([&] {
        // Each call gets a new point, 0.001 of the width further on, and starts again at the left
        // once x reaches 0.9.
        x = x < 0.9f ? x + 0.001f : 0.05f;
        target.OnMove(x, 0.5f);
    }, 200);
    target.OnUp(x, 0.5f);
    // The timed line ran along y = 0.5, and the next stroke crosses that height at its fourth move
    // (0.46, 0.5). Left in place, the old line could be taken for the new end there.
    wrapper->ClearFreeHand();
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring file = std::wstring(dir) + L"FreeHandBench-" + std::to_wstring(GetCurrentProcessId()) + L".bmp";
    std::vector<double> snapshot, visible;
    target.OnDown(0.1f, 0.3f);
    for (int i = 1; i <= 8; ++i)
    {
        float tx = 0.1f + 0.09f * i, ty = 0.3f + 0.05f * i;
        double start = bench::NowMs();
        target.OnMove(tx, ty);
        // At most 200 looks per move; a move whose end never turns red adds nothing to the visible
        // times. The time found includes the picture read that showed it, which is why the cost of
        // one read is reported beside it.
        for (int look = 0; look < 200; ++look)
        {
            double a = bench::NowMs();
            TestSupport::Picture p;
            if (SUCCEEDED(wrapper->SaveSnapshot(file.c_str(), 0)) && TestSupport::LoadPicture(file.c_str(), &p))
            {
                snapshot.push_back(bench::NowMs() - a);
                if (RedAt(p, (int)(tx * p.width), (int)(ty * p.height)))
                {
                    visible.push_back(bench::NowMs() - start);
                    break;
                }
            }
            Pump();
        }
    }
    target.OnUp(0.9f, 0.7f);
    DeleteFileW(file.c_str());
    target.Enable(FALSE);
    wrapper->StopPreview();
    printf("free-hand standalone: move call %.3f ms\n", call);
    printf("free-hand standalone: move to the stroke in the engine's picture %.1f ms (one picture read %.1f ms)\n",
           Median(visible), Median(snapshot));
}

// The main frame's part: receives the output frames and looks at one point.
struct CFrameWindow
{
    // The message carries the pixels in wp and a header in lp whose first three 32-bit values are
    // width, height and bytes per row. Each frame overwrites red, so it tells about the latest
    // frame only.
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
    {
        CFrameWindow* self = (CFrameWindow*)GetWindowLongPtrW(h, GWLP_USERDATA);
        if (msg == WM_OUTPUT_FRAME && self && wp && lp)
        {
            ++self->frames;
            const uint32_t* f = (const uint32_t*)lp;
            int w = (int)f[0], hgt = (int)f[1], stride = (int)f[2];
            int px = (int)(self->x * w), py = (int)(self->y * hgt);
            if (px >= 0 && py >= 0 && px < w && py < hgt)
            {
                // Rows are stored bottom-up, four bytes a pixel in the order blue, green, red. In
                // a 320x240 frame the point (0.165, 0.44) is pixel (52, 105), found in stored row
                // 134 at byte 208.
                const BYTE* row = (const BYTE*)wp + (size_t)(hgt - 1 - py) * stride;
                self->red = row[px * 4 + 2] > 200 && row[px * 4 + 1] < 70 && row[px * 4] < 70;
                self->last = *(const DWORD*)(row + px * 4);
            }
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    }
    CFrameWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"FreeHandBenchFrame";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, wc.hInstance, NULL);
        // Messages sent during creation come before this pointer is set; Proc then finds NULL and
        // leaves them to DefWindowProcW.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~CFrameWindow() { DestroyWindow(hwnd); }
    HWND hwnd;
    float x = 0, y = 0;
    bool red = false;
    int frames = 0;
    DWORD last = 0;
};

void IMFigures()
{
    bench::CVeilcastOnCamera camera(kCamera);
    // Listed before the camera opens, so that the file it adds can be told from those already
    // there.
    std::set<std::wstring> before = VeilcastTest::RendezvousFiles();
    if (!camera.Open())
    {
        printf("free-hand bench: no virtual camera\n");
        return;
    }
    IBaseFilter* veilcast = camera.Filter();
    std::wstring rendezvous = VeilcastTest::NewRendezvousFile(before);
    CMediaType partial;
    partial.SetType(&MEDIATYPE_Video);
    partial.SetSubtype(&MEDIASUBTYPE_RGB24);
    {
        TestSupport::CGrabberGraph g;
        CFrameWindow frame;
        // The IM mode on the bench's window as its frame: the drawing target drives it.
        CMainFrame owner;
        owner.Attach(frame.hwnd);
        std::unique_ptr<CIM_Mode> mode(new CIM_Mode(&owner, NULL));
        CVideoEffect& effect = *mode->GetVideoEffect();
        // The order matters: the graph must be running and have delivered four frames before the
        // effect is initialized on the rendezvous file.
        if (rendezvous.empty() || FAILED(g.Build(veilcast, &partial, NULL, false)) || FAILED(g.Run()) ||
            !g.WaitForFrames(4, 10000) || !effect.Initialize(rendezvous.c_str(), frame.hwnd))
        {
            printf("free-hand bench: the virtual camera did not stream\n");
        }
        else
        {
            CIMFreeHandTarget target(mode.get());
            target.SetOutputFrameFormat(320, 240);
            target.Enable(TRUE);
            target.SetDrawing(TRUE);
            target.SetTool(0);
            COLORREF red = 0x0000FF;
            target.SetPenColor(&red);
            target.SetPenWidth(8.0f);
            std::vector<double> visible;
            target.OnDown(0.1f, 0.4f);
            for (int i = 1; i <= 12; ++i)
            {
                frame.x = 0.1f + 0.065f * i;
                frame.y = 0.4f + 0.04f * i;
                // Cleared before the move, since the previous point's result would otherwise end
                // the wait at once.
                frame.red = false;
                double start = bench::NowMs();
                target.OnMove(frame.x, frame.y);
                // The flag changes only when an output frame reaches Proc, so each turn reads a
                // frame and handles messages. After 3 seconds the move is given up and left out of
                // the median.
                while (!frame.red && bench::NowMs() - start < 3000)
                {
                    effect.ReadOutputFrame();
                    Pump();
                    Sleep(1);
                }
                if (frame.red)
                    visible.push_back(bench::NowMs() - start);
            }
            target.OnUp(0.9f, 0.9f);
            float x = 0.05f;
            // This stroke runs at y = 0.2, clear of the first one, which began at 0.4 and went
            // down.
            target.OnDown(x, 0.2f);
            double call = bench::MedianMs([&] {
                x = x < 0.9f ? x + 0.002f : 0.05f;
                target.OnMove(x, 0.2f);
            }, 300);
            target.OnUp(x, 0.2f);
            target.Enable(FALSE);
            printf("free-hand IM: move request %.3f ms\n", call);
            printf("free-hand IM: move to the stroke in an output frame %.1f ms\n", Median(visible));
            // The median is -1 here; the frame count and last pixel (red, green, blue in the low
            // six digits) tell missing frames from a missing stroke.
            if (visible.empty())
                printf("free-hand IM: %d output frames, last pixel %08lX\n", frame.frames, (unsigned long)frame.last);
            effect.Uninitialize();
        }
        g.Stop();
        // The mode was given the owner's address, so it goes first. Detaching then leaves the
        // window to CFrameWindow, whose destructor destroys it.
        mode.reset();
        owner.Detach();
    }
}
} // namespace

int main()
{
    CoInitialize(NULL);
    StartGdiplus();
    // Each part releases its COM objects before it returns, ahead of CoUninitialize. One that
    // cannot start prints why, and the program goes on and still returns 0.
    StandaloneFigures();
    IMFigures();
    CoUninitialize();
    return 0;
}
