// The UvcFlags value on every installed imaging-class device (cameras),
// except devices of the DV camera driver "msdv.inf".
#pragma once

#include <windows.h>

// The imaging device class key below HKEY_LOCAL_MACHINE.
#define QS_IMAGING_CLASS_KEY "SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"
#define QS_UVC_FLAGS_VALUE "UvcFlags"
#define QS_UVC_FLAGS 16

// TRUE when the device key was installed by the DV camera driver: its
// "InfPath" is a terminated, non-empty text equal to "msdv.inf" ignoring case.
BOOL IsDvCameraDevice(HKEY device);

// Writes UvcFlags = 16 (REG_DWORD) in each device key of the class that is
// no DV camera. Returns the number of keys written, or -1 when the class key
// cannot be opened.
int SetImagingDeviceFlags();
