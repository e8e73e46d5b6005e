#include "Veilcast/CameraSettings.h"

#include <wchar.h>

const GlobalParameters& CCameraSettings::BuiltInGlobals()
{
    static const GlobalParameters globals = { 10.0f, 160, 8.0f };
    return globals;
}

const DeviceParameters& CCameraSettings::BuiltInDefaults()
{
    static const DeviceParameters defaults = { 1, 3.0f, 3.0f, 0, 0 };
    return defaults;
}

CCameraSettings::CCameraSettings()
    : m_globals(BuiltInGlobals()), m_defaults(BuiltInDefaults())
{
}

BOOL CCameraSettings::Load(LPCWSTR path)
{
    // Reading the file comes with the per-device settings; until then the defaults hold.
    (void)path;
    return FALSE;
}

const DeviceParameters* CCameraSettings::GetDeviceParameters(const WCHAR* pid) const
{
    if (pid != NULL) {
        for (const CDeviceRecord& record : m_customizedDevices) {
            int i = 0;
            while (i < 4 && pid[i] != L'\0' && record.pid[i] == pid[i])
                ++i;
            if (i == 4)
                return &record.params;
        }
    }
    return &m_defaults;
}

BOOL CCameraSettings::IsSpecialDevice(LPCWSTR name) const
{
    if (name == NULL)
        return FALSE;
    for (const std::wstring& special : m_specialDeviceNames) {
        if (_wcsicmp(special.c_str(), name) == 0)
            return TRUE;
    }
    return FALSE;
}
