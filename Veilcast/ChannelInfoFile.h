// The rendezvous file: the names of one filter instance's channel objects and its device list,
// written to the temp folder for the main program.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "Veilcast/Shared/ChannelProtocol.h"

// Fills the ten object names "<base>-<suffix>". FALSE when a name would not fit its 20 WCHARs
// (a suffix of more than six characters); the block is then all zero.
BOOL BuildChannelNames(LPCWSTR suffix, ChannelNames* names);

struct ChannelInfoContent
{
    ChannelInfoContent();

    ChannelInfoHeader header;
    ChannelNames names;
    int selectedIndex;
    std::vector<std::wstring> deviceNames;          // friendly name of each entry
    std::vector<CaptureDeviceRecord> devices;
};

class CChannelInfoFile
{
public:
    // The file's bytes for the given content: 1452 + 2064 x device count. Texts are cut to their
    // arrays and zero-filled after the terminator.
    static std::vector<BYTE> Build(LPCWSTR filterFolder, LPCWSTR hostExeName, const ChannelNames& names,
                                   const CaptureDeviceRecord* devices, int count, int selectedIndex);
    // Creates (or replaces) path with Build's bytes, sharing reads. A failed or short write
    // removes the file and returns the error.
    static HRESULT Write(LPCWSTR path, LPCWSTR filterFolder, LPCWSTR hostExeName, const ChannelNames& names,
                         const CaptureDeviceRecord* devices, int count, int selectedIndex);
    // Reads a rendezvous file as a client does: the device part only when words 1 and 2 are at
    // least 1; a device count that the file's length cannot hold is refused (E_FAIL).
    static HRESULT Read(LPCWSTR path, ChannelInfoContent* content);
};
