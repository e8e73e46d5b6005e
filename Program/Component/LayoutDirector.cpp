/*
 * Takes a builder through mode, filter, region, lists, controls and window place, in that order,
 * and works out the rectangle the window is placed by. An abort does not roll back the steps
 * already run. During initialisation a saved corner replaces the window's own corner.
 */
#include "Program/Component/LayoutDirector.h"

#include "Program/Common/Preference.h"
#include "Program/Component/LayoutBuilder.h"
#include "Program/Core/MainFrame.h"

BOOL CLayoutDirector::__Aborted()
{
    if (!m_pFrame->m_bSwitchAbort)
        return FALSE;
    // Seeing the abort also uses it up: the flag is cleared here, so a later build does not stop
    // on the same request.
    m_pFrame->m_bSwitchAbort = FALSE;
    m_pFrame->m_bSwitching = FALSE;
    return TRUE;
}

int CLayoutDirector::BuildLayout(CLayoutBuilder* builder, LPCWSTR infoPath)
{
    if (!m_pFrame)
        return LAYOUT_BUILD_INIT_FAILED;
    if (__Aborted())
        return LAYOUT_BUILD_ABORTED;
    if (!builder || !builder->InitMode(infoPath ? infoPath : L""))
        return LAYOUT_BUILD_INIT_FAILED;
    if (__Aborted())
        return LAYOUT_BUILD_ABORTED;
    builder->SetFilterMode();
    if (__Aborted())
        return LAYOUT_BUILD_ABORTED;
    builder->ApplyWindowRegion();
    if (__Aborted())
        return LAYOUT_BUILD_ABORTED;
    builder->SetupLists();
    if (__Aborted())
        return LAYOUT_BUILD_ABORTED;
    builder->PlaceControls();
    if (__Aborted())
        return LAYOUT_BUILD_ABORTED;

    // Without a window the rectangle stays all zero and is passed on like that.
    RECT rc = {0, 0, 0, 0};
    if (m_pFrame->IsWindow())
        m_pFrame->GetWindowRect(&rc);
    if (m_pFrame->IsDuringInitialize())
    {
        // The corner is kept as two 16-bit halves: a half above 0x7FFF is a
        // negative coordinate (the window then keeps its place). Without a
        // saved corner the point stays (-1, -1).
        POINT saved = {-1, -1};
        if (IsIMMode(m_pFrame->m_eCurMode))
            GetIMTopLeft(&saved);
        else
            GetStandaloneTopLeft(&saved);
        // For example 0xFFF6 (65526) becomes -10, which fails the test below.
        if (saved.x > 0x7FFF)
            saved.x -= 0x10000;
        if (saved.y > 0x7FFF)
            saved.y -= 0x10000;
        if (saved.x >= 0 && saved.y >= 0)
        {
            // The size is taken before the corner is overwritten; afterwards the subtraction would
            // mix old and new edges.
            int w = rc.right - rc.left, h = rc.bottom - rc.top;
            rc.left = saved.x;
            rc.top = saved.y;
            rc.right = rc.left + w;
            rc.bottom = rc.top + h;
        }
    }
    builder->PlaceWindow(&rc);
    return LAYOUT_BUILD_DONE;
}
