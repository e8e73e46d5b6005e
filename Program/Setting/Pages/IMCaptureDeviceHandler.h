// IM mode's cameras: the device list and the selection that the virtual camera reported.
#pragma once

#include "Program/Setting/Pages/CaptureDeviceHandler.h"

class CVideoEffect;

class CIMCaptureDeviceHandler : public CCaptureDeviceHandler
{
public:
    explicit CIMCaptureDeviceHandler(CVideoEffect* effect);

    void SelectDevice(BOOL reselect) override;
    void RefreshDevices() override;
    int GetCurrentDeviceIndex() override;
    BOOL IsIMMode() override { return TRUE; }
    const CString& GetDeviceName(int index) override;

    CVideoEffect* GetVideoEffect() const { return m_pEffect; }
    CVideoEffect* m_pEffect; // not owned
};
