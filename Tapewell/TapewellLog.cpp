/*
 * Writes the filter's debug lines to the debugger and to an optional sink. TapewellLog formats a
 * message and passes it to TapewellLogLine, which adds prefix and newline. Both ask
 * TapewellLogEnabled first, where an override of 0 or 1 wins over the registry value. That value
 * is read when first needed and then kept, so a later registry change has no effect in the running
 * process.
 */
#include "Tapewell/TapewellLog.h"

#include <stdarg.h>
#include <stdio.h>

namespace {

const int MAX_MESSAGE = 512;
volatile LONG g_nOverride = -1;
PFN_TAPEWELL_LOG_SINK volatile g_pfnSink = NULL;

BOOL __ReadDumpMsg()
{
    HKEY hKey = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TAPEWELL_REG_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return FALSE;
    DWORD dwValue = 0;
    DWORD cb = sizeof(dwValue);
    DWORD dwType = 0;
    LONG lr = RegQueryValueExW(hKey, L"DumpMsg", NULL, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb);
    RegCloseKey(hKey);
    return lr == ERROR_SUCCESS && dwType == REG_DWORD && dwValue != 0;
}

}  // namespace

BOOL TapewellLogEnabled()
{
    const LONG nOverride = g_nOverride;
    if (nOverride >= 0)
        return nOverride != 0;
    static const BOOL s_bEnabled = __ReadDumpMsg();
    return s_bEnabled;
}

void TapewellLogOverride(int nState)
{
    InterlockedExchange(&g_nOverride, nState < 0 ? -1 : (nState ? 1 : 0));
}

void CALLBACK TapewellLogLine(LPCWSTR pszLine)
{
    if (pszLine == NULL || !TapewellLogEnabled())
        return;
    WCHAR szOut[MAX_MESSAGE + 16];
    // The longest line fits: 11 prefix characters, 512 of text, the newline and the terminator
    // make 525 of 528.
    _snwprintf(szOut, MAX_MESSAGE + 16, L"[Tapewell] %.512s\n", pszLine);
    szOut[MAX_MESSAGE + 15] = 0;
    OutputDebugStringW(szOut);
    PFN_TAPEWELL_LOG_SINK pfnSink = g_pfnSink;
    if (pfnSink != NULL)
        pfnSink(szOut);
}

void TapewellLogSetSink(PFN_TAPEWELL_LOG_SINK pfnSink)
{
    g_pfnSink = pfnSink;
}

void TapewellLog(LPCWSTR pszFormat, ...)
{
    if (!TapewellLogEnabled())
        return;
    WCHAR szMessage[MAX_MESSAGE + 1];
    va_list args;
    va_start(args, pszFormat);
    _vsnwprintf(szMessage, MAX_MESSAGE, pszFormat, args);
    va_end(args);
    szMessage[MAX_MESSAGE] = 0;
    TapewellLogLine(szMessage);
}
