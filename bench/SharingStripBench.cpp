// The file-sharing strip in IM mode on the real virtual camera in a messenger stand-in: from a
// click on a picture in the strip to the first output frame of the camera that shows it (two
// pictures of different colours chosen in turn).
#include <windows.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "BenchTiming.h"
#include "Program/Channel/tests/ChannelTestSupport.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/tests/IMFrameTestKit.h"
#include "Program/Core/tests/ProgramFrame.h"
#include "Program/Core/tests/StandAloneAppGuard.h"
#include "Program/FileSharing/tests/FileSharingTestKit.h"
#include "Program/FileSharing/tests/ShareListTestKit.h"

using namespace imframetest;

namespace
{
// Binds a program frame to the camera of a messenger process, imports two solid-colour pictures
// into the strip, then clicks them alternately and times each click until the camera's output
// shows the matching colour. The frame is reached by messages and by its members, and the waits go
// through StepUntil with a condition to poll. The steps depend on each other: the binding must
// finish before the import, and the import before the first click.
const int kRuns = 20;
const unsigned kColours[2] = {0xF08000, 0x8000F0};

int Run()
{
    CStandAloneAppGuard registration;
    CNoMainProgramGuard noProgram;
    CRegistrySandbox registry;
    StartGdiplus();
    filesharingtest::SetFirstLaunch(false);
    filesharingtest::CSharingFoldersGuard folders;
    filesharingtest::CScratchFolder sources(L"SharingStripBench");
    CTestAppServices app;
    ChannelTest::CMessengerProcess messenger(L"Valdrex Test Camera RGB24");
    CShippedResources resources;
    CSelectedSheet sheet;
    CIdleWrapper wrapper;
    if (messenger.Rendezvous().empty() || !resources.Module())
        return 1;
    CMainFrame* frame = CreateProgramFrame(app.GetLayoutMgr(), &sheet, &wrapper);
    if (!frame)
        return 1;
    int rc = 1;
    frame->SwitchMode(MODE_STANDALONE_320x240, NULL);
    frame->ShowFrame(SW_SHOW);
    // The notice is sent only once the frame reports that its initialization is over.
    StepUntil([&] { return !frame->IsDuringInitialize(); });
    WcsNotifyRecord notice = NoticeFor(messenger.Rendezvous());
    SendCopyData(frame->GetSafeHwnd(), CHANGETOIMMODE, &notice, sizeof(notice));
    // Bound means that the instance exists, a device is selected, the sheet has counted at least
    // two calls and no UI step is pending; this may take up to 30 seconds.
    if (StepUntil([&] { return frame->m_pIMModeInstance && frame->m_pIMModeInstance->GetSelectedDeviceIndex() >= 0 &&
                               sheet.imCalls >= 2 && frame->m_nUIStep == -1; },
                  30000))
    {
        ::SendMessageW(frame->GetSafeHwnd(), WM_COMMAND, 1010, 0);
        StepUntil([&] { return !frame->m_bIMRelayout; });
        std::vector<CString> paths;
        for (int i = 0; i < 2; ++i)
        {
            std::wstring path = sources.Join(L"Farbe" + std::to_wstring(i) + L".bmp");
            WriteSolidPicture(path, 500, 400, kColours[i]);
            paths.push_back(CString(path.c_str()));
        }
        frame->StartSharingImport(paths);
        // The worker pointer becoming null marks the end of the import.
        StepUntil([&] { return !frame->m_pImportWorker; }, 60000);
        frame->m_pIMModeInstance->SetOutputFrameFormat(320, 240);
        frame->m_pIMModeInstance->EnableFreeHand(TRUE);
        std::vector<double> times;
        CFrameTap tap(frame->GetSafeHwnd());
        for (int i = 0; i < kRuns + 1; ++i)
        {
            // Alternating matters: clicking the same picture twice would find its colour already
            // in the output and measure nothing.
            const int which = i % 2;
            const double start = bench::NowMs();
            ClickStripRow(frame, 1 + which);
            bool shown = StepUntil([&] {
                // The flag is cleared before each read, so that a frame from an earlier poll isn't
                // taken for a new one.
                tap.m_bHasFrame = false;
                frame->m_pIMModeInstance->ReadOutputFrame();
                return CentreNear(tap.LastFrame(), kColours[which]);
            });
            if (!shown)
                break;
            // The first of the 21 clicks is a warm-up and is not counted.
            if (i > 0)
                times.push_back(bench::NowMs() - start);
        }
        // A click whose picture never showed ends the loop early, leaves fewer than 20 times and
        // keeps rc at 1.
        if (times.size() == (size_t)kRuns)
        {
            std::sort(times.begin(), times.end());
            bench::Report("strip picture chosen to first camera frame (median)", times[times.size() / 2]);
            bench::Report("strip picture chosen to first camera frame (max)", times.back());
            rc = 0;
        }
        else
            printf("the chosen picture did not reach the camera's frames\n");
    }
    else
        printf("the frame did not bind to the messenger's camera\n");
    DestroyProgramFrame(frame);
    messenger.Quit();
    return rc;
}
} // namespace

int main()
{
    return bench::RunInApartment(Run);
}
