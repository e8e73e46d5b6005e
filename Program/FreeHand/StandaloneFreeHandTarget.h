// Standalone drawing: the engine wrapper's free-hand operations and the
// engine's drawer facade.
#pragma once

#include "Program/FreeHand/FreeHandTarget.h"

class CFxRecWrapper;

class CStandaloneFreeHandTarget : public IFreeHandTarget
{
public:
    // wrapper: not owned; it outlives the target.
    explicit CStandaloneFreeHandTarget(CFxRecWrapper* wrapper) : m_pWrapper(wrapper) {}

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

    CFxRecWrapper* GetWrapper() const { return m_pWrapper; }

private:
    CFxRecWrapper* m_pWrapper;
};
