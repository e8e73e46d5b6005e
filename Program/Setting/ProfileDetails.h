// What the recording side keeps of one Windows Media profile: its names, its first audio
// stream and its video streams, as owned copies.
#pragma once

#include <windows.h>
#include <wmsdkidl.h>

struct STREAM_INFO
{
    WCHAR* pwszCodecName;
    DWORD dwStreamNumber;
    WCHAR* pwszStreamName;
    WCHAR* pwszConnectionName;
    DWORD dwBitrate;
    DWORD dwBufferWindow;
    WM_MEDIA_TYPE* pMediaType;
    DWORD dwWord7;    // audio: samples per second; video: width
    DWORD dwWord8;    // audio: channels; video: height
    DWORD dwFrameRate;
    DWORD dwQuality;
    DWORD dwKeyFrameSpacing;   // seconds
};

struct PROFILE_DETAILS
{
    DWORD dwReserved1;
    DWORD dwReserved2;
    WCHAR* pwszName;
    WCHAR* pwszDescription;
    IWMProfile* pProfile;
    DWORD dwStreamCount;
    STREAM_INFO* pAudio;
    WORD wVideoCount;
    STREAM_INFO* pVideo;
    WCHAR* pwszFilePath;
};

// A copy of the text on the heap (NULL for NULL); freed with delete[].
WCHAR* DupProfileText(LPCWSTR text);
// A one-block copy of a media type and its format; freed with delete[] of the block.
WM_MEDIA_TYPE* DupWmMediaType(const WM_MEDIA_TYPE* src);
// Deep copy of one stream record into dst (zeroed first); FALSE when memory runs out.
BOOL CopyStreamInfo(STREAM_INFO* dst, const STREAM_INFO* src);
void FreeStreamInfo(STREAM_INFO* info);
// Frees everything a record owns (not the record itself).
void FreeProfileDetails(PROFILE_DETAILS* details);
