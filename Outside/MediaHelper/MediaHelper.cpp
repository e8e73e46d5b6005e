/*
 * Serves small bitmaps for media files from a bounded cache and makes them on a miss, with GDI+
 * for pictures and Video for Windows for AVI files. A request is looked up by upper-cased path and
 * is answered from the cache only while the file's write time still matches the stored one.
 * SetThumbnail puts a caller's bitmap in the same cache, so it can also serve file types that
 * cannot be decoded here. Bitmaps are copied on the way in and out, which keeps ownership
 * separate, and one lock guards the map but is not held while a file is decoded.
 */
#include "Outside/MediaHelper/MediaHelper.h"

#include <gdiplus.h>
#include <shlwapi.h>
#include <vfw.h>

#include <vector>

#include "Program/Common/BitmapAux.h"

namespace {

// Upper-casing makes paths that differ only in case share one entry. Relative and absolute forms
// of a path stay separate entries.
std::wstring Key(LPCWSTR path)
{
    std::wstring key = path;
    CharUpperBuffW(&key[0], (DWORD)key.size());
    return key;
}

bool HasExtension(LPCWSTR path, std::initializer_list<LPCWSTR> extensions)
{
    // The result points into path and includes the dot; a name without an extension gives an empty
    // string, which matches none of the lists used here.
    LPCWSTR ext = PathFindExtensionW(path);
    for (LPCWSTR e : extensions)
        if (lstrcmpiW(ext, e) == 0)
            return true;
    return false;
}

// The file's last write time, 0 when it cannot be read.
ULONGLONG WrittenAt(LPCWSTR path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return 0;
    return ((ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
}

} // namespace

HBITMAP MakeAviThumbnail(LPCWSTR path, int cx, int cy)
{
    AVIFileInit();
    HBITMAP result = NULL;
    PAVISTREAM stream = NULL;
    if (AVIStreamOpenFromFileW(&stream, path, streamtypeVIDEO, 0, OF_READ | OF_SHARE_DENY_NONE, NULL) == 0)
    {
        // Uncompressed 24-bit frames are asked for first; if no decompressor offers them, its
        // default format is tried, and the BI_RGB test below rejects what StretchDIBits could not
        // take as plain pixels.
        BITMAPINFOHEADER want = {};
        want.biSize = sizeof(want);
        want.biPlanes = 1;
        want.biBitCount = 24;
        want.biCompression = BI_RGB;
        PGETFRAME frames = AVIStreamGetFrameOpen(stream, &want);
        if (!frames)
            frames = AVIStreamGetFrameOpen(stream, NULL);
        const BITMAPINFOHEADER* frame =
            frames ? (const BITMAPINFOHEADER*)AVIStreamGetFrame(frames, AVIStreamStart(stream)) : NULL;
        if (frame && frame->biCompression == BI_RGB && frame->biWidth > 0 && frame->biHeight != 0 &&
            CreateDIB32(cx, -cy, &result, NULL))
        {
            // The pixels follow the header and, up to 8 bits per pixel, a colour table of 4-byte
            // entries. With a 40-byte header, 8 bits and biClrUsed 0, the table has 256 entries,
            // so the pixels start at 40 + 1024 = 1064.
            const BYTE* bits = (const BYTE*)frame + frame->biSize +
                               (frame->biBitCount <= 8 ? (frame->biClrUsed ? frame->biClrUsed : 1u << frame->biBitCount) * 4 : 0);
            HDC dc = CreateCompatibleDC(NULL);
            HGDIOBJ old = SelectObject(dc, result);
            SetStretchBltMode(dc, HALFTONE);
            // A negative height marks a top-down frame; the source rectangle needs the plain row
            // count.
            int h = frame->biHeight < 0 ? -frame->biHeight : frame->biHeight;
            StretchDIBits(dc, 0, 0, cx, cy, 0, 0, frame->biWidth, h, bits, (const BITMAPINFO*)frame, DIB_RGB_COLORS,
                          SRCCOPY);
            SelectObject(dc, old);
            DeleteDC(dc);
            GdiFlush();
        }
        // The frame memory belongs to this object, so it is closed only after the pixels have been
        // drawn.
        if (frames)
            AVIStreamGetFrameClose(frames);
        AVIStreamRelease(stream);
    }
    AVIFileExit();
    return result;
}

CUnknown* CALLBACK CMediaHelper::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CMediaHelper* helper = new CMediaHelper(outer);
    if (phr)
        *phr = S_OK;
    return helper;
}

CMediaHelper::CMediaHelper(LPUNKNOWN outer) : CUnknown(NAME("Media thumbnail helper"), outer), m_gdiplusToken(0)
{
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, NULL) != Gdiplus::Ok)
        m_gdiplusToken = 0;
}

CMediaHelper::~CMediaHelper()
{
    // The map holds bare handles, so its bitmaps must be deleted here.
    for (auto& kept : m_kept)
        DeleteObject(kept.second.hBitmap);
    if (m_gdiplusToken)
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

STDMETHODIMP CMediaHelper::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IMediaThumbnailHelper) || IsEqualIID(riid, IID_IMediaHelperCreate))
        return GetInterface(static_cast<IMediaThumbnailHelper*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Takes ownership of copy. The callers hold m_lock, since this changes the map and deletes bitmaps
// that GetThumbnail may be copying.
void CMediaHelper::__Keep(const std::wstring& key, HBITMAP copy, ULONGLONG written)
{
    auto it = m_kept.find(key);
    if (it != m_kept.end())
    {
        DeleteObject(it->second.hBitmap);
        it->second = {copy, written};
        return;
    }
    // Only a new key can push an entry out. The victim is the first key in sort order, not the
    // oldest: with 512 kept, the 513th path removes the alphabetically lowest one.
    if (m_kept.size() >= kMaxKept)
    {
        DeleteObject(m_kept.begin()->second.hBitmap);
        m_kept.erase(m_kept.begin());
    }
    m_kept[key] = {copy, written};
}

BOOL STDMETHODCALLTYPE CMediaHelper::GetThumbnail(LPCWSTR path, int, int, HBITMAP* out)
{
    if (!path || !*path || !out)
        return FALSE;
    *out = NULL;
    std::wstring key = Key(path);
    // Read before decoding: if the file changes meanwhile, the entry carries the older time and
    // the next request makes it again.
    ULONGLONG written = WrittenAt(path);
    {
        // The copy is made under the lock, because another thread could otherwise replace and
        // delete the kept bitmap. The lock ends with this block, so a slow decode does not hold up
        // other callers; two threads may then decode the same file, and the later result replaces
        // the earlier.
        CAutoLock lock(&m_lock);
        auto it = m_kept.find(key);
        if (it != m_kept.end() && it->second.written == written)
        {
            *out = CopyBitmap(it->second.hBitmap, FALSE);
            return *out != NULL;
        }
    }
    HBITMAP made = NULL;
    if (HasExtension(path, {L".jpg", L".jpeg", L".png", L".bmp", L".gif"}))
        made = m_gdiplusToken ? LoadBitmapScaled(path, kWidth, kHeight) : NULL;
    else if (HasExtension(path, {L".avi"}))
        made = MakeAviThumbnail(path, kWidth, kHeight);
    if (!made)
        return FALSE;
    CAutoLock lock(&m_lock);
    __Keep(key, CopyBitmap(made, FALSE), written);
    *out = made;
    return TRUE;
}

BOOL STDMETHODCALLTYPE CMediaHelper::SetThumbnail(LPCWSTR path, int, int, HBITMAP* bitmap)
{
    if (!path || !*path || !bitmap || !*bitmap)
        return FALSE;
    HBITMAP copy = CopyBitmap(*bitmap, FALSE);
    if (!copy)
        return FALSE;
    CAutoLock lock(&m_lock);
    // A file that cannot be read is stored with time 0, and GetThumbnail still finds it as long as
    // the file stays unreadable.
    __Keep(Key(path), copy, WrittenAt(path));
    return TRUE;
}
