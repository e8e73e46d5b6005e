// MPEG-1 audio Layer II encoder: 32, 44.1 and 48 kHz, mono or stereo (coded as two independent
// channels), 56 to 192 kbit/s per channel, 1152 samples a frame, no CRC.
#pragma once

#include <stdint.h>
#include <vector>

class CMpegAudioEncoder
{
public:
    CMpegAudioEncoder();

    // False for a rate, channel count or bit rate the encoder cannot code.
    bool Open(int sampleRate, int channels, int bitRate);
    static bool IsSupported(int sampleRate, int channels, int bitRate);

    // Appends the frames that the interleaved 16-bit samples complete.
    void Encode(const int16_t* samples, int frames, std::vector<uint8_t>* out);
    // Pads the last partial frame with silence and appends it.
    void Flush(std::vector<uint8_t>* out);

    int FrameBytes() const { return m_frameBytes; }
    long long FramesWritten() const { return m_framesWritten; }
    int BitRate() const { return m_bitRate; }

private:
    void __EncodeFrame(std::vector<uint8_t>* out);
    void __Analyse(int ch, const float* pcm, float sb[36][32]);

    int m_rate, m_channels, m_bitRate, m_sblimit, m_frameBytes, m_rateIndex, m_bitrateIndex;
    double m_padAccum;
    long long m_framesWritten;
    std::vector<float> m_pending[2];     // samples waiting for a whole frame
    float m_history[2][512];             // analysis input, newest first
};
