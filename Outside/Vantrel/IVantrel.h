// The effect decoder Vantrel.ax as the main program calls it: the factory
// export, the decoder's table of methods and the effect source it hands over
// for every effect it finds. Methods are called by position (no virtual
// destructors).
#pragma once

#include <windows.h>
#include <unknwn.h>

// {0C866D34-9D12-4C51-A26A-11DF72D28812}
DEFINE_GUID(IID_IVantrelDecoder, 0x0C866D34, 0x9D12, 0x4C51, 0xA2, 0x6A, 0x11, 0xDF, 0x72, 0xD2, 0x88, 0x12);

// One effect, valid during the callback only. Texts are NUL-terminated; NULL counts as "".
struct IEffectSource
{
    virtual LPCWSTR STDMETHODCALLTYPE GetPath() = 0;          // the effect's script file
    virtual LPCWSTR STDMETHODCALLTYPE GetName() = 0;
    virtual LPCWSTR STDMETHODCALLTYPE GetThumbnailPath() = 0;
    virtual LPCWSTR STDMETHODCALLTYPE GetDescription() = 0;
    virtual LPCWSTR STDMETHODCALLTYPE GetClassId() = 0;       // "CLASSID_EMOTION" ...
    // Low 32 bits: milliseconds the effect stays on; high 32 bits: repeat (> 0: stays on).
    virtual ULONGLONG STDMETHODCALLTYPE GetTiming() = 0;
    virtual LONG STDMETHODCALLTYPE Reserved6() = 0;
    virtual LONG STDMETHODCALLTYPE Reserved7() = 0;
    // 1: the effect must not be offered.
    virtual LONG STDMETHODCALLTYPE GetState() = 0;
};

inline ULONGLONG MakeEffectTiming(LONG duration, LONG repeat)
{
    return ((ULONGLONG)(ULONG)repeat << 32) | (ULONG)duration;
}

// Called once per effect found, during RegisterEffectFolder; the result is ignored.
typedef int(CALLBACK* PFN_EFFECT_FOUND)(IEffectSource* source, void* context);

// The size of the thumbnails the decoder renders.
struct EFFECT_ICON_SIZE
{
    LONG cx;
    LONG cy;
};

struct IVantrelDecoder : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    // Calls callback for every effect in folder (and its subfolders), in name order.
    virtual HRESULT STDMETHODCALLTYPE RegisterEffectFolder(LPCWSTR folder, PFN_EFFECT_FOUND callback, void* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIconSize(const EFFECT_ICON_SIZE* size) = 0;
    // The preview picture the thumbnails are made from: 32-bit pixels, bottom-up
    // rows for a positive height, top-down for a negative one; copied.
    virtual HRESULT STDMETHODCALLTYPE SetPreviewImage(LONG width, LONG height, const void* bits, DWORD flags) = 0;
    // The effect drawn over the preview into icon-size top-down 32-bit pixels.
    virtual HRESULT STDMETHODCALLTYPE RenderEffectThumbnail(LPCWSTR effectPath, void* pixels) = 0;
    // Forgets the icon size until the next SetIconSize.
    virtual HRESULT STDMETHODCALLTYPE ResetIconSize() = 0;
};

// The factory export "VantrelCreateInstance".
typedef HRESULT(STDAPICALLTYPE* PFN_VANTREL_CREATE_INSTANCE)(REFIID riid, void** out);
