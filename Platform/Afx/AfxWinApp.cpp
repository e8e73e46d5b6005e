/*
 * Registers the application object in its constructor so that AfxWinMain can find it, fill in the
 * startup values and run it; the quit code travels from Run to ExitInstance through m_nQuitCode.
 */
#include "Platform/Afx/AfxWinApp.h"

namespace
{
CWinApp* g_pApp = NULL;
}

CWinApp::CWinApp(LPCWSTR appName)
    : m_hInstance(NULL), m_lpCmdLine(NULL), m_nCmdShow(SW_SHOWNORMAL), m_pMainWnd(NULL),
      m_strAppName(appName ? appName : L""), m_nQuitCode(0)
{
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = NULL;
}

int CWinApp::ExitInstance()
{
    return m_nQuitCode;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    return AfxPreTranslateMessage(msg);
}

int CWinApp::Run()
{
    MSG msg;
    for (;;)
    {
        BOOL r = ::GetMessageW(&msg, NULL, 0, 0);
        if (r == 0)
        {
            m_nQuitCode = (int)msg.wParam;
            return m_nQuitCode;
        }
        // GetMessageW returns -1 on failure, leaving msg unusable, so the loop ends with -1
        // instead of dispatching it.
        if (r < 0)
        {
            m_nQuitCode = -1;
            return m_nQuitCode;
        }
        if (!PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

int AfxWinMain(HINSTANCE instance, LPWSTR cmdLine, int cmdShow)
{
    CWinApp* app = AfxGetApp();
    // Null unless an application object was constructed before this call.
    if (!app)
        return -1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = cmdLine;
    app->m_nCmdShow = cmdShow;
    if (app->InitInstance())
        app->Run();
    return app->ExitInstance();
}
