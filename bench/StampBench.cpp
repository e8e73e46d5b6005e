// Speed of the time stamp and the free-hand drawing on a 640x480 frame: milliseconds per call
// (median of many runs) for the stamp drawn into the RGB24 output frame and into the ARGB layer,
// the canvas copied into the layer and laid over the frame, a pen segment and a stamp picture, and
// what a frame with both costs. One line per figure.
#include <windows.h>
#include <gdiplus.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Veilcast/FreeHandDrawer.h"
#include "Veilcast/ImageFiles.h"
#include "Veilcast/TimeStampMaker.h"

#include "bench/BenchTiming.h"

namespace
{
using bench::NowMs;
using bench::Report;
double MedianMs(const std::function<void()>& job, double budget = 300.0) { return bench::MedianMs(job, budget); }
}  // namespace

int main()
{
    const int width = 640, height = 480;
    const int stride24 = width * 3;
    HRESULT hr = S_OK;
    CTimeStampMaker maker(NULL, &hr);
    if (FAILED(hr))
    {
        printf("time-stamp maker: 0x%08lX\n", (unsigned long)hr);
        return 1;
    }
    CFreeHandDrawer drawer(NULL, &hr);
    if (FAILED(hr) || FAILED(drawer.CreateCanvas(width, height)))
    {
        printf("free-hand drawer: 0x%08lX\n", (unsigned long)hr);
        return 1;
    }

    TimeStampFormat format = CTimeStampMaker::DefaultFormat();
    wcscpy(format.dateFormat, L"yyyy'/'MM'/'dd");
    wcscpy(format.timeFormat, L"HH':'mm':'ss");
    wcscpy(format.separator, L" ");
    maker.SetFormat(&format);
    maker.Enable(TRUE);
    const float pos[2] = { 0.05f, 0.85f };
    maker.SetPosition(pos);

    std::vector<BYTE> frame(static_cast<size_t>(stride24) * height, 0x60);
    std::vector<BYTE> layer(static_cast<size_t>(width) * 4 * height, 0);

    Report("UpdateText", MedianMs([&] { maker.UpdateText(); }));
    Report("stamp into 640x480 RGB24 frame (UpdateText + Draw)",
           MedianMs([&] { maker.UpdateText(); maker.Draw(frame.data(), width, height, PixelFormat24bppRGB, 1, 0); }));
    Report("stamp into 640x480 ARGB layer",
           MedianMs([&] { maker.Draw(layer.data(), width, height, PixelFormat32bppARGB, 0, 0); }));

    drawer.ClearCanvas();
    const Gdiplus::ARGB pen = 0xFFFF2000;
    drawer.SetPenColor(&pen);
    int step = 0;
    Report("pen segment, width 10", MedianMs([&] {
        const float t = (step++ % 100) / 100.0f;
        drawer.PenDown(t, 0.3f);
        drawer.MoveTo(t + 0.05f, 0.35f);
        drawer.PenUp(t + 0.1f, 0.3f);
    }));

    // A 64x64 stamp picture made for the run.
    WCHAR temp[MAX_PATH], stampPath[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    _snwprintf(stampPath, MAX_PATH, L"%sstampbench-%lu.png", temp, GetCurrentProcessId());
    stampPath[MAX_PATH - 1] = 0;
    {
        Gdiplus::Bitmap picture(64, 64, PixelFormat32bppARGB);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                picture.SetPixel(x, y, Gdiplus::Color((x - 32) * (x - 32) + (y - 32) * (y - 32) < 900 ? 255 : 0, 255,
                                                      255, 255));
        SaveImageByExtension(&picture, stampPath);
    }
    if (SUCCEEDED(drawer.SetStampImage(stampPath)))
    {
        const Gdiplus::ARGB colour = 0xFF00C0FF;
        Report("stamp picture 64x64", MedianMs([&] {
            const float t = (step++ % 100) / 100.0f;
            drawer.DrawStamp(t, 0.6f, &colour);
        }));
    }
    DeleteFileW(stampPath);

    Report("canvas copied into the 640x480 layer",
           MedianMs([&] { drawer.CopyCanvasTo(layer.data(), width, height, width * 4); }));
    Report("canvas laid over the 640x480 RGB24 frame",
           MedianMs([&] { drawer.CompositeOnto(frame.data(), width, height, stride24, 3, TRUE); }));
    Report("frame with stamp and drawing (stamp + overlay)", MedianMs([&] {
        maker.UpdateText();
        maker.Draw(frame.data(), width, height, PixelFormat24bppRGB, 1, 0);
        drawer.CompositeOnto(frame.data(), width, height, stride24, 3, TRUE);
    }));
    return 0;
}
