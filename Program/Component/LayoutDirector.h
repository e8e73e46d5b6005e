// Runs a layout builder on the main frame step by step; the frame's abort
// flag, checked between the steps, ends the build early.
#pragma once

#include <windows.h>

class CMainFrame;
class CLayoutBuilder;

enum LayoutBuildResult
{
    LAYOUT_BUILD_DONE = 0,
    LAYOUT_BUILD_ABORTED = 3,
    LAYOUT_BUILD_INIT_FAILED = 4,
};

class CLayoutDirector
{
public:
    explicit CLayoutDirector(CMainFrame* frame) : m_pFrame(frame) {}
    // 0 done, 3 aborted (both switch flags cleared), 4 the mode could not be initialised.
    int BuildLayout(CLayoutBuilder* builder, LPCWSTR infoPath);

private:
    BOOL __Aborted();
    CMainFrame* m_pFrame;
};
