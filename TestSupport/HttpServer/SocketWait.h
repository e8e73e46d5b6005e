// Waits until a socket can be read (data, a connection or its close).
#pragma once

#include <winsock2.h>

// > 0 when readable within ms, 0 on time-out, < 0 on error.
inline int WaitReadable(SOCKET s, DWORD ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv = {(long)(ms / 1000), (long)(ms % 1000) * 1000};
    return select(0, &set, NULL, NULL, &tv);
}
