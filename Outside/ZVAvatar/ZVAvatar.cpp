// The avatar plug-in's library: its presence beside the program turns the
// avatar list on; the avatars themselves are drawn by the face-tracking host.
#include <windows.h>

extern "C" DWORD WINAPI ZVAvatarVersion()
{
    return 0x00010000;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
