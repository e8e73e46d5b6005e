// A GDI font owned by the object, in the manner of the class library's CFont.
#pragma once

#include <windows.h>

class CFont
{
public:
    CFont() : m_hObject(NULL) {}
    ~CFont() { DeleteObject(); }

    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    BOOL CreateFontIndirect(const LOGFONTW* lf);
    // nPointSize in tenths of a point, measured on hDC (the screen when NULL).
    BOOL CreatePointFont(int nPointSize, LPCWSTR pszFaceName, HDC hDC = NULL);
    BOOL Attach(HFONT hFont);
    HFONT Detach();
    BOOL DeleteObject();

    int GetLogFont(LOGFONTW* lf) const;
    HFONT GetSafeHandle() const { return m_hObject; }
    operator HFONT() const { return m_hObject; }

    HFONT m_hObject;
};
