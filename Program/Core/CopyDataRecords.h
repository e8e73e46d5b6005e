// Checks of the WM_COPYDATA records that other processes send to the main
// frame: any process on the desktop can send one, so each record is taken only
// when its size, its texts and (for the virtual camera's notices) its
// rendezvous file are sound.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

struct CopyDataNotice
{
    CString rendezvousPath;
    CString instanceName;
};

// CHANGETOIMMODE and QUITMSG: exactly 1040 bytes, both texts terminated inside
// their 260 characters, a non-empty instance name.
BOOL ReadCopyDataNotice(const COPYDATASTRUCT* data, CopyDataNotice* out);
// The rendezvous file exists, is a file of the user's temporary folder and
// starts with the virtual camera's header.
BOOL IsRendezvousFile(LPCWSTR path);
// A device-information reply: exactly an HRESULT and one device record; the
// moniker name (terminated inside its field) goes to out.
BOOL ReadCopyDataDeviceInfo(const COPYDATASTRUCT* data, CString* monikerName);
// The extractor's folder: a terminated text of at most MAX_PATH - 1
// characters inside the data, naming an existing folder.
BOOL ReadCopyDataFolder(const COPYDATASTRUCT* data, CString* folder);
