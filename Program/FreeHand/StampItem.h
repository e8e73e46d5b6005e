// A thumbnail item of the free-hand dialog's lists: a colour swatch (kind 0)
// or a stamp picture (kind 1). The picture belongs to the resource tables.
#pragma once

#include "Program/Library/LibItem.h"

enum StampItemKind
{
    STAMP_ITEM_COLOR = 0,
    STAMP_ITEM_STAMP = 1,
};

class CStampItem : public CLibItem
{
public:
    CStampItem(HBITMAP image, int index, int kind) : m_hImage(image), m_nIndex(index), m_nKind(kind) {}

    int GetType() override { return m_nKind; }
    HBITMAP GetThumbnail() override { return m_hImage; }
    BOOL IsPlaceholder() override { return FALSE; }
    int GetIndex() const { return m_nIndex; }

    HBITMAP m_hImage; // not owned
    int m_nIndex;     // row in its table
    int m_nKind;
};
