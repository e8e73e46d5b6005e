#include "Program/Common/StringConvert.h"

#include <new>

BOOL MultiByteToWideNew(LPCSTR text, LPWSTR* out)
{
    if (!out)
        return FALSE;
    *out = NULL;
    if (!text)
        return FALSE;
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    if (n <= 0)
        return FALSE;
    WCHAR* buffer = new (std::nothrow) WCHAR[n];
    if (!buffer)
        return FALSE;
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, n) != n)
    {
        delete[] buffer;
        return FALSE;
    }
    *out = buffer;
    return TRUE;
}
