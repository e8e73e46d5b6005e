// What a test camera device is, where it is registered and how tests steer it.
//
// Registration. Every device is one instance of CLSID_ValdrexTestCamera in the video input
// category, written through IFilterMapper2::RegisterFilter with the device name as instance
// name, so its key is
//     HKCR\CLSID\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\Instance\<name>
// and its moniker's display name "@device:sw:{860BB310-...}\<name>". Beside the mapper's
// values (FriendlyName, CLSID, FilterData) the key holds the values that the filter reads from
// its property bag when the device enumerator binds it (IPersistPropertyBag::Load):
//     "DevicePath"        REG_SZ     the device path
//     "ValdrexDevice"     REG_SZ     the device name (key of its switches)
//     "ValdrexCaps"       REG_SZ     capture capabilities, see FormatCaps
//     "ValdrexStillCaps"  REG_SZ     still-pin capabilities; empty: no still pin
//     "ValdrexFeatures"   REG_DWORD  TestCamera::Feature bits
//     "ValdrexCapsSize"   REG_DWORD  the capability record size the pins report (128)
//     "ValdrexControls"   REG_SZ     control ranges that differ from the standard ones, see
//                                    FormatControls
// A filter created without a bag (plain CoCreateInstance) is the device "Valdrex Test Camera".
//
// Switches. DWORD values under HKCU\Software\Valdrex\TestCamera\<name>, read by the filter
// when it connects or starts and at least every 50 ms while it is paused or running:
//     "RefuseConnect"   non-zero: every connection of the device's pins fails (E_FAIL)
//     "FailRun"         non-zero: Pause from stopped fails (HRESULT_FROM_WIN32(ERROR_BUSY))
//     "StopDelivering"  non-zero: no more samples; the filter stays running; clearing it resumes
//     "DeviceError"     1: EC_ERRORABORT (param1 = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED))
//                       2: EC_DEVICE_LOST (param1 = the filter's IUnknown, param2 = 0)
//                       raised once per run through the graph's IMediaEventSink; the device
//                       then delivers nothing until it is stopped
//     "StillButton"     any change of the value pushes one still picture (a camera button)
//     "IgnoreTrigger"   non-zero: still triggers are accepted and ignored
//     "StaticBody"      non-zero: the picture's body stops moving (the frame bar still counts)
// Switches of a device are shared by every process of the prefix: a test that sets them uses a
// device of its own (TestSupport/Lib/TestCameraControl.h registers one).
#pragma once

#include "TestSupport/Core/PixelFormats.h"

#include <windows.h>
#include <strmif.h>
#include <string>
#include <vector>

namespace TestCamera
{

using TestPattern::PixelFormat;

struct CaptureCap
{
    PixelFormat format = PixelFormat::RGB24;
    int width = 0;
    int height = 0;
    REFERENCE_TIME frameInterval = 333333;  // the default (AvgTimePerFrame of the offered type)
    REFERENCE_TIME minInterval = 333333;    // fastest rate the capability accepts
    REFERENCE_TIME maxInterval = 10000000;  // slowest rate (1 fps)
    bool videoInfo2 = false;                // offered as FORMAT_VideoInfo2

    bool operator==(const CaptureCap& o) const;
};

enum Feature : DWORD
{
    kFeatureProcAmp = 0x01,        // IAMVideoProcAmp
    kFeatureExposure = 0x02,       // IAMCameraControl exposure
    kFeatureIris = 0x04,           // IAMCameraControl iris
    kFeatureZoomFocus = 0x08,      // IAMCameraControl zoom and focus
    kFeatureVideoControl = 0x10,   // IAMVideoControl
    kFeaturePropertyPages = 0x20,  // ISpecifyPropertyPages
    kDefaultFeatures = kFeatureProcAmp | kFeatureExposure | kFeatureZoomFocus | kFeatureVideoControl |
                       kFeaturePropertyPages,
};

// A control whose range or start state differs from the standard one (CameraControls.h in
// the filter lists the standard controls). A setting makes the control present whatever the
// features say.
struct ControlSetting
{
    std::wstring name;   // Brightness, Contrast, Saturation, Sharpness, WhiteBalance, Gain,
                         // Exposure, Iris, Zoom, Focus
    long min = 0, max = 0, step = 1, def = 0;
    long value = 0;      // the value at start
    long caps = 2;       // CameraControl_Flags_Auto (1) | CameraControl_Flags_Manual (2)
    long flags = 2;      // the mode at start

    bool operator==(const ControlSetting& o) const;
};

struct DeviceSpec
{
    std::wstring name;          // instance name and switch key
    std::wstring friendlyName;  // empty: the name
    std::wstring devicePath;    // empty: one made from the name
    std::vector<CaptureCap> caps;
    std::vector<CaptureCap> stillCaps; // empty: no still pin
    DWORD features = kDefaultFeatures;
    DWORD capsSize = 128;
    std::vector<ControlSetting> controls;

    const std::wstring& FriendlyName() const { return friendlyName.empty() ? name : friendlyName; }
    std::wstring DevicePath() const;
};

// Capability lists as text: entries separated by ';', each
//     <format> <width>x<height>[@<fps>] [max=<fps>] [min=<fps>] [vi2]
// format RGB24, RGB32, YUY2, MJPG or I420; fps defaults to 30; max (the fastest accepted rate)
// defaults to fps, min to 1; vi2 offers the type as FORMAT_VideoInfo2. Example:
//     "RGB24 640x480@30;YUY2 1280x720@15;MJPG 1280x720"
std::wstring FormatCaps(const std::vector<CaptureCap>& caps);
bool ParseCaps(const std::wstring& text, std::vector<CaptureCap>* caps);

// Control settings as text: entries separated by ';', each
//     <name> <min>..<max> [step=<n>] [default=<n>] [value=<n>] [auto|manual] [caps=auto|manual|both]
// default defaults to min, value to default; the mode defaults to auto when the caps allow it;
// caps default to both for Exposure, Iris, Focus and WhiteBalance, manual for the others.
// Example: "Exposure -10..-1 default=-5 manual;Iris 0..8 auto"
std::wstring FormatControls(const std::vector<ControlSetting>& controls);
bool ParseControls(const std::wstring& text, std::vector<ControlSetting>* controls);

// The standard sizes: 160x120, 176x144, 320x240, 352x288, 640x480, 800x600, 1280x720.
extern const SIZE kStandardSizes[7];

// Each standard size in the format at 30 fps; YUY2 at 800x600 and 1280x720 is 15 fps at most.
std::vector<CaptureCap> StandardCaps(PixelFormat format);
// Still pin capabilities for a device of these formats: each format at 640x480 and 1280x720,
// in the given order.
std::vector<CaptureCap> StandardStillCaps(const std::vector<PixelFormat>& formats);

// The four devices that registration of TestCamera.ax installs:
//   "Valdrex Test Camera"        RGB24, YUY2 and MJPG (in that order), still pin, pid_0a01
//   "Valdrex Test Camera RGB24"  RGB24 only, pid_0a02
//   "Valdrex Test Camera YUY2"   YUY2 only, pid_0a03
//   "Valdrex Test Camera MJPG"   MJPG only, pid_0a04
std::vector<DeviceSpec> BuiltInDevices();
DeviceSpec DefaultDevice();

extern const wchar_t kDefaultDeviceName[];   // "Valdrex Test Camera"

// Registry value names of the device key and the switch key.
extern const wchar_t kValueDevicePath[];
extern const wchar_t kValueDevice[];
extern const wchar_t kValueCaps[];
extern const wchar_t kValueStillCaps[];
extern const wchar_t kValueFeatures[];
extern const wchar_t kValueCapsSize[];
extern const wchar_t kValueControls[];

extern const wchar_t kSwitchRoot[];          // "Software\\Valdrex\\TestCamera" under HKCU
extern const wchar_t kSwitchRefuseConnect[];
extern const wchar_t kSwitchFailRun[];
extern const wchar_t kSwitchStopDelivering[];
extern const wchar_t kSwitchDeviceError[];
extern const wchar_t kSwitchStillButton[];
extern const wchar_t kSwitchIgnoreTrigger[];
extern const wchar_t kSwitchStaticBody[];

const DWORD kDeviceErrorAbort = 1;
const DWORD kDeviceErrorLost = 2;

// The device's key in the video input category, or its display name.
std::wstring DeviceKeyPath(const std::wstring& name);      // relative to HKEY_CLASSES_ROOT
std::wstring DeviceDisplayName(const std::wstring& name);  // "@device:sw:{860BB310-...}\<name>"

// Registers the device (IFilterMapper2 plus the values above); replaces an older registration.
HRESULT RegisterDevice(const DeviceSpec& spec);
// Removes the device's registration and its switch key. S_OK also when it was not registered.
HRESULT UnregisterDevice(const std::wstring& name);

// Switches (0 when absent).
struct Switches
{
    DWORD refuseConnect = 0;
    DWORD failRun = 0;
    DWORD stopDelivering = 0;
    DWORD deviceError = 0;
    DWORD stillButton = 0;
    DWORD ignoreTrigger = 0;
    DWORD staticBody = 0;
};
Switches ReadSwitches(const std::wstring& device); // one key open for all of them
DWORD ReadSwitch(const std::wstring& device, const wchar_t* value);
HRESULT WriteSwitch(const std::wstring& device, const wchar_t* value, DWORD data);
HRESULT ClearSwitches(const std::wstring& device);

} // namespace TestCamera
