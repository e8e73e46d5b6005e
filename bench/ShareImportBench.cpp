// The import of 50 pictures of 1600 x 1200 into the shared-file list on the strip's import
// worker, with its progress messages: from the start of the import until every copy is written,
// the end message arrived and the list file is saved (the list writes it when it goes).
#include <windows.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "Program/FileSharing/ShareList.h"
#include "Program/FileSharing/SharingImportWorker.h"
#include "Program/FileSharing/tests/FileSharingTestKit.h"
#include "Program/FileSharing/tests/ShareListTestKit.h"

using namespace filesharingtest;

namespace
{
const int kPictures = 50;
const int kWidth = 1600;
const int kHeight = 1200;
const int kRuns = 5;

class CSilentHost : public ISharingImportHost
{
public:
    void ShowImportMessage(UINT) override { ++m_nShown; }
    int m_nShown = 0;
};

// A photo-like picture: smooth gradients with fine detail, so that decoding and encoding work
// as they do on a camera's picture.
bool WriteBenchPicture(const std::wstring& path)
{
    TestSupport::Picture p;
    p.width = kWidth;
    p.height = kHeight;
    p.pixels.resize((size_t)kWidth * kHeight);
    unsigned seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            const int noise = (int)((seed >> 16) & 31) - 16;
            auto clamp = [](int v) { return (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v); };
            p.At(x, y) = TestSupport::Rgb{clamp(x * 255 / kWidth + noise), clamp(y * 255 / kHeight + noise),
                                          clamp(((x ^ y) & 0xFF) / 2 + 64 + noise)};
        }
    return SUCCEEDED(TestSupport::SavePicture(p, path.c_str()));
}

// Files in a folder that match a pattern.
int CountFiles(const CString& folder, const wchar_t* pattern)
{
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(folder + pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    do
        n += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return n;
}

// One import into an empty list; the milliseconds, or a negative value when it went wrong.
double ImportOnce(const std::vector<CString>& paths)
{
    CSharingFoldersGuard::Empty();
    CMessageRecorder recorder;
    CSilentHost host;
    const ShareListMessages messages;
    std::unique_ptr<CShareList> list(new CShareList(NULL, NULL, L"Import", L"Up", NULL, recorder.Window()));
    const CString listFile = list->GetListFile();
    const double start = bench::NowMs();
    {
        CSharingImportWorker worker(recorder.Window(), list.get(), &host);
        if (!worker.Start(paths))
            return -1;
        if (!recorder.PumpUntil(messages.loaded, 600000) || !worker.Wait(CSharingImportWorker::kEndTimeout))
            return -1;
    }
    list.reset();
    const double elapsed = bench::NowMs() - start;
    const int copies = CountFiles(GetFileSharingTmpFolder(), L"*.jpg");
    if (recorder.Count(messages.progress) != kPictures || copies != kPictures || host.m_nShown ||
        !FileExists(std::wstring(listFile)))
    {
        printf("import incomplete: %d steps, %d copies, %d messages\n", recorder.Count(messages.progress), copies,
               host.m_nShown);
        return -1;
    }
    return elapsed;
}

int Run()
{
    CShareListEnvironment environment;
    if (!environment.Ok())
        return 1;
    CScratchFolder sources(L"ShareImportBench");
    const std::wstring first = sources.Join(L"Foto00.jpg");
    if (!WriteBenchPicture(first))
        return 1;
    std::vector<CString> paths;
    for (int i = 0; i < kPictures; ++i)
    {
        wchar_t name[32];
        swprintf(name, 32, L"Foto%02d.jpg", i);
        const std::wstring path = sources.Join(name);
        if (i && !::CopyFileW(first.c_str(), path.c_str(), FALSE))
            return 1;
        paths.push_back(CString(path.c_str()));
    }
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run)
    {
        const double ms = ImportOnce(paths);
        if (ms < 0)
            return 1;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    bench::Report("import of 50 pictures 1600x1200 (median)", median);
    bench::Report("import of 50 pictures 1600x1200 (max)", times.back());
    bench::Report("import of one picture 1600x1200 (median / 50)", median / kPictures);
    return 0;
}
} // namespace

int main()
{
    return bench::RunInApartment(Run);
}
