// The decoder object of the Vantrel stand-in: effect folders read from their
// Effect.ini files, thumbnails drawn from the preview picture.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Outside/Vantrel/IVantrel.h"
#include "Outside/Vantrel/VantrelEffectIni.h"

// GDI+ (for the effect pictures) runs while a decoder object exists.
void VantrelObjectCreated();
void VantrelObjectDestroyed();

class CVantrelDecoder final : public IVantrelDecoder
{
public:
    CVantrelDecoder();
    ~CVantrelDecoder();

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
    STDMETHODIMP RegisterEffectFolder(LPCWSTR folder, PFN_EFFECT_FOUND callback, void* context) override;
    STDMETHODIMP Reserved9() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved10() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved12() override { return E_NOTIMPL; }
    STDMETHODIMP SetIconSize(const EFFECT_ICON_SIZE* size) override;
    STDMETHODIMP SetPreviewImage(LONG width, LONG height, const void* bits, DWORD flags) override;
    STDMETHODIMP RenderEffectThumbnail(LPCWSTR effectPath, void* pixels) override;
    STDMETHODIMP ResetIconSize() override;

private:
    LONG m_nRefs;
    EFFECT_ICON_SIZE m_icon;
    int m_nPreviewWidth;
    int m_nPreviewHeight;
    std::vector<BYTE> m_preview; // top-down B, G, R, A
};
