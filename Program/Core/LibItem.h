// A library item: the object whose pointer is the data word of every
// thumbnail-list item (effects, media files, stamps).
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

class CLibItem
{
public:
    virtual ~CLibItem() {}
    // A placeholder (such as the entry that offers more effects) sorts first and
    // is pinned at position 0 of an item order.
    virtual BOOL IsPlaceholder() { return FALSE; }
    // The sort name and the key of the item in an item order.
    virtual CString GetName() { return CString(); }
};
