// Steering the test camera from a test: devices of a test's own, and their switches.
//
//   TestSupport::CTestCameraDevice cam(TestSupport::CTestCameraDevice::Spec({PixelFormat::RGB24}));
//   ASSERT_HRESULT_SUCCEEDED(cam.Result());
//   CComPtr<IBaseFilter> source;
//   cam.CreateFilter(&source);          // bound through the device enumerator
//   cam.StopDelivering(true);           // switches act on running filters within ~50 ms
//
// The device is registered under a name unique to the process and removed (with its switches)
// by the destructor. Switches are described in TestSupport/Core/TestCameraDevice.h.
#pragma once

#include "TestSupport/Core/TestCameraDevice.h"

#include <windows.h>
#include <strmif.h>
#include <initializer_list>
#include <string>

namespace TestSupport
{

using TestCamera::CaptureCap;
using TestCamera::DeviceSpec;

// The device key's value naming the command line of the process that registered it.
extern const wchar_t kOwnerValue[];

// The prefix of the devices tests register for themselves. It sorts after every other entry of
// the video input category (the built-in test cameras and the virtual camera's "{...}" key): the
// system device enumerator walks the category by index, and a device removed by another process
// would otherwise shift the entries after it and make a running enumeration skip one.
extern const wchar_t kExtraDevicePrefix[];

// A name no other process or test uses: prefix, process id and a counter.
std::wstring UniqueDeviceName(const wchar_t* prefix = kExtraDevicePrefix);

class CTestCameraDevice
{
public:
    // Registers spec; a spec without a name gets UniqueDeviceName().
    explicit CTestCameraDevice(const DeviceSpec& spec);
    ~CTestCameraDevice();

    CTestCameraDevice(const CTestCameraDevice&) = delete;
    CTestCameraDevice& operator=(const CTestCameraDevice&) = delete;

    // A spec with the standard capabilities of these formats (in this order), still pin at
    // 640x480 and 1280x720 in the same formats unless withStill is false.
    static DeviceSpec Spec(std::initializer_list<TestPattern::PixelFormat> formats, bool withStill = true);

    HRESULT Result() const { return m_hrRegister; }
    const DeviceSpec& Device() const { return m_spec; }
    const std::wstring& Name() const { return m_spec.name; }
    std::wstring FriendlyName() const { return m_spec.FriendlyName(); }
    std::wstring DevicePath() const { return m_spec.DevicePath(); }
    std::wstring DisplayName() const;

    // The device's filter, bound through its moniker (the filter loads the property bag).
    HRESULT CreateFilter(IBaseFilter** filter) const;

    HRESULT SetSwitch(const wchar_t* name, DWORD value) const;
    HRESULT RefuseConnect(bool on) const { return SetSwitch(TestCamera::kSwitchRefuseConnect, on); }
    HRESULT FailRun(bool on) const { return SetSwitch(TestCamera::kSwitchFailRun, on); }
    HRESULT StopDelivering(bool on) const { return SetSwitch(TestCamera::kSwitchStopDelivering, on); }
    // kind: TestCamera::kDeviceErrorAbort or kDeviceErrorLost; 0 clears.
    HRESULT RaiseDeviceError(DWORD kind) const { return SetSwitch(TestCamera::kSwitchDeviceError, kind); }
    HRESULT IgnoreTrigger(bool on) const { return SetSwitch(TestCamera::kSwitchIgnoreTrigger, on); }
    HRESULT StaticBody(bool on) const { return SetSwitch(TestCamera::kSwitchStaticBody, on); }
    // One still picture, as if the camera's button was pressed.
    HRESULT PressStillButton();
    HRESULT ClearSwitches() const;

private:
    DeviceSpec m_spec;
    HRESULT m_hrRegister;
    DWORD m_dwButton;
};

} // namespace TestSupport
