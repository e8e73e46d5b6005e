/*
 * Turns the shared-file list into rows the strip can show and passes the strip's order on to its
 * decorator. Rebuild asks Make for a row per item, and Make picks a ready picture for a
 * placeholder and a file path for the others. Rows point to their share items without owning them,
 * so a row must not be used after its item is gone.
 */
#include "Program/Core/ShareStripItems.h"

#include "Program/Component/ListDecorator.h"
#include "Program/FileSharing/ShareItem.h"
#include "Program/FileSharing/ShareList.h"

std::unique_ptr<CShareStripItem> CShareStripItem::Make(CShareItem* item)
{
    // The constructors are private and std::make_unique could not reach them, hence the plain new.
    if (item->IsPlaceholder())
        return std::unique_ptr<CShareStripItem>(
            new CShareStripItem(item, item->GetThumbBitmap(), item->GetCaption()));
    return std::unique_ptr<CShareStripItem>(new CShareStripItem(item, item->GetFirstSlidePath()));
}

CShareStripItem::CShareStripItem(CShareItem* placeholder, HBITMAP thumb, LPCWSTR caption)
    : CFileItem(thumb, caption), m_pItem(placeholder)
{
}

CShareStripItem::CShareStripItem(CShareItem* item, LPCWSTR path) : CFileItem(path), m_pItem(item)
{
    if (item->GetType() == SHARE_TYPE_PRESENTATION)
    {
        // The up-level row and the first slide: the row's picture and the slide that goes out first.
        AddPlaceholderChild(NULL, L"");
        // A presentation without a first slide gets just the up-level row.
        CString first = item->GetFirstSlidePath();
        if (!first.IsEmpty())
            AddChild(new CFileItem(first));
    }
}

int CShareStripItem::GetType()
{
    return m_pItem ? m_pItem->GetType() : CFileItem::GetType();
}

CString& CShareStripItem::GetName(CString& out)
{
    // A placeholder keeps its caption as key: the order pins it in front under that key.
    if (!m_pItem || m_pItem->IsPlaceholder())
        return CFileItem::GetName(out);
    out = m_pItem->GetName();
    return out;
}

void CShareStripCollection::Rebuild(CShareList* list)
{
    // Old rows go first, which also leaves the strip empty for a NULL list. NULL items add no row,
    // so later rows can have a lower index than their items.
    m_rows.clear();
    if (!list)
        return;
    for (int i = 0, n = list->GetCount(); i < n; ++i)
        if (CShareItem* item = list->GetItem(i))
            m_rows.push_back(CShareStripItem::Make(item));
}

CLibItem* CShareStripCollection::GetAt(int index)
{
    return index >= 0 && index < (int)m_rows.size() ? m_rows[index].get() : NULL;
}

void CShareStripOrder::CopyOrderTo(CItemOrderList* target)
{
    if (m_pOrder && target)
        m_pOrder->CopyOrderTo(target);
}

void CShareStripOrder::CopyOrderFrom(const CItemOrderList* source)
{
    if (m_pOrder && source)
        m_pOrder->CopyOrderFrom(source);
}

void CShareStripOrder::ClearOrder()
{
    if (m_pOrder)
        m_pOrder->ClearOrder();
}
