/*
 * Holds the test camera's adjustable properties in one fixed table and answers range, read and
 * write requests on them. Reset fills the table, hiding rows whose feature bit is off and
 * overlaying per-device settings; later calls find a row by kind and property id through __Find,
 * which treats a hidden row as missing. PictureEffect condenses the current values into the
 * adjustments for the generated picture. One lock guards the table, so a value and its mode flag
 * are always read as a pair from the same Set.
 */
#include "TestSupport/TestCamera/CameraControls.h"

#include "TestSupport/Core/TestCameraDevice.h"

#include <strmif.h>
#include <vfwmsgs.h>

namespace TestCamera
{

namespace
{

// The proc amp flags have the same values as these camera control flags (auto 1, manual 2), so one
// pair serves both kinds.
const long kAuto = CameraControl_Flags_Auto;
const long kManual = CameraControl_Flags_Manual;

} // namespace

CCameraControls::CCameraControls(DWORD features, const std::vector<ControlSetting>& settings) : m_nControls(0)
{
    Reset(features, settings);
}

void CCameraControls::Reset(DWORD features, const std::vector<ControlSetting>& settings)
{
    CAutoLock lock(&m_csLock);
    // Columns follow the field order of Control. The last three (present, value, flags) are
    // fillers that the loop below overwrites.
    const Control table[] = {
        {L"Brightness", kProcAmp, VideoProcAmp_Brightness, -64, 64, 1, 0, kManual, kFeatureProcAmp, false, 0, 0},
        {L"Contrast", kProcAmp, VideoProcAmp_Contrast, 0, 200, 1, 100, kManual, kFeatureProcAmp, false, 0, 0},
        {L"Saturation", kProcAmp, VideoProcAmp_Saturation, 0, 200, 1, 100, kManual, kFeatureProcAmp, false, 0, 0},
        {L"Sharpness", kProcAmp, VideoProcAmp_Sharpness, 0, 10, 1, 5, kManual, kFeatureProcAmp, false, 0, 0},
        {L"WhiteBalance", kProcAmp, VideoProcAmp_WhiteBalance, 2800, 6500, 10, 4600, kAuto | kManual, kFeatureProcAmp, false, 0, 0},
        {L"Gain", kProcAmp, VideoProcAmp_Gain, 0, 100, 1, 0, kManual, kFeatureProcAmp, false, 0, 0},
        {L"Exposure", kCameraControl, CameraControl_Exposure, -11, -2, 1, -6, kAuto | kManual, kFeatureExposure, false, 0, 0},
        {L"Iris", kCameraControl, CameraControl_Iris, 0, 10, 1, 5, kAuto | kManual, kFeatureIris, false, 0, 0},
        {L"Zoom", kCameraControl, CameraControl_Zoom, 100, 400, 10, 100, kManual, kFeatureZoomFocus, false, 0, 0},
        {L"Focus", kCameraControl, CameraControl_Focus, 0, 250, 5, 0, kAuto | kManual, kFeatureZoomFocus, false, 0, 0},
    };
    // The loop writes m_controls without a bounds check, so a row added here without a larger
    // array must fail to compile.
    static_assert(sizeof(table) / sizeof(table[0]) == sizeof(m_controls) / sizeof(m_controls[0]),
                  "one slot per control");
    m_nControls = 0;
    for (const Control& c : table)
    {
        Control x = c;
        x.present = (features & c.feature) != 0;
        x.value = c.def;
        // A control that can run in auto starts in auto: WhiteBalance starts as 4600/auto,
        // Brightness as 0/manual.
        x.flags = (c.caps & kAuto) ? kAuto : kManual;
        for (const ControlSetting& setting : settings)
        {
            // Names match regardless of case. The loop does not stop at a match, so the last of
            // several settings for one control wins; a name with no row has no effect.
            if (_wcsicmp(setting.name.c_str(), c.name) != 0)
                continue;
            x.present = true;
            x.min = setting.min;
            x.max = setting.max;
            x.step = setting.step;
            x.def = setting.def;
            x.caps = setting.caps;
            x.value = setting.value;
            x.flags = setting.flags;
        }
        m_controls[m_nControls++] = x;
    }
}

// Takes no lock itself: callers hold m_csLock for as long as they use the returned pointer, which
// points into the table.
CCameraControls::Control* CCameraControls::__Find(Kind kind, long property)
{
    for (int i = 0; i < m_nControls; ++i)
        if (m_controls[i].kind == kind && m_controls[i].property == property && m_controls[i].present)
            return &m_controls[i];
    return nullptr;
}

bool CCameraControls::HasKind(Kind kind)
{
    CAutoLock lock(&m_csLock);
    for (int i = 0; i < m_nControls; ++i)
        if (m_controls[i].kind == kind && m_controls[i].present)
            return true;
    return false;
}

HRESULT CCameraControls::GetRange(Kind kind, long property, long* min, long* max, long* step, long* def,
                                  long* caps)
{
    if (!min || !max || !step || !def || !caps)
        return E_POINTER;
    CAutoLock lock(&m_csLock);
    Control* c = __Find(kind, property);
    if (!c)
        return E_PROP_ID_UNSUPPORTED;
    *min = c->min;
    *max = c->max;
    *step = c->step;
    *def = c->def;
    *caps = c->caps;
    return S_OK;
}

HRESULT CCameraControls::Set(Kind kind, long property, long value, long flags)
{
    CAutoLock lock(&m_csLock);
    Control* c = __Find(kind, property);
    if (!c)
        return E_PROP_ID_UNSUPPORTED;
    // Exactly one mode is allowed. Auto and manual combined fail even where caps holds both, and
    // auto alone fails for Brightness, whose standard caps are manual only.
    if ((flags != kAuto && flags != kManual) || !(flags & c->caps))
        return E_INVALIDARG;
    // Steps count from min, not from zero. For WhiteBalance (2800, step 10) 4610 passes, but 4605
    // leaves 1805 % 10 = 5 and is refused. The check applies in auto mode too.
    if (value < c->min || value > c->max || (value - c->min) % c->step != 0)
        return E_INVALIDARG;
    c->value = value;
    c->flags = flags;
    return S_OK;
}

HRESULT CCameraControls::Get(Kind kind, long property, long* value, long* flags)
{
    if (!value || !flags)
        return E_POINTER;
    CAutoLock lock(&m_csLock);
    Control* c = __Find(kind, property);
    if (!c)
        return E_PROP_ID_UNSUPPORTED;
    *value = c->value;
    *flags = c->flags;
    return S_OK;
}

TestPattern::PictureControls CCameraControls::PictureEffect()
{
    CAutoLock lock(&m_csLock);
    TestPattern::PictureControls pc;
    // An absent control leaves the PictureControls default in place.
    if (Control* c = __Find(kProcAmp, VideoProcAmp_Brightness))
        pc.brightness = c->value;
    if (Control* c = __Find(kProcAmp, VideoProcAmp_Contrast))
        pc.contrast = c->value;
    // In auto mode the stored value has no effect on the picture. In manual mode the distance from
    // the default counts, so a device setting that moves def also moves the neutral point.
    if (Control* c = __Find(kCameraControl, CameraControl_Exposure))
        if (c->flags == kManual)
            pc.exposureOffset += (c->value - c->def) * 16;
    // Adds to the exposure part instead of replacing it: with standard defaults, manual exposure
    // -4 gives 2 * 16 = 32, manual iris 7 gives 2 * 8 = 16, together 48.
    if (Control* c = __Find(kCameraControl, CameraControl_Iris))
        if (c->flags == kManual)
            pc.exposureOffset += (c->value - c->def) * 8;
    return pc;
}

} // namespace TestCamera
