// Effect-setting interface of the virtual camera filter. Several methods return a value or nothing
// instead of an HRESULT. The method order is a binary contract shared with the capture engine's
// facade and the main program.
#pragma once
#include <windows.h>
#include <unknwn.h>
#include <gdiplus.h>
#include "Veilcast/ITimeStampMaker.h"
#include "Veilcast/IWebCamEffectCallback.h"

// A caller's frame buffer: format 1 is 32 bits per pixel, any other value is refused.
struct ImageDesc
{
    int width;
    int height;
    int stride;
    // In format 1 a pixel takes four bytes, so a row of 640 pixels holds 2560 bytes of picture
    // data.
    int format;
};
// Caller and filter are built separately and share this record by address, so a changed size would
// make one side misread the other's memory.
static_assert(sizeof(ImageDesc) == 16, "ImageDesc is four ints");

// An effect's parameter block: the effect path as WCHAR[260], the rest for the face-tracking host.
const int kEffectParamsSize = 520;

// {4C6EE8EB-CDB2-43ED-B735-0826B512364C}
DEFINE_GUID(IID_IWebCamEffectSetting,
    0x4c6ee8eb, 0xcdb2, 0x43ed, 0xb7, 0x35, 0x08, 0x26, 0xb5, 0x12, 0x36, 0x4c);

// Check the return type before testing a result: SUCCEEDED on a BYTE getter is true for both 0 and
// 1 and says nothing about the state.
struct IWebCamEffectSetting : public IUnknown
{
    // The array bound is not enforced, as the parameter is really a pointer. The caller must
    // supply the full block: 260 WCHARs of two bytes each make up the 520.
    virtual HRESULT STDMETHODCALLTYPE ApplyEffect(const BYTE params[520], int kind, int option) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveEffect(int kind) = 0;
    // Here too the bounds only inform the reader: format has to point to four DWORDs (16 bytes)
    // and out to two (8 bytes). dst comes without a length, so its room must be settled before the
    // call.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2]) = 0;
    // format and font point to the records whose layouts ITimeStampMaker.h fixes at 152 and 532
    // bytes; pos points to two floats.
    virtual HRESULT STDMETHODCALLTYPE SaveTimeStampSnapshot(LPCWSTR path, int width, int height,
                                                            const TimeStampFormat* format,
                                                            const TimeStampFont* font,
                                                            const float pos[2]) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveScaledSnapshot(LPCWSTR path, int width, int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveSnapshot(LPCWSTR path) = 0;
    // Differs from SaveSnapshot by the flash argument; the other Ex methods extend their base
    // method in the same way.
    virtual HRESULT STDMETHODCALLTYPE SaveSnapshotEx(LPCWSTR path, int flash) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSnapshot(BYTE* dst, const ImageDesc* desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSnapshotEx(BYTE* dst, const ImageDesc* desc, int flash) = 0;
    // The flag is one byte wide, so pass 0 or 1. A wider non-zero value whose low byte is zero,
    // such as 0x100, would arrive as 0.
    virtual void STDMETHODCALLTYPE EnableFreeHandDraw(BYTE enable) = 0;
    virtual BYTE STDMETHODCALLTYPE IsFreeHandDrawEnabled() = 0;
    virtual void STDMETHODCALLTYPE EnableOverlayImage(BYTE enable) = 0;
    virtual BYTE STDMETHODCALLTYPE IsOverlayImageEnabled() = 0;
    // There is no stride or byte count, so the extent of bits has to follow from width and height;
    // topDown gives the row order.
    virtual HRESULT STDMETHODCALLTYPE SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown) = 0;
    virtual void STDMETHODCALLTYPE EnableFileSharing(BYTE enable) = 0;
    virtual BYTE STDMETHODCALLTYPE IsFileSharingEnabled() = 0;
    virtual void STDMETHODCALLTYPE SetFileSharingMode(int mode) = 0;
    virtual int STDMETHODCALLTYPE GetFileSharingMode() = 0;
    // The order is left, right, top, bottom in all the rectangle methods, unlike a Windows RECT.
    // The arguments are all floats, so the compiler accepts a mix-up: 1, 2, 3, 4 means right 2 and
    // top 3, not top 2 and right 3.
    virtual void STDMETHODCALLTYPE SetSharingExtraRect(float left, float right, float top, float bottom) = 0;
    virtual void STDMETHODCALLTYPE GetSharingExtraRect(float* left, float* right, float* top, float* bottom) = 0;
    virtual void STDMETHODCALLTYPE SetSharingImageRect(float left, float right, float top, float bottom) = 0;
    virtual void STDMETHODCALLTYPE GetSharingImageRect(float* left, float* right, float* top, float* bottom) = 0;
    // Unlike SetOverlayImage, this takes a GDI+ pixel format, so the bytes per pixel depend on the
    // call.
    virtual HRESULT STDMETHODCALLTYPE SetFileSharingImage(int width, int height, const BYTE* bits, BYTE topDown,
                                                          Gdiplus::PixelFormat format) = 0;
    virtual void STDMETHODCALLTYPE SetSharingVideoRect(float left, float right, float top, float bottom) = 0;
    virtual void STDMETHODCALLTYPE GetSharingVideoRect(float* left, float* right, float* top, float* bottom) = 0;
    virtual void STDMETHODCALLTYPE SetVideoRect(float left, float right, float top, float bottom) = 0;
    virtual void STDMETHODCALLTYPE GetVideoRect(float* left, float* right, float* top, float* bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartAvatar(const BYTE params[520]) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopAvatar() = 0;
    virtual void STDMETHODCALLTYPE EnableSpeedupAvatar(BYTE enable) = 0;
    virtual BYTE STDMETHODCALLTYPE IsSpeedupAvatarEnabled() = 0;
    virtual void STDMETHODCALLTYPE SetEffectsDisabled(int value) = 0;
    virtual int STDMETHODCALLTYPE GetEffectsDisabled() = 0;
    // Keep the value returned in *cookie: UnregisterCallback takes only that number, not the
    // callback pointer.
    virtual HRESULT STDMETHODCALLTYPE RegisterCallback(IWebCamEffectCallback* callback, DWORD* cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterCallback(DWORD cookie) = 0;
    virtual void STDMETHODCALLTYPE SetSpeedupAvatarSmallFrameSize(int width, int height) = 0;
    virtual void STDMETHODCALLTYPE GetSpeedupAvatarSmallFrameSize(int* width, int* height) = 0;
    // This and the next method stand at the end, away from their base methods; moving them up
    // beside those would shift every entry in between and break the contract.
    virtual HRESULT STDMETHODCALLTYPE SaveTimeStampSnapshotEx(LPCWSTR path, int width, int height,
                                                              const TimeStampFormat* format,
                                                              const TimeStampFont* font,
                                                              const float pos[2], int flash) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveScaledSnapshotEx(LPCWSTR path, int width, int height, int flash) = 0;
};
// Ties the same IID to the type for __uuidof, so change it only together with the DEFINE_GUID
// above.
__CRT_UUID_DECL(IWebCamEffectSetting,
    0x4c6ee8eb, 0xcdb2, 0x43ed, 0xb7, 0x35, 0x08, 0x26, 0xb5, 0x12, 0x36, 0x4c)
