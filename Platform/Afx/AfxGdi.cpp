/*
 * Obtains device contexts for painting, client areas, whole windows and memory and gives them
 * back, with m_bOwned marking the memory DCs that DeleteDC may delete.
 */
#include "Platform/Afx/AfxGdi.h"
#include "Platform/Afx/AfxWnd.h"

CDC::~CDC()
{
    DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC)
{
    static thread_local CDC* s_temp = nullptr;
    if (!hDC)
        return nullptr;
    if (!s_temp)
        s_temp = new CDC;
    // Attach clears m_bOwned, so wrapping over the previous DC deletes nothing.
    s_temp->Attach(hDC);
    return s_temp;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : NULL);
    m_bOwned = m_hDC != NULL;
    return m_hDC != NULL;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC || !m_bOwned)
        return FALSE;
    ::DeleteDC(m_hDC);
    m_hDC = NULL;
    m_bOwned = FALSE;
    return TRUE;
}

void CDC::FillSolidRect(const RECT* rc, COLORREF c)
{
    // With no text, ETO_OPAQUE fills the rectangle in the background colour, so no brush is
    // needed, only the old colour put back.
    COLORREF old = ::SetBkColor(m_hDC, c);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rc, NULL, 0, NULL);
    ::SetBkColor(m_hDC, old);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : NULL)
{
    ZeroMemory(&m_ps, sizeof(m_ps));
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    if (m_hDC)
        ::EndPaint(m_hWnd, &m_ps);
    // Leaves the base destructor no handle to deal with.
    Detach();
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : NULL)
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, m_hDC);
    Detach();
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : NULL)
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, m_hDC);
    Detach();
}
