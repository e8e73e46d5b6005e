// The file-sharing strip's rows: one list item per item of the shared-file
// list's current collection, remade whenever the strip is refilled. A row keeps
// its file open for reading, so the rows go before the list removes a file.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "Program/FileSharing/ShareOrder.h"
#include "Program/Library/FileItem.h"
#include "Program/Library/MediaCollection.h"

class CShareItem;
class CShareList;
class CListViewDecorator;

// A row of the strip over an item of the shared-file list (not owned).
class CShareStripItem : public CFileItem
{
public:
    // A placeholder row shows its own picture; every other row the picture it stands for.
    static std::unique_ptr<CShareStripItem> Make(CShareItem* item);

    CShareItem* GetShareItem() const { return m_pItem; }
    // The list's type: a presentation stays one, though its row shows the first slide.
    int GetType() override;
    using CFileItem::GetName;
    // The key of the row in the strip's order: the shared item's own (a placeholder's caption).
    CString& GetName(CString& out) override;

private:
    CShareStripItem(CShareItem* item, LPCWSTR path);
    CShareStripItem(CShareItem* placeholder, HBITMAP thumb, LPCWSTR caption);

    CShareItem* m_pItem;
};

// The rows of the shared-file list's current collection, in its order.
class CShareStripCollection : public IMediaCollection
{
public:
    void Rebuild(CShareList* list);
    void Clear() { m_rows.clear(); }

    CLibItem* GetAt(int index) override;
    CLibItem* ItemAt(int index) override { return GetAt(index); }
    int GetCount() override { return (int)m_rows.size(); }

private:
    std::vector<std::unique_ptr<CShareStripItem>> m_rows;
};

// The strip's order decorator as the shared-file list uses it.
class CShareStripOrder : public IShareOrder
{
public:
    explicit CShareStripOrder(CListViewDecorator* order) : m_pOrder(order) {}
    void CopyOrderTo(CItemOrderList* target) override;
    void CopyOrderFrom(const CItemOrderList* source) override;
    void ClearOrder() override;

private:
    CListViewDecorator* m_pOrder;
};
