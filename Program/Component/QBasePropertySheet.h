// A skinned dialog that shows one of its skinned pages at a time, switched
// by tab buttons (a settings sheet) or by Next and Back (a wizard).
#pragma once

#include <list>

#include "Program/Component/SkinDialog.h"

// The pages are linked in m_pages in the order they were added, which is also the order of Next
// and Back. A std::list keeps the two iterators valid while pages are added. The sheet never
// deletes a page, so the pages must outlive its use of them.
class CQBasePropertySheet : public CSkinDialog, public IPageEventSink
{
public:
    CQBasePropertySheet(CWnd* parent, UINT nIDTemplate, CTessary* rootLayout, LPCWSTR skinFile, int startPage,
                        int pageX, int pageY, BOOL captioned, const RECT* view = NULL);
    ~CQBasePropertySheet() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Called by Next on the last page. The base version leaves the dialog open, so a wizard closes
    // itself in its override.
    virtual void OnFinish() {}
    virtual void Next();
    virtual void Back();
    void OnPageEvent(LPARAM lParam, int event) override;

    void AddPage(CSkinPropertyPage* page, UINT tabButtonId);
    BOOL SetActivePage(CSkinPropertyPage* page);
    BOOL SetActivePage(int index);
    void SetPagesFlag(BOOL enable);
    int GetPageCount() const { return (int)m_pages.size(); }
    CSkinPropertyPage* GetActivePage() const { return m_itActive == m_pages.end() ? NULL : m_itActive->pPage; }
    int GetActiveIndex() const;

    struct PageEntry
    {
        CSkinPropertyPage* pPage;
        UINT nTabButton;
    };

    std::list<IPageEventSource*> m_sources;
    int m_nPageOriginY;
    int m_nPageOriginX;
    // Largest client width and height among the pages created so far.
    int m_nPageWidth;
    int m_nPageHeight;
    // Nonzero makes OK act as Next; the constructor sets 0.
    int m_bWizard;
    std::list<PageEntry> m_pages;
    std::list<PageEntry>::iterator m_itActive;
    std::list<PageEntry>::iterator m_itPrevious;
    BOOL m_bCaptioned;
    int m_nStartPage;

protected:
    DECLARE_MESSAGE_MAP()
    void OnKeyDown(UINT ch, UINT rep, UINT flags);
    LRESULT OnNcHitTest(CPoint pt);
    void __UpdateTabs();
    BOOL __ShowActive();
    void __SwitchTo(std::list<PageEntry>::iterator it);
};
