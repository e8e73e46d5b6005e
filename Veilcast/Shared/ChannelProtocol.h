// Wire formats between a virtual-camera instance and the main program: the three shared-memory
// channels, the rendezvous file, the channel-1 commands with their WM_COPYDATA replies, the
// channel-2 messages, the image blocks of channels 2 and 3 and the WM_COPYDATA notices.
//
// Everything here is little-endian, integers are 32 bits, texts are fixed WCHAR arrays ending with
// a NUL inside the array, and every record begins {u32 code, u32 size}. Both sides include this
// header unchanged; it needs nothing but the system headers.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 4)

// ---------------------------------------------------------------------------------------------
// Channels

// Every channel maps 4 MB of the paging file.
const DWORD WCS_CHANNEL_SIZE = 0x400000;
// Object names: base, "-" and the instance suffix ("WC" and up to four hexadecimal digits).
const int WCS_OBJECT_NAME_CHARS = 20;
const int WCS_MAX_SUFFIX_CHARS = 6;

#define WCS_NAME_MUTEX1 L"WCSMutex1"
#define WCS_NAME_EVENT1 L"WCSEVENT1"
#define WCS_NAME_REPLY_EVENT1 L"WCSPROMSGEVT"
#define WCS_NAME_MEMORY1 L"WCSMemory1"
#define WCS_NAME_MUTEX2 L"WCSMutex2"
#define WCS_NAME_EVENT2 L"WCSEVENT2"
#define WCS_NAME_MEMORY2 L"WCSMemory2"
#define WCS_NAME_MUTEX3 L"WCSMutex3"
#define WCS_NAME_EVENT3 L"WCSEVENT3"
#define WCS_NAME_MEMORY3 L"WCSMemory3"
#define WCS_NAME_FORMAT L"%s-%s"
// Prefixes of the temporary files that reserve the suffix and hold the rendezvous data.
#define WCS_SUFFIX_FILE_PREFIX L"WC"
#define WCS_INFO_FILE_PREFIX L"ZVWCS"
// Instance names: the base, else "%s_%d" with the first free number.
#define WCS_INSTANCE_BASE_NAME L"ZVWebCamera"

// Head of every record: channel-1 commands and channel-2 messages, at offset 0 of the view.
struct WcsRecordHead
{
    uint32_t code;
    uint32_t size;   // payload bytes after the head
};
static_assert(sizeof(WcsRecordHead) == 8, "record head is 8 bytes");

// A channel-2 message must end below the image block.
const DWORD WCS_MESSAGE_LIMIT = 0x2000;
// Image block of channels 2 and 3.
const DWORD WCS_IMAGE_BLOCK_OFFSET = 0x2000;

const uint32_t WCS_SNAPSHOT_READY = 0x12345678;
const uint32_t WCS_FRAME_READY = 0x12345679;
const uint32_t WCS_IMAGE_HEADER_SIZE = 40;   // the header-size word: the ten words after it

struct WcsImageBlockHeader
{
    uint32_t status;        // 0 while written, then WCS_SNAPSHOT_READY or WCS_FRAME_READY
    uint32_t code;          // WCS_MSG_SNAPSHOT_IMAGE or WCS_MSG_OUTPUT_FRAME
    uint32_t headerSize;    // 40
    uint32_t formatB;       // 4
    uint32_t formatC;       // 3
    int32_t width;
    int32_t height;
    int32_t stride;         // bytes per row, width x 4
    uint32_t reserved1;
    int64_t frameTime;
    uint32_t imageBytes;    // stride x height
    uint32_t reserved2;
    // pixels follow: 32 bits per pixel, rows of stride bytes
};
static_assert(sizeof(WcsImageBlockHeader) == 0x34, "image block header is 0x34 bytes");
static_assert(offsetof(WcsImageBlockHeader, code) == 0x04, "code at 0x2004");
static_assert(offsetof(WcsImageBlockHeader, headerSize) == 0x08, "header size at 0x2008");
static_assert(offsetof(WcsImageBlockHeader, formatB) == 0x0C, "format B at 0x200C");
static_assert(offsetof(WcsImageBlockHeader, formatC) == 0x10, "format C at 0x2010");
static_assert(offsetof(WcsImageBlockHeader, width) == 0x14, "width at 0x2014");
static_assert(offsetof(WcsImageBlockHeader, height) == 0x18, "height at 0x2018");
static_assert(offsetof(WcsImageBlockHeader, stride) == 0x1C, "stride at 0x201C");
static_assert(offsetof(WcsImageBlockHeader, frameTime) == 0x24, "frame time at 0x2024");
static_assert(offsetof(WcsImageBlockHeader, imageBytes) == 0x2C, "image bytes at 0x202C");
static_assert(offsetof(WcsImageBlockHeader, reserved2) == 0x30, "reserved at 0x2030");

const DWORD WCS_IMAGE_PIXELS_OFFSET = WCS_IMAGE_BLOCK_OFFSET + sizeof(WcsImageBlockHeader);
// Largest image behind the header: 4,186,060 bytes.
const DWORD WCS_MAX_IMAGE_BYTES = WCS_CHANNEL_SIZE - WCS_IMAGE_PIXELS_OFFSET;
static_assert(WCS_IMAGE_PIXELS_OFFSET == 0x2034, "pixels at 0x2034");
static_assert(WCS_MAX_IMAGE_BYTES == 4186060, "image room");

// Whether a 32-bit image of width x height fits an image block (64-bit arithmetic).
inline bool WcsImageFits(int32_t width, int32_t height)
{
    return width >= 1 && height >= 1 &&
           (uint64_t)width * 4u * (uint64_t)height <= (uint64_t)WCS_MAX_IMAGE_BYTES;
}

// ---------------------------------------------------------------------------------------------
// Capture-device record: the rendezvous file, WCS_MSG_DEVICE_INFO and WCS_REPLY_DEVICE_INFO.

struct CaptureDeviceRecord
{
    WCHAR friendlyName[256];
    WCHAR devicePath[260];
    WCHAR monikerName[260];
};
static_assert(sizeof(CaptureDeviceRecord) == 1552, "CaptureDeviceRecord is 1552 bytes");
static_assert(offsetof(CaptureDeviceRecord, devicePath) == 512, "devicePath at 512");
static_assert(offsetof(CaptureDeviceRecord, monikerName) == 1032, "monikerName at 1032");

// ---------------------------------------------------------------------------------------------
// Rendezvous file

const uint32_t WCS_FILE_MAGIC = 0xBBAACC;

struct ChannelInfoHeader
{
    uint32_t magic;            // WCS_FILE_MAGIC
    uint32_t word1;            // 1
    uint32_t word2;            // 2
    WCHAR filterFolder[260];   // with a trailing backslash
    WCHAR hostExeName[256];    // without folder and extension
};
static_assert(sizeof(ChannelInfoHeader) == 1044, "rendezvous header is 1044 bytes");
static_assert(offsetof(ChannelInfoHeader, word1) == 4, "word 1 at 4");
static_assert(offsetof(ChannelInfoHeader, word2) == 8, "word 2 at 8");
static_assert(offsetof(ChannelInfoHeader, filterFolder) == 12, "filter folder at 12");
static_assert(offsetof(ChannelInfoHeader, hostExeName) == 532, "host name at 532");

struct ChannelNames
{
    WCHAR wszWriteMutexName[20];                    // channel 1 mutex
    WCHAR wszWriteEventName[20];                    // channel 1 request event
    WCHAR wszReadMutexName[20];                     // channel 2 mutex
    WCHAR wszReadEventName[20];                     // channel 2 event
    WCHAR wszProcessMsgEventName[20];               // channel 1 reply event
    WCHAR wszSharedWriteMemoryName[20];             // channel 1 mapping
    WCHAR wszSharedReadMemoryName[20];              // channel 2 mapping
    WCHAR wszOutputFrameReadMutexName[20];          // channel 3 mutex
    WCHAR wszOutputFrameReadEventName[20];          // channel 3 event
    WCHAR wszOutputFrameSharedReadMemoryName[20];   // channel 3 mapping
};
static_assert(sizeof(ChannelNames) == 400, "names block is 400 bytes");
static_assert(offsetof(ChannelNames, wszWriteEventName) == 40, "");
static_assert(offsetof(ChannelNames, wszReadMutexName) == 80, "");
static_assert(offsetof(ChannelNames, wszReadEventName) == 120, "");
static_assert(offsetof(ChannelNames, wszProcessMsgEventName) == 160, "");
static_assert(offsetof(ChannelNames, wszSharedWriteMemoryName) == 200, "");
static_assert(offsetof(ChannelNames, wszSharedReadMemoryName) == 240, "");
static_assert(offsetof(ChannelNames, wszOutputFrameReadMutexName) == 280, "");
static_assert(offsetof(ChannelNames, wszOutputFrameReadEventName) == 320, "");
static_assert(offsetof(ChannelNames, wszOutputFrameSharedReadMemoryName) == 360, "");

// The fixed part of the file: header, names, device count and selected index.
struct ChannelInfoFixed
{
    ChannelInfoHeader header;
    ChannelNames names;
    int32_t deviceCount;
    int32_t selectedIndex;
    // then deviceCount x WCHAR[256] friendly names, then deviceCount x CaptureDeviceRecord
};
static_assert(sizeof(ChannelInfoFixed) == 1452, "fixed part is 1452 bytes");
static_assert(offsetof(ChannelInfoFixed, names) == 1044, "names at 1044");
static_assert(offsetof(ChannelInfoFixed, deviceCount) == 1444, "device count at 1444");
static_assert(offsetof(ChannelInfoFixed, selectedIndex) == 1448, "selected index at 1448");

const DWORD WCS_INFO_DEVICE_NAME_BYTES = 512;
inline DWORD WcsInfoFileSize(DWORD deviceCount)
{
    return (DWORD)sizeof(ChannelInfoFixed) +
           deviceCount * (WCS_INFO_DEVICE_NAME_BYTES + (DWORD)sizeof(CaptureDeviceRecord));
}
static_assert(sizeof(ChannelInfoFixed) + 512 + sizeof(CaptureDeviceRecord) == 1452 + 2064, "");

// ---------------------------------------------------------------------------------------------
// Channel-1 commands (code, payload size). A record whose size differs from its code's size is
// acknowledged and dropped.

enum WcsCommand : uint32_t
{
    WCS_CMD_APPLY_EFFECT = 0x1014,
    WCS_CMD_REMOVE_EFFECT = 0x1015,
    WCS_CMD_SAVE_SNAPSHOT = 0x1016,
    WCS_CMD_SELECT_DEVICE = 0x1019,
    WCS_CMD_SET_PROCAMP = 0x101B,
    WCS_CMD_GET_PROCAMP = 0x101C,
    WCS_CMD_GET_PROCAMP_RANGE = 0x101D,
    WCS_CMD_SHOW_PROPERTY_PAGE = 0x101E,
    WCS_CMD_GET_RESOLUTION = 0x101F,
    WCS_CMD_SNAPSHOT = 0x1020,
    WCS_CMD_REMOVE_EFFECTS = 0x1022,
    WCS_CMD_RE_ENUM_DEVICES = 0x1023,
    WCS_CMD_GET_DEVICE_INFO = 0x1027,
    WCS_CMD_SET_STANDALONE_APP = 0x1028,
    WCS_CMD_SET_SNAPSHOT_FORMAT = 0x1201,
    WCS_CMD_GET_SNAPSHOT_FORMAT = 0x1202,
    WCS_CMD_SET_OUTPUT_FRAME_FORMAT = 0x1301,
    WCS_CMD_GET_OUTPUT_FRAME_FORMAT = 0x1302,
    WCS_CMD_ENABLE_OUTPUT_FRAME = 0x1303,
    WCS_CMD_FREEHAND_CLEAR = 0x1401,
    WCS_CMD_FREEHAND_GET_CANVAS_SIZE = 0x1402,
    WCS_CMD_FREEHAND_SET_PEN_WIDTH = 0x1403,
    WCS_CMD_FREEHAND_GET_PEN_WIDTH = 0x1404,
    WCS_CMD_FREEHAND_SET_PEN_COLOR = 0x1405,
    WCS_CMD_FREEHAND_GET_PEN_COLOR = 0x1406,
    WCS_CMD_FREEHAND_SET_ERASER_WIDTH = 0x1407,
    WCS_CMD_FREEHAND_GET_ERASER_WIDTH = 0x1408,
    WCS_CMD_FREEHAND_PEN_DOWN = 0x1409,
    WCS_CMD_FREEHAND_PEN_UP = 0x140A,
    WCS_CMD_FREEHAND_ERASER_DOWN = 0x140B,
    WCS_CMD_FREEHAND_ERASER_UP = 0x140C,
    WCS_CMD_FREEHAND_MOVE = 0x140D,
    WCS_CMD_FREEHAND_SET_STAMP_IMAGE = 0x140E,
    WCS_CMD_FREEHAND_SET_STAMP_SIZE = 0x140F,
    WCS_CMD_FREEHAND_DRAW_STAMP = 0x1410,
    WCS_CMD_ENABLE_FREEHAND = 0x1411,
    WCS_CMD_IS_FREEHAND_ENABLED = 0x1412,
    WCS_CMD_ENABLE_FILE_SHARING = 0x1501,
    WCS_CMD_IS_FILE_SHARING_ENABLED = 0x1502,
    WCS_CMD_SET_FILE_SHARING_MODE = 0x1503,
    WCS_CMD_GET_FILE_SHARING_MODE = 0x1504,
    WCS_CMD_SET_SHARING_IMAGE_RECT = 0x1505,
    WCS_CMD_GET_SHARING_IMAGE_RECT = 0x1506,
    WCS_CMD_SET_SHARING_EXTRA_RECT = 0x1507,
    WCS_CMD_GET_SHARING_EXTRA_RECT = 0x1508,
    WCS_CMD_SET_FILE_SHARING_IMAGE = 0x1509,
    WCS_CMD_START_AVATAR = 0x1601,
    WCS_CMD_STOP_AVATAR = 0x1602,
    WCS_CMD_ENABLE_SPEEDUP_AVATAR = 0x1603,
    WCS_CMD_IS_SPEEDUP_AVATAR_ENABLED = 0x1604,
    WCS_CMD_SET_SPEEDUP_AVATAR_SIZE = 0x1605,
    WCS_CMD_GET_SPEEDUP_AVATAR_SIZE = 0x1606,
    WCS_CMD_SET_EFFECTS_DISABLED = 0x1701,
    WCS_CMD_GET_EFFECTS_DISABLED = 0x1702,
    WCS_CMD_SET_MIRROR_IMAGE = 0x1801,
    WCS_CMD_GET_MIRROR_IMAGE = 0x1802,
    WCS_CMD_ADJUST_EXPOSURE = 0x1803,
    WCS_CMD_RESTORE_EXPOSURE = 0x1804,
    WCS_CMD_SET_HORIZONTAL_FLIP = 0x1805,
    WCS_CMD_GET_HORIZONTAL_FLIP = 0x1806,
    WCS_CMD_SET_VERTICAL_FLIP = 0x1807,
    WCS_CMD_GET_VERTICAL_FLIP = 0x1808,
    WCS_CMD_SET_VIDEO_RECT = 0x1901,
    WCS_CMD_GET_VIDEO_RECT = 0x1902,
    WCS_CMD_SET_SHARING_VIDEO_RECT = 0x1903,
    WCS_CMD_GET_SHARING_VIDEO_RECT = 0x1904,
    WCS_CMD_GET_CAMCTRL_RANGE = 0x1A01,
    WCS_CMD_GET_CAMCTRL = 0x1A02,
    WCS_CMD_SET_CAMCTRL = 0x1A03,
};

// Channel-2 messages and image-block codes.
enum WcsMessage : uint32_t
{
    WCS_MSG_QUIT = 0x1011,   // same number as the QUITMSG notice
    WCS_MSG_SNAPSHOT_DONE = 0x1018,
    WCS_MSG_SELECT_DEVICE = 0x1019,
    WCS_MSG_SNAPSHOT_IMAGE = 0x101A,
    WCS_MSG_DEVICE_INFO = 0x1024,
    WCS_MSG_OUTPUT_FRAME = 0x1026,
};

// WM_COPYDATA dwData codes sent to the main program's window (wParam 0). 1 and 0x1011 are the
// notices; 22 is the low-frame-rate notice; the others answer get commands.
enum WcsReply : uint32_t
{
    CHANGETOIMMODE = 1,
    WCS_REPLY_PROCAMP_RANGE = 2,
    WCS_REPLY_PROCAMP = 3,
    WCS_REPLY_RESOLUTION = 4,
    WCS_REPLY_SNAPSHOT_FORMAT = 5,
    WCS_REPLY_CANVAS_SIZE = 6,
    WCS_REPLY_PEN_WIDTH = 7,
    WCS_REPLY_PEN_COLOR = 8,
    WCS_REPLY_ERASER_WIDTH = 9,
    WCS_REPLY_FREEHAND_ENABLED = 10,
    WCS_REPLY_FILE_SHARING_ENABLED = 11,
    WCS_REPLY_FILE_SHARING_MODE = 12,
    WCS_REPLY_SHARING_IMAGE_RECT = 13,
    WCS_REPLY_SHARING_EXTRA_RECT = 14,
    WCS_REPLY_EFFECTS_DISABLED = 15,
    WCS_REPLY_OUTPUT_FRAME_FORMAT = 16,
    WCS_REPLY_MIRROR_IMAGE = 17,
    WCS_REPLY_SHARING_VIDEO_RECT = 18,
    WCS_REPLY_VIDEO_RECT = 19,
    WCS_REPLY_DEVICE_INFO = 20,
    WCS_REPLY_SPEEDUP_AVATAR_ENABLED = 21,
    WCS_NOTIFY_LOW_FRAME_RATE = 22,
    WCS_REPLY_SPEEDUP_AVATAR_SIZE = 23,
    WCS_REPLY_HORIZONTAL_FLIP = 24,
    WCS_REPLY_VERTICAL_FLIP = 25,
    WCS_REPLY_CAMCTRL_RANGE = 26,
    WCS_REPLY_CAMCTRL = 27,
    WCS_REPLY_CAMCTRL_SET = 28,
    QUITMSG = 0x1011,
};

// ---------------------------------------------------------------------------------------------
// Command payloads. A window handle travels as 32 bits.

typedef uint32_t WcsHwnd;
inline WcsHwnd WcsHwndToWire(HWND hwnd) { return (WcsHwnd)(UINT_PTR)hwnd; }
inline HWND WcsHwndFromWire(WcsHwnd value) { return (HWND)(UINT_PTR)value; }

const int WCS_PATH_CHARS = 260;

struct WcsPayloadHwnd { WcsHwnd hwnd; };
struct WcsPayloadInt { int32_t value; };
struct WcsPayloadFloat { float value; };
struct WcsPayloadColour { uint32_t argb; };
struct WcsPayloadByte { BYTE value; };
struct WcsPayloadPath { WCHAR path[WCS_PATH_CHARS]; };
struct WcsPayloadSize { int32_t width; int32_t height; };
struct WcsPayloadPoint { float x; float y; };
struct WcsPayloadRect { float left; float right; float top; float bottom; };
struct WcsPayloadKindRange { int32_t first; int32_t last; };
struct WcsPayloadApplyEffect { BYTE params[520]; int32_t kind; int32_t option; };
struct WcsPayloadSnapshot { WCHAR path[WCS_PATH_CHARS]; int32_t flash; };
struct WcsPayloadIndexHwnd { int32_t index; WcsHwnd hwnd; };
struct WcsPayloadPropertyHwnd { int32_t property; WcsHwnd hwnd; };
struct WcsPayloadSetProcAmp { uint32_t reserved; int32_t property; int32_t value; int32_t flags; };
struct WcsPayloadSetCamCtrl { int32_t property; int32_t value; int32_t flags; WcsHwnd hwnd; };
struct WcsPayloadStandAloneApp { WCHAR windowClass[256]; WCHAR windowTitle[256]; };
struct WcsPayloadStampSize { float width; float height; };
struct WcsPayloadDrawStamp { float x; float y; uint32_t argb; };
struct WcsPayloadSharingImage
{
    int32_t width;
    int32_t height;
    BYTE topDown;      // 1: first row is the top
    BYTE unused[3];
    uint32_t pixelFormat;   // 0x21808, 0x22009 or 0x26200A
    // pixel rows follow, not counted in the record's size
};

static_assert(sizeof(WcsPayloadByte) == 1, "");
static_assert(sizeof(WcsPayloadPath) == 520, "");
static_assert(sizeof(WcsPayloadApplyEffect) == 528, "");
static_assert(offsetof(WcsPayloadApplyEffect, kind) == 520, "");
static_assert(sizeof(WcsPayloadSnapshot) == 524, "");
static_assert(offsetof(WcsPayloadSnapshot, flash) == 520, "");
static_assert(sizeof(WcsPayloadRect) == 16, "");
static_assert(sizeof(WcsPayloadSetProcAmp) == 16, "");
static_assert(offsetof(WcsPayloadSetProcAmp, property) == 4, "");
static_assert(sizeof(WcsPayloadSetCamCtrl) == 16, "");
static_assert(offsetof(WcsPayloadSetCamCtrl, hwnd) == 12, "");
static_assert(sizeof(WcsPayloadStandAloneApp) == 1024, "");
static_assert(offsetof(WcsPayloadStandAloneApp, windowTitle) == 512, "");
static_assert(sizeof(WcsPayloadDrawStamp) == 12, "");
static_assert(sizeof(WcsPayloadSharingImage) == 16, "");
static_assert(offsetof(WcsPayloadSharingImage, topDown) == 8, "");
static_assert(offsetof(WcsPayloadSharingImage, pixelFormat) == 12, "");

// Bytes of one row of a file-sharing image (0 for a format the filter does not take).
inline uint32_t WcsSharingImageRowBytes(int32_t width, uint32_t pixelFormat)
{
    if (width < 1)
        return 0;
    uint64_t row;
    if (pixelFormat == 0x21808)
        row = ((uint64_t)width * 3u + 3u) & ~(uint64_t)3u;
    else if (pixelFormat == 0x22009 || pixelFormat == 0x26200A)
        row = (uint64_t)width * 4u;
    else
        return 0;
    return row > WCS_CHANNEL_SIZE ? 0 : (uint32_t)row;
}
// Room for the pixels of a file-sharing image behind its record head and header.
const DWORD WCS_MAX_SHARING_IMAGE_BYTES =
    WCS_CHANNEL_SIZE - sizeof(WcsRecordHead) - sizeof(WcsPayloadSharingImage);

// Bytes of the pixel block a file-sharing image header asks for; 0 when the header is unusable
// (size, format) or the block would not fit in room bytes.
inline uint32_t WcsSharingImageBlockBytes(const WcsPayloadSharingImage& image, uint32_t room)
{
    uint32_t row = WcsSharingImageRowBytes(image.width, image.pixelFormat);
    if (row == 0 || image.height < 1)
        return 0;
    uint64_t bytes = (uint64_t)row * (uint64_t)image.height;
    return bytes <= room ? (uint32_t)bytes : 0;
}

// The payload size each command code must carry; -1 for a code the filter does not know.
inline int WcsCommandPayloadSize(uint32_t code)
{
    switch (code) {
    case WCS_CMD_STOP_AVATAR: case WCS_CMD_RE_ENUM_DEVICES: case WCS_CMD_ADJUST_EXPOSURE:
    case WCS_CMD_RESTORE_EXPOSURE: case WCS_CMD_FREEHAND_CLEAR:
        return 0;
    case WCS_CMD_ENABLE_SPEEDUP_AVATAR: case WCS_CMD_SET_MIRROR_IMAGE: case WCS_CMD_SET_HORIZONTAL_FLIP:
    case WCS_CMD_SET_VERTICAL_FLIP: case WCS_CMD_ENABLE_OUTPUT_FRAME: case WCS_CMD_ENABLE_FREEHAND:
    case WCS_CMD_ENABLE_FILE_SHARING:
        return 1;
    case WCS_CMD_REMOVE_EFFECT: case WCS_CMD_SET_EFFECTS_DISABLED: case WCS_CMD_GET_EFFECTS_DISABLED:
    case WCS_CMD_IS_SPEEDUP_AVATAR_ENABLED: case WCS_CMD_GET_SPEEDUP_AVATAR_SIZE: case WCS_CMD_SELECT_DEVICE:
    case WCS_CMD_GET_RESOLUTION: case WCS_CMD_SHOW_PROPERTY_PAGE: case WCS_CMD_GET_MIRROR_IMAGE:
    case WCS_CMD_GET_HORIZONTAL_FLIP: case WCS_CMD_GET_VERTICAL_FLIP: case WCS_CMD_GET_SNAPSHOT_FORMAT:
    case WCS_CMD_GET_OUTPUT_FRAME_FORMAT: case WCS_CMD_IS_FREEHAND_ENABLED:
    case WCS_CMD_FREEHAND_GET_CANVAS_SIZE: case WCS_CMD_FREEHAND_SET_PEN_WIDTH:
    case WCS_CMD_FREEHAND_GET_PEN_WIDTH: case WCS_CMD_FREEHAND_SET_PEN_COLOR:
    case WCS_CMD_FREEHAND_GET_PEN_COLOR: case WCS_CMD_FREEHAND_SET_ERASER_WIDTH:
    case WCS_CMD_FREEHAND_GET_ERASER_WIDTH: case WCS_CMD_IS_FILE_SHARING_ENABLED:
    case WCS_CMD_SET_FILE_SHARING_MODE: case WCS_CMD_GET_FILE_SHARING_MODE:
    case WCS_CMD_GET_SHARING_IMAGE_RECT: case WCS_CMD_GET_SHARING_EXTRA_RECT:
    case WCS_CMD_GET_SHARING_VIDEO_RECT: case WCS_CMD_GET_VIDEO_RECT:
        return 4;
    case WCS_CMD_REMOVE_EFFECTS: case WCS_CMD_SET_SPEEDUP_AVATAR_SIZE: case WCS_CMD_GET_DEVICE_INFO:
    case WCS_CMD_GET_PROCAMP: case WCS_CMD_GET_PROCAMP_RANGE: case WCS_CMD_GET_CAMCTRL_RANGE:
    case WCS_CMD_GET_CAMCTRL: case WCS_CMD_SET_SNAPSHOT_FORMAT: case WCS_CMD_SET_OUTPUT_FRAME_FORMAT:
    case WCS_CMD_FREEHAND_PEN_DOWN: case WCS_CMD_FREEHAND_PEN_UP: case WCS_CMD_FREEHAND_ERASER_DOWN:
    case WCS_CMD_FREEHAND_ERASER_UP: case WCS_CMD_FREEHAND_MOVE: case WCS_CMD_FREEHAND_SET_STAMP_SIZE:
        return 8;
    case WCS_CMD_FREEHAND_DRAW_STAMP:
        return 12;
    case WCS_CMD_SET_PROCAMP: case WCS_CMD_SET_CAMCTRL: case WCS_CMD_SET_FILE_SHARING_IMAGE:
    case WCS_CMD_SET_SHARING_IMAGE_RECT: case WCS_CMD_SET_SHARING_EXTRA_RECT:
    case WCS_CMD_SET_SHARING_VIDEO_RECT: case WCS_CMD_SET_VIDEO_RECT:
        return 16;
    case WCS_CMD_START_AVATAR: case WCS_CMD_SAVE_SNAPSHOT: case WCS_CMD_FREEHAND_SET_STAMP_IMAGE:
        return 520;
    case WCS_CMD_SNAPSHOT:
        return 524;
    case WCS_CMD_APPLY_EFFECT:
        return 528;
    case WCS_CMD_SET_STANDALONE_APP:
        return 1024;
    default:
        return -1;
    }
}
const int WCS_COMMAND_COUNT = 69;

// ---------------------------------------------------------------------------------------------
// WM_COPYDATA replies

struct WcsReplyProcAmpRange
{
    HRESULT hr; int32_t property; int32_t min; int32_t max; int32_t step; int32_t defaultValue;
    int32_t flags; int32_t value;
};
struct WcsReplyProcAmp { HRESULT hr; int32_t property; int32_t value; int32_t flags; };
struct WcsReplyResolution
{
    int32_t width; int32_t height; int32_t aspectX; int32_t aspectY; int64_t frameDuration;
};
struct WcsReplySize { int32_t width; int32_t height; };
struct WcsReplyFloat { float value; };
struct WcsReplyColour { uint32_t argb; };
struct WcsReplyByte { BYTE value; };
struct WcsReplyInt { int32_t value; };
struct WcsReplyRect { float left; float right; float top; float bottom; };
struct WcsReplyDeviceInfo { HRESULT hr; CaptureDeviceRecord device; };
struct WcsReplyCamCtrlRange
{
    HRESULT hr; int32_t property; int32_t min; int32_t max; int32_t step; int32_t defaultValue;
    int32_t capsFlags;
};
struct WcsReplyCamCtrl { HRESULT hr; int32_t property; int32_t value; int32_t flags; };
struct WcsReplyCamCtrlSet { HRESULT hr; int32_t property; };

static_assert(sizeof(HRESULT) == 4, "");
static_assert(sizeof(WcsReplyProcAmpRange) == 32, "");
static_assert(sizeof(WcsReplyProcAmp) == 16, "");
static_assert(sizeof(WcsReplyResolution) == 24, "");
static_assert(offsetof(WcsReplyResolution, frameDuration) == 16, "");
static_assert(sizeof(WcsReplySize) == 8, "");
static_assert(sizeof(WcsReplyByte) == 1, "");
static_assert(sizeof(WcsReplyRect) == 16, "");
static_assert(sizeof(WcsReplyDeviceInfo) == 1556, "");
static_assert(offsetof(WcsReplyDeviceInfo, device) == 4, "");
static_assert(sizeof(WcsReplyCamCtrlRange) == 28, "");
static_assert(sizeof(WcsReplyCamCtrl) == 16, "");
static_assert(sizeof(WcsReplyCamCtrlSet) == 8, "");

// ---------------------------------------------------------------------------------------------
// Channel-2 message payloads

struct WcsMsgSelectDevice { int32_t index; };   // -1 when the selection failed
struct WcsMsgDeviceInfoHead
{
    int32_t count;
    int32_t selectedIndex;
    // count x CaptureDeviceRecord follow
};
static_assert(sizeof(WcsMsgDeviceInfoHead) == 8, "");
// Devices that fit a WCS_MSG_DEVICE_INFO below the image block.
const int WCS_MAX_MESSAGE_DEVICES =
    (int)((WCS_MESSAGE_LIMIT - sizeof(WcsRecordHead) - sizeof(WcsMsgDeviceInfoHead)) /
          sizeof(CaptureDeviceRecord));
static_assert(WCS_MAX_MESSAGE_DEVICES == 5, "five devices fit a device-list message");
// A device-list message carries the first WCS_MAX_MESSAGE_DEVICES entries of the list, at their
// own indices; its selectedIndex names one of the entries sent, or is -1 when the selected
// device is not among them (no selection, or one beyond the fifth entry). The full list is in
// the rendezvous file and WCS_CMD_GET_DEVICE_INFO answers for any index.
inline int32_t WcsListedSelection(int selectedIndex, int listedCount)
{
    return selectedIndex >= 0 && selectedIndex < listedCount ? selectedIndex : -1;
}

// ---------------------------------------------------------------------------------------------
// CHANGETOIMMODE and QUITMSG (WM_COPYDATA to the main program's window)

struct WcsNotifyRecord
{
    WCHAR rendezvousPath[260];
    WCHAR instanceName[260];
};
static_assert(sizeof(WcsNotifyRecord) == 1040, "notice record is 1040 bytes");
static_assert(offsetof(WcsNotifyRecord, instanceName) == 520, "instance name at 520");

// The main program's window as registered with the filter (REG_BINARY, 1040 bytes).
struct WcsStandAloneAppRecord
{
    WCHAR windowClass[260];
    WCHAR windowTitle[260];
};
static_assert(sizeof(WcsStandAloneAppRecord) == 1040, "registration record is 1040 bytes");

#pragma pack(pop)

// ---------------------------------------------------------------------------------------------
// The main program's command line when a filter starts it: "/p <rendezvous path> /i <instance>".
// Both values are quoted, so a temp folder with a blank survives; the parser also takes the
// unquoted form, which ends at the next "/", blank or end of the line.

// Writes the command line into dst (chars characters). FALSE when it does not fit or a value
// holds a quote (no path or instance name does).
inline bool WcsFormatLaunchCommandLine(WCHAR* dst, size_t chars, LPCWSTR rendezvousPath, LPCWSTR instanceName)
{
    if (dst == NULL || chars == 0)
        return false;
    dst[0] = L'\0';
    LPCWSTR parts[5] = { L"/p \"", rendezvousPath != NULL ? rendezvousPath : L"", L"\" /i \"",
                         instanceName != NULL ? instanceName : L"", L"\"" };
    size_t used = 0;
    for (int i = 0; i < 5; ++i) {
        for (LPCWSTR c = parts[i]; *c != L'\0'; ++c) {
            if ((i == 1 || i == 3) && *c == L'"')
                return false;
            if (used + 1 >= chars) {
                dst[0] = L'\0';
                return false;
            }
            dst[used++] = *c;
        }
    }
    dst[used] = L'\0';
    return true;
}

// The rendezvous path of a command line (dst of chars characters, empty when there is none).
// FALSE when "/p" is missing or the path does not fit.
inline bool WcsParseRendezvousPath(LPCWSTR commandLine, WCHAR* dst, size_t chars)
{
    if (dst == NULL || chars == 0)
        return false;
    dst[0] = L'\0';
    if (commandLine == NULL)
        return false;
    LPCWSTR at = commandLine;
    for (; *at != L'\0'; ++at) {
        if (at[0] == L'/' && (at[1] == L'p' || at[1] == L'P') && (at[2] == L' ' || at[2] == L'\t'))
            break;
    }
    if (*at == L'\0')
        return false;
    at += 2;
    while (*at == L' ' || *at == L'\t')
        ++at;
    bool quoted = *at == L'"';
    if (quoted)
        ++at;
    size_t used = 0;
    for (; *at != L'\0'; ++at) {
        if (quoted ? *at == L'"' : (*at == L'/' || *at == L' ' || *at == L'\t'))
            break;
        if (used + 1 >= chars) {
            dst[0] = L'\0';
            return false;
        }
        dst[used++] = *at;
    }
    dst[used] = L'\0';
    return used != 0;
}
