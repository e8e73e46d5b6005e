// Speed of a 640x480 frame composed through the face-tracking host (Nightpaw.dll beside the
// deliverables): milliseconds per frame (median of many runs) for the camera alone, with the
// drawing layer and the overlay, with a face effect on top, the whole round trip from the RGB24
// camera frame back to RGB24, and the shared picture fitted from 1024x768. One line per figure.
#include <windows.h>
#include <objbase.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Veilcast/FaceTracker.h"
#include "Veilcast/PixelConvert.h"

#include "bench/BenchTiming.h"
#include "bench/BenchVeilcast.h"

namespace
{
using bench::NowMs;
using bench::Fixtures;
using bench::Report;
double MedianMs(const std::function<void()>& job, double budget = 400.0) { return bench::MedianMs(job, budget); }

std::wstring ExeFolder()
{
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    *(wcsrchr(path, L'\\') + 1) = L'\0';
    return path;
}

}  // namespace

int main()
{
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    const int width = 640, height = 480, stride24 = width * 3;
    CFaceTracker tracker;
    tracker.SetLibraryFolder((ExeFolder() + L"..\\bin").c_str());
    if (!tracker.Setup(width, height, 0, 0, 0, 0))
    {
        printf("face-tracking host: not available\n");
        return 1;
    }
    INightpawHost* host = tracker.Host();
    std::vector<BYTE> frame(static_cast<size_t>(stride24) * height);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<BYTE>(i * 7);
    // A layer with a drawing in its top left quarter, an overlay with a half-transparent band.
    CLayerImage& layer = tracker.m_layerImage;
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; x += 3)
            memset(layer.Pixels() + y * layer.Stride() + x * 4, 0xFF, 4);
    std::vector<DWORD> overlay(static_cast<size_t>(width) * height, 0);
    for (int y = height - 60; y < height; ++y)
        for (int x = 0; x < width; ++x)
            overlay[static_cast<size_t>(y) * width + x] = 0x80FFFFFF;
    tracker.SetOverlayImage(width, height, reinterpret_cast<BYTE*>(overlay.data()), 1);
    tracker.EnableOverlay(1);

    auto compose = [&](bool layers) {
        const LayoutRect& v = tracker.m_videoRect;
        host->DrawImage(tracker.m_cameraImage.m_nHandle, v.left, v.right, v.top, v.bottom);
        if (layers)
        {
            host->DrawImage(layer.m_nHandle, 0, 1, 0, 1);
            tracker.SyncImage(&tracker.m_overlayImage);
            host->DrawImage(tracker.m_overlayImage.m_nHandle, 0, 1, 0, 1);
        }
        host->RenderFrame(0, NULL);
        host->EndFrame();
    };
    Report("host: camera alone (640x480)", MedianMs([&] { compose(false); }));
    Report("host: camera + layer + overlay", MedianMs([&] { compose(true); }));
    BYTE params[520] = {};
    wcsncpy(reinterpret_cast<WCHAR*>(params), (Fixtures() + L"Effects\\RedHat").c_str(), 259);
    HRESULT hr = tracker.ApplyEffect(params, 3, 0, 0);
    Report(SUCCEEDED(hr) ? "host: camera + layer + overlay + face effect" : "host: (effect fixture missing)",
           MedianMs([&] { compose(true); }));
    Report("round trip RGB24 -> host -> RGB24 with all three", MedianMs([&] {
        ExpandRGB24ToRGB32(width, height, -stride24, frame.data() + (height - 1) * stride24, width * 4,
                           tracker.m_cameraImage.Pixels());
        compose(true);
        PackRGB32ToRGB24(tracker.m_cameraImage.Pixels() + (height - 1) * width * 4, width, height, -width * 4,
                         frame.data(), width, height, stride24);
    }));
    std::vector<DWORD> picture(1024 * 768, 0xFF336699);
    Report("shared picture 1024x768 fitted to 320x240", MedianMs([&] {
        tracker.SetSharedImage(1024, 768, reinterpret_cast<BYTE*>(picture.data()), 1, PixelFormat32bppRGB);
    }));
    tracker.TearDown();
    CoUninitialize();
    return 0;
}
