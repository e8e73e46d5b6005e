// A fixed WCHAR field of a channel record or the rendezvous file as a string: up to the first
// NUL, and never past the field.
#pragma once

#include <stddef.h>

#include "Platform/Afx/AfxString.h"

template <size_t N> CString ChannelFieldText(const WCHAR (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n] != L'\0')
        ++n;
    return CString(field, (int)n);
}
