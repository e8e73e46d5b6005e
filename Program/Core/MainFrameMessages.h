// The main program's private window messages, timers and WM_COPYDATA codes:
// every sender and the main frame include this one table.
#pragma once

#include <windows.h>

#include "Program/Channel/ChannelMessages.h"

// The messages of the virtual camera's channels are those of ChannelMessages.h.
enum MainFrameMessage
{
    WM_TRAY_NOTIFY = 0xC35,
    WM_STILL_IMAGE_SAVED = 0xC39,
    WM_CHANGE_MODE = 0xC3A,
    WM_REAPPLY_MODE = 0xC3B,
    WM_UI_DEPENDENT_UPDATE = 0xC3C,
    WM_UI_INDEPENDENT_UPDATE = 0xC3D,
    WM_DELETE_EMOTION_EFFECT = 0xC3E,
    WM_DELETE_FRAME_EFFECT = 0xC3F,
    WM_START_LIBRARY_SCAN = 0xC40,
    WM_LIBRARY_SCAN_DONE = 0xC41,
    WM_UI_DEVICE_CHANGE = 0xC43,
    WM_IM_RELAYOUT_DONE = 0xC48,
    WM_ACCEPT_ARRIVAL_DEVICE = 0xC49,
    WM_FREEHAND_DLG_NOTIFY = 0xC4B,
    WM_STOP_RECORD_DISK_LOW = 0xC4C,
    WM_SHARE_IMPORT_CANCEL = 0xC4D,
    WM_SHARE_LIST_LOADED = 0xC4E,
    WM_SHARE_IMPORT_PROGRESS = 0xC4F,
    WM_SHARE_LIST_CANCELLED = 0xC50,
    WM_SHARE_IMPORT_DONE = 0xC51,
    WM_BRING_TO_FRONT = 0xC52,
    WM_OPEN_PLAYBACK = 0xC53,
    WM_BROWSER_SEL_CHANGED = 0xC54,
    WM_UPDATE_CHECK_DONE = 0x9DC,
    WM_FXR_WRAPPER_CAPTURE_DEVICE_ARRIVAL = 0x550,
    WM_FXR_WRAPPER_CAPTURE_DEVICE_OCCUPIED = 0x551,
    WM_FXR_WRAPPER_CAPTURE_DEVICE_AUTO_SELECTED = 0x552,
    WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST = 0x553,
    WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST_BUSY = 0x554,
    WM_FXR_WRAPPER_MOTION_DETECTED = 0x556,
    WM_FXR_WRAPPER_MOTION_STOPPED = 0x557,
    // Sent by the import worker: the strip stops its slideshow and sharing on the UI thread.
    WM_SHARE_STOP_SHARING = 0xC5E,
    // Posted by the frame to itself: the next batch of rows of the scan's refill of the media
    // list (wParam the refill's number).
    WM_LIBRARY_FILL_NEXT = 0xC5F,
};

// Messages of the list controls that the frame receives.
enum MainFrameListMessage
{
    WM_LIST_SCROLL_CHANGED_1 = 0x17BA,
    WM_LIST_SCROLL_CHANGED_2 = 0x17BB,
    WM_LIST_MOUSE_LEFT = 0x17BF,
    WM_LIST_FILES_DROPPED = 0x17C2,
    WM_SKIN_SCROLLBAR = 0x979,
};

enum MainFrameTimer
{
    TIMER_ID_EFFECT_DURATION = 0,
    TIMER_ID_SNAPSHOT_SOUND = 1,
    TIMER_ID_BURST = 2,
    TIMER_ID_SNAPSHOT_TIMEOUT = 3,
    TIMER_ID_WAIT_UI_SWITCH_ABORT = 4,
    TIMER_ID_THUMBNAIL_PREVIEW = 6,
    TIMER_ID_TIMED_RECORD = 7,
    TIMER_ID_BROWSER_REFRESH = 8,
    TIMER_ID_COUNTDOWN = 9,
    TIMER_ID_IM_FREEHAND = 10,
};

// WM_COPYDATA codes of the effect-package extractor (the virtual camera's are
// in its channel protocol header).
enum ExtractorCopyData
{
    COPYDATA_EXTRACTOR_OP_SUCCESS = 0x1001,
    COPYDATA_EXTRACTOR_OP_FAIL = 0x1002,
};

// Commands of the frame that other windows and menus send.
enum MainFrameCommand
{
    ID_APP_EXIT_BUTTON = 134,
    ID_TRAY_RESTORE = 245,
    ID_TRAY_ABOUT = 246,
    ID_TRAY_HELP = 248,
    ID_TRAY_EXIT = 249,
    ID_MINIMIZE = 133,
    ID_RESET = 303,
};

// The tray icon's id and the menu it opens.
const UINT kTrayIconId = 16;
const UINT kTrayMenuId = 244;
