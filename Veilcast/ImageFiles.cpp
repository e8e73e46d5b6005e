/*
 * Saves GDI+ pictures with an encoder chosen from the path's extension, and works out module
 * folders, temporary file names and file titles. A save goes from extension to MIME type to
 * encoder class id and then to the image's Save, with a detour through an indexed copy for GIF.
 * The functions share no state, and the path helpers work in local buffers of MAX_PATH characters.
 */
#include "Veilcast/ImageFiles.h"

#include "Veilcast/PaletteQuantizer.h"

#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <vector>
#include <strsafe.h>

int GetEncoderClsid(LPCWSTR mimeType, CLSID* clsid)
{
    if (mimeType == NULL || clsid == NULL)
        return -1;
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0 || count == 0)
        return -1;
    // The codec entries point at strings stored in the same block, so the buffer takes the full
    // byte count GDI+ asked for, not count times the structure size, and must outlive the
    // comparison below.
    std::vector<BYTE> buffer;
    try {
        buffer.resize(bytes);
    } catch (...) {
        return -1;
    }
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok)
        return -1;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType != NULL && wcscmp(codecs[i].MimeType, mimeType) == 0) {
            *clsid = codecs[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

BOOL GetEncoderClsidByExtension(LPCWSTR path, CLSID* clsid)
{
    if (path == NULL || clsid == NULL)
        return FALSE;
    static const struct { LPCWSTR ext; LPCWSTR mime; } kTable[] = {
        { L".BMP", L"image/bmp" },
        { L".JPG", L"image/jpeg" },
        { L".GIF", L"image/gif" },
        { L".TIFF", L"image/tiff" },
        { L".PNG", L"image/png" },
    };
    WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    if (wcslen(path) >= MAX_PATH)
        return FALSE;
    // For C:\Pics\shot.jpg, ext becomes .jpg with its dot, which is why the table keys carry one;
    // .jpeg and .tif match no row.
    _wsplitpath(path, drive, dir, name, ext);
    for (const auto& entry : kTable) {
        if (_wcsicmp(ext, entry.ext) == 0)
            return GetEncoderClsid(entry.mime, clsid) >= 0;
    }
    return FALSE;
}

BOOL SaveImageByExtension(Gdiplus::Image* image, LPCWSTR path)
{
    if (image == NULL || path == NULL)
        return FALSE;
    CLSID encoder;
    if (!GetEncoderClsidByExtension(path, &encoder))
        return FALSE;
    LONG quality = kImageSaveQuality;
    Gdiplus::EncoderParameters params;
    params.Count = 1;
    params.Parameter[0].Guid = Gdiplus::EncoderQuality;
    params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    params.Parameter[0].NumberOfValues = 1;
    // Value is a pointer, so quality has to stay alive until Save returns.
    params.Parameter[0].Value = &quality;
    // The GIF encoder is handed an indexed picture with a palette of the picture's own colours:
    // some encoders write nothing usable from a true-colour one.
    CLSID gif;
    // The type test makes the cast to Bitmap valid, and a picture that is already indexed needs no
    // copy.
    if (GetEncoderClsid(L"image/gif", &gif) >= 0 && gif == encoder && image->GetType() == Gdiplus::ImageTypeBitmap
        && (image->GetPixelFormat() & PixelFormatIndexed) == 0) {
        Gdiplus::Bitmap* indexed = MakeIndexedCopy(static_cast<Gdiplus::Bitmap*>(image));
        // When no copy could be made, the picture is saved below as it is.
        if (indexed != NULL) {
            Gdiplus::Status status = indexed->Save(path, &encoder, &params);
            delete indexed;
            return status == Gdiplus::Ok;
        }
    }
    // Image::Save keeps a failing status as the image's last status.
    return image->Save(path, &encoder, &params) == Gdiplus::Ok;
}

WCHAR* GetModuleFolder(HMODULE module, WCHAR* dst, DWORD size)
{
    if (dst == NULL || size == 0)
        return dst;
    WCHAR file[MAX_PATH] = L"";
    DWORD n = GetModuleFileNameW(module, file, MAX_PATH);
    // A return of MAX_PATH means the path was cut short, which could yield a wrong folder, so dst
    // is emptied instead.
    if (n == 0 || n >= MAX_PATH) {
        dst[0] = L'\0';
        return dst;
    }
    WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _wsplitpath(file, drive, dir, name, ext);
    StringCchCopyW(dst, size, drive);
    StringCchCatW(dst, size, dir);
    return dst;
}

HMODULE GetCodeModule()
{
    HMODULE module = NULL;
    // The function's own address identifies the module. The reference count stays unchanged, so
    // the caller must not free the handle.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&GetCodeModule), &module);
    return module;
}

BOOL MakeTempFileName(LPCWSTR prefix, UINT unique, WCHAR* dst)
{
    if (dst == NULL)
        return FALSE;
    WCHAR folder[MAX_PATH] = L"";
    DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH)
        return FALSE;
    // GetTempFileNameW creates the file only when unique is 0; any other value is just worked into
    // the name, with no check that such a file is absent.
    return GetTempFileNameW(folder, prefix != NULL ? prefix : L"", unique, dst) != 0;
}

WCHAR* GetFileTitleFromPath(LPCWSTR path, WCHAR* dst)
{
    if (dst == NULL)
        return dst;
    dst[0] = L'\0';
    if (path == NULL)
        return dst;
    if (wcslen(path) >= MAX_PATH)
        return dst;
    WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _wsplitpath(path, drive, dir, name, ext);
    StringCchCopyW(dst, MAX_PATH, name);
    return dst;
}

BOOL CanonicalizeReadablePath(WCHAR* path)
{
    if (path == NULL)
        return FALSE;
    // The work is done on a copy, so each early return leaves path as it was.
    WCHAR canonical[MAX_PATH] = L"";
    if (!PathCanonicalizeW(canonical, path))
        return FALSE;
    if (!PathFileExistsW(canonical))
        return FALSE;
    // PathFileExistsW also accepts folders; opening for reading turns those away, along with files
    // the user may not read.
    FILE* f = _wfopen(canonical, L"rb");
    if (f == NULL)
        return FALSE;
    fclose(f);
    StringCchCopyW(path, MAX_PATH, canonical);
    return TRUE;
}
