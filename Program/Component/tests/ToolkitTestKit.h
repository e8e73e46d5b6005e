// What the toolkit tests share: the application services the toolkit needs
// (the root layout), a message pump, log capture, window pictures, and
// small skinned dialogs, pages and sheets that record what reaches them.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Outside/Quillon/Quillon.h"
#include "Outside/Tessary/Tessary.h"
#include "Program/Component/QBasePropertySheet.h"
#include "Program/Component/SkinDialog.h"
#include "Program/Component/tests/TestResource.h"

// The part of the application object the toolkit relies on: the root layout
// over DefaultStyle.xml of a resolution folder, made before any skinned window.
class CTestAppServices
{
public:
    explicit CTestAppServices(LPCWSTR resolution = L"1024x768");
    CTessary* GetLayoutMgr() const { return m_pLayout.get(); }
    static std::wstring SkinFolder();

private:
    std::unique_ptr<CTessary> m_pLayout;
};

// Runs the thread's messages for about ms milliseconds.
void PumpMessages(DWORD ms = 50);

// Collects the lines of the libraries' log and of the program's debug log
// (the program's log switched on in a registry sandbox while it lives).
class CLogCapture
{
public:
    CLogCapture();
    ~CLogCapture();
    bool Contains(const std::wstring& part) const;
    std::wstring All() const;
    void Clear();
    std::vector<std::wstring> m_lines;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// The window's pixels as 32-bit BGRA, top-down, from its window DC.
struct WindowPicture
{
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
};
WindowPicture CaptureWindow(HWND hWnd);
// The width x height pixels from the DC's origin, as CaptureWindow reads them (no window turned to the front).
WindowPicture CaptureDC(HDC dc, int width, int height);
bool SavePng(const WindowPicture& pic, const std::wstring& path);
bool LoadPng(const std::wstring& path, WindowPicture& out);
// Counts pixels whose channels differ by more than tolerance; false for different sizes.
bool ComparePictures(const WindowPicture& a, const WindowPicture& b, int tolerance, size_t* differing);
// The folder of the stored reference pictures in the source tree.
std::wstring ReferenceFolder();
// The w x h part of a picture from its point (x, y); the part must lie inside the picture.
WindowPicture CropPicture(const WindowPicture& full, int x, int y, int w, int h);
// Saves the picture to screenshots\name, rewrites the reference when VALDREX_UPDATE_REFERENCES is
// set, and passes when it has the reference's size and at most one pixel in offDivisor is off it.
::testing::AssertionResult MatchesReferencePicture(const WindowPicture& shot, const std::wstring& name,
                                                   size_t offDivisor = 200);
// Sends a mouse click (down and up) at a client point of a window.
void ClickAt(HWND hWnd, int x, int y);

struct RecordedMessage
{
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// A skinned dialog over skin_TestDialog.xml (or another skin) that records
// commands and the controls' notifications.
class CTestSkinDialog : public CSkinDialog
{
public:
    CTestSkinDialog(CTessary* root, LPCWSTR skin = L"skin_TestDialog.xml", CWnd* parent = NULL,
                    const RECT* view = NULL)
        : CSkinDialog(parent, 0, root, skin, view)
    {
    }
    BOOL CreateModeless() { return CDialog::Create(0, NULL); }
    CWnd* Item(UINT id) { return GetDlgItem(id); }
    CQuillon* Factory() { return m_skinLayout.m_pQuillon; }
    CTessary* Layout() { return m_skinLayout.m_pLayout; }
    // The control's rectangle in the dialog's client coordinates.
    CRect ItemRect(UINT id);
    bool Received(UINT msg, WPARAM wp) const;

    std::vector<RecordedMessage> m_received;
    int m_nOK = 0, m_nCancel = 0;

    void OnOK() override { ++m_nOK; }
    void OnCancel() override { ++m_nCancel; }

protected:
    DECLARE_MESSAGE_MAP()
    // Every command is recorded (its id), then routed as usual.
    BOOL OnCommand(WPARAM wp, LPARAM lp) override
    {
        m_received.push_back({WM_COMMAND, LOWORD(wp), lp});
        return CSkinDialog::OnCommand(wp, lp);
    }
    LRESULT OnScrollChanged(WPARAM wp, LPARAM lp)
    {
        m_received.push_back({WM_SKINSCROLLBAR_CHANGED, wp, lp});
        return 0;
    }
    LRESULT OnStaticClicked(WPARAM wp, LPARAM lp)
    {
        m_received.push_back({WM_SKINSTATIC_CLICKED, wp, lp});
        return 0;
    }
    void OnHScroll(UINT code, UINT pos, CWnd* bar)
    {
        m_received.push_back({WM_HSCROLL, MAKEWPARAM(code, pos), (LPARAM)(bar ? bar->GetSafeHwnd() : NULL)});
    }
};

class CTestPage : public CSkinPropertyPage
{
public:
    CTestPage(CTessary* root, LPCWSTR skin, IPageEventSink* sheet) : CSkinPropertyPage(0, root, skin, sheet) {}
    UINT GetDialogID() override { return 0; }
    BOOL OnNext() override
    {
        ++m_nNextAsked;
        return m_bAllowLeaveNext;
    }
    BOOL OnBack() override
    {
        ++m_nBackAsked;
        return TRUE;
    }
    int m_nNextAsked = 0, m_nBackAsked = 0;
    BOOL m_bAllowLeaveNext = TRUE;
};

// A sheet over skin_TestSheet.xml with three pages on the tab buttons.
class CTestSheet : public CQBasePropertySheet
{
public:
    CTestSheet(CTessary* root, int startPage, BOOL wizard, BOOL captioned = FALSE);
    ~CTestSheet() override;
    BOOL CreateModeless() { return CDialog::Create(0, NULL); }
    void OnFinish() override { ++m_nFinish; }
    void OnPageEvent(LPARAM lParam, int event) override
    {
        m_events.push_back({(UINT)event, 0, lParam});
        CQBasePropertySheet::OnPageEvent(lParam, event);
    }
    CTestPage* Page(int i) { return m_page[i]; }
    int m_nFinish = 0;
    std::vector<RecordedMessage> m_events;

private:
    CTestPage* m_page[3];
};
