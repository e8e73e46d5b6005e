// IM-mode drawing: every call becomes a request of the virtual camera through
// the IM mode's channel client. The target keeps the IM drawing state (tool,
// drawing flag, pen colour for stamps) and, while enabled, the frame's
// output-frame timer that feeds the dialog's canvas.
#pragma once

#include "Program/FreeHand/FreeHandTarget.h"

class CVideoEffect;

class CIMFreeHandTarget : public IFreeHandTarget
{
public:
    enum { kOutputFrameTimer = 10, kOutputFramePeriodMs = 100 };

    // effect: the IM mode's client, not owned; timerWindow: the window whose
    // timer 10 reads an output frame every 100 ms while drawing is enabled.
    CIMFreeHandTarget(CVideoEffect* effect, HWND timerWindow);
    ~CIMFreeHandTarget() override;
    CIMFreeHandTarget(const CIMFreeHandTarget&) = delete;
    CIMFreeHandTarget& operator=(const CIMFreeHandTarget&) = delete;

    void SetTool(int tool) override { m_nTool = tool; }
    HRESULT OnDown(float x, float y) override;
    HRESULT OnMove(float x, float y) override;
    HRESULT OnUp(float x, float y) override;
    void Enable(BOOL on) override;
    void SetDrawing(BOOL on) override { m_bDrawing = on; }
    void SetPenColor(const COLORREF* colour) override;
    void SetPenWidth(float width) override;
    void SetEraserWidth(float width) override;
    void SetStampSize(float size) override;
    void SetStampImage(LPCWSTR path) override;

    // The size of the output frames the camera publishes (320 x 240 for the canvas).
    void SetOutputFrameFormat(UINT width, UINT height);

    CVideoEffect* GetVideoEffect() const { return m_pVideoEffect; }
    int GetTool() const { return m_nTool; }
    BOOL IsDrawing() const { return m_bDrawing; }
    DWORD GetPenArgb() const { return m_dwPenColor; }
    BOOL HasTimer() const { return m_nTimer != 0; }

private:
    HRESULT __SendPoint(int request, float x, float y, BOOL sync);

    CVideoEffect* m_pVideoEffect;
    HWND m_hTimerWindow;
    UINT_PTR m_nTimer;
    int m_nTool;
    BOOL m_bDrawing;
    DWORD m_dwPenColor; // ARGB, opaque
};
