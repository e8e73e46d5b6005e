/*
 * Forwards the drawing calls to the IM mode it was given, which does the work and keeps the state.
 * The tool and the drawing flag are written straight into the mode's fields, and the rest goes
 * through its methods. Without a mode the setters do nothing, the stroke steps return E_FAIL and
 * the effect getter returns NULL.
 */
#include "Program/FreeHand/IMFreeHandTarget.h"

#include "Program/Core/IMMode.h"

void CIMFreeHandTarget::SetTool(int tool)
{
    if (m_pMode)
        m_pMode->m_nDrawingTool = tool;
}

HRESULT CIMFreeHandTarget::OnDown(float x, float y)
{
    return m_pMode ? m_pMode->OnDrawDown(x, y) : E_FAIL;
}

HRESULT CIMFreeHandTarget::OnMove(float x, float y)
{
    return m_pMode ? m_pMode->OnDrawMove(x, y) : E_FAIL;
}

HRESULT CIMFreeHandTarget::OnUp(float x, float y)
{
    return m_pMode ? m_pMode->OnDrawUp(x, y) : E_FAIL;
}

void CIMFreeHandTarget::Enable(BOOL on)
{
    if (m_pMode)
        m_pMode->EnableFreeHand(on);
}

void CIMFreeHandTarget::SetDrawing(BOOL on)
{
    if (m_pMode)
        m_pMode->m_bDrawingOn = on;
}

// The colour pointer goes on unconverted; the standalone target turns it into ARGB first.
void CIMFreeHandTarget::SetPenColor(const COLORREF* colour)
{
    if (m_pMode)
        m_pMode->SetPenColor(colour);
}

void CIMFreeHandTarget::SetPenWidth(float width)
{
    if (m_pMode)
        m_pMode->SetPenWidth(width);
}

void CIMFreeHandTarget::SetEraserWidth(float width)
{
    if (m_pMode)
        m_pMode->SetEraserWidth(width);
}

void CIMFreeHandTarget::SetStampSize(float size)
{
    if (m_pMode)
        m_pMode->SetStampSize(size);
}

void CIMFreeHandTarget::SetStampImage(LPCWSTR path)
{
    if (m_pMode)
        m_pMode->SetStampImage(path);
}

void CIMFreeHandTarget::SetOutputFrameFormat(UINT width, UINT height)
{
    if (m_pMode)
        m_pMode->SetOutputFrameFormat(width, height);
}

CVideoEffect* CIMFreeHandTarget::GetVideoEffect() const
{
    return m_pMode ? m_pMode->GetVideoEffect() : NULL;
}
