/*
 * Shows and edits the dump filter's settings through ITapewell, on a property page and a
 * three-page sheet for the format details. The filter holds the settings: a store reads the whole
 * RecordProfile, changes some fields and sets it back, so the other fields survive. OnConnect must
 * come before a setting can be read or stored, since it obtains the interface pointer. The main
 * page stores on Apply, but a chosen preset and the sheet's OK button reach the filter at once.
 * m_bInitializing is raised while filter values are loaded into the controls, so that
 * OnReceiveMessage ignores the notifications this causes.
 */
#include "Tapewell/TapewellPropertyPage.h"

#include <commctrl.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "Tapewell/PropertyPageIds.h"

namespace {

// The DirectShow DV encoder's codes.
enum
{
    DV_NTSC = 2000, DV_PAL = 2001,
    DV_DVSD = 2007, DV_DVHD = 2008, DV_DVSL = 2009,
    DV_720x480 = 2012, DV_360x240 = 2013, DV_180x120 = 2014, DV_88x60 = 2015,
};

// One combo box line. The value travels as the line's item data, so selecting and reading go by
// value and the tables can be reordered freely.
struct Entry
{
    const wchar_t* text;
    int value;
};

const Entry kPolicies[] = {
    { L"Block Stream", TPWD_BLOCK },
    { L"By-pass Stream", TPWD_SEND },
    { L"Time-elapsed by-pass Stream", TPWD_INTERVAL_SEND },
};
const Entry kMpegVideo[] = {
    { L"MPEG 1", 3 }, { L"VCD", 4 }, { L"MPEG 2", 5 }, { L"DVD", 6 }, { L"SVCD", 7 }, { L"MPEG 4", 8 }, { L"H.264", 9 },
};
const Entry kMpegAudio[] = {
    { L"MPEG 1", 3 }, { L"Linear PCM", 4 }, { L"Dolby Digital", 5 }, { L"AAC", 6 }, { L"PSP AAC", 7 }, { L"BD LPCM", 8 },
};
const Entry kDvVideoFormat[] = { { L"NTSC", DV_NTSC }, { L"PAL", DV_PAL } };
const Entry kDvFormat[] = { { L"DVSD", DV_DVSD }, { L"DVHD", DV_DVHD }, { L"DVSL", DV_DVSL } };
const Entry kDvResolution[] = {
    { L"720x480", DV_720x480 }, { L"360x240", DV_360x240 }, { L"180x120", DV_180x120 }, { L"88x60", DV_88x60 },
};

// These texts are also the keys that MakePredefinedProfile compares, so a renamed or added entry
// needs the same change there; an unknown name leaves the profile as it is.
const wchar_t* const kVideoSets[] = { L"WMV 640x480", L"MPEG DVD LP", L"MPEG HD 1440x1080", L"AVI", L"MPEG PDV", L"DV AVI" };
const wchar_t* const kAudioSets[] = { L"WMA", L"WAV", L"Audio-only AVI" };

// Attaches each value to the index that CB_ADDSTRING returns, not to the loop position, because a
// sorting combo box may insert the text elsewhere. A negative result means that the text was not
// added, so no data is set.
template <size_t N>
void FillCombo(HWND combo, const Entry (&entries)[N])
{
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const Entry& e : entries) {
        LRESULT i = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text));
        if (i >= 0)
            SendMessageW(combo, CB_SETITEMDATA, i, e.value);
    }
}

// Selects the entry whose item data is value (nothing when none has it).
void SelectByData(HWND combo, int value)
{
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) == value) {
            SendMessageW(combo, CB_SETCURSEL, i, 0);
            return;
        }
    // Index -1 clears the selection. SelectedData then returns its fallback, which lets the Read
    // functions keep a value that the combo box cannot show.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The selected entry's item data; fallback when nothing is selected.
int SelectedData(HWND combo, int fallback)
{
    const LRESULT i = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR)
        return fallback;
    return static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
}

void SetInt(HWND dialog, int id, long long value)
{
    WCHAR text[32];
    swprintf(text, 32, L"%lld", value);
    SetDlgItemTextW(dialog, id, text);
}

// Empty text, or text that does not start with a number, gives 0. Characters after the digits are
// ignored, so "640 px" gives 640.
long long GetInt(HWND dialog, int id)
{
    WCHAR text[64] = L"";
    GetDlgItemTextW(dialog, id, text, 64);
    return _wtoi64(text);
}

void SetHex(HWND dialog, int id, DWORD value)
{
    WCHAR text[32];
    swprintf(text, 32, L"0x%08X", static_cast<unsigned>(value));
    SetDlgItemTextW(dialog, id, text);
}

DWORD GetHex(HWND dialog, int id)
{
    WCHAR text[64] = L"";
    GetDlgItemTextW(dialog, id, text, 64);
    // Base 0 lets the prefix choose the number system: "0x10" is 16, "010" is 8 and "10" is 10.
    // SetHex writes the 0x prefix, so an untouched field reads back as the same value.
    return static_cast<DWORD>(wcstoul(text, NULL, 0));
}

void SetCheck(HWND dialog, int id, BOOL on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

BOOL GetCheck(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// ---- the "Format Dependent Settings" sheet ----

enum { SHEET_WMV = 0, SHEET_MPEG = 1, SHEET_DVAVI = 2 };

// Shared by the three sheet pages. It lives on the stack of __OpenFormatSheet and borrows the
// filter pointer without a reference of its own.
struct SheetState
{
    ITapewell* filter;
    int lastActive;   // the page left last (-1: none yet)
};

// Tells the common dialog procedure which page it serves. The kind selects the Show and Read
// functions and also indexes kPageNames, so that table must keep the order of the SHEET_
// constants.
struct SheetPage
{
    SheetState* state;
    int kind;
};

const char* const kPageNames[] = { "WMV", "MPG", "DVAVI" };

void Trace(int kind, const char* what)
{
    char line[64];
    snprintf(line, sizeof(line), "%s %s\n", kPageNames[kind], what);
    OutputDebugStringA(line);
}

void ShowWmv(HWND d, const RecordProfile& p)
{
    SetInt(d, IDC_WMV_VBITRATE, p.dwVBitrate);
    SetInt(d, IDC_WMV_VFRAMERATE, p.dwVFrameRate);
    SetInt(d, IDC_WMV_VQUALITY, p.dwVQualityLevel);
    SetInt(d, IDC_WMV_ABITRATE, p.dwABitrate);
    SetInt(d, IDC_WMV_ASAMPLERATE, p.dwASampleRate);
    SetInt(d, IDC_WMV_ACHANNELS, p.dwAChannels);
    WCHAR path[260];
    // Works on a local copy so that its last character can be forced to zero, whatever the
    // profile's array holds. The limit of 259 characters leaves room for the terminator when
    // ReadWmv fetches the text into 260.
    memcpy(path, p.szCustomProfilePath, sizeof(path));
    path[259] = L'\0';
    SendDlgItemMessageW(d, IDC_WMV_PROFILE, EM_LIMITTEXT, 259, 0);
    SetDlgItemTextW(d, IDC_WMV_PROFILE, path);
}

void ReadWmv(HWND d, RecordProfile* p)
{
    p->dwVBitrate = static_cast<DWORD>(GetInt(d, IDC_WMV_VBITRATE));
    p->dwVFrameRate = static_cast<DWORD>(GetInt(d, IDC_WMV_VFRAMERATE));
    p->dwVQualityLevel = static_cast<DWORD>(GetInt(d, IDC_WMV_VQUALITY));
    p->dwABitrate = static_cast<DWORD>(GetInt(d, IDC_WMV_ABITRATE));
    p->dwASampleRate = static_cast<DWORD>(GetInt(d, IDC_WMV_ASAMPLERATE));
    p->dwAChannels = static_cast<DWORD>(GetInt(d, IDC_WMV_ACHANNELS));
    // Cleared first so that nothing of a longer old path remains behind the terminator of a
    // shorter new one.
    ZeroMemory(p->szCustomProfilePath, sizeof(p->szCustomProfilePath));
    GetDlgItemTextW(d, IDC_WMV_PROFILE, p->szCustomProfilePath, 260);
}

void ShowMpeg(HWND d, const RecordProfile& p)
{
    // The lists are filled before a value is selected, because filling empties the box and drops
    // its selection.
    FillCombo(GetDlgItem(d, IDC_MPG_VIDEOTYPE), kMpegVideo);
    FillCombo(GetDlgItem(d, IDC_MPG_AUDIOTYPE), kMpegAudio);
    SelectByData(GetDlgItem(d, IDC_MPG_VIDEOTYPE), p.VideoType);
    SelectByData(GetDlgItem(d, IDC_MPG_AUDIOTYPE), p.AudioType);
    SetInt(d, IDC_MPG_VBITRATE, p.nVBitrate);
    SetInt(d, IDC_MPG_VQUALITY, p.nVQualityLevel);
    WCHAR rate[32];
    // %g prints six significant digits, so the float nearest to 29.97 shows as 29.97, where %f
    // would show 29.969999.
    swprintf(rate, 32, L"%g", static_cast<double>(p.fVFrameRate));
    SetDlgItemTextW(d, IDC_MPG_VFRAMERATE, rate);
    char pattern[260];
    memcpy(pattern, p.szVPattern, sizeof(pattern));
    pattern[259] = '\0';
    SetDlgItemTextA(d, IDC_MPG_PATTERN, pattern);
    SendDlgItemMessageW(d, IDC_MPG_PATTERN, EM_LIMITTEXT, 259, 0);
    SetInt(d, IDC_MPG_PREPROCESSING, p.nVPreProcessing);
    SetInt(d, IDC_MPG_RESIZE, p.nVResize);
    SetCheck(d, IDC_MPG_FLIP, p.bFlipVideo);
    SetInt(d, IDC_MPG_SPEEDQUALITY, p.nSpeedQualityIndicator);
    SetCheck(d, IDC_MPG_DEINTERLACE, p.bDeinterlace);
    SetInt(d, IDC_MPG_VMINBITRATE, p.nVMinBitRate);
    SetInt(d, IDC_MPG_VMAXBITRATE, p.nVMaxBitRate);
    SetCheck(d, IDC_MPG_DYNAMICGOP, p.bEnableDynamicGOP);
    SetInt(d, IDC_MPG_PROFILELEVEL, p.nProfileLevel);
    SetInt(d, IDC_MPG_ALAYER, p.nALayer);
    SetInt(d, IDC_MPG_AMODE, p.nAMode);
    SetInt(d, IDC_MPG_ABITRATE, p.nABitrate);
    SetInt(d, IDC_MPG_ASAMPLERATE, p.nASampleRate);
    SetCheck(d, IDC_MPG_ACRC, p.bACRC);
    SetCheck(d, IDC_MPG_ACOPYRIGHT, p.bACopyRight);
    SetCheck(d, IDC_MPG_AORIGINAL, p.bAOriginal);
    SetInt(d, IDC_MPG_ABITSPERSAMPLE, p.nABitsPerSample);
    SetInt(d, IDC_MPG_ACHANNELS, p.nAChannels);
}

void ReadMpeg(HWND d, RecordProfile* p)
{
    // The present value is the fallback. The video list covers 3 to 9, so a profile with a type
    // outside that range shows no selection and keeps its type unless the user picks one.
    p->VideoType = SelectedData(GetDlgItem(d, IDC_MPG_VIDEOTYPE), p->VideoType);
    p->AudioType = SelectedData(GetDlgItem(d, IDC_MPG_AUDIOTYPE), p->AudioType);
    p->nVBitrate = static_cast<int>(GetInt(d, IDC_MPG_VBITRATE));
    p->nVQualityLevel = static_cast<int>(GetInt(d, IDC_MPG_VQUALITY));
    WCHAR rate[64] = L"";
    GetDlgItemTextW(d, IDC_MPG_VFRAMERATE, rate, 64);
    p->fVFrameRate = static_cast<float>(_wtof(rate));
    ZeroMemory(p->szVPattern, sizeof(p->szVPattern));
    GetDlgItemTextA(d, IDC_MPG_PATTERN, p->szVPattern, 260);
    p->nVPreProcessing = static_cast<int>(GetInt(d, IDC_MPG_PREPROCESSING));
    p->nVResize = static_cast<int>(GetInt(d, IDC_MPG_RESIZE));
    p->bFlipVideo = GetCheck(d, IDC_MPG_FLIP);
    p->nSpeedQualityIndicator = static_cast<int>(GetInt(d, IDC_MPG_SPEEDQUALITY));
    p->bDeinterlace = GetCheck(d, IDC_MPG_DEINTERLACE);
    p->nVMinBitRate = static_cast<int>(GetInt(d, IDC_MPG_VMINBITRATE));
    p->nVMaxBitRate = static_cast<int>(GetInt(d, IDC_MPG_VMAXBITRATE));
    p->bEnableDynamicGOP = GetCheck(d, IDC_MPG_DYNAMICGOP);
    p->nProfileLevel = static_cast<int>(GetInt(d, IDC_MPG_PROFILELEVEL));
    p->nALayer = static_cast<int>(GetInt(d, IDC_MPG_ALAYER));
    p->nAMode = static_cast<int>(GetInt(d, IDC_MPG_AMODE));
    p->nABitrate = static_cast<int>(GetInt(d, IDC_MPG_ABITRATE));
    p->nASampleRate = static_cast<int>(GetInt(d, IDC_MPG_ASAMPLERATE));
    p->bACRC = static_cast<BYTE>(GetCheck(d, IDC_MPG_ACRC));
    p->bACopyRight = static_cast<BYTE>(GetCheck(d, IDC_MPG_ACOPYRIGHT));
    p->bAOriginal = static_cast<BYTE>(GetCheck(d, IDC_MPG_AORIGINAL));
    p->nABitsPerSample = static_cast<int>(GetInt(d, IDC_MPG_ABITSPERSAMPLE));
    p->nAChannels = static_cast<int>(GetInt(d, IDC_MPG_ACHANNELS));
}

void ShowDv(HWND d, const RecordProfile& p)
{
    FillCombo(GetDlgItem(d, IDC_DV_VIDEOFORMAT), kDvVideoFormat);
    FillCombo(GetDlgItem(d, IDC_DV_DVFORMAT), kDvFormat);
    FillCombo(GetDlgItem(d, IDC_DV_RESOLUTION), kDvResolution);
    SelectByData(GetDlgItem(d, IDC_DV_VIDEOFORMAT), p.nVideoFormat);
    SelectByData(GetDlgItem(d, IDC_DV_DVFORMAT), p.nDVFormat);
    SelectByData(GetDlgItem(d, IDC_DV_RESOLUTION), p.nResolution);
    SetCheck(d, IDC_DV_SPECIFY, p.bDVInfoPresent != 0);
    SetHex(d, IDC_DV_AAUXSRC, p.DVInfo.dwDVAAuxSrc);
    SetHex(d, IDC_DV_AAUXCTRL, p.DVInfo.dwDVAAuxCtl);
    SetHex(d, IDC_DV_AAUXSRC1, p.DVInfo.dwDVAAuxSrc1);
    SetHex(d, IDC_DV_AAUXCTRL1, p.DVInfo.dwDVAAuxCtl1);
    SetHex(d, IDC_DV_VAUXSRC, p.DVInfo.dwDVVAuxSrc);
    SetHex(d, IDC_DV_VAUXCTRL, p.DVInfo.dwDVVAuxCtl);
}

void ReadDv(HWND d, RecordProfile* p)
{
    p->nVideoFormat = SelectedData(GetDlgItem(d, IDC_DV_VIDEOFORMAT), p->nVideoFormat);
    p->nDVFormat = SelectedData(GetDlgItem(d, IDC_DV_DVFORMAT), p->nDVFormat);
    p->nResolution = SelectedData(GetDlgItem(d, IDC_DV_RESOLUTION), p->nResolution);
    // The check box says whether the profile carries DV information at all.
    if (GetCheck(d, IDC_DV_SPECIFY)) {
        p->bDVInfoPresent = 1;
        p->DVInfo.dwDVAAuxSrc = GetHex(d, IDC_DV_AAUXSRC);
        p->DVInfo.dwDVAAuxCtl = GetHex(d, IDC_DV_AAUXCTRL);
        p->DVInfo.dwDVAAuxSrc1 = GetHex(d, IDC_DV_AAUXSRC1);
        p->DVInfo.dwDVAAuxCtl1 = GetHex(d, IDC_DV_AAUXCTRL1);
        p->DVInfo.dwDVVAuxSrc = GetHex(d, IDC_DV_VAUXSRC);
        p->DVInfo.dwDVVAuxCtl = GetHex(d, IDC_DV_VAUXCTRL);
    } else {
        // Clears the flag and leaves the DVInfo numbers in place, so they show again when the
        // sheet is next opened.
        p->bDVInfoPresent = 0;
    }
}

// Serves all three pages. WM_INITDIALOG ties the window to its SheetPage and shows the filter's
// profile. On OK, the page in view first gets PSN_KILLACTIVE, which records it as the page left
// last, and then PSN_APPLY goes to the pages that were created. The one recorded stores its
// fields. Example: the user views WMV, moves to MPG and presses OK; lastActive goes from 0 to 1,
// so WMV skips its PSN_APPLY and MPG writes.
INT_PTR CALLBACK SheetPageProc(HWND d, UINT msg, WPARAM, LPARAM lp)
{
    SheetPage* page = reinterpret_cast<SheetPage*>(GetWindowLongPtrW(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        page = reinterpret_cast<SheetPage*>(reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
        SetWindowLongPtrW(d, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
        RecordProfile profile;
        ZeroMemory(&profile, sizeof(profile));
        if (page->state->filter != NULL && SUCCEEDED(page->state->filter->GetProfile(&profile))) {
            if (page->kind == SHEET_WMV)
                ShowWmv(d, profile);
            else if (page->kind == SHEET_MPEG)
                ShowMpeg(d, profile);
            else
                ShowDv(d, profile);
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        // The pointer is stored by WM_INITDIALOG; a notification before that has no page to work
        // on.
        if (page == NULL)
            return FALSE;
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
        if (hdr->code == PSN_KILLACTIVE) {
            Trace(page->kind, "PSN_KILLACTIVE");
            page->state->lastActive = page->kind;
            // A result of FALSE permits the page change. A dialog procedure has to pass it through
            // DWLP_MSGRESULT, since its return value just says that the message was handled.
            SetWindowLongPtrW(d, DWLP_MSGRESULT, FALSE);
            return TRUE;
        }
        if (hdr->code == PSN_APPLY) {
            Trace(page->kind, "PSN_APPLY");
            // Without this test, each page opened during the session would write its fields and
            // could overwrite the user's choice with values of another format.
            if (page->state->lastActive == page->kind && page->state->filter != NULL) {
                RecordProfile profile;
                ZeroMemory(&profile, sizeof(profile));
                if (SUCCEEDED(page->state->filter->GetProfile(&profile))) {
                    if (page->kind == SHEET_WMV)
                        ReadWmv(d, &profile);
                    else if (page->kind == SHEET_MPEG)
                        ReadMpeg(d, &profile);
                    else
                        ReadDv(d, &profile);
                    page->state->filter->SetProfile(&profile);
                }
            }
            SetWindowLongPtrW(d, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

// The nothrow form of new returns NULL instead of throwing, so no C++ exception crosses into the
// COM caller and the failure is reported through phr.
CUnknown* CALLBACK CTapewellPropertyPage::CreateInstance(LPUNKNOWN owner, HRESULT* phr)
{
    CUnknown* page = new (std::nothrow) CTapewellPropertyPage(owner);
    if (page == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return page;
}

CTapewellPropertyPage::CTapewellPropertyPage(LPUNKNOWN owner)
    : CBasePropertyPage(TEXT("Norvane WMV Dumper Property Page"), owner, IDD_TAPEWELL_PAGE, IDS_TAPEWELL_PAGE_TITLE),
      m_pTapewell(NULL),
      m_bConnected(FALSE),
      m_bAudio(TRUE),
      m_bVideo(TRUE),
      m_bInitializing(FALSE),
      m_hPolicy(NULL),
      m_hPredefined(NULL)
{
}

CTapewellPropertyPage::~CTapewellPropertyPage()
{
    // Covers a page that is destroyed while still connected; OnDisconnect sets the pointer to
    // NULL, so the reference is not released twice.
    if (m_pTapewell != NULL)
        m_pTapewell->Release();
}

// The result doubles as the sheet's start index, so the SHEET_ constants must match the order of
// the pages in __OpenFormatSheet. A type that is neither DV AVI nor MPEG opens the WMV page.
int CTapewellPropertyPage::FormatStartPage(int videoType)
{
    if (videoType == RP_VIDEO_DVAVI)
        return SHEET_DVAVI;
    if (IsMpegVideoType(videoType))
        return SHEET_MPEG;
    return SHEET_WMV;
}

namespace {

// The MPEG-2 presets differ only in these numbers.
struct MpegPreset
{
    LPCWSTR name;
    int width;
    int height;
    int vBitrate;
    int speedQuality;
    BOOL deinterlace;
    int vMinBitrate;
    int vMaxBitrate;
    BOOL dynamicGop;
    int aBitrate;
    BYTE aCrc;
};

// The rows are filled by position, so a new field in MpegPreset needs a value at the same place in
// each row. The name must equal the entry in kVideoSets.
const MpegPreset kMpegPresets[] = {
    {L"MPEG DVD LP", 352, 240, 1750000, 3, 0, 1500000, 3500000, 1, 2048, 1},
    {L"MPEG HD 1440x1080", 1440, 1080, 25000000, 6, 0, 12000000, 28000000, 0, 0x8000, 1},
    {L"MPEG PDV", 640, 480, 4000000, 3, 1, 0, 0, 1, 2048, 0},
};

// Compares the whole name with case. The result points into the static table, so the caller must
// not free it; NULL means that the name is no MPEG preset.
const MpegPreset* FindMpegPreset(LPCWSTR name)
{
    for (const MpegPreset& preset : kMpegPresets) {
        if (wcscmp(name, preset.name) == 0)
            return &preset;
    }
    return NULL;
}

}  // namespace

// Turns a preset name into profile settings on top of what *p already holds. Fields that a branch
// does not set keep their values, so callers pass in a current profile. Width and height count for
// the AVI and audio file presets alone; the others bring their own size. For example, "MPEG PDV"
// with 1920 and 1080 passed in still gives 640x480, a bitrate of 4000000 and C:\test.mpg. An
// unknown name or a NULL argument returns FALSE and changes nothing.
BOOL CTapewellPropertyPage::MakePredefinedProfile(LPCWSTR name, int width, int height, RecordProfile* p)
{
    if (name == NULL || p == NULL)
        return FALSE;
    auto setPath = [p](LPCWSTR path) {
        ZeroMemory(p->wszOutputFileName, sizeof(p->wszOutputFileName));
        // Copies at most 259 characters into the cleared array, so a terminator remains even after
        // a path of full length.
        wcsncpy(p->wszOutputFileName, path, 259);
    };
    auto wmvNumbers = [p]() {
        p->dwVBitrate = 694000;
        p->dwVFrameRate = 30;
        p->dwVQualityLevel = 0;
        p->dwABitrate = 192240;
        p->dwASampleRate = 44100;
        p->dwAChannels = 2;
    };
    auto mpegCommon = [p]() {
        p->nVQualityLevel = 0;
        p->fVFrameRate = 29.97f;
        p->nVPreProcessing = 0;
        p->nVResize = 1;
        p->bFlipVideo = 0;
        p->nProfileLevel = 0;
        p->nALayer = 2;
        p->nAMode = 2;
        p->nASampleRate = 1;
        p->bACopyRight = 0;
        p->bAOriginal = 0;
        p->nABitsPerSample = 1;
        p->nAChannels = 2;
        strcpy(p->szVPattern, "BBIBBPBBPBBPBBP");
    };
    if (wcscmp(name, L"WMV 640x480") == 0 || wcscmp(name, L"WMA") == 0) {
        const bool audioOnly = wcscmp(name, L"WMA") == 0;
        // The clearing comes before the settings are written, so it cannot wipe any of them.
        ZeroMemory(p->variantBytes, sizeof(p->variantBytes));
        p->VideoType = audioOnly ? RP_VIDEO_NONE : RP_VIDEO_WMV;
        p->AudioType = RP_AUDIO_WMA;
        p->nOutputWidth = 640;
        p->nOutputHeight = 480;
        wmvNumbers();
        setPath(audioOnly ? L"C:\\test.wma" : L"C:\\test.wmv");
    } else if (const MpegPreset* preset = FindMpegPreset(name)) {
        ZeroMemory(p->variantBytes, sizeof(p->variantBytes));
        p->VideoType = RP_VIDEO_MPEG2;
        p->AudioType = RP_AUDIO_LPCM;
        p->nOutputWidth = preset->width;
        p->nOutputHeight = preset->height;
        setPath(L"C:\\test.mpg");
        mpegCommon();
        p->nVBitrate = preset->vBitrate;
        p->nSpeedQualityIndicator = preset->speedQuality;
        p->bDeinterlace = preset->deinterlace;
        p->nVMinBitRate = preset->vMinBitrate;
        p->nVMaxBitRate = preset->vMaxBitrate;
        p->bEnableDynamicGOP = preset->dynamicGop;
        p->nABitrate = preset->aBitrate;
        p->bACRC = preset->aCrc;
    } else if (wcscmp(name, L"AVI") == 0 || wcscmp(name, L"WAV") == 0 || wcscmp(name, L"Audio-only AVI") == 0) {
        // This branch has no encoder numbers to set: it leaves variantBytes alone and takes the
        // size from the caller. Of its three names, "AVI" alone records video; "WAV" and
        // "Audio-only AVI" differ in audio type and file extension.
        const bool wav = wcscmp(name, L"WAV") == 0;
        p->VideoType = wcscmp(name, L"AVI") == 0 ? RP_VIDEO_AVI : RP_VIDEO_NONE;
        p->AudioType = wav ? RP_AUDIO_WAV : RP_AUDIO_AVI_PCM;
        p->nOutputWidth = width;
        p->nOutputHeight = height;
        setPath(wav ? L"C:\\test.wav" : L"C:\\test.avi");
    } else if (wcscmp(name, L"DV AVI") == 0) {
        ZeroMemory(p->variantBytes, sizeof(p->variantBytes));
        p->VideoType = RP_VIDEO_DVAVI;
        p->AudioType = RP_AUDIO_AVI_PCM;
        p->nOutputWidth = 720;
        p->nOutputHeight = 480;
        setPath(L"C:\\test.avi");
        p->nVideoFormat = DV_NTSC;
        p->nDVFormat = DV_DVSD;
        p->nResolution = DV_720x480;
        p->bDVInfoPresent = 0;
    } else {
        return FALSE;
    }
    return TRUE;
}

// Keeps the reference that QueryInterface returns and releases the previous one after that, so
// connecting again to the same object never drops its last reference in between. When the object
// lacks ITapewell, an existing connection stays as it was.
HRESULT CTapewellPropertyPage::OnConnect(IUnknown* object)
{
    if (object == NULL)
        return E_POINTER;
    ITapewell* tapewell = NULL;
    if (FAILED(object->QueryInterface(IID_ITapewell, reinterpret_cast<void**>(&tapewell))) || tapewell == NULL)
        return E_NOINTERFACE;
    if (m_pTapewell != NULL)
        m_pTapewell->Release();
    m_pTapewell = tapewell;
    m_bConnected = TRUE;
    return S_OK;
}

// Gives the reference back and clears the pointer, which the other methods test before they use
// the filter. A second call finds NULL and returns E_UNEXPECTED.
HRESULT CTapewellPropertyPage::OnDisconnect()
{
    if (m_pTapewell == NULL)
        return E_UNEXPECTED;
    m_pTapewell->Release();
    m_pTapewell = NULL;
    m_bConnected = FALSE;
    return S_OK;
}

HRESULT CTapewellPropertyPage::OnActivate()
{
    return S_OK;
}

HRESULT CTapewellPropertyPage::OnDeactivate()
{
    return S_OK;
}

// Writing to an edit field raises a change notification, so callers hold m_bInitializing;
// otherwise merely showing values would mark the page as changed. A getter that fails leaves its
// fields untouched.
void CTapewellPropertyPage::__ShowProfile()
{
    if (m_pTapewell == NULL)
        return;
    LONGLONG interval = 0;
    if (SUCCEEDED(m_pTapewell->GetInterval(&interval)))
        SetInt(m_hwnd, IDC_TPW_INTERVAL, interval);
    RecordProfile profile;
    ZeroMemory(&profile, sizeof(profile));
    if (SUCCEEDED(m_pTapewell->GetProfile(&profile))) {
        SetInt(m_hwnd, IDC_TPW_WIDTH, profile.nOutputWidth);
        SetInt(m_hwnd, IDC_TPW_HEIGHT, profile.nOutputHeight);
        profile.wszOutputFileName[259] = L'\0';
        SetDlgItemTextW(m_hwnd, IDC_TPW_PATH, profile.wszOutputFileName);
    }
}

void CTapewellPropertyPage::__ShowRecFlags()
{
    DWORD flags = 0;
    if (m_pTapewell != NULL)
        m_pTapewell->GetRecFlags(&flags);
    // A value of exactly 2 (no audio) clears audio, exactly 8 (no video) clears video.
    m_bAudio = flags != TPWD_RECFLAG_NO_AUDIO;
    m_bVideo = flags != TPWD_RECFLAG_NO_VIDEO;
    SetCheck(m_hwnd, IDC_TPW_AUDIO, m_bAudio);
    SetCheck(m_hwnd, IDC_TPW_VIDEO, m_bVideo);
    __EnableStreamSwitches();
}

// Keeps at least one stream selected by locking the box that is the last one checked. Both boxes
// are enabled first, which lifts an earlier lock. Example: clearing video locks audio; checking
// video again frees both.
void CTapewellPropertyPage::__EnableStreamSwitches()
{
    EnableWindow(GetDlgItem(m_hwnd, IDC_TPW_AUDIO), TRUE);
    EnableWindow(GetDlgItem(m_hwnd, IDC_TPW_VIDEO), TRUE);
    if (m_bAudio && !m_bVideo)
        EnableWindow(GetDlgItem(m_hwnd, IDC_TPW_AUDIO), FALSE);
    if (m_bVideo && !m_bAudio)
        EnableWindow(GetDlgItem(m_hwnd, IDC_TPW_VIDEO), FALSE);
}

// Reloads the interval, size and path from the filter, so text typed there but not yet applied is
// replaced.
void CTapewellPropertyPage::__ReshowProfile()
{
    m_bInitializing = TRUE;
    __ShowProfile();
    m_bInitializing = FALSE;
}

void CTapewellPropertyPage::__SelectPolicy()
{
    DWORD policy = TPWD_BLOCK;
    if (m_pTapewell != NULL)
        m_pTapewell->GetDeliveryPolicy(&policy);
    SelectByData(m_hPolicy, static_cast<int>(policy));
}

void CTapewellPropertyPage::__FillPredefined()
{
    SendMessageW(m_hPredefined, CB_RESETCONTENT, 0, 0);
    if (m_bVideo) {
        for (const wchar_t* name : kVideoSets)
            SendMessageW(m_hPredefined, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    } else {
        for (const wchar_t* name : kAudioSets)
            SendMessageW(m_hPredefined, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // Selecting by message sends no CBN_SELCHANGE, so the first preset is displayed without being
    // applied to the filter.
    SendMessageW(m_hPredefined, CB_SETCURSEL, 0, 0);
}

// The order matters: the window handles are needed by __SelectPolicy and __FillPredefined, and
// __ShowRecFlags sets m_bVideo, which decides whether __FillPredefined lists the video or the
// audio presets.
void CTapewellPropertyPage::__InitDialog()
{
    m_bInitializing = TRUE;
    m_hPolicy = GetDlgItem(m_hwnd, IDC_TPW_POLICY);
    m_hPredefined = GetDlgItem(m_hwnd, IDC_TPW_PREDEFINED);
    SendDlgItemMessageW(m_hwnd, IDC_TPW_PATH, EM_LIMITTEXT, 259, 0);
    FillCombo(m_hPolicy, kPolicies);
    __SelectPolicy();
    __ShowProfile();
    __ShowRecFlags();
    __FillPredefined();
    m_bInitializing = FALSE;
}

// Changes just the page; the filter receives the new flags in OnApplyChanges. The preset list is
// rebuilt because it depends on the video box.
void CTapewellPropertyPage::__OnStreamSwitch()
{
    m_bAudio = GetCheck(m_hwnd, IDC_TPW_AUDIO);
    m_bVideo = GetCheck(m_hwnd, IDC_TPW_VIDEO);
    __EnableStreamSwitches();
    __FillPredefined();
}

// Applies the chosen preset to the filter immediately, without waiting for Apply. Width and height
// come from the edit fields as typed, so an AVI preset uses a size that has not been applied yet.
void CTapewellPropertyPage::__OnPredefined()
{
    if (m_pTapewell == NULL)
        return;
    const LRESULT index = SendMessageW(m_hPredefined, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return;
    WCHAR name[64] = L"";
    // CB_GETLBTEXT takes no buffer size, so the length is checked beforehand: 63 characters and
    // the terminator are the most that fit.
    if (SendMessageW(m_hPredefined, CB_GETLBTEXTLEN, index, 0) >= 64)
        return;
    SendMessageW(m_hPredefined, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name));
    RecordProfile profile;
    ZeroMemory(&profile, sizeof(profile));
    m_pTapewell->GetProfile(&profile);
    const int width = static_cast<int>(GetInt(m_hwnd, IDC_TPW_WIDTH));
    const int height = static_cast<int>(GetInt(m_hwnd, IDC_TPW_HEIGHT));
    if (!MakePredefinedProfile(name, width, height, &profile))
        return;
    m_pTapewell->SetProfile(&profile);
    __ReshowProfile();
}

// Runs the sheet modally. The page records and the shared state are locals whose addresses the
// dialogs keep, so a modeless sheet would need them to live longer than this call.
void CTapewellPropertyPage::__OpenFormatSheet()
{
    SheetState state = { m_pTapewell, -1 };
    SheetPage pages[3] = { { &state, SHEET_WMV }, { &state, SHEET_MPEG }, { &state, SHEET_DVAVI } };
    const int templates[3] = { IDD_TAPEWELL_WMV, IDD_TAPEWELL_MPEG, IDD_TAPEWELL_DVAVI };
    PROPSHEETPAGEW psp[3];
    for (int i = 0; i < 3; ++i) {
        ZeroMemory(&psp[i], sizeof(psp[i]));
        psp[i].dwSize = sizeof(PROPSHEETPAGEW);
        psp[i].dwFlags = PSP_DEFAULT;
        psp[i].hInstance = ResourceModule();
        psp[i].pszTemplate = MAKEINTRESOURCEW(templates[i]);
        psp[i].pfnDlgProc = &SheetPageProc;
        // Arrives in SheetPageProc with WM_INITDIALOG, where it is saved as the window's user
        // data.
        psp[i].lParam = reinterpret_cast<LPARAM>(&pages[i]);
    }
    RecordProfile profile;
    ZeroMemory(&profile, sizeof(profile));
    // Read just to choose the start page; each sheet page fetches its own copy of the profile.
    if (m_pTapewell != NULL)
        m_pTapewell->GetProfile(&profile);
    PROPSHEETHEADERW psh;
    ZeroMemory(&psh, sizeof(psh));
    psh.dwSize = sizeof(psh);
    // The first flag says that ppsp is an array of page structures, not of handles. The second
    // removes the Apply button, so storing happens when the user presses OK.
    psh.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    psh.hwndParent = m_hwnd;
    psh.hInstance = ResourceModule();
    psh.pszCaption = L"Format Dependent Settings";
    psh.nPages = 3;
    psh.nStartPage = static_cast<UINT>(FormatStartPage(profile.VideoType));
    psh.ppsp = psp;
    PropertySheetW(&psh);
    // What the sheet wrote shows on this page too.
    __ReshowProfile();
}

// Stores the interval, profile and stream flags before the policy, so that a policy switch finds
// the new settings in place. Afterwards the controls are loaded from the filter again and show
// what it really holds.
HRESULT CTapewellPropertyPage::OnApplyChanges()
{
    if (m_pTapewell == NULL)
        return E_UNEXPECTED;
    m_pTapewell->SetInterval(GetInt(m_hwnd, IDC_TPW_INTERVAL));

    RecordProfile profile;
    ZeroMemory(&profile, sizeof(profile));
    if (SUCCEEDED(m_pTapewell->GetProfile(&profile))) {
        profile.nOutputWidth = static_cast<int>(GetInt(m_hwnd, IDC_TPW_WIDTH));
        profile.nOutputHeight = static_cast<int>(GetInt(m_hwnd, IDC_TPW_HEIGHT));
        ZeroMemory(profile.wszOutputFileName, sizeof(profile.wszOutputFileName));
        GetDlgItemTextW(m_hwnd, IDC_TPW_PATH, profile.wszOutputFileName, 260);
        m_pTapewell->SetProfile(&profile);
    }

    DWORD flags = 0;
    // A locked box still reports its check mark, so the stream that cannot be cleared is not
    // mistaken for an unwanted one. With audio cleared and video checked, flags becomes 2.
    if (!GetCheck(m_hwnd, IDC_TPW_AUDIO))
        flags |= TPWD_RECFLAG_NO_AUDIO;
    if (!GetCheck(m_hwnd, IDC_TPW_VIDEO))
        flags |= TPWD_RECFLAG_NO_VIDEO;
    m_pTapewell->SetRecFlags(flags);
    m_bInitializing = TRUE;
    __ShowRecFlags();
    __FillPredefined();

    // Without a selection the result is -1, and the filter's present policy stays.
    const int policy = SelectedData(m_hPolicy, -1);
    if (policy >= 0)
        m_pTapewell->SetDeliveryPolicy(static_cast<DWORD>(policy));
    __SelectPolicy();
    __ShowProfile();
    m_bInitializing = FALSE;
    return S_OK;
}

INT_PTR CTapewellPropertyPage::OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        __InitDialog();
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        const int code = HIWORD(wp);
        // Notifications raised by the page's own loading end here; they neither mark the page as
        // changed nor start a handler.
        if (m_bInitializing)
            return TRUE;
        if (id != 1001)
            SetDirty(TRUE);
        if ((id == IDC_TPW_AUDIO || id == IDC_TPW_VIDEO) && code == BN_CLICKED)
            __OnStreamSwitch();
        else if (id == IDC_TPW_PREDEFINED && code == CBN_SELCHANGE)
            __OnPredefined();
        else if (id == IDC_TPW_FORMAT && code == BN_CLICKED)
            __OpenFormatSheet();
        return TRUE;
    }
    default:
        return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wp, lp);
    }
}
