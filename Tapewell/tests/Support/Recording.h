// One recording run for the tests: builds the rig, sets profile, flags, interval and policy,
// lets it run, and collects what the dump filter delivered and the times it delivered with.
#pragma once

#include <string>
#include <vector>

#include "Tapewell/tests/Support/RecordingRig.h"

namespace TapewellTest
{

struct RecordingPlan
{
    std::wstring fileName;          // under tapewell-out
    RecordProfile profile;
    DWORD recFlags = 0;
    DWORD policy = TPWD_SEND;
    LONGLONG interval = 30000000;
    DWORD runMs = 2000;             // delivery time
    bool pauseInTheMiddle = false;  // outer pause and run half way
    bool stopWhileSending = false;  // outer stop instead of switching to TPWD_BLOCK
    RigOptions rig;
};

struct DeliveredTimes
{
    std::vector<LONGLONG> video, audio;   // start times handed to the inner graph
};

struct RecordingResult
{
    HRESULT hrBuild = E_FAIL;
    HRESULT hrPolicy = E_FAIL;
    HRESULT hrBlock = E_FAIL;
    std::wstring path;
    LONG videoAccepted = 0, audioAccepted = 0;
    DWORD stateWhileSending = 0;
    DeliveredTimes times;
    HRESULT last = S_OK;             // the filter's LastDeliveryError after the recording
    std::string failure;
    bool usedCamera = false;
    std::string leaked;              // what kept references once the rig closed ("" for nothing)
};

RecordingResult Record(const RecordingPlan& plan);

// Times strictly increasing (video) or never decreasing (audio).
bool StrictlyIncreasing(const std::vector<LONGLONG>& v);
bool NeverDecreasing(const std::vector<LONGLONG>& v);

std::string Narrow(const std::wstring& s);

} // namespace TapewellTest
