#include "Program/Core/StandaloneMode.h"

#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/MainFrame.h"

CStandalone_Mode::CStandalone_Mode(CMainFrame* frame, CFxRecWrapper* wrapper, CTessary* frameLayout,
                                   CTessary* appLayout, CSettingSheetDlg* settings, int mode)
    : m_pFrame(frame), m_pWrapper(wrapper), m_pFrameLayout(frameLayout), m_pAppLayout(appLayout),
      m_pSettings(settings), m_eMode(mode), m_pCurrentHandler(&m_manualHandler), m_hPreview(NULL)
{
    // The engine's camera filter learns the class of the window it reports to.
    if (m_pWrapper)
        m_pWrapper->SetStandAloneApp(L"VIDEOEFFECT", NULL);
}

CStandalone_Mode::~CStandalone_Mode()
{
    StopPreview();
    if (m_hPreview && ::IsWindow(m_hPreview))
        ::DestroyWindow(m_hPreview);
    m_hPreview = NULL;
}

int CStandalone_Mode::GetPreviewLayoutMode(int width, int)
{
    return width < 640 ? MODE_STANDALONE_320x240 : MODE_STANDALONE_640x480;
}

void CStandalone_Mode::PlacePreviewWindow(int mode)
{
    if (!m_pFrame || !m_pFrame->IsWindow())
        return;
    if (!m_hPreview)
        m_hPreview = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_BLACKRECT, 0, 0, 10, 10, m_pFrame->GetSafeHwnd(),
                                       NULL, NULL, NULL);
    if (mode < MODE_STANDALONE_320x240 || mode > MODE_STANDALONE_640x480 || !m_pFrameLayout)
    {
        ::ShowWindow(m_hPreview, SW_HIDE);
        return;
    }
    CRect rc;
    if (m_pFrameLayout->GetRectTag(mode == MODE_STANDALONE_320x240 ? L"PREVIEW_WINDOW_320x240" : L"PREVIEW_WINDOW_640x480",
                                   rc) >= 0)
        ::MoveWindow(m_hPreview, rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
    ::ShowWindow(m_hPreview, SW_SHOW);
}

void CStandalone_Mode::ShowPreview(int mode)
{
    PlacePreviewWindow(mode);
}

HRESULT CStandalone_Mode::StartPreview()
{
    // No engine: nothing previews.
    return E_FAIL;
}

HRESULT CStandalone_Mode::StopPreview()
{
    return S_FALSE;
}
