// Layout switches of the shipped program as a virtual camera asks for them (the frame's
// mode-change message posted from this process), and the standalone layout built again as the
// program does after a change of the capture size (its own message): the time to the window
// repainted in the new layout and, for a standalone target, to the next camera frame in its
// preview. The standalone layout itself (320x240 or 640x480) is chosen once per run of the
// program by the skin preference, so the two are timed as they come up in two runs. Then the
// program's CPU per frame while it previews 640x480 at 30 fps, beside the test camera's own CPU
// per frame measured alone in this process.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "BenchCameraCpu.h"
#include "BenchPreview.h"
#include "BenchTiming.h"
#include "Program/Common/Preference.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "Program/Core/tests/ProgramValuesGuard.h"

namespace
{
const UINT kChangeMode = 0xC3A;  // the frame's mode-change message
const UINT kReapplyMode = 0xC3B; // the frame's own message after a capture-size change
const LPARAM kIMTwoRows = 0, kStandalone320 = 4;
const SIZE kIMSize = {323, 638}, kSmallSize = {800, 545}, kLargeSize = {1024, 736};
const wchar_t kCamera[] = L"Valdrex Test Camera YUY2";
const int kRepetitions = 9;   // counted, after one that warms the program up
const DWORD kTimeoutMs = 15000;
const DWORD kCpuWarmMs = 2000, kCpuRunMs = 10000;
const double kCameraFps = 30.0;
const DWORD kSettledFrames = 15; // half a second of the camera's stream shown
const DWORD kQuietMs = 300;

bool SizeIs(HWND h, SIZE s)
{
    RECT rc;
    return ::GetWindowRect(h, &rc) && rc.right - rc.left == s.cx && rc.bottom - rc.top == s.cy;
}

bool IsEnabled(HWND frame, int id)
{
    HWND control = ::GetDlgItem(frame, id);
    return control && ::IsWindowEnabled(control);
}

// The CPU time of a program of this prefix as Linux counts it: Wine's GetProcessTimes does not
// follow another process's CPU time (it stays at one value), so the program's Unix process is found by its
// command line (the program's path, which names this build folder) and its /proc record read.
class CUnixProcessCpu
{
public:
    explicit CUnixProcessCpu(const std::wstring& exePath)
    {
        WIN32_FIND_DATAW found;
        HANDLE search = ::FindFirstFileW(L"Z:\\proc\\*", &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do
        {
            const std::wstring name = found.cFileName;
            if (name.find_first_not_of(L"0123456789") != std::wstring::npos)
                continue;
            const std::string line = Read(L"Z:\\proc\\" + name + L"\\cmdline");
            if (line.size() < exePath.size())
                continue;
            const std::wstring start(line.begin(), line.begin() + exePath.size());
            if (::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, start.c_str(), -1, exePath.c_str(), -1) ==
                CSTR_EQUAL)
                m_stat = L"Z:\\proc\\" + name + L"\\stat";
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    bool Found() const { return !m_stat.empty(); }
    // User and system time of all its threads, in ms (-1 when unreadable).
    double Ms() const
    {
        if (m_stat.empty())
            return -1;
        const std::string stat = Read(m_stat);
        const size_t name = stat.rfind(')');
        unsigned long long user = 0, system = 0;
        // After the name: state, then fields 4 to 13, then utime and stime in ticks of 10 ms.
        if (name == std::string::npos ||
            sscanf(stat.c_str() + name + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                   &system) != 2)
            return -1;
        return (double)(user + system) * 10.0;
    }

private:
    static std::string Read(const std::wstring& path)
    {
        std::string text;
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0,
                                 NULL);
        if (h == INVALID_HANDLE_VALUE)
            return text;
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(h, buffer, sizeof(buffer), &got, NULL) && got > 0 && text.size() < 65536)
            text.append(buffer, got);
        ::CloseHandle(h);
        return text;
    }
    std::wstring m_stat;
};

// The width of the camera frame the preview shows stretched over its window: the pattern's blue
// channel repeats every 64 pixels of the frame along a row, so its period on the screen gives the
// scale (0 when no period is found).
int ShownFrameWidth(const TestSupport::Picture& shot)
{
    const int y = shot.height * 7 / 8;
    for (int period = 16; period * 2 <= shot.width; period *= 2)
    {
        long difference = 0;
        for (int x = 0; x + period < shot.width; ++x)
            difference += abs((int)shot.At(x + period, y).b - (int)shot.At(x, y).b);
        if (difference < 8L * (shot.width - period))
            return shot.width * 64 / period;
    }
    return 0;
}

// The shipped program started with these arguments, switched by mode changes posted to its frame
// and ended through its exit command.
class CSwitchRun
{
public:
    explicit CSwitchRun(const std::wstring& arguments)
    {
        m_frame = m_program.Start(arguments) ? m_program.WaitForFrame() : NULL;
    }
    ~CSwitchRun()
    {
        if (m_frame)
            ::PostMessageW(m_frame, WM_COMMAND, 134, 0);
        m_program.WaitForExit(30000);
    }
    CSwitchRun(const CSwitchRun&) = delete;
    CSwitchRun& operator=(const CSwitchRun&) = delete;

    HWND Frame() const { return m_frame; }
    HANDLE Process() const { return m_program.ProcessHandle(); }
    // The width of the camera frames the preview showed when the program last settled.
    int FrameWidth() const { return m_nFrameWidth; }
    // The program came up in the layout of that size, ended its start-up switch (the tab 135 and
    // the capture buttons on for a second: they are on once before that switch too) and settled;
    // else says what it lacks.
    bool Ready(SIZE size, bool standalone, const char* layout)
    {
        double on = -1;
        for (const double start = bench::NowMs(); m_frame && bench::NowMs() - start < kTimeoutMs; ::Sleep(10))
        {
            const bool ended = IsEnabled(m_frame, 135) && IsSnapshotButtonEnabled(m_frame);
            if (!ended)
                on = -1;
            else if (on < 0)
                on = bench::NowMs();
            else if (bench::NowMs() - on > 1000)
                break;
        }
        const char* lack = !m_frame                 ? "no main window"
                           : !SizeIs(m_frame, size) ? "another window size"
                           : !Settle(standalone)    ? "the start-up switch or the camera picture did not end"
                                                    : NULL;
        if (lack)
            printf("Facetta switch bench: %s did not come up: %s\n", layout, lack);
        return !lack;
    }

    // The program is quiet: the last switch's steps are over (the capture buttons, off from its
    // dependent step, on again), everything painted, its queue empty and, standalone, the camera's
    // stream shown for half a second (the width of its frames noted); then it is left alone briefly
    // (the lists refill after the steps).
    bool Settle(bool standalone)
    {
        if (!WaitForCaptureButtons(m_frame, kTimeoutMs) || !IsEnabled(m_frame, 135))
            return false;
        for (DWORD start = ::GetTickCount(); standalone; ::Sleep(20))
        {
            TestSupport::Picture shot;
            if (bench::ShownPreviewFrame(m_frame, &m_dwLastFrame, &shot) && m_dwLastFrame >= kSettledFrames)
            {
                m_nFrameWidth = ShownFrameWidth(shot);
                break;
            }
            if (::GetTickCount() - start > kTimeoutMs)
                return false;
        }
        ::WaitForInputIdle(Process(), kTimeoutMs);
        if (!WaitForPainted(m_frame, kTimeoutMs))
            return false;
        ::Sleep(kQuietMs);
        return true;
    }

    // Posts the message (a mode change with its mode, or the re-applied standalone layout) and
    // waits for the window at the target layout's size with its dependent step run (the category
    // tab 135 seen off while the layout is built, then on again) and all painted (*painted, ms);
    // for a standalone target then for a frame of the camera's new stream in the preview (its
    // frame numbers start again at 0, so a number below the last one seen before the switch;
    // *shown, ms).
    bool Switch(UINT message, LPARAM lParam, SIZE target, double* painted, double* shown)
    {
        DWORD before = 0;
        if (bench::ShownPreviewFrame(m_frame, &before))
            m_dwLastFrame = before;
        const double t0 = bench::NowMs();
        ::PostMessageW(m_frame, message, 0, lParam);
        bool building = false;
        for (;;)
        {
            const bool tab = IsEnabled(m_frame, 135);
            building = building || !tab;
            if (building && tab && SizeIs(m_frame, target))
                break;
            if (bench::NowMs() - t0 > kTimeoutMs)
                return false;
            ::Sleep(1);
        }
        // The window's last control has begun its paint (the program goes on with the switch's
        // later steps, which a sent message would wait for).
        if (!WaitForPainted(m_frame, kTimeoutMs, false))
            return false;
        *painted = bench::NowMs() - t0;
        const bool standalone = target.cx != kIMSize.cx || target.cy != kIMSize.cy;
        if (standalone)
        {
            DWORD number = 0;
            while (!bench::ShownPreviewFrame(m_frame, &number) || number >= m_dwLastFrame)
            {
                if (bench::NowMs() - t0 > kTimeoutMs)
                    return false;
                ::Sleep(1);
            }
            *shown = bench::NowMs() - t0;
        }
        return Settle(standalone);
    }

private:
    CFacettaProcess m_program;
    HWND m_frame = NULL;
    DWORD m_dwLastFrame = 0xFFFFFFFF;
    int m_nFrameWidth = 0;
};

// One switch's figures over the repetitions.
struct CFigures
{
    std::vector<double> painted, shown;
    std::vector<int> widths; // of the camera frames shown after the switch
    bool Add(CSwitchRun& run, UINT message, LPARAM lParam, SIZE target, bool counted)
    {
        double p = 0, s = 0;
        if (!run.Switch(message, lParam, target, &p, &s))
            return false;
        if (counted)
        {
            painted.push_back(p);
            shown.push_back(s);
            widths.push_back(run.FrameWidth());
        }
        return true;
    }
};

void ReportSwitch(const std::string& what, const CFigures& f, bool camera)
{
    char line[160];
    snprintf(line, sizeof(line), "Facetta switch %s, to the repainted window (median of %u)", what.c_str(),
             (unsigned)f.painted.size());
    bench::Report(line, bench::Median(f.painted));
    if (!camera)
        return;
    snprintf(line, sizeof(line), "Facetta switch %s, to the next camera frame shown", what.c_str());
    bench::Report(line, bench::Median(f.shown));
    std::string widths;
    for (int w : f.widths)
        widths += (widths.empty() ? "" : " ") + std::to_string(w);
    printf("    camera frames shown after it, pixels wide: %s\n", widths.c_str());
}

// The program started in IM mode in the small standalone skin: IM -> standalone, the standalone
// layout re-applied as after a change of the capture size (640x480 here: the layout is built
// again; a standalone layout never changes within one run of the program, the skin preference
// picks it for the whole run), standalone -> IM.
bool RunSmallSkin()
{
    SetPrefFlag(FALSE, L"LargeSkinAlways");
    std::wstring instance = L"switchbench" + std::to_wstring(::GetCurrentProcessId());
    CRendezvousFile rendezvous(instance);
    CSwitchRun run(L"/p \"" + rendezvous.path + L"\" /i \"" + instance + L"\"");
    if (!run.Ready(kIMSize, false, "the IM layout"))
        return false;
    CFigures toStandalone, reapplied, toIM;
    for (int i = 0; i <= kRepetitions; ++i)
    {
        if (!toStandalone.Add(run, kChangeMode, kStandalone320, kSmallSize, i > 0) ||
            !reapplied.Add(run, kReapplyMode, 0, kSmallSize, i > 0) ||
            !toIM.Add(run, kChangeMode, kIMTwoRows, kIMSize, i > 0))
        {
            printf("Facetta switch bench: a switch did not end in time (small skin, repetition %d)\n", i);
            return false;
        }
    }
    ReportSwitch("IM two rows -> standalone 320x240", toStandalone, true);
    ReportSwitch("standalone 320x240 built again (capture size)", reapplied, true);
    ReportSwitch("standalone 320x240 -> IM two rows", toIM, false);
    return true;
}

// The frame number the preview shows, read until readable.
bool ReadShownFrame(HWND frame, DWORD* number, TestSupport::Picture* picture = nullptr)
{
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < kTimeoutMs; ::Sleep(5))
        if (bench::ShownPreviewFrame(frame, number, picture))
            return true;
    return false;
}

// The program's CPU per frame while it previews the camera's 640x480 frames at 30 fps, to
// *programMs; the line says how wide the frames it showed were.
bool MeasureCpu(const CSwitchRun& run, double* programMs)
{
    ::Sleep(kCpuWarmMs);
    DWORD first = 0, last = 0;
    TestSupport::Picture shot;
    const bool readFirst = ReadShownFrame(run.Frame(), &first, &shot);
    const double firstRead = bench::NowMs();
    CUnixProcessCpu unix(FacettaProgramFolder() + L"Facetta.exe");
    const double cpu0 = unix.Ms(), t0 = bench::NowMs();
    ::Sleep(kCpuRunMs);
    const double cpu1 = unix.Ms(), t1 = bench::NowMs();
    if (cpu0 < 0 || cpu1 < 0)
    {
        printf("Facetta switch bench: the program's CPU time is not readable from /proc\n");
        return false;
    }
    const bool readLast = readFirst && ReadShownFrame(run.Frame(), &last);
    const double lastRead = bench::NowMs();
    const double seconds = (t1 - t0) / 1000.0;
    // The camera's frame numbers follow its stream time (a late frame's slot is skipped, not
    // delivered), so they check the rate but do not count the frames shown.
    const double frames = seconds * kCameraFps;
    *programMs = (cpu1 - cpu0) / frames;
    char rate[64] = "frame numbers not readable";
    if (readLast && last > first)
        snprintf(rate, sizeof(rate), "frame numbers shown advance %.1f a second",
                 (last - first) * 1000.0 / (lastRead - firstRead));
    printf("Facetta CPU per frame, standalone 640x480 preview, program with camera: %.3f ms (%.0f ms CPU over %.1f s "
           "/ (seconds x 30 fps); %s; camera frames shown %d pixels wide)\n",
           *programMs, cpu1 - cpu0, seconds, rate, readFirst ? ShownFrameWidth(shot) : 0);
    return true;
}

// The program started in the large standalone skin: its CPU per frame (*programMs).
bool RunLargeSkin(double* programMs)
{
    SetPrefFlag(TRUE, L"LargeSkinAlways");
    CSwitchRun run(L"");
    if (!run.Ready(kLargeSize, true, "the standalone 640x480 layout"))
        return false;
    return MeasureCpu(run, programMs);
}
} // namespace

int main()
{
    setvbuf(stdout, NULL, _IONBF, 0);
    CProgramValuesGuard program;
    CProductValueGuard large(L"LargeSkinAlways");
    CProductValueGuard device(L"CaptureDevice");
    CProductValueGuard resolution(L"DeviceResolution");
    CProductValueGuard still(L"DeviceStillResolution");
    CProductValueGuard stillPin(L"IsSupportStillPin");
    CProductValueGuard rate(L"VideoSourceFrameRate");
    SetPrefFlag(FALSE, L"IsFirstLaunchVistelle");
    SetPrefString(kCamera, L"CaptureDevice");
    SetPrefString(L"640 x 480", L"DeviceResolution");
    SetPrefString(L"", L"DeviceStillResolution");
    SetPrefFlag(FALSE, L"IsSupportStillPin");
    SetPrefDword(30, L"VideoSourceFrameRate");

    double programMs = 0;
    if (!RunSmallSkin() || !RunLargeSkin(&programMs))
        return 1;

    ::CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    CMediaType yuy2 = bench::VideoType640(MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'));
    double cameraMs = 0;
    size_t frames = 0;
    const bool alone = bench::CameraAloneCpuPerFrame(kCamera, &yuy2, kCpuRunMs, &cameraMs, &frames);
    ::CoUninitialize();
    if (!alone)
    {
        printf("Facetta switch bench: the test camera does not run alone\n");
        return 1;
    }
    printf("Test camera alone, 640x480 YUY2 at 30 fps: %.3f ms CPU per frame (%u frames)\n", cameraMs,
           (unsigned)frames);
    printf("Facetta CPU per frame, standalone 640x480 preview, camera taken off: %.3f ms\n", programMs - cameraMs);
    return 0;
}
