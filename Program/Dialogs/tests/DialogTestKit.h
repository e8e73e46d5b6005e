// What the dialog tests share: the shipped resource texts and skins, a modal
// dialog driven by a script that runs once it is shown, recordings made by the
// real engine on a test camera of the test's own, and ffprobe on outputs.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Program/Library/FileItem.h"
#include "Program/Library/MediaCollection.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "Tapewell/RecordProfile.h"

class CConverterDlg;
class CFxRecWrapper;

// The shipped resource DLL as the texts' module while the object lives.
class CResourceTexts
{
public:
    CResourceTexts();
    ~CResourceTexts();
    bool Loaded() const { return m_hModule != NULL; }

private:
    HMODULE m_hModule;
    HINSTANCE m_hOld;
};

// Runs its script once the dialog is shown (from the dialog's own modal loop).
template <class TDialog>
class CScripted : public TDialog
{
public:
    template <class... A>
    explicit CScripted(A&&... args) : TDialog(std::forward<A>(args)...)
    {
    }
    std::function<void(CScripted*)> script;

    BOOL OnInitDialog() override
    {
        BOOL r = TDialog::OnInitDialog();
        ::PostMessageW(this->m_hWnd, kRunScript, 0, 0);
        return r;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == kRunScript)
        {
            if (script)
                script(this);
            return 0;
        }
        return TDialog::WindowProc(msg, wp, lp);
    }
    static const UINT kRunScript = WM_APP + 0x177;
};

// A hidden window of the test's thread that hands its messages to onMessage (TRUE: handled).
class CMessageWindow
{
public:
    CMessageWindow();
    ~CMessageWindow();
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;
    HWND Hwnd() const { return m_hWnd; }
    std::function<BOOL(UINT, WPARAM, LPARAM)> onMessage;

private:
    static LRESULT CALLBACK __Proc(HWND, UINT, WPARAM, LPARAM);
    HWND m_hWnd;
};

// What the tests read of a dialog's controls.
template <class TDialog>
class CInspected : public TDialog
{
public:
    template <class... A>
    explicit CInspected(A&&... args) : TDialog(std::forward<A>(args)...)
    {
    }
    CString Text(UINT id)
    {
        CString s;
        if (CWnd* w = this->GetDlgItem(id))
            w->GetWindowText(s);
        return s;
    }
    bool Visible(UINT id)
    {
        CWnd* w = this->GetDlgItem(id);
        return w && w->IsWindowVisible();
    }
    void Command(UINT id) { ::SendMessageW(this->m_hWnd, WM_COMMAND, id, 0); }
};

// A media collection of file items (owned), in the order given.
class CTestCollection : public IMediaCollection
{
public:
    CTestCollection() {}
    explicit CTestCollection(std::initializer_list<std::wstring> files)
    {
        for (const std::wstring& f : files)
            items.push_back(new CFileItem(f.c_str()));
    }
    ~CTestCollection() override
    {
        for (CFileItem* i : items)
            delete i;
    }
    CTestCollection(const CTestCollection&) = delete;
    CTestCollection& operator=(const CTestCollection&) = delete;
    CLibItem* GetAt(int index) override { return index >= 0 && index < (int)items.size() ? items[index] : nullptr; }
    CLibItem* ItemAt(int index) override { return GetAt(index); }
    int GetCount() override { return (int)items.size(); }
    std::vector<CFileItem*> items;
};

// Pumps messages until done() or ms pass; the result of done().
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 10000);

// A folder of the test's own in the temporary folder (process id in the name), removed with its files.
class CTestFolder
{
public:
    explicit CTestFolder(LPCWSTR name);
    ~CTestFolder();
    std::wstring File(LPCWSTR name) const { return m_path + name; }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// An AVI recording's profile (video and PCM audio in AVI, width x height asked for).
RecordProfile AviProfile(const std::wstring& path, int width = 320, int height = 240);

// The engine on a test camera (320 x 240 RGB24, no microphone): records AVI files.
class CEngineRig
{
public:
    CEngineRig();
    ~CEngineRig();
    // An empty string when the rig stands; else why not.
    std::string Problem() const { return m_problem; }
    // Records about ms milliseconds of AVI video into path, width x height asked for.
    ::testing::AssertionResult RecordAvi(const std::wstring& path, DWORD ms, int width = 320, int height = 240);
    // The camera's capture format of width x height for what follows; false when it has none.
    bool SelectCaptureSize(int width, int height);
    CFxRecWrapper* Wrapper() const { return m_pWrapper.get(); }
    HWND Owner() const { return m_hOwner; }
    // Forwards the engine's conversion notices to this window's handler.
    std::function<void(UINT, WPARAM)> onNotice;
    // The notices to the converter dialog while it is a window, as the frame forwards them.
    void ForwardNotices(CConverterDlg* dlg);

private:
    struct Camera;
    std::unique_ptr<Camera> m_pCamera;
    CMessageWindow m_owner;
    HWND m_hOwner;
    std::unique_ptr<CFxRecWrapper> m_pWrapper;
    std::string m_problem;
};

// What ffprobe says of a file's first video stream (the host's ffprobe, run from the prefix).
struct ProbeResult
{
    bool ok = false;
    std::string codec;
    int width = 0, height = 0;
    long frames = -1;
    double duration = -1;
    bool hasAudio = false;
    std::string raw;
};
ProbeResult ProbeFile(const std::wstring& path);

// Removes a value under the product key (the caller's guard puts it back).
void DeleteProductValue(LPCWSTR name);

// A picture file of w x h filled with color (saved through GDI+ by extension).
bool WriteSolidPicture(const std::wstring& path, int w, int h, COLORREF color);
// A frame of the AVI file, read by the system's AVI library, as a top-down picture (empty past the end).
WindowPicture AviFrame(const std::wstring& path, LONG index);
// The mean colour of a rectangle of a captured window picture.
COLORREF MeanColor(const WindowPicture& pic, const RECT& rc);
