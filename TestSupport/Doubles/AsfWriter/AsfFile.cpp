/*
 * Produces an ASF file in one pass, then goes back to fill in what is known only at the end. Open
 * writes a provisional header, Write appends fixed-size packets and keeps the running counts, and
 * Close builds the header again from those counts and writes it over the first one. This works
 * because the header's length depends on the streams and their formats, not on the counts. There
 * is no locking here, so callers must serialize their calls.
 */
#include "TestSupport/Doubles/AsfWriter/AsfFile.h"

#include <objbase.h>
#include <string.h>

namespace {
const GUID kHeader = {0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
const GUID kFileProperties = {0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
const GUID kStreamProperties = {0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
const GUID kHeaderExtension = {0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
const GUID kReserved1 = {0xABD3D211, 0xA9BA, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
const GUID kAudioMedia = {0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
const GUID kVideoMedia = {0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
const GUID kNoErrorCorrection = {0x20FB5700, 0x5B55, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
const GUID kData = {0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};

void P8(std::vector<BYTE>* v, BYTE x) { v->push_back(x); }
// Low byte first, as ASF stores its integers; P32 and P64 build on this order.
void P16(std::vector<BYTE>* v, WORD x) { v->push_back(static_cast<BYTE>(x)); v->push_back(static_cast<BYTE>(x >> 8)); }
void P32(std::vector<BYTE>* v, DWORD x) { P16(v, static_cast<WORD>(x)); P16(v, static_cast<WORD>(x >> 16)); }
void P64(std::vector<BYTE>* v, ULONGLONG x) { P32(v, static_cast<DWORD>(x)); P32(v, static_cast<DWORD>(x >> 32)); }
void PGuid(std::vector<BYTE>* v, const GUID& g)
{
    // The in-memory layout of a GUID on Windows is the one ASF uses, so its 16 bytes are copied as
    // they stand.
    const BYTE* b = reinterpret_cast<const BYTE*>(&g);
    v->insert(v->end(), b, b + 16);
}
// Patches the 64-bit object size at position at.
void PatchSize(std::vector<BYTE>* v, size_t at)
{
    // The size runs from the object's GUID to the current end of the buffer, so this has to be
    // called after the object's last byte and before anything else is appended. The size field
    // follows the 16-byte GUID.
    ULONGLONG n = v->size() - at;
    for (int i = 0; i < 8; ++i) (*v)[at + 16 + i] = static_cast<BYTE>(n >> (8 * i));
}
}

CAsfFile::CAsfFile() : m_hFile(INVALID_HANDLE_VALUE), m_fileId(), m_packets(0), m_endTime(0), m_dwHeaderBytes(0) {}

CAsfFile::~CAsfFile() { Close(); }

void CAsfFile::__BuildHeader(std::vector<BYTE>* h) const
{
    h->clear();
    PGuid(h, kHeader);
    P64(h, 0);
    // The objects inside the header: file properties, header extension and one for each stream.
    P32(h, static_cast<DWORD>(2 + m_streams.size()));
    P8(h, 1);
    P8(h, 2);

    size_t fp = h->size();
    PGuid(h, kFileProperties);
    P64(h, 0);
    PGuid(h, m_fileId);
    // 50 is the data object's own header: GUID 16, size 8, file id 16, packet count 8, reserved 2.
    const ULONGLONG dataBytes = 50 + static_cast<ULONGLONG>(m_packets) * kPacketSize;
    P64(h, 0);   // file size, patched below
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    P64(h, (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    P64(h, static_cast<ULONGLONG>(m_packets));
    P64(h, static_cast<ULONGLONG>(m_endTime));   // play duration (no preroll)
    P64(h, static_cast<ULONGLONG>(m_endTime));   // send duration
    P64(h, 0);                                   // preroll, ms
    P32(h, 0x02);                                // seekable
    // Minimum and maximum packet size are equal because Write pads each packet to kPacketSize.
    P32(h, kPacketSize);
    P32(h, kPacketSize);
    DWORD maxBitrate = 0;
    for (const Stream& s : m_streams) maxBitrate += s.bitrate;
    P32(h, maxBitrate);
    PatchSize(h, fp);

    for (const Stream& s : m_streams) {
        size_t sp = h->size();
        PGuid(h, kStreamProperties);
        P64(h, 0);
        PGuid(h, s.video ? kVideoMedia : kAudioMedia);
        PGuid(h, kNoErrorCorrection);
        P64(h, 0);
        // The 11 extra video bytes are width 4, height 4, flags 1 and format size 2, so a 40-byte
        // BITMAPINFOHEADER gives 51.
        DWORD typeBytes = s.video ? static_cast<DWORD>(11 + s.format.size()) : static_cast<DWORD>(s.format.size());
        P32(h, typeBytes);
        P32(h, 0);
        P16(h, s.number & 0x7F);
        P32(h, 0);
        if (s.video) {
            P32(h, static_cast<DWORD>(s.width));
            P32(h, static_cast<DWORD>(s.height));
            P8(h, 2);
            P16(h, static_cast<WORD>(s.format.size()));
        }
        h->insert(h->end(), s.format.begin(), s.format.end());
        PatchSize(h, sp);
    }

    size_t he = h->size();
    PGuid(h, kHeaderExtension);
    P64(h, 0);
    PGuid(h, kReserved1);
    P16(h, 6);
    P32(h, 0);
    PatchSize(h, he);
    // The whole header object is closed here, before the data object's header is appended, so that
    // its size leaves the data object out.
    PatchSize(h, 0);
    // File size = header + data object.
    ULONGLONG fileBytes = h->size() + dataBytes;
    // The file size field lies 40 bytes into file properties, after GUID 16, object size 8 and
    // file id 16.
    for (int i = 0; i < 8; ++i) (*h)[fp + 40 + i] = static_cast<BYTE>(fileBytes >> (8 * i));
    // The data object's header.
    PGuid(h, kData);
    P64(h, dataBytes);
    PGuid(h, m_fileId);
    P64(h, static_cast<ULONGLONG>(m_packets));
    P16(h, 0x0101);
}

HRESULT CAsfFile::__Put(const void* p, DWORD n)
{
    DWORD written = 0;
    if (!WriteFile(m_hFile, p, n, &written, NULL)) return HRESULT_FROM_WIN32(GetLastError());
    // A short write without an error code is reported as a full disk, so a truncated packet does
    // not pass as success.
    return written == n ? S_OK : HRESULT_FROM_WIN32(ERROR_DISK_FULL);
}

HRESULT CAsfFile::Open(LPCWSTR path, const std::vector<Stream>& streams)
{
    // A file still open is finished with its own counts before they are reset below.
    Close();
    if (!path || !*path) return E_INVALIDARG;
    if (streams.empty()) return E_INVALIDARG;
    m_streams = streams;
    for (Stream& s : m_streams) {
        s.objectNumber = 0;
        s.objects = 0;
        s.bytes = 0;
    }
    CoCreateGuid(&m_fileId);
    m_packets = 0;
    m_endTime = 0;
    m_hFile = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (m_hFile == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    std::vector<BYTE> h;
    __BuildHeader(&h);
    // Close compares its rebuilt header with this length. One video stream with a 40-byte format
    // gives 309 header bytes plus 50 for the data object, 359 in all.
    m_dwHeaderBytes = static_cast<DWORD>(h.size());
    return __Put(h.data(), static_cast<DWORD>(h.size()));
}

HRESULT CAsfFile::Write(size_t index, const BYTE* data, DWORD size, LONGLONG time, LONGLONG duration, bool key)
{
    if (!IsOpen() || index >= m_streams.size()) return E_UNEXPECTED;
    Stream& s = m_streams[index];
    if (time < 0) time = 0;
    const DWORD ms = static_cast<DWORD>(time / 10000);
    // One payload per packet: 10 bytes of packet header, 15 of payload header.
    const DWORD room = kPacketSize - 25;
    DWORD offset = 0;
    // An object larger than one packet is split: 20000 bytes become 8167, 8167 and 3666, the last
    // with 4501 bytes of padding. The body runs at least once, so an empty object still takes one
    // packet.
    do {
        DWORD n = size - offset < room ? size - offset : room;
        m_packet.clear();
        P8(&m_packet, 0x10);   // padding length as WORD, single payload
        P8(&m_packet, 0x5D);   // replicated data BYTE, offset DWORD, object number BYTE, stream BYTE
        P16(&m_packet, static_cast<WORD>(room - n));
        P32(&m_packet, ms);
        P16(&m_packet, 0);
        P8(&m_packet, static_cast<BYTE>((s.number & 0x7F) | (key ? 0x80 : 0)));
        P8(&m_packet, s.objectNumber);
        P32(&m_packet, offset);
        // Eight bytes of replicated data follow: the size of the whole object and its presentation
        // time in ms.
        P8(&m_packet, 8);
        P32(&m_packet, size);
        P32(&m_packet, ms);
        m_packet.insert(m_packet.end(), data + offset, data + offset + n);
        m_packet.resize(kPacketSize, 0);
        HRESULT hr = __Put(m_packet.data(), kPacketSize);
        if (FAILED(hr)) return hr;
        ++m_packets;
        offset += n;
    } while (offset < size);
    // Advanced after the last fragment, since the fragments of one object must share its number.
    // As a BYTE it wraps from 255 to 0.
    s.objectNumber++;
    s.objects++;
    s.bytes += size;
    // Streams are interleaved, so an object written later may end earlier; the largest end time is
    // kept.
    if (time + duration > m_endTime) m_endTime = time + duration;
    return S_OK;
}

HRESULT CAsfFile::Close()
{
    if (!IsOpen()) return S_FALSE;
    std::vector<BYTE> h;
    __BuildHeader(&h);
    HRESULT hr = S_OK;
    // With any other length the rewrite would run into the first packet or stop short of it, so
    // the file is left as it was. The handle is closed either way.
    if (h.size() == m_dwHeaderBytes) {
        LARGE_INTEGER zero = {};
        if (SetFilePointerEx(m_hFile, zero, NULL, FILE_BEGIN)) hr = __Put(h.data(), static_cast<DWORD>(h.size()));
        else hr = HRESULT_FROM_WIN32(GetLastError());
    } else {
        hr = E_UNEXPECTED;
    }
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    return hr;
}
