/*
 * Changes mirror, brightness and contrast on the live picture through one current handler, either
 * the standalone or the IM one. Slider positions count in steps of the camera property, so a
 * property value is divided by its step for the slider and multiplied again for storing. In
 * standalone mode ranges and values are read directly; in IM mode RefreshSliders only sends a
 * request, and OnCopyData fills the sliders when the replies arrive. The handler holds the saved
 * starting positions that RestoreOnCancel puts back and OnApply discards. A handler has to be
 * selected before the sliders can do anything.
 */
#include "Program/Setting/Pages/SettingPageEnhance.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/Preference.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Resource.h"
#include "Program/Setting/Pages/SettingPageSupport.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace {

// The virtual camera's replies to the range and value requests.
struct ProcAmpRangeReply
{
    // Eight 32-bit fields copied straight from the message bytes, so their order and size are part
    // of the protocol.
    int32_t hr, property, min, max, step, def, caps, value;
};
struct ProcAmpValueReply
{
    int32_t hr, property, value, flags;
};
// The replies are read with memcpy, so a changed field or padding must fail the build: 8 fields of
// 4 bytes make 32, and 4 fields make 16.
static_assert(sizeof(ProcAmpRangeReply) == 32, "range reply");
static_assert(sizeof(ProcAmpValueReply) == 16, "value reply");

} // namespace

CSettingPageEnhance::CSettingPageEnhance(IPageEventSink* sheet, CTessary* rootLayout)
    : CSkinPropertyPage(406, rootLayout, L"skin_SettingPageEnhance.xml", sheet), m_pHandler(NULL),
      m_pStandaloneHandler(NULL), m_pIMHandler(NULL), m_pBrightnessLabel(NULL), m_pContrastLabel(NULL),
      m_pBrightnessSlider(NULL), m_pContrastSlider(NULL), m_pMirror(NULL)
{
}

// m_pHandler only points to one of these two handlers, so it is not deleted itself.
CSettingPageEnhance::~CSettingPageEnhance()
{
    delete m_pStandaloneHandler;
    delete m_pIMHandler;
}

// WM_HSCROLL brings the slider movements and WM_COPYDATA the replies of the virtual camera.
BEGIN_MESSAGE_MAP(CSettingPageEnhance, CSkinPropertyPage)
    ON_WM_DESTROY()
    ON_WM_HSCROLL()
    ON_WM_COPYDATA()
    ON_COMMAND(IDC_SETTING_PROPERTY_BUTTON, OnPropertyButton)
    ON_COMMAND(IDC_SETTING_MIRROR, OnMirrorClicked)
END_MESSAGE_MAP()

BOOL CSettingPageEnhance::__StoredMirror()
{
    BOOL mirror = FALSE;
    GetPrefFlag(&mirror, L"IsMirrorImage", FALSE);
    return mirror == 1;
}

// The standalone handler is built at the first call and kept until the destructor, so switching
// modes back and forth does not create another. The stored mirror setting is given to it before
// Apply runs.
void CSettingPageEnhance::SelectStandaloneHandler(CFxRecWrapper* wrapper)
{
    if (!m_pStandaloneHandler)
        m_pStandaloneHandler = new CStandaloneEnhanceHandler(wrapper);
    m_pHandler = m_pStandaloneHandler;
    m_pHandler->SetMirror(__StoredMirror());
    m_pHandler->Apply(NULL);
}

void CSettingPageEnhance::SelectIMHandler(CVideoEffect* effect, HWND deviceInfoWindow)
{
    if (!m_pIMHandler)
        m_pIMHandler = new CIMEnhanceHandler(effect);
    // Each IM session has its own virtual camera link.
    m_pIMHandler->m_pEffect = effect;
    m_pHandler = m_pIMHandler;
    m_pHandler->SetMirror(__StoredMirror());
    m_pHandler->Apply(deviceInfoWindow);
}

// Either pointer may be NULL; OnInitDialog uses that to colour a label without touching its
// slider.
void CSettingPageEnhance::__ShowAvailable(CQSlider* slider, CQStatic* label, BOOL available)
{
    if (slider)
        slider->EnableWindow(available);
    if (label)
        label->SetTextColor(available ? *GetStaticTextColor() : *GetGrayTextColor());
}

BOOL CSettingPageEnhance::OnInitDialog()
{
    CSkinPropertyPage::OnInitDialog();
    SetSettingStaticColor(this, IDS_SETTING_HEADING, *GetStaticTextColorCustomize1());
    m_pBrightnessLabel = SettingItem<CQStatic>(this, IDC_SETTING_BRIGHTNESS_LABEL);
    m_pContrastLabel = SettingItem<CQStatic>(this, IDC_SETTING_CONTRAST_LABEL);
    m_pBrightnessSlider = SettingItem<CQSlider>(this, IDC_SETTING_BRIGHTNESS_SLIDER);
    m_pContrastSlider = SettingItem<CQSlider>(this, IDC_SETTING_CONTRAST_SLIDER);
    m_pMirror = SettingItem<CQButton>(this, IDC_SETTING_MIRROR);
    __ShowAvailable(NULL, m_pBrightnessLabel, TRUE);
    __ShowAvailable(NULL, m_pContrastLabel, TRUE);

    // Only the standalone ranges can be asked for here. In IM mode the sliders get range and
    // availability later, in OnCopyData.
    if (m_pHandler && !m_pHandler->IsIMMode())
    {
        int lo = 0, hi = 0;
        // A failed range call or a step of 0 makes the property unavailable. The step matters
        // because slider positions are values divided by it.
        BOOL ok = SUCCEEDED(m_pStandaloneHandler->GetBrightnessRange(&lo, &hi)) && m_pHandler->GetBrightnessStep();
        if (ok && m_pBrightnessSlider)
            m_pBrightnessSlider->SetRange(lo, hi, TRUE);
        __ShowAvailable(m_pBrightnessSlider, m_pBrightnessLabel, ok);
        ok = SUCCEEDED(m_pStandaloneHandler->GetContrastRange(&lo, &hi)) && m_pHandler->GetContrastStep();
        if (ok && m_pContrastSlider)
            m_pContrastSlider->SetRange(lo, hi, TRUE);
        __ShowAvailable(m_pContrastSlider, m_pContrastLabel, ok);
    }
    // Comes after SetRange, so that the positions are set within the new range.
    RefreshSliders();

    if (CQButton* b = SettingItem<CQButton>(this, IDC_SETTING_PROPERTY_BUTTON))
    {
        b->SetWindowTextW(LoadResText(735));
        b->SetTextColor(SettingButtonTextColors());
    }
    if (CQStatic* s = SettingItem<CQStatic>(this, IDS_SETTING_MIRROR))
    {
        s->SetTextColor(*GetStaticTextColor());
        s->EnableVCenter(TRUE);
    }
    if (m_pMirror)
        m_pMirror->SetCheck(__StoredMirror() ? 1 : 0);
    return TRUE;
}

// The control pointers would dangle once the window is gone. The handlers stay, because OnApply
// and RestoreOnCancel still use them without a window.
void CSettingPageEnhance::OnDestroy()
{
    m_pBrightnessLabel = m_pContrastLabel = NULL;
    m_pBrightnessSlider = m_pContrastSlider = NULL;
    m_pMirror = NULL;
    CSkinDialog::OnDestroy();
}

void CSettingPageEnhance::RefreshSliders()
{
    if (!m_pHandler)
        return;
    if (m_pHandler->IsIMMode())
    {
        // The answer does not come back from this call: the replies reach this window as
        // WM_COPYDATA and OnCopyData moves the sliders.
        m_pIMHandler->RequestRanges(m_hWnd);
        return;
    }
    // One row for each property, so that both go through the same division by the step. The slider
    // may be NULL.
    const struct
    {
        int property;
        int step;
        CQSlider* slider;
    } rows[] = {{PROCAMP_BRIGHTNESS, m_pHandler->GetBrightnessStep(), m_pBrightnessSlider},
                {PROCAMP_CONTRAST, m_pHandler->GetContrastStep(), m_pContrastSlider}};
    for (const auto& r : rows)
    {
        int value = 0;
        int pos = 0;
        // Whole-number division: value 37 with step 10 gives position 3. A step of 0 or a failed
        // read leaves position 0.
        if (r.step != 0 && SUCCEEDED(m_pStandaloneHandler->GetValue(r.property, &value)))
            pos = value / r.step;
        if (r.slider)
            r.slider->SetPos(pos);
    }
}

// Finds the slider by comparing control pointers and passes its position, counted in steps, to the
// handler. The picture changes while the user drags, before OK or Cancel.
void CSettingPageEnhance::OnHScroll(UINT code, UINT pos, CWnd* bar)
{
    if (m_pHandler && bar)
    {
        if (bar == m_pBrightnessSlider)
            m_pHandler->SetBrightness(m_pBrightnessSlider->GetPos());
        else if (bar == m_pContrastSlider)
            m_pHandler->SetContrast(m_pContrastSlider->GetPos());
    }
    CSkinPropertyPage::OnHScroll(code, pos, bar);
}

// Takes effect at once but is not stored; OnApply writes the preference, and RestoreOnCancel
// returns to the stored value.
void CSettingPageEnhance::OnMirrorClicked()
{
    if (m_pHandler && m_pMirror)
        m_pHandler->SetMirror(m_pMirror->GetCheck() ? TRUE : FALSE);
}

// The camera's own property page can change the same values, so the sliders are read again
// afterwards.
void CSettingPageEnhance::OnPropertyButton()
{
    if (!m_pHandler)
        return;
    m_pHandler->ShowPropertyPage(m_hWnd);
    RefreshSliders();
}

// Handles two replies: a range reply sets up step, range, position and availability of one
// property, a value reply only moves its slider. A message that is too short or has no data is
// passed over, and the base class gets each message in the end.
BOOL CSettingPageEnhance::OnCopyData(CWnd* from, COPYDATASTRUCT* data)
{
    if (data && m_pHandler && data->dwData == WCS_REPLY_PROCAMP_RANGE && data->cbData >= sizeof(ProcAmpRangeReply) &&
        data->lpData)
    {
        ProcAmpRangeReply r;
        // The sender's data is valid only while the message is handled, so it is copied into a
        // local struct.
        memcpy(&r, data->lpData, sizeof(r));
        BOOL brightness = r.property == PROCAMP_BRIGHTNESS;
        if (brightness || r.property == PROCAMP_CONTRAST)
        {
            CQSlider* slider = brightness ? m_pBrightnessSlider : m_pContrastSlider;
            CQStatic* label = brightness ? m_pBrightnessLabel : m_pContrastLabel;
            if (r.step != 0)
            {
                (brightness ? m_pHandler->m_nBrightnessStep : m_pHandler->m_nContrastStep) = r.step;
                int pos = r.value / r.step;
                if (slider)
                {
                    // Range and position are in steps: min -100, max 100, step 10 and value 40
                    // give a range of -10 to 10 and position 4.
                    slider->SetRange(r.min / r.step, r.max / r.step, TRUE);
                    slider->SetPos(pos);
                }
                (brightness ? m_pHandler->m_nBrightness : m_pHandler->m_nContrast) = pos;
                std::optional<int>& saved = brightness ? m_pHandler->m_savedBrightness : m_pHandler->m_savedContrast;
                // Only the first reply sets the position to return to on Cancel. Later replies,
                // such as after the property page, must not replace it with a changed value.
                if (!saved)
                    saved = pos;
            }
            // The comparison is for equality, so caps that hold a further bit beside the auto flag
            // do not count as unavailable.
            BOOL unavailable = r.hr < 0 || r.caps == PROCAMP_FLAGS_AUTO;
            // A property without a step has no positions: its slider stays off.
            __ShowAvailable(slider, label, !unavailable && r.step != 0);
        }
    }
    else if (data && m_pHandler && data->dwData == WCS_REPLY_PROCAMP && data->cbData >= sizeof(ProcAmpValueReply) &&
             data->lpData)
    {
        ProcAmpValueReply r;
        memcpy(&r, data->lpData, sizeof(r));
        // A value reply carries no step, so it is used only after a range reply has supplied one;
        // this also avoids dividing by 0.
        if (r.property == PROCAMP_BRIGHTNESS && m_pHandler->m_nBrightnessStep != 0 && m_pBrightnessSlider)
            m_pBrightnessSlider->SetPos(r.value / m_pHandler->m_nBrightnessStep);
        else if (r.property == PROCAMP_CONTRAST && m_pHandler->m_nContrastStep != 0 && m_pContrastSlider)
            m_pContrastSlider->SetPos(r.value / m_pHandler->m_nContrastStep);
    }
    return CSkinPropertyPage::OnCopyData(from, data);
}

// Stores the slider values as text, position times step: position 4 with step 10 is written as 40.
// A disabled slider is skipped, which leaves its earlier backup value in place.
BOOL CSettingPageEnhance::OnApply()
{
    if (GetSafeHwnd() && m_pHandler)
    {
        CString text;
        if (m_pBrightnessSlider && m_pBrightnessSlider->IsWindowEnabled())
        {
            text.Format(L"%d", m_pHandler->GetBrightnessStep() * m_pBrightnessSlider->GetPos());
            SetBackupBrightnessValue(text);
        }
        if (m_pContrastSlider && m_pContrastSlider->IsWindowEnabled())
        {
            text.Format(L"%d", m_pHandler->GetContrastStep() * m_pContrastSlider->GetPos());
            SetBackupContrastValue(text);
        }
    }
    // With the values accepted, the starting positions are dropped even when the page has no
    // window, so a later RestoreOnCancel cannot undo them.
    if (m_pHandler)
        m_pHandler->DiscardSaved();
    if (GetSafeHwnd() && m_pMirror)
        SetPrefFlag(m_pMirror->GetCheck() ? TRUE : FALSE, L"IsMirrorImage");
    return TRUE;
}

// Puts back the positions held since the page was opened or last applied. A property without a
// saved position was not recorded and is left alone.
void CSettingPageEnhance::RestoreOnCancel()
{
    if (!m_pHandler)
        return;
    if (m_pHandler->m_savedBrightness)
    {
        int p = *m_pHandler->m_savedBrightness;
        m_pHandler->m_nBrightness = p;
        // A saved -1 is put into the member but not sent to the camera.
        if (p != -1)
            m_pHandler->SetBrightness(p);
    }
    if (m_pHandler->m_savedContrast)
    {
        int p = *m_pHandler->m_savedContrast;
        m_pHandler->m_nContrast = p;
        if (p != -1)
            m_pHandler->SetContrast(p);
    }
    m_pHandler->DiscardSaved();
    // The preference is still unchanged on Cancel, so reading it undoes a mirror click.
    m_pHandler->SetMirror(__StoredMirror());
}

// Has an effect only in IM mode; the IM handler does the work.
void CSettingPageEnhance::RestoreBackupProperties()
{
    if (m_pHandler && m_pHandler->IsIMMode())
        m_pIMHandler->RestoreBackupProperties();
}
