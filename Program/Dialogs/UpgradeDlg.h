// The add-on offers: the program update, the maker's add-on packs and the
// selected offer as posters with captions on tabs; a click opens the entry's
// web address. The entries and their posters are fetched once, when the object
// is built.
#pragma once

#include <vector>

#include "Program/Component/QCaptionListCtrl.h"
#include "Program/Component/SkinDialog.h"
#include "Program/Core/UpgradeOffer.h"

class CUpdateChecker;
class CQButton;

class CUpgradeDlg : public CSkinDialog
{
public:
    CUpgradeDlg(CUpdateChecker* checker, CTessary* rootLayout, CWnd* parent);
    ~CUpgradeDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL DestroyWindow() override;
    // TRUE when list 1 or list 2 holds an entry.
    BOOL HasOffers() const;

    // Opens an entry's address: only absolute http and https addresses go to the shell.
    typedef BOOL (*PFN_OPEN_LINK)(HWND owner, LPCWSTR link);
    static void SetLinkOpener(PFN_OPEN_LINK opener);
    static BOOL IsOpenableLink(LPCWSTR link);

    const std::vector<UPGRADE_OFFER>& GetOffers(int list) const;
    CQCaptionListCtrl* GetCaptionList(int list) const { return list >= 1 && list <= 3 ? m_pList[list - 1] : NULL; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnTab1();
    void OnTab2();
    void OnTab3();
    void OnActivate();
    void OnCloseButton();
    LRESULT OnOpenLink(WPARAM index, LPARAM link);

    void LoadOffers();
    void LoadPackOffers(LPCWSTR pack);
    void LoadFixedOffers();
    CString DownloadToFile(const CString& url);
    void CreateOfferLists();
    void LoadPoster(CQCaptionListCtrl* list, UPGRADE_OFFER& offer);

    CUpdateChecker* m_pChecker;
    CQButton* m_pActivate;
    CQButton* m_pCancel;
    CQButton* m_pTab[3];
    CQCaptionListCtrl* m_pList[3];
    std::vector<UPGRADE_OFFER> m_offers1;  // the update and the packs
    std::vector<UPGRADE_OFFER> m_offers3;  // the maker's own pack: collected, never shown
    std::vector<UPGRADE_OFFER> m_offers2;  // the selected offer

private:
    void __SelectTab(int tab);
    CString m_strPosterFolder;
};
