/*
 * Turns an audio format tag or a video FourCC into a codec name. The first lookup walks the codecs
 * of the given profile manager, takes each one's key from its first format and overwrites the
 * names of matching table entries. Later lookups just search the table, whatever manager they
 * pass. Entries are not added, so a codec outside the table stays unknown.
 */
#include "Program/Setting/CodecNames.h"

#include <string>
#include <vector>
#include <strmif.h>
#include <uuids.h>
#include <amvideo.h>

#include "Platform/Com/ComPtr.h"

namespace {

struct CodecName
{
    // Part of the key, as tags and FourCCs are separate number spaces.
    bool bAudio;
    DWORD dwKey;   // format tag or FourCC
    std::wstring name;
};

std::vector<CodecName> g_names = {
    {true, 0x161, L"Windows Media Audio V7"},
    {true, 0x130, L"ACELP.net"},
    {false, MAKEFOURCC('M', 'P', '4', '3'), L"Windows Media MPEG-4 Video V3"},
    {false, MAKEFOURCC('M', 'P', '4', 'S'), L"ISO MPEG-4 Video V1"},
    {false, MAKEFOURCC('W', 'M', 'V', '1'), L"Windows Media Video V7"},
    {false, MAKEFOURCC('W', 'M', 'V', '2'), L"Windows Media Video V8"},
    {false, MAKEFOURCC('W', 'M', 'V', '3'), L"Windows Media Video V9"},
    {false, MAKEFOURCC('M', 'S', 'S', '1'), L"Windows Media Screen V7"},
};

// The key (tag or FourCC) of a codec's first format.
bool __FormatKey(IWMCodecInfo* pInfo, REFGUID type, DWORD codec, DWORD* key)
{
    CComPtr<IWMStreamConfig> config;
    if (FAILED(pInfo->GetCodecFormat(type, codec, 0, &config)) || !config)
        return false;
    CComPtr<IWMMediaProps> props;
    if (FAILED(config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props))))
        return false;
    DWORD cb = 0;
    // The first call asks for the size only; the second fills a buffer of that size.
    if (FAILED(props->GetMediaType(NULL, &cb)) || cb < sizeof(WM_MEDIA_TYPE))
        return false;
    std::vector<BYTE> block(cb);
    WM_MEDIA_TYPE* mt = reinterpret_cast<WM_MEDIA_TYPE*>(block.data());
    if (FAILED(props->GetMediaType(mt, &cb)) || !mt->pbFormat)
        return false;
    // The format type and size are checked before the cast, since pbFormat can point to other
    // structures.
    if (type == MEDIATYPE_Audio && mt->formattype == FORMAT_WaveFormatEx && mt->cbFormat >= sizeof(WAVEFORMATEX)) {
        *key = reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat)->wFormatTag;
        return true;
    }
    if (type == MEDIATYPE_Video && mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        *key = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader.biCompression;
        return true;
    }
    return false;
}

void __Fill(IWMProfileManager* pManager)
{
    // Without a manager the built-in names stay.
    if (!pManager)
        return;
    CComPtr<IWMProfileManager2> manager2;
    if (SUCCEEDED(pManager->QueryInterface(IID_IWMProfileManager2, reinterpret_cast<void**>(&manager2)))) {
        WMT_VERSION version = WMT_VER_4_0;
        if (SUCCEEDED(manager2->GetSystemProfileVersion(&version)) && version < WMT_VER_4_0)
            manager2->SetSystemProfileVersion(WMT_VER_7_0);
    }
    CComPtr<IWMCodecInfo2> info;
    if (FAILED(pManager->QueryInterface(IID_IWMCodecInfo2, reinterpret_cast<void**>(&info))))
        return;
    const GUID* types[] = {&MEDIATYPE_Audio, &MEDIATYPE_Video};
    for (const GUID* type : types) {
        DWORD count = 0;
        // A failure for audio still lets the video codecs be read.
        if (FAILED(info->GetCodecInfoCount(*type, &count)))
            continue;
        for (DWORD codec = 0; codec < count; ++codec) {
            DWORD key = 0, cch = 0;
            // A NULL buffer asks for the name's length.
            if (!__FormatKey(info, *type, codec, &key) || FAILED(info->GetCodecName(*type, codec, NULL, &cch)) || cch == 0)
                continue;
            std::wstring name(cch, L'\0');
            if (FAILED(info->GetCodecName(*type, codec, &name[0], &cch)))
                continue;
            // Cuts the terminator that the length includes: "ACELP.net" is reported as 10 and ends
            // up as 9 characters.
            name.resize(wcslen(name.c_str()));
            // An empty name leaves the entry alone; if two codecs share a key, the later one wins.
            for (CodecName& entry : g_names)
                if (entry.bAudio == (*type == MEDIATYPE_Audio) && entry.dwKey == key && !name.empty())
                    entry.name = name;
        }
    }
}

LPCWSTR __Lookup(IWMProfileManager* pManager, bool audio, DWORD key)
{
    // The names do not change after this, so the pointers returned below stay valid.
    static const bool s_filled = (__Fill(pManager), true);   // once per process, thread-safe
    (void)s_filled;
    for (const CodecName& entry : g_names)
        if (entry.bAudio == audio && entry.dwKey == key)
            return entry.name.c_str();
    return NULL;
}

}  // namespace

LPCWSTR GetAudioCodecName(IWMProfileManager* pManager, WORD wFormatTag)
{
    return __Lookup(pManager, true, wFormatTag);
}

LPCWSTR GetVideoCodecName(IWMProfileManager* pManager, DWORD dwFourCC)
{
    LPCWSTR name = __Lookup(pManager, false, dwFourCC);
    return name ? name : L"Windows Media Technology";
}
