// The mode in which a messenger has opened the virtual camera: the program
// only steers that camera, and every operation becomes a request that
// CVideoEffect sends over the camera's channels.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Program/Core/ModeBase.h"
#include "Program/FreeHand/FreeHandTarget.h"

class CMainFrame;
class CTessary;
class CVideoEffect;

class CIM_Mode : public CModeBase
{
public:
    // The drawing tools the drawing target chooses.
    enum
    {
        TOOL_PEN = 0,
        TOOL_STAMP = 1,
        TOOL_ERASER = 2,
    };

    CIM_Mode(CMainFrame* frame, CTessary* layout);
    ~CIM_Mode() override;

    // Reads the rendezvous file, opens the channels, sends the first requests and tells the
    // camera the main window's class; FALSE when the channels cannot be reached.
    BOOL Initialize(LPCWSTR infoFilePath, CMainFrame* frame);
    // Removes every effect, then gives the queue up to 1000 ms and stops the channel threads.
    void Stop();

    void ApplyEffect(CString* path, int option, int kind) override;
    // -1: every kind.
    void ClearAllEffects(int kind);
    void StartAvatar(CString* path);
    void StopAvatar();
    void SetTrackerFlag(int value);
    void SetSnapshotFormat(UINT width, UINT height);
    void SetOutputFrameFormat(UINT width, UINT height);
    void ReadSnapshotImage();
    void ReadOutputFrame();
    // request: the NUL-terminated path the camera writes the picture to. Returns 0.
    int Snapshot(const void* request);

    void HandleDeviceChange();
    void SyncCaptureDeviceIndex(int index);
    int GetSelectedDeviceIndex() const;
    void SelectCaptureDevice();

    void EnableFileSharing(BOOL on);
    void SetFileSharingMode(int mode);
    // request: a CString with the picture's path.
    void SendFileSharingImage(const void* request);
    void SetStandaloneApp(CString* windowClass, CString* title);

    void EnableFreeHand(BOOL on);
    void ClearDrawing();
    void SetPenColor(const COLORREF* colour);
    void SetPenWidth(float width);
    void SetEraserWidth(float width);
    void SetStampSize(float size);
    void SetStampImage(LPCWSTR path);
    // Strokes in fractions of the canvas; E_FAIL while drawing is off or for a tool without that stroke.
    HRESULT OnDrawDown(float x, float y);
    HRESULT OnDrawMove(float x, float y);
    HRESULT OnDrawUp(float x, float y);

    CVideoEffect* GetVideoEffect() const { return m_pVideoEffect; }

    CVideoEffect* m_pVideoEffect; // owned
    UINT_PTR m_nFreeHandTimer;    // the frame's timer 10 while drawing is enabled
    int m_nDrawingTool;           // written by the drawing target
    BOOL m_bDrawingOn;            // written by the drawing target
    DWORD m_dwPenColor;           // ARGB, always opaque

private:
    void __Send(int request, const void* data);
    void __SendPath(int request, LPCWSTR path);
    void __SendPoint(int request, float x, float y);
};
