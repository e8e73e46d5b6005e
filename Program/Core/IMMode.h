// The IM mode object: made with the frame and its layout, initialised with the
// rendezvous file of the virtual camera that a messenger opened. Until the
// channel client exists the mode only checks that the rendezvous file is there
// and answers every request as a camera without devices.
#pragma once

#include <windows.h>

class CMainFrame;
class CTessary;

// The client of the virtual camera's effect commands.
class CVideoEffect
{
public:
    virtual ~CVideoEffect() {}
};

class CIM_Mode
{
public:
    CIM_Mode(CMainFrame* frame, CTessary* layout);
    virtual ~CIM_Mode();
    CIM_Mode(const CIM_Mode&) = delete;
    CIM_Mode& operator=(const CIM_Mode&) = delete;

    // Opens the channels named by the rendezvous file and registers the main
    // window with the virtual camera; FALSE when that fails.
    virtual BOOL Initialize(LPCWSTR infoPath, CMainFrame* frame);
    CVideoEffect* GetVideoEffect() const { return m_pVideoEffect; }

    // Clears every effect in the virtual camera and drains the request queue.
    virtual void Stop() {}
    virtual void ClearAllEffects(int) {}
    virtual void StopAvatar() {}
    virtual void EnableFileSharing(BOOL) {}
    virtual void ClearDrawing() {}
    virtual void EnableFreeHand(BOOL) {}
    virtual void HandleDeviceChange() {}
    virtual int GetSelectedDeviceIndex() const { return -1; }
    virtual void SelectCaptureDevice(int) {}
    virtual void ReadSnapshotImage() {}
    virtual void ReadOutputFrame() {}
    virtual void OnTimer(UINT_PTR) {}
    // The picture the virtual camera shows in place of the camera.
    virtual void SendFileSharingImage(LPCWSTR) {}

    CMainFrame* m_pFrame;
    CTessary* m_pLayout;
    CVideoEffect* m_pVideoEffect; // owned
};
