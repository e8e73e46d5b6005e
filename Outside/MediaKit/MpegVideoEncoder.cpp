/*
 * Turns single pictures into an intra-only MPEG-1, MPEG-2 or H.264 stream. Open checks the
 * settings and sizes the planes to whole macroblocks; Encode then converts each picture to RGB32,
 * then to padded YUV 4:2:0 planes kept in the object, and hands these to the MPEG or the H.264
 * path. The MPEG path transforms and quantises 8x8 blocks, using tables that the constructor
 * prepares. With a target rate, the size of one picture sets the quantiser of the next, so results
 * depend on the order of calls. The H.264 path stores raw samples and uses neither rate nor
 * quality.
 */
#include "Outside/MediaKit/MpegVideoEncoder.h"

#include <math.h>
#include <string.h>

#include "Outside/MediaKit/BitWriter.h"

namespace {

// Maps scan position to raster index: position 2 is index 8, the first coefficient of the second
// row. Walking in this order gathers the high-frequency zeros at the end, where the end-of-block
// code replaces them.
const uint8_t kZigzag[64] = {
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Default intra quantiser matrix, raster order.
const uint8_t kIntraMatrix[64] = {
    8, 16, 19, 22, 26, 27, 29, 34,
    16, 16, 22, 24, 27, 29, 34, 37,
    19, 22, 26, 27, 29, 34, 34, 38,
    22, 22, 26, 27, 29, 34, 37, 40,
    22, 26, 27, 29, 32, 35, 40, 48,
    26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69,
    27, 29, 35, 38, 46, 56, 69, 83};

// DCT coefficient codes (run, level) without the sign bit; the rest goes through the escape.
struct CoefCode { uint8_t run, level; const char* bits; };
// Leading zeros are part of a code, so the strings carry the length too: run 1, level 1 is three
// bits, 011.
const CoefCode kCoefCodes[] = {
    {0, 1, "11"}, {0, 2, "0100"}, {0, 3, "00101"}, {0, 4, "0000110"}, {0, 5, "00100110"},
    {0, 6, "00100001"}, {0, 7, "0000001010"}, {0, 8, "000000011101"}, {0, 9, "000000011000"},
    {0, 10, "000000010011"}, {0, 11, "000000010000"}, {0, 12, "0000000011010"},
    {0, 13, "0000000011001"}, {0, 14, "0000000011000"}, {0, 15, "0000000010111"},
    {1, 1, "011"}, {1, 2, "000110"}, {1, 3, "00100101"}, {1, 4, "0000001100"},
    {1, 5, "000000011011"}, {1, 6, "0000000010110"}, {1, 7, "0000000010101"},
    {2, 1, "0101"}, {2, 2, "0000100"}, {2, 3, "0000001011"}, {2, 4, "000000010100"},
    {2, 5, "0000000010100"},
    {3, 1, "00111"}, {3, 2, "00100100"}, {3, 3, "000000011100"}, {3, 4, "0000000010011"},
    {4, 1, "00110"}, {4, 2, "0000001111"}, {4, 3, "000000010010"},
    {5, 1, "000111"}, {5, 2, "0000001001"}, {5, 3, "0000000010010"},
    {6, 1, "000101"}, {6, 2, "000000011110"},
    {7, 1, "000100"}, {7, 2, "000000010101"},
    {8, 1, "0000111"}, {8, 2, "000000010001"},
    {9, 1, "0000101"}, {9, 2, "0000000010001"},
    {10, 1, "00100111"}, {10, 2, "0000000010000"},
    {11, 1, "00100011"}, {12, 1, "00100010"}, {13, 1, "00100000"},
    {14, 1, "0000001110"}, {15, 1, "0000001101"}, {16, 1, "0000001000"},
    {17, 1, "000000011111"}, {18, 1, "000000011010"}, {19, 1, "000000011001"},
    {20, 1, "000000010111"}, {21, 1, "000000010110"},
    {22, 1, "0000000011111"}, {23, 1, "0000000011110"}, {24, 1, "0000000011101"},
    {25, 1, "0000000011100"}, {26, 1, "0000000011011"},
};

struct Vlc { uint16_t code; uint8_t len; };
// The bounds cover the largest run (26) and level (15) in kCoefCodes. Larger entries would need a
// larger table and wider checks in __EncodeBlock.
Vlc g_coef[32][16];   // [run][level], len 0: escape.
bool g_tablesReady = false;
float g_cos[8][8];    // c(u) * cos((2x + 1) u pi / 16) / 2

// Must run before __EncodeBlock or ForwardDct. The tables are shared by all encoders; once the
// flag is set, later calls return at once.
void InitTables()
{
    if (g_tablesReady) return;
    memset(g_coef, 0, sizeof(g_coef));
    for (const CoefCode& c : kCoefCodes) {
        uint16_t v = 0;
        uint8_t n = 0;
        // "0101" becomes value 5 with length 4. The longest code has 13 bits, so 16 bits hold
        // them.
        for (const char* p = c.bits; *p; ++p, ++n) v = static_cast<uint16_t>((v << 1) | (*p == '1'));
        g_coef[c.run][c.level] = Vlc{v, n};
    }
    // With this scaling a flat block of value m gives a DC coefficient of 8m, which __EncodeBlock
    // relies on when it divides by 8.
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            g_cos[u][x] = static_cast<float>((u == 0 ? sqrt(0.5) : 1.0) * cos((2 * x + 1) * u * M_PI / 16.0) / 2.0);
    g_tablesReady = true;
}

// Separable transform, rows first and then columns: 1024 multiplications instead of 4096. The
// second pass needs the complete result of the first, hence tmp.
void ForwardDct(const float in[64], float out[64])
{
    float tmp[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int x = 0; x < 8; ++x) s += in[y * 8 + x] * g_cos[u][x];
            tmp[y * 8 + u] = s;
        }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int y = 0; y < 8; ++y) s += tmp[y * 8 + u] * g_cos[v][y];
            out[v * 8 + u] = s;
        }
}

// Writes the prefix that tells how many differential bits follow. Size 3 is 101 for luma and 110
// for chroma. The tables end at size 11; __EncodeBlock reaches 8 at most, as its differences lie
// within -255 to 255.
void PutDcSize(CBitWriter& bw, int size, bool chroma)
{
    static const uint16_t lumCode[12] = {4, 0, 1, 5, 6, 14, 30, 62, 126, 254, 510, 511};
    static const uint8_t lumLen[12] = {3, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 9};
    static const uint16_t chrCode[12] = {0, 1, 2, 6, 14, 30, 62, 126, 254, 510, 1022, 1023};
    static const uint8_t chrLen[12] = {2, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};
    if (chroma) bw.Put(chrCode[size], chrLen[size]);
    else bw.Put(lumCode[size], lumLen[size]);
}

struct RateCode { double fps; int code; };
const RateCode kRates[] = {{24000.0 / 1001, 1}, {24, 2}, {25, 3}, {30000.0 / 1001, 4}, {30, 5},
                           {50, 6}, {60000.0 / 1001, 7}, {60, 8}};

// Appends an RBSP as a NAL unit with emulation prevention.
void PutNal(std::vector<uint8_t>* out, int refIdc, int type, const std::vector<uint8_t>& rbsp)
{
    static const uint8_t start[4] = {0, 0, 0, 1};
    out->insert(out->end(), start, start + 4);
    out->push_back(static_cast<uint8_t>((refIdc << 5) | type));
    int zeros = 0;
    for (uint8_t b : rbsp) {
        // Two zeros followed by a byte of 0 to 3 could be taken for a start code, so a 3 goes
        // between: 00 00 01 becomes 00 00 03 01. The count restarts after the 3, and the byte
        // itself is then counted again if it is zero.
        if (zeros >= 2 && b <= 3) {
            out->push_back(3);
            zeros = 0;
        }
        out->push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
}

}  // namespace

CMpegVideoEncoder::CMpegVideoEncoder()
    : m_settings(), m_bOpen(false), m_mbw(0), m_mbh(0), m_frameRateCode(0), m_qfloat(8), m_qscale(8), m_frames(0)
{
    InitTables();
}

// Clears the open flag first, so a failed call leaves the encoder closed even if it was open
// before. The settings are stored after the checks have passed.
bool CMpegVideoEncoder::Open(const MpegVideoSettings& s)
{
    m_bOpen = false;
    if (s.standard != MPEG_VIDEO_MPEG1 && s.standard != MPEG_VIDEO_MPEG2 && s.standard != MPEG_VIDEO_H264) return false;
    if (s.width < 16 || s.height < 16 || s.width > 4095 || s.height > 4095) return false;
    // Written as a negated range so that NaN is rejected as well.
    if (!(s.frameRate > 0.5 && s.frameRate <= 120.0)) return false;
    if (s.bitRate < 0 || s.bitRate > 400000000) return false;
    m_settings = s;
    // Rounds up to whole macroblocks: 1920 x 1080 gives 120 x 68, that is 1088 coded rows.
    m_mbw = (s.width + 15) / 16;
    m_mbh = (s.height + 15) / 16;
    m_frameRateCode = 0;
    double best = 1e9;
    // The nearest rate wins and a tie keeps the earlier entry. 15 frames per second gets code 1,
    // 100 gets code 8.
    for (const RateCode& r : kRates) {
        double d = fabs(r.fps - s.frameRate);
        if (d < best) { best = d; m_frameRateCode = r.code; }
    }
    // Quality 100 gives quantiser 2, 50 gives 16.5 (used as 17) and 1 gives 30.71 (used as 31).
    // Values below 1 count as 50. With a target rate this is just the starting point.
    int quality = s.quality < 1 ? 50 : (s.quality > 100 ? 100 : s.quality);
    m_qfloat = 2.0 + (100 - quality) * 0.29;
    m_qscale = static_cast<int>(m_qfloat + 0.5);
    m_frames = 0;
    const int pw = m_mbw * 16, ph = m_mbh * 16;
    m_y.assign(static_cast<size_t>(pw) * ph, 16);
    m_u.assign(static_cast<size_t>(pw / 2) * (ph / 2), 128);
    m_v.assign(m_u.size(), 128);
    m_bOpen = true;
    return true;
}

// Reads nothing but the settings and the rate code, so it can be called after Open without any
// picture. It ends byte-aligned, because __EncodeMpeg goes on with a writer of its own on the same
// vector.
void CMpegVideoEncoder::SequenceHeader(std::vector<uint8_t>* out) const
{
    CBitWriter bw(out);
    const MpegVideoSettings& s = m_settings;
    bw.PutStartCode(0xB3);
    bw.Put(s.width & 0xFFF, 12);
    bw.Put(s.height & 0xFFF, 12);
    bw.Put(s.standard == MPEG_VIDEO_MPEG1 ? 1 : 2, 4);   // square pixels / 4:3 display
    bw.Put(m_frameRateCode, 4);
    // Units of 400 bits per second, rounded up: 1150000 gives 2875. All 18 bits set stands for a
    // variable rate and is also the ceiling for larger targets.
    uint32_t rate = s.bitRate > 0 ? static_cast<uint32_t>((s.bitRate + 399) / 400) : 0x3FFFF;
    if (rate > 0x3FFFF) rate = 0x3FFFF;
    bw.Put(rate, 18);
    bw.PutBit(1);
    bw.Put(s.standard == MPEG_VIDEO_MPEG1 ? 20 : 112, 10);   // vbv buffer, 16 kbit units
    bw.PutBit(0);   // not constrained
    bw.PutBit(0);   // default intra matrix
    bw.PutBit(0);   // default non-intra matrix
    if (s.standard == MPEG_VIDEO_MPEG2) {
        bw.PutStartCode(0xB5);
        bw.Put(1, 4);        // sequence extension
        bw.Put(0x48, 8);     // main profile, main level
        bw.PutBit(1);        // progressive
        bw.Put(1, 2);        // 4:2:0
        // Upper bits of width and height. They can stay zero because Open limits both to 4095,
        // which fits the 12 bits written above.
        bw.Put(0, 2);
        bw.Put(0, 2);
        bw.Put(0, 12);
        bw.PutBit(1);
        bw.Put(0, 8);
        bw.PutBit(0);        // low delay
        bw.Put(0, 2);
        bw.Put(0, 5);
    }
    bw.AlignZero();
}

// When it returns false, nothing has been appended and the frame count is unchanged.
bool CMpegVideoEncoder::Encode(const CPictureView& picture, std::vector<uint8_t>* out)
{
    if (!m_bOpen || out == NULL) return false;
    const MpegVideoSettings& s = m_settings;
    m_rgb.resize(static_cast<size_t>(s.width) * s.height * 4);
    CPictureView rgb{m_rgb.data(), s.width, s.height, s.width * 4, PIXEL_RGB32};
    if (!m_conv.Convert(picture, rgb)) return false;
    const int pw = m_mbw * 16, ph = m_mbh * 16;
    // The planes are pw x ph, larger than the picture when its size is not a multiple of 16. The
    // conversion fills the surplus by repeating the edge.
    RGB32ToYUV420(rgb, m_y.data(), pw, m_u.data(), m_v.data(), pw / 2, pw, ph);
    if (s.standard == MPEG_VIDEO_H264) __EncodeH264(out);
    else __EncodeMpeg(out);
    // Counted after coding, so the first picture sees 0 in its time code and IDR id.
    ++m_frames;
    return true;
}

// Writes nothing for H.264. The encoder stays open afterwards.
void CMpegVideoEncoder::Finish(std::vector<uint8_t>* out)
{
    if (!m_bOpen || m_settings.standard == MPEG_VIDEO_H264) return;
    CBitWriter bw(out);
    bw.PutStartCode(0xB7);
}

// Codes one 8x8 block: transform, DC as a difference, AC as run and level pairs. dcPred is read
// and then updated, so blocks of a component must come in stream order.
void CMpegVideoEncoder::__EncodeBlock(CBitWriter& bw, const uint8_t* src, int stride, int* dcPred, bool chroma)
{
    const bool mpeg2 = m_settings.standard == MPEG_VIDEO_MPEG2;
    float in[64], coef[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) in[y * 8 + x] = src[y * stride + x];
    ForwardDct(in, coef);

    // DC: 8-bit precision, the differential against the previous block of this component.
    int dc = static_cast<int>(lrintf(coef[0] / 8.0f));
    // A flat block of 200 has coefficient 1600 and DC 200. The samples are not shifted by 128, so
    // DC is the block mean; the clamp catches rounding.
    dc = dc < 0 ? 0 : (dc > 255 ? 255 : dc);
    int diff = dc - *dcPred;
    *dcPred = dc;
    // Size is the bit length of the difference: 72 needs 7 bits, 0 needs none.
    int ad = diff < 0 ? -diff : diff, size = 0;
    while (ad >> size) ++size;
    PutDcSize(bw, size, chroma);
    // Negative differences are stored as diff + 2^size - 1, so their first bit is 0: -5 has size 3
    // and is written as 2, that is 010.
    if (size) bw.Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);

    // AC: both reconstruct QF x q x W / 8 (MPEG-2 with the linear scale, 2q / 16).
    const int q = m_qscale;
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int i = kZigzag[k];
        const float w = static_cast<float>(kIntraMatrix[i]);
        // Inverse of the reconstruction above. Coefficient 100 with q 8 and W 16 gives 6.25, so
        // level 6, which decodes to 96.
        int level = static_cast<int>(lrintf(8.0f * coef[i] / (q * w)));
        const int maxLevel = mpeg2 ? 2047 : 255;
        if (level > maxLevel) level = maxLevel;
        if (level < -maxLevel) level = -maxLevel;
        if (level == 0) {
            ++run;
            continue;
        }
        const int a = level < 0 ? -level : level;
        // The run check comes first because run can reach 62, beyond the table.
        if (run < 32 && a < 16 && g_coef[run][a].len) {
            bw.Put(g_coef[run][a].code, g_coef[run][a].len);
            bw.PutBit(level < 0);
        } else {
            bw.Put(1, 6);   // escape
            bw.Put(run, 6);
            if (mpeg2) {
                bw.Put(static_cast<uint32_t>(level) & 0xFFF, 12);
            } else if (a < 128) {
                // MPEG-1 levels from -127 to 127 take one byte in two's complement. Larger ones
                // need a prefix byte: 200 is 00 C8, -200 is 80 38.
                bw.Put(static_cast<uint32_t>(level) & 0xFF, 8);
            } else if (level > 0) {
                bw.Put(0, 8);
                bw.Put(level, 8);
            } else {
                bw.Put(0x80, 8);
                bw.Put(static_cast<uint32_t>(level + 256), 8);
            }
        }
        run = 0;
    }
    // Zeros still counted in run are dropped here; the decoder fills the rest of the block.
    bw.Put(2, 2);   // end of block
}

// Writes the sequence, group and picture headers, then one slice per macroblock row. The quantiser
// stays fixed until the last slice is done, as the slice headers and __EncodeBlock must use the
// same value.
void CMpegVideoEncoder::__EncodeMpeg(std::vector<uint8_t>* out)
{
    const MpegVideoSettings& s = m_settings;
    const bool mpeg2 = s.standard == MPEG_VIDEO_MPEG2;
    const size_t startSize = out->size();
    SequenceHeader(out);
    CBitWriter bw(out);

    // Group of pictures: closed, time code of this picture.
    bw.PutStartCode(0xB8);
    double fps = s.frameRate;
    // Whole seconds first, then the frames left over: frame 130 at 25 per second is 5 seconds and
    // picture 5. The clamp keeps the count within its 6 bits.
    long totalSec = static_cast<long>(m_frames / fps);
    int pic = static_cast<int>(m_frames - static_cast<long>(totalSec * fps + 0.5));
    if (pic < 0) pic = 0;
    if (pic > 63) pic = 63;
    bw.PutBit(0);
    bw.Put((totalSec / 3600) % 24, 5);
    bw.Put((totalSec / 60) % 60, 6);
    bw.PutBit(1);
    bw.Put(totalSec % 60, 6);
    bw.Put(pic, 6);
    bw.PutBit(1);   // closed
    bw.PutBit(0);
    bw.AlignZero();

    bw.PutStartCode(0x00);
    // Stays 0 because each group holds a single picture.
    bw.Put(0, 10);      // temporal reference
    bw.Put(1, 3);       // I picture
    bw.Put(0xFFFF, 16); // vbv delay
    bw.PutBit(0);
    bw.AlignZero();
    if (mpeg2) {
        bw.PutStartCode(0xB5);
        bw.Put(8, 4);   // picture coding extension
        bw.Put(0xFFFF, 16);
        // Has to match the division by 8 in __EncodeBlock and the predictor start of 128 in each
        // slice.
        bw.Put(0, 2);   // 8-bit DC
        bw.Put(3, 2);   // frame picture
        bw.PutBit(0);   // top field first
        bw.PutBit(1);   // frame prediction and DCT
        bw.PutBit(0);
        // This bit and the next two describe what __EncodeBlock does: a scale of 2q, the codes of
        // kCoefCodes and the order of kZigzag. Change them together.
        bw.PutBit(0);   // linear quantiser scale
        bw.PutBit(0);   // intra VLC table B.14
        bw.PutBit(0);   // zigzag scan
        bw.PutBit(0);
        bw.PutBit(1);   // chroma 420 type
        bw.PutBit(1);   // progressive frame
        bw.PutBit(0);
        bw.AlignZero();
    }

    const int pw = m_mbw * 16, cw = pw / 2;
    const int qcode = m_qscale;
    for (int my = 0; my < m_mbh; ++my) {
        bw.PutStartCode(static_cast<uint8_t>(my + 1));
        bw.Put(qcode, 5);
        bw.PutBit(0);
        // Predictors restart at mid-range in each slice, so a row can be decoded without the one
        // above.
        int dcY = 128, dcU = 128, dcV = 128;
        for (int mx = 0; mx < m_mbw; ++mx) {
            bw.PutBit(1);   // address increment 1
            bw.PutBit(1);   // intra, no quantiser change
            for (int b = 0; b < 4; ++b) {
                // Bit 1 of b picks the block row and bit 0 the column, giving top left, top right,
                // bottom left, bottom right.
                size_t off = static_cast<size_t>(my * 16 + (b >> 1) * 8) * pw + mx * 16 + (b & 1) * 8;
                __EncodeBlock(bw, &m_y[off], pw, &dcY, false);
            }
            size_t coff = static_cast<size_t>(my * 8) * cw + mx * 8;
            __EncodeBlock(bw, &m_u[coff], cw, &dcU, true);
            __EncodeBlock(bw, &m_v[coff], cw, &dcV, true);
        }
        bw.AlignZero();
    }

    // Rate control: one quantiser per picture, steered by the size of the last one.
    if (s.bitRate > 0) {
        double target = s.bitRate / s.frameRate;
        double bits = static_cast<double>(out->size() - startSize) * 8.0;
        double ratio = bits / (target > 1 ? target : 1);
        // The square root damps the correction. At 4000000 bits and 25 pictures per second the
        // target is 160000 bits; a picture of 360000 has ratio 2.25, so quantiser 10 becomes 15.
        m_qfloat *= sqrt(ratio);
        if (m_qfloat < 1) m_qfloat = 1;
        if (m_qfloat > 31) m_qfloat = 31;
    }
    // Takes effect with the next picture, so QuantiserScale() after Encode tells the coming value.
    m_qscale = static_cast<int>(m_qfloat + 0.5);
    if (m_qscale < 1) m_qscale = 1;
    if (m_qscale > 31) m_qscale = 31;
}

// Writes parameter sets and one IDR slice per picture, so decoding can start at any of them. The
// size follows from the macroblock count: 384 sample bytes each, whatever the content.
void CMpegVideoEncoder::__EncodeH264(std::vector<uint8_t>* out)
{
    const MpegVideoSettings& s = m_settings;
    const int pw = m_mbw * 16, cw = pw / 2;
    if (m_frames == 0 || true) {
        std::vector<uint8_t> sps;
        CBitWriter bw(&sps);
        bw.Put(66, 8);          // baseline
        bw.Put(0xC0, 8);        // constraint set 0 and 1
        int mbs = m_mbw * m_mbh;
        // Chosen by macroblock count: 720 x 576 has 1620 and gets level 3.0, 1920 x 1080 has 8160
        // and gets 4.0.
        bw.Put(mbs <= 1620 ? 30 : (mbs <= 8192 ? 40 : 51), 8);
        bw.PutUE(0);            // sps id
        bw.PutUE(0);            // log2 max frame num - 4
        // Type 2 means output order equals decoding order, so the slice header needs no order
        // fields.
        bw.PutUE(2);            // picture order count type 2
        bw.PutUE(0);            // no reference frames
        bw.PutBit(0);
        bw.PutUE(m_mbw - 1);
        bw.PutUE(m_mbh - 1);
        bw.PutBit(1);           // frames only
        bw.PutBit(1);           // direct 8x8 inference
        bool crop = pw != s.width || m_mbh * 16 != s.height;
        bw.PutBit(crop);
        if (crop) {
            // Offsets count in units of two luma samples, as chroma is halved: 1080 lines in 1088
            // give a bottom offset of 4.
            bw.PutUE(0);
            bw.PutUE((pw - s.width) / 2);
            bw.PutUE(0);
            bw.PutUE((m_mbh * 16 - s.height) / 2);
        }
        bw.PutBit(1);           // VUI with timing
        bw.PutBit(0); bw.PutBit(0); bw.PutBit(0); bw.PutBit(0);
        bw.PutBit(1);           // timing info
        // The rate is scale / (2 x 1000), since the clock ticks twice per frame: 25 gives 50000,
        // 30000/1001 gives 59940.
        uint32_t scale = static_cast<uint32_t>(lrint(s.frameRate * 2000));
        bw.Put(1000, 32);
        bw.Put(scale, 32);
        bw.PutBit(1);           // fixed frame rate
        bw.PutBit(0); bw.PutBit(0); bw.PutBit(0); bw.PutBit(0);
        bw.PutBit(0);           // no bitstream restriction
        bw.PutBit(1);
        bw.AlignZero();
        PutNal(out, 3, 7, sps);

        std::vector<uint8_t> pps;
        CBitWriter bp(&pps);
        bp.PutUE(0);
        bp.PutUE(0);
        bp.PutBit(0);           // CAVLC
        bp.PutBit(0);
        bp.PutUE(0);
        bp.PutUE(0);
        bp.PutUE(0);
        bp.PutBit(0);
        bp.Put(0, 2);
        bp.PutSE(0);
        bp.PutSE(0);
        bp.PutSE(0);
        // Without this flag the slice header could not carry the value that turns deblocking off.
        bp.PutBit(1);           // deblocking control present
        bp.PutBit(0);
        bp.PutBit(0);
        bp.PutBit(1);
        bp.AlignZero();
        PutNal(out, 3, 8, pps);
    }
    std::vector<uint8_t> slice;
    CBitWriter bw(&slice);
    bw.PutUE(0);                // first macroblock
    bw.PutUE(7);                // I slice
    bw.PutUE(0);
    bw.Put(0, 4);               // frame num
    // Consecutive IDR pictures must have different ids, so it alternates between 0 and 1.
    bw.PutUE(static_cast<uint32_t>(m_frames & 1));   // idr id
    bw.PutBit(0);
    bw.PutBit(0);
    bw.PutSE(0);                // qp delta
    // Keeps the decoder from filtering, so the PCM samples come out unchanged.
    bw.PutUE(1);                // no deblocking
    for (int my = 0; my < m_mbh; ++my)
        for (int mx = 0; mx < m_mbw; ++mx) {
            bw.PutUE(25);       // I_PCM
            bw.AlignZero();
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    uint8_t v = m_y[static_cast<size_t>(my * 16 + y) * pw + mx * 16 + x];
                    // Raising 0 to 1 keeps zero bytes out of the samples, so PutNal has none to
                    // escape there.
                    bw.Put(v ? v : 1, 8);
                }
            for (int plane = 0; plane < 2; ++plane) {
                const std::vector<uint8_t>& c = plane ? m_v : m_u;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        uint8_t v = c[static_cast<size_t>(my * 8 + y) * cw + mx * 8 + x];
                        bw.Put(v ? v : 1, 8);
                    }
            }
        }
    // Stop bit of the slice; it also makes the last byte nonzero.
    bw.PutBit(1);
    bw.AlignZero();
    PutNal(out, 3, 5, slice);
}
