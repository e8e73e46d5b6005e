// Graph helpers: GUID text and the media-type dump to the owner's log.
#include "Reelcore/GraphHelper/GraphHelper.h"

#include <stdarg.h>
#include <stdio.h>
#include <amvideo.h>
#include <mmreg.h>
#include <uuids.h>

namespace {

// Writes the fields of a media type as text lines to a log callback. DumpMediaType formats GUIDs
// with GuidToString and sends each line through __Line, which passes it to the function held in
// this variable. SetGraphHelperLog has to be called first, since lines are dropped while the
// pointer is NULL.
PFN_GRAPHHELPER_LOG g_pfnLog = NULL;

void __Line(LPCWSTR pszFormat, ...)
{
    PFN_GRAPHHELPER_LOG pfn = g_pfnLog;
    if (pfn == NULL)
        return;
    WCHAR szLine[256];
    va_list args;
    va_start(args, pszFormat);
    // _vsnwprintf writes no terminator when the text fills the buffer, so the last element is set
    // to zero afterwards. A longer line is cut to 255 characters.
    _vsnwprintf(szLine, 256, pszFormat, args);
    va_end(args);
    szLine[255] = 0;
    // The text lives in this call's stack buffer, so a logger that keeps it must copy it.
    pfn(szLine);
}

}  // namespace

void SetGraphHelperLog(PFN_GRAPHHELPER_LOG pfnLog)
{
    // Passing NULL turns the output off again.
    g_pfnLog = pfnLog;
}

void GuidToString(const GUID* pGuid, WCHAR* pszBuffer)
{
    if (pGuid == NULL || pszBuffer == NULL)
        return;
    const GUID& g = *pGuid;
    // The text takes 38 characters, that is 32 hex digits, four hyphens and two braces, so
    // pszBuffer needs room for 39 with the terminator. The precision pads with zeros: a Data1 of
    // 0x1A becomes 0000001A.
    _snwprintf(pszBuffer, 39, L"{%0.8X-%0.4X-%0.4X-%0.2X%0.2X-%0.2X%0.2X%0.2X%0.2X%0.2X%0.2X}",
               static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
               g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    pszBuffer[38] = 0;
}

HRESULT DumpMediaType(const AM_MEDIA_TYPE* pmt)
{
    if (pmt == NULL)
        return E_INVALIDARG;
    WCHAR szGuid[40];
    GuidToString(&pmt->majortype, szGuid);
    __Line(L"majortype = %ls", szGuid);
    GuidToString(&pmt->subtype, szGuid);
    __Line(L"subtype = %ls", szGuid);
    __Line(L"bFixedSizeSamples = %d", pmt->bFixedSizeSamples);
    __Line(L"bTemporalCompression = %d", pmt->bTemporalCompression);
    __Line(L"lSampleSize = %d", static_cast<int>(pmt->lSampleSize));
    __Line(L"cbFormat = %d", static_cast<int>(pmt->cbFormat));
    // The cast keeps the low 32 bits, so in a 64-bit build this is not the whole pointer.
    __Line(L"pUnk = %x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(pmt->pUnk)));
    GuidToString(&pmt->formattype, szGuid);
    __Line(L"formattype = %ls", szGuid);

    // The size is tested before the cast so that the header is not read past the end of the format
    // block. VIDEOINFOHEADER takes 88 bytes; a block of 80 goes to the last branch even though its
    // format type matches.
    if (IsEqualGUID(pmt->formattype, FORMAT_VideoInfo) && pmt->pbFormat != NULL
        && pmt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const VIDEOINFOHEADER* pVih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat);
        const BITMAPINFOHEADER& bmi = pVih->bmiHeader;
        __Line(L"pVih->dwBitRate = %d", static_cast<int>(pVih->dwBitRate));
        __Line(L"pVih->dwBitErrorRate = %d", static_cast<int>(pVih->dwBitErrorRate));
        __Line(L"pVih->AvgTimePerFrame = %I64d", pVih->AvgTimePerFrame);
        __Line(L"pVih->rcSource = [%d, %d, %d, %d](left, top, right, bottom)", static_cast<int>(pVih->rcSource.left),
               static_cast<int>(pVih->rcSource.top), static_cast<int>(pVih->rcSource.right),
               static_cast<int>(pVih->rcSource.bottom));
        __Line(L"pVih->rcTarget = [%d, %d, %d, %d](left, top, right, bottom)", static_cast<int>(pVih->rcTarget.left),
               static_cast<int>(pVih->rcTarget.top), static_cast<int>(pVih->rcTarget.right),
               static_cast<int>(pVih->rcTarget.bottom));
        __Line(L"pVih->bmiHeader.biBitCount = %d", bmi.biBitCount);
        __Line(L"pVih->bmiHeader.biClrImportant = %d", static_cast<int>(bmi.biClrImportant));
        __Line(L"pVih->bmiHeader.biClrUsed = %d", static_cast<int>(bmi.biClrUsed));
        // A FOURCC shows up as a decimal number: YUY2 is 0x32595559 and is logged as 844715353.
        __Line(L"pVih->bmiHeader.biCompression = %d", static_cast<int>(bmi.biCompression));
        __Line(L"pVih->bmiHeader.biWidth = %d", static_cast<int>(bmi.biWidth));
        // The sign is kept, as a negative height marks a top-down RGB image.
        __Line(L"pVih->bmiHeader.biHeight = %d", static_cast<int>(bmi.biHeight));
        __Line(L"pVih->bmiHeader.biPlanes = %d", bmi.biPlanes);
        __Line(L"pVih->bmiHeader.biSize = %d", static_cast<int>(bmi.biSize));
        __Line(L"pVih->bmiHeader.biSizeImage = %d", static_cast<int>(bmi.biSizeImage));
        __Line(L"pVih->bmiHeader.biXPelsPerMeter = %d", static_cast<int>(bmi.biXPelsPerMeter));
        __Line(L"pVih->bmiHeader.biYPelsPerMeter = %d", static_cast<int>(bmi.biYPelsPerMeter));
#if defined(GRAPHHELPER_DUMP_FILTER)
    } else if (IsEqualGUID(pmt->formattype, FORMAT_WaveFormatEx) && pmt->pbFormat != NULL
               && pmt->cbFormat >= sizeof(WAVEFORMATEX) - sizeof(WORD)) {
        // The branch accepts blocks without the trailing cbSize, so 16 bytes are enough instead of
        // 18.
        const WAVEFORMATEX* pWfex = reinterpret_cast<const WAVEFORMATEX*>(pmt->pbFormat);
        __Line(L"pWfex->wFormatTag = %d", pWfex->wFormatTag);
        __Line(L"pWfex->nChannels = %d", pWfex->nChannels);
        __Line(L"pWfex->nSamplesPerSec = %d", static_cast<int>(pWfex->nSamplesPerSec));
        __Line(L"pWfex->nAvgBytesPerSec = %d", static_cast<int>(pWfex->nAvgBytesPerSec));
        __Line(L"pWfex->nBlockAlign = %d", pWfex->nBlockAlign);
        __Line(L"pWfex->wBitsPerSample = %d", pWfex->wBitsPerSample);
        // cbSize is read only when the block is long enough to hold it; a 16-byte block logs 0.
        __Line(L"pWfex->cbSize = %d", pmt->cbFormat >= sizeof(WAVEFORMATEX) ? pWfex->cbSize : 0);
#endif
    } else {
        // Also reached when a known format type comes with a null or too short block.
        __Line(L"The formattype is not supported currently");
    }
    // The result says nothing about logging: it is S_OK for an unsupported format and without a
    // logger too.
    return S_OK;
}
