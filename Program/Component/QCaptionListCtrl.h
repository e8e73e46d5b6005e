// A list container over its own small skin whose items show a poster, a
// title and a second line: the lists of the add-on offers dialog.
#pragma once

#include <windows.h>

#include <vector>

#include "Program/Component/QListCtrl.h"
#include "Program/Component/SkinLayout.h"
#include "Program/Core/UpgradeOffer.h"

// Sent to the parent on a click and on a selection change: wParam the first
// selected item (-1 for none), lParam that item's link text (LPCWSTR, 0 for none).
#define WM_CAPTIONLIST_SELECTED (WM_USER + 1)
#define IDC_CAPTIONLIST_WHITE_STATIC 225

class CQCaptionListCtrl : public CQListCtrl
{
public:
    explicit CQCaptionListCtrl(CTessary* rootLayout);
    ~CQCaptionListCtrl() override;

    BOOL Create(const RECT* rect, UINT id, CWnd* parent);
    // A copy of the offer is appended (the poster is copied too); the list is redrawn at once.
    BOOL AddItem(const UPGRADE_OFFER* offer, BOOL select);
    HBITMAP CreateItemImage(int item) override;
    void GetItemSpacing(CSize* out, int width, int height) override;
    BOOL DestroyWindow() override;

    int GetOfferCount() const { return (int)m_items.size(); }
    const UPGRADE_OFFER* GetOffer(int index) const;
    SIZE GetItemSize() const { return {m_nCellWidth, m_nCellHeight}; }
    RECT GetPosterRect() const { return m_rcPoster; }

    BOOL m_bCaptionScrollImages; // the offers dialog sets it before Create

protected:
    DECLARE_MESSAGE_MAP()
    void OnClick(NMHDR* nm, LRESULT* result);
    void OnItemChanged(NMHDR* nm, LRESULT* result);
    void OnGetInfoTip(NMHDR* nm, LRESULT* result);

    int m_nCellWidth, m_nCellHeight; // from the skin
    RECT m_rcPoster;
    HBITMAP m_hBase, m_hShine, m_hSelect;
    std::vector<UPGRADE_OFFER*> m_items;
    std::vector<BOOL> m_posterAlpha; // the offer's poster had 32 bits per pixel
    CSkinLayout* m_pLayout;

private:
    void __NotifySelection();
    void __FreeItems();
};
