/*
 * Translates between slider positions and the camera's own brightness and contrast units, where a
 * unit value is the position times the property's step. __Range fetches the step and must succeed
 * before __Set can do anything, since a step of 0 makes __Set return early. Apply puts stored
 * values back on the camera, fetching the steps itself first.
 */
#include "Program/Setting/Pages/StandaloneEnhanceHandler.h"

#include "Program/Common/Preference.h"

// On failure *value is left untouched, so callers have to initialise it.
HRESULT CStandaloneEnhanceHandler::GetValue(int property, int* value)
{
    IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
    if (!engine)
        return E_FAIL;
    long v = 0, flags = 0;
    HRESULT hr = engine->GetVideoProcAmp(property, &v, &flags);
    if (SUCCEEDED(hr))
        *value = (int)v;
    return hr;
}

// Any property other than brightness is handled as contrast.
void CStandaloneEnhanceHandler::__Set(int property, int pos)
{
    IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
    if (!engine)
        return;
    BOOL brightness = property == PROCAMP_BRIGHTNESS;
    int step = brightness ? m_nBrightnessStep : m_nContrastStep;
    std::optional<int>& saved = brightness ? m_savedBrightness : m_savedContrast;
    int& current = brightness ? m_nBrightness : m_nContrast;
    // A property without a step has no positions to set.
    if (step == 0)
        return;
    int value = 0;
    if (SUCCEEDED(GetValue(property, &value)))
    {
        // With step 10 and a camera value of 50, the position read is 5. It goes into saved only
        // if that is empty, so repeated moves of the slider keep the first reading. A failed read
        // does not stop the new value from being sent.
        current = value / step;
        if (!saved)
            saved = current;
    }
    engine->SetVideoProcAmp(property, pos * step, PROCAMP_FLAGS_MANUAL);
}

HRESULT CStandaloneEnhanceHandler::__Range(int property, int* min, int* max)
{
    IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
    if (!engine)
        return E_FAIL;
    long lo = 0, hi = 0, step = 0, def = 0, caps = 0;
    HRESULT hr = engine->GetVideoProcAmpRange(property, &lo, &hi, &step, &def, &caps);
    if (FAILED(hr))
        return hr;
    (property == PROCAMP_BRIGHTNESS ? m_nBrightnessStep : m_nContrastStep) = (int)step;
    // A range of -64 to 64 with step 16 becomes -4 to 4. With step 0 the limits are returned
    // undivided, which also avoids a division by zero.
    if (step != 0)
    {
        lo /= step;
        hi /= step;
    }
    if (min)
        *min = (int)lo;
    if (max)
        *max = (int)hi;
    return hr;
}

void CStandaloneEnhanceHandler::ShowPropertyPage(HWND owner)
{
    if (m_pWrapper && m_pWrapper->GetPropertyProxy())
        m_pWrapper->GetPropertyProxy()->ShowDevicePropertyPageEx(owner, TRUE);
}

void CStandaloneEnhanceHandler::SetMirror(BOOL mirror)
{
    if (m_pWrapper && m_pWrapper->GetPropertyProxy())
        m_pWrapper->GetPropertyProxy()->SetMirrorImage(mirror);
}

void CStandaloneEnhanceHandler::Apply(HWND)
{
    if (!m_pWrapper || m_pWrapper->GetCurrentDeviceIndex() == -1)
        return;
    CString moniker, stored;
    if (FAILED(m_pWrapper->GetDeviceMonikerName(m_pWrapper->GetCurrentDeviceIndex(), moniker)))
        return;
    GetCaptureDeviceMonikerName(stored);
    // Stored values belong to one camera, so they are applied only if the current camera's moniker
    // matches the stored one, ignoring case.
    if (moniker.IsEmpty() || moniker.CompareNoCase(stored) != 0)
        return;
    // Called only to load the two steps, which the divisions and __Set below depend on.
    GetBrightnessRange(NULL, NULL);
    GetContrastRange(NULL, NULL);
    CString backup;
    // A value that was never stored is left as the camera has it.
    if (m_nBrightnessStep != 0 && !GetBackupBrightnessValue(backup) && !backup.IsEmpty())
    {
        // The stored text is in camera units and the division drops the remainder: "128" with step
        // 10 gives position 12, and 120 is sent.
        int pos = _wtoi(backup) / m_nBrightnessStep;
        SetBrightness(pos);
        m_nBrightness = pos;
    }
    if (m_nContrastStep != 0 && !GetBackupContrastValue(backup) && !backup.IsEmpty())
    {
        int pos = _wtoi(backup) / m_nContrastStep;
        SetContrast(pos);
        m_nContrast = pos;
    }
    // Has to follow both setters, because each of them can fill an empty saved position with the
    // value found before the restore.
    DiscardSaved();
}
