// The test camera's picture and camera controls (IAMVideoProcAmp, IAMCameraControl values).
//
// Video proc amp: Brightness -64..64 (0, added to the body), Contrast 0..200 (100, percent),
// Saturation 0..200 (100), Sharpness 0..10 (5), WhiteBalance 2800..6500 step 10 (4600, auto),
// Gain 0..100 (0). Camera control: Exposure -11..-2 (-6, starts in auto; in manual mode the
// body moves by (value + 6) * 16 levels), Iris 0..10 (5, auto; manual moves the body by
// (value - 5) * 8), Zoom 100..400 step 10 (100), Focus 0..250 step 5 (0, auto).
// Saturation, sharpness, white balance, gain, zoom and focus are kept but do not change the
// picture. A property the device lacks answers E_PROP_ID_UNSUPPORTED. A device's
// ControlSettings replace a control's range and start state (and make it present).
#pragma once

#include "Platform/Com/CritSec.h"
#include "TestSupport/Core/TestCameraDevice.h"
#include "TestSupport/Core/TestPattern.h"

#include <windows.h>
#include <vector>

namespace TestCamera
{

class CCameraControls
{
public:
    enum Kind
    {
        kProcAmp,
        kCameraControl
    };

    // features: TestCamera::Feature bits choosing which properties exist; settings: ranges
    // and start states that differ from the standard ones.
    explicit CCameraControls(DWORD features, const std::vector<ControlSetting>& settings = {});

    void Reset(DWORD features, const std::vector<ControlSetting>& settings = {});

    HRESULT GetRange(Kind kind, long property, long* min, long* max, long* step, long* def, long* caps);
    HRESULT Set(Kind kind, long property, long value, long flags);
    HRESULT Get(Kind kind, long property, long* value, long* flags);

    // Some control of this kind is present (the filter then answers its interface).
    bool HasKind(Kind kind);

    // What the current values do to the picture (brightness, contrast, exposure offset).
    TestPattern::PictureControls PictureEffect();

private:
    struct Control
    {
        const wchar_t* name;
        Kind kind;
        long property;
        long min, max, step, def, caps;
        DWORD feature;   // 0: always present with the kind's interface
        bool present;
        long value;
        long flags;
    };

    Control* __Find(Kind kind, long property);

    CCritSec m_csLock;
    Control m_controls[10];
    int m_nControls;
};

} // namespace TestCamera
