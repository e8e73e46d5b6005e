// An edit control in the manner of the class library's CEdit.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxWnd.h"

class CEdit : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(L"EDIT", L"", style, rect, parent, id);
    }
    using CWnd::Create;
    void SetSel(int start, int end) { ::SendMessageW(m_hWnd, EM_SETSEL, start, end); }
    void LimitText(int chars) { ::SendMessageW(m_hWnd, EM_LIMITTEXT, chars, 0); }
    BOOL GetModify() const { return (BOOL)::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0); }
};
