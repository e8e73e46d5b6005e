/*
 * Sets up the main frame for a test and takes it down again. CShippedResources swaps the resource
 * handle for its lifetime, and each frame from CreateProgramFrame belongs to the caller until
 * DestroyProgramFrame deletes it.
 */
#include "Program/Core/tests/ProgramFrame.h"

#include <string>

#include "Platform/Afx/AfxWnd.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/tests/FacettaProcess.h"

CShippedResources::CShippedResources() : m_hModule(NULL), m_hPrevious(AfxGetResourceHandle())
{
    std::wstring dll = FacettaProgramFolder() + L"Resora.dll";
    m_hModule = ::LoadLibraryExW(dll.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (m_hModule)
        AfxSetResourceHandle(m_hModule);
}

CShippedResources::~CShippedResources()
{
    // The previous handle returns before the DLL is freed, so the resource handle does not point
    // to an unloaded module.
    AfxSetResourceHandle(m_hPrevious);
    if (m_hModule)
        ::FreeLibrary(m_hModule);
}

CMainFrame* CreateProgramFrame(CTessary* appLayout, CSettingSheetDlg* sheet, CFxRecWrapper* wrapper)
{
    CMainFrame* frame = new CMainFrame();
    // Set before CreateEx, so that handlers running during window creation already find them.
    frame->m_pAppLayout = appLayout;
    frame->m_pSettingSheet = sheet;
    frame->m_pFxRecWrapper = wrapper;
    if (!frame->CreateEx(0, NULL, L"Vistelle", WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 800,
                         545, NULL, NULL))
    {
        delete frame;
        return NULL;
    }
    return frame;
}

void DestroyProgramFrame(CMainFrame*& frame)
{
    if (frame)
    {
        frame->DestroyWindow();
        delete frame;
        frame = NULL;
    }
    // Discards the thread's queued messages undispatched, whichever window they are for, even when
    // frame was NULL.
    MSG m;
    while (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
    {
    }
}

SIZE WindowSizeOf(HWND window)
{
    RECT rc = {0, 0, 0, 0};
    ::GetWindowRect(window, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}
