// The still pin and the fail-on-demand switches, each on a device of the test's own.
#include "Platform/DShow/Streams.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/PinHelpers.h"
#include "TestSupport/Lib/TestCameraControl.h"

#include <evcode.h>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace
{

// A small RGB24 camera with a still pin, registered for one test.
class SwitchTest : public ::testing::Test
{
protected:
    // The tests depend on these lists. The still pin starts at its first entry, RGB24 320x240, and
    // StillFormatFollowsItsStreamConfig picks index 1, YUY2 640x480. Both differ from the 160x120
    // of the capture pin, so a picture's size tells which pin it came from.
    void SetUp() override
    {
        DeviceSpec spec;
        ASSERT_TRUE(TestCamera::ParseCaps(L"RGB24 160x120@30", &spec.caps));
        ASSERT_TRUE(TestCamera::ParseCaps(L"RGB24 320x240;YUY2 640x480", &spec.stillCaps));
        m_device.reset(new CTestCameraDevice(spec));
        // A constructor can't return an error, so its outcome is asked for here before the device
        // is used.
        ASSERT_HRESULT_SUCCEEDED(m_device->Result());
        ASSERT_HRESULT_SUCCEEDED(m_device->CreateFilter(&m_camera));
    }
    // gtest calls this even when SetUp failed half way, hence the null check. The graphs and pins
    // of a test are locals, destroyed before this runs, so a test needn't close them itself. The
    // filter goes before the device it was created from.
    void TearDown() override
    {
        if (m_camera) {
            EXPECT_TRUE(TestSupport::ReleaseLast(m_camera, "the test camera"));
        }
        m_device.reset();
    }

    // Stable frame count: no frame arrives within ms.
    bool NoFramesFor(CGrabberGraph& g, DWORD ms)
    {
        // Blocks for the whole of ms. A frame already on its way counts as new, so callers that
        // have just thrown a switch sleep a little first.
        size_t before = g.FrameCount();
        Sleep(ms);
        return g.FrameCount() == before;
    }

    // Declared before m_camera so that, if TearDown had not emptied both, the device would still
    // be destroyed after its filter.
    std::unique_ptr<CTestCameraDevice> m_device;
    CComPtr<IBaseFilter> m_camera;
};

} // namespace

// A refused connection must leave the pin unconnected, and once the switch is off a filter from
// the same device must connect normally.
TEST_F(SwitchTest, RefuseConnectFailsTheConnection)
{
    ASSERT_HRESULT_SUCCEEDED(m_device->RefuseConnect(true));
    CGrabberGraph graph;
    EXPECT_HRESULT_FAILED(graph.Build(m_camera, nullptr, &PIN_CATEGORY_CAPTURE, true));
    CComPtr<IPin> pin;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(m_camera, PIN_CATEGORY_CAPTURE, &pin));
    CComPtr<IPin> peer;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin->ConnectedTo(&peer));

    ASSERT_HRESULT_SUCCEEDED(m_device->RefuseConnect(false));
    // A second filter beside m_camera, which stays with the first graph, so the retry starts
    // without anything left from the refused attempt.
    CComPtr<IBaseFilter> again;
    ASSERT_HRESULT_SUCCEEDED(m_device->CreateFilter(&again));
    CGrabberGraph second;
    EXPECT_HRESULT_SUCCEEDED(second.Build(again, nullptr, &PIN_CATEGORY_CAPTURE, true));
    // second is still in scope here, so it has to be closed by hand before the last reference to
    // its camera is checked.
    second.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(again, "the second test camera"));
}

// The camera refuses to start; Wine's graph reports that through Run or through GetState.
TEST_F(SwitchTest, FailRunRefusesToStart)
{
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(m_camera, nullptr, &PIN_CATEGORY_CAPTURE, false));
    // Thrown after Build, so the connection succeeds and only the start is refused.
    ASSERT_HRESULT_SUCCEEDED(m_device->FailRun(true));
    // Asked directly, the filter must give the exact error. The graph may report another one, so
    // below any failure will do.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_BUSY), m_camera->Pause());
    HRESULT hr = graph.Run();
    // Run can return a success code while the state change is still under way; GetState then waits
    // up to a second for the result.
    if (SUCCEEDED(hr))
    {
        OAFilterState state;
        hr = graph.Control()->GetState(1000, &state);
    }
    EXPECT_HRESULT_FAILED(hr);
    FILTER_STATE cameraState;
    ASSERT_HRESULT_SUCCEEDED(m_camera->GetState(0, &cameraState));
    EXPECT_EQ(State_Stopped, cameraState);
    Sleep(200);
    EXPECT_EQ(0u, graph.FrameCount());
    // Puts the whole graph back to stopped, whatever the failed start did to the other filters, so
    // the second Run is a full start. It must work with the same filter, so the refusal doesn't
    // stick.
    graph.Stop();
    ASSERT_HRESULT_SUCCEEDED(m_device->FailRun(false));
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    EXPECT_TRUE(graph.WaitForFrames(2, 10000));
}

// Frames stop while the filter keeps running, and come back (with a gap in the numbers).
TEST_F(SwitchTest, StopDeliveringStopsSamples)
{
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(m_camera, nullptr, &PIN_CATEGORY_CAPTURE, false));
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    ASSERT_TRUE(graph.WaitForFrames(3, 10000));
    ASSERT_HRESULT_SUCCEEDED(m_device->StopDelivering(true));
    Sleep(200); // the switch is read every 50 ms
    EXPECT_TRUE(NoFramesFor(graph, 600));
    FILTER_STATE state;
    ASSERT_HRESULT_SUCCEEDED(m_camera->GetState(0, &state));
    EXPECT_EQ(State_Running, state);

    // Taken while the stream is silent, so the newest grabbed frame is the last one before the gap
    // and before counts up to and including it.
    size_t before = graph.FrameCount();
    DWORD last = 0;
    Picture pic;
    ASSERT_TRUE(graph.Decode(graph.Frames().back(), &pic));
    ASSERT_TRUE(ReadPatternFrame(pic, &last));
    ASSERT_HRESULT_SUCCEEDED(m_device->StopDelivering(false));
    ASSERT_TRUE(graph.WaitForFrames(before + 1, 10000));
    // The kept frames and their total read together: the grabber keeps a limited ring.
    size_t total = 0;
    // total - before frames came after the gap and are the last in the list. With before 5 and
    // total 7, a full list of 7 gives index 5, and a ring that kept 4 gives index 2: both the
    // first resumed frame.
    std::vector<GrabbedFrame> frames = graph.Frames(&total);
    // Fails if the ring has already dropped the first resumed frame; without it the unsigned index
    // below would wrap around.
    ASSERT_GE(frames.size(), total - before);
    const GrabbedFrame& resumed = frames[frames.size() - (total - before)];
    ASSERT_TRUE(graph.Decode(resumed, &pic));
    DWORD next = 0;
    ASSERT_TRUE(ReadPatternFrame(pic, &next));
    // Numbers count frame slots, not deliveries: 200 ms + 600 ms at 30 fps is about 24 slots, well
    // over the 10 required.
    EXPECT_GT(next, last + 10); // about 0.8 s of frame slots went by
    EXPECT_TRUE(resumed.discontinuity);
}

// The error must travel as an event with its code in the first parameter, and the stream must stay
// silent afterwards although the test never stops the graph.
TEST_F(SwitchTest, DeviceErrorReachesTheGraph)
{
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(m_camera, nullptr, &PIN_CATEGORY_CAPTURE, false));
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    ASSERT_TRUE(graph.WaitForFrames(2, 10000));
    ASSERT_HRESULT_SUCCEEDED(m_device->RaiseDeviceError(TestCamera::kDeviceErrorAbort));
    LONG_PTR p1 = 0, p2 = 0;
    ASSERT_TRUE(graph.WaitForEvent(EC_ERRORABORT, 5000, &p1, &p2));
    // The event parameter is pointer sized; the cast cuts it to the 32 bits of an HRESULT, so the
    // comparison holds in 64-bit builds too.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED), (HRESULT)p1);
    // A failed device delivers nothing more in this run.
    Sleep(100);
    EXPECT_TRUE(NoFramesFor(graph, 400));
}

TEST_F(SwitchTest, DeviceLostNamesTheFilter)
{
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(m_camera, nullptr, &PIN_CATEGORY_CAPTURE, false));
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    ASSERT_TRUE(graph.WaitForFrames(1, 10000));
    ASSERT_HRESULT_SUCCEEDED(m_device->RaiseDeviceError(TestCamera::kDeviceErrorLost));
    // p2 starts at 1 so that the 0 expected below must have come from the event; 0 there means the
    // device was removed.
    LONG_PTR p1 = 0, p2 = 1;
    ASSERT_TRUE(graph.WaitForEvent(EC_DEVICE_LOST, 5000, &p1, &p2));
    // Compared as COM objects, since the event may carry a different interface pointer of the same
    // filter.
    EXPECT_TRUE(IsEqualObject(reinterpret_cast<IUnknown*>(p1), m_camera));
    EXPECT_EQ(0, p2);
    // Raised once per run.
    graph.DrainEvents();
    // After the queue is emptied, half a second in all (300 ms + 200 ms) must pass without another
    // such event.
    Sleep(300);
    EXPECT_FALSE(graph.WaitForEvent(EC_DEVICE_LOST, 200));
}

// The still pin delivers one picture per trigger, at the still format, showing the pattern.
TEST_F(SwitchTest, StillPinDeliversOnePicturePerTrigger)
{
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(m_camera, nullptr, &PIN_CATEGORY_STILL, false));
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    // A running still pin must stay silent until it is triggered.
    Sleep(300);
    EXPECT_EQ(0u, graph.FrameCount());

    CComQIPtr<IAMVideoControl> control(m_camera);
    ASSERT_TRUE(control);
    CComPtr<IPin> still;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(m_camera, PIN_CATEGORY_STILL, &still));
    ASSERT_EQ(S_OK, control->SetMode(still, VideoControlFlag_Trigger));
    ASSERT_TRUE(graph.WaitForFrames(1, 5000));
    EXPECT_TRUE(NoFramesFor(graph, 300));
    Picture pic;
    ASSERT_TRUE(graph.Decode(graph.Frames().back(), &pic));
    EXPECT_EQ(320, pic.width);
    EXPECT_EQ(240, pic.height);
    CompareResult r = CheckPatternFrame(pic, PictureControls(), ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(r.match) << r.Describe();

    // Two triggers in quick succession must not merge into one: 1 picture from before + 2 = 3.
    ASSERT_EQ(S_OK, control->SetMode(still, VideoControlFlag_Trigger));
    ASSERT_EQ(S_OK, control->SetMode(still, VideoControlFlag_Trigger));
    EXPECT_TRUE(graph.WaitForFrames(3, 5000));
    // Starts at -1, so the 0 expected below shows that GetMode wrote it.
    long mode = -1;
    ASSERT_EQ(S_OK, control->GetMode(still, &mode));
    EXPECT_EQ(0, mode); // the trigger is a momentary flag
    // The capture pin takes flip modes; the still pin must refuse them.
    EXPECT_EQ(E_INVALIDARG, control->SetMode(still, VideoControlFlag_FlipHorizontal));
}

// The button must give a still just as a trigger does. With the ignore switch on, SetMode still
// answers S_OK but no picture follows, so the return value alone doesn't promise a still.
TEST_F(SwitchTest, StillButtonAndIgnoredTrigger)
{
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(m_camera, nullptr, &PIN_CATEGORY_STILL, false));
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    ASSERT_HRESULT_SUCCEEDED(m_device->PressStillButton());
    ASSERT_TRUE(graph.WaitForFrames(1, 5000));

    ASSERT_HRESULT_SUCCEEDED(m_device->IgnoreTrigger(true));
    CComQIPtr<IAMVideoControl> control(m_camera);
    CComPtr<IPin> still;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(m_camera, PIN_CATEGORY_STILL, &still));
    EXPECT_EQ(S_OK, control->SetMode(still, VideoControlFlag_Trigger));
    EXPECT_TRUE(NoFramesFor(graph, 600));
    // The one frame is the still from the button.
    EXPECT_EQ(1u, graph.FrameCount());
}

// The still format is chosen through the still pin's own IAMStreamConfig.
TEST_F(SwitchTest, StillFormatFollowsItsStreamConfig)
{
    CComPtr<IPin> still;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(m_camera, PIN_CATEGORY_STILL, &still));
    CComQIPtr<IAMStreamConfig> config(still);
    AM_MEDIA_TYPE* mt = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    // Index 1 is the second entry of stillCaps, YUY2 640x480. It is set before Build so that the
    // connection uses it; without the choice the width below would be 320.
    ASSERT_EQ(S_OK, config->GetStreamCaps(1, &mt, reinterpret_cast<BYTE*>(&caps)));
    ASSERT_EQ(S_OK, config->SetFormat(mt));
    DeleteMediaType(mt);

    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(m_camera, nullptr, &PIN_CATEGORY_STILL, false));
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    CComQIPtr<IAMVideoControl> control(m_camera);
    ASSERT_EQ(S_OK, control->SetMode(still, VideoControlFlag_Trigger));
    ASSERT_TRUE(graph.WaitForFrames(1, 5000));
    Picture pic;
    ASSERT_TRUE(graph.Decode(graph.Frames().back(), &pic));
    EXPECT_EQ(640, pic.width);
    CompareResult r = CheckPatternFrame(pic, PictureControls(), ToleranceFor(PixelFormat::YUY2));
    EXPECT_TRUE(r.match) << r.Describe();
}

namespace
{

// Counts the samples a grabber sees.
class CCounter : public ISampleGrabberCB
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB))
        {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the object lives on the stack and nothing may delete it. It
    // must therefore outlive every use by the grabber, which is why the test takes the callback
    // away at the end.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double, IMediaSample*) override
    {
        // Runs on the camera's streaming thread while the test thread polls count, hence the
        // interlocked step and the volatile field.
        InterlockedIncrement(&count);
        return S_OK;
    }
    // Not called here: the test registers the callback with method 0, which selects SampleCB.
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }
    volatile LONG count = 0;
};

} // namespace

// Capture and still pins stream side by side, as a camera with a still branch runs: the capture
// frames keep coming and each trigger adds one still.
TEST_F(SwitchTest, CaptureAndStillRunTogether)
{
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(m_camera, nullptr, &PIN_CATEGORY_CAPTURE, false));
    // Declared after graph and so destroyed before it, while the graph still holds the still
    // grabber. The callback has to be cleared before the test returns.
    CCounter stills;
    CComPtr<IBaseFilter> grabber, renderer;
    ASSERT_HRESULT_SUCCEEDED(grabber.CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_HRESULT_SUCCEEDED(renderer.CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER));
    CComQIPtr<ISampleGrabber> sg(grabber);
    ASSERT_HRESULT_SUCCEEDED(sg->SetCallback(&stills, 0));
    // The still branch is built by hand in the graph that already has the capture branch.
    // RenderStream needs both filters in that graph and the builder attached to it; otherwise the
    // builder would work on a graph of its own.
    ASSERT_HRESULT_SUCCEEDED(graph.Graph()->AddFilter(grabber, L"Still Grabber"));
    ASSERT_HRESULT_SUCCEEDED(graph.Graph()->AddFilter(renderer, L"Still Renderer"));
    CComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_HRESULT_SUCCEEDED(builder.CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_HRESULT_SUCCEEDED(builder->SetFiltergraph(graph.Graph()));
    ASSERT_HRESULT_SUCCEEDED(builder->RenderStream(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, m_camera, grabber, renderer));

    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    ASSERT_TRUE(graph.WaitForFrames(3, 10000));
    CComQIPtr<IAMVideoControl> control(m_camera);
    CComPtr<IPin> still;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(m_camera, PIN_CATEGORY_STILL, &still));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(S_OK, control->SetMode(still, VideoControlFlag_Trigger));
    // Read after the triggers, so the three further frames waited for below show that capture went
    // on while the stills were made.
    size_t before = graph.FrameCount();
    DWORD begin = GetTickCount();
    // Polls for at most 5 s. The unsigned difference of tick counts stays right when the counter
    // wraps.
    while (stills.count < 3 && GetTickCount() - begin < 5000)
        Sleep(20);
    EXPECT_EQ(3, stills.count);
    EXPECT_TRUE(graph.WaitForFrames(before + 3, 5000));
    // Stopped first, so that no sample is on its way to the callback when it is removed.
    graph.Stop();
    sg->SetCallback(nullptr, 0);
}

// The pins answer only the pin-category property, read-only.
TEST_F(SwitchTest, PinPropertySetAnswersTheCategoryOnly)
{
    CComPtr<IPin> pin;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(m_camera, PIN_CATEGORY_STILL, &pin));
    CComQIPtr<IKsPropertySet> props(pin);
    ASSERT_TRUE(props);
    DWORD support = 0, returned = 0;
    EXPECT_EQ(S_OK, props->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, &support));
    EXPECT_EQ((DWORD)KSPROPERTY_SUPPORT_GET, support);
    GUID g;
    // Four bytes are too few for a 16 byte GUID, so Get must fail instead of writing part of it.
    EXPECT_EQ(E_UNEXPECTED, props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &g, 4, &returned));
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, props->Set(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &g, sizeof(g)));
    // Any GUID that isn't the pin property set would do here. A wrong set and a wrong id must give
    // different errors.
    EXPECT_EQ(E_PROP_SET_UNSUPPORTED, props->Get(PIN_CATEGORY_CAPTURE, 0, nullptr, 0, &g, sizeof(g), &returned));
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, props->Get(AMPROPSETID_Pin, 7, nullptr, 0, &g, sizeof(g), &returned));

    CComQIPtr<IAMVideoControl> control(m_camera);
    CComPtr<IPin> capture;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(m_camera, PIN_CATEGORY_CAPTURE, &capture));
    long listSize = 0;
    LONGLONG* rates = nullptr;
    SIZE size = {160, 120};
    ASSERT_EQ(S_OK, control->GetFrameRateList(capture, 0, size, &listSize, &rates));
    // Entries are frame durations in 100 ns units, fastest first: 333333 is the 30 fps given in
    // SetUp, and 10000000 is 1 fps.
    ASSERT_GT(listSize, 1);
    EXPECT_EQ(333333, rates[0]);
    EXPECT_EQ(10000000, rates[listSize - 1]);
    // The list is allocated by the callee and owned by the caller.
    CoTaskMemFree(rates);
    // 640x480 is a size of the still pin only, so the capture pin must refuse it.
    SIZE wrong = {640, 480};
    EXPECT_EQ(E_INVALIDARG, control->GetFrameRateList(capture, 0, wrong, &listSize, &rates));
    LONGLONG fastest = 0;
    // The highest rate is given as the shortest duration, so it equals the first list entry.
    ASSERT_EQ(S_OK, control->GetMaxAvailableFrameRate(capture, 0, size, &fastest));
    EXPECT_EQ(333333, fastest);
}
