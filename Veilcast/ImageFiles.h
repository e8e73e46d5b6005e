// Picture files and paths of the virtual camera: saving by extension through GDI+, and small
// path helpers.
#pragma once
#include <windows.h>
#include <gdiplus.h>

// Quality given to every encoder when a picture is saved.
const LONG kImageSaveQuality = 87;

// Index of the first installed GDI+ encoder whose MIME type equals mimeType (case-sensitive), its
// class id in *clsid; -1 when there is none.
int GetEncoderClsid(LPCWSTR mimeType, CLSID* clsid);

// The encoder chosen by the path's extension (.BMP, .JPG, .GIF, .TIFF, .PNG, any case); FALSE for
// any other extension or when no encoder is installed for it.
BOOL GetEncoderClsidByExtension(LPCWSTR path, CLSID* clsid);

// Writes image to path with the encoder its extension selects. FALSE when nothing was written.
BOOL SaveImageByExtension(Gdiplus::Image* image, LPCWSTR path);

// Drive and folder of the module's file with a trailing backslash, in dst (size characters).
WCHAR* GetModuleFolder(HMODULE module, WCHAR* dst, DWORD size);

// The module that holds this code (the .ax, or the exe that links the library).
HMODULE GetCodeModule();

// A new empty temporary file in the user's temp folder; its path in dst (MAX_PATH characters).
BOOL MakeTempFileName(LPCWSTR prefix, UINT unique, WCHAR* dst);

// The file name of path without folder and extension, in dst (MAX_PATH characters).
WCHAR* GetFileTitleFromPath(LPCWSTR path, WCHAR* dst);

// Canonicalises path (MAX_PATH characters) in place when the file exists and can be opened for
// reading; otherwise FALSE and path unchanged.
BOOL CanonicalizeReadablePath(WCHAR* path);
