// A small reader of AVI files written by a multiplexer: stream headers and the data chunks
// of every 'movi' list (RIFF AVI and AVIX parts).
#pragma once

#include <windows.h>
#include <string>
#include <vector>

namespace TapewellTest
{

struct AviStream
{
    FOURCC type = 0;            // 'vids' or 'auds'
    FOURCC handler = 0;
    DWORD scale = 0, rate = 0, length = 0;
    std::vector<BYTE> format;   // strf
};

struct AviChunk
{
    int stream = -1;            // from the chunk id "NNxx"
    DWORD offset = 0;           // of the data in the file
    DWORD size = 0;
};

struct AviFile
{
    DWORD totalFrames = 0;      // avih
    DWORD width = 0, height = 0;
    std::vector<AviStream> streams;
    std::vector<AviChunk> chunks;
    std::vector<BYTE> bytes;    // the whole file

    // The chunks of one stream with data (empty "drop" chunks left out when nonEmpty).
    std::vector<AviChunk> StreamChunks(int stream, bool nonEmpty = true) const;
};

// Reads and parses the file; false with a reason when it is not a readable AVI. Without
// loadBytes only the headers and chunk positions are read (bytes stays empty).
bool ReadAvi(const std::wstring& path, AviFile* out, std::string* error, bool loadBytes = true);

// Reads a RIFF WAVE file: the format chunk and the data chunk.
bool ReadWave(const std::wstring& path, std::vector<BYTE>* format, std::vector<BYTE>* data, std::string* error);

} // namespace TapewellTest
