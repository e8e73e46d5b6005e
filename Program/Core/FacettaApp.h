// The main program's application object: single instance, environment checks,
// command line, the application layout, splash, main frame and mask window,
// and the teardown at exit.
#pragma once

#include <windows.h>

#include "Outside/Tessary/Tessary.h"
#include "Platform/Afx/AfxWinApp.h"

class CMainFrame;
class CMaskWindow;
class CSplashWnd;

// The effect path that "/e" named (empty unless given); the effect catalogue compares with it.
WCHAR* GetCommandLineEffectPath();

class CFacettaApp : public CWinApp
{
public:
    CFacettaApp();
    ~CFacettaApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    CTessary* GetLayoutMgr() const { return m_pLayoutMgr; }
    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    void ShowMaskWindow(int cmd);
    BOOL IsIMLaunch() const { return m_szIMParam[0] != L'\0'; }
    LPCWSTR GetIMParam() const { return m_szIMParam; }
    BOOL CreateLayoutMgr(BOOL create);
    void ParseCommandLine(LPCWSTR commandLine);
    UINT ParseIMParam(LPCWSTR line, UINT length, UINT slash);
    BOOL CheckScreenResolution();
    // At least 100 MB free on the program's fixed drive.
    BOOL CheckFreeSpace();
    BOOL IsAnotherProcessRunning();
    void ActivateRunningInstance();
    BOOL ShowSplash(CSplashWnd** out);
    BOOL CreateMainWindow();

    // The name of the single-instance mapping and the frame's window class.
    static LPCWSTR SingleInstanceName() { return L"CFacettaApp_SingleInstance"; }
    static LPCWSTR FrameClassName() { return L"VIDEOEFFECT"; }
    static LPCWSTR MaskClassName() { return L"WEBCAM_MASK_WINDOW"; }

protected:
    // The queries the checks rest on; tests give other answers.
    virtual SIZE QueryScreenSize();
    virtual ULONGLONG QueryFreeSpace(LPCWSTR path);
    // A message box with the text of that id from the resource DLL.
    virtual void ShowMessage(UINT textId);

    CTessary* m_pLayoutMgr;  // owned
    CMainFrame* m_pMainFrame; // owned
    WCHAR m_szIMParam[MAX_PATH];
    HMODULE m_hResourceDll;
    HANDLE m_hSingleInstance;
    CMaskWindow* m_pMaskWindow; // owned
    BOOL m_bMaskReady;
    BOOL m_bOleInitialised;
    HMODULE m_hRichEdit;

private:
    void __CreateTransparentWnd();
    void __CreateReserveFile();
    HBITMAP m_hMaskBitmap;
};

CFacettaApp* GetFacettaApp();
