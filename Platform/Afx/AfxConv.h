// Conversions between UTF-16 and narrow text (ANSI code page or UTF-8),
// in the manner of the template library's CW2A / CA2W.
#pragma once

#include "Platform/Afx/AfxString.h"

// Narrow text of a wide string in code page nCodePage (CP_ACP, CP_UTF8 ...).
CStringA AfxWideToNarrow(LPCWSTR psz, UINT nCodePage = CP_ACP, int nLength = -1);
// Wide text of a narrow string in code page nCodePage.
CStringW AfxNarrowToWide(LPCSTR psz, UINT nCodePage = CP_ACP, int nLength = -1);

inline CStringA AfxWideToUtf8(LPCWSTR psz) { return AfxWideToNarrow(psz, CP_UTF8); }
inline CStringW AfxUtf8ToWide(LPCSTR psz) { return AfxNarrowToWide(psz, CP_UTF8); }

// Temporary converters for passing a string to a call of the other width:
//   SomeAnsiCall(CW2A(wide));   SomeWideCall(CA2W(utf8, CP_UTF8));
class CW2A
{
public:
    explicit CW2A(LPCWSTR psz, UINT nCodePage = CP_ACP) : m_str(AfxWideToNarrow(psz, nCodePage)), m_bNull(psz == NULL) {}
    operator LPSTR() const { return m_bNull ? NULL : const_cast<LPSTR>(m_str.GetString()); }
    int GetLength() const { return m_str.GetLength(); }

private:
    CStringA m_str;
    bool m_bNull;
    CW2A(const CW2A&) = delete;
    CW2A& operator=(const CW2A&) = delete;
};

class CA2W
{
public:
    explicit CA2W(LPCSTR psz, UINT nCodePage = CP_ACP) : m_str(AfxNarrowToWide(psz, nCodePage)), m_bNull(psz == NULL) {}
    operator LPWSTR() const { return m_bNull ? NULL : const_cast<LPWSTR>(m_str.GetString()); }
    int GetLength() const { return m_str.GetLength(); }

private:
    CStringW m_str;
    bool m_bNull;
    CA2W(const CA2W&) = delete;
    CA2W& operator=(const CA2W&) = delete;
};

typedef CA2W CA2T;
typedef CW2A CT2A;
