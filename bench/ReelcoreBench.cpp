// Capture engine: time from Init to the first preview frame on the screen, and CPU per frame
// while previewing and while recording 640x480 at 30 fps, on a test camera through COM.
#include <windows.h>
#include <dshow.h>
#include <gdiplus.h>
#include <initguid.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"
#include "TestSupport/Lib/TestCameraControl.h"
#include "bench/BenchTiming.h"

namespace
{

// Drives the capture engine through its COM interfaces in two phases. The first repeats start-up
// with a new window and engine each run, polling both the engine's current frame and the screen
// pixels until each shows a picture. The second keeps one engine at 640x480 and samples process
// CPU time over a stretch of preview, then over a stretch of recording. Messages are pumped during
// the waits because everything runs on one apartment-threaded thread. The window's background
// colour doubles as the marker for "nothing drawn yet".
const COLORREF kBackground = RGB(255, 0, 255);
const wchar_t kVideoClass[] = L"ReelcoreBenchVideo";

void Pump()
{
    MSG m;
    while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void PumpFor(DWORD ms)
{
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps past zero.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        Pump();
        // Sleeps until a message arrives or 10 ms pass, so the loop adds little CPU time of its
        // own to the measurements taken around it.
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}

// The screen shows a picture at the centre of the window's client area.
bool PictureShown(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    const int w = 16, h = 16;
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down; at 32 bits per pixel the rows have no padding,
    // so pixel i starts at byte i * 4.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    bool shown = false;
    // Copies a 16x16 block around the centre. For a 320x240 client area at (100, 100) it starts at
    // (100 + 160 - 8, 100 + 120 - 8) = (252, 212).
    if (BitBlt(mem, 0, 0, w, h, screen, origin.x + rc.right / 2 - w / 2, origin.y + rc.bottom / 2 - h / 2, SRCCOPY)) {
        // GDI may batch the copy; the bits of a DIB section can be read directly only after a
        // flush.
        GdiFlush();
        const BYTE* p = static_cast<const BYTE*>(bits);
        // Neither the window's background nor the renderer's black before its first frame.
        for (int i = 0; i < w * h && !shown; i++) {
            // The bytes lie in memory as blue, green, red, hence the reversed indices.
            COLORREF c = RGB(p[i * 4 + 2], p[i * 4 + 1], p[i * 4]);
            shown = c != kBackground && (p[i * 4] > 24 || p[i * 4 + 1] > 24 || p[i * 4 + 2] > 24);
        }
    }
    // A bitmap can't be deleted properly while it is selected into a device context, so the old
    // one goes back first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    return shown;
}

// One engine object seen through three interfaces. Create must succeed before the other methods
// are used, since they call through these pointers unchecked; main also calls Init before it
// selects a camera.
struct CEngine
{
    CComPtr<IReelcore> core;
    CComPtr<IWebCamPropertyProxy> property;
    CComPtr<IWebCamEffectSettingProxy> effects;
    HRESULT Create()
    {
        HRESULT hr = CoCreateInstance(CLSID_Reelcore, NULL, CLSCTX_INPROC_SERVER, IID_IReelcore,
                                      reinterpret_cast<void**>(&core));
        if (SUCCEEDED(hr))
            hr = core->QueryInterface(IID_IWebCamPropertyProxy, reinterpret_cast<void**>(&property));
        if (SUCCEEDED(hr))
            hr = core->QueryInterface(IID_IWebCamEffectSettingProxy, reinterpret_cast<void**>(&effects));
        return hr;
    }
    // The camera filter has processed a frame for the preview.
    bool FrameProcessed()
    {
        const DWORD format[4] = {320, 240, 320 * 4, 32};
        DWORD out[2] = {0, 0};
        // Static, because 307200 bytes is a lot of stack for a function polled in a tight loop.
        static BYTE dst[320 * 240 * 4];
        return SUCCEEDED(effects->GetCurrentFrame(dst, format, out)) && out[0] > 0;
    }
    HRESULT SelectCamera(const std::wstring& name)
    {
        property->SetIMMode(FALSE);
        property->EnumVideoDevice();
        int count = 0;
        property->GetDeviceCount(&count);
        for (int i = 0; i < count; i++) {
            wchar_t device[256] = L"";
            // The first device whose name matches exactly is chosen; without a match the method
            // ends in E_FAIL.
            if (SUCCEEDED(property->GetDeviceName(i, device)) && name == device)
                return property->SelectVideoDevice(i);
        }
        return E_FAIL;
    }
    // The capability of that size, -1 when the filter offers none.
    int FindCap(int width, int height)
    {
        if (FAILED(core->EnumVideoCap()))
            return -1;
        int count = 0;
        core->GetVideoCapCount(&count);
        for (int i = 0; i < count; i++) {
            int size[2] = {0, 0};
            // The height may be reported as negative, so only its magnitude is compared.
            if (SUCCEEDED(core->GetVideoCapInfo(i, 1, size)) && size[0] == width && abs(size[1]) == height)
                return i;
        }
        return -1;
    }
};

// dwTotalFrames of an AVI's main header.
DWORD AviFrames(const std::wstring& path)
{
    // Sharing for writing lets the open succeed even if another handle still has the file open for
    // writing.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    DWORD header[13] = {}, got = 0;
    ReadFile(h, header, sizeof(header), &got, NULL);
    CloseHandle(h);
    // The 13 values are the file's first 52 bytes. The first must read "RIFF"; in the standard
    // layout the main header's data starts at byte 32, and its frame count at byte 48 is
    // header[12]. A short read or another signature gives 0, which main treats as an empty
    // recording.
    return got == sizeof(header) && header[0] == 0x46464952 ? header[12] : 0;
}

} // namespace

int main()
{
    setvbuf(stdout, NULL, _IONBF, 0);
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hbrBackground = CreateSolidBrush(kBackground);
    wc.lpszClassName = kVideoClass;
    RegisterClassW(&wc);

    TestSupport::CTestCameraDevice camera(TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false));
    if (FAILED(camera.Result())) {
        printf("Reelcore: no test camera (0x%08lx)\n", static_cast<unsigned long>(camera.Result()));
        return 1;
    }

    // Init to the first preview frame, 320x240 (the preview size of the standalone window):
    // the first frame the camera filter hands to its output, and the first one on the screen.
    std::vector<double> initMs, startMs, firstFrameMs, screenMs;
    for (int run = 0; run < 7; run++) {
        HWND video = CreateWindowExW(WS_EX_TOPMOST, kVideoClass, L"Reelcore bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                     100, 100, 320, 240, NULL, NULL, wc.hInstance, NULL);
        UpdateWindow(video);
        // Gives the window time to appear in its background colour before the clock starts.
        PumpFor(100);
        CEngine e;
        if (FAILED(e.Create()))
            return 1;
        const double t0 = bench::NowMs();
        if (FAILED(e.core->Init()))
            return 1;
        const double t1 = bench::NowMs();
        if (FAILED(e.SelectCamera(camera.FriendlyName())))
            return 1;
        e.core->SetVideoWindow(video);
        e.core->SetVideoPosition(0, 0, 320, 240);
        // The renderer that draws under Xvfb here (VMR7/VMR9 find no surfaces on a software GL).
        e.core->SetPreferredVideoRenderer(FXR_RENDERER_VIDEO_RENDERER);
        HRESULT hr = e.core->StartSeamlessPreview(0);
        const double t2 = bench::NowMs();
        double t3 = 0, t4 = 0;
        // Each time is taken once, at the first poll that succeeds. The loop ends when both are
        // known or 5 seconds after t0; if the preview failed to start it is skipped and t3 stays
        // 0.
        while (SUCCEEDED(hr) && bench::NowMs() - t0 < 5000 && (t3 == 0 || t4 == 0)) {
            Pump();
            if (t3 == 0 && e.FrameProcessed())
                t3 = bench::NowMs();
            if (t4 == 0 && PictureShown(video))
                t4 = bench::NowMs();
            Sleep(1);
        }
        // The engine is shut down while the window it was given still exists.
        e.core->Uninit();
        DestroyWindow(video);
        // A missing engine frame ends the program, whereas a picture missing on the screen only
        // leaves this run out of screenMs.
        if (t3 == 0) {
            printf("Reelcore: no preview frame came (0x%08lx)\n", static_cast<unsigned long>(hr));
            return 1;
        }
        if (run == 0)
            continue;  // the first run loads the modules
        initMs.push_back(t1 - t0);
        startMs.push_back(t2 - t0);
        firstFrameMs.push_back(t3 - t0);
        if (t4 != 0)
            screenMs.push_back(t4 - t0);
    }
    // Takes its vector by value, so sorting leaves the caller's order alone. With the six kept
    // runs it returns v[3], the upper of the two middle values. The vector must not be empty.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    bench::Report("Reelcore: Init", median(initMs));
    bench::Report("Reelcore: Init to StartSeamlessPreview returned", median(startMs));
    bench::Report("Reelcore: Init to first preview frame (camera filter)", median(firstFrameMs));
    // The screen figure is printed only if every kept run saw a picture; otherwise its median
    // would rest on fewer runs than the others.
    if (screenMs.size() == initMs.size())
        bench::Report("Reelcore: Init to first preview frame on screen", median(screenMs));
    else
        printf("%-52s %8s\n", "Reelcore: Init to first preview frame on screen", "not seen");

    // CPU per frame at 640x480, 30 fps: previewing, then recording AVI seamlessly.
    {
        HWND video = CreateWindowExW(WS_EX_TOPMOST, kVideoClass, L"Reelcore bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                     0, 0, 640, 480, NULL, NULL, wc.hInstance, NULL);
        CEngine e;
        e.Create();
        e.core->Init();
        e.SelectCamera(camera.FriendlyName());
        int cap = e.FindCap(640, 480);
        if (cap < 0) {
            printf("Reelcore: the camera filter offers no 640x480\n");
            return 1;
        }
        e.core->SetVideoCap(cap);
        e.core->SetPreferredFrameRate(30.0f);
        e.core->SetVideoWindow(video);
        e.core->SetVideoPosition(0, 0, 640, 480);
        e.core->SetPreferredVideoRenderer(FXR_RENDERER_VIDEO_RENDERER);
        wchar_t dir[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, dir);
        // The process id in the name keeps benches running at the same time from sharing a file.
        const std::wstring path = std::wstring(dir) + L"\\ReelcoreBench-" + std::to_wstring(GetCurrentProcessId()) + L".avi";
        RecordProfile profile = {};
        wcsncpy(profile.wszOutputFileName, path.c_str(), 259);
        profile.VideoType = RP_VIDEO_AVI;
        profile.AudioType = RP_AUDIO_AVI_PCM;
        profile.nOutputWidth = 640;
        profile.nOutputHeight = 480;
        e.core->SetProfile(&profile);
        if (FAILED(e.core->StartSeamlessPreview(0)))
            return 1;
        // Lets start-up work settle, so that it stays out of the CPU sample.
        PumpFor(1500);
        const DWORD seconds = 5;
        double c0 = bench::ProcessCpuMs();
        PumpFor(seconds * 1000);
        double previewCpu = bench::ProcessCpuMs() - c0;
        // Divides by the nominal 5 * 30 = 150 frames, not by a count of frames delivered.
        bench::Report("Reelcore: CPU per frame, previewing 640x480 (30 fps)", previewCpu / (seconds * 30.0));

        e.core->StartSeamlessRecord(3);
        c0 = bench::ProcessCpuMs();
        PumpFor(seconds * 1000);
        // Sampled before the recording is stopped, so the cost of the stop calls is not included.
        double recordCpu = bench::ProcessCpuMs() - c0;
        e.core->StopSeamlessRecord();
        e.core->StopSeamlessPreview();
        // Read after the stop and before the file is deleted below.
        DWORD frames = AviFrames(path);
        e.core->Uninit();
        DestroyWindow(video);
        DeleteFileW(path.c_str());
        if (frames == 0) {
            printf("Reelcore: the recording holds no frames\n");
            return 1;
        }
        bench::Report("Reelcore: CPU per recorded frame, previewing and recording 640x480", recordCpu / frames);
        // The rate comes from the frame count in the file: 150 frames over 5 seconds print as 30.0
        // fps.
        printf("%-52s %8.1f fps\n", "Reelcore: recorded frame rate, 640x480", frames / double(seconds));
    }
    CoUninitialize();
    return 0;
}
