// Intra-only video encoder: MPEG-1 and MPEG-2 (I pictures, DCT, default matrices, one slice per
// macroblock row) and H.264 (baseline profile, IDR pictures of PCM macroblocks).
#pragma once

#include <stdint.h>
#include <vector>

#include "Outside/MediaKit/PixelFormats.h"

enum MpegVideoStandard
{
    MPEG_VIDEO_MPEG1 = 1,
    MPEG_VIDEO_MPEG2 = 2,
    MPEG_VIDEO_H264 = 4,
};

struct MpegVideoSettings
{
    MpegVideoStandard standard;
    int width;          // Picture size; MPEG-1/2 up to 4095 x 4095.
    int height;
    double frameRate;   // Frames per second (the nearest coded rate is signalled).
    int bitRate;        // Target bits per second; 0 or less: constant quality.
    int quality;        // 1 (smallest) to 100 (best), used when there is no target rate.
};

class CMpegVideoEncoder
{
public:
    CMpegVideoEncoder();

    // False for sizes or rates the standard cannot carry.
    bool Open(const MpegVideoSettings& settings);
    bool IsOpen() const { return m_bOpen; }
    const MpegVideoSettings& Settings() const { return m_settings; }

    // Appends one coded picture (with the sequence and group headers in front, so every
    // picture is a random-access point) to out. The picture is converted and scaled as needed.
    bool Encode(const CPictureView& picture, std::vector<uint8_t>* out);
    // Appends the end-of-sequence code.
    void Finish(std::vector<uint8_t>* out);

    // The sequence header (and extension) alone, for format blocks.
    void SequenceHeader(std::vector<uint8_t>* out) const;
    // The coded frame-rate code (MPEG) for the settings' rate.
    int FrameRateCode() const { return m_frameRateCode; }
    int QuantiserScale() const { return m_qscale; }
    long FramesEncoded() const { return m_frames; }

private:
    void __EncodeMpeg(std::vector<uint8_t>* out);
    void __EncodeH264(std::vector<uint8_t>* out);
    void __EncodeBlock(class CBitWriter& bw, const uint8_t* src, int stride, int* dcPred, bool chroma);

    MpegVideoSettings m_settings;
    bool m_bOpen;
    int m_mbw, m_mbh;
    int m_frameRateCode;
    double m_qfloat;
    int m_qscale;
    long m_frames;
    CPictureConverter m_conv;
    std::vector<uint8_t> m_rgb, m_y, m_u, m_v;
};
