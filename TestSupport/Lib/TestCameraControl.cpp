/*
 * Registers a test camera when the object is built, and unregisters it when the object goes. The
 * device name in m_spec is the key that ties registration, switches and filter creation together.
 * A failed registration is kept as a result, which filter creation returns instead of trying to
 * bind.
 */
#include "TestSupport/Lib/TestCameraControl.h"

#include "TestSupport/Lib/DeviceEnum.h"

#include <stdio.h>

namespace TestSupport
{

const wchar_t kOwnerValue[] = L"Owner";
const wchar_t kExtraDevicePrefix[] = L"~Valdrex Test Camera Extra";

// For process 1234 the first default name is "~Valdrex Test Camera Extra 1234-1". The sweep
// program reads the process id back from between the space and the dash, so the two must change
// together.
std::wstring UniqueDeviceName(const wchar_t* prefix)
{
    static volatile LONG counter = 0;
    LONG n = InterlockedIncrement(&counter);
    wchar_t buf[64];
    swprintf(buf, 64, L" %lu-%ld", (unsigned long)GetCurrentProcessId(), (long)n);
    return std::wstring(prefix ? prefix : kExtraDevicePrefix) + buf;
}

CTestCameraDevice::CTestCameraDevice(const DeviceSpec& spec) : m_spec(spec), m_hrRegister(E_FAIL), m_dwButton(0)
{
    if (m_spec.name.empty())
        m_spec.name = UniqueDeviceName();
    // Clears the switches before registering, so that the device does not start with values stored
    // earlier under the same name.
    TestCamera::ClearSwitches(m_spec.name);
    m_hrRegister = TestCamera::RegisterDevice(m_spec);
    // Who registered it: the run's leftover check names the test that did not remove it.
    HKEY key = nullptr;
    if (SUCCEEDED(m_hrRegister) &&
        RegOpenKeyExW(HKEY_CLASSES_ROOT, TestCamera::DeviceKeyPath(m_spec.name).c_str(), 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS)
    {
        const wchar_t* line = GetCommandLineW();
        // The size of a REG_SZ value is in bytes and includes the terminator.
        RegSetValueExW(key, kOwnerValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(line),
                       (DWORD)((wcslen(line) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

CTestCameraDevice::~CTestCameraDevice()
{
    TestCamera::UnregisterDevice(m_spec.name);
}

DeviceSpec CTestCameraDevice::Spec(std::initializer_list<TestPattern::PixelFormat> formats, bool withStill)
{
    DeviceSpec spec;
    std::vector<TestPattern::PixelFormat> list(formats);
    // Capabilities are appended format by format, so the caller's order is also the order in the
    // spec.
    for (TestPattern::PixelFormat f : list)
    {
        std::vector<CaptureCap> caps = TestCamera::StandardCaps(f);
        spec.caps.insert(spec.caps.end(), caps.begin(), caps.end());
    }
    if (withStill)
        spec.stillCaps = TestCamera::StandardStillCaps(list);
    return spec;
}

std::wstring CTestCameraDevice::DisplayName() const
{
    return TestCamera::DeviceDisplayName(m_spec.name);
}

HRESULT CTestCameraDevice::CreateFilter(IBaseFilter** filter) const
{
    if (FAILED(m_hrRegister))
        return m_hrRegister;
    return BindDevice(DisplayName(), filter);
}

HRESULT CTestCameraDevice::SetSwitch(const wchar_t* name, DWORD value) const
{
    return TestCamera::WriteSwitch(m_spec.name, name, value);
}

HRESULT CTestCameraDevice::PressStillButton()
{
    // Each press writes a new number, 1, 2, 3 and so on, so that one press differs from the last.
    // ClearSwitches does not reset the count.
    return SetSwitch(TestCamera::kSwitchStillButton, ++m_dwButton);
}

HRESULT CTestCameraDevice::ClearSwitches() const
{
    return TestCamera::ClearSwitches(m_spec.name);
}

} // namespace TestSupport
