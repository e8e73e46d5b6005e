// The test camera as the system device enumerator and the capture graph builder see it.
#include "Platform/DShow/Streams.h"
#include "TestSupport/Core/TestCameraDevice.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PinHelpers.h"
#include "TestSupport/Lib/Picture.h"
#include "TestSupport/Lib/TestCameraControl.h"

#include <gtest/gtest.h>

using namespace TestSupport;
using TestCamera::BuiltInDevices;

namespace
{

// The result points into the list, so it is valid only as long as the list is neither changed nor
// destroyed.
const DeviceInfo* Find(const std::vector<DeviceInfo>& list, const std::wstring& name)
{
    for (const DeviceInfo& d : list)
        if (d.friendlyName == name)
            return &d;
    return nullptr;
}

// Cuts each character down to a char, which is enough for the ASCII names it puts into failure
// messages.
std::string Narrow(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

} // namespace

// Compares what the system enumerator reports with the table the devices are registered from: the
// friendly name finds the entry, then the device path and the moniker's display name must agree.
TEST(TestCameraDevices, EnumeratedWithNamesAndDevicePaths)
{
    std::vector<DeviceInfo> devices;
    ASSERT_HRESULT_SUCCEEDED(EnumerateCategory(CLSID_VideoInputDeviceCategory, &devices));
    for (const TestCamera::DeviceSpec& spec : BuiltInDevices())
    {
        const DeviceInfo* d = Find(devices, spec.FriendlyName());
        ASSERT_TRUE(d) << Narrow(spec.FriendlyName());
        EXPECT_EQ(spec.DevicePath(), d->devicePath);
        EXPECT_EQ(TestCamera::DeviceDisplayName(spec.name), d->displayName);
    }
    // The name and the piece of the path are written out here, not taken from the table, so a
    // change to the main device's identity there fails the test.
    const DeviceInfo* main = Find(devices, L"Valdrex Test Camera");
    ASSERT_TRUE(main);
    EXPECT_NE(std::wstring::npos, main->devicePath.find(L"pid_0a01"));
}

// Each device's capture pin offers exactly its capabilities, as VideoInfo types with a
// 128-byte capability record that agrees with the type.
TEST(TestCameraDevices, EachDeviceOffersItsTypes)
{
    for (const TestCamera::DeviceSpec& spec : BuiltInDevices())
    {
        // Names the device in each failure of this turn, since the same checks run for all of
        // them.
        SCOPED_TRACE(Narrow(spec.name));
        CComPtr<IBaseFilter> filter;
        ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, spec.FriendlyName(), &filter));
        CComPtr<IPin> capture;
        ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(filter, PIN_CATEGORY_CAPTURE, &capture));
        CComQIPtr<IAMStreamConfig> config(capture);
        ASSERT_TRUE(config);
        int count = 0, size = 0;
        ASSERT_HRESULT_SUCCEEDED(config->GetNumberOfCapabilities(&count, &size));
        EXPECT_EQ(128, size);
        // An assertion and not an expectation, because the loop below uses i as an index into
        // spec.caps.
        ASSERT_EQ((int)spec.caps.size(), count);
        for (int i = 0; i < count; ++i)
        {
            AM_MEDIA_TYPE* mt = nullptr;
            VIDEO_STREAM_CONFIG_CAPS caps;
            ASSERT_EQ(S_OK, config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)));
            PixelFormat f;
            int w, h;
            REFERENCE_TIME interval = 0;
            // Has to succeed before the format block is read as a VIDEOINFOHEADER further down,
            // and it supplies the values compared with the table.
            ASSERT_TRUE(VideoTypeInfo(*mt, &f, &w, &h, nullptr, &interval));
            EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, mt->majortype));
            EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo, mt->formattype));
            EXPECT_EQ(spec.caps[i].format, f);
            EXPECT_EQ(spec.caps[i].width, w);
            EXPECT_EQ(spec.caps[i].height, h);
            // This is the type's own interval, while minInterval below is the shortest one the
            // capability record allows; the table lists them separately.
            EXPECT_EQ(spec.caps[i].frameInterval, interval);
            const BITMAPINFOHEADER& bih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
            EXPECT_EQ(TestPattern::FormatCompression(f), bih.biCompression);
            EXPECT_EQ(TestPattern::FormatFrameBytes(f, w, h), bih.biSizeImage);
            // MJPG frames are compressed and vary in length, so that format alone must not claim a
            // fixed sample size.
            EXPECT_EQ(f != PixelFormat::MJPG, mt->bFixedSizeSamples != FALSE);
            EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo, caps.guid));
            EXPECT_EQ(w, caps.MaxOutputSize.cx);
            EXPECT_EQ(h, caps.MaxOutputSize.cy);
            EXPECT_EQ(spec.caps[i].minInterval, caps.MinFrameInterval);
            // Ten million units of 100 ns are one second, so each capability goes down to one
            // frame a second.
            EXPECT_EQ(10000000, caps.MaxFrameInterval);
            DeleteMediaType(mt);
        }
        AM_MEDIA_TYPE* mt = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        // The index count is one past the last entry. The answer must be S_FALSE, which still
        // passes as a success, with no type handed out; a caller that tests only for failure would
        // go on with a null pointer.
        EXPECT_EQ(S_FALSE, config->GetStreamCaps(count, &mt, reinterpret_cast<BYTE*>(&caps)));
        EXPECT_EQ(nullptr, mt);

        // The pin offers the same list when it is connected.
        CComPtr<IEnumMediaTypes> types;
        ASSERT_HRESULT_SUCCEEDED(capture->EnumMediaTypes(&types));
        int offered = 0;
        AM_MEDIA_TYPE* t = nullptr;
        while (types->Next(1, &t, nullptr) == S_OK)
        {
            ++offered;
            DeleteMediaType(t);
        }
        EXPECT_EQ(count, offered);
        // The interfaces taken from the filter and its pins go first, so that filter is the only
        // reference this test still holds when ReleaseLast gets it. The other tests end in the
        // same order.
        types.Release();
        config.Release();
        capture.Release();
        EXPECT_TRUE(TestSupport::ReleaseLast(filter, "the test camera"));
    }
}

// Stream configs sit on the pins only, so the capture graph builder finds the still pin's by
// category; the filter answers the device-control interfaces.
TEST(TestCameraDevices, CaptureGraphBuilderFindsEachPin)
{
    CComPtr<IBaseFilter> filter;
    ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera", &filter));
    // The capture pin and the still pin; a device without still capabilities has just one, as
    // RuntimeDeviceComesAndGoes shows.
    EXPECT_EQ(2, CountPins(filter));
    CComQIPtr<IAMStreamConfig> onFilter(filter);
    EXPECT_FALSE(onFilter);
    // These pointers are temporaries that release their interface at the end of the statement, so
    // they leave no reference behind for the final release.
    EXPECT_TRUE(CComQIPtr<IAMVideoProcAmp>(filter));
    EXPECT_TRUE(CComQIPtr<IAMCameraControl>(filter));
    EXPECT_TRUE(CComQIPtr<IAMVideoControl>(filter));

    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(filter, L"Camera"));
    CComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_HRESULT_SUCCEEDED(builder.CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_HRESULT_SUCCEEDED(builder->SetFiltergraph(graph));

    CComPtr<IAMStreamConfig> captureConfig, stillConfig;
    // A null media type leaves the search to the category alone; the search for the still pin
    // below names video as well.
    ASSERT_HRESULT_SUCCEEDED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, nullptr, filter, IID_IAMStreamConfig,
                                                    reinterpret_cast<void**>(&captureConfig)));
    ASSERT_HRESULT_SUCCEEDED(builder->FindInterface(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, filter,
                                                    IID_IAMStreamConfig, reinterpret_cast<void**>(&stillConfig)));
    // Compares COM identities, so this proves that the two configs belong to different objects and
    // the category was not ignored.
    EXPECT_FALSE(captureConfig.IsEqualObject(stillConfig));
    int count = 0, size = 0;
    ASSERT_HRESULT_SUCCEEDED(stillConfig->GetNumberOfCapabilities(&count, &size));
    EXPECT_EQ(6, count);

    CComPtr<IPin> stillPin;
    // FALSE accepts a pin whether it is connected or not, and index 0 takes the first that
    // matches.
    ASSERT_HRESULT_SUCCEEDED(builder->FindPin(filter, PINDIR_OUTPUT, &PIN_CATEGORY_STILL, nullptr, FALSE, 0, &stillPin));
    GUID category;
    ASSERT_HRESULT_SUCCEEDED(GetPinCategory(stillPin, &category));
    EXPECT_TRUE(IsEqualGUID(PIN_CATEGORY_STILL, category));
    CComQIPtr<IAMVideoControl> control(filter);
    long flags = 0;
    ASSERT_HRESULT_SUCCEEDED(control->GetCaps(stillPin, &flags));
    // The flags are a bit mask, so only the trigger bit is tested; the pin may report further
    // abilities.
    EXPECT_TRUE(flags & VideoControlFlag_Trigger);

    // No crossbar on a USB camera.
    CComPtr<IAMCrossbar> crossbar;
    EXPECT_HRESULT_FAILED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, filter, IID_IAMCrossbar,
                                                 reinterpret_cast<void**>(&crossbar)));
    // The graph holds a reference to the filter, and the builder one to the graph. The camera is
    // taken out first and then everything that could still lead to it is released, so that filter
    // is left alone for the check at the end.
    graph->RemoveFilter(filter);
    crossbar.Release();
    control.Release();
    stillPin.Release();
    stillConfig.Release();
    captureConfig.Release();
    builder.Release();
    graph.Release();
    onFilter.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(filter, "the test camera"));
}

// A device a test registers appears with its own name, path and capabilities, and leaves no
// trace after it is removed.
TEST(TestCameraDevices, RuntimeDeviceComesAndGoes)
{
    // Declared outside the block because it is needed once the device is gone, to show that it can
    // no longer be found.
    std::wstring name;
    {
        TestCamera::DeviceSpec spec;
        // Three entries separated by semicolons, which become capabilities 0 to 2 in this order.
        // The number after @ is the frame rate and vi2 asks for a VideoInfo2 type; the checks on
        // indexes 1 and 2 below depend on this order.
        ASSERT_TRUE(TestCamera::ParseCaps(L"I420 320x240@25;RGB32 640x480 vi2;YUY2 160x120@5", &spec.caps));
        spec.devicePath = L"\\\\?\\root#valdrex#extra#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
        // Iris is the only control, so the filter must offer camera control but no video
        // processing, and must refuse exposure although it has the interface.
        spec.features = TestCamera::kFeatureIris;
        CTestCameraDevice device(spec);
        ASSERT_HRESULT_SUCCEEDED(device.Result());
        name = device.FriendlyName();

        DeviceInfo info;
        ASSERT_TRUE(FindDevice(CLSID_VideoInputDeviceCategory, name, &info));
        EXPECT_EQ(spec.devicePath, info.devicePath);

        CComPtr<IBaseFilter> filter;
        ASSERT_HRESULT_SUCCEEDED(device.CreateFilter(&filter));
        EXPECT_EQ(1, CountPins(filter)); // no still capabilities: no still pin
        EXPECT_FALSE(CComQIPtr<IAMVideoProcAmp>(filter));
        EXPECT_FALSE(CComQIPtr<IAMVideoControl>(filter));
        CComQIPtr<IAMCameraControl> camera(filter);
        ASSERT_TRUE(camera);
        long v, f;
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, camera->Get(CameraControl_Exposure, &v, &f));
        EXPECT_EQ(S_OK, camera->Get(CameraControl_Iris, &v, &f));

        CComPtr<IPin> pin;
        ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(filter, PIN_CATEGORY_CAPTURE, &pin));
        CComQIPtr<IAMStreamConfig> config(pin);
        int count = 0, size = 0;
        ASSERT_HRESULT_SUCCEEDED(config->GetNumberOfCapabilities(&count, &size));
        // Stops here if an entry was lost, as the next calls use fixed indexes.
        ASSERT_EQ(3, count);
        AM_MEDIA_TYPE* mt = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        ASSERT_EQ(S_OK, config->GetStreamCaps(1, &mt, reinterpret_cast<BYTE*>(&caps)));
        EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo2, mt->formattype));
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_RGB32, mt->subtype));
        DeleteMediaType(mt);
        ASSERT_EQ(S_OK, config->GetStreamCaps(2, &mt, reinterpret_cast<BYTE*>(&caps)));
        // The third entry runs at 5 frames a second: 10000000 / 5 = 2000000 units of 100 ns.
        EXPECT_EQ(2000000, caps.MinFrameInterval);
        DeleteMediaType(mt);
        config.Release();
        pin.Release();
        camera.Release();
        // Comes before the end of the block, so the filter is released while the device that made
        // it still exists.
        EXPECT_TRUE(TestSupport::ReleaseLast(filter, "the test camera"));
    }
    // The device object was destroyed with the block above, and its registration must have gone
    // with it. No details are wanted, so the output pointer is null.
    EXPECT_FALSE(FindDevice(CLSID_VideoInputDeviceCategory, name, nullptr));
}

// A caps record size other than 128 is reported as the device is registered.
TEST(TestCameraDevices, CapsSizeIsConfigurable)
{
    DeviceSpec spec = CTestCameraDevice::Spec({PixelFormat::RGB24}, false);
    // Smaller than the real structure, which makes it visible whether the pin keeps to the size it
    // reports.
    spec.capsSize = 64;
    CTestCameraDevice device(spec);
    ASSERT_HRESULT_SUCCEEDED(device.Result());
    CComPtr<IBaseFilter> filter;
    ASSERT_HRESULT_SUCCEEDED(device.CreateFilter(&filter));
    CComPtr<IPin> pin;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(filter, PIN_CATEGORY_CAPTURE, &pin));
    CComQIPtr<IAMStreamConfig> config(pin);
    int count = 0, size = 0;
    ASSERT_HRESULT_SUCCEEDED(config->GetNumberOfCapabilities(&count, &size));
    EXPECT_EQ(64, size);
    // The buffer has the full 128 bytes although 64 are reported, so a longer write would stay
    // inside it. The fill value shows such a write: bytes 0 to 63 may change, while byte 64 is the
    // first that must not.
    BYTE record[128];
    memset(record, 0xAB, sizeof(record));
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(S_OK, config->GetStreamCaps(0, &mt, record));
    DeleteMediaType(mt);
    EXPECT_EQ(0xAB, record[64]); // nothing written past the reported size
    config.Release();
    pin.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(filter, "the test camera"));
}

// IAMStreamConfig::SetFormat takes a listed size at an accepted rate and makes it the only
// type the pin offers; other sizes and rates are refused.
TEST(TestCameraDevices, SetFormatChoosesTheConnectionType)
{
    CComPtr<IBaseFilter> filter;
    ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera YUY2", &filter));
    CComPtr<IPin> pin;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(filter, PIN_CATEGORY_CAPTURE, &pin));
    CComQIPtr<IAMStreamConfig> config(pin);

    AM_MEDIA_TYPE* mt = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    // The index follows the order of this device's capability list, so an entry added before it
    // would move the 1280x720 one.
    ASSERT_EQ(S_OK, config->GetStreamCaps(6, &mt, reinterpret_cast<BYTE*>(&caps))); // 1280x720 at 15 fps
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    // One type is edited in place and used for three calls. At 15 frames a second the interval is
    // about 666666, so 333333 is too short and refused, while 1000000, which is 10 frames a
    // second, is slower and accepted.
    vih->AvgTimePerFrame = 333333; // 30 fps is beyond this size
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, config->SetFormat(mt));
    vih->AvgTimePerFrame = 1000000;
    EXPECT_EQ(S_OK, config->SetFormat(mt));
    // Only the width changes, and the interval remains the one just accepted, so the refusal is
    // due to the size alone.
    vih->bmiHeader.biWidth = 1024;
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, config->SetFormat(mt));
    DeleteMediaType(mt);

    // Reads back the accepted format. It must be 1280x720 at 1000000, so the refused call with a
    // width of 1024 has left the earlier choice in place.
    ASSERT_EQ(S_OK, config->GetFormat(&mt));
    PixelFormat f;
    int w, h;
    REFERENCE_TIME interval;
    ASSERT_TRUE(VideoTypeInfo(*mt, &f, &w, &h, nullptr, &interval));
    EXPECT_EQ(1280, w);
    EXPECT_EQ(720, h);
    EXPECT_EQ(1000000, interval);
    DeleteMediaType(mt);

    // SetFormat narrows the list: before a choice a pin offers each of its capabilities, now just
    // the chosen type.
    CComPtr<IEnumMediaTypes> types;
    ASSERT_HRESULT_SUCCEEDED(pin->EnumMediaTypes(&types));
    int offered = 0;
    AM_MEDIA_TYPE* t = nullptr;
    while (types->Next(1, &t, nullptr) == S_OK)
    {
        ++offered;
        DeleteMediaType(t);
    }
    EXPECT_EQ(1, offered);
    types.Release();
    config.Release();
    pin.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(filter, "the test camera"));
}

// Checks the controls in pairs that tell two refusals apart: E_INVALIDARG for a supported control
// with a bad value or flag, and E_PROP_ID_UNSUPPORTED for one the camera does not have.
TEST(TestCameraDevices, ControlsHaveRangesAndRefuseBadValues)
{
    CComPtr<IBaseFilter> filter;
    ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera", &filter));
    CComQIPtr<IAMCameraControl> camera(filter);
    CComQIPtr<IAMVideoProcAmp> procAmp(filter);
    ASSERT_TRUE(camera && procAmp);
    long mn, mx, step, def, caps, value, flags;
    ASSERT_EQ(S_OK, camera->GetRange(CameraControl_Exposure, &mn, &mx, &step, &def, &caps));
    // Exposure is given as a power of two in seconds, so -11 is 1/2048 s and -2 is 1/4 s.
    EXPECT_EQ(-11, mn);
    EXPECT_EQ(-2, mx);
    EXPECT_EQ(CameraControl_Flags_Auto | CameraControl_Flags_Manual, caps);
    ASSERT_EQ(S_OK, camera->Get(CameraControl_Exposure, &value, &flags));
    // The camera starts in automatic mode; setting a value with the manual flag below switches it
    // over, and Get must then return both the value and the new mode.
    EXPECT_EQ(CameraControl_Flags_Auto, flags);
    EXPECT_EQ(S_OK, camera->Set(CameraControl_Exposure, -8, CameraControl_Flags_Manual));
    ASSERT_EQ(S_OK, camera->Get(CameraControl_Exposure, &value, &flags));
    EXPECT_EQ(-8, value);
    EXPECT_EQ(CameraControl_Flags_Manual, flags);
    // One above the maximum of -2, so just outside the range.
    EXPECT_EQ(E_INVALIDARG, camera->Set(CameraControl_Exposure, -1, CameraControl_Flags_Manual));
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, camera->Get(CameraControl_Iris, &value, &flags));
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, camera->Get(CameraControl_Pan, &value, &flags));

    ASSERT_EQ(S_OK, procAmp->GetRange(VideoProcAmp_Brightness, &mn, &mx, &step, &def, &caps));
    EXPECT_EQ(0, def);
    // The value 10 is accepted with the manual flag on the next line, so what is refused here is
    // the automatic mode.
    EXPECT_EQ(E_INVALIDARG, procAmp->Set(VideoProcAmp_Brightness, 10, CameraControl_Flags_Auto));
    EXPECT_EQ(S_OK, procAmp->Set(VideoProcAmp_Brightness, 10, CameraControl_Flags_Manual));
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, procAmp->Get(VideoProcAmp_Hue, &value, &flags));
    procAmp.Release();
    camera.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(filter, "the test camera"));
}

// A device can carry other control ranges and start states (for example a camera already in
// manual exposure, or one with iris only); they reach the filter through its property bag.
TEST(TestCameraDevices, ControlSettingsReachTheFilter)
{
    DeviceSpec spec = CTestCameraDevice::Spec({PixelFormat::RGB24}, false);
    // No feature flags, so the exposure control checked below comes from the settings text alone,
    // and video processing must be missing altogether.
    spec.features = 0;
    // The numbers all differ from the main camera's -11 to -2, and the default differs from the
    // start value. A filter that fell back to built-in ranges, or started at its default, would
    // therefore fail.
    ASSERT_TRUE(TestCamera::ParseControls(L"Exposure -10..-1 default=-4 value=-7 manual", &spec.controls));
    CTestCameraDevice device(spec);
    ASSERT_HRESULT_SUCCEEDED(device.Result());
    CComPtr<IBaseFilter> filter;
    ASSERT_HRESULT_SUCCEEDED(device.CreateFilter(&filter));
    EXPECT_FALSE(CComQIPtr<IAMVideoProcAmp>(filter));
    CComQIPtr<IAMCameraControl> camera(filter);
    ASSERT_TRUE(camera);
    long mn, mx, step, def, caps, value, flags;
    ASSERT_EQ(S_OK, camera->GetRange(CameraControl_Exposure, &mn, &mx, &step, &def, &caps));
    EXPECT_EQ(-10, mn);
    EXPECT_EQ(-1, mx);
    EXPECT_EQ(-4, def);
    // The device starts at -7 in manual mode without a call to Set, so both must have come from
    // its registration.
    ASSERT_EQ(S_OK, camera->Get(CameraControl_Exposure, &value, &flags));
    EXPECT_EQ(-7, value);
    EXPECT_EQ(CameraControl_Flags_Manual, flags);
    // A control that neither the features nor the settings name stays unsupported, even though the
    // interface is there for exposure.
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, camera->Get(CameraControl_Zoom, &value, &flags));
    camera.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(filter, "the test camera"));
}
