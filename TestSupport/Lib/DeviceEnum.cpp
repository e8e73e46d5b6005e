/*
 * Lists the devices of a category through the system device enumerator and binds one to its
 * filter. EnumerateCategory turns each moniker into a DeviceInfo and FindDevice searches that
 * list. CreateDeviceFilter passes the display name found there to BindDevice, which enumerates
 * again to reach the moniker itself. COM must be initialized on the calling thread.
 */
#include "TestSupport/Lib/DeviceEnum.h"

#include "Platform/Com/ComPtr.h"

#include <dshow.h>

namespace TestSupport
{

namespace
{

std::wstring ReadBagString(IPropertyBag* bag, const wchar_t* name)
{
    VARIANT v;
    VariantInit(&v);
    // The preset type asks the bag for a string; a missing property or another type gives an empty
    // result.
    v.vt = VT_BSTR;
    std::wstring out;
    if (SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
        out = v.bstrVal;
    VariantClear(&v);
    return out;
}

} // namespace

HRESULT EnumerateCategory(REFCLSID category, std::vector<DeviceInfo>* devices)
{
    if (!devices)
        return E_POINTER;
    // Emptied first, so a failed call leaves no devices of an earlier one.
    devices->clear();
    CComPtr<ICreateDevEnum> devEnum;
    HRESULT hr = devEnum.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    CComPtr<IEnumMoniker> monikers;
    hr = devEnum->CreateClassEnumerator(category, &monikers, 0);
    // An empty category gives S_FALSE and no enumerator, which counts as success with an empty
    // list.
    if (hr != S_OK || !monikers)
        return SUCCEEDED(hr) ? S_OK : hr;
    IMoniker* m = nullptr;
    while (monikers->Next(1, &m, nullptr) == S_OK)
    {
        CComPtr<IMoniker> moniker;
        // Attach takes over the reference from Next without adding one, so it is released at the
        // end of each turn.
        moniker.Attach(m);
        DeviceInfo info;
        LPOLESTR name = nullptr;
        if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name)) && name)
        {
            info.displayName = name;
            CoTaskMemFree(name);
        }
        CComPtr<IPropertyBag> bag;
        // A device whose properties cannot be opened is still listed, by its display name alone.
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))))
        {
            info.friendlyName = ReadBagString(bag, L"FriendlyName");
            info.devicePath = ReadBagString(bag, L"DevicePath");
        }
        devices->push_back(info);
    }
    return S_OK;
}

bool FindDevice(REFCLSID category, const std::wstring& name, DeviceInfo* info)
{
    std::vector<DeviceInfo> devices;
    if (FAILED(EnumerateCategory(category, &devices)))
        return false;
    for (const DeviceInfo& d : devices)
    {
        // Compared with case, unlike the display name in BindDevice; the first match in
        // enumeration order wins.
        if (d.friendlyName == name || d.displayName == name)
        {
            if (info)
                *info = d;
            return true;
        }
    }
    return false;
}

// The moniker comes from the category's enumerator rather than MkParseDisplayName: under Wine,
// parsing an "@device:" name activates the device moniker class in a dllhost surrogate that
// outlives the test and holds its output open.
HRESULT BindDevice(const std::wstring& displayName, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    // "@device:sw:{category}\instance": the category is the GUID after the prefix.
    size_t open = displayName.find(L'{');
    // For "@device:sw:{G}\X" open is 11 and close is 13, so text becomes "{G}"; CLSIDFromString
    // needs the braces.
    size_t close = displayName.find(L'}', open == std::wstring::npos ? 0 : open);
    if (open == std::wstring::npos || close == std::wstring::npos)
        return E_INVALIDARG;
    CLSID category;
    std::wstring text = displayName.substr(open, close - open + 1);
    if (FAILED(CLSIDFromString(const_cast<LPOLESTR>(text.c_str()), &category)))
        return E_INVALIDARG;
    CComPtr<ICreateDevEnum> devEnum;
    HRESULT hr = devEnum.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    CComPtr<IEnumMoniker> monikers;
    hr = devEnum->CreateClassEnumerator(category, &monikers, 0);
    // S_FALSE for an empty category must become an error here, or the caller would see success
    // with a null filter.
    if (hr != S_OK || !monikers)
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    IMoniker* m = nullptr;
    while (monikers->Next(1, &m, nullptr) == S_OK)
    {
        CComPtr<IMoniker> moniker;
        moniker.Attach(m);
        LPOLESTR name = nullptr;
        bool same = false;
        if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name)) && name)
        {
            same = _wcsicmp(name, displayName.c_str()) == 0;
            CoTaskMemFree(name);
        }
        // The first match ends the search, and its bind result is returned even when it is a
        // failure.
        if (same)
            return moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT CreateDeviceFilter(REFCLSID category, const std::wstring& friendlyName, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    // Other test processes register and remove devices in the same category; an enumeration
    // or bind that meets such a change is tried again, for at most about two seconds.
    HRESULT hr = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        // No wait before the first attempt: 20 attempts make 19 pauses, 1.9 seconds in all.
        if (attempt)
            Sleep(100);
        DeviceInfo info;
        if (!FindDevice(category, friendlyName, &info))
        {
            // Replaces the error of an earlier bind, so the caller gets the result of the last
            // attempt.
            hr = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
            continue;
        }
        hr = BindDevice(info.displayName, filter);
        if (SUCCEEDED(hr))
            break;
    }
    return hr;
}

} // namespace TestSupport
