/*
 * Passes strokes, the tool and the on/off switches to the engine wrapper, and the pen, eraser and
 * stamp settings to the drawer the wrapper hands out. The drawer is fetched anew for each setting
 * and not kept. A setting made while there is no wrapper or drawer is dropped, not remembered for
 * later, and stroke steps without a wrapper return E_FAIL.
 */
#include "Program/FreeHand/StandaloneFreeHandTarget.h"

#include "Program/Core/FxRecWrapper.h"

void CStandaloneFreeHandTarget::SetTool(int tool)
{
    if (m_pWrapper)
        m_pWrapper->m_nFreeHandTool = tool;
}

HRESULT CStandaloneFreeHandTarget::OnDown(float x, float y)
{
    return m_pWrapper ? m_pWrapper->FreeHandDown(x, y) : E_FAIL;
}

HRESULT CStandaloneFreeHandTarget::OnMove(float x, float y)
{
    return m_pWrapper ? m_pWrapper->FreeHandMove(x, y) : E_FAIL;
}

HRESULT CStandaloneFreeHandTarget::OnUp(float x, float y)
{
    return m_pWrapper ? m_pWrapper->FreeHandUp(x, y) : E_FAIL;
}

void CStandaloneFreeHandTarget::Enable(BOOL on)
{
    if (m_pWrapper)
        m_pWrapper->EnableFreeHandDraw(on);
}

void CStandaloneFreeHandTarget::SetDrawing(BOOL on)
{
    if (m_pWrapper)
        m_pWrapper->m_bFreeHandDraw = on;
}

void CStandaloneFreeHandTarget::SetPenColor(const COLORREF* colour)
{
    IFreeHandDrawerProxy* drawer = m_pWrapper ? m_pWrapper->GetFreeHandDrawer() : NULL;
    if (!drawer || !colour)
        return;
    DWORD argb = 0;
    // Red and blue change places here: the COLORREF 0x0000FF (red) becomes 0xFFFF0000, fully
    // opaque.
    ColorRefToArgb(&argb, *colour);
    Gdiplus::ARGB value = argb;
    drawer->SetPenColor(&value);
}

void CStandaloneFreeHandTarget::SetPenWidth(float width)
{
    if (IFreeHandDrawerProxy* drawer = m_pWrapper ? m_pWrapper->GetFreeHandDrawer() : NULL)
        drawer->SetPenWidth(width);
}

void CStandaloneFreeHandTarget::SetEraserWidth(float width)
{
    if (IFreeHandDrawerProxy* drawer = m_pWrapper ? m_pWrapper->GetFreeHandDrawer() : NULL)
        drawer->SetEraserWidth(width);
}

void CStandaloneFreeHandTarget::SetStampSize(float size)
{
    // The one size fills both of the drawer's arguments.
    if (IFreeHandDrawerProxy* drawer = m_pWrapper ? m_pWrapper->GetFreeHandDrawer() : NULL)
        drawer->SetStampSize(size, size);
}

void CStandaloneFreeHandTarget::SetStampImage(LPCWSTR path)
{
    if (IFreeHandDrawerProxy* drawer = m_pWrapper ? m_pWrapper->GetFreeHandDrawer() : NULL)
        drawer->SetStampImage(path);
}
