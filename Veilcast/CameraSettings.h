// The virtual camera's tuning values: global ones and per camera model, with built-in defaults.
// Configuration.xml beside the filter overrides them.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

struct GlobalParameters
{
    float OutputFrameFPS;
    INT32 RemapColorValue;
    float LowAvatarFPSValue;
};

struct DeviceParameters
{
    BYTE SyncWithOuterRC;
    float ExposureRatio;
    float IrisRatio;
    INT32 LeftShiftFrames;
    BYTE ConnectWithVR;
};

struct CDeviceRecord
{
    WCHAR name[64];     // NUL-terminated only when shorter than 64 characters
    WCHAR pid[4];       // USB product id, no terminator
    DeviceParameters params;
};

class CCameraSettings
{
public:
    CCameraSettings();

    // Reads Configuration.xml at path. TRUE when the file loaded as an XML document.
    BOOL Load(LPCWSTR path);

    const GlobalParameters& Globals() const { return m_globals; }
    const DeviceParameters& Defaults() const { return m_defaults; }
    // The parameters of the camera whose product id begins pid (four characters), else the defaults.
    const DeviceParameters* GetDeviceParameters(const WCHAR* pid) const;
    // Whether name is on the special-device list (without regard to case).
    BOOL IsSpecialDevice(LPCWSTR name) const;
    const std::vector<std::wstring>& SpecialDeviceNames() const { return m_specialDeviceNames; }
    const std::vector<CDeviceRecord>& CustomizedDevices() const { return m_customizedDevices; }

    // The built-in defaults, shared by every instance in the process.
    static const GlobalParameters& BuiltInGlobals();
    static const DeviceParameters& BuiltInDefaults();

private:
    std::vector<std::wstring> m_specialDeviceNames;
    GlobalParameters m_globals;
    DeviceParameters m_defaults;
    std::vector<CDeviceRecord> m_customizedDevices;
};
