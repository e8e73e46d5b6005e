// The application object in the manner of the class library's CWinApp: one
// per process, started by AfxWinMain, with its own message loop.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Platform/Afx/AfxWnd.h"

class CWinApp
{
public:
    explicit CWinApp(LPCWSTR appName = NULL);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // FALSE ends the process at once (ExitInstance still runs).
    virtual BOOL InitInstance() { return TRUE; }
    // Runs after the loop, and after a failed InitInstance; its result is the exit code.
    virtual int ExitInstance();
    // The message loop until WM_QUIT; the quit code is kept for ExitInstance.
    virtual int Run();
    // The app sees every message before its windows; TRUE consumes it.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // The name under which the class library would keep settings; stored only.
    void SetRegistryKey(LPCWSTR key) { m_strRegistryKey = key ? key : L""; }

    HINSTANCE m_hInstance;
    LPWSTR m_lpCmdLine;
    int m_nCmdShow;
    CWnd* m_pMainWnd;
    CString m_strAppName;
    CString m_strRegistryKey;
    int m_nQuitCode;
};

CWinApp* AfxGetApp();
// InitInstance, Run when it succeeded, then ExitInstance, whose result is returned.
int AfxWinMain(HINSTANCE instance, LPWSTR cmdLine, int cmdShow);
