// IM-mode drawing: the dialog's calls become the IM mode's drawing operations.
// The mode keeps the drawing state (tool, drawing flag, pen colour for stamps)
// and, while drawing is enabled, the frame's output-frame timer that feeds the
// dialog's canvas.
#pragma once

#include "Program/FreeHand/FreeHandTarget.h"

class CIM_Mode;
class CVideoEffect;

class CIMFreeHandTarget : public IFreeHandTarget
{
public:
    // mode: the current IM mode, not owned; the frame drops the target before the mode ends.
    explicit CIMFreeHandTarget(CIM_Mode* mode) : m_pMode(mode) {}
    CIMFreeHandTarget(const CIMFreeHandTarget&) = delete;
    CIMFreeHandTarget& operator=(const CIMFreeHandTarget&) = delete;

    void SetTool(int tool) override;
    HRESULT OnDown(float x, float y) override;
    HRESULT OnMove(float x, float y) override;
    HRESULT OnUp(float x, float y) override;
    void Enable(BOOL on) override;
    void SetDrawing(BOOL on) override;
    void SetPenColor(const COLORREF* colour) override;
    void SetPenWidth(float width) override;
    void SetEraserWidth(float width) override;
    void SetStampSize(float size) override;
    void SetStampImage(LPCWSTR path) override;

    // The size of the output frames the camera publishes (320 x 240 for the canvas).
    void SetOutputFrameFormat(UINT width, UINT height);

    CIM_Mode* GetMode() const { return m_pMode; }
    CVideoEffect* GetVideoEffect() const;

private:
    CIM_Mode* m_pMode;
};
