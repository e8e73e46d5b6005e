/*
 * Runs dialogs whose look and controls come from a skin layout, and pages that report to a sheet
 * through an event sink. During initialisation the layout is loaded, a hook runs, the controls are
 * created and the window takes the layout's size; painting then goes through the same layout until
 * OnDestroy releases it. A page turns OK, Cancel, Backspace and mouse drags into events and leaves
 * the reaction to the sink.
 */
#include "Program/Component/SkinDialog.h"

CSkinDialog::CSkinDialog(CWnd* parent, UINT nIDTemplate, CTessary* rootLayout, LPCWSTR skinFile, const RECT* view)
    : CDialog(nIDTemplate, parent), m_pViewOwner(parent ? parent : this), m_pViewRect(NULL)
{
    // Copied, so the caller's rectangle need not outlive this call. Without one, GetViewRectangle
    // falls back to the client area of m_pViewOwner.
    if (view)
        m_pViewRect = new RECT(*view);
    m_skinLayout.Init(rootLayout, skinFile, this);
}

CSkinDialog::~CSkinDialog()
{
    delete m_pViewRect;
    m_pViewRect = NULL;
}

BEGIN_MESSAGE_MAP(CSkinDialog, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CRect CSkinDialog::GetViewRectangle() const
{
    if (m_pViewRect)
        return CRect(*m_pViewRect);
    CRect rc;
    if (m_pViewOwner && m_pViewOwner->GetSafeHwnd())
        m_pViewOwner->GetClientRect(&rc);
    return rc;
}

BOOL CSkinDialog::OnInitDialog()
{
    ModifyStyle(0, WS_CLIPSIBLINGS);
    CDialog::OnInitDialog();
    CRect view = GetViewRectangle();
    m_skinLayout.LoadLayout(&view);
    // The hook sits between the two steps: the layout is already loaded, but none of its controls
    // exist yet.
    BeforeCreateControls();
    m_skinLayout.CreateControls(&view);
    CRect rc;
    if (m_skinLayout.m_pLayout)
        m_skinLayout.m_pLayout->GetViewRect(rc);
    DWORD style = GetStyle();
    if (!(style & WS_CAPTION))
        MoveWindow(&rc);
    else
    {
        int caption = (GetExStyle() & WS_EX_TOOLWINDOW) ? ::GetSystemMetrics(SM_CYSMCAPTION)
                                                        : ::GetSystemMetrics(SM_CYCAPTION);
        // The layout gives the client size, so frame and caption are added around it. With a frame
        // of 3 and a caption of 23, a layout of 400 x 300 becomes 406 x 329.
        rc.InflateRect(::GetSystemMetrics(SM_CXDLGFRAME), caption + ::GetSystemMetrics(SM_CYDLGFRAME),
                       ::GetSystemMetrics(SM_CXDLGFRAME), ::GetSystemMetrics(SM_CYDLGFRAME));
        MoveWindow(&rc);
        CenterWindow();
    }
    return TRUE;
}

void CSkinDialog::MoveCtrl(const RECT* rect)
{
    if (m_skinLayout.m_pQuillon && rect)
        m_skinLayout.m_pQuillon->MoveCtrl(CRect(*rect), m_skinLayout.m_nViewIndex, 0);
}

void CSkinDialog::CenterOnParent(CWnd* other)
{
    if (!other || !other->GetSafeHwnd())
        return;
    CRect mine, theirs;
    GetWindowRect(&mine);
    other->GetWindowRect(&theirs);
    int x = theirs.left + theirs.Width() / 2 - mine.Width() / 2;
    int y = theirs.top + theirs.Height() / 2 - mine.Height() / 2;
    // The top left is limited first and the bottom right after it, so the latter wins. On a screen
    // 1920 wide, a dialog 400 wide centred at 1800 starts at 1600, would end at 2000 and is moved
    // to 1520.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    int sx = ::GetSystemMetrics(SM_CXSCREEN), sy = ::GetSystemMetrics(SM_CYSCREEN);
    if (x + mine.Width() > sx)
        x = sx - mine.Width();
    if (y + mine.Height() > sy)
        y = sy - mine.Height();
    SetWindowPos(NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HRESULT CSkinDialog::PaintBackground(CDC* dc)
{
    if (!m_skinLayout.m_pLayout)
        return E_FAIL;
    CRect view = GetViewRectangle();
    int moved = 0;
    HRESULT hr = m_skinLayout.m_pLayout->SDPaintView(dc, &view, m_skinLayout.m_nViewIndex, NULL, &moved, 0);
    if (hr < 0)
        return hr;
    // The layout reports through moved that its parts have shifted, and the controls must then be
    // placed again to match what was painted.
    if (moved)
    {
        CRect rc(0, 0, view.Width(), view.Height());
        MoveCtrl(&rc);
    }
    return hr;
}

void CSkinDialog::OnPaint()
{
    CPaintDC dc(this);
    PaintBackground(&dc);
}

BOOL CSkinDialog::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CSkinDialog::OnDestroy()
{
    // Cleared as well as deleted, because the destructor deletes the same pointer again later.
    delete m_pViewRect;
    m_pViewRect = NULL;
    m_skinLayout.Destroy();
    Default();
}

// ---- page ----

CSkinPropertyPage::CSkinPropertyPage(UINT nIDTemplate, CTessary* rootLayout, LPCWSTR skinFile, IPageEventSink* sheet,
                                     const RECT* view)
    : CSkinDialog(NULL, nIDTemplate, rootLayout, skinFile, view), IPageEventSource(sheet), m_bAllowOK(1),
      m_bAllowCancel(1), m_bAllowNext(1), m_bAllowBack(1), m_nDragStartX(0), m_nDragStartY(0), m_bDragging(0),
      m_bDragEnabled(0)
{
    // A page is a child of its sheet whatever its template says.
    SetEmptyTemplateStyle(WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL, WS_EX_CONTROLPARENT);
    SetTemplateStyleChange(WS_CHILD, WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_SYSMENU | WS_THICKFRAME);
}

CSkinPropertyPage::~CSkinPropertyPage() {}

BEGIN_MESSAGE_MAP(CSkinPropertyPage, CSkinDialog)
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CSkinPropertyPage::__SendEvent(LPARAM lParam, int event)
{
    if (m_pSink)
        m_pSink->OnPageEvent(lParam, event);
}

BOOL CSkinPropertyPage::PreTranslateMessage(MSG* pMsg)
{
    // Keys typed in the page's controls reach the page too; a key aimed at the
    // page itself is delivered once, by the normal dispatch.
    if (pMsg->message == WM_KEYDOWN && m_hWnd && pMsg->hwnd != m_hWnd && ::IsChild(m_hWnd, pMsg->hwnd))
        ::SendMessageW(m_hWnd, WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
    return CSkinDialog::PreTranslateMessage(pMsg);
}

BOOL CSkinPropertyPage::Create(UINT nIDTemplate, CWnd* parent)
{
    // The constructor had no parent to give and made the page its own view owner. This must be set
    // before the dialog is created, since OnInitDialog already measures the view.
    m_pViewOwner = parent ? parent : this;
    return CDialog::Create(nIDTemplate, parent);
}

BOOL CSkinPropertyPage::OnInitDialog()
{
    // Without a caption the base class takes its plain branch and neither adds a frame nor centres
    // the page.
    ModifyStyle(WS_CAPTION, 0);
    return CSkinDialog::OnInitDialog();
}

// The base class is not called, so the page does not close itself; the sink decides. OnCancel
// works the same way.
void CSkinPropertyPage::OnOK()
{
    if (m_bAllowOK)
        __SendEvent(0, PAGE_EVENT_OK);
}

void CSkinPropertyPage::OnCancel()
{
    if (m_bAllowCancel)
        __SendEvent(0, PAGE_EVENT_CANCEL);
}

void CSkinPropertyPage::OnKeyDown(UINT ch, UINT, UINT)
{
    if (ch == VK_BACK)
        __SendEvent(0, PAGE_EVENT_BACK);
    Default();
}

void CSkinPropertyPage::OnLButtonDown(UINT, CPoint pt)
{
    if (m_bDragEnabled)
    {
        m_bDragging = 1;
        m_nDragStartX = pt.x;
        m_nDragStartY = pt.y;
        ::SetCapture(m_hWnd);
    }
    Default();
}

void CSkinPropertyPage::OnLButtonUp(UINT, CPoint)
{
    if (m_bDragEnabled)
    {
        m_bDragging = 0;
        // Capture may have passed to another window meanwhile, and that window's capture must not
        // be released.
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    Default();
}

void CSkinPropertyPage::OnMouseMove(UINT, CPoint pt)
{
    if (m_bDragging)
    {
        // The offset is measured from the press point in client coordinates, so it drops back to 0
        // when the page is moved along with the pointer, and no event is sent then. From (10, 10)
        // to (15, 8) it is 5 and -2; the receiver must read both halves as signed 16-bit values.
        int dx = pt.x - m_nDragStartX, dy = pt.y - m_nDragStartY;
        if (dx || dy)
            __SendEvent(MAKELPARAM((WORD)(short)dx, (WORD)(short)dy), PAGE_EVENT_DRAG);
    }
    Default();
}
