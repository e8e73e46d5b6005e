// The Enhance page's live camera properties (brightness, contrast, mirror) in one mode,
// with the positions from before the first change so that Cancel can undo them.
#pragma once

#include <windows.h>

#include <optional>

class CEnhanceHandler
{
public:
    CEnhanceHandler() : m_nBrightness(-1), m_nContrast(-1), m_nBrightnessStep(0), m_nContrastStep(0) {}
    virtual ~CEnhanceHandler() {}
    CEnhanceHandler(const CEnhanceHandler&) = delete;
    CEnhanceHandler& operator=(const CEnhanceHandler&) = delete;

    virtual void SetBrightness(int pos) = 0;
    virtual void SetContrast(int pos) = 0;
    virtual void ShowPropertyPage(HWND owner) = 0;
    virtual BOOL IsIMMode() = 0;
    virtual void SetMirror(BOOL mirror) = 0;
    // Brings the stored values onto the camera (standalone) or asks for the device
    // record (IM, sent to the window given).
    virtual void Apply(HWND argument) = 0;
    virtual int GetBrightnessStep() { return m_nBrightnessStep; }
    virtual int GetContrastStep() { return m_nContrastStep; }

    // The saved positions are forgotten: the current values are the new starting point.
    void DiscardSaved()
    {
        m_savedBrightness.reset();
        m_savedContrast.reset();
    }

    std::optional<int> m_savedBrightness;
    std::optional<int> m_savedContrast;
    int m_nBrightness;
    int m_nContrast;
    int m_nBrightnessStep;
    int m_nContrastStep;
};

// Video processing amplifier ids and flags.
enum
{
    PROCAMP_BRIGHTNESS = 0,
    PROCAMP_CONTRAST = 1,
    PROCAMP_FLAGS_AUTO = 1,
    PROCAMP_FLAGS_MANUAL = 2,
};
