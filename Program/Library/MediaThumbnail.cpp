#include "Program/Library/MediaThumbnail.h"

#include <shlwapi.h>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/GdiplusStart.h"
#include "Program/Common/SkinFolder.h"
#include "Program/Definition/MediaSingletons.h"
#include "Program/Library/FileType.h"

namespace {

// The picture file scaled into cx x cy; NULL when it cannot be decoded.
HBITMAP ScalePictureFile(LPCWSTR path, int cx, int cy)
{
    StartGdiplus();
    HBITMAP picture = LoadBitmapFromFile(path, NULL, NULL);
    if (!picture)
        return NULL;
    UINT width = 0, height = 0;
    GetBitmapSize(picture, &width, &height);
    RECT whole = {0, 0, (LONG)width, (LONG)height};
    HBITMAP scaled = (width && height) ? ScaleBitmap(picture, &whole, cx, cy, FALSE, 0) : NULL;
    DeleteObject(picture);
    return scaled;
}

} // namespace

BOOL GetUnsupportedThumbnailPath(LPWSTR out)
{
    out[0] = 0;
    if (FAILED(GetSkinResolutionFolder(out)))
        return FALSE;
    if (!PathAppendW(out, L"MainFrame\\UnsupportVideo.PNG") || !PathFileExistsW(out))
    {
        out[0] = 0;
        return FALSE;
    }
    return TRUE;
}

HBITMAP MakeMediaThumbnail(LPCWSTR path, int type, int cx, int cy)
{
    IMediaThumbnailHelper* helper = (IMediaThumbnailHelper*)GetMediaHelperSingleton();
    if (helper)
    {
        HBITMAP cached = NULL;
        if (helper->GetThumbnail(path, 0, 0, &cached) && cached)
            return cached;
    }
    HBITMAP made = NULL;
    if (type == FILE_TYPE_PICTURE)
        made = ScalePictureFile(path, cx, cy);
    if (!made)
    {
        WCHAR fallback[MAX_PATH];
        if (GetUnsupportedThumbnailPath(fallback))
            made = ScalePictureFile(fallback, cx, cy);
    }
    if (made && helper)
        helper->SetThumbnail(path, 0, 0, &made);
    return made;
}
