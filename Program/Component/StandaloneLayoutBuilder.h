// The two standalone layouts: a 320x240 or a 640x480 preview beside the
// effect lists, with the media browser below.
#pragma once

#include "Program/Component/LayoutBuilder.h"

class CStandaloneLayoutBuilder : public CLayoutBuilder
{
public:
    // nnn: "320x240" or "640x480", the part of the tags that names the layout.
    CStandaloneLayoutBuilder(CMainFrame* frame, CTessary* layout, LPCWSTR nnn)
        : CLayoutBuilder(frame, layout), m_strNNN(nnn) {}

    BOOL InitMode(LPCWSTR infoPath) override;
    void SetFilterMode() override;
    void PlaceControls() override;
    void PlaceWindow(const RECT* rect) override;

protected:
    // "IDR_" + prefix + NNN + suffix.
    CString __Tag(LPCWSTR prefix, LPCWSTR suffix) const;
    void __FinishWindow();
    CString m_strNNN;
};

class CStandaloneLayout320x240 : public CStandaloneLayoutBuilder
{
public:
    CStandaloneLayout320x240(CMainFrame* frame, CTessary* layout)
        : CStandaloneLayoutBuilder(frame, layout, L"320x240") {}
    void ApplyWindowRegion() override;
    void SetupLists() override;
    int GetModeNumber() const override { return 4; }
    SIZE GetWindowSize() const override { return {800, 545}; }
    int GetLayoutKind() const override { return 4; }
};

class CStandaloneLayout640x480 : public CStandaloneLayoutBuilder
{
public:
    CStandaloneLayout640x480(CMainFrame* frame, CTessary* layout)
        : CStandaloneLayoutBuilder(frame, layout, L"640x480") {}
    void ApplyWindowRegion() override;
    void SetupLists() override;
    void PlaceWindow(const RECT* rect) override;
    int GetModeNumber() const override { return 5; }
    SIZE GetWindowSize() const override { return {1024, 736}; }
    // 6 when the camera supports MJPEG (the browser then has the wider room).
    int GetLayoutKind() const override;
};
