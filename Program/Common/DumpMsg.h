// The program's debug log: lines go to the debugger output only while the
// DWORD "DumpMsg" under the product key is 1 (per user, else machine-wide);
// the switch is read again on every call.
#pragma once

#include <windows.h>

// TRUE when the DumpMsg switch reads exactly 1.
BOOL IsDumpMsgEnabled();

// printf-style, at most 1,023 characters (bytes for the narrow form) per call.
void DumpMsgA(LPCSTR format, ...);
void DumpMsgW(LPCWSTR format, ...);

// Source name for the line prefix: the path below the source tree's top
// folder ("Program/Common/PathAux.cpp"), or the name as given.
const char* DumpMsgSourceName(const char* file);

// One log line: "[source: line] " then the message (which ends in "\n" itself).
#define DUMP_MSG(...)                                                    \
    do                                                                   \
    {                                                                    \
        DumpMsgA("[%s: %d] ", DumpMsgSourceName(__FILE__), __LINE__);    \
        DumpMsgW(__VA_ARGS__);                                           \
    } while (0)

// Test seam: when set, every formatted text is also handed to the sink
// (narrow or wide, the other pointer NULL), after OutputDebugString.
typedef void (*PFN_DUMPMSG_SINK)(const char* narrow, const wchar_t* wide, void* context);
void SetDumpMsgSink(PFN_DUMPMSG_SINK sink, void* context);
