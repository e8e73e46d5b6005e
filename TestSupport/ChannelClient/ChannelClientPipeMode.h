// The pipe-steered mode of the channel test client.
#pragma once
#include <windows.h>

// Runs the client under the control pipe named pipeName (a full "\\.\pipe\..." name); its window
// has windowClass and windowTitle; rendezvous (may be NULL) is opened at once. The exit code.
int RunPipeClient(LPCWSTR pipeName, LPCWSTR windowClass, LPCWSTR windowTitle, LPCWSTR rendezvous);

// Appends the rendezvous path parsed from commandLine, a tab and the whole line (UTF-8) to
// kLaunchLogName in the temp folder. 0 when a path was found.
const wchar_t kLaunchLogName[] = L"VeilcastLaunches.log";
int RecordLaunch(LPCWSTR commandLine);
