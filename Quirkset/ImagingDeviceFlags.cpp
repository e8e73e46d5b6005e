/*
 * Walks the subkeys of the imaging device class and writes the UvcFlags number into each one it
 * can open, leaving out DV cameras. A device counts as a DV camera only when its InfPath value is
 * proper text, so a missing or malformed value means the flag is written.
 */
#include "Quirkset/ImagingDeviceFlags.h"

#include <mbstring.h>

namespace {

const int kNameChars = 260;
const int kInfPathBytes = 256;

} // namespace

BOOL IsDvCameraDevice(HKEY device)
{
    BYTE data[kInfPathBytes];
    DWORD cb = sizeof(data);
    DWORD type = REG_NONE;
    if (RegQueryValueExA(device, "InfPath", NULL, &type, data, &cb) != ERROR_SUCCESS)
        return FALSE;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return FALSE;
    // The text must end in a zero inside the buffer before it is compared: "msdv.inf" takes 9
    // bytes, so data[8] has to be 0.
    if (cb == 0 || cb > sizeof(data) || data[cb - 1] != 0)
        return FALSE;
    return _mbsicmp(data, (const unsigned char*)"msdv.inf") == 0;
}

int SetImagingDeviceFlags()
{
    HKEY classKey = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, QS_IMAGING_CLASS_KEY, 0, KEY_READ, &classKey) != ERROR_SUCCESS)
        return -1;

    int count = 0;
    for (DWORD index = 0;; ++index)
    {
        char name[kNameChars];
        // RegEnumKeyExA overwrites this with the name's length, so it is set again each round.
        DWORD cch = kNameChars;
        if (RegEnumKeyExA(classKey, index, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;

        // Opened below the class key: a full path from HKEY_LOCAL_MACHINE would
        // not fit the ANSI calls' 260 characters for every key name.
        HKEY device = NULL;
        if (RegOpenKeyExA(classKey, name, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &device) != ERROR_SUCCESS)
            continue;
        if (!IsDvCameraDevice(device))
        {
            DWORD flags = QS_UVC_FLAGS;
            if (RegSetValueExA(device, QS_UVC_FLAGS_VALUE, 0, REG_DWORD, (const BYTE*)&flags, sizeof(flags)) ==
                ERROR_SUCCESS)
                ++count;
        }
        RegCloseKey(device);
    }
    RegCloseKey(classKey);
    return count;
}
