/*
 * Turns a request number and the caller's raw data into a request object and its queue priority. A
 * table indexed by request number gives the command code, the number of bytes to read and the way
 * to build the object. Data is copied into the new request before the function returns, so the
 * caller may free its own at once.
 */
#include "Program/Channel/WebCameraRequestFactory.h"

#include "Program/Channel/VideoEffectRequests.h"

namespace
{

enum ERequestKind
{
    K_VALUE,        // CSendSingleValueRequest with the caller's bytes
    K_WITHOUT,      // CSendWithoutValueRequest
    K_NAMED,        // a named class with the caller's bytes
    K_PROCAMP,      // {property, reply window}
    K_SNAPSHOT,     // {path, 1}
    K_SHARING,      // the file-sharing picture
};

// cbData is trusted as the length of the caller's buffer, so callers must supply at least that
// many bytes.
struct RequestRow
{
    uint32_t code;
    DWORD cbData;   // bytes read at the caller's pointer
    int priority;
    ERequestKind kind;
};

// Rows are matched to EVideoEffectRequest by position alone, so a new request needs its row at the
// same place. A row forgotten at the end would still compile, as zeros: code 0, no data, K_VALUE.
// No cbData may exceed the 1024 bytes a value request holds.
const RequestRow kRows[E_VIDEO_EFFECT_REQUEST_COUNT] = {
    { WCS_CMD_SET_SNAPSHOT_FORMAT, 8, 1, K_VALUE },
    { WCS_CMD_SET_OUTPUT_FRAME_FORMAT, 8, 1, K_VALUE },
    { WCS_CMD_GET_RESOLUTION, 4, 1, K_NAMED },
    { WCS_CMD_GET_PROCAMP_RANGE, 4, 1, K_PROCAMP },
    { WCS_CMD_GET_PROCAMP_RANGE, 4, 1, K_PROCAMP },
    { WCS_CMD_SET_PROCAMP, 16, 1, K_NAMED },
    { WCS_CMD_SHOW_PROPERTY_PAGE, 4, 1, K_NAMED },
    { WCS_CMD_APPLY_EFFECT, 528, 2, K_NAMED },
    { WCS_CMD_SNAPSHOT, 0, 1, K_SNAPSHOT },
    { WCS_CMD_SELECT_DEVICE, 4, 1, K_NAMED },
    { WCS_CMD_REMOVE_EFFECTS, 8, 1, K_NAMED },
    { WCS_CMD_RE_ENUM_DEVICES, 0, 1, K_NAMED },
    { WCS_CMD_SET_EFFECTS_DISABLED, 4, 1, K_VALUE },
    { WCS_CMD_SET_MIRROR_IMAGE, 1, 1, K_VALUE },
    { WCS_CMD_GET_DEVICE_INFO, 8, 1, K_NAMED },
    { WCS_CMD_START_AVATAR, 520, 2, K_VALUE },
    { WCS_CMD_STOP_AVATAR, 0, 1, K_WITHOUT },
    { WCS_CMD_SET_SPEEDUP_AVATAR_SIZE, 8, 1, K_VALUE },
    { WCS_CMD_ENABLE_SPEEDUP_AVATAR, 1, 2, K_VALUE },
    { WCS_CMD_ENABLE_OUTPUT_FRAME, 1, 1, K_VALUE },
    { WCS_CMD_ENABLE_FREEHAND, 1, 1, K_VALUE },
    { WCS_CMD_FREEHAND_CLEAR, 0, 1, K_WITHOUT },
    { WCS_CMD_FREEHAND_PEN_DOWN, 8, 1, K_VALUE },
    { WCS_CMD_FREEHAND_PEN_UP, 8, 2, K_VALUE },
    { WCS_CMD_FREEHAND_DRAW_STAMP, 12, 1, K_VALUE },
    { WCS_CMD_FREEHAND_ERASER_DOWN, 8, 1, K_VALUE },
    { WCS_CMD_FREEHAND_ERASER_UP, 8, 2, K_VALUE },
    { WCS_CMD_FREEHAND_MOVE, 8, 1, K_VALUE },
    { WCS_CMD_FREEHAND_SET_PEN_COLOR, 4, 1, K_VALUE },
    { WCS_CMD_FREEHAND_SET_PEN_WIDTH, 4, 1, K_VALUE },
    { WCS_CMD_FREEHAND_SET_ERASER_WIDTH, 4, 1, K_VALUE },
    { WCS_CMD_FREEHAND_SET_STAMP_SIZE, 8, 1, K_VALUE },
    { WCS_CMD_FREEHAND_SET_STAMP_IMAGE, 520, 1, K_VALUE },
    { WCS_CMD_ENABLE_FILE_SHARING, 1, 1, K_VALUE },
    { WCS_CMD_SET_FILE_SHARING_MODE, 4, 1, K_VALUE },
    { WCS_CMD_SET_FILE_SHARING_IMAGE, 0, 2, K_SHARING },
    { WCS_CMD_SET_STANDALONE_APP, 1024, 1, K_VALUE },
};

// Covers the K_NAMED rows; brightness and contrast are built under K_PROCAMP instead. A new
// K_NAMED row needs a case here too, or its request comes back as NULL and is never queued.
CWebCameraRequest* CreateNamed(int nRequest, const void* pData, DWORD cb)
{
    switch (nRequest)
    {
    case E_GET_RESOLUTION: return new CGetResolutionRequest(pData, cb);
    case E_SET_PROPERTY: return new CSetPropertyRequest(pData, cb);
    case E_SHOW_PROPERTY_PAGE: return new CShowPropertyPageRequest(pData, cb);
    case E_SEND_TO_FILTER: return new CSendToFilterRequest(pData, cb);
    case E_SET_CAPTURE_DEVICE: return new CSetCaptureDeviceRequest(pData, cb);
    case E_CLEAR_ALL_EFFECT: return new CClearAllEffectRequest(pData, cb);
    case E_RE_ENUM_CAPTURE_DEVICE: return new CReEnumCaptureDeviceRequest();
    case E_GET_PATH_AND_NAME: return new CGetPathAndNameRequest(pData, cb);
    default: return NULL;
    }
}

}  // namespace

// Returns a newly allocated request, or NULL for a number out of range or for missing data; in
// those cases *pPriority is left as it was.
CWebCameraRequest* CreateWebCameraRequest(int nRequest, const void* pData, int* pPriority)
{
    if (nRequest < 0 || nRequest >= E_VIDEO_EFFECT_REQUEST_COUNT)
        return NULL;
    const RequestRow& row = kRows[nRequest];
    // Snapshot and sharing have cbData 0 because their data has no fixed size, yet both read
    // through pData, so they are tested by kind.
    if (pData == NULL && (row.cbData != 0 || row.kind == K_SNAPSHOT || row.kind == K_SHARING))
        return NULL;
    if (pPriority != NULL)
        *pPriority = row.priority;
    // Paths of the blocks end inside their 260 characters.
    BYTE block[CSendSingleValueRequest::kMaxValueBytes];
    // These three blocks start with a path. The terminator goes into character 259, bytes 518 and
    // 519, so the kind and option after byte 520 of an effect block are untouched. Working on a
    // copy leaves the caller's const data unchanged.
    if (nRequest == E_SEND_TO_FILTER || nRequest == E_START_AVATAR || nRequest == E_FREEHAND_STAMP_IMAGE)
    {
        memcpy(block, pData, row.cbData);
        reinterpret_cast<WCHAR*>(block)[WCS_PATH_CHARS - 1] = L'\0';
        pData = block;
    }
    switch (row.kind)
    {
    case K_VALUE:
        return new CSendSingleValueRequest(row.code, pData, row.cbData);
    case K_WITHOUT:
        return new CSendWithoutValueRequest(row.code);
    case K_NAMED:
        return CreateNamed(nRequest, pData, row.cbData);
    case K_PROCAMP:
    {
        // Both requests share one command code; the first field tells them apart, 0 for brightness
        // and 1 for contrast. The second is filled from the caller's reply window.
        WcsPayloadPropertyHwnd value = { nRequest == E_GET_BRIGHTNESS ? 0 : 1, 0 };
        memcpy(&value.hwnd, pData, sizeof(value.hwnd));
        if (nRequest == E_GET_BRIGHTNESS)
            return new CGetBrightnessRequest(&value, sizeof(value));
        return new CGetContrastRequest(&value, sizeof(value));
    }
    case K_SNAPSHOT:
    {
        // The fields hold 259 characters and the terminating NUL.
        WcsPayloadSnapshot value;
        // Cleared first because the whole structure is sent: the bytes behind a short path would
        // otherwise be leftover stack contents.
        memset(&value, 0, sizeof(value));
        // A longer path is cut to 259 characters and still terminated.
        lstrcpynW(value.path, static_cast<LPCWSTR>(pData), WCS_PATH_CHARS);
        value.flash = 1;
        return new CSnapshotRequest(&value, sizeof(value));
    }
    case K_SHARING:
        // pData must point to a live CString, not to characters. The path is copied now, but the
        // image file is read only on serialising, so it must still exist then.
        return new CSendFileSharingBufRequest(*static_cast<const CString*>(pData));
    }
    return NULL;
}
