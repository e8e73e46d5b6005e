/*
 * Keeps a user-defined order of list items as a vector of keys, the index being the rank, and
 * sorts the list by it. Inserting and removing items changes the keys first and then passes the
 * operation to the wrapped list. Positions read from the order file go into a separate remembered
 * vector, from which AddKey hands a key its old place when an item of that name turns up.
 * Positions below m_nCount count as used, and a vacant key marks a gap among them. Placing or
 * moving a key sets the dirty flag that SaveIfDirty acts on.
 */
#include "Program/Component/ItemOrderDecorator.h"

#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Helper/XML_Parser.h"

namespace
{
// The length __ClearKeys gives the emptied key vector; the constructor passes the same number to
// m_keys.
const int kReserve = 100;
// Positions placed by callers stay below this (the vector grows to position + 10).
const int kMaxPosition = 100000;

// Reads the remembered order: RootTag, then its Elem children with an Order
// attribute (position) and the key as text.
class COrderFileReader : public CXmlFileHandlerBase
{
public:
    COrderFileReader(LPCWSTR path, std::vector<CString>* remembered)
        : CXmlFileHandlerBase(path), m_pRemembered(remembered)
    {
    }
    // Every path returns TRUE, so a file without a RootTag or without Elem children just leaves
    // the remembered vector as it was.
    BOOL Read(XML_Parser* parser) override
    {
        IXMLDOMNodeList* roots = parser->SelectNodes(L"RootTag");
        if (!roots)
            return TRUE;
        IXMLDOMNode* root = NULL;
        roots->get_item(0, &root);
        roots->Release();
        if (!root)
            return TRUE;
        IXMLDOMNodeList* elems = parser->SelectNodes(L"Elem", root);
        root->Release();
        if (!elems)
            return TRUE;
        long n = 0;
        elems->get_length(&n);
        for (long i = 0; i < n; ++i)
        {
            IXMLDOMNode* e = NULL;
            if (FAILED(elems->get_item(i, &e)) || !e)
                continue;
            long position = -1;
            CString key;
            // Negative, absurd and unreadable positions are skipped.
            if (XML_Parser::GetAttributeNumber(e, L"Order", 0, CListOrderDecorator::kMaxFilePosition, &position) &&
                XML_Parser::GetText(e, key) && !key.IsEmpty())
            {
                // Ten spare entries save a resize for each following position: position 12 in an
                // empty vector makes it 22 long. If two elements carry the same Order, the later
                // one wins.
                if ((size_t)position >= m_pRemembered->size())
                    m_pRemembered->resize((size_t)position + 10);
                (*m_pRemembered)[(size_t)position] = key;
            }
            e->Release();
        }
        elems->Release();
        return TRUE;
    }

private:
    std::vector<CString>* m_pRemembered;
};

// A list name that makes a plain file name.
bool IsPlainName(LPCWSTR name)
{
    // Control characters and the characters Windows bars from file names are refused, the path
    // separators among them, so the name cannot point into another folder.
    for (LPCWSTR p = name; *p; ++p)
        if (*p < 32 || wcschr(L"\\/:*?\"<>|", *p))
            return false;
    return wcscmp(name, L".") != 0 && wcscmp(name, L"..") != 0;
}
} // namespace

CListOrderDecorator::CListOrderDecorator(IListViewOps* inner, LPCWSTR name)
    : CListViewDecorator(inner), m_keys(L"", kReserve), m_bDirty(FALSE)
{
    // An unusable name leaves m_strPath empty. SaveIfDirty takes that as having no order file, and
    // the order then lives in memory alone.
    if (!name || !*name || !IsPlainName(name))
        return;
    m_strPath = GetSaveFolder() + L"\\CustomizeOrder_" + name + L".xml";
    if (::GetFileAttributesW(m_strPath) == INVALID_FILE_ATTRIBUTES)
        return;
    // On a first launch an order file left in the folder is deleted instead of loaded. Its
    // attributes are reset first, since DeleteFile refuses a read-only file.
    if (IsFirstLaunch())
    {
        ::SetFileAttributesW(m_strPath, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(m_strPath);
        return;
    }
    __Load();
}

CListOrderDecorator::~CListOrderDecorator()
{
    SaveIfDirty();
}

void CListOrderDecorator::SaveIfDirty()
{
    if (m_strPath.IsEmpty() || !m_bDirty)
        return;
    __Save();
    m_bDirty = FALSE;
}

void CListOrderDecorator::__Load()
{
    XML_Parser parser;
    // The file fills m_remembered and leaves the live keys and m_nCount alone. A remembered
    // position takes effect when AddKey looks its key up.
    COrderFileReader reader(m_strPath, &m_keys.m_remembered);
    while (parser.Step(&reader))
    {
    }
    m_bDirty = FALSE;
}

void CListOrderDecorator::__Save()
{
    // An order without used positions is stored as no file at all, so the next start finds nothing
    // to load.
    if (m_keys.m_nCount <= 0)
    {
        ::SetFileAttributesW(m_strPath, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(m_strPath);
        return;
    }
    // The document is built anew in memory. When that fails, the return comes before the file is
    // touched and the previous order stays on disk.
    XML_Parser parser;
    if (FAILED(parser.Create()) || !parser.CreateDocument(L"RootTag"))
        return;
    // Vacant positions inside the used range are written too, so Order equals the index. On
    // reading, an element with empty text is skipped.
    for (int i = 0; i < m_keys.m_nCount; ++i)
    {
        IXMLDOMElement* e = parser.AddElementUnderTag(L"RootTag", L"Elem");
        if (!e)
            return;
        CString order;
        order.Format(L"%u", (unsigned)i);
        parser.SetAttribute(e, L"Order", order);
        parser.SetText(e, KeyAt(i));
        e->Release();
    }
    // A hidden file may refuse to be written over: the attribute comes off
    // first and goes back on whatever the save does.
    DWORD attributes = ::GetFileAttributesW(m_strPath);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW(m_strPath, FILE_ATTRIBUTE_NORMAL);
    parser.Save(m_strPath);
    ::SetFileAttributesW(m_strPath, FILE_ATTRIBUTE_HIDDEN);
}

CString CListOrderDecorator::KeyAt(int position) const
{
    if (position < 0 || (size_t)position >= m_keys.m_keys.size())
        return CItemOrderList::VacantKey();
    return m_keys.m_keys[(size_t)position];
}

void CListOrderDecorator::__Grow(std::vector<CString>& v, size_t size)
{
    // Grows and never shrinks. New entries hold the vacant key, which is what AddKey searches for
    // when it needs a free position.
    if (v.size() < size)
        v.resize(size, CItemOrderList::VacantKey());
}

BOOL CListOrderDecorator::HasDecorator(int kind)
{
    return kind == LIST_DECORATOR_ORDER ? TRUE : CListViewDecorator::HasDecorator(kind);
}

int CALLBACK CListOrderDecorator::OrderCompare(LPARAM a, LPARAM b, LPARAM decorator)
{
    CLibItem* first = (CLibItem*)a;
    CLibItem* second = (CLibItem*)b;
    CListOrderDecorator* self = (CListOrderDecorator*)decorator;
    if (!first || !second || !self)
        return 0;
    // Unsigned: an item without a key (-1) goes after every keyed item.
    unsigned pa = (unsigned)self->FindKey(first->GetName());
    unsigned pb = (unsigned)self->FindKey(second->GetName());
    // FindKey's -1 becomes 4294967295, so a key at position 5 sorts before an item without one.
    // Two items without keys compare as equal.
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

void CListOrderDecorator::Sort()
{
    SetSortMark(0, TRUE);
    SortItems(&CListOrderDecorator::OrderCompare, (LPARAM)this);
}

void CListOrderDecorator::InsertKeyedItem(CLibItem* item, int index, BOOL keepKey, BOOL sort)
{
    // A placeholder takes position 0 and pins it. Index -1 lets AddKey choose the position, and
    // another index pushes the keys from there on back by one.
    if (keepKey && item)
    {
        CString key = item->GetName();
        if (item->IsPlaceholder())
            PlaceKey(key, 0, FALSE, TRUE);
        else if (index == -1)
            AddKey(key);
        else
            PlaceKey(key, index, TRUE, FALSE);
    }
    m_pReal->InsertItem((LPARAM)item, index, sort);
}

int CListOrderDecorator::__PositionOfListItem(int index)
{
    LPARAM data = 0;
    if (!m_pReal->GetItemParam(index, &data) || !data)
        return -1;
    return FindKey(((CLibItem*)data)->GetName());
}

void CListOrderDecorator::__RemoveKeyAt(int position)
{
    auto& keys = m_keys.m_keys;
    if (m_keys.m_nCount <= 0 || position < 0 || position >= m_keys.m_nCount || (size_t)position >= keys.size())
        return;
    // Closes the hole by moving later keys down: A, B, C, D with position 1 removed becomes A, C,
    // D, vacant, and the count drops from 4 to 3.
    int last = m_keys.m_nCount - 1;
    for (int i = position; i < last && (size_t)(i + 1) < keys.size(); ++i)
        keys[(size_t)i] = keys[(size_t)i + 1];
    if ((size_t)last < keys.size())
        keys[(size_t)last] = CItemOrderList::VacantKey();
    m_keys.m_nCount = last;
}

void CListOrderDecorator::RemoveItem(int index, BOOL removeKey)
{
    // The key of the item itself: list indices and key positions part as soon
    // as a vacant position lies before the item.
    if (removeKey)
        __RemoveKeyAt(__PositionOfListItem(index));
    m_pReal->DeleteItem(index);
}

void CListOrderDecorator::__ClearKeys()
{
    // m_remembered is not touched, so a key not yet claimed can still get its stored position
    // after a clear.
    m_keys.m_pinned.clear();
    m_keys.m_keys.assign(kReserve, CItemOrderList::VacantKey());
    m_keys.m_nCount = 0;
}

void CListOrderDecorator::RemoveAllItems(BOOL clearOrder)
{
    if (clearOrder)
        __ClearKeys();
    m_pReal->DeleteAllItems();
}

void CListOrderDecorator::MoveKey(int from, int to)
{
    auto& keys = m_keys.m_keys;
    // Both positions are checked against the vector's length, not the count, so a key may move
    // past the used positions. Line by line the count is then corrected at the end.
    if (from < 0 || to < 0 || (size_t)from >= keys.size() || (size_t)to >= keys.size())
        return;
    m_bDirty = TRUE;
    CString moving = keys[(size_t)from];
    // The keys between the two positions slide by one into the gap: moving 0 to 2 in A, B, C, D
    // gives B, C, A, D.
    if (from < to)
        for (int i = from; i < to; ++i)
            keys[(size_t)i] = keys[(size_t)i + 1];
    else
        for (int i = from; i > to; --i)
            keys[(size_t)i] = keys[(size_t)i - 1];
    keys[(size_t)to] = moving;
    if (to >= m_keys.m_nCount && !moving.IsEmpty())
        m_keys.m_nCount = to + 1;
}

void CListOrderDecorator::ClearOrder()
{
    m_bDirty = TRUE;
    __ClearKeys();
}

void CListOrderDecorator::CopyOrderFrom(const CItemOrderList* source)
{
    if (!source || source == &m_keys)
        return;
    m_keys = *source;
    m_keys.m_nCount = source->m_nCount;
}

void CListOrderDecorator::CopyOrderTo(CItemOrderList* target)
{
    if (!target || target == &m_keys)
        return;
    *target = m_keys;
    target->m_nCount = m_keys.m_nCount;
}

int CListOrderDecorator::FindKey(const CString& key)
{
    // The vacant key marks empty positions; it is nobody's key.
    if (key == CItemOrderList::VacantKey())
        return -1;
    return FindStringInVector(m_keys.m_keys, key);
}

int CListOrderDecorator::AddKey(const CString& key)
{
    if (key == CItemOrderList::VacantKey())
        return -1;
    int at = FindKey(key);
    if (at >= 0)
        return at;
    // A remembered position can be claimed once. It is set vacant here, so a later call does not
    // hand it out again.
    int position = FindStringInVector(m_keys.m_remembered, key);
    if (position >= 0)
        m_keys.m_remembered[(size_t)position] = CItemOrderList::VacantKey();
    else
    {
        // Without a remembered position the first vacant entry is taken, which may be a gap inside
        // the used range.
        position = FindStringInVector(m_keys.m_keys, CItemOrderList::VacantKey());
        if (position < 0)
        {
            position = (int)m_keys.m_keys.size();
            __Grow(m_keys.m_keys, (size_t)m_keys.m_nCount + 10);
        }
    }
    BOOL placed = PlaceKey(key, position, FALSE, FALSE);
    m_bDirty = TRUE;
    return placed;
}

BOOL CListOrderDecorator::PlaceKey(const CString& key, int position, BOOL shift, BOOL pin)
{
    if (position < 0 || position > kMaxPosition || key == CItemOrderList::VacantKey())
        return FALSE;
    // The pin is recorded before the key is looked up, so it also holds when the key already sits
    // there and the call returns FALSE. CanMoveTo refuses pinned positions.
    if (pin)
        m_keys.m_pinned.insert(position);
    auto& keys = m_keys.m_keys;
    // Position 120 in a vector of 100 grows it to 130.
    if ((size_t)position >= keys.size())
        __Grow(keys, (size_t)position + 10);
    // The insert branches below write to keys[count], so that entry must exist even when the
    // wanted position is small.
    if ((size_t)m_keys.m_nCount >= keys.size())
        __Grow(keys, (size_t)m_keys.m_nCount + 10);
    int& count = m_keys.m_nCount;

    int c = FindKey(key);
    if (c >= 0)
    {
        // Nothing changes, so the dirty flag stays as it was.
        if (c == position)
            return FALSE;
        // Moving towards the front pushes the keys between back by one: D from 3 to 1 in A, B, C,
        // D gives A, D, B, C. Without shift the two keys trade places instead.
        if (shift && c > position)
        {
            for (int i = c; i > position; --i)
                keys[(size_t)i] = keys[(size_t)i - 1];
        }
        else if (shift)
        {
            for (int i = c; i < position; ++i)
                keys[(size_t)i] = keys[(size_t)i + 1];
        }
        else
            keys[(size_t)c] = keys[(size_t)position];
        keys[(size_t)position] = key;
        // A key moved past the used positions stays in use.
        if (position >= count)
            count = position + 1;
    }
    else if (position >= count)
    {
        // Skipped positions become part of the used range: with a count of 3 and position 5 the
        // count becomes 6, and 3 and 4 are gaps.
        keys[(size_t)position] = key;
        count = position + 1;
    }
    else if (keys[(size_t)position] == CItemOrderList::VacantKey())
    {
        // A vacant position inside the used ones is simply taken: moving the
        // vacancy to the end would add a used position holding no key.
        keys[(size_t)position] = key;
    }
    else if (!shift)
    {
        // Without shift the key found here gives way and goes to the end, the other keys keeping
        // their positions.
        keys[(size_t)count] = keys[(size_t)position];
        keys[(size_t)position] = key;
        ++count;
    }
    else
    {
        // Runs from the end downwards, since copying upwards would overwrite each key before it
        // was moved.
        for (int i = count; i > position; --i)
            keys[(size_t)i] = keys[(size_t)i - 1];
        keys[(size_t)position] = key;
        ++count;
    }
    m_bDirty = TRUE;
    return TRUE;
}

BOOL CListOrderDecorator::HasKeys() { return m_keys.m_nCount > 0; }

BOOL CListOrderDecorator::CanMoveTo(int position) { return m_keys.m_pinned.count(position) ? FALSE : TRUE; }
