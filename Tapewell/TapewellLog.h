// The dump filter's debug log: "[Tapewell] <message>\n" to the debugger output while the DWORD
// DumpMsg under the filter's registry key is non-zero (read once per process).
#pragma once

#include <windows.h>

#define TAPEWELL_REG_KEY L"SoftWare\\Norvane\\Common\\Tapewell"

// Formats (msvcrt wide formats: %s wide text, %S narrow text, %I64d 64-bit) and writes one
// message; text beyond 512 characters is cut.
void TapewellLog(LPCWSTR pszFormat, ...);

// The same for a message already formatted.
void CALLBACK TapewellLogLine(LPCWSTR pszLine);

// Whether the log is on.
BOOL TapewellLogEnabled();

// Forces the switch (tests): 1 on, 0 off, -1 back to the registry value.
void TapewellLogOverride(int nState);

// Also hands every written line ("[Tapewell] ...\n") to pfnSink (tests; NULL: none).
typedef void(CALLBACK* PFN_TAPEWELL_LOG_SINK)(LPCWSTR pszLine);
void TapewellLogSetSink(PFN_TAPEWELL_LOG_SINK pfnSink);
