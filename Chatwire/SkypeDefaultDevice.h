// Makes the Skype messenger open the camera filter: its name goes into the
// recent user's configuration file as the default video device.
#pragma once

#include <windows.h>

// The name under which the capture engine adds the camera filter to its graphs.
#define CW_GENERIC_CAMERA_FILTER_NAME L"Norvane Web Camera Filter"

// TRUE when the device name was written into the configuration file; FALSE
// when there is no file, it cannot be read, parsed or written back, or it
// has no Lib/Video/Device element. Writes no log.
BOOL SetSkypeDefaultDevice(LPCWSTR deviceName);
