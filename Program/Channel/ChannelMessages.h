// Window messages that the virtual-camera channel classes post or send to the main frame.
// The frame's own message header takes these over; the numbers are fixed.
#pragma once

#include <windows.h>

#ifndef WM_SNAPSHOT_FINISHED
// Posted: the virtual camera saved a snapshot file.
#define WM_SNAPSHOT_FINISHED 0xC36
// Sent: wParam = pixels (32-bit, bottom row first), lParam = four 32-bit format words {width,
// height, stride, 0}; both point into the camera's section and are valid during the handler only.
#define WM_SNAPSHOT_IMAGE 0xC37
#define WM_OUTPUT_FRAME 0xC38
// Posted after the device list, a lost device, a selection answer, a device to select.
#define WM_IM_MODE_DEVICE_LIST 0xC44
#define WM_IM_MODE_DEVICE_LOST 0xC45
#define WM_IM_MODE_DEVICE_ARRIVAL 0xC46
#define WM_IM_MODE_DEVICE_SELECT 0xC47
#endif
