/*
 * Lets the user choose a camera and an output size in a property dialog and passes each choice to
 * the connected filter. OnConnect obtains the settings interface, and WM_INITDIALOG then fills the
 * device combo and the size combo through it. Sizes come from the IAMStreamConfig of the filter's
 * first pin, and each size entry carries the media type that goes back to the pin when the entry
 * is chosen. A device change therefore rebuilds the size list. The filter has to be connected
 * before the dialog is initialised, and the media types have to be freed while the combo window
 * still exists.
 */
#include "Veilcast/WebCameraPropertyPage.h"

#include <new>
#include <stdio.h>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/MediaType.h"
#include "Veilcast/PropertyPageIds.h"

CUnknown* CALLBACK CWebCameraPropertyPage::CreateInstance(LPUNKNOWN owner, HRESULT* phr)
{
    // The nothrow form turns a failed allocation into NULL plus E_OUTOFMEMORY, so no exception
    // crosses the COM boundary. On success *phr is left as the caller set it.
    CUnknown* page = new (std::nothrow) CWebCameraPropertyPage(owner);
    if (page == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return page;
}

CWebCameraPropertyPage::CWebCameraPropertyPage(LPUNKNOWN owner)
    : CBasePropertyPage(TEXT("Set Property Page"), owner, IDD_WEBCAMERA_PROPERTY_PAGE, IDS_WEBCAMERA_PROPERTY_TITLE),
      m_pSetProp(NULL),
      m_bInitDone(FALSE)
{
}

CWebCameraPropertyPage::~CWebCameraPropertyPage()
{
    // The media types are reachable only through the combo's entries, so they can be freed only
    // while there is a window.
    if (m_hwnd != NULL)
        __ClearResolutions();
    if (m_pSetProp != NULL)
        m_pSetProp->Release();
}

HRESULT CWebCameraPropertyPage::OnConnect(IUnknown* object)
{
    if (object == NULL)
        return E_POINTER;
    // Connecting again replaces the earlier interface, whose reference must be given back first.
    if (m_pSetProp != NULL) {
        m_pSetProp->Release();
        m_pSetProp = NULL;
    }
    // A successful QueryInterface adds the reference that OnDisconnect or the destructor releases.
    // After a failure the member is NULL, which the other methods test before using it.
    if (FAILED(object->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&m_pSetProp)))) {
        m_pSetProp = NULL;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT CWebCameraPropertyPage::OnDisconnect()
{
    if (m_pSetProp == NULL)
        return E_UNEXPECTED;
    m_pSetProp->Release();
    m_pSetProp = NULL;
    return S_OK;
}

HRESULT CWebCameraPropertyPage::OnApplyChanges()
{
    m_bDirty = FALSE;
    return S_OK;
}

INT_PTR CWebCameraPropertyPage::OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        __Initialize();
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WEBCAMERA_DEVICE:
            if (HIWORD(wp) == CBN_SELCHANGE)
                __OnDeviceChange();
            break;
        case IDC_WEBCAMERA_ADVANCED:
            if (m_pSetProp != NULL)
                m_pSetProp->ShowDevicePropertyPageEx(hwnd, TRUE);
            break;
        case IDC_WEBCAMERA_RESOLUTION:
            if (HIWORD(wp) == CBN_SELCHANGE)
                __OnResolutionChange();
            break;
        default:
            break;
        }
        return 1;
    // The parent gets WM_DESTROY before its child windows are destroyed, so the size combo can
    // still be read here. Clearing also empties the list, so a later call from the destructor
    // finds no entry to free twice.
    case WM_DESTROY:
        __ClearResolutions();
        return 1;
    default:
        return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wp, lp);
    }
}

void CWebCameraPropertyPage::__Initialize()
{
    if (m_pSetProp != NULL) {
        HWND devices = GetDlgItem(m_hwnd, IDC_WEBCAMERA_DEVICE);
        int count = 0;
        if (FAILED(m_pSetProp->GetDeviceCount(&count)))
            count = 0;
        if (count <= 0) {
            EnableWindow(devices, FALSE);
            EnableWindow(GetDlgItem(m_hwnd, IDC_WEBCAMERA_ADVANCED), FALSE);
            EnableWindow(GetDlgItem(m_hwnd, IDC_WEBCAMERA_RESOLUTION), FALSE);
        } else {
            for (int i = 0; i < count; ++i) {
                WCHAR name[256] = L"";
                // A device whose name can't be read still gets a row, with empty text. Row numbers
                // are passed to SelectDevice as device indexes, so skipping one would shift all
                // later devices; for the same reason the combo must not sort its rows.
                if (FAILED(m_pSetProp->GetDeviceName(i, name)))
                    name[0] = L'\0';
                name[255] = L'\0';
                SendMessageW(devices, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            }
            int current = 0;
            if (SUCCEEDED(m_pSetProp->GetCurrentDevice(&current)))
                SendMessageW(devices, CB_SETCURSEL, current, 0);
            __FillResolutions();
            __SelectCurrentResolution();
        }
    }
    m_bInitDone = TRUE;
}

void CWebCameraPropertyPage::__OnDeviceChange()
{
    if (m_pSetProp == NULL)
        return;
    HWND devices = GetDlgItem(m_hwnd, IDC_WEBCAMERA_DEVICE);
    const int chosen = static_cast<int>(SendMessageW(devices, CB_GETCURSEL, 0, 0));
    if (chosen == CB_ERR)
        return;
    // When the new device is refused, the filter is asked which one it holds. If device 2 fails
    // and the answer is 0, device 0 is selected again and the combo returns to row 0. If the
    // answer is 2 itself, the combo stays where the user put it.
    if (FAILED(m_pSetProp->SelectDevice(chosen))) {
        int current = -1;
        if (SUCCEEDED(m_pSetProp->GetCurrentDevice(&current)) && current != chosen && current >= 0) {
            m_pSetProp->SelectDevice(current);
            SendMessageW(devices, CB_SETCURSEL, current, 0);
        }
    }
    // Sizes belong to the device, so the list is rebuilt whether the switch worked or fell back.
    __FillResolutions();
    __SelectCurrentResolution();
}

void CWebCameraPropertyPage::__OnResolutionChange()
{
    HWND list = GetDlgItem(m_hwnd, IDC_WEBCAMERA_RESOLUTION);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR)
        return;
    // The entry keeps ownership of the media type; it is only lent to SetFormat and must not be
    // freed here. Zero means that no type was attached to the entry.
    const LRESULT data = SendMessageW(list, CB_GETITEMDATA, selected, 0);
    if (data == CB_ERR || data == 0)
        return;
    CComPtr<IAMStreamConfig> config;
    if (FAILED(__StreamConfig(&config)))
        return;
    // A refusal (a running filter, for one) is not reported: the list keeps the choice.
    config->SetFormat(reinterpret_cast<AM_MEDIA_TYPE*>(data));
}

HRESULT CWebCameraPropertyPage::__StreamConfig(IAMStreamConfig** config)
{
    *config = NULL;
    if (m_pSetProp == NULL)
        return E_UNEXPECTED;
    CComPtr<IBaseFilter> filter;
    HRESULT hr = m_pSetProp->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    if (FAILED(hr))
        return hr;
    CComPtr<IEnumPins> pins;
    hr = filter->EnumPins(&pins);
    // A success code without an enumerator is turned into E_FAIL, so a caller that tests FAILED
    // never goes on without a pin.
    if (FAILED(hr) || pins == NULL)
        return FAILED(hr) ? hr : E_FAIL;
    pins->Reset();
    CComPtr<IPin> pin;
    ULONG fetched = 0;
    // Next answers S_FALSE when no pin is left, and that is a success code, so the test is against
    // S_OK.
    if (pins->Next(1, &pin, &fetched) != S_OK || pin == NULL)
        return E_FAIL;
    // The reference added here passes to the caller; both callers hold it in a CComPtr.
    return pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config));
}

void CWebCameraPropertyPage::__ClearResolutions()
{
    HWND list = GetDlgItem(m_hwnd, IDC_WEBCAMERA_RESOLUTION);
    if (list == NULL)
        return;
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && count != CB_ERR; ++i) {
        const LRESULT data = SendMessageW(list, CB_GETITEMDATA, i, 0);
        if (data != CB_ERR && data != 0)
            DeleteMediaType(reinterpret_cast<AM_MEDIA_TYPE*>(data));
        // A combo doesn't free item data, hence the explicit delete, and the zero keeps the entry
        // from pointing at freed memory until the list is reset.
        SendMessageW(list, CB_SETITEMDATA, i, 0);
    }
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
}

void CWebCameraPropertyPage::__FillResolutions()
{
    // Clearing comes before the early returns, so a pin without capabilities leaves an empty list
    // and not the previous device's sizes.
    __ClearResolutions();
    HWND list = GetDlgItem(m_hwnd, IDC_WEBCAMERA_RESOLUTION);
    CComPtr<IAMStreamConfig> config;
    if (FAILED(__StreamConfig(&config)))
        return;
    int count = 0;
    int size = 0;
    if (FAILED(config->GetNumberOfCapabilities(&count, &size)) || count <= 0 || size <= 0)
        return;
    // The capability record is as large as the pin says (the video record at least).
    BYTE* caps = new (std::nothrow) BYTE[size < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS))
                                             ? sizeof(VIDEO_STREAM_CONFIG_CAPS) : static_cast<size_t>(size)];
    if (caps == NULL)
        return;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* type = NULL;
        // S_FALSE means the index is out of range, so only S_OK counts as a delivered type.
        if (config->GetStreamCaps(i, &type, caps) != S_OK || type == NULL)
            continue;
        // The cast below reads a whole VIDEOINFOHEADER, so the format's kind, pointer and length
        // are checked first. Each type was allocated for this caller, so a rejected one is freed
        // before moving on.
        if (type->formattype != FORMAT_VideoInfo || type->pbFormat == NULL || type->cbFormat < sizeof(VIDEOINFOHEADER)) {
            DeleteMediaType(type);
            continue;
        }
        const BITMAPINFOHEADER& header = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
        WCHAR text[64];
        swprintf(text, 64, L"%d x %d", static_cast<int>(header.biWidth), static_cast<int>(header.biHeight));
        // The returned row is used instead of i because skipped capabilities make the two differ:
        // if capability 0 is rejected, capability 1 lands in row 0.
        const LRESULT item = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // Ownership passes to the list only with CB_SETITEMDATA, so without a row the type has to
        // be freed here.
        if (item == CB_ERR || item == CB_ERRSPACE) {
            DeleteMediaType(type);
            continue;
        }
        SendMessageW(list, CB_SETITEMDATA, item, reinterpret_cast<LPARAM>(type));
    }
    delete[] caps;
}

void CWebCameraPropertyPage::__SelectCurrentResolution()
{
    HWND list = GetDlgItem(m_hwnd, IDC_WEBCAMERA_RESOLUTION);
    CComPtr<IAMStreamConfig> config;
    if (FAILED(__StreamConfig(&config)))
        return;
    AM_MEDIA_TYPE* current = NULL;
    if (FAILED(config->GetFormat(&current)) || current == NULL)
        return;
    if (current->formattype == FORMAT_VideoInfo && current->pbFormat != NULL
        && current->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const BITMAPINFOHEADER& header = reinterpret_cast<const VIDEOINFOHEADER*>(current->pbFormat)->bmiHeader;
        WCHAR text[64];
        swprintf(text, 64, L"%d x %d", static_cast<int>(header.biWidth), static_cast<int>(header.biHeight));
        // CB_SELECTSTRING matches a prefix: "64 x 48" would also match "640 x 480", so the
        // entry is found by its whole text.
        const LRESULT found = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        if (found != CB_ERR)
            SendMessageW(list, CB_SETCURSEL, found, 0);
        else if (SendMessageW(list, CB_GETCOUNT, 0, 0) > 0)
            SendMessageW(list, CB_SETCURSEL, 0, 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler is called directly. If nothing
        // matched, this puts the first entry's format on the pin; with an empty list it returns at
        // CB_ERR.
        __OnResolutionChange();
    }
    DeleteMediaType(current);
}
