/*
 * Creates, adopts, hands over and deletes one GDI font, each replacement deleting the font held
 * before.
 */
#include "Platform/Afx/AfxFont.h"

#include <string.h>

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf)
{
    if (!lf)
        return FALSE;
    HFONT h = ::CreateFontIndirectW(lf);
    if (!h)
        return FALSE;
    // The old font goes only after the new one exists, so a failed call leaves the object as it
    // was.
    DeleteObject();
    m_hObject = h;
    return TRUE;
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR pszFaceName, HDC hDC)
{
    LOGFONTW lf;
    memset(&lf, 0, sizeof(lf));
    lf.lfCharSet = DEFAULT_CHARSET;
    if (pszFaceName)
        lstrcpynW(lf.lfFaceName, pszFaceName, LF_FACESIZE);
    HDC dc = hDC ? hDC : ::GetDC(NULL);
    int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (!hDC && dc)
        ::ReleaseDC(NULL, dc);
    // A negative height asks for character height without internal leading; 90 tenths at 96 dpi
    // give 90 * 96 / 720 = 12, so -12.
    lf.lfHeight = -::MulDiv(nPointSize, dpi, 720);
    return CreateFontIndirect(&lf);
}

BOOL CFont::Attach(HFONT hFont)
{
    if (!hFont)
        return FALSE;
    DeleteObject();
    m_hObject = hFont;
    return TRUE;
}

HFONT CFont::Detach()
{
    HFONT h = m_hObject;
    m_hObject = NULL;
    return h;
}

BOOL CFont::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = NULL;
    return ok;
}

int CFont::GetLogFont(LOGFONTW* lf) const
{
    if (!m_hObject || !lf)
        return 0;
    return ::GetObjectW(m_hObject, sizeof(LOGFONTW), lf);
}
