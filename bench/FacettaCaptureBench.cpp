// The shipped program's snapshot button on the prefix's test camera: from the
// button's command to the JPEG readable in the capture folder, and how far
// apart the pictures of a burst of three at a 1000 ms shutter interval land.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "TestSupport/Lib/PatternCheck.h"

namespace
{
// Works on a copy of the samples. 15 of them give v[7], the true middle; no samples give -1.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// The picture is there and decodes.
bool Saved(const std::wstring& path)
{
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // The file can exist before it is fully written, so a picture counts as saved only once it
    // decodes.
    TestSupport::Picture picture;
    return TestSupport::LoadPicture(path.c_str(), &picture);
}

// Waits until done holds; the time it held, or -1 after ms.
template <class F>
double WaitFor(F done, double ms)
{
    // The result is a point in time on the NowMs clock, not a duration: callers subtract their own
    // start or test for a negative value. The sleep between tries limits the resolution to a
    // millisecond or more.
    const double start = bench::NowMs();
    while (bench::NowMs() - start < ms)
    {
        if (done())
            return bench::NowMs();
        ::Sleep(1);
    }
    return -1;
}

// The first picture has no number and later ones count from 1: index 0 ends in the date and .jpg,
// index 3 in _3.jpg.
std::wstring PictureName(const std::wstring& folder, int index)
{
    const std::wstring base = folder + L"\\Snapshot_" + std::to_wstring(GetTodayDateNumber());
    return index == 0 ? base + L".jpg" : base + L"_" + std::to_wstring(index) + L".jpg";
}

// One run of the program. The destructor asks it to close and waits, so a block around the object
// bounds the run.
struct CBenchProgram
{
    bool Start()
    {
        if (!program.Start())
            return false;
        frame = program.WaitForFrame();
        // The frame must be ready before the button is looked at; && keeps that order and stops at
        // the first failure.
        return frame && WaitFor([&] { return IsStandaloneFrameReady(frame); }, 20000) > 0 &&
               WaitFor([&] { return IsSnapshotButtonEnabled(frame); }, 10000) > 0;
    }
    ~CBenchProgram()
    {
        // Without a frame window there is nothing to post to, so the wait is skipped too.
        if (frame)
        {
            ::PostMessageW(frame, WM_COMMAND, 134, 0);
            program.WaitForExit(30000);
        }
    }
    CFacettaProcess program;
    HWND frame = NULL;
};
} // namespace

int main()
{
    // The guards are made before the values they are named for are first written.
    CProductValueGuard folderValue(L"VideoWorkFolder");
    CProductValueGuard burstValue(L"BurstCount");
    CProductValueGuard shutterValue(L"ShutterSpeed");
    WCHAR temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps the folders of simultaneous runs apart.
    const std::wstring folder = std::wstring(temp) + L"FacettaCaptureBench-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), NULL);
    SetPrefString(folder.c_str(), L"VideoWorkFolder");
    int failures = 0;

    std::vector<double> saves;
    // Written before the program starts, as is done for the second run below.
    SetPrefString(L"1", L"BurstCount");
    {
        CBenchProgram p;
        if (!p.Start())
            ++failures;
        // The first picture warms the encoder and the file cache; it is not counted.
        for (int shot = 0; shot < 16 && !failures; ++shot)
        {
            const std::wstring path = PictureName(folder, shot);
            const double a = bench::NowMs();
            ::PostMessageW(p.frame, WM_COMMAND, 144, 0);
            const double b = WaitFor([&] { return Saved(path); }, 10000);
            // The button must be enabled again before the next command is posted. This wait comes
            // after b was taken, so it is not part of the figure.
            if (b < 0 || WaitFor([&] { return IsSnapshotButtonEnabled(p.frame); }, 10000) < 0)
            {
                ++failures;
                break;
            }
            if (shot > 0)
                saves.push_back(b - a);
        }
    }
    // The program has ended with the block above. Emptying the folder makes the numbering start
    // again at index 0, which the burst loop relies on.
    DeleteFolderTree(folder.c_str());
    ::CreateDirectoryW(folder.c_str(), NULL);

    std::vector<double> errors;
    SetPrefString(L"3", L"BurstCount");
    SetPrefDword(1, L"ShutterSpeed");
    {
        CBenchProgram p;
        if (!p.Start())
            ++failures;
        for (int burst = 0; burst < 5 && !failures; ++burst)
        {
            double when[3] = {0, 0, 0};
            ::PostMessageW(p.frame, WM_COMMAND, 144, 0);
            for (int i = 0; i < 3 && !failures; ++i)
            {
                // Numbers run on across bursts: burst 2, picture 1 is index 7.
                const std::wstring path = PictureName(folder, burst * 3 + i);
                // Tests only that the file exists; decoding it here would add its own time to the
                // measured intervals.
                when[i] = WaitFor([&] { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
                if (when[i] < 0)
                    ++failures;
            }
            if (failures || WaitFor([&] { return IsSnapshotButtonEnabled(p.frame); }, 10000) < 0)
            {
                ++failures;
                break;
            }
            // Two gaps per burst, ten over five bursts. Pictures at 0, 1012 and 2005 ms give +12
            // and -7.
            for (int i = 1; i < 3; ++i)
                errors.push_back(when[i] - when[i - 1] - 1000.0);
        }
    }
    DeleteFolderTree(folder.c_str());
    // Returning here also ensures that the maximum below is taken over a filled list.
    if (failures)
    {
        printf("Facetta capture bench: the program did not take its pictures\n");
        return 1;
    }
    bench::Report("Facetta snapshot button to saved JPEG (median of 15)", Median(saves));
    std::vector<double> absolute(errors.size());
    // Signs are dropped so that early and late pictures do not cancel out in the median.
    std::transform(errors.begin(), errors.end(), absolute.begin(), [](double e) { return e < 0 ? -e : e; });
    bench::Report("Facetta burst shutter interval 1000 ms, deviation (median of 10)", Median(absolute));
    bench::Report("Facetta burst shutter interval 1000 ms, worst deviation of 10",
                  *std::max_element(absolute.begin(), absolute.end()));
    return 0;
}
