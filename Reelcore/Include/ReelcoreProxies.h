// The engine's facades of its camera filter and its registry path interface.
// Each facade has exactly the methods of the filter interface it mirrors, in the same order
// (it derives from it and adds nothing), under an id of its own; IZVMotionDetect is answered
// under the filter's own id. Shared by the engine and the main program.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "Veilcast/IFreeHandDrawer.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/IStillStreamConfig.h"
#include "Veilcast/ITimeStampMaker.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/IZVMotionDetect.h"

// {0E0A418B-CCA9-4718-96DC-BEDC5DF6441E}
DEFINE_GUID(IID_IWebCamPropertyProxy, 0x0e0a418b, 0xcca9, 0x4718, 0x96, 0xdc, 0xbe, 0xdc, 0x5d, 0xf6, 0x44, 0x1e);
// {9EC48163-0589-4F1E-B000-91570B5F63D0}
DEFINE_GUID(IID_IWebCamEffectSettingProxy, 0x9ec48163, 0x0589, 0x4f1e, 0xb0, 0x00, 0x91, 0x57, 0x0b, 0x5f, 0x63, 0xd0);
// {70E8853D-6B60-4319-BE5A-FED1680F6982}
DEFINE_GUID(IID_IStillStreamConfigProxy, 0x70e8853d, 0x6b60, 0x4319, 0xbe, 0x5a, 0xfe, 0xd1, 0x68, 0x0f, 0x69, 0x82);
// {F5723D6E-D514-494C-880C-96FAE756C46C}
DEFINE_GUID(IID_ITimeStampMakerProxy, 0xf5723d6e, 0xd514, 0x494c, 0x88, 0x0c, 0x96, 0xfa, 0xe7, 0x56, 0xc4, 0x6c);
// {FF6C08BE-BBAE-408F-B954-03B23CDA4DDE}
DEFINE_GUID(IID_IFreeHandDrawerProxy, 0xff6c08be, 0xbbae, 0x408f, 0xb9, 0x54, 0x03, 0xb2, 0x3c, 0xda, 0x4d, 0xde);
// {EBB44941-AC60-49AD-ACA5-A549475CF185}
DEFINE_GUID(IID_IZVRegPath, 0xebb44941, 0xac60, 0x49ad, 0xac, 0xa5, 0xa5, 0x49, 0x47, 0x5c, 0xf1, 0x85);

struct IWebCamPropertyProxy : public ISetWebCameraProperty {};
__CRT_UUID_DECL(IWebCamPropertyProxy, 0x0e0a418b, 0xcca9, 0x4718, 0x96, 0xdc, 0xbe, 0xdc, 0x5d, 0xf6, 0x44, 0x1e)

struct IWebCamEffectSettingProxy : public IWebCamEffectSetting {};
__CRT_UUID_DECL(IWebCamEffectSettingProxy, 0x9ec48163, 0x0589, 0x4f1e, 0xb0, 0x00, 0x91, 0x57, 0x0b, 0x5f, 0x63, 0xd0)

struct IStillStreamConfigProxy : public IStillStreamConfig {};
__CRT_UUID_DECL(IStillStreamConfigProxy, 0x70e8853d, 0x6b60, 0x4319, 0xbe, 0x5a, 0xfe, 0xd1, 0x68, 0x0f, 0x69, 0x82)

struct ITimeStampMakerProxy : public ITimeStampMaker {};
__CRT_UUID_DECL(ITimeStampMakerProxy, 0xf5723d6e, 0xd514, 0x494c, 0x88, 0x0c, 0x96, 0xfa, 0xe7, 0x56, 0xc4, 0x6c)

struct IFreeHandDrawerProxy : public IFreeHandDrawer {};
__CRT_UUID_DECL(IFreeHandDrawerProxy, 0xff6c08be, 0xbbae, 0x408f, 0xb9, 0x54, 0x03, 0xb2, 0x3c, 0xda, 0x4d, 0xde)

// Registry path types of IZVRegPath.
enum
{
    ZVREGPATH_BASE = 0,         // module key = base key
    ZVREGPATH_FIXED_NAME = 1,   // module key = base key + "Reelcore"
    ZVREGPATH_MODULE_NAME = 2,  // module key = base key + the module's file name without extension
};

struct IZVRegPath : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetModuleRegPathA(HKEY root, LPCSTR path, int length, int type) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetModuleRegPathW(HKEY root, LPCWSTR path, int length, int type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetModuleRegPathA(HKEY* root, LPSTR buffer, int size, int* length,
                                                        int* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetModuleRegPathW(HKEY* root, LPWSTR buffer, int size, int* length,
                                                        int* type) = 0;
};
__CRT_UUID_DECL(IZVRegPath, 0xebb44941, 0xac60, 0x49ad, 0xac, 0xa5, 0xa5, 0x49, 0x47, 0x5c, 0xf1, 0x85)
