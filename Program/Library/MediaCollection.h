// How lists and dialogs read a library: its current collection by index.
#pragma once

#include "Program/Library/LibItem.h"

class IMediaCollection
{
public:
    virtual ~IMediaCollection() {}
    // NULL outside the collection.
    virtual CLibItem* GetAt(int index) = 0;
    // The same as GetAt.
    virtual CLibItem* ItemAt(int index) = 0;
    virtual int GetCount() = 0;
};
