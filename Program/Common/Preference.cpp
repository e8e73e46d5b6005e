/*
 * Maps preference names to registry values through one constant table that gives the stored form,
 * hive, key and default for each name. Catalogue reads go through GetNumber or GetText, which look
 * the name up, build a short-lived value object for one read and otherwise use the table's
 * default. Text setters share that lookup, while flag and number setters write straight to the
 * current user's product key. Window corners, the detection rectangle and the video folder add
 * their own packing, parsing or computed default. Apart from the first-launch answer nothing is
 * cached, so a getter sees a new value at once.
 */
#include "Program/Common/Preference.h"

#include <stdio.h>
#include <wchar.h>

#include "Program/Common/PathAux.h"
#include "Program/Common/RegValue.h"

// ---- key paths ----

LPCWSTR GetProductKeyPath() { return L"Software\\Norvane\\Valdrex Glintor\\1.1"; }
LPCWSTR GetProductNameKeyPath() { return L"Software\\Norvane\\Valdrex Glintor\\1.1\\Product"; }
LPCWSTR GetBuildInfoKeyPath() { return L"Software\\Norvane\\Valdrex Glintor\\1.1\\BuildInfo"; }
LPCWSTR GetMakerKeyPath() { return L"Software\\Norvane"; }
LPCWSTR GetAppPathsKeyPath() { return L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths"; }
LPCWSTR GetRtcKeyPath() { return L"Software\\Microsoft\\RTC\\{A5B45060-354F-4097-A928-5125436C46F1}"; }
LPCWSTR GetMessengerKeyPath() { return L"Software\\Microsoft\\UCCPlatform\\WindowsLiveMessenger"; }
LPCWSTR GetSkypePluginKeyPath() { return L"Software\\Skype\\PluginManager"; }
LPCWSTR GetUserNameValueName() { return L"USERNAME"; }
LPCWSTR GetVirtualCameraFilterName() { return L"Valdrex Web Camera Filter"; }

// ---- the catalogue ----

namespace {

// The rows store the function itself, not its result, so there are no parentheses here; the key
// text is fetched when a value is read or written.
#define P GetProductKeyPath
// The row macros fix the user hive, the product key and an existing default; rows that need
// anything else are written out in full. The name must be a plain literal because L is pasted onto
// it.
#define FLAG(name, def, w) {L##name, E_PREF_FLAG, E_PREF_USER, P, TRUE, (DWORD)(def), NULL, w}
#define DWRD(name, def, w) {L##name, E_PREF_DWORD, E_PREF_USER, P, TRUE, (DWORD)(def), NULL, w}
// The trailing underscore keeps this apart from the TEXT macro of the Windows headers.
#define TEXT_(name, def, w) {L##name, E_PREF_STRING, E_PREF_USER, P, TRUE, 0, def, w}

// Names must be unique, since the lookup stops at the first match, and may not be NULL, since each
// is passed to wcscmp. Negative defaults survive only as their bit pattern: -1 for TimeStampFont
// is held as 0xFFFFFFFF and must be cast back to a signed type by its reader.
const PrefInfo kPrefs[] = {
    {L"StandaloneTopLeft", E_PREF_DWORD, E_PREF_USER, P, FALSE, 0, NULL, TRUE},
    {L"IM_TopLeft", E_PREF_DWORD, E_PREF_USER, P, FALSE, 0, NULL, TRUE},
    FLAG("ShowAnimationSplash", 1, FALSE),
    FLAG("IsFirstLaunchVistelle", 1, TRUE),
    TEXT_("CaptureDevice", L"", TRUE),
    TEXT_("CaptureDeviceMonikerName", L"", TRUE),
    {L"DefaultCaptureDevice", E_PREF_STRING, E_PREF_MACHINE, P, TRUE, 0, L"", FALSE},
    DWRD("CaptureQuality", 0, TRUE),
    DWRD("ShutterSpeed", 0, TRUE),
    TEXT_("DeviceResolution", L"", TRUE),
    TEXT_("DeviceStillResolution", L"", TRUE),
    FLAG("IsCaptureWithAudio", 1, TRUE),
    {L"IsLoadAfterLaunch", E_PREF_FLAG, E_PREF_USER, P, FALSE, 0, NULL, TRUE},
    TEXT_("AudioDevice", L"", TRUE),
    TEXT_("BurstCount", L"1", TRUE),
    {L"VideoWorkFolder", E_PREF_STRING, E_PREF_USER, P, TRUE, 0, NULL, TRUE},  // default: GetSaveFolder
    FLAG("ConnectForUpdate", 1, FALSE),
    {L"DisableBannerAndRunningText", E_PREF_FLAG, E_PREF_MACHINE, P, TRUE, 0, NULL, FALSE},
    TEXT_("DetectionRect", L"10 10 50 40", TRUE),
    {L"YouTubeUserName", E_PREF_SECRET, E_PREF_USER, P, TRUE, 0, L"", TRUE},
    {L"YouTubePassword", E_PREF_SECRET, E_PREF_USER, P, TRUE, 0, L"", TRUE},
    DWRD("PreferedPlaybackVMRenderer", 2, FALSE),
    DWRD("ResolutionLowerBound", 320, FALSE),
    TEXT_("BackupBrightnessValue", L"", TRUE),
    TEXT_("BackupContrastValue", L"", TRUE),
    DWRD("DumpMsg", 0, FALSE),
    TEXT_("CustomizeAvatarSize", L"320 x 240", FALSE),
    TEXT_("Device", L"Panel", FALSE),
    FLAG("IsDelOriginalFile", 0, TRUE),
    FLAG("IsCloseConverterDialog", 0, TRUE),
    DWRD("PenWidthIndex", 3, TRUE),
    DWRD("EraserWidthIndex", 3, TRUE),
    DWRD("PenColorIndex", 0, TRUE),
    DWRD("StampStyleIndex", 0, TRUE),
    FLAG("IsSupportStillPin", 0, FALSE),
    FLAG("IsSupportMJPEG", 0, FALSE),
    DWRD("VideoSourceFrameRate", 30, FALSE),
    {L"PreferedVideoRenderer", E_PREF_DWORD, E_PREF_USER, P, FALSE, 0, NULL, FALSE},
    FLAG("ShowSplashLogoInIM_Mode", 1, FALSE),
    FLAG("EnableTransparentWindow", 0, FALSE),
    FLAG("IsSupportPPT", 1, FALSE),
    TEXT_("StagehallURL", L"", FALSE),
    FLAG("IsEnableBoundRecord", 0, FALSE),
    DWRD("InstantPreviewRate", 10, FALSE),
    FLAG("IsSupportHighResolutionRecording", 1, FALSE),
    FLAG("oemlogo", 0, FALSE),
    FLAG("EnableFullscreen", 0, FALSE),
    FLAG("IsSupportYouTube", 1, FALSE),
    FLAG("ShowMailWarningMsg", 0, FALSE),
    FLAG("IsRemainMeMailWarningMsg", 1, TRUE),
    FLAG("IsQuitafterResume", 0, FALSE),
    DWRD("TimeLapsedIntervalTime", 3, TRUE),
    DWRD("TimerRecordType", 0, TRUE),
    FLAG("LargeSkinAlways", 1, FALSE),
    DWRD("CQBtnTextColor", 0xFFFFFF, FALSE),
    DWRD("CQStaticTextColor", 0xFFFFFF, FALSE),
    DWRD("CQStaticTextColor_Customize1", 0xFFCC9A, FALSE),
    TEXT_("CurrentLang", L"ENU", FALSE),
    FLAG("EnableMUI", 1, FALSE),
    DWRD("FileSharingImageDuration", 1, TRUE),
    DWRD("FileSharingPPT_Duration", 1, TRUE),
    FLAG("IsMirrorImage", 0, TRUE),
    DWRD("TimeStampFormat", 0, TRUE),
    DWRD("TimeStampFont", -1, TRUE),
    DWRD("TimeStampFontSize", 0, TRUE),
    DWRD("TimeStampFontColor", 0, TRUE),
    DWRD("TimeStampPlacement", 0, TRUE),
    FLAG("IsSupportStillpinUnder320x240", 0, FALSE),
    FLAG("IsRemeberYouTubeInfo", 0, TRUE),
    {L"AppRunBefore", E_PREF_FLAG, E_PREF_USER, P, FALSE, 0, NULL, TRUE},
    {L"VersionRename", E_PREF_STRING, E_PREF_MACHINE, P, TRUE, 0, L"", FALSE},
    {L"USERNAME", E_PREF_STRING, E_PREF_MACHINE, P, TRUE, 0, L"", FALSE},
    {L"DisplayBuildNumber", E_PREF_STRING, E_PREF_MACHINE, GetBuildInfoKeyPath, TRUE, 0, L"", FALSE},
    {L"SR_No", E_PREF_STRING, E_PREF_MACHINE, GetBuildInfoKeyPath, TRUE, 0, L"", FALSE},
    {L"Prod_Name", E_PREF_STRING, E_PREF_MACHINE, GetProductNameKeyPath, TRUE, 0, L"Vistelle", FALSE},
    {L"TermVideoCapture", E_PREF_STRING, E_PREF_USER, GetRtcKeyPath, FALSE, 0, NULL, TRUE},
    {L"PrefVideoCapture", E_PREF_STRING, E_PREF_USER, GetMessengerKeyPath, FALSE, 0, NULL, TRUE},
    {L"PrefVideoCaptureIsManual", E_PREF_DWORD, E_PREF_USER, GetMessengerKeyPath, FALSE, 0, NULL, TRUE},
    {L"RecentUsr", E_PREF_STRING, E_PREF_USER, GetSkypePluginKeyPath, TRUE, 0, L"", FALSE},
};

#undef FLAG
#undef DWRD
#undef TEXT_
#undef P

// For a machine-wide entry both attempts of the value classes' fallback go to HKEY_LOCAL_MACHINE,
// so a user's value of the same name is not seen.
HKEY RootOf(const PrefInfo* info)
{
    return info && info->eScope == E_PREF_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Reads a 4-byte value (flag or number) of a catalogue entry.
BOOL ReadNumber(const PrefInfo* info, DWORD* out)
{
    // Both classes read the same raw bytes and ignore the stored type; they differ in the type
    // they write.
    if (info->eForm == E_PREF_FLAG)
    {
        // Write-through is off, so Get below returns what this Read fetched and does not query the
        // registry again.
        CRegFlag v(RootOf(info), info->pfnKeyPath(), info->pszName, FALSE);
        if (!v.Read())
            return FALSE;
        *out = v.Get();
        return TRUE;
    }
    CRegDword v(RootOf(info), info->pfnKeyPath(), info->pszName, FALSE);
    if (!v.Read())
        return FALSE;
    *out = v.Get();
    return TRUE;
}

// Leaves out untouched on failure; GetText then fills in the default.
BOOL ReadText(const PrefInfo* info, CString& out)
{
    if (info->eForm == E_PREF_SECRET)
    {
        CRegProtectedString v(RootOf(info), info->pfnKeyPath(), info->pszName, FALSE);
        // This also succeeds for a blob that cannot be decrypted. The text is then empty and
        // counts as stored, so the default is not used.
        if (!v.Read())
            return FALSE;
        // The text has to be taken over here, because v wipes its buffer when it goes out of
        // scope.
        out = v.GetString();
        return TRUE;
    }
    CRegString v(RootOf(info), info->pfnKeyPath(), info->pszName, FALSE);
    if (!v.Read())
        return FALSE;
    out = v.GetString();
    return TRUE;
}

// Number of the named entry, with its default; TRUE when the default was used.
BOOL GetNumber(LPCWSTR name, DWORD* out)
{
    const PrefInfo* info = FindPrefInfo(name);
    DWORD value = 0;
    // A stored 0 is a successful read and returns FALSE; only the return value tells it from a
    // default of 0. With nothing stored, PenWidthIndex yields 3 and TRUE.
    if (info && ReadNumber(info, &value))
    {
        *out = value;
        return FALSE;
    }
    *out = info ? info->dwDefault : 0;
    return TRUE;
}

BOOL GetText(LPCWSTR name, CString& out)
{
    const PrefInfo* info = FindPrefInfo(name);
    if (info && ReadText(info, out))
        return FALSE;
    // A NULL default becomes empty text, which is why VideoWorkFolder has an accessor of its own.
    out = info && info->pszDefault ? info->pszDefault : L"";
    return TRUE;
}

// Hive, key and form come from the catalogue, so a name without a row is dropped silently and a
// new text preference needs its row first.
void SetText(LPCWSTR name, const CString& value)
{
    const PrefInfo* info = FindPrefInfo(name);
    if (!info)
        return;
    // The form has to be checked before writing: the plain class would put a secret into the
    // registry as readable text.
    if (info->eForm == E_PREF_SECRET)
    {
        // The last argument turns write-through on, so the Set that follows also stores the value.
        CRegProtectedString v(RootOf(info), info->pfnKeyPath(), info->pszName, TRUE);
        v.Set(value);
        return;
    }
    CRegString v(RootOf(info), info->pfnKeyPath(), info->pszName, TRUE);
    v.Set(value);
}

// Returns TRUE without touching pt when nothing is stored, so the caller presets its own position.
// A stored 0x00C80064 gives x = 100 and y = 200; both halves are unsigned, from 0 to 65535.
BOOL GetTopLeft(LPCWSTR name, POINT* pt)
{
    CRegDword v(HKEY_CURRENT_USER, GetProductKeyPath(), name, FALSE);
    if (!v.Read())
        return TRUE;
    DWORD packed = v.Get();
    pt->x = (LONG)(packed & 0xFFFF);
    pt->y = (LONG)(packed >> 16);
    return FALSE;
}

void SetTopLeft(LPCWSTR name, const POINT* pt)
{
    if (!pt)
        return;
    // Clamping comes before packing because a coordinate of -1 would otherwise come back as 65535.
    // The mask keeps a large x out of the half that holds y. Example: (-5, 200) is stored as
    // 0x00C80000 and read back as (0, 200).
    DWORD x = pt->x < 0 ? 0 : ((DWORD)pt->x & 0xFFFF);
    DWORD y = pt->y < 0 ? 0 : (DWORD)pt->y;
    SetPrefDword((y << 16) | x, name);
}

int g_nFirstLaunch = -1;  // -1 not read yet, else the run's answer

} // namespace

// The table is static and constant: the caller frees nothing, and count may be NULL when only the
// pointer is wanted.
const PrefInfo* GetPrefTable(int* count)
{
    if (count)
        *count = (int)(sizeof(kPrefs) / sizeof(kPrefs[0]));
    return kPrefs;
}

// The comparison is case-sensitive although registry value names are not: "currentlang" finds no
// row, even though the registry would accept it for CurrentLang. The returned entry stays valid
// for the whole run.
const PrefInfo* FindPrefInfo(LPCWSTR name)
{
    if (!name)
        return NULL;
    for (const PrefInfo& info : kPrefs)
        if (wcscmp(info.pszName, name) == 0)
            return &info;
    return NULL;
}

// ---- generic accessors ----

BOOL GetPrefFlag(BOOL* out, LPCWSTR name, BOOL def)
{
    // This overload does not consult the catalogue. It reads the product key whatever a row says
    // about the name, and the default comes from the caller.
    CRegFlag v(HKEY_CURRENT_USER, GetProductKeyPath(), name, FALSE);
    // The stored number is passed on unchanged, so a flag may be a non-zero value other than 1;
    // test it against 0, not against TRUE.
    if (v.Read())
    {
        *out = (BOOL)v.Get();
        return FALSE;
    }
    *out = def;
    return TRUE;
}

// For callers that need the value in an expression and do not care whether it was stored or is the
// default.
BOOL ReadPrefFlag(LPCWSTR name, BOOL def)
{
    BOOL v = def;
    GetPrefFlag(&v, name, def);
    return v;
}

// Writes to the user hive even for a name the catalogue marks as machine-wide; the two-argument
// getter would not find it there. Once written, the user's value hides a machine-wide one of the
// same name.
void SetPrefFlag(BOOL value, LPCWSTR name)
{
    CRegFlag v(HKEY_CURRENT_USER, GetProductKeyPath(), name, TRUE);
    v.Set((DWORD)value);
}

BOOL GetPrefDword(DWORD* out, LPCWSTR name, DWORD def)
{
    CRegDword v(HKEY_CURRENT_USER, GetProductKeyPath(), name, FALSE);
    if (v.Read())
    {
        *out = v.Get();
        return FALSE;
    }
    *out = def;
    return TRUE;
}

// SetTopLeft also stores its packed corner through this function.
void SetPrefDword(DWORD value, LPCWSTR name)
{
    CRegDword v(HKEY_CURRENT_USER, GetProductKeyPath(), name, TRUE);
    v.Set(value);
}

BOOL GetPrefString(CString& out, LPCWSTR name, LPCWSTR def)
{
    CRegString v(HKEY_CURRENT_USER, GetProductKeyPath(), name, FALSE);
    // Stored empty text counts as a value, so it returns FALSE and def is not applied.
    if (v.Read())
    {
        out = v.GetString();
        return FALSE;
    }
    out = def ? def : L"";
    return TRUE;
}

// Text longer than CRegString::kMaxChars is cut to that length before it is stored.
void SetPrefString(const CString& value, LPCWSTR name)
{
    CRegString v(HKEY_CURRENT_USER, GetProductKeyPath(), name, TRUE);
    v.Set(value);
}

BOOL GetPrefFlag(BOOL* out, LPCWSTR name)
{
    // BOOL and DWORD differ in sign, so the number passes through a local instead of a cast
    // pointer.
    DWORD v = 0;
    BOOL used = GetNumber(name, &v);
    *out = (BOOL)v;
    return used;
}

// Unlike the overloads that take a default, these follow the row's key and hive, so they also
// reach machine-wide values and the keys of other programs.
BOOL GetPrefDword(DWORD* out, LPCWSTR name) { return GetNumber(name, out); }
BOOL GetPrefString(CString& out, LPCWSTR name) { return GetText(name, out); }

// ---- dedicated accessors ----

BOOL GetStandaloneTopLeft(POINT* pt) { return GetTopLeft(L"StandaloneTopLeft", pt); }
void SetStandaloneTopLeft(const POINT* pt) { SetTopLeft(L"StandaloneTopLeft", pt); }
BOOL GetIMTopLeft(POINT* pt) { return GetTopLeft(L"IM_TopLeft", pt); }
void SetIMTopLeft(const POINT* pt) { SetTopLeft(L"IM_TopLeft", pt); }

BOOL GetShowAnimationSplash(BOOL* out) { return GetPrefFlag(out, L"ShowAnimationSplash"); }

BOOL IsFirstLaunch()
{
    // The answer has to be kept, because the first call overwrites the value it is based on; a
    // second read would find 0 and deny the first launch.
    if (g_nFirstLaunch < 0)
    {
        CRegFlag v(HKEY_CURRENT_USER, GetProductKeyPath(), L"IsFirstLaunchVistelle", TRUE);
        // Kept separately because Get cannot tell a missing value from a stored 0. Missing or 1
        // means first launch; 0 or another number such as 2 does not.
        BOOL read = v.Read();
        g_nFirstLaunch = (!read || v.Get() == 1) ? 1 : 0;
        // Must come after the answer is taken. The 0 goes to the user hive even when the 1 was
        // found in the machine hive, so a machine-wide 1 gives every user a first launch of their
        // own.
        v.Set(0);
    }
    return g_nFirstLaunch == 1;
}

// The 0 written by IsFirstLaunch stays in the registry, so a test that expects TRUE again also has
// to store 1 first.
void ResetFirstLaunchState() { g_nFirstLaunch = -1; }

// Each Set writes at once and creates a missing key. The three writes are independent: a failed
// one does not stop the others, and the previous settings are overwritten without being saved.
void SetMessengerCameraDefaults()
{
    CRegString term(HKEY_CURRENT_USER, GetRtcKeyPath(), L"TermVideoCapture", TRUE);
    term.Set(GetVirtualCameraFilterName());
    CRegString pref(HKEY_CURRENT_USER, GetMessengerKeyPath(), L"PrefVideoCapture", TRUE);
    pref.Set(GetVirtualCameraFilterName());
    CRegDword manual(HKEY_CURRENT_USER, GetMessengerKeyPath(), L"PrefVideoCaptureIsManual", TRUE);
    manual.Set(1);
}

// The catalogue row leads to Skype's own key; this program only reads it.
BOOL GetSkypeRecentUser(CString& out) { return GetText(L"RecentUsr", out); }

BOOL GetCaptureDevice(CString& out) { return GetText(L"CaptureDevice", out); }
void SetCaptureDevice(const CString& value) { SetText(L"CaptureDevice", value); }
BOOL GetCaptureDeviceMonikerName(CString& out) { return GetText(L"CaptureDeviceMonikerName", out); }
void SetCaptureDeviceMonikerName(const CString& value) { SetText(L"CaptureDeviceMonikerName", value); }
BOOL GetDefaultCaptureDevice(CString& out) { return GetText(L"DefaultCaptureDevice", out); }
BOOL GetCaptureQuality(DWORD* out) { return GetNumber(L"CaptureQuality", out); }
// Numbers skip the catalogue on writing but not on reading, so this name must stay a per-user row
// of the product key for both to meet.
void SetCaptureQuality(DWORD value) { SetPrefDword(value, L"CaptureQuality"); }
BOOL GetShutterSpeed(DWORD* out) { return GetNumber(L"ShutterSpeed", out); }
void SetShutterSpeed(DWORD value) { SetPrefDword(value, L"ShutterSpeed"); }
BOOL GetDeviceResolution(CString& out) { return GetText(L"DeviceResolution", out); }
void SetDeviceResolution(const CString& value) { SetText(L"DeviceResolution", value); }
BOOL GetDeviceStillResolution(CString& out) { return GetText(L"DeviceStillResolution", out); }
void SetDeviceStillResolution(const CString& value) { SetText(L"DeviceStillResolution", value); }
BOOL GetCaptureWithAudio(BOOL* out) { return GetPrefFlag(out, L"IsCaptureWithAudio"); }
void SetCaptureWithAudio(BOOL value) { SetPrefFlag(value, L"IsCaptureWithAudio"); }
// The catalogue has no default for this flag, so a reader should pass its own, for example through
// ReadPrefFlag.
void SetLoadAfterLaunch(BOOL value) { SetPrefFlag(value, L"IsLoadAfterLaunch"); }
BOOL GetAudioDevice(CString& out) { return GetText(L"AudioDevice", out); }
void SetAudioDevice(const CString& value) { SetText(L"AudioDevice", value); }
// The count is kept as text, "1" by default, so callers convert it themselves.
BOOL GetBurstCount(CString& out) { return GetText(L"BurstCount", out); }
void SetBurstCount(const CString& value) { SetText(L"BurstCount", value); }

BOOL GetVideoWorkFolder(CString& out)
{
    // Read directly instead of through GetText, which would turn the missing table default into an
    // empty path.
    CRegString v(HKEY_CURRENT_USER, GetProductKeyPath(), L"VideoWorkFolder", FALSE);
    if (v.Read())
    {
        out = v.GetString();
        return FALSE;
    }
    // Asked for only when nothing is stored, because GetSaveFolder also creates the folder.
    out = GetSaveFolder();
    return TRUE;
}

void SetVideoWorkFolder(const CString& value) { SetText(L"VideoWorkFolder", value); }
BOOL GetConnectForUpdate(BOOL* out) { return GetPrefFlag(out, L"ConnectForUpdate"); }
// Machine-wide, so a user's own value has no effect on it.
BOOL GetDisableBannerAndRunningText(BOOL* out) { return GetPrefFlag(out, L"DisableBannerAndRunningText"); }

BOOL GetDetectionRect(RECT* out)
{
    CString text;
    BOOL used = GetText(L"DetectionRect", text);
    int v[4];
    // Returns the number of fields converted, or -1 for empty text, in which case the loop below
    // does not run.
    int n = swscanf(text, L"%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
    LONG* fields[4] = {&out->left, &out->top, &out->right, &out->bottom};
    // Entries of v from n on are uninitialised, so n must bound the loop. Stored text "10 20 abc"
    // gives n = 2: left and top become 10 and 20, right and bottom keep the caller's values, and
    // the result is still FALSE.
    for (int i = 0; i < n && i < 4; ++i)
        *fields[i] = v[i];
    return used;
}

void SetDetectionRect(const RECT* rc)
{
    if (!rc)
        return;
    CString text;
    // The order of the fields must match the one GetDetectionRect parses. LONG is cast because %d
    // expects an int.
    text.Format(L"%d %d %d %d", (int)rc->left, (int)rc->top, (int)rc->right, (int)rc->bottom);
    SetText(L"DetectionRect", text);
}

// The user name and the password are secret rows, so GetText and SetText decrypt and encrypt them;
// callers handle clear text only.
BOOL GetYouTubeUserName(CString& out) { return GetText(L"YouTubeUserName", out); }
void SetYouTubeUserName(const CString& value) { SetText(L"YouTubeUserName", value); }
BOOL GetYouTubePassword(CString& out) { return GetText(L"YouTubePassword", out); }
void SetYouTubePassword(const CString& value) { SetText(L"YouTubePassword", value); }
BOOL GetPreferedPlaybackVMRenderer(DWORD* out) { return GetNumber(L"PreferedPlaybackVMRenderer", out); }
BOOL GetResolutionLowerBound(DWORD* out) { return GetNumber(L"ResolutionLowerBound", out); }
BOOL GetBackupBrightnessValue(CString& out) { return GetText(L"BackupBrightnessValue", out); }
void SetBackupBrightnessValue(const CString& value) { SetText(L"BackupBrightnessValue", value); }
BOOL GetBackupContrastValue(CString& out) { return GetText(L"BackupContrastValue", out); }
void SetBackupContrastValue(const CString& value) { SetText(L"BackupContrastValue", value); }

BOOL GetVersionRename(CString& out) { return GetText(L"VersionRename", out); }
// This is a value under the product key, not the environment variable of the same name.
BOOL GetRegisteredUserName(CString& out) { return GetText(L"USERNAME", out); }
BOOL GetDisplayBuildNumber(CString& out) { return GetText(L"DisplayBuildNumber", out); }
BOOL GetServiceReleaseNumber(CString& out) { return GetText(L"SR_No", out); }
