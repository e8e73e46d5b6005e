/*
 * Writes a complete DV frame from one picture. Build has __Planes scale the picture to the DV size
 * and split it into Y, U and V, then fills 10 or 12 sequences of 150 blocks of 80 bytes. For each
 * video block MacroblockOrigin tells which part of the picture it covers, __Mean averages areas of
 * it and PutDcBlock stores the results. The planes are members that each Build overwrites, so one
 * builder serves one call at a time.
 */
#include "TestSupport/Doubles/DvEncoder/DvFrame.h"

#include <string.h>

namespace {
// Superblock row offsets and columns of the five macroblocks of a video segment.
const int kRowOffset[5] = {2, 6, 8, 0, 4};
const int kColumn[5] = {2, 1, 3, 0, 4};

// Three-byte block header: section type in the top three bits, then sequence, then number within
// the section. Section 4, sequence 2, block 134 gives 9F 27 86.
void BlockId(uint8_t* b, int sct, int seq, int dbn)
{
    b[0] = static_cast<uint8_t>((sct << 5) | 0x1F);
    b[1] = static_cast<uint8_t>((seq << 4) | 0x07);
    b[2] = static_cast<uint8_t>(dbn);
}

// 9-bit DC, 8-8 DCT mode, class 0, end of block; the rest of the block's area is zero.
void PutDcBlock(uint8_t* p, int bytes, int dc)
{
    memset(p, 0, bytes);
    // DC is two's complement in the top nine bits: -56 becomes 0x1C8, shifted 0xE400, and with the
    // end code the bytes are E4 06.
    uint32_t bits = ((static_cast<uint32_t>(dc) & 0x1FF) << 7) | 0x6;
    p[0] = static_cast<uint8_t>(bits >> 8);
    p[1] = static_cast<uint8_t>(bits);
}
}

CDvFrameBuilder::CDvFrameBuilder(bool pal) : m_bPal(pal) {}

void CDvFrameBuilder::MacroblockOrigin(int seq, int segment, int mb, int* x, int* y, bool* square) const
{
    const int rows = m_bPal ? 12 : 10;
    // The five macroblocks of a segment lie in different superblock rows and columns. For NTSC
    // sequence 9 and mb 1, r = (9 + 6) % 10 = 5 and c = 1.
    const int r = (seq + kRowOffset[mb]) % rows, c = kColumn[mb], m = segment;
    if (m_bPal) {
        // 9 x 3 macroblocks of 16 x 16 per superblock, up and down its columns.
        int t = m / 3, row = (t % 2 == 0) ? m % 3 : 2 - m % 3;
        *x = (c * 9 + t) * 16;
        *y = (r * 3 + row) * 16;
        *square = true;
        return;
    }
    // 525: 32 x 8 macroblocks, 6 rows per superblock, columns of 4.5 macroblocks; the right
    // edge holds 16 x 16 macroblocks.
    *square = false;
    int mx, my;
    if (c % 2 == 0 && m < 24) {
        // The path snakes: even t runs down, odd t up. With c = 2 and m = 7, base is 9, t is 1 and
        // the row is 5 - 1 = 4.
        int base = c * 9 / 2, t = m / 6;
        mx = base + t;
        my = r * 6 + ((t % 2 == 0) ? m % 6 : 5 - m % 6);
    } else if (c == 0 || c == 2) {
        // Macroblock column 4 is shared: superblock column 0 takes the upper three of its six rows
        // and column 1 the lower three. Superblock columns 2 and 3 share macroblock column 13
        // likewise.
        mx = c * 9 / 2 + 4;
        my = r * 6 + (m - 24);
    } else if (c == 4) {
        *x = 704;
        *y = (r * 3 + (m - 24)) * 16;
        *square = true;
        return;
    } else {
        int half = c == 1 ? 4 : 13;
        if (m < 3) {
            mx = half;
            my = r * 6 + 3 + m;
        } else {
            // The half column has just run down to row 5, so the next one goes up from there: m =
            // 3 gives t = 1 and row 5.
            int t = (m - 3) / 6 + 1;
            mx = half + t;
            my = r * 6 + ((t % 2 == 1) ? 5 - (m - 3) % 6 : (m - 3) % 6);
        }
    }
    *x = mx * 32;
    *y = my * 8;
}

void CDvFrameBuilder::__Planes(const CPictureView& picture)
{
    const int w = Width(), h = Height();
    m_rgb.resize(static_cast<size_t>(w) * h * 4);
    CPictureView rgb{m_rgb.data(), w, h, w * 4, PIXEL_RGB32};
    m_conv.Convert(picture, rgb);
    m_y.resize(static_cast<size_t>(w) * h);
    m_u.resize(m_y.size());
    m_v.resize(m_y.size());
    for (int i = 0; i < w * h; ++i) {
        const uint8_t* p = &m_rgb[static_cast<size_t>(i) * 4];
        m_y[i] = Clamp255(RgbToY(p[2], p[1], p[0]));
        m_u[i] = Clamp255(RgbToU(p[2], p[1], p[0]));
        m_v[i] = Clamp255(RgbToV(p[2], p[1], p[0]));
    }
}

int CDvFrameBuilder::__Mean(const std::vector<uint8_t>& plane, int x0, int y0, int w, int h) const
{
    long s = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) s += plane[static_cast<size_t>(y) * Width() + x];
    return static_cast<int>((s + w * h / 2) / (w * h));
}

bool CDvFrameBuilder::Build(const CPictureView& picture, uint8_t* out, long index)
{
    if (picture.width <= 0 || picture.height <= 0 || out == nullptr) return false;
    __Planes(picture);
    const int seqs = m_bPal ? 12 : 10;
    // Means of 0, 128 and 255 give -256, 0 and 254, which fit the nine bits of PutDcBlock.
    auto dcOf = [](int mean) {
        int dc = 2 * (mean - 128);   // the decoder shows 128 + dc / 2
        return dc < -256 ? -256 : (dc > 255 ? 255 : dc);
    };
    for (int s = 0; s < seqs; ++s) {
        uint8_t* q = out + static_cast<size_t>(s) * 150 * 80;
        memset(q, 0xFF, 150 * 80);
        BlockId(q, 0, s, 0);
        q[3] = m_bPal ? 0xBF : 0x3F;   // DSF, then application ids
        q[4] = 0x68;
        q[5] = 0x78;
        q[6] = 0x78;
        q[7] = 0x78;
        // Subcode: the time code pack in the first sync block of each subcode block.
        const int fps = m_bPal ? 25 : 30;
        // NTSC counts 30 frames to the second without dropping numbers: frame 1000 is 33 s and 10
        // frames, stored as BCD 0x33 and 0x10.
        long secs = index / fps;
        auto bcd = [](long v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); };
        for (int i = 0; i < 2; ++i) {
            uint8_t* b = q + (1 + i) * 80;
            BlockId(b, 1, s, i);
            b[3] = 0x80;
            b[4] = 0x00;
            b[5] = 0xFF;
            b[6] = 0x13;
            b[7] = bcd(index % fps);
            b[8] = bcd(secs % 60);
            b[9] = bcd((secs / 60) % 60);
            b[10] = bcd((secs / 3600) % 24);
        }
        for (int i = 0; i < 3; ++i) {
            uint8_t* b = q + (3 + i) * 80;
            BlockId(b, 2, s, i);
            if (i == 2) {
                static const uint8_t vs525[5] = {0x60, 0xFF, 0xFF, 0x00, 0xFF};
                static const uint8_t vs625[5] = {0x60, 0xFF, 0xFF, 0x20, 0xFF};
                static const uint8_t vsc[5] = {0x61, 0x3F, 0xC8, 0xFC, 0xFF};   // 4:3, progressive flags off
                memcpy(b + 3 + 9 * 5, m_bPal ? vs625 : vs525, 5);
                memcpy(b + 3 + 10 * 5, vsc, 5);
            }
        }
        for (int a = 0; a < 9; ++a) {
            // Blocks 0 to 5 are header, subcode and VAUX; nine groups of one audio and 15 video
            // blocks follow, ending at 6 + 8 x 16 + 15 = 149.
            uint8_t* ab = q + (6 + a * 16) * 80;
            BlockId(ab, 3, s, a);
            memset(ab + 3, 0, 77);
            ab[3] = 0xFF;   // no audio pack
            for (int v = 0; v < 15; ++v) {
                const int k = a * 15 + v, segment = k / 5, mb = k % 5;
                uint8_t* d = q + (6 + a * 16 + 1 + v) * 80;
                BlockId(d, 4, s, k);
                d[3] = 0x0F;   // status 0, quantisation number 15
                int x, y;
                bool square;
                MacroblockOrigin(s, segment, mb, &x, &y, &square);
                uint8_t* p = d + 4;
                for (int b = 0; b < 4; ++b) {
                    int bx = square ? x + (b & 1) * 8 : x + b * 8;
                    int by = square ? y + (b >> 1) * 8 : y;
                    PutDcBlock(p, 14, dcOf(__Mean(m_y, bx, by, 8, 8)));
                    p += 14;
                }
                // One chroma block spans the whole macroblock in both layouts. Four luma areas of
                // 14 bytes and two chroma areas of 10, after the first 4 bytes, fill the 80.
                const int cw = square ? 16 : 32, ch = square ? 16 : 8;
                PutDcBlock(p, 10, dcOf(__Mean(m_v, x, y, cw, ch)));   // Cr
                PutDcBlock(p + 10, 10, dcOf(__Mean(m_u, x, y, cw, ch)));   // Cb
            }
        }
    }
    return true;
}
