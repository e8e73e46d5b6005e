/*
 * Carries out one RecordingPlan on a CRecordingRig and gathers the outcome. The delivered start
 * times come from the filter's log: Record forces logging on, installs CollectTimes as the sink
 * and points g_pTimes at its own result. That pointer is shared by the whole process, so
 * recordings must run one after another.
 */
#include "Tapewell/tests/Support/Recording.h"

#include <stdlib.h>
#include <string.h>

#include "Tapewell/TapewellLog.h"

namespace TapewellTest
{

namespace
{

CCritSec g_csTimes;
// Guarded by g_csTimes and NULL outside a recording, when CollectTimes drops the line.
DeliveredTimes* g_pTimes = NULL;

// "[Tapewell] 0 Deliver : StartPTS = 123, EndPTS = ..."
void CALLBACK CollectTimes(LPCWSTR line)
{
    const wchar_t* p = wcsstr(line, L" Deliver : StartPTS = ");
    if (p == NULL)
        return;
    // The character before the match is the pin number: "0 Deliver : StartPTS = 123" adds 123 to
    // the video times.
    const wchar_t* pin = p - 1;
    LONGLONG start = _wtoi64(p + wcslen(L" Deliver : StartPTS = "));
    CAutoLock lock(&g_csTimes);
    if (g_pTimes == NULL)
        return;
    if (*pin == L'0')
        g_pTimes->video.push_back(start);
    else if (*pin == L'1')
        g_pTimes->audio.push_back(start);
    if (getenv("TAPEWELL_LOG"))
        fwprintf(stderr, L"%ls", line);
}

} // namespace

std::string Narrow(const std::wstring& s)
{
    return std::string(s.begin(), s.end());
}

bool StrictlyIncreasing(const std::vector<LONGLONG>& v)
{
    // Starts at the second element, so an empty or one-element list passes. 5, 5, 6 fails here but
    // passes NeverDecreasing.
    for (size_t i = 1; i < v.size(); i++)
        if (v[i] <= v[i - 1])
            return false;
    return true;
}

bool NeverDecreasing(const std::vector<LONGLONG>& v)
{
    for (size_t i = 1; i < v.size(); i++)
        if (v[i] < v[i - 1])
            return false;
    return true;
}

RecordingResult Record(const RecordingPlan& plan)
{
    RecordingResult r;
    r.path = OutputPath(plan.fileName);
    // Removes the file of an earlier run, so that it can't be taken for this one's.
    DeleteFileW(r.path.c_str());

    {
        CAutoLock lock(&g_csTimes);
        g_pTimes = &r.times;
    }
    TapewellLogOverride(1);
    TapewellLogSetSink(CollectTimes);

    CRecordingRig rig;
    r.hrBuild = rig.Build(plan.rig);
    r.usedCamera = rig.UsesTestCamera();
    // After a failed build the run is skipped, but Close below still takes down whatever part of
    // the graph exists.
    if (FAILED(r.hrBuild)) {
        r.failure = Narrow(rig.Failure());
    } else {
        RecordProfile p = plan.profile;
        lstrcpynW(p.wszOutputFileName, r.path.c_str(), 260);
        rig.Tapewell()->SetProfile(&p);
        rig.Tapewell()->SetRecFlags(plan.recFlags);
        rig.Tapewell()->SetInterval(plan.interval);
        HRESULT hr = rig.Run();
        if (FAILED(hr))
            r.failure = "outer Run failed";
        // Let the sources settle into running.
        Sleep(300);
        r.hrPolicy = rig.Tapewell()->SetDeliveryPolicy(plan.policy);
        if (SUCCEEDED(r.hrPolicy)) {
            if (plan.pauseInTheMiddle) {
                // The pause comes on top of the delivery time: with runMs at 2000 the rig sends
                // for 1000 ms, rests for 500 and sends for another 1000.
                Sleep(plan.runMs / 2);
                rig.Pause();
                Sleep(500);
                rig.Run();
                Sleep(plan.runMs / 2);
            } else {
                Sleep(plan.runMs);
            }
            // Must be read before the stop or the switch to TPWD_BLOCK, while the filter is still
            // sending.
            rig.Tapewell()->GetDumpState(&r.stateWhileSending);
            if (plan.stopWhileSending) {
                rig.Stop();
                r.hrBlock = S_OK;
            } else {
                r.hrBlock = rig.Tapewell()->SetDeliveryPolicy(TPWD_BLOCK);
            }
        }
        rig.Stop();
        // The counts and the last error have to be fetched before Close, which gives up the filter
        // and clears the rig's pointer to it.
        r.videoAccepted = rig.Filter()->AcceptedCount(0);
        r.audioAccepted = rig.Filter()->AcceptedCount(1);
        r.last = rig.Filter()->LastDeliveryError();
    }
    r.leaked = rig.Close();

    TapewellLogSetSink(NULL);
    TapewellLogOverride(-1);
    {
        // Cleared only after Close and the sink's removal, so lines logged during teardown can
        // still be collected; r.times is a local and g_pTimes must not outlive it.
        CAutoLock lock(&g_csTimes);
        g_pTimes = NULL;
    }
    return r;
}

} // namespace TapewellTest
