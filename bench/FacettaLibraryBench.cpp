// The media browser, the effect catalogue and the effect lists as the user meets them.
// - A capture folder of 1,000 entries (JPEG, PNG and BMP pictures, AVI and WMV recordings,
//   folders and other files) scanned into the media browser of a real main frame in this
//   process: milliseconds from the scan's start to the whole list (every picture and recording
//   listed) and to the first screen of thumbnails (the list painted), and the longest time the
//   UI thread did not answer a message sent from another thread meanwhile (aims: first screen
//   under 300 ms, no block over 50 ms); the longest single dispatched message beside it. The
//   first run meets thumbnails nobody made yet; the later runs are the median.
// - The catalogue's load of all built-in effects through the effect decoder (median).
// - The shipped program previewing the test camera: a click on the "Gold Frame" effect to the
//   first preview picture on the screen that shows it (median of several clicks; the screen
//   capture adds its own few milliseconds).
// Needs a display. One line per figure.
#include <windows.h>
#include <shlwapi.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Outside/Tessary/Tessary.h"
#include "Platform/Afx/AfxWnd.h"
#include "Program/Common/Preference.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "Program/Core/tests/ProgramEffectLists.h"
#include "Program/Library/CaptureLibrary.h"
#include "Program/Library/EffectDecoder.h"
#include "Program/Library/EffectItem.h"
#include "Program/Library/MediaListView.h"
#include "Program/Library/tests/LibraryTestKit.h"
#include "Program/Common/SkinFolder.h"
#include "TestSupport/Lib/MessagePump.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"
#include "bench/BenchTiming.h"

namespace
{
const int kWarmRuns = 5;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

class CBenchSheet : public CSettingSheetDlg
{
public:
    BOOL HasCaptureDevice() const override { return TRUE; }
    BOOL IsCaptureDeviceSelected() const override { return TRUE; }
    void GetResolution(SIZE* size) const override { *size = SIZE{320, 240}; }
    BOOL GetCaptureFolder(CString& out) const override
    {
        out = folder;
        return !out.IsEmpty();
    }
    CString folder;
};

FILETIME MinutesAfter(int n)
{
    SYSTEMTIME st = {2026, 1, 0, 1, 0, 0, 0, 0};
    FILETIME ft;
    ::SystemTimeToFileTime(&st, &ft);
    ULARGE_INTEGER t = {{ft.dwLowDateTime, ft.dwHighDateTime}};
    t.QuadPart += (ULONGLONG)n * 600000000ULL;
    ft.dwLowDateTime = t.LowPart;
    ft.dwHighDateTime = t.HighPart;
    return ft;
}

void Stamp(const std::wstring& path, int n, bool folder = false)
{
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    FILETIME t = MinutesAfter(n);
    ::SetFileTime(h, &t, NULL, &t);
    ::CloseHandle(h);
}

// 1,000 entries: 500 JPEG, 100 PNG, 50 BMP pictures, 150 AVI and 100 WMV recordings, 50
// folders, 50 other files; their creation times spread over the year. The count of entries
// the browser lists (pictures and recordings).
int FillCaptureFolder(CScratchFolder& folder)
{
    struct Kind
    {
        const wchar_t* ext;
        int count;
    } kinds[] = {{L"jpg", 500}, {L"png", 100}, {L"bmp", 50}, {L"avi", 150}, {L"wmv", 100}, {L"", 50}, {L"txt", 50}};
    int n = 0, listed = 0;
    for (const Kind& k : kinds)
        for (int i = 0; i < k.count; ++i, ++n)
        {
            WCHAR name[64];
            BYTE r = (BYTE)(n * 37), g = (BYTE)(n * 11), b = (BYTE)(255 - n % 256);
            if (!*k.ext)
            {
                swprintf(name, 64, L"Folder_%04d", n);
                std::wstring p = folder.File(name);
                ::CreateDirectoryW(p.c_str(), NULL);
                Stamp(p, n, true);
                continue;
            }
            swprintf(name, 64, L"%ls_%04d.%ls", wcscmp(k.ext, L"avi") && wcscmp(k.ext, L"wmv") ? L"Snapshot" : L"Capture",
                     n, k.ext);
            std::wstring p = folder.File(name);
            if (!wcscmp(k.ext, L"avi"))
                LibraryTest::WriteAvi(p, 64, 48, 3, RGB(r, g, b)), ++listed;
            else if (!wcscmp(k.ext, L"wmv"))
                folder.Write(name, "ASF recording the thumbnail helper cannot decode"), ++listed;
            else if (!wcscmp(k.ext, L"txt"))
                folder.Write(name, "notes");
            else
                LibraryTest::WritePicture(p, 160, 120, r, g, b), ++listed;
            Stamp(p, n);
        }
    return listed;
}

struct ScanFigures
{
    double wholeList = -1;
    double firstScreen = -1;
    double longestBlock = 0;
    double longestMessage = 0;
    UINT longestMessageId = 0;
    WCHAR longestMessageClass[64] = {};
};

// Times the UI thread's answers from a thread of its own: a message sent to a window of the
// UI thread is answered only where that thread takes its messages, so the longest wait for an
// answer is the longest stretch of work between two such points (sent messages handled inside
// another call's message retrieval and work outside any dispatch included).
class CUiBlockWatch
{
public:
    CUiBlockWatch()
    {
        m_hTarget = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
        m_hStop = ::CreateEventW(NULL, TRUE, FALSE, NULL);
        m_hThread = m_hTarget && m_hStop ? ::CreateThread(NULL, 0, &CUiBlockWatch::__Run, this, 0, NULL) : NULL;
    }
    ~CUiBlockWatch()
    {
        if (m_hThread)
        {
            ::SetEvent(m_hStop);
            // The last question is answered here.
            while (::MsgWaitForMultipleObjects(1, &m_hThread, FALSE, 10000, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1)
            {
                MSG m;
                ::PeekMessageW(&m, NULL, 0, 0, PM_NOREMOVE);
            }
            ::CloseHandle(m_hThread);
        }
        if (m_hStop)
            ::CloseHandle(m_hStop);
        if (m_hTarget)
            ::DestroyWindow(m_hTarget);
    }
    CUiBlockWatch(const CUiBlockWatch&) = delete;
    CUiBlockWatch& operator=(const CUiBlockWatch&) = delete;

    bool Running() const { return m_hThread != NULL; }
    // The longest wait since the last call.
    double TakeLongest()
    {
        LONG64 us = ::InterlockedExchange64(&m_nLongestUs, 0);
        return (double)us / 1000.0;
    }

private:
    static DWORD WINAPI __Run(LPVOID param)
    {
        CUiBlockWatch* self = (CUiBlockWatch*)param;
        while (::WaitForSingleObject(self->m_hStop, 1) == WAIT_TIMEOUT)
        {
            const double a = bench::NowMs();
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(self->m_hTarget, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
            const LONG64 us = (LONG64)((bench::NowMs() - a) * 1000.0);
            LONG64 seen = self->m_nLongestUs;
            while (us > seen && ::InterlockedCompareExchange64(&self->m_nLongestUs, us, seen) != seen)
                seen = self->m_nLongestUs;
        }
        return 0;
    }

    HWND m_hTarget;
    HANDLE m_hStop;
    HANDLE m_hThread;
    volatile LONG64 m_nLongestUs = 0;
};

// One scan as the standalone start's step 3 makes it, with the frame's messages dispatched
// here so that each one's time is seen.
ScanFigures RunScan(CMainFrame* frame, int listed, CUiBlockWatch& watch)
{
    ScanFigures f;
    IListViewOps* media = frame->m_pListViews[MAIN_LIST_MEDIA];
    HWND list = media->GetSafeHwnd();
    // The screen is complete when the thumbnails of the items drawn are in.
    CMediaListView* view = dynamic_cast<CMediaListView*>(CWnd::FromHandlePermanent(list));
    if (CListViewDecorator* d = frame->GetListDecorator(MAIN_LIST_MEDIA))
        d->RemoveAllItems(FALSE);
    ::UpdateWindow(list);
    watch.TakeLongest();
    const double start = bench::NowMs();
    ::SendMessageW(frame->GetSafeHwnd(), WM_START_LIBRARY_SCAN, 0, 0);
    f.longestMessage = bench::NowMs() - start;
    f.longestMessageId = WM_START_LIBRARY_SCAN;
    double settledAt = -1;
    while (bench::NowMs() - start < 60000)
    {
        MSG m;
        if (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
        {
            const double a = bench::NowMs();
            if (!AfxPreTranslateMessage(&m))
            {
                ::TranslateMessage(&m);
                ::DispatchMessageW(&m);
            }
            const double took = bench::NowMs() - a;
            if (took > f.longestMessage)
            {
                f.longestMessage = took;
                f.longestMessageId = m.message;
                f.longestMessageClass[0] = 0;
                if (m.hwnd)
                    ::GetClassNameW(m.hwnd, f.longestMessageClass, 64);
            }
        }
        else
            ::MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
        const double now = bench::NowMs() - start;
        if (f.wholeList < 0 && media->GetItemCount() >= listed)
            f.wholeList = now;
        if (f.wholeList >= 0 && f.firstScreen < 0 && !::GetUpdateRect(list, NULL, FALSE) &&
            !(view && view->IsMakingThumbnails()))
            f.firstScreen = settledAt = now;
        // Blocks right after the first screen count too.
        if (settledAt >= 0 && now - settledAt > 500)
            break;
    }
    f.longestBlock = watch.TakeLongest();
    return f;
}

void ScanBench()
{
    CRegistrySandbox registry;
    SetPrefFlag(FALSE, L"LargeSkinAlways");
    SetPrefDword(0, L"InstantPreviewRate");
    CScratchFolder capture;
    const int listed = FillCaptureFolder(capture);

    std::wstring dll = FacettaProgramFolder() + L"Resora.dll";
    HMODULE resources = ::LoadLibraryExW(dll.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!resources)
    {
        printf("library scan: no resource DLL\n");
        return;
    }
    HINSTANCE oldResources = AfxGetResourceHandle();
    AfxSetResourceHandle(resources);
    {
        WCHAR skin[MAX_PATH] = {0};
        GetSkinFolder(skin);
        std::wstring folder = std::wstring(skin) + L"1024x768\\";
        std::wstring style = folder + L"DefaultStyle.xml";
        CTessary layout(folder.c_str(), style.c_str(), NULL, NULL);
        // The start-up scan sees an empty folder, so that the first run meets thumbnails nobody made yet.
        CScratchFolder empty;
        CBenchSheet sheet;
        sheet.folder = empty.Path().c_str();
        std::unique_ptr<CMainFrame> frame(new CMainFrame());
        frame->m_pAppLayout = &layout;
        frame->m_pSettingSheet = &sheet;
        if (frame->CreateEx(0, NULL, L"Vistelle", WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 800,
                            545, NULL, NULL) &&
            frame->SwitchMode(MODE_STANDALONE_320x240, NULL) == 2)
        {
            frame->ShowFrame(SW_SHOW);
            TestSupport::PumpMessagesUntil(30000, [&] {
                return !frame->IsDuringInitialize() && !frame->GetCaptureLibrary()->IsScanning();
            });
            sheet.folder = capture.Path().c_str();
            CUiBlockWatch watch;
            if (!watch.Running())
                printf("library scan: no watch on the UI thread\n");
            std::vector<ScanFigures> runs;
            for (int i = 0; i <= kWarmRuns; ++i)
                runs.push_back(RunScan(frame.get(), listed, watch));
            std::vector<double> whole, first, block, message;
            for (size_t i = 1; i < runs.size(); ++i)
            {
                whole.push_back(runs[i].wholeList);
                first.push_back(runs[i].firstScreen);
                block.push_back(runs[i].longestBlock);
                message.push_back(runs[i].longestMessage);
            }
            printf("library scan: 1000 entries, %d listed, %d in the list\n", listed,
                   frame->m_pListViews[MAIN_LIST_MEDIA]->GetItemCount());
            bench::Report("library scan, first run: whole list", runs[0].wholeList);
            bench::Report("library scan, first run: first screen of thumbnails", runs[0].firstScreen);
            bench::Report("library scan, first run: longest UI-thread block", runs[0].longestBlock);
            bench::Report("library scan: whole list", Median(whole));
            bench::Report("library scan: first screen of thumbnails", Median(first));
            bench::Report("library scan: longest UI-thread block", Median(block));
            bench::Report("library scan: longest dispatched message", Median(message));
            for (size_t i = 0; i < runs.size(); ++i)
                printf("library scan, run %u: block %.1f ms, longest message 0x%04X (%ls) %.1f ms\n", (unsigned)i,
                       runs[i].longestBlock, runs[i].longestMessageId, runs[i].longestMessageClass,
                       runs[i].longestMessage);
            frame->DestroyWindow();
        }
        else
            printf("library scan: the frame did not start\n");
    }
    MSG m;
    while (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
    {
    }
    AfxSetResourceHandle(oldResources);
    ::FreeLibrary(resources);
}

void CatalogueBench()
{
    CRegistrySandbox registry;
    const BOOL silent = TRUE;
    const std::wstring program = FacettaProgramFolder();
    size_t count = 0;
    double ms = bench::MedianMs(
        [&] {
            CEffectDecoder decoder(&silent);
            decoder.Init(program.c_str());
            count = g_EffectSet.size();
            decoder.Shutdown();
            g_EffectSet.clear();
        },
        3000);
    char what[96];
    snprintf(what, sizeof(what), "effect catalogue: load of %u built-in effects", (unsigned)count);
    bench::Report(what, ms);
}

bool WaitFor(const std::function<bool()>& done, DWORD ms)
{
    return TestSupport::PumpMessagesUntil(ms, done);
}

void EffectApplyBench()
{
    CProductValueGuard corner(L"StandaloneTopLeft");
    CFacettaProcess program;
    HWND frame = program.Start() ? program.WaitForFrame() : NULL;
    HWND preview = NULL;
    if (!frame || !WaitForCaptureButtons(frame) ||
        !WaitFor([&] { return (preview = FindPreviewWindow(frame)) != NULL; }, 20000))
    {
        printf("effect applied: the program did not preview\n");
        return;
    }
    ::SendMessageW(frame, WM_COMMAND, 135, 0);
    HWND frames = ::GetDlgItem(frame, 166);
    int gold = -1;
    if (!WaitFor([&] { return (gold = FindGoldFrameItem(program.ProcessHandle(), frames)) >= 1; }, 15000) ||
        !WaitFor([&] { return GoldBorderShare(preview) < 0.2; }, 10000))
    {
        printf("effect applied: no gold frame in the Frame list\n");
        ::PostMessageW(frame, WM_COMMAND, 134, 0);
        program.WaitForExit(30000);
        return;
    }
    std::vector<double> times;
    for (int i = 0; i < 7; ++i)
    {
        const double start = bench::NowMs();
        ClickProgramListItem(program.ProcessHandle(), frames, gold);
        double shown = -1;
        while (bench::NowMs() - start < 10000)
            if (GoldBorderShare(preview) > 0.8)
            {
                shown = bench::NowMs() - start;
                break;
            }
        if (shown >= 0)
            times.push_back(shown);
        // The second click takes it off again.
        ClickProgramListItem(program.ProcessHandle(), frames, gold);
        WaitFor([&] { return GoldBorderShare(preview) < 0.2; }, 10000);
    }
    printf("effect applied: %u of 7 clicks showed the effect\n", (unsigned)times.size());
    bench::Report("effect applied: click to the first changed picture", Median(times));
    ::PostMessageW(frame, WM_COMMAND, 134, 0);
    if (!program.WaitForExit(30000))
        printf("effect applied: the program did not end\n");
}
} // namespace

int main()
{
    ::OleInitialize(NULL);
    CatalogueBench();
    ScanBench();
    EffectApplyBench();
    ::OleUninitialize();
    return 0;
}
