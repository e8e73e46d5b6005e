// Writes an ASF file: header (file properties, one stream properties object per stream, header
// extension), a data object of fixed-size packets with one payload each, and on Close the final
// sizes, counts and durations. Video is stored as uncompressed DIB frames, audio as PCM.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <vector>

class CAsfFile
{
public:
    static const DWORD kPacketSize = 8192;

    struct Stream
    {
        WORD number;                  // 1 to 127
        bool video;
        std::vector<BYTE> format;     // WAVEFORMATEX (audio) or BITMAPINFOHEADER (video)
        LONG width, height;           // video only
        DWORD bitrate;
        // Running state.
        BYTE objectNumber;
        LONGLONG objects;
        LONGLONG bytes;
    };

    CAsfFile();
    ~CAsfFile();

    // Creates (overwrites) the file and writes the header with room for the final values.
    HRESULT Open(LPCWSTR path, const std::vector<Stream>& streams);
    // One media object (a frame, or a block of audio) of stream index, at time (100 ns).
    HRESULT Write(size_t index, const BYTE* data, DWORD size, LONGLONG time, LONGLONG duration, bool key);
    // Writes the final header values and closes the file.
    HRESULT Close();
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    LONGLONG Objects(size_t index) const { return m_streams[index].objects; }

private:
    void __BuildHeader(std::vector<BYTE>* out) const;
    HRESULT __Put(const void* p, DWORD n);

    HANDLE m_hFile;
    std::vector<Stream> m_streams;
    GUID m_fileId;
    LONGLONG m_packets;
    LONGLONG m_endTime;   // 100 ns, end of the last object
    DWORD m_dwHeaderBytes;
    std::vector<BYTE> m_packet;
};
