// The checks of the media browser's commands on the selection: which message
// box (by resource id) refuses a command, 0 when it may go on.
#pragma once

#include <windows.h>

#include <vector>

// One selected file as the checks see it.
struct MediaSelectionEntry
{
    int nType;            // file type code: 2 video, 4 picture, ...
    LONGLONG llDuration;  // 100-ns units; videos only, -1 when unknown
    LONGLONG llSize;      // bytes, -1 when unknown
    BOOL bAvi;            // the extension is ".avi"
};

enum
{
    IDS_MEDIA_NOTHING_SELECTED = 262,
    IDS_MEDIA_UPLOAD_NOT_VIDEO = 260,
    IDS_MEDIA_UPLOAD_PICTURE = 1255,
    IDS_MEDIA_UPLOAD_TOO_LARGE = 613,
    IDS_MEDIA_CONVERT_NOT_AVI = 1480,
    IDS_MEDIA_PRINT_SEVERAL = 1210,
    IDS_MEDIA_PRINT_NOT_PICTURE = 1211,
    IDS_MEDIA_MAIL_TOO_LARGE = 791,
    IDS_MEDIA_SITE_UNREACHABLE = 1358,
    IDS_MEDIA_DELETE_CONFIRM = 261,
    IDS_MEDIA_DELETE_EFFECT_CHOSEN = 267,
};

// The limits of an upload and of the e-mail attachments.
const int kUploadMaxMinutes = 10;   // below 10 minutes
const int kUploadMaxMiB = 100;      // below 100 MiB (whole MiB)
const int kMailMaxMiB = 20;         // at most 20 whole MiB

// The upload check: 262 nothing; several: 1255 when one is not a video, else
// 260; one picture 1255; one other non-video 260; one video at least 10
// minutes long, of 100 MiB or more, or unreadable: 613.
UINT CheckUploadSelection(const std::vector<MediaSelectionEntry>& selection);
// TRUE while a video's duration is under 10 minutes and its size under 100 MiB.
BOOL IsUploadableVideo(LONGLONG duration100ns, LONGLONG sizeBytes);
// The mail check on the attachments' total: 0 below 21 MiB, else 791.
UINT CheckMailSize(double totalMiB);
// The print check: one picture 0; one other item 1211; several 1210; none 262.
UINT CheckPrintSelection(const std::vector<MediaSelectionEntry>& selection);
// The convert check: 0 to go on; (UINT)-1 ends silently (nothing selected, or
// the first item not a video); one item that is not an AVI: 1480.
UINT CheckConvertSelection(const std::vector<MediaSelectionEntry>& selection);

// A file's size with share-deny-none access; -1 when it cannot be opened.
LONGLONG GetMediaFileSize(LPCWSTR path);
