/*
 * Decides whether a media command may run on the selected files, from the type, duration, size and
 * extension already stored in each entry. The selection checks test for an empty list first, so
 * the later front() calls always have an element.
 */
#include "Program/Core/MediaCommandChecks.h"

#include "Platform/Afx/AfxFile.h"
#include "Program/Library/FileType.h"

namespace
{
const LONGLONG kMiB = 1048576;
const LONGLONG kMinute = 600000000LL; // 100-ns units
} // namespace

BOOL IsUploadableVideo(LONGLONG duration, LONGLONG size)
{
    // Unknown values are -1 and count as not uploadable.
    if (duration < 0 || size < 0)
        return FALSE;
    LONGLONG hours = duration / (60 * kMinute);
    // These are minutes within the hour: 65 minutes gives 5 here, so the hours test below is what
    // refuses it.
    LONGLONG minutes = (duration / kMinute) % 60;
    return hours == 0 && minutes < kUploadMaxMinutes && size / kMiB < kUploadMaxMiB;
}

UINT CheckUploadSelection(const std::vector<MediaSelectionEntry>& selection)
{
    if (selection.empty())
        return IDS_MEDIA_NOTHING_SELECTED;
    if (selection.size() > 1)
    {
        // One non-video anywhere in a multiple selection decides the message, whatever its
        // position.
        for (const MediaSelectionEntry& e : selection)
            if (e.nType != FILE_TYPE_VIDEO)
                return IDS_MEDIA_UPLOAD_PICTURE;
        return IDS_MEDIA_UPLOAD_NOT_VIDEO;
    }
    const MediaSelectionEntry& e = selection.front();
    if (e.nType == FILE_TYPE_PICTURE)
        return IDS_MEDIA_UPLOAD_PICTURE;
    if (e.nType != FILE_TYPE_VIDEO)
        return IDS_MEDIA_UPLOAD_NOT_VIDEO;
    return IsUploadableVideo(e.llDuration, e.llSize) ? 0 : IDS_MEDIA_UPLOAD_TOO_LARGE;
}

UINT CheckMailSize(double totalMiB)
{
    // The cast drops the fraction: 20.9 becomes 20 and passes, 21.0 is refused.
    return (LONGLONG)totalMiB <= kMailMaxMiB ? 0 : IDS_MEDIA_MAIL_TOO_LARGE;
}

UINT CheckPrintSelection(const std::vector<MediaSelectionEntry>& selection)
{
    if (selection.empty())
        return IDS_MEDIA_NOTHING_SELECTED;
    if (selection.size() > 1)
        return IDS_MEDIA_PRINT_SEVERAL;
    return selection.front().nType == FILE_TYPE_PICTURE ? 0 : IDS_MEDIA_PRINT_NOT_PICTURE;
}

UINT CheckConvertSelection(const std::vector<MediaSelectionEntry>& selection)
{
    if (selection.empty())
        return (UINT)-1;
    // The extension matters only for a single file; several files are judged by the first one's
    // type.
    if (selection.size() == 1 && !selection.front().bAvi)
        return IDS_MEDIA_CONVERT_NOT_AVI;
    return selection.front().nType == FILE_TYPE_VIDEO ? 0 : (UINT)-1;
}

LONGLONG GetMediaFileSize(LPCWSTR path)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return -1;
    return (LONGLONG)file.GetLength();
}
