// Standalone mode's camera properties through the engine wrapper.
#pragma once

#include "Program/Core/FxRecWrapper.h"
#include "Program/Setting/Pages/EnhanceHandler.h"

class CStandaloneEnhanceHandler : public CEnhanceHandler
{
public:
    explicit CStandaloneEnhanceHandler(CFxRecWrapper* wrapper) : m_pWrapper(wrapper) {}

    void SetBrightness(int pos) override { __Set(PROCAMP_BRIGHTNESS, pos); }
    void SetContrast(int pos) override { __Set(PROCAMP_CONTRAST, pos); }
    void ShowPropertyPage(HWND owner) override;
    BOOL IsIMMode() override { return FALSE; }
    void SetMirror(BOOL mirror) override;
    void Apply(HWND) override;

    // The engine's range in slider positions (min and max divided by the step, unless
    // it is 0); the step is kept.
    HRESULT GetBrightnessRange(int* min, int* max) { return __Range(PROCAMP_BRIGHTNESS, min, max); }
    HRESULT GetContrastRange(int* min, int* max) { return __Range(PROCAMP_CONTRAST, min, max); }
    // The property's value, S_OK when the engine gave one.
    HRESULT GetValue(int property, int* value);

    CFxRecWrapper* m_pWrapper; // not owned

private:
    void __Set(int property, int pos);
    HRESULT __Range(int property, int* min, int* max);
};
