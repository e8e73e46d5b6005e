// The program's preferences: values under the product key, read per user with
// the machine-wide key of the same path as fallback, written per user. A few
// values (and the BuildInfo subkey) are machine-wide only.
//
// Every getter fills its out-parameter with the stored value, or with the
// default when no value could be read, and returns TRUE when the default was
// used. Setters write at once and report nothing.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

// ---- key paths ----
LPCWSTR GetProductKeyPath();      // "Software\Norvane\Valdrex Glintor\1.1"
LPCWSTR GetProductNameKeyPath();  // product key + "\Product" (machine-wide Prod_Name)
LPCWSTR GetBuildInfoKeyPath();    // product key + "\BuildInfo" (machine-wide)
LPCWSTR GetMakerKeyPath();        // "Software\Norvane"
LPCWSTR GetAppPathsKeyPath();     // "Software\Microsoft\Windows\CurrentVersion\App Paths"
LPCWSTR GetRtcKeyPath();          // the RTC client's key
LPCWSTR GetMessengerKeyPath();    // Windows Live Messenger's key
LPCWSTR GetSkypePluginKeyPath();  // "Software\Skype\PluginManager"
LPCWSTR GetUserNameValueName();   // "USERNAME"

// The filter name under which the virtual camera registers itself.
LPCWSTR GetVirtualCameraFilterName();

// ---- generic accessors (per user, machine-wide fallback) ----
BOOL GetPrefFlag(BOOL* out, LPCWSTR name, BOOL def);
// The stored flag, or def when none is stored.
BOOL ReadPrefFlag(LPCWSTR name, BOOL def);
void SetPrefFlag(BOOL value, LPCWSTR name);
BOOL GetPrefDword(DWORD* out, LPCWSTR name, DWORD def);
void SetPrefDword(DWORD value, LPCWSTR name);
BOOL GetPrefString(CString& out, LPCWSTR name, LPCWSTR def);
void SetPrefString(const CString& value, LPCWSTR name);

// ---- the catalogue of values ----
enum EPrefForm
{
    E_PREF_FLAG,       // CRegFlag, REG_BINARY of 4 bytes
    E_PREF_DWORD,      // CRegDword, REG_DWORD
    E_PREF_STRING,     // CRegString, REG_SZ
    E_PREF_SECRET,     // CRegProtectedString, data-protection blob
};

enum EPrefScope
{
    E_PREF_USER,       // HKEY_CURRENT_USER, read falling back to HKEY_LOCAL_MACHINE
    E_PREF_MACHINE,    // HKEY_LOCAL_MACHINE only
};

struct PrefInfo
{
    LPCWSTR pszName;
    EPrefForm eForm;
    EPrefScope eScope;
    LPCWSTR (*pfnKeyPath)();  // key of the value
    BOOL bHasDefault;         // FALSE: no default, the caller keeps its own
    DWORD dwDefault;          // flags and numbers
    LPCWSTR pszDefault;       // texts (NULL: computed, see the accessor)
    BOOL bWritten;            // the program writes this value
};

// The whole table, in a fixed order; NULL-free.
const PrefInfo* GetPrefTable(int* count);
// The entry of a value name (exact match), or NULL.
const PrefInfo* FindPrefInfo(LPCWSTR name);

// Generic getters with the catalogue's default (0 or empty for unknown names).
BOOL GetPrefFlag(BOOL* out, LPCWSTR name);
BOOL GetPrefDword(DWORD* out, LPCWSTR name);
BOOL GetPrefString(CString& out, LPCWSTR name);

// ---- dedicated accessors ----

// Window corners, x in the low 16 bits and y in the high 16 bits, negative
// coordinates stored as 0. The getter changes the point only when a value exists.
BOOL GetStandaloneTopLeft(POINT* pt);
void SetStandaloneTopLeft(const POINT* pt);
BOOL GetIMTopLeft(POINT* pt);
void SetIMTopLeft(const POINT* pt);

BOOL GetShowAnimationSplash(BOOL* out);

// TRUE for the whole run when this is the first run (value 1 or absent at the
// first call); the first call writes 0.
BOOL IsFirstLaunch();
// Forgets the run's answer so that the next call reads the registry again (tests).
void ResetFirstLaunchState();

// The virtual camera as default camera of the RTC client and Windows Live Messenger.
void SetMessengerCameraDefaults();
BOOL GetSkypeRecentUser(CString& out);

BOOL GetCaptureDevice(CString& out);
void SetCaptureDevice(const CString& value);
BOOL GetCaptureDeviceMonikerName(CString& out);
void SetCaptureDeviceMonikerName(const CString& value);
BOOL GetDefaultCaptureDevice(CString& out);              // machine-wide
BOOL GetCaptureQuality(DWORD* out);
void SetCaptureQuality(DWORD value);
BOOL GetShutterSpeed(DWORD* out);
void SetShutterSpeed(DWORD value);
BOOL GetDeviceResolution(CString& out);
void SetDeviceResolution(const CString& value);
BOOL GetDeviceStillResolution(CString& out);
void SetDeviceStillResolution(const CString& value);
BOOL GetCaptureWithAudio(BOOL* out);
void SetCaptureWithAudio(BOOL value);
void SetLoadAfterLaunch(BOOL value);
BOOL GetAudioDevice(CString& out);
void SetAudioDevice(const CString& value);
BOOL GetBurstCount(CString& out);
void SetBurstCount(const CString& value);
// The stored folder, else the default save folder.
BOOL GetVideoWorkFolder(CString& out);
void SetVideoWorkFolder(const CString& value);
BOOL GetConnectForUpdate(BOOL* out);
BOOL GetDisableBannerAndRunningText(BOOL* out);          // machine-wide
// "%d %d %d %d": left, top, right, bottom; fields that do not parse keep their contents.
BOOL GetDetectionRect(RECT* out);
void SetDetectionRect(const RECT* rc);
BOOL GetYouTubeUserName(CString& out);
void SetYouTubeUserName(const CString& value);
BOOL GetYouTubePassword(CString& out);
void SetYouTubePassword(const CString& value);
BOOL GetPreferedPlaybackVMRenderer(DWORD* out);
BOOL GetResolutionLowerBound(DWORD* out);
BOOL GetBackupBrightnessValue(CString& out);
void SetBackupBrightnessValue(const CString& value);
BOOL GetBackupContrastValue(CString& out);
void SetBackupContrastValue(const CString& value);

// Machine-wide texts of the About box.
BOOL GetVersionRename(CString& out);
BOOL GetRegisteredUserName(CString& out);                // USERNAME
BOOL GetDisplayBuildNumber(CString& out);                // BuildInfo
BOOL GetServiceReleaseNumber(CString& out);              // BuildInfo, SR_No
