// Class ids and the category of the platform's test module.
#pragma once

#include <windows.h>
#include <objbase.h>

// {9E3B5C21-7A44-4D0B-8F5E-1C2A3B4D5E01}
DEFINE_GUID(CLSID_PlatformModuleSource, 0x9e3b5c21, 0x7a44, 0x4d0b, 0x8f, 0x5e, 0x1c, 0x2a, 0x3b, 0x4d, 0x5e, 0x01);
// {9E3B5C21-7A44-4D0B-8F5E-1C2A3B4D5E02}
DEFINE_GUID(CLSID_PlatformModuleObject, 0x9e3b5c21, 0x7a44, 0x4d0b, 0x8f, 0x5e, 0x1c, 0x2a, 0x3b, 0x4d, 0x5e, 0x02);
// {9E3B5C21-7A44-4D0B-8F5E-1C2A3B4D5E03}
DEFINE_GUID(CLSID_PlatformModuleFailing, 0x9e3b5c21, 0x7a44, 0x4d0b, 0x8f, 0x5e, 0x1c, 0x2a, 0x3b, 0x4d, 0x5e, 0x03);
// {9E3B5C21-7A44-4D0B-8F5E-1C2A3B4D5E04}: a private filter category of the tests.
DEFINE_GUID(CLSID_PlatformModuleCategory, 0x9e3b5c21, 0x7a44, 0x4d0b, 0x8f, 0x5e, 0x1c, 0x2a, 0x3b, 0x4d, 0x5e, 0x04);
// {9E3B5C21-7A44-4D0B-8F5E-1C2A3B4D5E05}: the interface of CLSID_PlatformModuleObject.
DEFINE_GUID(IID_IPlatformModuleObject, 0x9e3b5c21, 0x7a44, 0x4d0b, 0x8f, 0x5e, 0x1c, 0x2a, 0x3b, 0x4d, 0x5e, 0x05);

#define PLATFORM_MODULE_SOURCE_NAME L"Platform Test Source"
#define PLATFORM_MODULE_OBJECT_NAME L"Platform Test Object"
#define PLATFORM_MODULE_DEVICE_PATH L"\\\\?\\root#platformtest#0000#{9e3b5c21-7a44-4d0b-8f5e-1c2a3b4d5e04}"

struct IPlatformModuleObject : public IUnknown
{
    virtual LONG STDMETHODCALLTYPE GetValue() = 0;
};
