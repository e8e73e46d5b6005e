// Speed of the virtual camera's pixel routines: milliseconds per frame at 640x480 and
// 1280x720 (median of many runs), next to a memcpy of the same output frame, for the best
// path the CPU has (SSSE3 where a routine has one), the SSE2 path and the plain path. One line
// per figure.
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "Veilcast/BilinearScaler.h"
#include "Veilcast/FrameBuffer.h"
#include "Veilcast/PixelConvert.h"
#include "Veilcast/PixelConverter.h"
#include "Veilcast/PixelCpu.h"
#include "Veilcast/PixelOps.h"
#include "Veilcast/ScaleConverter.h"

#include "Outside/VideoRegulator/YuvPicture.h"
#include "bench/BenchTiming.h"

namespace
{
using bench::NowMs;
double MedianMs(const std::function<void()>& job, double budget = 200.0) { return bench::MedianMs(job, budget); }

// The same seed gives the same bytes, so runs of the benchmark work on equal input.
std::vector<BYTE> Noise(size_t n, uint32_t seed)
{
    std::vector<BYTE> v(n);
    for (BYTE& b : v)
    {
        // The unsigned product is meant to wrap at 32 bits. The byte is taken from the top because
        // the low bits of such a generator repeat after a short period.
        seed = seed * 1664525u + 1013904223u;
        b = (BYTE)(seed >> 24);
    }
    return v;
}

// Rows are padded to a multiple of four bytes: width 640 stays at 1920, width 642 goes from 1926
// to 1928.
int Stride24(int w) { return (w * 3 + 3) & ~3; }

struct Sizes
{
    int w, h;
};

// Only figures whose name contains this text (all when empty).
const char* g_filter = "";

// Prints one figure: the SSE2 path and the plain path against memcpy of outBytes.
void Figure(const char* name, const Sizes& s, size_t outBytes, const std::function<void()>& job)
{
    // A figure that is filtered out returns here, before anything is measured.
    if (*g_filter && !strstr(name, g_filter))
        return;
    // Kept between calls and only ever enlarged, so the baseline copy does not pay for an
    // allocation at each figure.
    static std::vector<BYTE> a, b;
    if (a.size() < outBytes)
    {
        a = Noise(outBytes, 1);
        b.resize(outBytes);
    }
    // The baseline copies as many bytes as the job writes, so a 24-bit output is compared with a
    // 24-bit frame.
    const double copy = MedianMs([&] { memcpy(b.data(), a.data(), outBytes); });
    SetPixelSimdLevel(2);
    const double best = MedianMs(job);
    // Level 2 was asked for; reading it back tells what is in force. Below 2 the best figure
    // already is the SSE2 one and is reused instead of measured again. The reading must come
    // before the level is changed.
    const bool ssse3 = PixelSimdLevel() >= 2;
    SetPixelSimdLevel(1);
    const double sse2 = ssse3 ? MedianMs(job) : best;
    SetPixelSimdLevel(0);
    const double plain = MedianMs(job);
    // Puts the level back to the best path for the code that follows.
    SetPixelSimdLevel(2);
    // The ratios are time over copy time: 0.6 ms against a copy of 0.2 ms prints as x 3.0.
    printf("%-34s %4dx%-4d %8.3f ms  x%5.1f memcpy (%6.3f ms) | SSE2 %7.3f ms | plain %7.3f ms x%6.1f\n",
        name, s.w, s.h, best, best / copy, copy, sse2, plain, plain / copy);
    fflush(stdout);
}

// The jobs capture the buffers by reference. That holds because Figure runs them before it returns
// and keeps none of them.
void Run(const Sizes& s)
{
    const int w = s.w, h = s.h;
    const size_t px = (size_t)w * h;
    std::vector<BYTE> yuy2 = Noise(px * 2, 2), ayuv = Noise(px * 4, 3), rgb32 = Noise(px * 4, 4);
    std::vector<BYTE> rgb24 = Noise((size_t)Stride24(w) * h, 5), layer = Noise(px * 4, 6);
    std::vector<BYTE> out32(px * 4), out24((size_t)Stride24(w) * h), outYuy2(px * 2);
    // A drawing layer: mostly transparent, some opaque strokes, soft edges.
    for (size_t i = 0; i < px; ++i)
    {
        const size_t x = i % w;
        // In each 64 pixels the first 48 are transparent and the next 12 opaque; the last 4 get
        // varying alpha, such as 60 * 37 = 2220, which is 172 as a byte.
        layer[i * 4 + 3] = (x % 64) < 48 ? 0 : ((x % 64) < 60 ? 255 : (BYTE)(x * 37));
    }
    const size_t f32 = px * 4, f24 = (size_t)Stride24(w) * h, fy = px * 2;

    Figure("YUY2->RGB32 (frame buffer)", s, f32, [&] {
        ConvertYUY2ToRGB32(yuy2.data(), w, h, w * 2, out32.data(), w, h, w * 4); });
    // The video regulator's one-pass 4:2:2 conversion, on each path the CPU has.
    if (!*g_filter || strstr("regulator YUY2->RGB24", g_filter))
    {
        // Measured outside Figure because this routine is switched by SetYuvPicturePath, not by
        // SetPixelSimdLevel.
        const double copy = MedianMs([&] { memcpy(out24.data(), rgb24.data(), f24); });
        CPictureView in{ yuy2.data(), w, h, w * 2, PIXEL_YUY2 };
        // Starts at the last row with a negative stride, so the picture is written bottom-up: at
        // 640x480 the first row goes to byte 479 * 1920 = 919680.
        CPictureView out{ out24.data() + (size_t)(h - 1) * Stride24(w), w, h, -Stride24(w), PIXEL_RGB24 };
        const int previous = YuvPicturePath();
        static const char* const names[] = { "plain", "SSE2", "SSSE3" };
        // Goes down from the path that was in force to the plain one. The path number indexes the
        // names, so a new path needs a name as well.
        for (int path = previous; path >= 0; --path)
        {
            SetYuvPicturePath(path);
            const double ms = MedianMs([&] { ConvertYuvPicture(in, out); });
            printf("%-34s %4dx%-4d %8.3f ms  x%5.1f memcpy (%6.3f ms) | %s\n", "regulator YUY2->RGB24", w, h, ms,
                ms / copy, copy, names[path]);
        }
        SetYuvPicturePath(previous);
        fflush(stdout);
    }
    Figure("AYUV->RGB32", s, f32, [&] {
        ConvertAYUVToRGB32(ayuv.data(), w, h, w * 4, out32.data(), w, h, w * 4); });
    Figure("YUY2->AYUV", s, f32, [&] {
        ConvertYUY2ToAYUV(yuy2.data(), w, h, w * 2, out32.data(), w, h, w * 4); });
    Figure("PackRGB32ToRGB24", s, f24, [&] {
        PackRGB32ToRGB24(rgb32.data(), w, h, w * 4, out24.data(), w, h, Stride24(w)); });
    Figure("ExpandRGB24ToRGB32", s, f32, [&] {
        ExpandRGB24ToRGB32(w, h, Stride24(w), rgb24.data(), w * 4, out32.data()); });
    CFrameBuffer fb;
    fb.Create(w, h);
    Figure("CFrameBuffer::CopyFrom YUY2 flip", s, f32, [&] {
        fb.CopyFrom(yuy2.data(), w, h, w * 2, E_FRAME_YUY2, TRUE); });

    // Each row ties a format pair to matching buffers and strides. outBytes must be the size of
    // the destination, since it sets the length of the baseline copy.
    struct FamilyMember { const char* name; DWORD src, dst; const BYTE* in; int inStride; BYTE* out; int outStride; size_t outBytes; };
    const FamilyMember members[] = {
        { "RG32->YUY2", PIXEL_FOURCC_RG32, PIXEL_FOURCC_YUY2, rgb32.data(), w * 4, outYuy2.data(), w * 2, fy },
        { "RG24->YUY2", PIXEL_FOURCC_RG24, PIXEL_FOURCC_YUY2, rgb24.data(), Stride24(w), outYuy2.data(), w * 2, fy },
        { "YUY2->RG32", PIXEL_FOURCC_YUY2, PIXEL_FOURCC_RG32, yuy2.data(), w * 2, out32.data(), w * 4, f32 },
        { "YUY2->RG24", PIXEL_FOURCC_YUY2, PIXEL_FOURCC_RG24, yuy2.data(), w * 2, out24.data(), Stride24(w), f24 },
        { "RG24->RG32", PIXEL_FOURCC_RG24, PIXEL_FOURCC_RG32, rgb24.data(), Stride24(w), out32.data(), w * 4, f32 },
        { "RG32->RG24", PIXEL_FOURCC_RG32, PIXEL_FOURCC_RG24, rgb32.data(), w * 4, out24.data(), Stride24(w), f24 },
        { "RG32->RG32", PIXEL_FOURCC_RG32, PIXEL_FOURCC_RG32, rgb32.data(), w * 4, out32.data(), w * 4, f32 },
        { "RG24->RG24", PIXEL_FOURCC_RG24, PIXEL_FOURCC_RG24, rgb24.data(), Stride24(w), out24.data(), Stride24(w), f24 },
        { "YUY2->YUY2", PIXEL_FOURCC_YUY2, PIXEL_FOURCC_YUY2, yuy2.data(), w * 2, outYuy2.data(), w * 2, fy },
    };
    for (const FamilyMember& m : members)
    {
        // Made once per format pair, outside the timed job, and used for both weights, so the two
        // lines differ in the weight alone.
        std::unique_ptr<CPixelConverter> c(CreatePixelConverter(m.src, m.dst));
        for (int weight : { 256, 180 })
        {
            char name[64];
            // The text must fit 64 bytes; the longest here, such as "family RG32->YUY2 w256",
            // takes 23 with its terminator.
            sprintf(name, "family %s w%d", m.name, weight);
            Figure(name, s, m.outBytes, [&] {
                c->Convert(m.out, m.in, w, h, m.outStride, m.inStride, weight); });
        }
    }

    // Copies for the routines that change their picture in place, so the source buffers stay as
    // they are for the figures that follow.
    std::vector<BYTE> work24 = rgb24, work32 = rgb32;
    Figure("DesaturateRGB24 180", s, f24, [&] {
        memcpy(work24.data(), rgb24.data(), f24);   // same input every run (the copy is counted)
        DesaturateRGB24(work24.data(), w, h, Stride24(w), 180); });
    Figure("AlphaBlendRGB32 drawing layer", s, f32, [&] {
        // Blends onto the result of the run before; work32 is not refreshed, so no copy is counted
        // here.
        AlphaBlendRGB32(work32.data(), layer.data(), w, h, w * 4, w * 4); });
    Figure("AlphaBlendRGB32 random alpha", s, f32, [&] {
        AlphaBlendRGB32(work32.data(), rgb32.data(), w, h, w * 4, w * 4); });
    Figure("MirrorRGB32InPlace", s, f32, [&] { MirrorRGB32InPlace(w, h, work32.data()); });
    Figure("MirrorRGB24InPlace", s, f24, [&] { MirrorRGB24InPlace(w, h, work24.data()); });
    Figure("FlipRowsInPlace RGB32", s, f32, [&] { FlipRowsInPlace(h, w * 4, work32.data()); });

    // Scaler, output at the frame size.
    CBilinearScaler scaler;
    // Large enough for both uses below: as 1280x720 in full, or its first part read as 640x480
    // with the shorter stride.
    std::vector<BYTE> big = Noise((size_t)1280 * 720 * 4, 7);
    Figure("Scale 1:1", s, f32, [&] {
        scaler.Scale(rgb32.data(), 0, 0, w, h, w * 4, out32.data(), 0, 0, w, h, w * 4); });
    Figure("Scale half size -> size", s, f32, [&] {
        // The source is the top left quarter of the frame, 320x240 for a 640x480 output. The
        // stride stays that of the whole frame.
        scaler.Scale(rgb32.data(), 0, 0, w / 2, h / 2, w * 4, out32.data(), 0, 0, w, h, w * 4); });
    // Takes the other of the two sizes as source, so the 640x480 run shrinks and the 1280x720 run
    // enlarges.
    if (w == 640)
        Figure("Scale 1280x720 -> size", s, f32, [&] {
            scaler.Scale(big.data(), 0, 0, 1280, 720, 1280 * 4, out32.data(), 0, 0, w, h, w * 4); });
    else
        Figure("Scale 640x480 -> size", s, f32, [&] {
            scaler.Scale(big.data(), 0, 0, 640, 480, 640 * 4, out32.data(), 0, 0, w, h, w * 4); });

    CScaleConverter sc;
    Figure("CScaleConverter 24->32 same size", s, f32, [&] {
        // The source is read from its last row upwards, so this figure includes a vertical flip.
        sc.Convert(rgb24.data() + (size_t)(h - 1) * Stride24(w), w, h, 3, -Stride24(w),
            out32.data(), w, h, 4, w * 4); });
    Figure("CScaleConverter 24->32 half size", s, f32, [&] {
        sc.Convert(rgb24.data(), w / 2, h / 2, 3, Stride24(w), out32.data(), w, h, 4, w * 4); });
    Figure("CScaleConverter 32->24 same size", s, f24, [&] {
        sc.Convert(rgb32.data(), w, h, 4, w * 4, out24.data(), w, h, 3, Stride24(w)); });
    Figure("CScaleConverter 32->32 same size", s, f32, [&] {
        sc.Convert(rgb32.data(), w, h, 4, w * 4, out32.data(), w, h, 4, w * 4); });
}
}

// ConvertBench [text]: only the figures whose name contains text.
int main(int argc, char** argv)
{
    if (argc > 1)
        g_filter = argv[1];
    printf("pixel routines: SSE2 %s; ms per frame, median; ratio to memcpy of the output frame\n",
        PixelCpuHasSse2() ? "available" : "missing");
    // Fewer interruptions by other threads, hence steadier medians.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    const Sizes sizes[] = { { 640, 480 }, { 1280, 720 } };
    for (const Sizes& s : sizes)
        Run(s);
    return 0;
}
