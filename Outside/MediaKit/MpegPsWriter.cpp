/*
 * Wraps elementary stream data into an MPEG-1 or MPEG-2 program stream. Write cuts each buffer
 * into packs, each holding a pack header with the clock and one packet; the first pack also
 * carries the system header and, for MPEG-2, the stream map. Those tables are written once from
 * the stream list, so call AddStream for every stream before the first Write. Finish appends the
 * end code after the last one.
 */
#include "Outside/MediaKit/MpegPsWriter.h"

#include "Outside/MediaKit/BitWriter.h"

namespace {

const size_t kPackSize = 2048;
// Counted in ticks of the 90 kHz clock that the time stamps use.
const int64_t kMuxDelay = 9000;   // 100 ms between a packet's clock and its time stamp

// Splits a 33-bit time into 3, 15 and 15 bits, each followed by a marker bit, for 5 bytes with the
// prefix. 90000 is written as 0, 2 and 24464. The markers break up long runs of zeros that could
// look like a start code.
void PutTime(CBitWriter& bw, int prefix, int64_t t)
{
    uint64_t v = static_cast<uint64_t>(t) & 0x1FFFFFFFFull;
    bw.Put(prefix, 4);
    bw.Put(static_cast<uint32_t>(v >> 30), 3);
    bw.PutBit(1);
    bw.Put(static_cast<uint32_t>(v >> 15) & 0x7FFF, 15);
    bw.PutBit(1);
    bw.Put(static_cast<uint32_t>(v) & 0x7FFF, 15);
    bw.PutBit(1);
}

// Works from the top bit down, starts from all ones and has no final inversion, so running it over
// the data and its appended CRC gives zero.
uint32_t Crc32Mpeg(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint32_t>(p[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}  // namespace

CMpegPsWriter::CMpegPsWriter(bool mpeg2)
    : m_bMpeg2(mpeg2), m_muxRate(0), m_bHeaderWritten(false), m_scr(0), m_bytes(0)
{
}

// Numbers streams by counting earlier ones of the same sort: videos get 0xE0, 0xE1 and so on, MPEG
// audio starts at 0xC0, and LPCM uses 0xBD. The result is the index that Write expects.
int CMpegPsWriter::AddStream(MpegPsStreamKind kind, uint32_t bitsPerSecond, const MpegLpcmFormat* lpcm)
{
    Stream s;
    s.kind = kind;
    s.rate = bitsPerSecond;
    s.lpcm = lpcm ? *lpcm : MpegLpcmFormat{48000, 2};
    s.frameNumber = 0;
    int video = 0, audio = 0;
    for (const Stream& o : m_streams) {
        // Relies on the enumeration placing the video kinds first, up to H264.
        if (o.kind <= MPEG_PS_VIDEO_H264) ++video;
        else if (o.kind == MPEG_PS_AUDIO_MPEG) ++audio;
    }
    if (kind <= MPEG_PS_VIDEO_H264) s.id = static_cast<uint8_t>(0xE0 + video);
    else if (kind == MPEG_PS_AUDIO_MPEG) s.id = static_cast<uint8_t>(0xC0 + audio);
    else s.id = 0xBD;
    m_streams.push_back(s);
    return static_cast<int>(m_streams.size()) - 1;
}

uint32_t CMpegPsWriter::__MuxRate() const
{
    uint64_t bps = m_muxRate;
    if (bps == 0) {
        for (const Stream& s : m_streams) bps += s.rate;
        // Adds 5 percent and 50,000 bit/s. Streams of 1,150,000 and 192,000 come to 1,459,100,
        // which rounds up to 3648 units of 400 bit/s.
        bps = bps * 105 / 100 + 50000;   // headers
    }
    uint64_t units = (bps + 399) / 400;   // 50 bytes per second
    // At least 1, because Write divides by this value; the upper limit is what the 22-bit field
    // holds.
    if (units < 1) units = 1;
    if (units > 0x3FFFFF) units = 0x3FFFFF;
    return static_cast<uint32_t>(units);
}

// The two forms differ in their leading bits and length: 14 bytes for MPEG-2, 12 for MPEG-1. Write
// measures what was appended instead of assuming a size.
void CMpegPsWriter::__PackHeader(std::vector<uint8_t>* out, int64_t scr)
{
    CBitWriter bw(out);
    bw.PutStartCode(0xBA);
    uint64_t v = static_cast<uint64_t>(scr) & 0x1FFFFFFFFull;
    if (m_bMpeg2) {
        bw.Put(1, 2);
        bw.Put(static_cast<uint32_t>(v >> 30), 3);
        bw.PutBit(1);
        bw.Put(static_cast<uint32_t>(v >> 15) & 0x7FFF, 15);
        bw.PutBit(1);
        bw.Put(static_cast<uint32_t>(v) & 0x7FFF, 15);
        bw.PutBit(1);
        bw.Put(0, 9);   // clock extension
        bw.PutBit(1);
        bw.Put(__MuxRate(), 22);
        bw.PutBit(1);
        bw.PutBit(1);
        bw.Put(0x1F, 5);
        bw.Put(0, 3);   // no stuffing
    } else {
        PutTime(bw, 2, scr);
        bw.PutBit(1);
        bw.Put(__MuxRate(), 22);
        bw.PutBit(1);
    }
}

void CMpegPsWriter::__SystemHeader(std::vector<uint8_t>* out)
{
    CBitWriter bw(out);
    int video = 0, audio = 0;
    for (const Stream& s : m_streams) (s.kind <= MPEG_PS_VIDEO_H264 ? video : audio)++;
    bw.PutStartCode(0xBB);
    // Counts the bytes after this field: 6 fixed and 3 per stream, so 12 for two streams.
    bw.Put(static_cast<uint32_t>(6 + 3 * m_streams.size()), 16);
    bw.PutBit(1);
    bw.Put(__MuxRate(), 22);
    bw.PutBit(1);
    bw.Put(audio, 6);
    bw.PutBit(0);   // variable rate
    bw.PutBit(0);   // not constrained
    bw.PutBit(0);
    bw.PutBit(0);
    bw.PutBit(1);
    bw.Put(video, 5);
    bw.PutBit(m_bMpeg2 ? 1 : 0);   // packet rate restriction (MPEG-2) / reserved
    bw.Put(0x7F, 7);
    for (const Stream& s : m_streams) {
        bw.Put(s.id, 8);
        bw.Put(3, 2);
        if (s.kind <= MPEG_PS_VIDEO_H264) {
            bw.PutBit(1);            // 1024-byte units
            // Buffer bounds: 237,568 bytes for MPEG-2 video, 47,104 for MPEG-1 video and 4096 for
            // audio.
            bw.Put(m_bMpeg2 ? 232 : 46, 13);
        } else {
            bw.PutBit(0);            // 128-byte units
            bw.Put(32, 13);
        }
    }
}

// Assembled in a separate vector because both lengths are known only after the stream loop and the
// CRC covers the finished bytes.
void CMpegPsWriter::__StreamMap(std::vector<uint8_t>* out)
{
    std::vector<uint8_t> m;
    m.push_back(0); m.push_back(0); m.push_back(1); m.push_back(0xBC);
    m.push_back(0); m.push_back(0);          // length, filled below
    m.push_back(0x80);                        // current, version 0
    m.push_back(0x01);
    m.push_back(0); m.push_back(0);          // no program descriptors
    size_t esLenPos = m.size();
    m.push_back(0); m.push_back(0);
    for (const Stream& s : m_streams) {
        uint8_t type = 0;
        switch (s.kind) {
        case MPEG_PS_VIDEO_MPEG1: type = 0x01; break;
        case MPEG_PS_VIDEO_MPEG2: type = 0x02; break;
        case MPEG_PS_VIDEO_H264: type = 0x1B; break;
        case MPEG_PS_AUDIO_MPEG: type = 0x03; break;
        case MPEG_PS_AUDIO_LPCM: type = 0x80; break;
        }
        m.push_back(type);
        m.push_back(s.id);
        m.push_back(0); m.push_back(0);
    }
    size_t esLen = m.size() - esLenPos - 2;
    m[esLenPos] = static_cast<uint8_t>(esLen >> 8);
    m[esLenPos + 1] = static_cast<uint8_t>(esLen);
    // Leaves out the 6 bytes up to the end of the length field and adds the 4 CRC bytes still to
    // come. Two streams give 20 - 6 + 4 = 18. The length must be stored before the CRC is
    // computed.
    size_t len = m.size() - 6 + 4;
    m[4] = static_cast<uint8_t>(len >> 8);
    m[5] = static_cast<uint8_t>(len);
    uint32_t crc = Crc32Mpeg(m.data(), m.size());
    for (int k = 3; k >= 0; --k) m.push_back(static_cast<uint8_t>(crc >> (8 * k)));
    out->insert(out->end(), m.begin(), m.end());
}

// The time stamps go on the first packet of the buffer only. An empty buffer still produces one
// pack, and an unknown index is ignored.
void CMpegPsWriter::Write(int index, const uint8_t* data, size_t size, int64_t pts, int64_t dts,
                          std::vector<uint8_t>* out)
{
    if (index < 0 || index >= static_cast<int>(m_streams.size()) || out == nullptr) return;
    Stream& s = m_streams[index];
    const bool lpcm = s.kind == MPEG_PS_AUDIO_LPCM;
    const bool hasPts = pts != static_cast<int64_t>(NO_TIME);
    // A decoding time equal to the presentation time is not written.
    const bool hasDts = hasPts && dts != static_cast<int64_t>(NO_TIME) && dts != pts;
    size_t done = 0;
    bool first = true;
    // LPCM payloads hold whole sample frames.
    const size_t frameBytes = lpcm ? static_cast<size_t>(2 * s.lpcm.channels) : 1;
    while (done < size || (size == 0 && first)) {
        const size_t start = out->size();
        // The clock runs ahead of time stamps by the mux delay and never backwards.
        int64_t scr = m_scr + static_cast<int64_t>(kPackSize * 8 * 90000ull / (__MuxRate() * 400ull));
        // Each pack moves the clock on by the time 2048 bytes take at the mux rate, 1010 ticks at
        // 3648 units. A time stamp can only push it further.
        if (first && hasPts) {
            int64_t wanted = (hasDts ? dts : pts) - kMuxDelay;
            if (wanted > scr) scr = wanted;
        }
        if (!m_bHeaderWritten) scr = 0;
        m_scr = scr;
        __PackHeader(out, scr);
        if (!m_bHeaderWritten) {
            __SystemHeader(out);
            if (m_bMpeg2) __StreamMap(out);
            m_bHeaderWritten = true;
        }
        const bool stamp = first && hasPts;
        // MPEG-2 has 9 fixed bytes, MPEG-1 has 6; each stamp adds 5. An unstamped MPEG-1 packet
        // still needs the single 0x0F byte. These sizes must match the fields written below.
        size_t headerBytes = m_bMpeg2 ? 9 + (stamp ? (hasDts ? 10 : 5) : 0) : 6 + (stamp ? (hasDts ? 10 : 5) : 1);
        if (lpcm) headerBytes += 7;
        size_t room = kPackSize - (out->size() - start) - headerBytes;
        size_t chunk = size - done < room ? size - done : room;
        if (lpcm) chunk -= chunk % frameBytes;
        // The length field does not count the start code or itself. An unstamped MPEG-2 audio
        // packet after a 14-byte pack header has room for 2025 bytes, so it stores 3 + 2025 =
        // 2028.
        const size_t packetLength = headerBytes - 6 + chunk;

        CBitWriter bw(out);
        bw.PutStartCode(s.id);
        bw.Put(static_cast<uint32_t>(packetLength), 16);
        if (m_bMpeg2) {
            bw.Put(2, 2);
            bw.Put(0, 2);
            bw.PutBit(0);
            bw.PutBit(first ? 1 : 0);   // data alignment
            bw.PutBit(0);
            bw.PutBit(1);   // original
            bw.Put(stamp ? (hasDts ? 3 : 2) : 0, 2);
            bw.Put(0, 6);
            bw.Put(stamp ? (hasDts ? 10 : 5) : 0, 8);
            if (stamp) {
                PutTime(bw, hasDts ? 3 : 2, pts);
                if (hasDts) PutTime(bw, 1, dts);
            }
        } else {
            if (stamp) {
                PutTime(bw, hasDts ? 3 : 2, pts);
                if (hasDts) PutTime(bw, 1, dts);
            } else {
                bw.Put(0x0F, 8);
            }
        }
        if (lpcm) {
            static const int rates[4] = {48000, 96000, 44100, 32000};
            int rc = 0;
            for (int k = 0; k < 4; ++k)
                if (rates[k] == s.lpcm.sampleRate) rc = k;
            // The fields before this add up to whole bytes, so bw holds no pending bits and bytes
            // can go straight to out.
            out->push_back(0xA0);
            out->push_back(1);                       // one frame header
            out->push_back(0);
            out->push_back(stamp ? 4 : 0);           // first access unit
            // The counter runs on per stream, and its low 5 bits wrap after 31.
            out->push_back(static_cast<uint8_t>(s.frameNumber++ & 0x1F));
            out->push_back(static_cast<uint8_t>((0 << 6) | (rc << 4) | ((s.lpcm.channels - 1) & 7)));
            out->push_back(0x80);
        }
        out->insert(out->end(), data + done, data + done + chunk);
        done += chunk;
        first = false;
        m_bytes += out->size() - start;
        // Without this, a remainder smaller than one LPCM sample frame would be cut to zero and
        // the loop would never end.
        if (chunk == 0) break;
    }
}

void CMpegPsWriter::Finish(std::vector<uint8_t>* out)
{
    CBitWriter bw(out);
    bw.PutStartCode(0xB9);
}
