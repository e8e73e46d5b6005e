// Speed of the recording-chain codecs of the stand-ins: CPU per 640x480 frame (MPEG-1, MPEG-2,
// PCM H.264 intra pictures, from RGB24), per second of Layer II audio, and per DV frame.
#include <stdio.h>
#include <windows.h>
#include <algorithm>
#include <vector>

#include "Outside/MediaKit/MpegAudioEncoder.h"
#include "Outside/MediaKit/MpegVideoEncoder.h"
#include "TestSupport/Doubles/DvEncoder/DvFrame.h"

#include "bench/BenchTiming.h"

namespace {

using bench::NowMs;

// Times each encoder on synthetic input and prints one median per codec. The same RGB24 picture
// feeds the three video encoders and the DV builder, while a separate 16-bit ramp feeds the audio
// encoder. The helper times every call on its own, sorts the times and takes the middle one, so a
// few slow calls don't shift the figure.
template <class F>
double MedianMs(int runs, F f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        double a = NowMs();
        f();
        t.push_back(NowMs() - a);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main()
{
    const int w = 640, h = 480;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 31) ^ (i >> 10));
    // The rows are passed bottom-up: the view starts at the last row in memory, byte 479 * 1920 =
    // 919680, and a stride of -1920 steps back to byte 0.
    CPictureView view{rgb.data() + static_cast<size_t>(h - 1) * w * 3, w, h, -w * 3, PIXEL_RGB24};
    const struct { MpegVideoStandard s; const char* name; } kinds[] = {
        {MPEG_VIDEO_MPEG1, "MPEG-1"}, {MPEG_VIDEO_MPEG2, "MPEG-2"}, {MPEG_VIDEO_H264, "H.264 PCM"}};
    for (const auto& k : kinds) {
        CMpegVideoEncoder e;
        e.Open(MpegVideoSettings{k.s, w, h, 30.0, 4000000, 70});
        std::vector<uint8_t> out;
        // Clearing keeps the vector's capacity, so later runs mostly avoid paying for its growth.
        double ms = MedianMs(31, [&] { out.clear(); e.Encode(view, &out); });
        printf("%s intra picture 640x480 from RGB24: %.2f ms\n", k.name, ms);
    }
    CMpegAudioEncoder a;
    a.Open(48000, 2, 192000);
    std::vector<int16_t> pcm(48000 * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 7);
    std::vector<uint8_t> out;
    double ms = MedianMs(5, [&] { out.clear(); a.Encode(pcm.data(), 48000, &out); });
    printf("Layer II 192 kbit/s, one second of 48 kHz stereo: %.2f ms\n", ms);
    CDvFrameBuilder dv(false);
    std::vector<uint8_t> frame(dv.FrameBytes());
    long n = 0;
    ms = MedianMs(15, [&] { dv.Build(view, frame.data(), n++); });
    printf("DV frame 720x480 from 640x480 RGB24: %.2f ms\n", ms);
    return 0;
}
