/*
 * Shows the capture settings and saves them on OnApply, through one of two camera handlers.
 * SelectStandaloneHandler or SelectIMHandler picks the handler, before or after the window exists,
 * and OnInitDialog fills the controls from it. Choosing another camera in the combo merely sends
 * an event to the sheet. OnApply writes the preferences and leaves the new camera as a pending
 * index, readable until ClearPendingDeviceIndex resets it to -2.
 */
#include "Program/Setting/Pages/SettingPageCapture.h"

#include <shlobj.h>
#include <stdint.h>

#include "Outside/Quillon/Quillon.h"
#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectRequests.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Resource.h"
#include "Program/Setting/Pages/CaptureLog.h"
#include "Program/Setting/Pages/SettingPageSupport.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace {
// The burst limits serve the edit filter, the range text, the two buttons and the clamp in
// OnApply. A maximum above 99 would also need a longer text limit than the two characters set on
// the edit.
const int kMinBurst = 1;
const int kMaxBurst = 10;
const UINT kRecordBoundWidth = 640;
const UINT kRecordBoundHeight = 480;
} // namespace

// Handlers and controls start as NULL, and the methods test for that, because accessors and mode
// switches can be called while there is no window.
CSettingPageCapture::CSettingPageCapture(IPageEventSink* sheet, CTessary* rootLayout)
    : CSkinPropertyPage(405, rootLayout, L"skin_SettingPageCapture.xml", sheet), m_pHandler(NULL),
      m_pStandaloneHandler(NULL), m_pIMHandler(NULL), m_pDeviceCombo(NULL), m_pQualityCombo(NULL),
      m_pResolutionCombo(NULL), m_pBrowseButton(NULL), m_pBurstDown(NULL), m_pBurstUp(NULL), m_pBurstEdit(NULL),
      m_pFolderEdit(NULL), m_pShutterCombo(NULL), m_pWithAudio(NULL), m_pLoadAfterLaunch(NULL), m_pAudioCombo(NULL)
{
}

CSettingPageCapture::~CSettingPageCapture()
{
    // m_pHandler is an alias of one of these two and must not be deleted as well.
    delete m_pStandaloneHandler;
    delete m_pIMHandler;
}

BEGIN_MESSAGE_MAP(CSettingPageCapture, CSkinPropertyPage)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_COPYDATA()
    ON_COMMAND(IDC_SETTING_BROWSE, OnBrowseFolder)
    ON_COMMAND(IDC_SETTING_WITH_AUDIO, OnCaptureWithAudio)
    ON_COMMAND(IDC_SETTING_BURST_DOWN, OnBurstDown)
    ON_COMMAND(IDC_SETTING_BURST_UP, OnBurstUp)
    ON_CBN_SELCHANGE(IDC_SETTING_DEVICE_COMBO, OnDeviceSelChange)
    ON_CBN_SELCHANGE(IDC_SETTING_RESOLUTION_COMBO, OnResolutionSelChange)
END_MESSAGE_MAP()

// ---- handlers of the two modes ----

BOOL CSettingPageCapture::IsStandalone()
{
    // TRUE also guarantees that m_pStandaloneHandler exists, which callers rely on when they use
    // it without a test of their own.
    return m_pHandler && !m_pHandler->IsIMMode();
}

void CSettingPageCapture::SelectStandaloneHandler(CFxRecWrapper* wrapper, BOOL stopFirst, BOOL reselect)
{
    if (!m_pStandaloneHandler)
        m_pStandaloneHandler = new CStandaloneCaptureDeviceHandler(wrapper);
    // Recording and preview are stopped just when this mode was already active; recording goes
    // first, then the preview.
    if (stopFirst && m_pHandler == m_pStandaloneHandler && wrapper && wrapper->GetEngine())
    {
        wrapper->GetEngine()->StopSeamlessRecord();
        wrapper->GetEngine()->StopSeamlessPreview();
    }
    // Cleared ahead of the new selection, so that sizes held for the previous camera are not taken
    // for those of the next one.
    m_pStandaloneHandler->GetSizeHandler().Clear();
    m_pHandler = m_pStandaloneHandler;
    m_pHandler->RefreshDevices();
    m_pHandler->SelectDevice(reselect);
    // Without a window the handler's state is enough, since OnInitDialog fills the controls from
    // it later.
    if (!GetSafeHwnd())
        return;
    __FillDeviceCombo(m_pHandler->m_deviceNames.empty() ? -1 : m_pHandler->FindRegisteredDevice());
    // A dialog set up in IM mode may have left the size combo and the sound controls disabled, so
    // the switch has to enable them again.
    for (CWnd* w : {(CWnd*)m_pQualityCombo, (CWnd*)m_pResolutionCombo})
        if (w)
            w->EnableWindow(TRUE);
    if (m_pWithAudio)
        m_pWithAudio->EnableWindow(TRUE);
    __FillAudio();
}

void CSettingPageCapture::SelectIMHandler(CVideoEffect* effect, BOOL reselect)
{
    if (!m_pIMHandler)
        m_pIMHandler = new CIMCaptureDeviceHandler(effect);
    // The handler outlives a single effect, so the pointer is renewed on each call. It must be
    // stored before RefreshDevices, which reads the names through it.
    m_pIMHandler->m_pEffect = effect;
    m_pHandler = m_pIMHandler;
    m_pHandler->RefreshDevices();
    m_pHandler->SelectDevice(reselect);
}

// ---- accessors ----

int CSettingPageCapture::GetCaptureQuality()
{
    // The method hides the preference function of the same name, hence the leading :: on the call.
    // Quality stays 0 if the call writes nothing.
    DWORD quality = 0;
    ::GetCaptureQuality(&quality);
    return (int)quality;
}

int CSettingPageCapture::GetBurstCount()
{
    CString burst;
    ::GetBurstCount(burst);
    return _wtoi(burst);
}

UINT CSettingPageCapture::GetShutterInterval()
{
    DWORD speed = 0;
    GetShutterSpeed(&speed);
    // The stored speed is the row of the shutter combo: 0 gives 500, 1 gives 1000 and 2 gives
    // 2000. An unknown value is treated like row 0.
    return speed == 1 ? 1000 : speed == 2 ? 2000 : 500;
}

void CSettingPageCapture::GetCaptureFolder(CString& out, BOOL check)
{
    GetVideoWorkFolder(out);
    // Without check the path is returned untested. With it, a folder that cannot be written is
    // reported to the user and out comes back empty, which is the caller's sign of failure.
    if (!check)
        return;
    BOOL writable = IsFolderWritable(out);
    if (m_pHandler)
        m_pHandler->m_bFolderWritable = writable;
    if (writable)
        return;
    CString text = FormatResText(265, out.GetString());
    text += L"\n";
    text += FormatResText(259, LoadResText(152).GetString());
    // Before the page has a window the message is shown without an owner.
    ShowSettingMessage(GetParent() && GetSafeHwnd() ? GetParent() : NULL, text);
    out.Empty();
}

const CString& CSettingPageCapture::GetCaptureDeviceName()
{
    if (!m_pHandler)
        return CCaptureDeviceHandler::EmptyName();
    // An index of -1 needs no test here, because the lookup answers it with the empty name.
    return m_pHandler->GetDeviceNameByIndex(m_pHandler->GetCurrentDeviceIndex());
}

BOOL CSettingPageCapture::HasCaptureDevice()
{
    return m_pHandler && !m_pHandler->m_deviceNames.empty();
}

BOOL CSettingPageCapture::IsCaptureDeviceSelected()
{
    return HasCaptureDevice() && m_pHandler->GetCurrentDeviceIndex() != -1;
}

BOOL CSettingPageCapture::IsDeviceChangePending()
{
    // A pending index of -1 counts as a change as well; -2 is the sole value for none.
    return m_pHandler && m_pHandler->m_nPendingDevice != -2;
}

int CSettingPageCapture::GetPendingDeviceIndex()
{
    return m_pHandler ? m_pHandler->m_nPendingDevice : -2;
}

void CSettingPageCapture::ClearPendingDeviceIndex()
{
    if (m_pHandler)
        m_pHandler->m_nPendingDevice = -2;
}

void CSettingPageCapture::GetResolution(UINT* cx, UINT* cy)
{
    // These defaults are the answer in IM mode and while no camera is selected.
    UINT w = 320, h = 240;
    if (IsCaptureDeviceSelected() && IsStandalone())
        m_pStandaloneHandler->GetSizeHandler().GetCurrentSize(TRUE, &w, &h);
    if (cx)
        *cx = w;
    if (cy)
        *cy = h;
}

void CSettingPageCapture::SetResolution(UINT cx, UINT cy)
{
    if (m_pStandaloneHandler)
        m_pStandaloneHandler->GetSizeHandler().SetResolution(cx, cy);
}

BOOL CSettingPageCapture::IsStillPinResolution()
{
    return IsStandalone() && m_pStandaloneHandler->GetSizeHandler().IsStillSize();
}

BOOL CSettingPageCapture::IsResolutionChanged()
{
    return m_pStandaloneHandler && m_pStandaloneHandler->GetSizeHandler().IsResolutionChanged();
}

void CSettingPageCapture::ClearResolutionChanged()
{
    if (m_pStandaloneHandler)
        m_pStandaloneHandler->GetSizeHandler().SetResolutionChanged(FALSE);
}

void CSettingPageCapture::RefreshDevices()
{
    if (m_pHandler)
        m_pHandler->RefreshDevices();
}

void CSettingPageCapture::SetDeviceArrived(BOOL arrived)
{
    // In IM mode the flag is left alone, even if a standalone handler still exists from an earlier
    // switch.
    if (m_pStandaloneHandler && !(m_pHandler && m_pHandler->IsIMMode()))
        m_pStandaloneHandler->m_bSelectDefaultAudioOnArrival = arrived;
}

// ---- the window ----

void CSettingPageCapture::__SendEvent(int event)
{
    if (m_pSink)
        m_pSink->OnPageEvent(0, event);
}

void CSettingPageCapture::__LayoutEdit(CQEdit* edit)
{
    LayoutSettingEdit(edit);
}

void CSettingPageCapture::__FillDeviceCombo(int selection)
{
    if (!m_pDeviceCombo || !m_pHandler)
        return;
    // Rows follow the order of m_deviceNames, because OnApply and OnDeviceSelChange use the row
    // number as the device index. Sorting the combo would pick the wrong camera.
    m_pDeviceCombo->ResetContent();
    for (size_t i = 0; i < m_pHandler->m_deviceNames.size(); ++i)
        m_pDeviceCombo->AddString(m_pHandler->GetDeviceName((int)i));
    if (!m_pHandler->m_deviceNames.empty())
        m_pDeviceCombo->SetCurSel(selection);
}

void CSettingPageCapture::__FillAudio()
{
    if (!m_pAudioCombo || !m_pStandaloneHandler)
        return;
    m_pAudioCombo->ResetContent();
    for (const CString& name : m_pStandaloneHandler->m_audioNames)
        m_pAudioCombo->AddString(name);
    BOOL checked = FALSE;
    if (!m_pStandaloneHandler->m_audioNames.empty())
    {
        // A registered microphone that is in the list turns sound on and saves that. Otherwise the
        // stored preference decides, with TRUE as the default. With no microphone listed the box
        // stays unchecked.
        if (m_pStandaloneHandler->GetRegAudioDeviceIndex() != -1)
        {
            SetCaptureWithAudio(TRUE);
            checked = TRUE;
        }
        else
        {
            BOOL withAudio = TRUE;
            GetCaptureWithAudio(&withAudio);
            checked = withAudio == 1;
        }
    }
    if (m_pWithAudio)
        m_pWithAudio->SetCheck(checked ? 1 : 0);
    m_pAudioCombo->EnableWindow(checked);
    // Called directly to choose the microphone row, which the refilled combo has lost.
    OnCaptureWithAudio();
}

BOOL CSettingPageCapture::OnInitDialog()
{
    CSkinPropertyPage::OnInitDialog();
    for (UINT id : {IDS_SETTING_HEADING, IDS_SETTING_PICTURE, IDS_SETTING_BURST, IDS_SETTING_SOUND})
        SetSettingStaticColor(this, id, *GetStaticTextColorCustomize1());
    for (UINT id : {IDS_SETTING_CAMERA, IDS_SETTING_FOLDER, IDS_SETTING_QUALITY, IDS_SETTING_SIZE,
                    IDS_SETTING_INTERVAL, IDS_SETTING_MICROPHONE, IDS_SETTING_CAPTURE_NOTE, IDS_SETTING_BURST_RANGE})
        SetSettingStaticColor(this, id, *GetStaticTextColor());
    if (CQStatic* note = SettingItem<CQStatic>(this, IDS_SETTING_CAPTURE_NOTE))
        note->EnableVCenter(TRUE);

    m_pDeviceCombo = SettingItem<CQComboBox>(this, IDC_SETTING_DEVICE_COMBO);
    m_pQualityCombo = SettingItem<CQComboBox>(this, IDC_SETTING_QUALITY_COMBO);
    m_pResolutionCombo = SettingItem<CQComboBox>(this, IDC_SETTING_RESOLUTION_COMBO);
    m_pBrowseButton = SettingItem<CQButton>(this, IDC_SETTING_BROWSE);
    m_pBurstDown = SettingItem<CQButton>(this, IDC_SETTING_BURST_DOWN);
    m_pBurstUp = SettingItem<CQButton>(this, IDC_SETTING_BURST_UP);
    m_pBurstEdit = SettingItem<CQEdit>(this, IDC_SETTING_BURST_EDIT);
    m_pFolderEdit = SettingItem<CQEdit>(this, IDC_SETTING_FOLDER_EDIT);
    m_pShutterCombo = SettingItem<CQComboBox>(this, IDC_SETTING_SHUTTER_COMBO);
    m_pWithAudio = SettingItem<CQButton>(this, IDC_SETTING_WITH_AUDIO);
    m_pLoadAfterLaunch = SettingItem<CQButton>(this, IDC_SETTING_LOAD_AFTER_LAUNCH);
    m_pAudioCombo = SettingItem<CQComboBox>(this, IDC_SETTING_AUDIO_COMBO);
    for (CQComboBox* c : {m_pDeviceCombo, m_pQualityCombo, m_pResolutionCombo, m_pShutterCombo, m_pAudioCombo})
        SetupSettingCombo(c);
    __LayoutEdit(m_pBurstEdit);
    __LayoutEdit(m_pFolderEdit);
    if (m_pFolderEdit)
    {
        // Moves the left edge of the text area 6 pixels inwards, so a left of 2 becomes 8; the
        // other edges stay.
        RECT rc;
        m_pFolderEdit->SendMessage(EM_GETRECT, 0, (LPARAM)&rc);
        rc.left += 6;
        m_pFolderEdit->SendMessage(EM_SETRECT, 0, (LPARAM)&rc);
    }

    BOOL standalone = IsStandalone();
    // Has to precede __FillAudio, which ends by reading the engine's microphone to choose the row.
    if (standalone)
        m_pStandaloneHandler->SelectAudioFromRegistry();
    // The row is the camera in use, whereas SelectStandaloneHandler selects the one named in the
    // preferences.
    if (m_pHandler)
        __FillDeviceCombo(m_pHandler->GetCurrentDeviceIndex());

    CString folder;
    GetVideoWorkFolder(folder);
    if (m_pFolderEdit)
        m_pFolderEdit->SetWindowText(folder);
    if (m_pLoadAfterLaunch)
    {
        // The box is checked and then hidden, so OnApply reads a fixed 1 from it and stores that.
        m_pLoadAfterLaunch->SetCheck(1);
        m_pLoadAfterLaunch->ShowWindow(SW_HIDE);
    }
    if (CWnd* s = GetDlgItem(IDS_SETTING_LOAD_AFTER_LAUNCH))
        s->ShowWindow(SW_HIDE);

    if (m_pQualityCombo)
    {
        m_pQualityCombo->EnableWindow(standalone);
        m_pQualityCombo->ResetContent();
        // The row number is the stored quality, so the order of the texts matters: 614 is quality
        // 0 and 616 is quality 2.
        for (UINT id = 614; id <= 616; ++id)
            m_pQualityCombo->AddString(LoadResText(id));
        m_pQualityCombo->SetCurSel(GetCaptureQuality());
    }
    if (m_pResolutionCombo)
    {
        m_pResolutionCombo->ResetContent();
        if (m_pHandler && m_pHandler->GetCurrentDeviceIndex() != -1)
        {
            if (!standalone)
            {
                // In IM mode the size is not known here. The reply arrives in OnCopyData, which
                // adds the single row, and until then the combo is empty.
                const uint32_t window = (uint32_t)(UINT_PTR)m_hWnd;
                if (m_pIMHandler->m_pEffect)
                    m_pIMHandler->m_pEffect->SendRequest(E_GET_RESOLUTION, &window);
                m_pResolutionCombo->EnableWindow(FALSE);
            }
            else
                m_pStandaloneHandler->GetSizeHandler().InitCombo(m_pResolutionCombo, kRecordBoundWidth,
                                                                 kRecordBoundHeight);
        }
    }
    if (m_pBurstEdit)
    {
        m_pBurstEdit->EnableOnlyNumericalChar(TRUE, kMaxBurst, kMinBurst);
        // Two characters are enough for 10 but also allow 99, which OnApply brings back into
        // range.
        m_pBurstEdit->SendMessage(EM_LIMITTEXT, 2, 0);
        CString burst;
        ::GetBurstCount(burst);
        m_pBurstEdit->SetWindowText(burst);
    }
    if (CWnd* range = GetDlgItem(IDS_SETTING_BURST_RANGE))
        range->SetWindowText(FormatResText(716, kMinBurst, kMaxBurst));
    if (m_pShutterCombo)
    {
        m_pShutterCombo->ResetContent();
        for (UINT id = 726; id <= 728; ++id)
            m_pShutterCombo->AddString(LoadResText(id));
        DWORD speed = 0;
        GetShutterSpeed(&speed);
        m_pShutterCombo->SetCurSel((int)speed);
    }
    if (!standalone)
    {
        if (m_pAudioCombo)
            m_pAudioCombo->EnableWindow(FALSE);
        if (m_pWithAudio)
            m_pWithAudio->EnableWindow(FALSE);
    }
    else
        __FillAudio();
    // Comes after the combos are filled, because it reads the chosen size and may replace the
    // burst count just shown.
    __EnableControls();
    return TRUE;
}

void CSettingPageCapture::OnPaint()
{
    // After the base class has drawn, the whole window is marked valid. An update region left over
    // would make Windows send WM_PAINT again and again.
    CSkinDialog::OnPaint();
    ::ValidateRect(m_hWnd, NULL);
}

void CSettingPageCapture::OnDestroy()
{
    // The control objects are not to be used once the window goes. With NULL here, later calls
    // take the same paths as before the window was created.
    m_pDeviceCombo = m_pQualityCombo = m_pResolutionCombo = m_pShutterCombo = m_pAudioCombo = NULL;
    m_pBrowseButton = m_pBurstDown = m_pBurstUp = m_pWithAudio = m_pLoadAfterLaunch = NULL;
    m_pBurstEdit = m_pFolderEdit = NULL;
    CSkinDialog::OnDestroy();
}

BOOL CSettingPageCapture::OnCopyData(CWnd* from, COPYDATASTRUCT* data)
{
    // The length is tested before the copy, since two 32-bit integers are read, 8 bytes in all. A
    // reply that comes when there is no combo is not used here, and the message goes on to the
    // base class in either case.
    if (data && data->dwData == WCS_REPLY_RESOLUTION && data->cbData >= 8 && data->lpData && m_pResolutionCombo)
    {
        int32_t size[2];
        memcpy(size, data->lpData, sizeof(size));
        CString text;
        // Width comes first: the values 640 and 480 become the row "640 x 480".
        text.Format(L"%d x %d", size[0], size[1]);
        CAPTURE_LOG(L"IM:Resolution<%s>\n", text.GetString());
        m_pResolutionCombo->InsertString(0, text);
        m_pResolutionCombo->SetCurSel(0);
    }
    return CSkinPropertyPage::OnCopyData(from, data);
}

void CSettingPageCapture::OnCaptureWithAudio()
{
    if (!m_pWithAudio || !m_pAudioCombo)
        return;
    if (m_pWithAudio->GetCheck())
    {
        // The engine's microphone is selected again on each check of the box; if it has none (-1),
        // the first row is taken.
        int current = m_pStandaloneHandler ? m_pStandaloneHandler->GetEngineAudioDevice() : -1;
        m_pAudioCombo->SetCurSel(current == -1 ? 0 : current);
        m_pAudioCombo->EnableWindow(TRUE);
    }
    else
        m_pAudioCombo->EnableWindow(FALSE);
}

int CSettingPageCapture::__UpdateAudioCombo()
{
    // Unlike OnCaptureWithAudio this leaves the selected row alone, because OnApply reads the
    // user's choice from it right afterwards.
    BOOL checked = m_pWithAudio && m_pWithAudio->GetCheck();
    if (m_pAudioCombo)
        m_pAudioCombo->EnableWindow(checked);
    return checked ? 1 : 0;
}

void CSettingPageCapture::OnBurstDown()
{
    int n = GetEditNumber(m_pBurstEdit);
    // At the lower limit a click has no effect. The buttons change the edit alone; the count is
    // stored by OnApply.
    if (n > kMinBurst)
        SetEditNumber(m_pBurstEdit, n - 1);
}

void CSettingPageCapture::OnBurstUp()
{
    int n = GetEditNumber(m_pBurstEdit);
    if (n < kMaxBurst)
        SetEditNumber(m_pBurstEdit, n + 1);
}

void CSettingPageCapture::OnDeviceSelChange()
{
    if (!m_pDeviceCombo || !m_pHandler)
        return;
    int sel = m_pDeviceCombo->GetCurSel();
    if (IsStandalone())
    {
        // Compared with the camera in the preferences, not with the one in use. The sizes are not
        // reloaded here, so the size combo is locked while a different camera is chosen.
        BOOL same = sel == m_pHandler->FindRegisteredDevice();
        __SendEvent(same ? PAGE_EVENT_SAME_DEVICE : PAGE_EVENT_OTHER_DEVICE);
        if (m_pResolutionCombo)
            m_pResolutionCombo->EnableWindow(same);
    }
    else
        __SendEvent(sel == m_pHandler->GetCurrentDeviceIndex() ? PAGE_EVENT_SAME_DEVICE : PAGE_EVENT_OTHER_DEVICE);
}

BOOL CSettingPageCapture::__IsSizeAboveRecordBound()
{
    if (!IsStandalone() || !m_pResolutionCombo)
        return FALSE;
    UINT w = 0, h = 0;
    m_pStandaloneHandler->GetSizeHandler().GetComboSize(m_pResolutionCombo, &w, &h);
    // Both sides must exceed the bound: 1280 x 720 does, but 800 x 480 does not, as its height
    // equals the limit. The initial zeros count as within it.
    return w > kRecordBoundWidth && h > kRecordBoundHeight;
}

void CSettingPageCapture::__EnableControls()
{
    BOOL above = __IsSizeAboveRecordBound();
    for (CWnd* w : {(CWnd*)m_pQualityCombo, (CWnd*)m_pBurstEdit, (CWnd*)m_pBurstDown, (CWnd*)m_pBurstUp})
        if (w)
            w->EnableWindow(!above);
    if (m_pBurstEdit)
    {
        // Above the bound the count is shown as 1 and cannot be edited, and OnApply would save
        // that 1. Otherwise the stored count replaces whatever the edit held.
        CString burst = L"1";
        if (!above)
            ::GetBurstCount(burst);
        m_pBurstEdit->SetWindowText(burst);
        m_pBurstEdit->SetTextColor(0xFFFFFF);
        m_pBurstEdit->SendMessage(EM_LIMITTEXT, 2, 0);
    }
}

// ---- OK ----

CString CSettingPageCapture::NormaliseFolder(const CString& text)
{
    // Either slash is accepted and repeated ones are merged: C:/a//b/ ends up as C:\a\b here.
    std::wstring s = text.GetString();
    for (wchar_t& c : s)
        if (c == L'/')
            c = L'\\';
    // A network path keeps its two leading backslashes.
    size_t start = s.compare(0, 2, L"\\\\") == 0 ? 2 : 0;
    size_t at;
    // One backslash goes per pass and the search starts over, so a run of three shrinks to one in
    // two passes.
    while ((at = s.find(L"\\\\", start)) != std::wstring::npos)
        s.erase(at, 1);
    // The size test keeps a bare pair of leading backslashes from losing its second one.
    if (!s.empty() && s.back() == L'\\' && s.size() > start)
        s.pop_back();
    return CString(s.c_str());
}

CString CSettingPageCapture::NormaliseBurst(const CString& text)
{
    std::wstring s = text.GetString();
    // Leading zeros are dropped: 007 becomes 7 and 000 becomes 0. An empty text stays empty, so
    // that OnApply can tell it from a zero.
    size_t first = s.find_first_not_of(L'0');
    if (first == std::wstring::npos)
        return s.empty() ? CString() : CString(L"0");
    return CString(s.substr(first).c_str());
}

CString CSettingPageCapture::__GetFolderEditText()
{
    CString text;
    if (m_pFolderEdit)
        m_pFolderEdit->GetWindowText(text);
    return NormaliseFolder(text);
}

BOOL CSettingPageCapture::__ValidateWorkFolder(const CString& folder)
{
    DWORD attributes = ::GetFileAttributesW(folder);
    // A missing path must be tested on its own: INVALID_FILE_ATTRIBUTES has all bits set, so the
    // directory bit alone would make it look like a folder.
    if (folder.IsEmpty() || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        ShowSettingMessage(this, FormatResText(266, folder.GetString()));
        return FALSE;
    }
    BOOL writable = IsFolderWritable(folder);
    if (m_pHandler)
        m_pHandler->m_bFolderWritable = writable;
    if (!writable)
        ShowSettingMessage(this, FormatResText(265, folder.GetString()));
    return writable;
}

BOOL CSettingPageCapture::__IsSameRegisteredDevice(int registered, int selected)
{
    if (!m_pStandaloneHandler || registered < 0 || selected < 0)
        return FALSE;
    if (m_pHandler->GetDeviceNameByIndex(registered).CompareNoCase(m_pHandler->GetDeviceNameByIndex(selected)) != 0)
        return FALSE;
    // Two cameras of one model can carry the same name, so the moniker names have to match too.
    CString stored, moniker;
    GetCaptureDeviceMonikerName(stored);
    if (m_pStandaloneHandler->m_pWrapper)
        m_pStandaloneHandler->m_pWrapper->GetDeviceMonikerName(selected, moniker);
    return stored == moniker;
}

BOOL CSettingPageCapture::OnApply()
{
    // With no window there are no edits to save, which counts as success.
    if (!GetSafeHwnd() || !m_pHandler)
        return TRUE;
    CString burst;
    if (m_pBurstEdit)
        m_pBurstEdit->GetWindowText(burst);
    burst = NormaliseBurst(burst);
    // A count outside the range is kept within it.
    int count = _wtoi(burst);
    // A 0 becomes 1 and 25 becomes 10. An empty text skips the clamp and is stored empty.
    if (!burst.IsEmpty() && (count < kMinBurst || count > kMaxBurst))
        burst.Format(L"%d", count < kMinBurst ? kMinBurst : kMaxBurst);

    CString folder = __GetFolderEditText();
    // Tested before the first preference is written, so a refused folder leaves the stored
    // settings as they were.
    if (!__ValidateWorkFolder(folder))
    {
        CString stored;
        GetVideoWorkFolder(stored);
        DWORD attributes = ::GetFileAttributesW(stored);
        // The edit goes back to the stored folder just if that one is still usable; otherwise the
        // typed text stays for the user to correct.
        if (m_pFolderEdit && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            IsFolderWritable(stored))
            m_pFolderEdit->SetWindowText(stored);
        if (m_pBrowseButton)
            m_pBrowseButton->SetFocus();
        return FALSE;
    }

    int selected = m_pDeviceCombo ? m_pDeviceCombo->GetCurSel() : -1;
    if (m_pHandler->IsIMMode())
    {
        // A row of -1 means that nothing is selected. The camera in use is not requested again,
        // and a different one is both requested and noted as pending.
        if (selected != m_pHandler->GetCurrentDeviceIndex() && selected >= 0)
        {
            const int32_t index = selected;
            if (m_pIMHandler->m_pEffect)
                m_pIMHandler->m_pEffect->SendRequest(E_SET_CAPTURE_DEVICE, &index);
            m_pHandler->m_nPendingDevice = selected;
        }
    }
    else
    {
        if (m_pQualityCombo && m_pQualityCombo->GetCurSel() >= 0)
            SetCaptureQuality((DWORD)m_pQualityCombo->GetCurSel());
        // Has to be read before SetCaptureDevice below, after which the preference names the new
        // camera and a change could no longer be seen.
        int registered = m_pHandler->FindRegisteredDevice();
        CFxRecWrapper* wrapper = m_pStandaloneHandler->m_pWrapper;
        if (selected != -1)
        {
            // For the same camera just the chosen size is applied. For a different one the preview
            // stops and the device index is set to -1, while the choice waits as the pending
            // index.
            if (__IsSameRegisteredDevice(registered, selected))
                m_pStandaloneHandler->GetSizeHandler().ApplyComboSelection(m_pResolutionCombo);
            else
            {
                if (wrapper)
                {
                    wrapper->StopPreview();
                    int none = -1;
                    wrapper->SetVideoCap(&none);
                }
                m_pHandler->m_nPendingDevice = selected;
                m_pStandaloneHandler->GetSizeHandler().Clear();
            }
            // The listed name is stored, not the one shown in the combo, because
            // FindRegisteredDevice looks for an exact match with the list.
            SetCaptureDevice(m_pHandler->GetDeviceNameByIndex(selected));
        }
        BOOL withAudio = __UpdateAudioCombo();
        SetCaptureWithAudio(withAudio);
        if (withAudio && !m_pStandaloneHandler->m_audioNames.empty())
        {
            int mic = m_pAudioCombo ? m_pAudioCombo->GetCurSel() : -1;
            if (mic >= 0)
                SetAudioDevice(m_pStandaloneHandler->GetAudioName(mic));
        }
        else
            SetAudioDevice(CString());
        // Read after the preference has been updated, so wanted reflects the new choice. The
        // engine is switched just when it differs.
        int current = m_pStandaloneHandler->GetEngineAudioDevice();
        int wanted = m_pStandaloneHandler->GetRegAudioDeviceIndex();
        if (current != wanted && wrapper)
            wrapper->SelectAudioDevice(wanted);
    }
    SetLoadAfterLaunch(m_pLoadAfterLaunch ? m_pLoadAfterLaunch->GetCheck() : TRUE);
    SetVideoWorkFolder(folder);
    SetBurstCount(burst);
    // With no row selected GetCurSel gives -1, which as a DWORD would be 4294967295, so the stored
    // speed is kept instead.
    if (m_pShutterCombo && m_pShutterCombo->GetCurSel() >= 0)
        SetShutterSpeed((DWORD)m_pShutterCombo->GetCurSel());
    return TRUE;
}

// ---- browse ----

int CALLBACK CSettingPageCapture::BrowseCallbackProc(HWND window, UINT msg, LPARAM, LPARAM data)
{
    // The dialog can take a starting folder once it reports that it is initialised. TRUE says that
    // data is a path string and not an item list.
    if (msg == BFFM_INITIALIZED && data)
        ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    else if (msg == BFFM_SELCHANGED)
        ::SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, (LPARAM)L"");
    return 0;
}

CString CSettingPageCapture::BrowseFolder()
{
    // The dialog gets a pointer into this string through lParam, so start has to live until
    // SHBrowseForFolderW returns.
    CString start = __GetFolderEditText();
    CString title = LoadResText(252);
    BROWSEINFOW bi = {};
    bi.hwndOwner = m_hWnd;
    bi.lpszTitle = title;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    bi.lpfn = BrowseCallbackProc;
    bi.lParam = (LPARAM)start.GetString();
    LPITEMIDLIST list = ::SHBrowseForFolderW(&bi);
    if (!list)
        return CString();
    WCHAR path[MAX_PATH] = {0};
    // The shell allocated the list and the caller must free it. That is done before the result is
    // tested, so the early returns below cannot leak it.
    BOOL ok = ::SHGetPathFromIDListW(list, path);
    ::CoTaskMemFree(list);
    if (!ok || !path[0])
        return CString();
    // A folder elsewhere is refused with a message and then looks like a cancelled dialog to the
    // caller. A typed path does not pass through here but through __ValidateWorkFolder.
    if (!IsLocalFixedDrive(path))
    {
        ShowSettingMessage(this, LoadResText(1441));
        return CString();
    }
    return CString(path);
}

void CSettingPageCapture::OnBrowseFolder()
{
    CString folder = BrowseFolder();
    // Empty stands for cancelled or refused, and the edit keeps its text. A chosen folder is just
    // shown; OnApply tests and stores it.
    if (!folder.IsEmpty() && m_pFolderEdit)
        m_pFolderEdit->SetWindowText(folder);
}
