// MPEG program stream writer: MPEG-1 system streams and MPEG-2 program streams, in packs of at
// most 2048 bytes, with a system header (and for MPEG-2 a program stream map) in front.
#pragma once

#include <stdint.h>
#include <vector>

enum MpegPsStreamKind
{
    MPEG_PS_VIDEO_MPEG1,
    MPEG_PS_VIDEO_MPEG2,
    MPEG_PS_VIDEO_H264,
    MPEG_PS_AUDIO_MPEG,
    MPEG_PS_AUDIO_LPCM,   // DVD LPCM in private stream 1 (big-endian samples)
};

struct MpegLpcmFormat
{
    int sampleRate;   // 48000, 96000 (DVD); 44100 and 32000 are written with codes 2 and 3
    int channels;     // 1 to 8
};

class CMpegPsWriter
{
public:
    static const uint32_t NO_TIME = 0xFFFFFFFFu;

    // mpeg2: MPEG-2 program stream packs, else MPEG-1. muxRate: bits per second (0: computed
    // from the stream rates given to AddStream).
    explicit CMpegPsWriter(bool mpeg2 = false);

    void SetMuxRate(uint32_t bitsPerSecond) { m_muxRate = bitsPerSecond; }
    // Returns the stream index.
    int AddStream(MpegPsStreamKind kind, uint32_t bitsPerSecond, const MpegLpcmFormat* lpcm = nullptr);

    // Appends the packs for one access unit (or any part of the stream). pts/dts in 90 kHz units,
    // as 33-bit values; NO_TIME when unknown (the packet then carries no time stamp).
    void Write(int stream, const uint8_t* data, size_t size, int64_t pts, int64_t dts, std::vector<uint8_t>* out);
    // Appends the end code.
    void Finish(std::vector<uint8_t>* out);

    bool IsMpeg2() const { return m_bMpeg2; }

private:
    struct Stream
    {
        MpegPsStreamKind kind;
        uint8_t id;
        uint32_t rate;
        MpegLpcmFormat lpcm;
        int frameNumber;
    };
    void __PackHeader(std::vector<uint8_t>* out, int64_t scr);
    void __SystemHeader(std::vector<uint8_t>* out);
    void __StreamMap(std::vector<uint8_t>* out);
    uint32_t __MuxRate() const;

    bool m_bMpeg2;
    uint32_t m_muxRate;
    std::vector<Stream> m_streams;
    bool m_bHeaderWritten;
    int64_t m_scr;           // 90 kHz
    uint64_t m_bytes;        // bytes written, for the clock of packets without times
};
