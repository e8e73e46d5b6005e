// What the tests of the real frame in IM mode share: a settings sheet and an engine wrapper that
// answer as with a chosen camera, a message pump that stops when a condition holds, the camera's
// notice for the messenger's rendezvous file, and a watch on the frame's window that keeps the
// camera's last output frame.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "Program/Channel/tests/ChannelPicture.h"
#include "Program/Channel/tests/ChannelTestSupport.h"
#include "Program/Component/ListViewOps.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "TestSupport/Lib/Picture.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace imframetest
{
class CSelectedSheet : public CSettingSheetDlg
{
public:
    void SetIMMode(CVideoEffect* effect, HWND, int) override
    {
        imEffect = effect;
        ++imCalls;
    }
    void SetStandaloneMode(CFxRecWrapper*, BOOL, BOOL) override { ++standaloneCalls; }
    BOOL HasCaptureDevice() const override { return TRUE; }
    BOOL IsCaptureDeviceSelected() const override { return TRUE; }
    void GetResolution(SIZE* size) const override { *size = {640, 480}; }
    CVideoEffect* imEffect = NULL;
    int imCalls = 0;
    int standaloneCalls = 0;
};

// An engine wrapper without an engine that answers as one with a camera.
class CIdleWrapper : public CFxRecWrapper
{
public:
    BOOL HasEngine() const override { return TRUE; }
    HRESULT Reinitialize(BOOL) override { return S_OK; }
    HRESULT SelectSavedDevice() override { return S_OK; }
};

// Dispatches one message at a time until done holds: the test can act between two posted steps.
template <class F>
bool StepUntil(F done, DWORD ms = 15000)
{
    for (DWORD start = ::GetTickCount(); !done();)
    {
        if (::GetTickCount() - start > ms)
            return false;
        MSG m;
        if (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
        {
            if (m.message == WM_QUIT)
                continue;
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        else
            ::MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

inline LRESULT SendCopyData(HWND to, DWORD code, const void* data, DWORD size)
{
    COPYDATASTRUCT cds = {code, size, const_cast<void*>(data)};
    return ::SendMessageW(to, WM_COPYDATA, 0, (LPARAM)&cds);
}

// The messenger's instance name: the suffix of its channel names after the "-".
inline std::wstring InstanceOf(const std::wstring& rendezvous)
{
    ChannelInfoFixed fixed = {};
    HANDLE file = ::CreateFileW(rendezvous.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    DWORD read = 0;
    if (file != INVALID_HANDLE_VALUE)
    {
        ::ReadFile(file, &fixed, sizeof(fixed), &read, NULL);
        ::CloseHandle(file);
    }
    std::wstring name(fixed.names.wszWriteMutexName, wcsnlen(fixed.names.wszWriteMutexName, WCS_OBJECT_NAME_CHARS));
    size_t dash = name.find(L'-');
    return dash == std::wstring::npos ? std::wstring() : name.substr(dash + 1);
}

// The camera's CHANGETOIMMODE notice for the messenger of that rendezvous file.
inline WcsNotifyRecord NoticeFor(const std::wstring& rendezvous)
{
    WcsNotifyRecord r = {};
    wcsncpy(r.rendezvousPath, rendezvous.c_str(), 259);
    wcsncpy(r.instanceName, InstanceOf(rendezvous).c_str(), 259);
    return r;
}
inline bool WriteSolidPicture(const std::wstring& path, int width, int height, unsigned rgb)
{
    TestSupport::Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign((size_t)width * height, TestSupport::Rgb{(BYTE)(rgb >> 16), (BYTE)(rgb >> 8), (BYTE)rgb});
    return SUCCEEDED(TestSupport::SavePicture(p, path.c_str()));
}

// The centre of an output frame is the colour, within a small distance.
inline bool CentreNear(const TestSupport::Picture& p, unsigned rgb)
{
    if (p.Empty())
        return false;
    const TestSupport::Rgb& c = p.At(p.width / 2, p.height / 2);
    return abs(c.r - (int)(rgb >> 16 & 0xFF)) <= 24 && abs(c.g - (int)(rgb >> 8 & 0xFF)) <= 24 &&
           abs(c.b - (int)(rgb & 0xFF)) <= 24;
}

// A click on a row of the file-sharing strip (list 1011), as the list reports it to the frame.
inline void ClickStripRow(CMainFrame* frame, int row)
{
    IListViewOps* strip = frame->m_pListViews[MAIN_LIST_FILESHARE];
    NMITEMACTIVATE nm = {};
    nm.hdr.hwndFrom = strip->GetSafeHwnd();
    nm.hdr.idFrom = 1011;
    nm.hdr.code = NM_CLICK;
    nm.iItem = row;
    if (row >= 0)
        strip->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    ::SendMessageW(frame->GetSafeHwnd(), WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

// Watches the frame's window: keeps the last output frame the camera sent and calls back on
// the import's progress messages after the frame took them.
class CFrameTap
{
public:
    explicit CFrameTap(HWND frame) : m_hFrame(frame)
    {
        s_pTap = this;
        m_pfnOld = (WNDPROC)::SetWindowLongPtrW(frame, GWLP_WNDPROC, (LONG_PTR)&CFrameTap::Proc);
    }
    ~CFrameTap()
    {
        if (::IsWindow(m_hFrame))
            ::SetWindowLongPtrW(m_hFrame, GWLP_WNDPROC, (LONG_PTR)m_pfnOld);
        s_pTap = nullptr;
    }
    CFrameTap(const CFrameTap&) = delete;
    CFrameTap& operator=(const CFrameTap&) = delete;

    ChannelTest::FrameMessage m_last;
    bool m_bHasFrame = false;
    int m_nProgress = 0;
    std::function<void(int progress)> m_onProgress;

    // The last output frame kept (empty when none came since m_bHasFrame was cleared).
    TestSupport::Picture LastFrame() const
    {
        return m_bHasFrame ? ChannelTest::PictureOf(m_last) : TestSupport::Picture();
    }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        CFrameTap* self = s_pTap;
        if (self && msg == WM_OUTPUT_FRAME)
        {
            // Copied now: the pointers are valid during the message only.
            memcpy(self->m_last.format, (const void*)lp, sizeof(self->m_last.format));
            uint64_t bytes = (uint64_t)self->m_last.format[2] * self->m_last.format[1];
            if (bytes <= WCS_MAX_IMAGE_BYTES)
            {
                self->m_last.msg = msg;
                self->m_last.data.assign((const BYTE*)wp, (const BYTE*)wp + bytes);
                self->m_bHasFrame = true;
            }
        }
        LRESULT r = ::CallWindowProcW(self ? self->m_pfnOld : DefWindowProcW, hWnd, msg, wp, lp);
        if (self && msg == WM_SHARE_IMPORT_PROGRESS)
        {
            ++self->m_nProgress;
            if (self->m_onProgress)
                self->m_onProgress(self->m_nProgress);
        }
        return r;
    }

    static inline CFrameTap* s_pTap = nullptr;
    HWND m_hFrame;
    WNDPROC m_pfnOld;
};
} // namespace imframetest
