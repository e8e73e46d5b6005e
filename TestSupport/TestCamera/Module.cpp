// TestCamera.ax: the class factory and the registration of the test camera's devices.
#include "Platform/DShow/Streams.h"
#include "TestSupport/Core/TestCameraDevice.h"
#include "TestSupport/Core/TestCameraIds.h"
#include "TestSupport/TestCamera/TestCameraFilter.h"

// The base classes' class factory code finds this table and g_cTemplates by name, so both names
// must stay as they are.
CFactoryTemplate g_Templates[] = {
    {L"Valdrex Test Camera", &CLSID_ValdrexTestCamera, TestCamera::CTestCameraFilter::CreateInstance, nullptr,
     nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// DllEntryPoint also stores the module handle in g_hInst, which DllRegisterServer needs to find
// its own path.
extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}

// The server key, then every built-in device in the video input category.
STDAPI DllRegisterServer()
{
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_hInst, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut off, and a cut path must not reach the registry.
    if (n == 0 || n >= MAX_PATH)
        return E_FAIL;
    HRESULT hr = AMovieSetupRegisterServer(CLSID_ValdrexTestCamera, L"Valdrex Test Camera", path, L"Both");
    if (FAILED(hr))
        return hr;
    for (const TestCamera::DeviceSpec& d : TestCamera::BuiltInDevices())
    {
        hr = TestCamera::RegisterDevice(d);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    // Results are ignored here so that one device that cannot be removed does not keep the server
    // key registered.
    for (const TestCamera::DeviceSpec& d : TestCamera::BuiltInDevices())
        TestCamera::UnregisterDevice(d.name);
    return AMovieSetupUnregisterServer(CLSID_ValdrexTestCamera);
}
