/*
 * Shows one of several child pages inside a dialog and moves between them by index, by page
 * pointer, or by Next and Back. AddPage has to fill m_pages before the dialog opens, because
 * OnInitDialog shows the start page. Each change of page runs through __SwitchTo, which records
 * the old page, then hides it and shows the new one. Two iterators carry this state, and end() in
 * either means no page. Pages report back through OnPageEvent, which leads to the same OK, Cancel,
 * Next and Back steps.
 */
#include "Program/Component/QBasePropertySheet.h"

#include "Program/Common/DumpMsg.h"
#include "Program/Component/ButtonTextColors.h"
#include "Program/Definition/SkinTextColors.h"

namespace {

// The colours of every tab button that is not the active one.
TEXT_COLOR g_tabColors;

// One colour set serves all sheets. The constructor calls this, so each new sheet fetches the
// colours again.
void RefreshTabColors()
{
    g_tabColors = GetSkinButtonTextColors();
}

// An id of 0 stands for a page without a tab. The lookup gives null when no lasting window object
// is attached, so callers must test the result.
CQButton* TabButton(CWnd* sheet, UINT id)
{
    if (!id)
        return NULL;
    // Only a skinned button is a tab; anything else under that id is left alone.
    return dynamic_cast<CQButton*>(CWnd::FromHandlePermanent(::GetDlgItem(sheet->GetSafeHwnd(), id)));
}

} // namespace

#define SHEET_LOG(...)                                                 \
    do                                                                 \
    {                                                                  \
        DumpMsgA("[%s: %d] ", "Component\\CQBasePropertySheet", __LINE__); \
        DumpMsgW(__VA_ARGS__);                                         \
    } while (0)

CQBasePropertySheet::CQBasePropertySheet(CWnd* parent, UINT nIDTemplate, CTessary* rootLayout, LPCWSTR skinFile,
                                         int startPage, int pageX, int pageY, BOOL captioned, const RECT* view)
    : CSkinDialog(parent, nIDTemplate, rootLayout, skinFile, view), m_nPageOriginY(pageY), m_nPageOriginX(pageX),
      m_nPageWidth(0), m_nPageHeight(0), m_bWizard(0), m_bCaptioned(captioned), m_nStartPage(startPage)
{
    m_itActive = m_pages.end();
    m_itPrevious = m_pages.end();
    RefreshTabColors();
}

CQBasePropertySheet::~CQBasePropertySheet()
{
    // The pages are borrowed: clearing the lists drops the pointers and deletes no page.
    m_sources.clear();
    m_pages.clear();
}

BEGIN_MESSAGE_MAP(CQBasePropertySheet, CSkinDialog)
    ON_WM_KEYDOWN()
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

void CQBasePropertySheet::AddPage(CSkinPropertyPage* page, UINT tabButtonId)
{
    // Both iterators are end() until the first switch, and adding a page keeps them there, so a
    // new page never becomes active by itself.
    bool atEnd = m_itActive == m_pages.end();
    bool prevAtEnd = m_itPrevious == m_pages.end();
    m_pages.push_back(PageEntry{page, tabButtonId});
    if (atEnd)
        m_itActive = m_pages.end();
    if (prevAtEnd)
        m_itPrevious = m_pages.end();
    m_sources.push_back(page ? static_cast<IPageEventSource*>(page) : NULL);
}

int CQBasePropertySheet::GetActiveIndex() const
{
    int i = 0;
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it, ++i)
        if (it == m_itActive)
            return i;
    return -1;
}

BOOL CQBasePropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // Keys go to the focused child, so a copy is sent to the sheet for OnKeyDown. Messages already
    // addressed to the sheet are left out, or it would handle them twice.
    if (pMsg->message == WM_KEYDOWN && m_hWnd && pMsg->hwnd != m_hWnd && ::IsChild(m_hWnd, pMsg->hwnd))
        ::SendMessageW(m_hWnd, WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
    return CSkinDialog::PreTranslateMessage(pMsg);
}

BOOL CQBasePropertySheet::OnInitDialog()
{
    if (!m_bCaptioned)
        ModifyStyle(WS_CAPTION, 0);
    CSkinDialog::OnInitDialog();
    for (auto& e : m_pages)
        if (CQButton* b = TabButton(this, e.nTabButton))
        {
            b->SetCheck(0);
            b->SetTextColor(g_tabColors);
        }
    SetActivePage(m_nStartPage);
    return TRUE;
}

// Takes down the page being left. It must run before __ShowActive: when both entries share a tab
// button, the tab then still ends up checked.
void CQBasePropertySheet::__UpdateTabs()
{
    if (m_itPrevious == m_pages.end())
        return;
    if (m_itPrevious->pPage && m_itPrevious->pPage->GetSafeHwnd())
        m_itPrevious->pPage->ShowWindow(SW_HIDE);
    if (CQButton* b = TabButton(this, m_itPrevious->nTabButton))
    {
        b->SetCheck(0);
        b->SetTextColor(g_tabColors);
    }
}

BOOL CQBasePropertySheet::__ShowActive()
{
    if (m_itActive == m_pages.end() || !m_itActive->pPage)
    {
        SHEET_LOG(L"Page size overflow\n");
        return FALSE;
    }
    CSkinPropertyPage* page = m_itActive->pPage;
    // A page gets its window when first shown. If Create fails, the entry stays active without a
    // window, and the next SetActivePage for it tries again.
    if (!page->GetSafeHwnd())
    {
        if (!page->Create(page->GetDialogID(), this))
            return FALSE;
        CRect rc;
        page->GetClientRect(&rc);
        // The common size only grows, and a page is sized once, after its creation: a 400x300 page
        // followed by a 350x320 one gives the second 400x320, while the first keeps 400x300.
        if (rc.Width() > m_nPageWidth)
            m_nPageWidth = rc.Width();
        if (rc.Height() > m_nPageHeight)
            m_nPageHeight = rc.Height();
        page->SetWindowPos(NULL, m_nPageOriginX, m_nPageOriginY, m_nPageWidth, m_nPageHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (CQButton* b = TabButton(this, m_itActive->nTabButton))
        b->SetCheck(1);
    page->ShowWindow(SW_SHOW);
    return TRUE;
}

void CQBasePropertySheet::__SwitchTo(std::list<PageEntry>::iterator it)
{
    m_itPrevious = m_itActive;
    m_itActive = it;
    __UpdateTabs();
    __ShowActive();
}

// TRUE means the page is in the list, not that its window could be made. A null pointer never
// matches.
BOOL CQBasePropertySheet::SetActivePage(CSkinPropertyPage* page)
{
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
        if (it->pPage == page && page)
        {
            if (it == m_itActive && page->GetSafeHwnd())
                return TRUE;
            __SwitchTo(it);
            return TRUE;
        }
    return FALSE;
}

BOOL CQBasePropertySheet::SetActivePage(int index)
{
    if (index < 0)
        return FALSE;
    if (index >= (int)m_pages.size())
    {
        SHEET_LOG(L"Page size overflow\n");
        return FALSE;
    }
    auto it = m_pages.begin();
    std::advance(it, index);
    if (it == m_itActive && it->pPage && it->pPage->GetSafeHwnd())
        return TRUE;
    __SwitchTo(it);
    return TRUE;
}

void CQBasePropertySheet::SetPagesFlag(BOOL enable)
{
    for (auto& e : m_pages)
        if (e.pPage)
            e.pPage->m_bDragEnabled = enable;
}

void CQBasePropertySheet::Next()
{
    if (m_itActive == m_pages.end() || !m_itActive->pPage || !m_itActive->pPage->m_bAllowNext)
        return;
    auto next = m_itActive;
    ++next;
    // On the last page OnFinish is called without asking the page's OnNext.
    if (next == m_pages.end())
    {
        OnFinish();
        return;
    }
    // The page can refuse the move by returning FALSE; Back asks OnBack in the same way.
    if (!m_itActive->pPage->OnNext())
        return;
    __SwitchTo(next);
}

void CQBasePropertySheet::Back()
{
    if (m_itActive == m_pages.end() || !m_itActive->pPage || !m_itActive->pPage->m_bAllowBack ||
        m_itActive == m_pages.begin())
        return;
    if (!m_itActive->pPage->OnBack())
        return;
    auto prev = m_itActive;
    --prev;
    __SwitchTo(prev);
}

void CQBasePropertySheet::OnOK()
{
    CSkinPropertyPage* page = GetActivePage();
    if (!page || !page->m_bAllowOK)
        return;
    if (m_bWizard)
        Next();
    else
        CDialog::OnOK();
}

void CQBasePropertySheet::OnCancel()
{
    // A sheet that shows no page (an empty sheet, a start page out of range)
    // can still be closed.
    CSkinPropertyPage* page = GetActivePage();
    if (!page || page->m_bAllowCancel)
        CDialog::OnCancel();
}

void CQBasePropertySheet::OnPageEvent(LPARAM lParam, int event)
{
    switch (event)
    {
    // A wizard goes straight to Next, so m_bAllowNext decides here and not m_bAllowOK.
    case PAGE_EVENT_OK:
        if (m_bWizard)
            Next();
        else
            OnOK();
        break;
    case PAGE_EVENT_CANCEL:
        OnCancel();
        break;
    case PAGE_EVENT_BACK:
        if (m_bWizard)
            Back();
        break;
    case PAGE_EVENT_DRAG:
    {
        CRect rc;
        GetWindowRect(&rc);
        // The offsets are signed 16-bit values. With the window at left 100, a low word of 0xFFFB
        // is -5 and gives 95; without the cast it would add 65531.
        SetWindowPos(NULL, rc.left + (short)LOWORD(lParam), rc.top + (short)HIWORD(lParam), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    default:
        SHEET_LOG(L"Unhandle event %x\n", event);
        break;
    }
}

void CQBasePropertySheet::OnKeyDown(UINT ch, UINT, UINT)
{
    // Backspace does not depend on m_bWizard; the active page's m_bAllowBack decides.
    if (ch == VK_BACK)
        Back();
    Default();
}

LRESULT CQBasePropertySheet::OnNcHitTest(CPoint pt)
{
    // Answering HTCAPTION over the whole window lets Windows move the sheet when any point of it
    // is dragged.
    CSkinPropertyPage* page = GetActivePage();
    if (page && page->m_bDragEnabled)
        return HTCAPTION;
    if (m_bCaptioned)
        return Default();
    CRect rc;
    GetWindowRect(&rc);
    // Without a caption a strip at the top stands in for it: with the top at 100, y from 101 to
    // 127 drags the window.
    if (pt.x > rc.left && pt.x < rc.right && pt.y > rc.top && pt.y < rc.top + 28)
        return HTCAPTION;
    return HTCLIENT;
}
