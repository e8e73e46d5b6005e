// The strip's user-defined row order, as the shared-file list uses it: the
// frame hands in its list's order decorator behind this interface.
#pragma once

#include "Program/Core/ItemOrderList.h"

class IShareOrder
{
public:
    virtual ~IShareOrder() {}
    // The decorator's current order copied into target.
    virtual void CopyOrderTo(CItemOrderList* target) = 0;
    // The decorator takes source's order as its own.
    virtual void CopyOrderFrom(const CItemOrderList* source) = 0;
    virtual void ClearOrder() = 0;
};
