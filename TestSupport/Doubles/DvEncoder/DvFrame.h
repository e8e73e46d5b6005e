// Builds standard-definition DV frames (25 Mbit/s; 525/60 4:1:1, 120000 bytes, or 625/50 4:2:0,
// 144000 bytes): DIF header, subcode, VAUX (source and source-control packs), empty audio
// blocks and the video blocks in the standard shuffled macroblock order. Every 8x8 block is
// coded by its DC coefficient alone (its mean), which any DV decoder reads; the picture is
// thereby blocky, not wrong.
#pragma once

#include <stdint.h>
#include <vector>

#include "Outside/MediaKit/PixelFormats.h"

class CDvFrameBuilder
{
public:
    explicit CDvFrameBuilder(bool pal);

    bool IsPal() const { return m_bPal; }
    int Width() const { return 720; }
    int Height() const { return m_bPal ? 576 : 480; }
    size_t FrameBytes() const { return m_bPal ? 144000 : 120000; }

    // Codes a picture of any size (scaled to the DV size) into out (FrameBytes() bytes); the
    // subcode carries the time code of frame number index.
    bool Build(const CPictureView& picture, uint8_t* out, long index);

    // Top-left luma pixel of macroblock (sequence, video segment, macroblock 0 to 4) and whether it
    // is a 16x16 macroblock (625 and the right edge of 525) rather than 32x8.
    void MacroblockOrigin(int seq, int segment, int mb, int* x, int* y, bool* square) const;

private:
    void __Planes(const CPictureView& picture);
    int __Mean(const std::vector<uint8_t>& plane, int x0, int y0, int w, int h) const;

    bool m_bPal;
    CPictureConverter m_conv;
    std::vector<uint8_t> m_rgb, m_y, m_u, m_v;   // full-resolution planes
};
