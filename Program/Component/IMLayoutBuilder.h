// The four IM layouts: two or three rows of effects, each with or without
// extra scroll space. A scroll variant differs from its twin only in window
// size, region and layout kind.
#pragma once

#include "Program/Component/LayoutBuilder.h"

// The shared half of the IM layouts. It stays abstract, because ApplyWindowRegion and the three
// getters are left to the concrete layouts.
class CIMLayoutBuilder : public CLayoutBuilder
{
public:
    CIMLayoutBuilder(CMainFrame* frame, CTessary* layout, BOOL threeRows) : CLayoutBuilder(frame, layout),
        m_bThreeRows(threeRows) {}

    BOOL InitMode(LPCWSTR infoPath) override;
    void SetFilterMode() override;
    void SetupLists() override;
    void PlaceControls() override;
    void PlaceWindow(const RECT* rect) override;

protected:
    void __FinishWindow();
    // Fixed by the constructor of the concrete layout: FALSE for the two-row pair, TRUE for the
    // three-row pair.
    BOOL m_bThreeRows;
};

class CIMLayout2Row : public CIMLayoutBuilder
{
public:
    CIMLayout2Row(CMainFrame* frame, CTessary* layout) : CIMLayoutBuilder(frame, layout, FALSE) {}
    void ApplyWindowRegion() override;
    // The two-row layouts replace the shared PlaceWindow. CIMLayout2RowScroll inherits this
    // version, while the three-row layouts keep the one of CIMLayoutBuilder.
    void PlaceWindow(const RECT* rect) override;
    int GetModeNumber() const override { return 0; }
    SIZE GetWindowSize() const override { return {323, 638}; }
    int GetLayoutKind() const override { return 0; }
};

class CIMLayout3Row : public CIMLayoutBuilder
{
public:
    CIMLayout3Row(CMainFrame* frame, CTessary* layout) : CIMLayoutBuilder(frame, layout, TRUE) {}
    void ApplyWindowRegion() override;
    int GetModeNumber() const override { return 1; }
    SIZE GetWindowSize() const override { return {262, 588}; }
    // Mode number and layout kind are separate numberings: this layout is mode 1 but kind 2, and
    // CIMLayout2RowScroll is mode 2 but kind 1. __SizeWindow stores the kind as the frame's view
    // index, so the two must not be swapped.
    int GetLayoutKind() const override { return 2; }
};

class CIMLayout2RowScroll : public CIMLayout2Row
{
public:
    CIMLayout2RowScroll(CMainFrame* frame, CTessary* layout) : CIMLayout2Row(frame, layout) {}
    void ApplyWindowRegion() override;
    int GetModeNumber() const override { return 2; }
    // Same width as the two-row twin and 60 taller (698 against 638).
    SIZE GetWindowSize() const override { return {323, 698}; }
    int GetLayoutKind() const override { return 1; }
};

class CIMLayout3RowScroll : public CIMLayout3Row
{
public:
    CIMLayout3RowScroll(CMainFrame* frame, CTessary* layout) : CIMLayout3Row(frame, layout) {}
    void ApplyWindowRegion() override;
    int GetModeNumber() const override { return 3; }
    // 48 taller than the three-row twin (636 against 588), at the same width.
    SIZE GetWindowSize() const override { return {262, 636}; }
    int GetLayoutKind() const override { return 3; }
};
