// The item-order decorator: a user-defined order of the list's items by key
// (the item's name), placeholders pinned first, kept across runs in
// "CustomizeOrder_<name>.xml" in the save folder.
#pragma once

#include <windows.h>

#include "Program/Component/ListDecorator.h"

class CListOrderDecorator : public CListViewDecorator
{
public:
    // Positions read from an order file beyond this are skipped.
    static const int kMaxFilePosition = 4096;

    // name null or empty: no order file.
    CListOrderDecorator(IListViewOps* inner, LPCWSTR name);
    ~CListOrderDecorator() override;

    // The order comparison of Sort (sort parameter: the decorator): ascending key
    // position, items without a key after every keyed item.
    static int CALLBACK OrderCompare(LPARAM a, LPARAM b, LPARAM decorator);

    BOOL HasDecorator(int kind) override;
    void Sort() override;
    void InsertKeyedItem(CLibItem* item, int index, BOOL keepKey, BOOL sort) override;
    void RemoveItem(int index, BOOL removeKey) override;
    void RemoveAllItems(BOOL clearOrder) override;
    void MoveKey(int from, int to) override;
    void ClearOrder() override;
    void CopyOrderFrom(const CItemOrderList* source) override;
    void CopyOrderTo(CItemOrderList* target) override;
    int FindKey(const CString& key) override;
    int AddKey(const CString& key) override;
    BOOL PlaceKey(const CString& key, int position, BOOL shift, BOOL pin) override;
    BOOL HasKeys() override;
    BOOL CanMoveTo(int position) override;

    const CString& GetPath() const { return m_strPath; }
    BOOL IsDirty() const { return m_bDirty; }
    int GetCount() const { return m_keys.m_nCount; }
    // The key at a position (the vacant key outside the vector).
    CString KeyAt(int position) const;
    const CItemOrderList& GetKeys() const { return m_keys; }
    // Writes the order file now when the order changed (also done at destruction).
    void SaveIfDirty();

private:
    CItemOrderList m_keys;
    CString m_strPath;
    BOOL m_bDirty;

    void __Load();
    void __Save();
    void __ClearKeys();
    void __RemoveKeyAt(int position);
    // The key position of the item at a list index, -1 when it has none.
    int __PositionOfListItem(int index);
    static void __Grow(std::vector<CString>& v, size_t size);
};
