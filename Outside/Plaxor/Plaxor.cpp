// The component's exports.
#include <windows.h>
#include <wininet.h>

#include <new>

#include "Outside/Plaxor/UpgradeObj.h"

extern "C" int __cdecl IsInterNetConnected()
{
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) ? 1 : 0;
}

extern "C" IUpgradeObj* __cdecl CreateUpgradeObj()
{
    // Failed allocation yields NULL, not an exception; the caller must end the object with
    // Release, not delete.
    return new (std::nothrow) CUpgradeObj();
}
