/*
 * Builds a log line as "[source] text" in a stack buffer, makes sure it ends in a newline, and
 * sends it to the debugger output, then to the sink held in process-wide state.
 */
#include "Outside/Tessary/Tessary.h"

#include <stdarg.h>
#include <stdio.h>

namespace {
PFN_TESSARY_LOG_SINK g_sink = nullptr;
void* g_context = nullptr;
}

extern "C" void TessarySetLogSink(PFN_TESSARY_LOG_SINK sink, void* context)
{
    g_context = context;
    g_sink = sink;
}

extern "C" void TessaryLogW(LPCWSTR source, LPCWSTR format, ...)
{
    wchar_t line[1024];
    int n = _snwprintf(line, 1000, L"[%ls] ", source ? source : L"Tessary");
    if (n < 0)
        n = 0;
    va_list args;
    va_start(args, format);
    int m = _vsnwprintf(line + n, 1020 - n, format, args);
    va_end(args);
    if (m < 0)
        m = (int)wcslen(line + n);
    n += m;
    // Stopping at 1020 leaves room in the 1024 characters for the newline and the terminator.
    if (n > 1020)
        n = 1020;
    if (n == 0 || line[n - 1] != L'\n')
        line[n++] = L'\n';
    line[n] = 0;
    ::OutputDebugStringW(line);
    if (PFN_TESSARY_LOG_SINK sink = g_sink)
        sink(line, g_context);
}
