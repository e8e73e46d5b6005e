// The virtual camera's device list: enumeration under the host-program rules, the first use of
// the list, opening a device, the per-application device choice and the helpers that find a
// camera by its device path.
#include "Veilcast/WebCamSourceFilter.h"

#include <olectl.h>
#include <strsafe.h>
#include <wchar.h>

#include "Platform/Com/ComPtr.h"
#include "Veilcast/BitmapStride.h"
#include "Veilcast/DeviceGraph.h"
#include "Veilcast/GraphUtilities.h"
#include "Veilcast/RegDwordValue.h"

namespace {

// Lists the DirectShow video inputs a host may use, opens one in the inner graph and keeps the
// choice per host under HKEY_CURRENT_USER. __InitDevices drives the sequence: __EnumDevices fills
// m_devices and preselects the last entry, __LoadAppDevice replaces that with the saved choice,
// and __OpenDevice is tried from there on. m_nSelectedDevice is an index into m_devices, so it
// means something only together with that list. The path helpers at the end walk the system's
// devices afresh and do not use m_devices.
const WCHAR kAppDeviceRoot[] = L"SOFTWARE\\Norvane\\Facetta";
const DWORD kDeviceNameBytes = 256;

// A string property of a moniker's bag; false when absent.
bool ReadBagString(IPropertyBag* bag, LPCWSTR name, WCHAR* out, size_t room)
{
    VARIANT value;
    // Needed before Read, and it keeps the VariantClear below valid when Read fails without
    // writing anything.
    VariantInit(&value);
    bool ok = SUCCEEDED(bag->Read(name, &value, NULL)) && value.vt == VT_BSTR && value.bstrVal != NULL;
    // A text longer than the room is cut and still terminated, and the property counts as present.
    if (ok)
        StringCchCopyW(out, room, value.bstrVal);
    VariantClear(&value);
    return ok;
}

// The whole host name is compared and case is ignored, so a name that carries an extension would
// not match.
bool IsOwnProgram(LPCWSTR host)
{
    return _wcsicmp(host, L"valdrex glintor") == 0 || _wcsicmp(host, L"pexorun") == 0;
}

// The host's key path for the saved choice; FALSE when the name does not fit.
BOOL AppKeyPath(LPCWSTR host, WCHAR* path, size_t room)
{
    // With the callers' room of MAX_PATH + 64 = 324 characters, the root's 24, the backslash and
    // the final NUL leave 298 for the host name.
    return SUCCEEDED(StringCchPrintfW(path, room, L"%s\\%s", kAppDeviceRoot, host));
}

// Writes "DeviceName": 256 bytes taken from the friendly name.
LONG WriteDeviceName(HKEY key, const CaptureDeviceRecord* record)
{
    WCHAR name[kDeviceNameBytes / sizeof(WCHAR)];
    ZeroMemory(name, sizeof(name));
    // The last character stays NUL so the value reads back as text.
    StringCchCopyNW(name, kDeviceNameBytes / sizeof(WCHAR), record->friendlyName,
                    kDeviceNameBytes / sizeof(WCHAR) - 1);
    // The full 256 bytes are written whatever the name's length. The buffer was zeroed first, so
    // the unused tail is zeros and not stack contents.
    return RegSetValueExW(key, L"DeviceName", 0, REG_BINARY, reinterpret_cast<const BYTE*>(name), kDeviceNameBytes);
}

}  // namespace

// Builds the list in two passes: first every usable camera goes into kept, then the host rules
// decide which records move to m_devices. The second pass needs the full set, because one virtual
// camera changes the answer for all the others. FALSE means there is nothing to open.
BOOL CWebCamSourceFilter::__EnumDevices()
{
    CComPtr<ICreateDevEnum> enumerator;
    if (FAILED(enumerator.CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER)))
        return FALSE;
    CComPtr<IEnumMoniker> monikers;
    // An empty category gives S_FALSE and no enumerator, which SUCCEEDED would let through; hence
    // the comparison with S_OK.
    if (enumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK || monikers == NULL)
        return FALSE;

    std::vector<CaptureDeviceRecord*> kept;
    IMoniker* moniker = NULL;
    while (monikers->Next(1, &moniker, NULL) == S_OK) {
        CComPtr<IMoniker> current;
        // Attach takes over the reference that Next returned, so each continue below still
        // releases the moniker.
        current.Attach(moniker);
        moniker = NULL;
        CComPtr<IPropertyBag> bag;
        if (FAILED(current->BindToStorage(NULL, NULL, IID_IPropertyBag, reinterpret_cast<void**>(&bag))) || bag == NULL)
            continue;
        CaptureDeviceRecord* record = new (std::nothrow) CaptureDeviceRecord;
        // Out of memory ends the walk, but the cameras found so far are still used.
        if (record == NULL)
            break;
        ZeroMemory(record, sizeof(*record));
        if (!ReadBagString(bag, L"FriendlyName", record->friendlyName, 256)
            || !ReadBagString(bag, L"DevicePath", record->devicePath, 260)) {
            delete record;
            continue;
        }
        // One binding serves the crossbar probe and the format check.
        CComPtr<IBaseFilter> device;
        BOOL crossbar = FALSE;
        bool usable = SUCCEEDED(current->BindToObject(NULL, NULL, IID_IBaseFilter, reinterpret_cast<void**>(&device)))
                      && device != NULL;
        // The probe is fetched when the first bindable camera turns up and then kept in
        // m_pCrossbarProbe for the following ones.
        if (usable && !m_pCrossbarProbe)
            m_pCrossbarProbe = SharedCrossbarProbe();
        if (usable && m_pCrossbarProbe)
            m_pCrossbarProbe->HasCrossbar(device, &crossbar);
        // Devices with a crossbar are left out, and so are cameras for which HasUsableVideoFormat
        // gives anything but S_OK.
        usable = usable && !crossbar && HasUsableVideoFormat(device) == S_OK;
        if (!usable || FAILED(GetMonikerDisplayName(current, record->monikerName))) {
            delete record;
            continue;
        }
        kept.push_back(record);
    }

    // The system's own programs never list Fast Access's virtual camera; any other host that has
    // it gets it alone.
    CaptureDeviceRecord* virtualCam = NULL;
    for (CaptureDeviceRecord* r : kept) {
        if (_wcsicmp(r->friendlyName, kFastAccessVirtualCamera) == 0) {
            virtualCam = r;
            break;
        }
    }
    // Cleared only after the walk, so the early returns above leave the former list in place,
    // while the returns below leave it empty.
    m_devices.Clear();
    // A host can be kept off every camera ("NoCaptureDevice" beside its saved choice): the
    // filter then shows its logo frames.
    WCHAR hostKey[MAX_PATH + 64];
    if (AppKeyPath(m_szHostName, hostKey, MAX_PATH + 64)) {
        CRegDwordValue noDevice(HKEY_CURRENT_USER, hostKey, L"NoCaptureDevice");
        if (noDevice.Read() && noDevice.GetValue() != 0) {
            // The records have not been handed to m_devices yet, so they must be freed here.
            for (CaptureDeviceRecord* r : kept)
                delete r;
            return FALSE;
        }
    }
    BOOL own = IsOwnProgram(m_szHostName);
    for (CaptureDeviceRecord* r : kept) {
        bool isVirtual = _wcsicmp(r->friendlyName, kFastAccessVirtualCamera) == 0;
        // With cameras A, V and B, where V is the virtual one, an own program gets A and B and any
        // other host gets V alone. Without V both get A and B. If two entries bear the virtual
        // name, only the first is taken.
        bool take = own ? !isVirtual : (virtualCam == NULL || r == virtualCam);
        if (take)
            m_devices.Push(r);
        else
            delete r;
    }
    if (m_devices.Count() == 0)
        return FALSE;
    // The last camera is the default: with three entries the index is 2. __LoadAppDevice may
    // change it.
    m_nSelectedDevice = m_devices.Count() - 1;
    return TRUE;
}

HRESULT CWebCamSourceFilter::__InitDevices()
{
    // Set before the work, so a failed attempt counts too and callers that test the flag do not
    // enumerate again.
    m_bDeviceListBuilt = TRUE;
    if (!__EnumDevices())
        return E_FAIL;
    __LoadAppDevice();
    HRESULT hr = m_deviceGraph.CreateGraph();
    if (FAILED(hr))
        return hr;
    hr = __OpenDevice(m_nSelectedDevice);
    int count = m_devices.Count();
    // Tries each remaining camera once, wrapping at the end of the list. With three cameras and
    // index 2 failing, it goes on to 0 and then 1 and stops there. m_nSelectedDevice ends on the
    // camera that opened.
    for (int tries = 0; FAILED(hr) && count >= 2 && tries < count - 1; ++tries) {
        m_nSelectedDevice = (m_nSelectedDevice + 1) % count;
        hr = __OpenDevice(m_nSelectedDevice);
    }
    if (SUCCEEDED(hr))
        __TakeOutputFormatFromDevice();
    if (FAILED(hr))
        return hr;
    // The filter is in use from here on, and serves the main program.
    m_bInitialized = TRUE;
    __StartIPC();
    __StartGraphEventThread();
    return hr;
}

void CWebCamSourceFilter::__TakeOutputFormatFromDevice()
{
    // The media type belongs to the caller and is freed below. NULL leaves the output format as it
    // was.
    AM_MEDIA_TYPE* type = m_deviceGraph.GetCurrentFormat();
    if (type == NULL)
        return;
    m_outputFormat.TakeCameraFormat(*type);
    DeleteMediaType(type);
}

HRESULT CWebCamSourceFilter::__OpenDevice(int index)
{
    // An open camera stays, whatever index is asked for; this function does not switch devices.
    if (m_bDeviceOpen)
        return S_OK;
    CaptureDeviceRecord* record = m_devices.At(index);
    if (record == NULL)
        return E_FAIL;
    HRESULT hr = m_deviceGraph.CreateGraph();
    if (FAILED(hr))
        return hr;
    hr = m_deviceGraph.OpenCaptureDevice(record->friendlyName, record->devicePath, record->monikerName);
    if (FAILED(hr))
        return hr;
    WCHAR pid[4] = { 0, 0, 0, 0 };
    ExtractProductId(record->devicePath, pid);
    const DeviceParameters* params = m_settings.GetDeviceParameters(pid);
    m_bSyncWithOuterRC = params->SyncWithOuterRC;
    m_nLeftShiftFrames = params->LeftShiftFrames;
    // Set last, so a failure above leaves it FALSE and the next index can still be tried.
    m_bDeviceOpen = TRUE;
    return hr;
}

// Looks for the saved friendly name in m_devices, so it must run after __EnumDevices. Any failure,
// or a saved camera that is not in the list now, keeps the default selection. Of several cameras
// with the same name the first is chosen.
void CWebCamSourceFilter::__LoadAppDevice()
{
    WCHAR path[MAX_PATH + 64];
    if (!AppKeyPath(m_szHostName, path, MAX_PATH + 64))
        return;
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    WCHAR name[257];
    ZeroMemory(name, sizeof(name));
    // At most 512 bytes are read into a zeroed buffer of 257 characters, so the text is terminated
    // even if the stored value is not.
    DWORD size = 256 * sizeof(WCHAR);
    LONG rc = RegQueryValueExW(key, L"DeviceName", NULL, NULL, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return;
    for (int i = 0; i < m_devices.Count(); ++i) {
        CaptureDeviceRecord* record = m_devices.At(i);
        if (record != NULL && wcscmp(record->friendlyName, name) == 0) {
            m_nSelectedDevice = i;
            return;
        }
    }
}

HRESULT CWebCamSourceFilter::__SaveAppDevice(const CaptureDeviceRecord* record)
{
    if (record == NULL)
        return E_POINTER;
    WCHAR path[MAX_PATH + 64];
    if (!AppKeyPath(m_szHostName, path, MAX_PATH + 64))
        return E_INVALIDARG;
    HKEY key = NULL;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    WriteDeviceName(key, record);
    RegCloseKey(key);
    return S_OK;
}

// Writes the camera's name into each host key that exists already and creates none. It changes
// saved choices only and does not switch the camera that is open here.
STDMETHODIMP CWebCamSourceFilter::SetDeviceForAllApplications(int index)
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    const CaptureDeviceRecord* record = m_devices.At(index);
    if (record == NULL)
        return E_FAIL;
    HKEY root = NULL;
    // Without the root key no host has a saved choice, so there is nothing to update.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAppDeviceRoot, 0, KEY_READ, &root) != ERROR_SUCCESS)
        return S_OK;
    for (DWORD i = 0;; ++i) {
        WCHAR subkey[261];
        // RegEnumKeyExW replaces the length with that of the name it found, so it must be reset on
        // each turn.
        DWORD length = 261;
        if (RegEnumKeyExW(root, i, subkey, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        WCHAR path[MAX_PATH + 64];
        if (!AppKeyPath(subkey, path, MAX_PATH + 64))
            break;
        HKEY key = NULL;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
            break;
        WriteDeviceName(key, record);
        RegCloseKey(key);
    }
    RegCloseKey(root);
    return S_OK;
}

// Returns S_OK with a bound filter the caller must release, or a failure code, never S_FALSE;
// __FastAccessCamera relies on that. The path is compared without regard to case, and the first
// match ends the search even if it cannot be bound.
HRESULT CWebCamSourceFilter::__FindDeviceByPath(LPCWSTR path, IBaseFilter** filter)
{
    if (path == NULL || filter == NULL)
        return E_POINTER;
    *filter = NULL;
    CComPtr<ICreateDevEnum> enumerator;
    if (FAILED(enumerator.CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER)))
        return E_FAIL;
    CComPtr<IEnumMoniker> monikers;
    if (enumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK || monikers == NULL)
        return E_FAIL;
    IMoniker* moniker = NULL;
    while (monikers->Next(1, &moniker, NULL) == S_OK) {
        CComPtr<IMoniker> current;
        current.Attach(moniker);
        CComPtr<IPropertyBag> bag;
        WCHAR devicePath[260];
        if (SUCCEEDED(current->BindToStorage(NULL, NULL, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))
            && ReadBagString(bag, L"DevicePath", devicePath, 260) && _wcsicmp(devicePath, path) == 0) {
            HRESULT hr = current->BindToObject(NULL, NULL, IID_IBaseFilter, reinterpret_cast<void**>(filter));
            return SUCCEEDED(hr) && *filter != NULL ? S_OK : E_FAIL;
        }
    }
    return E_FAIL;
}

// With show FALSE this only tells whether the device offers property pages; with TRUE it also
// opens them and returns once the dialog closes.
HRESULT CWebCamSourceFilter::__ShowDevicePages(IBaseFilter* device, HWND owner, BOOL show)
{
    if (device == NULL)
        return E_POINTER;
    CComPtr<ISpecifyPropertyPages> pages;
    if (FAILED(device->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages))))
        return E_NOINTERFACE;
    CAUUID ids = { 0, NULL };
    HRESULT hr = pages->GetPages(&ids);
    if (SUCCEEDED(hr) && show) {
        FILTER_INFO info = {};
        device->QueryFilterInfo(&info);
        // QueryFilterInfo adds a reference to the graph it reports, which would otherwise leak.
        // The zeroed structure keeps the test valid if the call fails.
        if (info.pGraph != NULL)
            info.pGraph->Release();
        IUnknown* object = device;
        hr = OleCreatePropertyFrame(owner, 0, 0, info.achName, 1, &object, ids.cElems, ids.pElems, 0, 0, NULL);
    }
    // The page list is allocated by GetPages and owned by the caller; freeing NULL is harmless.
    CoTaskMemFree(ids.pElems);
    return hr;
}

HRESULT CWebCamSourceFilter::__DevicePagesByPath(LPCWSTR path, HWND owner, BOOL show)
{
    CComPtr<IBaseFilter> device;
    HRESULT hr = __FindDeviceByPath(path, &device);
    if (FAILED(hr))
        return hr;
    return __ShowDevicePages(device, owner, show);
}
