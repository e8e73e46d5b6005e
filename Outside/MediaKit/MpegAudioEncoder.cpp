/*
 * Turns 16-bit PCM into MPEG audio Layer II frames. Encode scales samples into a queue per
 * channel, and each full 1152 goes to __EncodeFrame, which splits them into 32 bands, picks scale
 * factors, shares out the bits and writes the frame. Open must succeed first; until then Encode
 * and Flush do nothing. The filter and scale tables are common to all encoders and are built by
 * the first constructor.
 */
#include "Outside/MediaKit/MpegAudioEncoder.h"

#include <math.h>
#include <string.h>

#include "Outside/MediaKit/BitWriter.h"

namespace {

const int kBitrates[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

// Quantisation classes: steps, grouped codeword bits (0: ungrouped), bits per sample.
struct QClass { int steps; int groupBits; int bits; double snr; };
// The index is the class number used by the allocation rows, and class 0 means that nothing is
// sent. Grouping packs three samples into one codeword: three 3-step samples have 27 combinations,
// which fit 5 bits instead of 6.
const QClass kClasses[17] = {
    {0, 0, 0, 0.0},     {3, 5, 0, 7.0},      {5, 7, 0, 11.0},     {7, 0, 3, 16.0},    {9, 10, 0, 20.84},
    {15, 0, 4, 25.28},  {31, 0, 5, 31.59},   {63, 0, 6, 37.75},   {127, 0, 7, 43.84}, {255, 0, 8, 49.89},
    {511, 0, 9, 55.93}, {1023, 0, 10, 61.96}, {2047, 0, 11, 67.98}, {4095, 0, 12, 74.01},
    {8191, 0, 13, 80.03}, {16383, 0, 14, 86.05}, {32767, 0, 15, 92.01}};
const int kClass65535 = 17;   // handled apart (16 bits)

// Allocation rows of the 27/30-subband tables: bits of the allocation field and the class of
// each allocation value.
const int kRowA[16] = {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, kClass65535};
const int kRowB[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, kClass65535};
const int kRowC[8] = {0, 1, 2, 3, 4, 5, 6, kClass65535};
const int kRowD[4] = {0, 1, 2, kClass65535};

// Field widths match the row lengths: 4 bits for 16 entries, 3 for 8 and 2 for 4.
int NbalOf(int sb) { return sb < 11 ? 4 : (sb < 23 ? 3 : 2); }
// No bounds check is made, so alloc must stay below 1 << NbalOf(sb); the allocation loop in
// __EncodeFrame ensures that.
int ClassOf(int sb, int alloc)
{
    if (sb < 3) return kRowA[alloc];
    if (sb < 11) return kRowB[alloc];
    if (sb < 23) return kRowC[alloc];
    return kRowD[alloc];
}
int Steps(int cls) { return cls == kClass65535 ? 65535 : kClasses[cls].steps; }
double Snr(int cls) { return cls == kClass65535 ? 98.01 : kClasses[cls].snr; }
// Bits that 36 samples of one subband take in that class.
int SampleBits(int cls)
{
    if (cls == 0) return 0;
    if (cls == kClass65535) return 36 * 16;
    // 36 samples make 12 triples with one codeword each, so the 3-step class costs 60 bits, while
    // the ungrouped 7-step class costs 36 * 3 = 108.
    if (kClasses[cls].groupBits) return 12 * kClasses[cls].groupBits;
    return 36 * kClasses[cls].bits;
}

float g_window[512];
float g_matrix[32][64];
float g_scale[64];
bool g_ready = false;

// Sums the power series of the modified Bessel function of order zero, deriving each term from the
// one before. For arguments up to 11, as used here, the terms have become negligible well before
// the loop ends.
double Bessel0(double x)
{
    double s = 1, t = 1;
    for (int k = 1; k < 40; ++k) {
        t *= (x / (2 * k)) * (x / (2 * k));
        s += t;
    }
    return s;
}

// The analysis window: a Kaiser-windowed sinc prototype of the 32-band cosine-modulated bank,
// with its cut-off placed so that neighbouring bands cross at half power.
void InitTables()
{
    if (g_ready) return;
    // Bands are 1/64 of the sample rate wide, so the low-pass prototype cuts off at half of that,
    // 1/128, widened by 3 percent.
    const double beta = 11.0, fc = 1.0 / 128.0 * 1.03;
    double h[512], sum = 0;
    for (int n = 0; n < 512; ++n) {
        double t = n - 256.0;
        // At t = 0 the quotient would be 0/0, so its limit 2 * fc is used.
        double sinc = t == 0 ? 2 * fc : sin(2 * M_PI * fc * t) / (M_PI * t);
        double r = t / 256.0;
        double w = fabs(r) <= 1 ? Bessel0(beta * sqrt(1 - r * r)) / Bessel0(beta) : 0;
        h[n] = sinc * w;
        sum += h[n];
    }
    for (int n = 0; n < 512; ++n) {
        double v = h[n] / sum;   // unit gain at DC
        // The band cosines change sign every 64 samples. Putting that sign into the window lets
        // __Analyse fold 512 products into 64 sums and use a single 64-column matrix.
        g_window[n] = static_cast<float>(((n / 64) & 1) ? -v : v);
    }
    for (int i = 0; i < 32; ++i)
        for (int k = 0; k < 64; ++k) g_matrix[i][k] = static_cast<float>(2.0 * cos((2 * i + 1) * (k - 16) * M_PI / 64.0));
    // Three steps halve the factor: index 0 is 2.0, index 3 is 1.0 and index 6 is 0.5.
    for (int i = 0; i < 63; ++i) g_scale[i] = static_cast<float>(2.0 * pow(2.0, -i / 3.0));
    g_scale[63] = 0;
    g_ready = true;
}

}  // namespace

CMpegAudioEncoder::CMpegAudioEncoder()
    : m_rate(0), m_channels(0), m_bitRate(0), m_sblimit(0), m_frameBytes(0), m_rateIndex(0), m_bitrateIndex(0),
      m_padAccum(0), m_framesWritten(0)
{
    InitTables();
    memset(m_history, 0, sizeof(m_history));
}

// The bit rate must match a table entry exactly and give 56 to 192 kbit/s per channel. Stereo at
// 192000 passes with 96 each; stereo at 96000 fails with 48.
bool CMpegAudioEncoder::IsSupported(int rate, int channels, int bitRate)
{
    if (rate != 32000 && rate != 44100 && rate != 48000) return false;
    if (channels != 1 && channels != 2) return false;
    int kbps = bitRate / 1000;
    bool listed = false;
    for (int b : kBitrates)
        if (b && b * 1000 == bitRate) listed = true;
    if (!listed) return false;
    int perChannel = kbps / channels;
    if (perChannel < 56 || perChannel > 192) return false;
    if (channels == 1 && kbps > 192) return false;
    return true;
}

// A refused call returns before any field changes, so earlier settings stay in force. Success
// drops queued samples and filter history.
bool CMpegAudioEncoder::Open(int rate, int channels, int bitRate)
{
    if (!IsSupported(rate, channels, bitRate)) return false;
    m_rate = rate;
    m_channels = channels;
    m_bitRate = bitRate;
    m_rateIndex = rate == 44100 ? 0 : (rate == 48000 ? 1 : 2);
    for (int i = 1; i < 15; ++i)
        if (kBitrates[i] * 1000 == bitRate) m_bitrateIndex = i;
    int perChannel = bitRate / 1000 / channels;
    // The upper three bands are coded only at 32 or 44.1 kHz with at least 96 kbit/s per channel.
    m_sblimit = (rate != 48000 && perChannel >= 96) ? 30 : 27;
    // 1152 samples over 8 bits gives the 144. 192 kbit/s at 48 kHz makes exactly 576 bytes; at
    // 44.1 kHz it makes 626.94, cut to 626 and evened out by padding.
    m_frameBytes = 144 * bitRate / rate;
    m_padAccum = 0;
    m_framesWritten = 0;
    m_pending[0].clear();
    m_pending[1].clear();
    memset(m_history, 0, sizeof(m_history));
    return true;
}

// A frame here is one sample per channel, not a coded frame. Samples short of 1152 stay queued for
// the next call or for Flush.
void CMpegAudioEncoder::Encode(const int16_t* samples, int frames, std::vector<uint8_t>* out)
{
    if (m_rate == 0) return;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < m_channels; ++c) m_pending[c].push_back(samples[i * m_channels + c] / 32768.0f);
    while (static_cast<int>(m_pending[0].size()) >= 1152) {
        __EncodeFrame(out);
        for (int c = 0; c < m_channels; ++c) m_pending[c].erase(m_pending[c].begin(), m_pending[c].begin() + 1152);
    }
}

void CMpegAudioEncoder::Flush(std::vector<uint8_t>* out)
{
    if (m_rate == 0 || m_pending[0].empty()) return;
    // Encode leaves fewer than 1152 samples behind, so this resize only ever adds zeros.
    for (int c = 0; c < m_channels; ++c) m_pending[c].resize(1152, 0.0f);
    __EncodeFrame(out);
    for (int c = 0; c < m_channels; ++c) m_pending[c].clear();
}

// Produces 36 time slots of 32 band values from 1152 samples. The history carries over between
// frames, so the filter sees no break at a frame boundary.
void CMpegAudioEncoder::__Analyse(int ch, const float* pcm, float sb[36][32])
{
    float* x = m_history[ch];
    for (int t = 0; t < 36; ++t) {
        memmove(x + 32, x, 480 * sizeof(float));
        // Stored backwards to keep the newest sample at x[0]; the shift above has already made
        // room for 32.
        for (int i = 0; i < 32; ++i) x[31 - i] = pcm[t * 32 + i];
        float y[64];
        for (int k = 0; k < 64; ++k) {
            float s = 0;
            for (int j = 0; j < 8; ++j) s += g_window[k + 64 * j] * x[k + 64 * j];
            y[k] = s;
        }
        for (int i = 0; i < 32; ++i) {
            float s = 0;
            for (int k = 0; k < 64; ++k) s += g_matrix[i][k] * y[k];
            sb[t][i] = s;
        }
    }
}

void CMpegAudioEncoder::__EncodeFrame(std::vector<uint8_t>* out)
{
    // Padding keeps 44.1 kHz frames at the exact mean rate.
    int padding = 0;
    // Only 44.1 kHz gives fractional frame sizes for the listed bit rates. At 192 kbit/s the
    // remainder is 0.94: the first frame is unpadded, the second reaches 1.88, gets one extra byte
    // and leaves 0.88.
    if (m_rateIndex == 0) {
        double exact = 144.0 * m_bitRate / m_rate;
        m_padAccum += exact - m_frameBytes;
        if (m_padAccum >= 1.0) {
            padding = 1;
            m_padAccum -= 1.0;
        }
    }
    const int frameBits = (m_frameBytes + padding) * 8;
    const int nch = m_channels;

    static float sb[2][36][32];
    int scf[2][32][3];
    double level[2][32];
    for (int c = 0; c < nch; ++c) {
        __Analyse(c, m_pending[c].data(), sb[c]);
        for (int s = 0; s < m_sblimit; ++s) {
            double peak = 0;
            // Each third of the frame, 12 samples, gets its own factor. A peak of 0.9 ends at
            // index 3 (1.0), because index 4 is only 0.794.
            for (int part = 0; part < 3; ++part) {
                float m = 0;
                for (int t = part * 12; t < part * 12 + 12; ++t) m = fmaxf(m, fabsf(sb[c][t][s]));
                int idx = 62;
                while (idx > 0 && g_scale[idx] < m) --idx;   // smallest factor not below the peak
                scf[c][s][part] = idx;
                peak = fmax(peak, m);
            }
            // Silence gets -200, below the -150 cut-off in the allocation loop, so it takes no
            // bits.
            level[c][s] = peak > 1e-9 ? 20.0 * log10(peak) : -200.0;
        }
    }

    // Bit allocation: repeatedly give one more step to the subband with the most audible noise
    // (its level against a fixed floor minus the class's signal-to-noise ratio).
    int alloc[2][32] = {};
    // Starts with the 32 header bits and the allocation fields, which are sent even for empty
    // bands. With 27 bands in stereo that is 32 + 2 * 88 = 208 bits.
    int used = 32;
    for (int s = 0; s < m_sblimit; ++s) used += NbalOf(s) * nch;
    const double floorDb = -100.0;
    for (;;) {
        int bestC = -1, bestS = -1;
        double bestNmr = -1e9;
        int bestCost = 0;
        for (int c = 0; c < nch; ++c)
            for (int s = 0; s < m_sblimit; ++s) {
                int a = alloc[c][s];
                if (a + 1 >= (1 << NbalOf(s))) continue;
                if (level[c][s] < -150.0) continue;
                double nmr = level[c][s] - Snr(ClassOf(s, a)) - floorDb;
                if (nmr <= 0) continue;
                int cost = SampleBits(ClassOf(s, a + 1)) - SampleBits(ClassOf(s, a));
                // Only a band's first step pays for side information: 2 bits plus three 6-bit
                // factors. Going from nothing to 3 steps thus costs 60 + 20 = 80 bits.
                if (a == 0) cost += 2 + 18;   // selection info and three factors
                // A step that does not fit is passed over, but cheaper ones may still use the
                // remaining bits.
                if (used + cost > frameBits) continue;
                if (nmr > bestNmr) {
                    bestNmr = nmr;
                    bestC = c;
                    bestS = s;
                    bestCost = cost;
                }
            }
        // Reached when no step is useful or affordable. The loop must end, as each pass raises one
        // allocation and those are bounded.
        if (bestC < 0) break;
        alloc[bestC][bestS]++;
        used += bestCost;
    }

    const size_t start = out->size();
    CBitWriter bw(out);
    bw.Put(0xFFF, 12);
    bw.PutBit(1);        // MPEG-1
    bw.Put(2, 2);        // layer II
    bw.PutBit(1);        // no CRC
    bw.Put(m_bitrateIndex, 4);
    bw.Put(m_rateIndex, 2);
    bw.PutBit(padding);
    bw.PutBit(0);
    bw.Put(nch == 1 ? 3 : 0, 2);
    bw.Put(0, 2);
    bw.PutBit(0);
    bw.PutBit(1);        // original
    bw.Put(0, 2);
    // Decoders expect all allocations first, then selection info, factors and samples. The later
    // parts skip unallocated bands, so their conditions must agree.
    for (int s = 0; s < m_sblimit; ++s)
        for (int c = 0; c < nch; ++c) bw.Put(alloc[c][s], NbalOf(s));
    for (int s = 0; s < m_sblimit; ++s)
        for (int c = 0; c < nch; ++c)
            if (alloc[c][s]) bw.Put(0, 2);   // three factors each
    for (int s = 0; s < m_sblimit; ++s)
        for (int c = 0; c < nch; ++c)
            if (alloc[c][s])
                for (int p = 0; p < 3; ++p) bw.Put(scf[c][s][p], 6);
    // Samples: 12 granules of 3 samples, subbands interleaved.
    for (int g = 0; g < 12; ++g)
        for (int s = 0; s < m_sblimit; ++s)
            for (int c = 0; c < nch; ++c) {
                int cls = ClassOf(s, alloc[c][s]);
                if (cls == 0) continue;
                const int steps = Steps(cls);
                // Granules 0 to 3 use the first factor, 4 to 7 the second and 8 to 11 the third,
                // matching the 12-sample parts measured above.
                const float f = g_scale[scf[c][s][g / 4]];
                int q[3];
                for (int k = 0; k < 3; ++k) {
                    float xn = f > 0 ? sb[c][g * 3 + k][s] / f : 0.0f;
                    // Maps -1..1 onto 0..steps-1. With 3 steps, 0 becomes floor(1.5) = 1, the
                    // middle; full scale gives 3 and is clamped to 2.
                    int v = static_cast<int>(floorf((xn + 1.0f) * 0.5f * steps));
                    q[k] = v < 0 ? 0 : (v >= steps ? steps - 1 : v);
                }
                // Class 17 is tested first because it lies past the end of kClasses. The grouped
                // value is a base-steps number: three samples of 2 with 3 steps give 2 + 3 * (2 +
                // 3 * 2) = 26, which fits 5 bits.
                if (cls != kClass65535 && kClasses[cls].groupBits)
                    bw.Put(static_cast<uint32_t>(q[0] + steps * (q[1] + steps * q[2])), kClasses[cls].groupBits);
                else {
                    int bits = cls == kClass65535 ? 16 : kClasses[cls].bits;
                    for (int k = 0; k < 3; ++k) bw.Put(static_cast<uint32_t>(q[k]), bits);
                }
            }
    bw.AlignZero();
    // The allocation loop kept the total within frameBits, so this extends the frame to its fixed
    // length and cuts nothing off.
    out->resize(start + m_frameBytes + padding, 0);   // ancillary space is zero
    ++m_framesWritten;
}
