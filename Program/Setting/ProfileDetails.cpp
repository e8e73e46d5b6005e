/*
 * Makes and frees the heap copies that a profile record owns. Copying a stream is all or nothing:
 * CopyStreamInfo duplicates each pointer member and undoes the whole copy when one allocation
 * fails. Both Free functions accept NULL and leave the structure zeroed, so freeing it a second
 * time does nothing.
 */
#include "Program/Setting/ProfileDetails.h"

#include <new>
#include <string.h>
#include <wchar.h>

WCHAR* DupProfileText(LPCWSTR text)
{
    if (!text)
        return NULL;
    size_t n = wcslen(text) + 1;
    WCHAR* copy = new (std::nothrow) WCHAR[n];
    if (copy)
        memcpy(copy, text, n * sizeof(WCHAR));
    return copy;
}

WM_MEDIA_TYPE* DupWmMediaType(const WM_MEDIA_TYPE* src)
{
    if (!src)
        return NULL;
    // Structure and format share one block: an 18-byte format lies right behind the structure and
    // goes with it in a single delete[].
    BYTE* block = new (std::nothrow) BYTE[sizeof(WM_MEDIA_TYPE) + src->cbFormat];
    if (!block)
        return NULL;
    WM_MEDIA_TYPE* mt = reinterpret_cast<WM_MEDIA_TYPE*>(block);
    *mt = *src;
    // The copy takes no reference on pUnk, so it must not carry the pointer.
    mt->pUnk = NULL;
    mt->pbFormat = NULL;
    if (src->cbFormat && src->pbFormat) {
        mt->pbFormat = block + sizeof(WM_MEDIA_TYPE);
        memcpy(mt->pbFormat, src->pbFormat, src->cbFormat);
    } else {
        mt->cbFormat = 0;
    }
    return mt;
}

void FreeStreamInfo(STREAM_INFO* info)
{
    if (!info)
        return;
    delete[] info->pwszCodecName;
    delete[] info->pwszStreamName;
    delete[] info->pwszConnectionName;
    delete[] reinterpret_cast<BYTE*>(info->pMediaType);
    memset(info, 0, sizeof(*info));
}

BOOL CopyStreamInfo(STREAM_INFO* dst, const STREAM_INFO* src)
{
    *dst = *src;
    // The assignment above left dst pointing at src's memory; all four pointers are replaced
    // before FreeStreamInfo may see dst.
    dst->pwszCodecName = DupProfileText(src->pwszCodecName);
    dst->pwszStreamName = DupProfileText(src->pwszStreamName);
    dst->pwszConnectionName = DupProfileText(src->pwszConnectionName);
    dst->pMediaType = DupWmMediaType(src->pMediaType);
    // A NULL copy means failure only where the source had something to copy.
    if ((src->pwszCodecName && !dst->pwszCodecName) || (src->pwszStreamName && !dst->pwszStreamName)
        || (src->pwszConnectionName && !dst->pwszConnectionName) || (src->pMediaType && !dst->pMediaType)) {
        FreeStreamInfo(dst);
        return FALSE;
    }
    return TRUE;
}

void FreeProfileDetails(PROFILE_DETAILS* details)
{
    if (!details)
        return;
    delete[] details->pwszName;
    delete[] details->pwszDescription;
    delete[] details->pwszFilePath;
    if (details->pAudio) {
        FreeStreamInfo(details->pAudio);
        delete details->pAudio;
    }
    for (WORD i = 0; i < details->wVideoCount; ++i)
        FreeStreamInfo(&details->pVideo[i]);
    delete[] details->pVideo;
    if (details->pProfile)
        details->pProfile->Release();
    memset(details, 0, sizeof(*details));
}
