// A static control in the manner of the class library's CStatic.
#pragma once

#include "Platform/Afx/AfxWnd.h"

class CStatic : public CWnd
{
public:
    CStatic() {}
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xffff)
    {
        return CreateEx(0, L"STATIC", text, style, rect, parent, id);
    }
};
