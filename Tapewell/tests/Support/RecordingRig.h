// An outer graph for the dump filter's tests: a video source (the test camera, or the
// pattern source when asked) and a tone source feeding a dump filter made in process.
#pragma once

#include <string>

#include "Platform/DShow/Streams.h"
#include "Tapewell/Tapewell.h"
#include "Tapewell/tests/Support/TestSources.h"

namespace TapewellTest
{

struct RigOptions
{
    bool video = true;
    bool audio = true;
    bool testCamera = true;          // video from "Valdrex Test Camera RGB24" (else the pattern source)
    int width = 320;
    int height = 240;
    PatternFormat pattern;           // for the pattern source (width and height from above)
    ToneFormat tone;
};

class CRecordingRig
{
public:
    CRecordingRig();
    ~CRecordingRig();

    CRecordingRig(const CRecordingRig&) = delete;
    CRecordingRig& operator=(const CRecordingRig&) = delete;

    // Builds the outer graph and connects the sources to the dump filter.
    HRESULT Build(const RigOptions& options);

    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    // Stops and empties the graph and lets go of it and of the filters: what kept a reference
    // after its last Release ("" when every count fell to 0). The destructor closes too.
    std::string Close();
    // Runs the graph's message-free wait: sleeps ms milliseconds.
    static void Wait(DWORD ms) { Sleep(ms); }

    IGraphBuilder* Graph() const { return m_pGraph; }
    ITapewell* Tapewell() const { return m_pTapewell; }
    CTapewell* Filter() const { return m_pFilter; }
    bool UsesTestCamera() const { return m_bCamera; }
    LONG ToneDelivered() const { return m_pTone ? m_pTone->Delivered() : 0; }

    // The first error of Build, with the step's name.
    const std::wstring& Failure() const { return m_failure; }

private:
    HRESULT __AddVideo(const RigOptions& options);
    HRESULT __Fail(const wchar_t* step, HRESULT hr);

    IGraphBuilder* m_pGraph;
    IMediaControl* m_pControl;
    CTapewell* m_pFilter;          // one reference (NonDelegating)
    ITapewell* m_pTapewell;
    IBaseFilter* m_pVideo;
    CTestToneSource* m_pTone;
    bool m_bCamera;
    std::wstring m_failure;
};

// A file path under the test folder's "tapewell-out" (created when missing).
std::wstring OutputPath(const std::wstring& fileName);

// Writes name.expect beside the recording for the ffprobe check (key=value lines).
void WriteExpectations(const std::wstring& recordingPath, const std::string& text);

// A profile with defaults for VideoType v and AudioType a writing to path.
RecordProfile MakeProfile(int v, int a, const std::wstring& path, int width = 320, int height = 240);

} // namespace TapewellTest
