// The free bytes of a path's drive as the import's checks see them: the system's figure for a
// fixed drive (0 for any other drive), unless a query of its own is given.
#pragma once

#include <windows.h>

#include <functional>

#include "Program/Common/PathAux.h"

typedef std::function<ULONGLONG(LPCWSTR path)> FreeSpaceQuery;

inline ULONGLONG QueryFreeSpace(const FreeSpaceQuery& query, LPCWSTR path)
{
    return query ? query(path) : GetFixedDriveFreeSpace(path);
}
