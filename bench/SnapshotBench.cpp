// The virtual camera at 640x480 on the RGB24 test camera: CPU per frame of the pipeline with the
// time stamp, a free-hand drawing and an overlay picture composed into every frame, and the
// time from a snapshot request to the saved JPEG file. The camera's own cost is measured alone
// first and taken off.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "bench/BenchCameraCpu.h"
#include "bench/BenchTiming.h"
#include "bench/BenchVeilcast.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/MediaType.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "Veilcast/IFreeHandDrawer.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/ITimeStampMaker.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/ImageFiles.h"
#include "Veilcast/VeilcastIds.h"

namespace
{

const wchar_t kCamera[] = L"Valdrex Test Camera RGB24";
const DWORD kRunMs = 5000;
using bench::CCameraChoice;
using bench::Fixtures;
using bench::SetPinFormat;

// A half-transparent band over the lower third (top-down ARGB).
std::vector<BYTE> OverlayPicture(int width, int height)
{
    std::vector<BYTE> bits(static_cast<size_t>(width) * height * 4, 0);
    for (int y = height * 2 / 3; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = &bits[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = 200;
            p[1] = 40;
            p[2] = 40;
            p[3] = 128;
        }
    return bits;
}

} // namespace

int main()
{
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartup(&gdiplus, &gdiplusInput, NULL);
    CMediaType rgb = bench::VideoType640(MEDIASUBTYPE_RGB24, 24, BI_RGB);

    double cameraMs = 0;
    {
        CComPtr<IBaseFilter> camera;
        TestSupport::CGrabberGraph g;
        if (FAILED(TestSupport::CreateDeviceFilter(CLSID_VideoInputDeviceCategory, kCamera, &camera))
            || FAILED(SetPinFormat(camera, &rgb)) || FAILED(g.Build(camera, &rgb, &PIN_CATEGORY_CAPTURE, false))
            || FAILED(g.Run()) || !g.WaitForFrames(10, 10000) || !bench::GraphCpuPerFrame(g, kRunMs, &cameraMs)) {
            printf("SnapshotBench: the RGB24 test camera does not run\n");
            return 1;
        }
        g.Stop();
    }

    CCameraChoice choice(kCamera);
    CComPtr<IBaseFilter> veilcast;
    CComPtr<ISetWebCameraProperty> property;
    CComPtr<IWebCamEffectSetting> effects;
    CComPtr<ITimeStampMaker> stamp;
    CComPtr<IFreeHandDrawer> drawer;
    TestSupport::CGrabberGraph g;
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&veilcast)))
              && SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)))
              && SUCCEEDED(veilcast->QueryInterface(IID_IWebCamEffectSetting, reinterpret_cast<void**>(&effects)))
              && SUCCEEDED(veilcast->QueryInterface(IID_ITimeStampMaker, reinterpret_cast<void**>(&stamp)))
              && SUCCEEDED(veilcast->QueryInterface(IID_IFreeHandDrawer, reinterpret_cast<void**>(&drawer)));
    if (ok) {
        property->SetIMMode(FALSE);
        ok = SUCCEEDED(SetPinFormat(veilcast, &rgb)) && SUCCEEDED(g.Build(veilcast, &rgb, NULL, false))
             && SUCCEEDED(g.Run()) && g.WaitForFrames(10, 10000);
    }
    double plainMs = 0;
    if (!ok || !bench::GraphCpuPerFrame(g, kRunMs, &plainMs)) {
        printf("SnapshotBench: the virtual camera does not run on the RGB24 test camera\n");
        return 1;
    }

    // Stamp, drawing and overlay on every frame.
    stamp->Enable(TRUE);
    drawer->CreateCanvas(640, 480);
    Gdiplus::ARGB pen = 0xFF20E020;
    drawer->SetPenColor(&pen);
    drawer->PenDown(0.1f, 0.2f);
    for (int i = 1; i <= 40; ++i)
        drawer->MoveTo(0.1f + i * 0.02f, 0.2f + (i % 8) * 0.03f);
    drawer->PenUp(0.9f, 0.4f);
    effects->EnableFreeHandDraw(1);
    std::vector<BYTE> overlay = OverlayPicture(640, 480);
    bool overlayOn = SUCCEEDED(effects->SetOverlayImage(640, 480, overlay.data(), 1));
    effects->EnableOverlayImage(1);
    double composedMs = 0;
    bool composed = bench::GraphCpuPerFrame(g, kRunMs, &composedMs);
    // A face effect from the test effect package on top.
    BYTE params[520] = {};
    wcsncpy(reinterpret_cast<WCHAR*>(params), (Fixtures() + L"Effects\\RedHat").c_str(), 259);
    bool effectOn = effects->ApplyEffect(params, 3, 0) == S_OK;
    double effectMs = 0;
    bool withEffect = effectOn && bench::GraphCpuPerFrame(g, kRunMs, &effectMs);

    // From the request to the saved JPEG, with the composed frames; the wait for the next frame
    // (at most one frame interval at 30 frames per second) is part of it.
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"snapshot-bench.jpg";
    int failures = 0;
    double snapshotMs = bench::MedianMs([&] { failures += effects->SaveSnapshot(path.c_str()) != S_OK; }, 3000);
    // The JPEG encoding alone, of a 640x480 24-bit picture.
    Gdiplus::Bitmap picture(640, 480, PixelFormat24bppRGB);
    double encodeMs = bench::MedianMs([&] { SaveImageByExtension(&picture, path.c_str()); }, 2000);
    DeleteFileW(path.c_str());
    g.Stop();

    printf("camera alone, 640x480 RGB24: %.3f ms CPU per frame\n", cameraMs);
    printf("Veilcast pipeline 640x480, plain: %.3f ms CPU per frame\n", plainMs - cameraMs);
    if (composed)
        printf("Veilcast pipeline 640x480 with time stamp, drawing and overlay%s: %.3f ms CPU per frame\n",
               overlayOn ? "" : " (overlay refused)", composedMs - cameraMs);
    if (withEffect)
        printf("Veilcast pipeline 640x480 with time stamp, drawing, overlay and a face effect: %.3f ms CPU per frame\n",
               effectMs - cameraMs);
    bench::Report("snapshot request to saved 640x480 JPEG", snapshotMs);
    bench::Report("JPEG encoding of a 640x480 picture alone", encodeMs);
    if (failures)
        printf("SnapshotBench: %d snapshots failed\n", failures);
    Gdiplus::GdiplusShutdown(gdiplus);
    CoUninitialize();
    return 0;
}
