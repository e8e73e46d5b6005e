// IM mode's camera properties as requests to the virtual camera; the ranges come back
// to the Enhance page as WM_COPYDATA replies.
#pragma once

#include "Program/Setting/Pages/EnhanceHandler.h"

class CVideoEffect;

class CIMEnhanceHandler : public CEnhanceHandler
{
public:
    explicit CIMEnhanceHandler(CVideoEffect* effect) : m_pEffect(effect) {}

    void SetBrightness(int pos) override { __SetProperty(PROCAMP_BRIGHTNESS, pos * m_nBrightnessStep); }
    void SetContrast(int pos) override { __SetProperty(PROCAMP_CONTRAST, pos * m_nContrastStep); }
    void ShowPropertyPage(HWND owner) override;
    BOOL IsIMMode() override { return TRUE; }
    void SetMirror(BOOL mirror) override;
    void Apply(HWND deviceInfoWindow) override;
    // The stored brightness and contrast sent to the virtual camera again.
    void RestoreBackupProperties();
    // Asks for the brightness and contrast ranges, answered to replyWindow.
    void RequestRanges(HWND replyWindow);

    CVideoEffect* m_pEffect; // not owned

private:
    void __SetProperty(int property, int value);
};
