// The effect catalogue: effect items and the process-wide ordered set of
// every effect the user can apply.
#pragma once

#include <windows.h>

#include <set>

#include "Platform/Afx/AfxString.h"
#include "Program/Library/LibItem.h"

enum
{
    EFFECT_ITEM_EFFECT = 0,
    EFFECT_ITEM_PLACEHOLDER = 1, // "More effect": opens the online effects site
};

#define EFFECT_MORE_PATH L"More effect"

class CEffectItem : public CLibItem
{
public:
    CEffectItem();
    CEffectItem(const CEffectItem& other);
    CEffectItem& operator=(const CEffectItem& other);
    ~CEffectItem() override;

    int GetType() override { return m_nType; }
    // Emotion and avatar effects load their thumbnail file on first use (premultiplied).
    HBITMAP GetThumbnail() override;
    BOOL IsPlaceholder() override { return m_nType == EFFECT_ITEM_PLACEHOLDER; }
    using CLibItem::GetName;
    // The effect path.
    CString& GetName(CString& out) override;

    // TRUE when the effect lies below one of the two downloaded-effects folders.
    BOOL IsDownloadedEffect() const;
    // The folder of the path with its trailing backslash.
    CString GetFolder() const;
    // The display name, cut to 79 characters.
    void SetDisplayName(LPCWSTR name);

    int m_nType;
    WCHAR m_szDisplayName[80];
    CString m_strPath;
    CString m_strName;
    CString m_strThumbnailPath;
    CString m_strClassId;
    int m_nDuration;
    int m_nRepeat;
    // Set-members are constant; the lazily loaded thumbnail is not part of the order.
    mutable HBITMAP m_hThumbnail;

private:
    void __CopyFrom(const CEffectItem& other);
};

// Name, then path (both ignoring case), then the higher type first.
struct EffectItemLess
{
    bool operator()(const CEffectItem& a, const CEffectItem& b) const;
};

typedef std::set<CEffectItem, EffectItemLess> CEffectSet;
extern CEffectSet g_EffectSet;

// A "More effect" placeholder of the class with the name and a shared
// (not owned) bitmap; TRUE when inserted.
BOOL AddEffectItem(HBITMAP* bitmap, LPCWSTR classId, LPCWSTR name);
// Removes the first entry equal to item whose path equals item's path (ignoring case).
BOOL RemoveEffectItem(const CEffectItem& item);
void ClearEffectSet();

#define CLASSID_EMOTION L"CLASSID_EMOTION"
#define CLASSID_AVATAR L"CLASSID_AVATAR"
#define CLASSID_FRAME L"CLASSID_FRAME"
#define CLASSID_GENERAL L"CLASSID_GENERAL"
#define CLASSID_DISTORTION L"CLASSID_DISTORTION"
#define CLASSID_OBJECT L"CLASSID_OBJECT"
