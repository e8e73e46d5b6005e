// Standalone mode's cameras and microphones: listed and chosen through the engine
// wrapper, with the capture sizes of the chosen camera.
#pragma once

#include "Program/Setting/Functions/VideoSizeHandler.h"
#include "Program/Setting/Pages/CaptureDeviceHandler.h"
#include "Program/Setting/Pages/WrapperVideoCaps.h"

class CStandaloneCaptureDeviceHandler : public CCaptureDeviceHandler
{
public:
    explicit CStandaloneCaptureDeviceHandler(CFxRecWrapper* wrapper);
    ~CStandaloneCaptureDeviceHandler() override {}

    void SelectDevice(BOOL reselect) override;
    void RefreshDevices() override;
    int GetCurrentDeviceIndex() override;
    BOOL IsIMMode() override { return FALSE; }
    const CString& GetDeviceName(int index) override;

    // The first microphone named AudioDevice (ignoring case), else -1.
    int GetRegAudioDeviceIndex();
    BOOL HasAudioToSelect();
    void SelectAudioFromRegistry();
    // The engine's current microphone, -1 when none or unknown.
    int GetEngineAudioDevice();
    const CString& GetAudioName(int index) const;

    CFxRecWrapper* GetWrapper() const { return m_pWrapper; }
    CVideoSizeHandler& GetSizeHandler() { return m_sizeHandler; }

    std::vector<CString> m_audioNames;
    CFxRecWrapper* m_pWrapper; // not owned
    CWrapperVideoCaps m_caps;
    CVideoSizeHandler m_sizeHandler;
    BOOL m_bFirstAudioChoice;

private:
    CString __MonikerName(int index) const;
    void __SelectAudio(int index);
};
