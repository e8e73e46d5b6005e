// A thumbnail item: the object whose pointer is the data word of every
// thumbnail-list row (captured files, effects, stamps).
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

class CLibItem
{
public:
    virtual ~CLibItem() {}
    virtual int GetType() = 0;
    // Owned by the item; NULL when it has none.
    virtual HBITMAP GetThumbnail() = 0;
    virtual BOOL IsPlaceholder() = 0;
    // The item's key for sorting and item orders; empty here.
    virtual CString& GetName(CString& out)
    {
        out.Empty();
        return out;
    }

    CString GetName()
    {
        CString name;
        GetName(name);
        return name;
    }
};
