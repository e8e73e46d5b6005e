#include "Tapewell/tests/Support/AviReader.h"

#include <stdio.h>
#include <string.h>

namespace TapewellTest
{

namespace
{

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
    size_t got = size > 0 ? fread(bytes->data(), 1, size, f) : 0;
    fclose(f);
    return (long)got == size;
}

int StreamOfChunk(FOURCC id)
{
    const char c0 = (char)(id & 0xFF), c1 = (char)((id >> 8) & 0xFF);
    if (c0 < '0' || c0 > '9' || c1 < '0' || c1 > '9')
        return -1;
    return (c0 - '0') * 10 + (c1 - '0');
}

void ParseList(AviFile* avi, size_t begin, size_t end, FOURCC listType, std::vector<AviStream>* streams)
{
    size_t o = begin;
    while (o + 8 <= end) {
        const FOURCC id = Rd32(avi->bytes, o);
        const DWORD size = Rd32(avi->bytes, o + 4);
        const size_t data = o + 8;
        if (data + size > end)
            break;
        if (id == mmioFOURCC('L', 'I', 'S', 'T') && size >= 4) {
            const FOURCC sub = Rd32(avi->bytes, data);
            if (sub == mmioFOURCC('s', 't', 'r', 'l'))
                streams->push_back(AviStream());
            ParseList(avi, data + 4, data + size, sub, streams);
        } else if (id == mmioFOURCC('a', 'v', 'i', 'h') && size >= 40) {
            avi->totalFrames = Rd32(avi->bytes, data + 16);
            avi->width = Rd32(avi->bytes, data + 32);
            avi->height = Rd32(avi->bytes, data + 36);
        } else if (id == mmioFOURCC('s', 't', 'r', 'h') && size >= 36 && !streams->empty()) {
            AviStream& s = streams->back();
            s.type = Rd32(avi->bytes, data);
            s.handler = Rd32(avi->bytes, data + 4);
            s.scale = Rd32(avi->bytes, data + 20);
            s.rate = Rd32(avi->bytes, data + 24);
            s.length = Rd32(avi->bytes, data + 32);
        } else if (id == mmioFOURCC('s', 't', 'r', 'f') && !streams->empty()) {
            streams->back().format.assign(avi->bytes.begin() + data, avi->bytes.begin() + data + size);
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

bool ReadAvi(const std::wstring& path, AviFile* avi, std::string* error)
{
    *avi = AviFile();
    if (!ReadAll(path, &avi->bytes)) {
        *error = "cannot read the file";
        return false;
    }
    size_t o = 0;
    bool any = false;
    while (o + 12 <= avi->bytes.size()) {
        const FOURCC id = Rd32(avi->bytes, o);
        const DWORD size = Rd32(avi->bytes, o + 4);
        const FOURCC type = Rd32(avi->bytes, o + 8);
        if (id != mmioFOURCC('R', 'I', 'F', 'F') || (type != mmioFOURCC('A', 'V', 'I', ' ') && type != mmioFOURCC('A', 'V', 'I', 'X'))) {
            if (!any) {
                *error = "not a RIFF AVI file";
                return false;
            }
            break;
        }
        size_t end = o + 8 + size;
        if (end > avi->bytes.size())
            end = avi->bytes.size();
        ParseList(avi, o + 12, end, type, &avi->streams);
        any = true;
        o = o + 8 + size + (size & 1);
    }
    if (avi->streams.empty()) {
        *error = "no stream headers";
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
