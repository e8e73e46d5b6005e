// The effect decoder Vantrel, loaded by name from the program folder: it
// reads the effect folders and hands every effect to the catalogue, and it
// renders effect thumbnails into three work bitmaps.
#pragma once

#include <windows.h>

#include "Outside/Vantrel/IVantrel.h"
#include "Platform/Afx/AfxString.h"

// The thumbnail sizes by category: "NormalIcon" 80 x 60, "SmallIcon" 53 x 39,
// any other name (the IM strip, "SmallIM_Icon") 62 x 46.
EFFECT_ICON_SIZE GetEffectIconSize(LPCWSTR category);

class CEffectDecoder
{
public:
    // silent: the flag (the frame's during-initialisation state) that the
    // imports of found effects read as their silent argument.
    explicit CEffectDecoder(const BOOL* silent);
    ~CEffectDecoder();
    CEffectDecoder(const CEffectDecoder&) = delete;
    CEffectDecoder& operator=(const CEffectDecoder&) = delete;

    // Loads "Vantrel.ax" of the folder (with its trailing backslash), gives it
    // the normal icon size, registers "EffectScript\" of the folder and the
    // two downloaded-effects folders and makes the work bitmaps. Nothing when
    // loaded already; FALSE when the DLL or its export is missing.
    BOOL Init(LPCWSTR programFolder);
    // Hands the decoder back and frees the DLL; the decoder's last reference
    // count (0 when it is gone, also when there was none).
    ULONG Shutdown();
    IVantrelDecoder* Get() const { return m_pDecoder; }

    // The folder's effects go through ImportEffect; FALSE without a decoder.
    BOOL RegisterFolder(LPCWSTR folder);
    // The preview picture the thumbnails are drawn from (32-bit pixels; flag 0).
    HRESULT SetPreviewImage(LONG width, LONG height, const void* bits)
    {
        return m_pDecoder ? m_pDecoder->SetPreviewImage(width, height, bits, 0) : E_FAIL;
    }
    // ResetIconSize, then SetIconSize of the category's size.
    void SetIconCategory(LPCWSTR category);
    // Renders the effect into the category's work bitmap; the bitmap, or NULL
    // when the decoder cannot (no decoder, no preview, the effect refused, or
    // the decoder set to another category's size).
    HBITMAP RenderThumbnail(LPCWSTR effectPath, LPCWSTR category);
    // The work bitmap of a category and its top-down pixels.
    HBITMAP GetWorkBitmap(LPCWSTR category, void** bits) const;

    // The decoder's callback: imports the effect.
    static int CALLBACK EffectFoundCallback(IEffectSource* source, void* context);

private:
    void __DeleteWorkBitmaps();

    const BOOL* m_pSilent;
    HMODULE m_hModule;
    IVantrelDecoder* m_pDecoder;
    HBITMAP m_hWork[3];
    void* m_pWorkBits[3];
    int m_nIconSize; // the category index the decoder renders, -1 = none
};
