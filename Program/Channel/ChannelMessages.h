// Window messages that the virtual-camera channel classes post or send to the main frame.
// The frame's own message table includes these; the numbers are fixed.
#pragma once

#include <windows.h>

enum ChannelFrameMessage
{
    // Posted: the virtual camera saved a snapshot file.
    WM_SNAPSHOT_FINISHED = 0xC36,
    // Sent: wParam = pixels (32-bit, bottom row first), lParam = four 32-bit format words {width,
    // height, stride, 0}; both point into the camera's section and are valid during the handler only.
    WM_SNAPSHOT_IMAGE = 0xC37,
    WM_OUTPUT_FRAME = 0xC38,
    // Posted after the device list, a lost device, a selection answer, a device to select.
    WM_IM_MODE_DEVICE_LIST = 0xC44,
    WM_IM_MODE_DEVICE_LOST = 0xC45,
    WM_IM_MODE_DEVICE_ARRIVAL = 0xC46,
    WM_IM_MODE_DEVICE_SELECT = 0xC47,
};
