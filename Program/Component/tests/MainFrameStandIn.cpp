// The application core's services as the layout builders see them, for the
// tests: the main frame's members and helpers, the two mode objects.
#include "Program/Component/tests/MainFrameStandIn.h"

#include "Program/Common/ImageRegion.h"
#include "Program/Common/SkinFolder.h"
#include "Program/Component/DragDropDecorator.h"
#include "Program/Component/ItemOrderDecorator.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Component/SmoothScrollDecorator.h"
#include "Program/Definition/DefFunction.h"

ModeCounters& GetModeCounters()
{
    static ModeCounters s;
    return s;
}

// ---------------------------------------------------------------- CMainFrame

CMainFrame::CMainFrame()
    : m_eCurMode(MODE_NONE), m_pIMModeInstance(NULL), m_pStandAloneModeInstance(NULL), m_pFxRecWrapper(NULL),
      m_pSettingSheet(NULL), m_pLayout(NULL), m_pAppLayout(NULL), m_pQuillon(NULL), m_bSwitching(FALSE),
      m_bSwitchAbort(FALSE), m_bIsDuringInitialize(TRUE), m_rcWindow(), m_nLayoutKind(0), m_nCaptionBand(28),
      m_bAvatarDisabled(FALSE), m_bBurstMode(FALSE), m_nViewIndex(0), m_pListViews(), m_rcEmotionRoom(),
      m_rcEffectRoom(), m_rcFileBrowserRoom(), m_hBarThumbs(), m_hRegions()
{
}

CMainFrame::~CMainFrame()
{
    for (IListViewOps*& l : m_pListViews)
    {
        delete l;
        l = NULL;
    }
    for (HBITMAP& b : m_hBarThumbs)
        if (b)
        {
            ::DeleteObject(b);
            b = NULL;
        }
    delete m_pIMModeInstance;
    delete m_pStandAloneModeInstance;
    if (m_pQuillon)
    {
        m_pQuillon->DestroyCtrl();
        delete m_pQuillon;
    }
    delete m_pLayout;
    for (HRGN& r : m_hRegions)
        if (r)
            ::DeleteObject(r);
    if (IsWindow())
        DestroyWindow();
}

BOOL CMainFrame::__SetRegion(int layout, LPCWSTR backgroundTag, BOOL apply)
{
    if (layout < 0 || layout >= 6 || !apply || !IsWindow())
        return FALSE;
    if (!m_hRegions[layout])
    {
        CLayoutRegion region(m_pLayout, backgroundTag);
        m_hRegions[layout] = region.Copy();
    }
    if (!m_hRegions[layout])
        return FALSE;
    HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(copy, m_hRegions[layout], NULL, RGN_COPY);
    return ::SetWindowRgn(m_hWnd, copy, TRUE) != 0;
}

BOOL CMainFrame::SetRegionIM2Row(BOOL apply) { return __SetRegion(0, L"IDP_BACKGROUND_IM_2ROW", apply); }
BOOL CMainFrame::SetRegionIM3Row(BOOL apply) { return __SetRegion(1, L"IDP_BACKGROUND_IM_3ROW", apply); }
BOOL CMainFrame::SetRegionIM2RowEx(BOOL apply) { return __SetRegion(2, L"IDP_BACKGROUND_IM_2ROW_EX", apply); }
BOOL CMainFrame::SetRegionIM3RowEx(BOOL apply) { return __SetRegion(3, L"IDP_BACKGROUND_IM_3ROW_EX", apply); }
BOOL CMainFrame::SetRegion320x240(BOOL apply) { return __SetRegion(4, L"IDP_BACKGROUND_320X240", apply); }
BOOL CMainFrame::SetRegion640x480(BOOL apply) { return __SetRegion(5, L"IDP_BACKGROUND_640X480", apply); }

void CMainFrame::ResetRecordButtons()
{
    if (CQButton* b = GetButton(351))
    {
        b->ShowWindow(SW_SHOW, 0, 0, 0, 0);
        b->EnableWindow(TRUE);
    }
    if (CQButton* b = GetButton(355))
    {
        b->ShowWindow(SW_HIDE, 0, 0, 0, 0);
        b->EnableWindow(FALSE);
    }
    EnableCaptureButtons();
}

void CMainFrame::EnableCaptureButtons()
{
    const UINT ids[] = {144, 1000, 351, 1001, 1026, 357, 139, 1430};
    for (UINT id : ids)
        if (CQButton* b = GetButton(id))
            b->EnableWindow(TRUE);
}

CWnd* CMainFrame::GetControl(UINT id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? NULL : it->second;
}

CQButton* CMainFrame::GetButton(UINT id) const
{
    return dynamic_cast<CQButton*>(GetControl(id));
}

CListViewDecorator* CMainFrame::GetListDecorator(int list) const
{
    if (list < 0 || list >= MAIN_LIST_COUNT || !m_pListViews[list] || m_pListViews[list]->IsRealList())
        return NULL;
    return static_cast<CListViewDecorator*>(m_pListViews[list]);
}

// ---------------------------------------------------------------- modes

CIM_Mode::CIM_Mode(CMainFrame* frame, CTessary* layout) : m_pFrame(frame), m_pLayout(layout), m_pVideoEffect(NULL)
{
    ++GetModeCounters().imCreated;
}

CIM_Mode::~CIM_Mode()
{
    delete m_pVideoEffect;
}

BOOL CIM_Mode::Initialize(LPCWSTR infoPath, CMainFrame*)
{
    // The rendezvous file must exist for the channels to be opened.
    if (!infoPath || ::GetFileAttributesW(infoPath) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    if (!m_pVideoEffect)
        m_pVideoEffect = new CVideoEffect();
    ++GetModeCounters().imInitialised;
    return TRUE;
}

CStandalone_Mode::CStandalone_Mode(CMainFrame* frame, CFxRecWrapper* wrapper, CTessary* frameLayout,
                                   CTessary* appLayout, CSettingSheetDlg* settings, int mode)
    : m_pFrame(frame), m_pWrapper(wrapper), m_pFrameLayout(frameLayout), m_pAppLayout(appLayout),
      m_pSettings(settings), m_eMode(mode), m_pCurrentHandler(&m_manualHandler), m_hPreview(NULL)
{
    ++GetModeCounters().standaloneCreated;
}

CStandalone_Mode::~CStandalone_Mode()
{
    if (m_hPreview && ::IsWindow(m_hPreview))
        ::DestroyWindow(m_hPreview);
}

void CStandalone_Mode::PlacePreviewWindow(int mode)
{
    GetModeCounters().previewPlaced.push_back(mode);
    if (!m_pFrame || !m_pFrame->IsWindow())
        return;
    if (!m_hPreview)
        m_hPreview = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_BLACKRECT, 0, 0, 10, 10, m_pFrame->GetSafeHwnd(),
                                       NULL, NULL, NULL);
    if (mode < 4 || mode > 5 || !m_pFrameLayout)
    {
        ::ShowWindow(m_hPreview, SW_HIDE);
        return;
    }
    CRect rc;
    if (m_pFrameLayout->GetRectTag(mode == 4 ? L"PREVIEW_WINDOW_320x240" : L"PREVIEW_WINDOW_640x480", rc) >= 0)
        ::MoveWindow(m_hPreview, rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
    ::ShowWindow(m_hPreview, SW_SHOW);
}

// ---------------------------------------------------------------- the test frame

namespace
{
class CNamedItem : public CLibItem
{
public:
    explicit CNamedItem(const CString& name) : m_name(name) {}
    int GetType() override { return 0; }
    HBITMAP GetThumbnail() override { return NULL; }
    BOOL IsPlaceholder() override { return FALSE; }
    using CLibItem::GetName;
    CString& GetName(CString& out) override
    {
        out = m_name;
        return out;
    }
    CString m_name;
};

const UINT kListIds[MAIN_LIST_COUNT] = {163, 1021, 166, 305, 306, 304, 1011};
const COLORREF kListColours[MAIN_LIST_COUNT] = {RGB(232, 120, 60), RGB(90, 170, 230), RGB(120, 200, 110),
                                                RGB(200, 110, 210), RGB(230, 200, 80), RGB(150, 160, 175),
                                                RGB(90, 200, 190)};
} // namespace

void CTestThumbView::DrawItemContent(LPARAM, HDC* composeDC, HDC*, const SIZE* itemSize, int item)
{
    if (!composeDC || !*composeDC || !itemSize)
        return;
    HDC dc = *composeDC;
    RECT img = GetImageRect();
    int shade = (item * 29) % 80;
    COLORREF c = RGB(GetRValue(m_crBase) * (200 - shade) / 200, GetGValue(m_crBase) * (200 - shade) / 200,
                     GetBValue(m_crBase) * (200 - shade) / 200);
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &img, b);
    ::DeleteObject(b);
    WCHAR text[16];
    wsprintfW(text, L"%d", item + 1);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::DrawTextW(dc, text, -1, &img, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, old);
    // Opaque pixels: the list copies the bitmap as it is.
    BITMAP bm = {};
    HBITMAP bmp = (HBITMAP)::GetCurrentObject(dc, OBJ_BITMAP);
    if (bmp && ::GetObjectW(bmp, sizeof(bm), &bm) && bm.bmBits && bm.bmBitsPixel == 32)
    {
        DWORD* p = (DWORD*)bm.bmBits;
        for (int i = 0; i < bm.bmWidth * bm.bmHeight; ++i)
            p[i] |= 0xFF000000;
    }
}

BEGIN_MESSAGE_MAP(CTestMainFrame, CMainFrame)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CTestMainFrame::CTestMainFrame(CTessary* appLayout)
{
    m_pAppLayout = appLayout;
    m_wrapper.m_pCameraProperty = &m_facade;
    m_pFxRecWrapper = &m_wrapper;
    m_pSettingSheet = &m_sheet;
}

CTestMainFrame::~CTestMainFrame()
{
    for (IListViewOps*& l : m_pListViews)
    {
        if (l)
            l->DestroyWindow();
        delete l;
        l = NULL;
    }
    for (CLibItem* i : m_items)
        delete i;
    m_items.clear();
    for (HBITMAP& b : m_hBarThumbs)
        if (b)
        {
            ::DeleteObject(b);
            b = NULL;
        }
}

template <int N>
BOOL CTestMainFrame::ListImage(int item, HBITMAP* out, CWnd* context)
{
    CTestMainFrame* self = dynamic_cast<CTestMainFrame*>(context);
    if (!self || !out || !self->m_pListViews[N])
        return FALSE;
    *out = self->m_pListViews[N]->DrawItem(item);
    return *out != NULL;
}

BOOL CTestMainFrame::CreateFrame(BOOL withUpload, BOOL withFullscreen)
{
    RegisterListCategory(L"NormalIcon", 80, 60, 2, NULL, NULL, NULL, NULL);
    RegisterListCategory(L"SmallIM_Icon", 56, 42, 2, NULL, NULL, NULL, NULL);
    if (!CreateEx(WS_EX_TOOLWINDOW, NULL, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1024, 736, NULL, NULL))
        return FALSE;
    WCHAR skin[MAX_PATH] = {0}, folder[MAX_PATH] = {0}, header[MAX_PATH] = {0};
    GetSkinFolder(skin);
    wcscat(skin, L"skin_MainFrame.xml");
    GetSkinResolutionFolder(folder);
    GetResourceHeaderPath(header);
    CRect view(0, 0, 1024, 736);
    m_pLayout = new CTessary(folder, skin, m_pAppLayout ? m_pAppLayout->GetViewTag() : NULL, &view);
    m_pLayout->RefreshLayout(&view, NULL, NULL, NULL, NULL, TRUE);
    HBITMAP background = NULL;
    m_pLayout->SDPaintView(NULL, &view, m_nViewIndex, &background, NULL, 0);
    m_pQuillon = new CQuillon(this, folder, m_pLayout, m_pAppLayout ? m_pAppLayout->GetViewTag() : NULL);
    LOGFONTW lf = {};
    CFont* font = GetNormalFont();
    BOOL haveFont = font && font->GetLogFont(&lf);
    m_pQuillon->CreateCtrl(haveFont ? &lf : NULL, background, AfxGetResourceHandle(), header);
    if (background)
        ::DeleteObject(background);
    // The controls by dialog id; upload and full screen only when the program offers them.
    for (int i = 0; i < m_pQuillon->GetCtrlCount(); ++i)
    {
        CWnd* c = m_pQuillon->GetCtrlAt(i);
        if (!c || !c->IsWindow())
            continue;
        UINT id = (UINT)c->GetDlgCtrlID();
        if ((id == 350 && !withUpload) || (id == 1430 && !withFullscreen))
        {
            c->ShowWindow(SW_HIDE);
            continue;
        }
        m_controls[id] = c;
    }
    // The seven lists: order and smooth-scroll decorators in front of each
    // view; the media list also has a drag decorator.
    LIBLIST_IMAGE_CALLBACK callbacks[MAIN_LIST_COUNT] = {&ListImage<0>, &ListImage<1>, &ListImage<2>, &ListImage<3>,
                                                         &ListImage<4>, &ListImage<5>, &ListImage<6>};
    for (int l = 0; l < MAIN_LIST_COUNT; ++l)
    {
        CTestThumbView* v = new CTestThumbView((int)kListIds[l], kListColours[l]);
        IListViewOps* chain = new CListSmoothScrollDecorator(this, v);
        if (l == MAIN_LIST_MEDIA)
            chain = new CListDragDecorator(chain);
        chain = new CListOrderDecorator(chain, L"");
        m_pListViews[l] = chain;
        chain->Create(WS_CHILD | LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE, this, 1,
                      kListIds[l], FALSE);
        chain->SetCategory(L"NormalIcon", 10, 10);
        chain->Init(0, callbacks[l], FALSE, l == MAIN_LIST_MEDIA || l == MAIN_LIST_FILESHARE);
        int count = l == MAIN_LIST_EMOTION ? 14 : 18;
        for (int i = 0; i < count; ++i)
        {
            CString name;
            name.Format(L"item %02d", i);
            CLibItem* item = new CNamedItem(name);
            m_items.push_back(item);
            chain->InsertItem((LPARAM)item, -1, FALSE);
        }
    }
    // One effect list shows at a time: the avatar list; the others stay hidden.
    return TRUE;
}

void CTestMainFrame::SelectMode(int mode)
{
    m_eCurMode = mode;
    m_nViewIndex = mode >= 0 && mode <= 5 ? mode : 0;
}

RECT CTestMainFrame::ListRect(int list) const
{
    RECT rc = {0, 0, 0, 0};
    if (list < 0 || list >= MAIN_LIST_COUNT || !m_pListViews[list])
        return rc;
    HWND h = m_pListViews[list]->GetSafeHwnd();
    if (!h)
        return rc;
    ::GetWindowRect(h, &rc);
    ::MapWindowPoints(NULL, m_hWnd, (POINT*)&rc, 2);
    return rc;
}

void CTestMainFrame::Relayout()
{
    if (!IsWindow())
        return;
    RECT rc;
    GetClientRect(&rc);
    OnSize(0, rc.right, rc.bottom);
}

void CTestMainFrame::OnSize(UINT, int cx, int cy)
{
    if (!m_pLayout || cx <= 0 || cy <= 0)
        return;
    CRect view(0, 0, cx, cy);
    float x = 0, y = 0, w = (float)cx, h = (float)cy;
    m_pLayout->RefreshLayout(&view, &x, &y, &w, &h, TRUE);
    if (m_pQuillon)
    {
        HBITMAP bk = NULL;
        m_pLayout->SDPaintView(NULL, &view, m_nViewIndex, &bk, NULL, 0);
        m_pQuillon->MoveCtrl(view, m_nViewIndex, 0);
        if (bk)
            ::DeleteObject(bk);
    }
    Invalidate(FALSE);
}

void CTestMainFrame::OnPaint()
{
    CPaintDC dc(this);
    if (!m_pLayout)
        return;
    CRect view;
    GetClientRect(&view);
    int moved = 0;
    m_pLayout->SDPaintView(&dc, &view, m_nViewIndex, NULL, &moved, 0);
    if (moved && m_pQuillon)
        m_pQuillon->MoveCtrl(view, m_nViewIndex, 0);
}

LRESULT CTestMainFrame::OnNcHitTest(CPoint pt)
{
    RECT wr;
    GetWindowRect(&wr);
    if (pt.x >= wr.left && pt.x < wr.right && pt.y >= wr.top && pt.y < wr.top + m_nCaptionBand)
        return HTCAPTION;
    return HTCLIENT;
}
