// The engine stand-in of the wrapper's tests with what the settings pages ask of it:
// camera monikers, microphones, brightness and contrast, the mirror and the property page.
#pragma once

#include <map>

#include "Program/Core/tests/FakeEngine.h"

// Answers the settings pages' engine calls from public fields that a test fills beforehand, and
// logs the calls that would change a device so the test can check them afterwards. Cameras and
// microphones are found by their position in the lists, brightness and contrast by property 0 and
// 1. A value that is set is returned by the next read, and a failing rangeResult makes both the
// range and the value unreadable.
struct FakeProcAmp
{
    HRESULT rangeResult = S_OK;
    long min = 0, max = 255, step = 1, def = 128, caps = 2;
    long value = 128;
};

class CSettingsFakeEngine : public CFakeEngine
{
public:
    std::vector<std::wstring> monikers;     // by device index
    std::vector<std::wstring> microphones;
    int currentAudio = -1;
    std::vector<int> audioSelections;
    std::vector<std::wstring> noDSoundOnce; // names answered 0x8000000A the first time
    int audioEnumerations = 0;
    FakeProcAmp procAmp[2];
    std::vector<std::pair<long, long>> procAmpSets; // property, value
    std::vector<BOOL> mirrors;
    int propertyPages = 0;

    // The name is emptied first, so a bad index leaves an empty text and not old content. The
    // caller's buffer must hold 260 characters, and longer monikers are cut.
    HRESULT STDMETHODCALLTYPE GetDeviceMonikerName(int index, WCHAR* name) override
    {
        name[0] = 0;
        if (index < 0 || index >= (int)monikers.size())
            return E_FAIL;
        lstrcpynW(name, monikers[index].c_str(), 260);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumAudioDevice() override
    {
        ++audioEnumerations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAudioDeviceCount(int* count) override
    {
        *count = (int)microphones.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAudioDeviceName(int index, WCHAR* name) override
    {
        if (index < 0 || index >= (int)microphones.size())
            return E_FAIL;
        // A listed name fails once and is taken off the list, so asking again succeeds. Erasing
        // inside the loop is possible because the function returns before the iterator is used
        // again.
        for (auto it = noDSoundOnce.begin(); it != noDSoundOnce.end(); ++it)
            if (*it == microphones[index])
            {
                noDSoundOnce.erase(it);
                return FXR_E_NO_DSOUND_ENTRY;
            }
        lstrcpynW(name, microphones[index].c_str(), FXR_AUDIO_NAME_CHARS);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentAudioDevice(int* index) override
    {
        *index = currentAudio;
        return S_OK;
    }
    // Takes any index without comparing it with the microphones, so the log shows exactly what the
    // caller asked for.
    HRESULT STDMETHODCALLTYPE SelectAudioDevice(int index) override
    {
        audioSelections.push_back(index);
        currentAudio = index;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVideoProcAmpRange(long property, long* min, long* max, long* step, long* def,
                                                   long* flags) override
    {
        if (property < 0 || property > 1)
            return E_INVALIDARG;
        const FakeProcAmp& p = procAmp[property];
        // On failure the output values are left untouched, so callers must look at the result
        // first.
        if (FAILED(p.rangeResult))
            return p.rangeResult;
        *min = p.min;
        *max = p.max;
        *step = p.step;
        *def = p.def;
        *flags = p.caps;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVideoProcAmp(long property, long* value, long* flags) override
    {
        if (property < 0 || property > 1 || FAILED(procAmp[property].rangeResult))
            return E_FAIL;
        *value = procAmp[property].value;
        *flags = 2;
        return S_OK;
    }
    // Neither the range nor the step is checked, so a value outside them shows up in the log as it
    // was sent. The flags are ignored.
    HRESULT STDMETHODCALLTYPE SetVideoProcAmp(long property, long value, long) override
    {
        if (property < 0 || property > 1)
            return E_INVALIDARG;
        procAmpSets.push_back({property, value});
        procAmp[property].value = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMirrorImage(BOOL mirror) override
    {
        // The log is the only record of the mirror: its last entry is the current state, and it is
        // empty until the first call.
        mirrors.push_back(mirror);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowDevicePropertyPageEx(HWND, BOOL) override
    {
        ++propertyPages;
        return S_OK;
    }
};
