#include "Program/FreeHand/IMFreeHandTarget.h"

#include <string.h>

#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectRequests.h"

CIMFreeHandTarget::CIMFreeHandTarget(CVideoEffect* effect, HWND timerWindow)
    : m_pVideoEffect(effect), m_hTimerWindow(timerWindow), m_nTimer(0), m_nTool(FREEHAND_TOOL_PEN),
      m_bDrawing(FALSE), m_dwPenColor(0xFF000000)
{
}

CIMFreeHandTarget::~CIMFreeHandTarget()
{
    // The client may be gone with its mode: only the timer is ours to undo.
    if (m_nTimer && m_hTimerWindow && ::IsWindow(m_hTimerWindow))
        ::KillTimer(m_hTimerWindow, kOutputFrameTimer);
}

HRESULT CIMFreeHandTarget::__SendPoint(int request, float x, float y, BOOL sync)
{
    if (!m_pVideoEffect)
        return E_FAIL;
    float xy[2] = {x, y};
    if (sync)
        m_pVideoEffect->SendSyncRequest(request, xy);
    else
        m_pVideoEffect->SendRequest(request, xy);
    return S_OK;
}

HRESULT CIMFreeHandTarget::OnDown(float x, float y)
{
    if (!m_bDrawing || !m_pVideoEffect)
        return E_FAIL;
    switch (m_nTool)
    {
    case FREEHAND_TOOL_PEN:
        return __SendPoint(E_FREEHAND_PEN_DOWN, x, y, FALSE);
    case FREEHAND_TOOL_STAMP:
    {
        struct
        {
            float x, y;
            DWORD colour;
        } stamp = {x, y, m_dwPenColor};
        m_pVideoEffect->SendRequest(E_FREEHAND_STAMP, &stamp);
        return S_OK;
    }
    case FREEHAND_TOOL_ERASER:
        return __SendPoint(E_FREEHAND_ERASER_DOWN, x, y, FALSE);
    default:
        return E_FAIL;
    }
}

HRESULT CIMFreeHandTarget::OnMove(float x, float y)
{
    if (!m_bDrawing || (m_nTool != FREEHAND_TOOL_PEN && m_nTool != FREEHAND_TOOL_ERASER))
        return E_FAIL;
    return __SendPoint(E_FREEHAND_MOVE, x, y, TRUE);
}

HRESULT CIMFreeHandTarget::OnUp(float x, float y)
{
    if (!m_bDrawing)
        return E_FAIL;
    if (m_nTool == FREEHAND_TOOL_PEN)
        return __SendPoint(E_FREEHAND_PEN_UP, x, y, FALSE);
    if (m_nTool == FREEHAND_TOOL_ERASER)
        return __SendPoint(E_FREEHAND_ERASER_UP, x, y, FALSE);
    return E_FAIL;
}

void CIMFreeHandTarget::Enable(BOOL on)
{
    if (m_pVideoEffect)
    {
        m_pVideoEffect->SendRequest(E_ENABLE_OUTPUT_FRAME, &on);
        m_pVideoEffect->SendRequest(E_ENABLE_FREEHAND, &on);
    }
    if ((on & 0xFF) && !m_nTimer)
    {
        if (m_hTimerWindow)
            m_nTimer = ::SetTimer(m_hTimerWindow, kOutputFrameTimer, kOutputFramePeriodMs, NULL);
    }
    else if (!(on & 0xFF) && m_nTimer)
    {
        ::KillTimer(m_hTimerWindow, kOutputFrameTimer);
        m_nTimer = 0;
    }
}

void CIMFreeHandTarget::SetPenColor(const COLORREF* colour)
{
    if (!colour)
        return;
    ColorRefToArgb(&m_dwPenColor, *colour);
    if (m_pVideoEffect)
        m_pVideoEffect->SendRequest(E_FREEHAND_PEN_COLOR, &m_dwPenColor);
}

void CIMFreeHandTarget::SetPenWidth(float width)
{
    if (m_pVideoEffect)
        m_pVideoEffect->SendRequest(E_FREEHAND_PEN_WIDTH, &width);
}

void CIMFreeHandTarget::SetEraserWidth(float width)
{
    if (m_pVideoEffect)
        m_pVideoEffect->SendRequest(E_FREEHAND_ERASER_WIDTH, &width);
}

void CIMFreeHandTarget::SetStampSize(float size)
{
    float sizes[2] = {size, size};
    if (m_pVideoEffect)
        m_pVideoEffect->SendRequest(E_FREEHAND_STAMP_SIZE, sizes);
}

void CIMFreeHandTarget::SetStampImage(LPCWSTR path)
{
    WCHAR block[260] = {0};
    if (path)
        wcsncpy(block, path, 259);
    if (m_pVideoEffect)
        m_pVideoEffect->SendRequest(E_FREEHAND_STAMP_IMAGE, block);
}

void CIMFreeHandTarget::SetOutputFrameFormat(UINT width, UINT height)
{
    DWORD size[2] = {width, height};
    if (m_pVideoEffect)
        m_pVideoEffect->SendRequest(E_SET_OUTPUT_FRAME_FORMAT, size);
}
