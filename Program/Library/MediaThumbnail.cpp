/*
 * Makes one file's thumbnail by trying the helper's stored bitmap first, then decoding a picture,
 * then the skin's fallback picture. What is made here is handed to the helper under the file's
 * path, the fallback included.
 */
#include "Program/Library/MediaThumbnail.h"

#include <shlwapi.h>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/GdiplusStart.h"
#include "Program/Common/SkinFolder.h"
#include "Program/Definition/MediaSingletons.h"
#include "Program/Library/FileType.h"

BOOL GetUnsupportedThumbnailPath(LPWSTR out)
{
    out[0] = 0;
    if (FAILED(GetSkinResolutionFolder(out)))
        return FALSE;
    // out needs room for MAX_PATH characters, as PathAppendW requires.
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
    StartGdiplus();
    HBITMAP made = type == FILE_TYPE_PICTURE ? LoadBitmapScaled(path, cx, cy) : NULL;
    WCHAR fallback[MAX_PATH];
    // Types other than FILE_TYPE_PICTURE arrive here with NULL, so without a helper bitmap they
    // get the fallback.
    if (!made && GetUnsupportedThumbnailPath(fallback))
        made = LoadBitmapScaled(fallback, cx, cy);
    if (made && helper)
        helper->SetThumbnail(path, 0, 0, &made);
    return made;
}
