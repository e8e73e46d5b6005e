// The requests that the program makes of the virtual camera, with the data each one takes.
#pragma once

enum EVideoEffectRequest
{
    E_SET_SNAPSHOT_FORMAT = 0,      // u32 width, u32 height
    E_SET_OUTPUT_FRAME_FORMAT,      // u32 width, u32 height
    E_GET_RESOLUTION,               // reply window
    E_GET_BRIGHTNESS,               // reply window
    E_GET_CONTRAST,                 // reply window
    E_SET_PROPERTY,                 // four u32: 0, property, value, flags
    E_SHOW_PROPERTY_PAGE,           // owner window
    E_SEND_TO_FILTER,               // 528 bytes: WCHAR effect path[260], kind, option
    E_SNAPSHOT,                     // NUL-terminated path
    E_SET_CAPTURE_DEVICE,           // device index
    E_CLEAR_ALL_EFFECT,             // first, last effect kind
    E_RE_ENUM_CAPTURE_DEVICE,       // no data
    E_SET_EFFECTS_DISABLED,         // u32
    E_SET_MIRROR,                   // byte
    E_GET_PATH_AND_NAME,            // device index, reply window
    E_START_AVATAR,                 // 520 bytes: WCHAR model path[260]
    E_STOP_AVATAR,                  // no data
    E_SET_SPEEDUP_AVATAR_SIZE,      // u32 width, u32 height
    E_ENABLE_SPEEDUP_AVATAR,        // byte
    E_ENABLE_OUTPUT_FRAME,          // byte
    E_ENABLE_FREEHAND,              // byte
    E_FREEHAND_CLEAR,               // no data
    E_FREEHAND_PEN_DOWN,            // x, y
    E_FREEHAND_PEN_UP,              // x, y
    E_FREEHAND_STAMP,               // x, y, ARGB colour
    E_FREEHAND_ERASER_DOWN,         // x, y
    E_FREEHAND_ERASER_UP,           // x, y
    E_FREEHAND_MOVE,                // x, y
    E_FREEHAND_PEN_COLOR,           // ARGB colour
    E_FREEHAND_PEN_WIDTH,           // 32-bit value
    E_FREEHAND_ERASER_WIDTH,        // 32-bit value
    E_FREEHAND_STAMP_SIZE,          // two 32-bit values
    E_FREEHAND_STAMP_IMAGE,         // 520 bytes: WCHAR path[260]
    E_ENABLE_FILE_SHARING,          // byte
    E_SET_FILE_SHARING_MODE,        // u32 mode 0, 1 or 2
    E_SEND_FILE_SHARING_BUF,        // pointer to a CString with the image path
    E_SET_STANDALONE_APP,           // 1024 bytes: WCHAR window class[256], WCHAR window title[256]
    E_VIDEO_EFFECT_REQUEST_COUNT
};
