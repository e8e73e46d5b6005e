// Folders and file names of the program. The cached folders are computed on
// first use (a value still empty is computed again) and kept for the run.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

// ---- path text ----

// Removes the path macros ("$ZVSharedFiles", "$InstallPath", "$Windows",
// "$System", "$ProgramFiles"; none has a value) and canonicalises the path.
void ExpandPathMacros(CString& path);
// Joins more onto path with one backslash between them (PathAppendW rules).
void AppendPath(CString& path, LPCWSTR more);
// File name with its extension; out holds cchOut characters.
void GetFileNameWithExt(LPCWSTR path, LPWSTR out, size_t cchOut = MAX_PATH);
// Drive and folder with the trailing backslash; returns out.
LPWSTR GetDriveAndDir(LPCWSTR path, LPWSTR out, size_t cchOut = MAX_PATH);

// ---- folders on disk ----

// Creates every missing folder level that is followed by a backslash; TRUE
// when the whole path exists afterwards (its attributes set to normal).
BOOL CreateFolderPath(const CString& path);
// Deletes the folder with its files and subfolders (links inside it are
// removed, not followed); FALSE when the folder does not exist.
BOOL DeleteFolderTree(LPCWSTR folder);
// TRUE when a new file can be created in the folder.
BOOL IsFolderWritable(LPCWSTR folder);

// out = prefix + "_" + max(today as yyyymmdd, minDate) [+ "_" + n] + ext, the
// first name not present in folder; with lastIndex > 0 numbering starts at
// lastIndex + 1 and the plain name is skipped.
void MakeUniqueFileName(CString& out, LPCWSTR folder, LPCWSTR ext, LPCWSTR prefix, int minDate, int lastIndex);
// Today's local date as yyyymmdd.
int GetTodayDateNumber();

// "Capture" for kind 1 (recordings), "Snapshot" for every other kind.
const CString& GetFileNamePrefix(int kind);

// ---- cached folders and files ----

const CString& GetExeFolder();               // with a trailing backslash
const CString& GetWorkFolder();              // %TEMP%\Vistelle, no trailing backslash
const CString& GetMyPicturesFolder();
const CString& GetSaveFolder();              // My Pictures\Glintor, created, no trailing backslash
const CString& GetSilentWavPath();
const CString& GetFileSharingTmpFolder();    // save folder\FileSharingTmp\, created hidden
const CString& GetPptSplitFolder();          // save folder\PPT_Split\, created hidden
const CString& GetDiskMemoryFilePath();      // save folder\VistelleDiskMemory.tmp
const CString& GetDownloadedEmotionFolder(); // ...\Norvane\Downloaded effects\Emotion effects\ (not created)
const CString& GetDownloadedFrameFolder();   // ...\Norvane\Downloaded effects\Frame effects\ (not created)
CString GetDevicePidIniPath();               // exe folder\DevicePID.ini, not cached

// ---- drives and files ----

// Free bytes of the path's drive; 0 unless it is a fixed drive that answers.
ULONGLONG GetFixedDriveFreeSpace(LPCWSTR path);
// FALSE for removable, remote and CD-ROM drives.
BOOL IsLocalFixedDrive(LPCWSTR path);
BOOL IsNtfsVolume(LPCWSTR path);
// The three times of a file; outputs untouched (and a log line) when it cannot be opened.
void GetFileTimes(LPCWSTR path, FILETIME* created, FILETIME* accessed, FILETIME* written);

// Once per run: replaces the shortcut "Vistelle(Webcam).lnk" in the save folder.
void CreateSaveFolderShortcut();

// ---- device and size texts ----

// "usb#vid_xxxx&pid_xxxx" of a device path, lower case; empty without "usb".
CString ExtractCameraId(const CString& devicePath);
void ExtractCameraId(CString& out, const CString& devicePath);
// CustomizeAvatarSize parsed as "%u x %u"; TRUE when the default 320 x 240 was used.
BOOL GetCustomizeAvatarSize(UINT* cx, UINT* cy);
