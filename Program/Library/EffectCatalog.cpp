/*
 * Decides whether an effect enters the ordered set g_EffectSet. ImportEffect builds an item from
 * the source and inserts it directly when no entry shares its name and class id. Otherwise only a
 * downloaded effect at a new path goes further: it is held back as the pending start-up effect,
 * added as a second entry, or refused by the user, which deletes its folder. The message box
 * handler, the start-up path and the pending effect are process-wide state set through the small
 * functions here.
 */
#include "Program/Library/EffectCatalog.h"

#include <shlwapi.h>

#include <algorithm>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/LanguageXml.h"
#include "Program/Common/PathAux.h"
#include "Program/Definition/DefFunction.h"

namespace {

PFN_EFFECT_MESSAGE_BOX g_pfnMessageBox = NULL;
void* g_pMessageBoxContext = NULL;
CString g_strStartupEffectPath;
CEffectItem* g_pPendingStartupEffect = NULL;

CString SourceText(LPCWSTR text)
{
    return CString(text ? text : L"");
}

// Entries with the same name (ignoring case) are neighbours in the set: the
// first of them whose class id also matches.
CEffectSet::iterator FindSameNameAndClass(const CEffectItem& item)
{
    CEffectItem probe;
    probe.m_strName = item.m_strName;
    // An empty path sorts before any other and a higher type sorts first, so this probe lands in
    // front of all entries of the name and lower_bound returns the first of them.
    probe.m_nType = 0x7FFFFFFF;
    for (auto it = g_EffectSet.lower_bound(probe);
         it != g_EffectSet.end() && it->m_strName.CompareNoCase(item.m_strName) == 0; ++it)
        if (it->m_strClassId.CompareNoCase(item.m_strClassId) == 0)
            return it;
    return g_EffectSet.end();
}

// TRUE when the very effect (same name, class and path) is in the set already.
bool IsInCatalogue(const CEffectItem& item)
{
    CEffectItem probe;
    probe.m_strName = item.m_strName;
    probe.m_nType = 0x7FFFFFFF;
    for (auto it = g_EffectSet.lower_bound(probe);
         it != g_EffectSet.end() && it->m_strName.CompareNoCase(item.m_strName) == 0; ++it)
        if (it->m_strClassId.CompareNoCase(item.m_strClassId) == 0 && it->m_strPath.CompareNoCase(item.m_strPath) == 0)
            return true;
    return false;
}

} // namespace

void SetEffectMessageBoxHandler(PFN_EFFECT_MESSAGE_BOX handler, void* context)
{
    g_pfnMessageBox = handler;
    g_pMessageBoxContext = context;
}

int ShowEffectMessageBox(UINT textId, UINT type)
{
    if (g_pfnMessageBox)
        return g_pfnMessageBox(textId, type, g_pMessageBoxContext);
    CString text;
    text.LoadString(AfxGetResourceHandle(), textId);
    return MessageBoxW(GetActiveWindow(), text, GetAppTitle(), type);
}

void SetStartupEffectPath(LPCWSTR path)
{
    g_strStartupEffectPath = path ? path : L"";
}

const CString& GetStartupEffectPath()
{
    return g_strStartupEffectPath;
}

CEffectItem* GetPendingStartupEffect()
{
    return g_pPendingStartupEffect;
}

void ClearPendingStartupEffect()
{
    // Pointers obtained earlier from GetPendingStartupEffect are invalid after this.
    delete g_pPendingStartupEffect;
    g_pPendingStartupEffect = NULL;
}

// The first root that matches decides. With the root "D:\Fx\" (r = 6), "D:\Fx\a\" passes, "D:\Fx\"
// fails because n > r is required, and "D:\Fx\..\a\" fails because of the "..", which could lead
// out of the root again. A name that merely contains two dots in a row, such as "a..b", is
// rejected too.
BOOL IsBelowDownloadedEffectsFolder(LPCWSTR folder)
{
    if (!folder)
        return FALSE;
    int n = lstrlenW(folder);
    for (const CString* root : {&GetDownloadedEmotionFolder(), &GetDownloadedFrameFolder()})
    {
        int r = root->GetLength();
        // The roots end with a backslash; something must follow it.
        if (r > 0 && n > r && _wcsnicmp(folder, *root, (size_t)r) == 0 && folder[r] != L'\\')
            return wcsstr(folder + r, L"..") == NULL;
    }
    return FALSE;
}

BOOL DeleteDownloadedEffectFolder(const CString& folder)
{
    if (!IsBelowDownloadedEffectsFolder(folder))
    {
        DUMP_MSG(L"Refused to delete %s\n", folder.GetString());
        return FALSE;
    }
    DeleteFolderTree(folder);
    // Fifty checks with 49 waits between them block the calling thread for about 4.9 seconds at
    // most.
    for (int i = 0; i < 50; ++i)
    {
        if (!PathFileExistsW(folder))
            return TRUE;
        if (i < 49)
            Sleep(100);
    }
    return FALSE;
}

BOOL ImportEffect(IEffectSource* source, BOOL silent)
{
    if (!source)
        return FALSE;
    if (source->GetState() == 1)
    {
        if (!silent)
            ShowEffectMessageBox(IDS_EFFECT_REFUSED, MB_OK);
        return FALSE;
    }
    CEffectItem item;
    item.m_nType = EFFECT_ITEM_EFFECT;
    item.m_strPath = SourceText(source->GetPath());
    item.m_strName = SourceText(source->GetName());
    item.m_strThumbnailPath = SourceText(source->GetThumbnailPath());
    item.m_strClassId = SourceText(source->GetClassId());
    ULONGLONG timing = source->GetTiming();
    // The low 32 bits hold the duration and the high 32 bits the repeat value: 0x0000000200000BB8
    // gives 3000 and 2.
    item.m_nDuration = (int)(LONG)(timing & 0xFFFFFFFF);
    item.m_nRepeat = (int)(LONG)(timing >> 32);
    item.SetDisplayName(GetEffectDisplayName(item.m_strPath, item.m_strName, item.m_strName));

    if (item.m_strClassId.Compare(CLASSID_OBJECT) == 0)
    {
        if (!silent)
            ShowEffectMessageBox(IDS_EFFECT_OBJECT_UNSUPPORTED, MB_OK);
        return FALSE;
    }
    // The class id is not part of the set's order, so insert can still refuse an item here when an
    // entry of another class has the same name, path and type.
    if (FindSameNameAndClass(item) == g_EffectSet.end())
        return g_EffectSet.insert(item).second ? TRUE : FALSE;
    // The same effect found again (a folder registered twice) is no duplicate to ask about.
    if (!item.IsDownloadedEffect() || IsInCatalogue(item))
        return FALSE;

    CString folder = item.GetFolder();
    const CString& startup = g_strStartupEffectPath;
    if (!startup.IsEmpty())
    {
        // Comparing only the shorter length accepts either string as the beginning of the other:
        // folder "D:\Fx\a\" matches the start-up path "D:\Fx\a\b.x" on its 8 characters. The
        // folder is not empty here, since IsDownloadedEffect has matched it against a root.
        int n = std::min(folder.GetLength(), startup.GetLength());
        if (_wcsnicmp(folder, startup, (size_t)n) == 0)
        {
            ClearPendingStartupEffect();
            // The copy stays outside the set, so the caller gets FALSE and the effect is reached
            // through GetPendingStartupEffect.
            g_pPendingStartupEffect = new CEffectItem(item);
            return FALSE;
        }
    }
    // A silent import keeps the duplicate without asking. Both entries can coexist because their
    // paths differ.
    if (silent || ShowEffectMessageBox(IDS_EFFECT_DUPLICATE, MB_OKCANCEL) == IDOK)
        return g_EffectSet.insert(item).second ? TRUE : FALSE;
    DeleteDownloadedEffectFolder(folder);
    return FALSE;
}
