// The system device enumerator seen from a test: devices of a category with their names.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <string>
#include <vector>

namespace TestSupport
{

struct DeviceInfo
{
    std::wstring friendlyName;
    std::wstring devicePath;   // empty when the device has none
    std::wstring displayName;  // the moniker's display name ("@device:...")
};

// Every device of the category in enumeration order. S_OK also for an empty category.
HRESULT EnumerateCategory(REFCLSID category, std::vector<DeviceInfo>* devices);

// The device with this friendly name (first match) or display name.
bool FindDevice(REFCLSID category, const std::wstring& friendlyName, DeviceInfo* info);

// Binds a device moniker (by display name) to its filter, as an application would.
HRESULT BindDevice(const std::wstring& displayName, IBaseFilter** filter);

// Binds the first device of the category with this friendly name.
HRESULT CreateDeviceFilter(REFCLSID category, const std::wstring& friendlyName, IBaseFilter** filter);

} // namespace TestSupport
