/*
 * Holds the effect items and the ordered set that contains them. The main concern is who owns a
 * thumbnail: an effect loads its own bitmap on demand and deletes it, while a placeholder borrows
 * a bitmap that someone else must keep alive. Copying, assignment and destruction all follow this
 * rule through the item type. EffectItemLess fixes the order that the catalogue's name searches
 * depend on.
 */
#include "Program/Library/EffectItem.h"

#include <shlwapi.h>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/PathAux.h"

// Being a std::set, it keeps the address of an entry unchanged while others are added or removed,
// so pointers to entries stay valid until that entry is erased.
CEffectSet g_EffectSet;

CEffectItem::CEffectItem() : m_nType(EFFECT_ITEM_EFFECT), m_nDuration(0), m_nRepeat(0), m_hThumbnail(NULL)
{
    m_szDisplayName[0] = 0;
}

CEffectItem::CEffectItem(const CEffectItem& other) : CLibItem(), m_hThumbnail(NULL)
{
    __CopyFrom(other);
}

CEffectItem& CEffectItem::operator=(const CEffectItem& other)
{
    if (this != &other)
    {
        // Has to run before __CopyFrom, which overwrites the type: ownership of the old bitmap
        // depends on the old type.
        if (m_hThumbnail && !IsPlaceholder())
            DeleteObject(m_hThumbnail);
        m_hThumbnail = NULL;
        __CopyFrom(other);
    }
    return *this;
}

void CEffectItem::__CopyFrom(const CEffectItem& other)
{
    m_nType = other.m_nType;
    memcpy(m_szDisplayName, other.m_szDisplayName, sizeof(m_szDisplayName));
    m_strPath = other.m_strPath;
    m_strName = other.m_strName;
    m_strThumbnailPath = other.m_strThumbnailPath;
    m_strClassId = other.m_strClassId;
    m_nDuration = other.m_nDuration;
    m_nRepeat = other.m_nRepeat;
    // Effects load their own thumbnails again; a placeholder shares its bitmap.
    m_hThumbnail = other.m_nType == EFFECT_ITEM_PLACEHOLDER ? other.m_hThumbnail : NULL;
}

CEffectItem::~CEffectItem()
{
    if (m_hThumbnail && !IsPlaceholder())
        DeleteObject(m_hThumbnail);
}

HBITMAP CEffectItem::GetThumbnail()
{
    // A placeholder returns here even without a bitmap, so its path text is never tried as a file.
    if (m_hThumbnail || IsPlaceholder())
        return m_hThumbnail;
    if (m_strClassId.Compare(CLASSID_EMOTION) != 0 && m_strClassId.Compare(CLASSID_AVATAR) != 0)
        return NULL;
    if (m_strThumbnailPath.IsEmpty() || !PathFileExistsW(m_strThumbnailPath) || PathIsDirectoryW(m_strThumbnailPath))
        return NULL;
    // After a failed load the handle stays NULL, and the next call tries the file again.
    m_hThumbnail = LoadBitmapFromFile(m_strThumbnailPath, NULL, NULL);
    if (m_hThumbnail)
        PremultiplyAlpha(m_hThumbnail);
    return m_hThumbnail;
}

CString& CEffectItem::GetName(CString& out)
{
    out = m_strPath;
    return out;
}

BOOL CEffectItem::IsDownloadedEffect() const
{
    CString folder = GetFolder();
    for (const CString* root : {&GetDownloadedEmotionFolder(), &GetDownloadedFrameFolder()})
    {
        int n = root->GetLength();
        // Unlike IsBelowDownloadedEffectsFolder, this also accepts the root itself, so an effect
        // file lying directly in a root counts as downloaded.
        if (n > 0 && folder.GetLength() >= n && _wcsnicmp(folder, *root, (size_t)n) == 0)
            return TRUE;
    }
    return FALSE;
}

CString CEffectItem::GetFolder() const
{
    WCHAR folder[MAX_PATH];
    GetDriveAndDir(m_strPath, folder, MAX_PATH);
    CString out(folder);
    // The roots end with a backslash, so the folder needs one as well for a prefix comparison to
    // match at the root itself.
    if (!out.IsEmpty() && out[out.GetLength() - 1] != L'\\')
        out += L"\\";
    return out;
}

void CEffectItem::SetDisplayName(LPCWSTR name)
{
    lstrcpynW(m_szDisplayName, name ? name : L"", 80);
}

bool EffectItemLess::operator()(const CEffectItem& a, const CEffectItem& b) const
{
    int c = a.m_strName.CompareNoCase(b.m_strName);
    if (c != 0)
        return c < 0;
    c = a.m_strPath.CompareNoCase(b.m_strPath);
    if (c != 0)
        return c < 0;
    // With equal name and path, type 1 comes before type 0. The catalogue's probes rely on this by
    // using the largest type value.
    return a.m_nType > b.m_nType;
}

BOOL AddEffectItem(HBITMAP* bitmap, LPCWSTR classId, LPCWSTR name)
{
    CEffectItem item;
    item.m_nType = EFFECT_ITEM_PLACEHOLDER;
    item.m_strPath = EFFECT_MORE_PATH;
    item.m_strThumbnailPath = EFFECT_MORE_PATH;
    item.SetDisplayName(EFFECT_MORE_PATH);
    item.m_strName = name ? name : L"";
    item.m_strClassId = classId ? classId : L"";
    // The set stores a copy with the same handle, and the local item leaves the bitmap alone on
    // destruction because it is a placeholder.
    item.m_hThumbnail = bitmap ? *bitmap : NULL;
    // All placeholders share one path and type, so a second one with the same name is refused,
    // even for another class id.
    return g_EffectSet.insert(item).second ? TRUE : FALSE;
}

BOOL RemoveEffectItem(const CEffectItem& item)
{
    auto range = g_EffectSet.equal_range(item);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->m_strPath.CompareNoCase(item.m_strPath) == 0)
        {
            // Destroys the stored item together with a thumbnail it loaded, so pointers to this
            // entry must no longer be used.
            g_EffectSet.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

void ClearEffectSet()
{
    g_EffectSet.clear();
}
