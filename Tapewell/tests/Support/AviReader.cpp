/*
 * Turns AVI and WAVE files into plain structs that tests can compare. ReadAvi steps over the
 * top-level RIFF parts and hands each one to ParseList, which recurses into nested lists and adds
 * to a single AviFile, so streams and chunks gather in file order across the parts. It seeks
 * through the file with FileReader and loads the whole of it only on request, while ReadWave loads
 * everything first and parses in memory. Both walks rely on the same layout: a four-byte id, a
 * four-byte little-endian size, then data padded to an even length.
 */
#include "Tapewell/tests/Support/AviReader.h"

#include <stdio.h>
#include <string.h>

namespace TapewellTest
{

namespace
{

// Gives 0 when fewer than four bytes are left at o, so a caller sees an id that matches nothing
// instead of reading past the buffer.
DWORD Rd32(const std::vector<BYTE>& b, size_t o)
{
    return o + 4 <= b.size() ? (DWORD)b[o] | ((DWORD)b[o + 1] << 8) | ((DWORD)b[o + 2] << 16) | ((DWORD)b[o + 3] << 24) : 0;
}

bool ReadAll(const std::wstring& path, std::vector<BYTE>* bytes)
{
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == NULL)
        return false;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    bytes->resize(size > 0 ? size : 0);
    // An empty file counts as a success with no bytes. A failed ftell gives -1, which got can
    // never equal, so the last line reports it as a failure.
    size_t got = size > 0 ? fread(bytes->data(), 1, size, f) : 0;
    fclose(f);
    return (long)got == size;
}

// Reads parts of a file by offset.
struct FileReader
{
    FILE* f = NULL;
    ULONGLONG size = 0;
    // Closes the file on every way out of ReadAvi, the early error returns included.
    ~FileReader()
    {
        if (f)
            fclose(f);
    }
    bool Open(const std::wstring& path)
    {
        f = _wfopen(path.c_str(), L"rb");
        if (f == NULL)
            return false;
        // The 64-bit seek and tell are needed because long has 32 bits on Windows, and a recording
        // may pass 2 GB.
        _fseeki64(f, 0, SEEK_END);
        size = (ULONGLONG)_ftelli64(f);
        return true;
    }
    DWORD Rd32(ULONGLONG o)
    {
        BYTE b[4] = {};
        if (o + 4 > size || _fseeki64(f, (__int64)o, SEEK_SET) != 0 || fread(b, 1, 4, f) != 4)
            return 0;
        return (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
    }
    // All or nothing: a failed seek or a short read gives an empty vector, never a partly filled
    // one. ParseList has checked that the n bytes lie inside the enclosing list before it calls
    // this.
    std::vector<BYTE> Bytes(ULONGLONG o, DWORD n)
    {
        std::vector<BYTE> v(n);
        if (n && (_fseeki64(f, (__int64)o, SEEK_SET) != 0 || fread(v.data(), 1, n, f) != n))
            v.clear();
        return v;
    }
};

int StreamOfChunk(FOURCC id)
{
    // The first character of a chunk id sits in the lowest byte. "01wb" gives stream 1, while
    // "ix00" gives -1 because 'i' is no digit.
    const char c0 = (char)(id & 0xFF), c1 = (char)((id >> 8) & 0xFF);
    if (c0 < '0' || c0 > '9' || c1 < '0' || c1 > '9')
        return -1;
    return (c0 - '0') * 10 + (c1 - '0');
}

// Walks the chunks in [begin, end); listType is the type of the list that holds them. A 'strl'
// list appends a new stream, and the 'strh' and 'strf' chunks met after it fill streams->back(),
// so the walk must keep file order.
void ParseList(FileReader& r, AviFile* avi, ULONGLONG begin, ULONGLONG end, FOURCC listType,
               std::vector<AviStream>* streams)
{
    ULONGLONG o = begin;
    while (o + 8 <= end) {
        const FOURCC id = r.Rd32(o);
        const DWORD size = r.Rd32(o + 4);
        const ULONGLONG data = o + 8;
        // A chunk that claims to reach past its list ends the walk at this level; whatever was
        // gathered before it is kept.
        if (data + size > end)
            break;
        if (id == mmioFOURCC('L', 'I', 'S', 'T') && size >= 4) {
            const FOURCC sub = r.Rd32(data);
            if (sub == mmioFOURCC('s', 't', 'r', 'l'))
                streams->push_back(AviStream());
            // The list's data opens with its four-byte type, so its chunks start at data + 4.
            ParseList(r, avi, data + 4, data + size, sub, streams);
        } else if (id == mmioFOURCC('a', 'v', 'i', 'h') && size >= 40) {
            // The size test covers the last field read here: the height at offset 36 plus its four
            // bytes makes 40. The 'strh' branch is guarded likewise, with 32 + 4 = 36.
            avi->totalFrames = r.Rd32(data + 16);
            avi->width = r.Rd32(data + 32);
            avi->height = r.Rd32(data + 36);
        } else if (id == mmioFOURCC('s', 't', 'r', 'h') && size >= 36 && !streams->empty()) {
            AviStream& s = streams->back();
            s.type = r.Rd32(data);
            s.handler = r.Rd32(data + 4);
            s.scale = r.Rd32(data + 20);
            s.rate = r.Rd32(data + 24);
            s.length = r.Rd32(data + 32);
        } else if (id == mmioFOURCC('s', 't', 'r', 'f') && !streams->empty()) {
            streams->back().format = r.Bytes(data, size);
        } else if (listType == mmioFOURCC('m', 'o', 'v', 'i')) {
            const int stream = StreamOfChunk(id);
            if (stream >= 0) {
                AviChunk c;
                c.stream = stream;
                c.offset = (DWORD)data;
                c.size = size;
                avi->chunks.push_back(c);
            }
        }
        // Odd sizes are followed by a pad byte that the size leaves out: data at 100 with size 5
        // puts the next chunk at 106.
        o = data + size + (size & 1);
    }
}

} // namespace

std::vector<AviChunk> AviFile::StreamChunks(int stream, bool nonEmpty) const
{
    std::vector<AviChunk> out;
    for (const AviChunk& c : chunks)
        if (c.stream == stream && (!nonEmpty || c.size > 0))
            out.push_back(c);
    return out;
}

bool ReadAvi(const std::wstring& path, AviFile* avi, std::string* error, bool loadBytes)
{
    *avi = AviFile();
    FileReader r;
    if (!r.Open(path)) {
        *error = "cannot read the file";
        return false;
    }
    ULONGLONG o = 0;
    bool any = false;
    while (o + 12 <= r.size) {
        const FOURCC id = r.Rd32(o);
        const DWORD size = r.Rd32(o + 4);
        const FOURCC type = r.Rd32(o + 8);
        if (id != mmioFOURCC('R', 'I', 'F', 'F') || (type != mmioFOURCC('A', 'V', 'I', ' ') && type != mmioFOURCC('A', 'V', 'I', 'X'))) {
            // Only the first part must be a RIFF AVI part. Once one has been parsed, foreign bytes
            // behind it just end the walk.
            if (!any) {
                *error = "not a RIFF AVI file";
                return false;
            }
            break;
        }
        ULONGLONG end = o + 8 + size;
        // A part cut short by the end of the file is parsed as far as it goes.
        if (end > r.size)
            end = r.size;
        ParseList(r, avi, o + 12, end, type, &avi->streams);
        any = true;
        o = o + 8 + size + (size & 1);
    }
    if (avi->streams.empty()) {
        *error = "no stream headers";
        return false;
    }
    if (loadBytes && !ReadAll(path, &avi->bytes)) {
        *error = "cannot read the file whole";
        return false;
    }
    return true;
}

bool ReadWave(const std::wstring& path, std::vector<BYTE>* format, std::vector<BYTE>* data, std::string* error)
{
    std::vector<BYTE> b;
    if (!ReadAll(path, &b)) {
        *error = "cannot read the file";
        return false;
    }
    if (b.size() < 12 || Rd32(b, 0) != mmioFOURCC('R', 'I', 'F', 'F') || Rd32(b, 8) != mmioFOURCC('W', 'A', 'V', 'E')) {
        *error = "not a RIFF WAVE file";
        return false;
    }
    size_t o = 12;
    bool haveFormat = false, haveData = false;
    while (o + 8 <= b.size()) {
        const FOURCC id = Rd32(b, o);
        DWORD size = Rd32(b, o + 4);
        // A size that runs past the end is cut to what is there: in a file of 1000 bytes, a chunk
        // at 36 that claims 5000 gets 1000 - 36 - 8 = 956.
        if (o + 8 + size > b.size())
            size = (DWORD)(b.size() - o - 8);
        if (id == mmioFOURCC('f', 'm', 't', ' ')) {
            format->assign(b.begin() + o + 8, b.begin() + o + 8 + size);
            haveFormat = true;
        } else if (id == mmioFOURCC('d', 'a', 't', 'a')) {
            data->assign(b.begin() + o + 8, b.begin() + o + 8 + size);
            haveData = true;
        }
        o += 8 + size + (size & 1);
    }
    if (!haveFormat || !haveData) {
        *error = "no fmt or data chunk";
        return false;
    }
    return true;
}

} // namespace TapewellTest
