/*
 * Hands out one shared section that is read from disk once, so later edits to the file go unseen.
 */
#include "Program/Helper/IniSection.h"

#include "Program/Common/PathAux.h"

CIniSection& GetDevicePidIni()
{
    static CIniSection s_devicePid(GetDevicePidIniPath(), L"DevicePID", FALSE);
    return s_devicePid;
}
