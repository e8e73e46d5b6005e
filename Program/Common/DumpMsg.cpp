/*
 * Formats printf-style text into a fixed stack buffer and hands it to the debugger output, then to
 * a sink if one is set. Both logging functions read the registry switch first, so nothing is
 * formatted while it is off. The narrow and wide forms share one sink and one context, and a
 * longer message is cut, not split.
 */
#include "Program/Common/DumpMsg.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "Program/Common/Preference.h"
#include "Program/Common/RegValue.h"

namespace {

PFN_DUMPMSG_SINK volatile g_pfnSink = NULL;
void* volatile g_pSinkContext = NULL;

const int kLogChars = 1024;

} // namespace

BOOL IsDumpMsgEnabled()
{
    CRegDword value(HKEY_CURRENT_USER, GetProductKeyPath(), L"DumpMsg", FALSE);
    return value.Read() && value.Get() == 1;
}

void DumpMsgA(LPCSTR format, ...)
{
    if (!format || !IsDumpMsgEnabled())
        return;
    char buf[kLogChars];
    va_list args;
    va_start(args, format);
    // The C runtime's form: it leaves the buffer unterminated when it fills it.
    _vsnprintf(buf, kLogChars - 1, format, args);
    va_end(args);
    // The count passed above stops short of this last element, so it is free to hold the
    // terminator of a cut text.
    buf[kLogChars - 1] = 0;
    ::OutputDebugStringA(buf);
    // The pointer is read once into a local, so the one tested is the one called.
    if (PFN_DUMPMSG_SINK sink = g_pfnSink)
        sink(buf, NULL, g_pSinkContext);
}

void DumpMsgW(LPCWSTR format, ...)
{
    if (!format || !IsDumpMsgEnabled())
        return;
    wchar_t buf[kLogChars];
    va_list args;
    va_start(args, format);
    _vsnwprintf(buf, kLogChars - 1, format, args);
    va_end(args);
    buf[kLogChars - 1] = 0;
    ::OutputDebugStringW(buf);
    if (PFN_DUMPMSG_SINK sink = g_pfnSink)
        sink(NULL, buf, g_pSinkContext);
}

const char* DumpMsgSourceName(const char* file)
{
    if (!file)
        return "";
    // The last of the deliverables' top folders in the path starts the name.
    static const char* const s_tops[] = {"/Program/", "\\Program\\", "/Platform/", "\\Platform\\",
                                         "/Chatwire/", "\\Chatwire\\"};
    const char* best = NULL;
    for (const char* top : s_tops)
    {
        const char* p = strstr(file, top);
        const char* last = NULL;
        while (p)
        {
            last = p;
            p = strstr(p + 1, top);
        }
        // The rightmost folder wins: "C:\Program\x\Platform\Afx\a.h" gives "Platform\Afx\a.h", the
        // + 1 below dropping the separator.
        if (last && (!best || last > best))
            best = last;
    }
    return best ? best + 1 : file;
}

void SetDumpMsgSink(PFN_DUMPMSG_SINK sink, void* context)
{
    // The context is stored first, so a logging call that finds the new sink finds its context
    // too.
    g_pSinkContext = context;
    g_pfnSink = sink;
}
