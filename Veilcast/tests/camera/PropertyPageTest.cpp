// The virtual camera's property page in a real property frame, driven as a user would: it lists
// the test cameras and the output sizes, and switches the camera of a running filter and the
// size of a stopped one.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <olectl.h>
#include <prsht.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/MediaType.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/PropertyFrame.h"
#include "Veilcast/PropertyPageIds.h"
#include "Veilcast/tests/camera/CameraTestSupport.h"

using namespace VeilcastTest;
using TestPattern::PixelFormat;
using TestSupport::CGrabberGraph;
using TestSupport::Picture;

namespace {

// Drives the camera filter's property page through a real frame and holds what its controls show
// against what the filter's own interfaces report. Small helpers read the device names, output
// sizes and current size from the filter. Most of the tests hand RunPropertyFrame a callback that
// reads or picks combo items and presses the frame's buttons, then check the copied values once it
// returns. A test that needs a connected pin builds a grabber graph first, and stops and closes it
// before the filter's last release is checked.
std::vector<std::wstring> DeviceNames(IBaseFilter* filter)
{
    std::vector<std::wstring> names;
    CComPtr<ISetWebCameraProperty> property;
    // A filter without this interface gives an empty list, which a caller can't tell from a filter
    // that has no cameras.
    if (FAILED(filter->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property))))
        return names;
    int count = 0;
    property->GetDeviceCount(&count);
    for (int i = 0; i < count; ++i) {
        // The name starts empty and an entry is added for every index, so positions in the list
        // stay equal to device indices even if a name can't be read.
        WCHAR name[256] = L"";
        property->GetDeviceName(i, name);
        names.push_back(name);
    }
    return names;
}

// Asks the first pin the filter enumerates. The result is NULL if there is no pin or the pin lacks
// the interface, so callers test it before use.
CComPtr<IAMStreamConfig> StreamConfig(IBaseFilter* filter)
{
    CComPtr<IAMStreamConfig> config;
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return config;
    CComPtr<IPin> pin;
    if (pins->Next(1, &pin, NULL) != S_OK)
        return config;
    pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config));
    return config;
}

// Builds the texts in capability order and in the "320 x 240" form the page uses, so a test can
// compare the whole list with the combo box, order included.
std::vector<std::wstring> SizeTexts(IBaseFilter* filter)
{
    std::vector<std::wstring> sizes;
    CComPtr<IAMStreamConfig> config = StreamConfig(filter);
    int count = 0, size = 0;
    if (config == NULL || FAILED(config->GetNumberOfCapabilities(&count, &size)))
        return sizes;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* type = NULL;
        VIDEO_STREAM_CONFIG_CAPS caps;
        // S_FALSE, the answer to an index past the end, is a success code too; only S_OK says that
        // type was filled in.
        if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK)
            continue;
        // Only this format block is known here to hold a VIDEOINFOHEADER. Other types add no text
        // but are still freed below.
        if (type->formattype == FORMAT_VideoInfo) {
            const BITMAPINFOHEADER& h = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
            sizes.push_back(std::to_wstring(h.biWidth) + L" x " + std::to_wstring(h.biHeight));
        }
        // The media type was allocated for the caller, so each round frees its own, after the
        // numbers have been copied into the text.
        DeleteMediaType(type);
    }
    return sizes;
}

// Gives the connected size while the pin is connected, and an empty string if there is no stream
// interface or no format.
std::wstring CurrentSizeText(IBaseFilter* filter)
{
    CComPtr<IAMStreamConfig> config = StreamConfig(filter);
    AM_MEDIA_TYPE* type = NULL;
    if (config == NULL || FAILED(config->GetFormat(&type)) || type == NULL)
        return std::wstring();
    // h points into type's format block, so the text has to be finished before DeleteMediaType.
    const BITMAPINFOHEADER& h = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
    std::wstring text = std::to_wstring(h.biWidth) + L" x " + std::to_wstring(h.biHeight);
    DeleteMediaType(type);
    return text;
}

// Returns the first match or -1, so the tests use it both as a combo index and, with >= 0, as a
// check that an item is present.
int IndexOf(const std::vector<std::wstring>& list, const std::wstring& item)
{
    auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Sets only the major type and the subtype: the connection is held to RGB24 while the frame size
// is left open.
CMediaType Rgb24()
{
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    return type;
}

}  // namespace

TEST(CameraPropertyPage, ListsTheCamerasAndSwitchesTheRunningFilter)
{
    const std::wstring first = L"Valdrex Test Camera RGB24";
    const std::wstring second = L"Valdrex Test Camera YUY2";
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(first, &veilcast));
    ASSERT_EQ(SelectedDevice(veilcast), first);
    const std::vector<std::wstring> devices = DeviceNames(veilcast);
    // Without this the pick below could be asked for index -1, and the switch would fail for a
    // reason that has nothing to do with the page.
    ASSERT_GE(IndexOf(devices, second), 0);

    CGrabberGraph g;
    CMediaType partial = Rgb24();
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &partial, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(3, 10000));
    // Read before the page opens, because picking another camera there may change what the filter
    // reports.
    const std::vector<std::wstring> sizes = SizeTexts(veilcast);
    const std::wstring current = CurrentSizeText(veilcast);
    ASSERT_FALSE(sizes.empty());

    // Filled inside the callback and checked after it, when the page's windows are gone and can no
    // longer be asked.
    std::vector<std::wstring> shownDevices, shownSizes;
    std::wstring shownDevice, shownSize, deviceAfter;
    bool ran = false;
    HRESULT hr = TestSupport::RunPropertyFrame(veilcast, IDC_WEBCAMERA_DEVICE, [&](HWND sheet, HWND page) {
        shownDevices = TestSupport::ComboItems(page, IDC_WEBCAMERA_DEVICE);
        shownSizes = TestSupport::ComboItems(page, IDC_WEBCAMERA_RESOLUTION);
        shownDevice = TestSupport::ComboSelectionText(page, IDC_WEBCAMERA_DEVICE);
        shownSize = TestSupport::ComboSelectionText(page, IDC_WEBCAMERA_RESOLUTION);
        // The index comes from the combo's own items rather than from devices, so the right camera
        // is picked even if the two lists differ.
        TestSupport::PickComboItem(page, IDC_WEBCAMERA_DEVICE, IndexOf(shownDevices, second));
        deviceAfter = TestSupport::ComboSelectionText(page, IDC_WEBCAMERA_DEVICE);
        TestSupport::PressFrameButton(sheet, PSBTN_OK);
    }, &ran);
    ASSERT_HRESULT_SUCCEEDED(hr);
    ASSERT_TRUE(ran) << "the page did not appear";
    EXPECT_EQ(shownDevices, devices);
    EXPECT_EQ(shownSizes, sizes);
    EXPECT_EQ(shownDevice, first);
    EXPECT_EQ(shownSize, current);
    EXPECT_EQ(deviceAfter, second);

    // The running filter now shows the second camera.
    EXPECT_EQ(SelectedDevice(veilcast), second);
    // Frames grabbed before the switch show the first camera. They are dropped, and the last of at
    // least four new ones is checked, which leaves room for old frames still on their way.
    g.ClearFrames();
    ASSERT_TRUE(g.WaitForFrames(4, 10000));
    Picture picture;
    ASSERT_TRUE(g.Decode(g.Frames().back(), &picture));
    // The graph still delivers RGB24, but the picture now comes from the YUY2 camera and carries
    // that format's loss of colour detail, hence its tolerance.
    TestSupport::CompareResult r = TestSupport::CheckPatternFrame(picture, TestPattern::PictureControls(),
                                                                  TestSupport::ToleranceFor(PixelFormat::YUY2));
    EXPECT_TRUE(r.match) << r.Describe();
    g.Stop();
    g.Close();
    // The graph must be closed first: a reference it still held would keep this from being the
    // last release.
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

TEST(CameraPropertyPage, SizeChoiceReconnectsTheStoppedFilter)
{
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(L"Valdrex Test Camera RGB24", &veilcast));
    CGrabberGraph g;
    CMediaType partial = Rgb24();
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &partial, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(2, 10000));
    // Pins can't be reconnected while the graph runs, so it is stopped before the page is asked
    // for another size.
    ASSERT_HRESULT_SUCCEEDED(g.Stop());
    const std::wstring before = CurrentSizeText(veilcast);
    // Picks a size other than the current one, so that the page has something to change: 320 x 240
    // gives 640 x 480, and anything else gives 320 x 240.
    const std::wstring wanted = before == L"320 x 240" ? L"640 x 480" : L"320 x 240";

    std::vector<std::wstring> shownSizes;
    bool ran = false;
    HRESULT hr = TestSupport::RunPropertyFrame(veilcast, IDC_WEBCAMERA_RESOLUTION, [&](HWND sheet, HWND page) {
        shownSizes = TestSupport::ComboItems(page, IDC_WEBCAMERA_RESOLUTION);
        TestSupport::PickComboItem(page, IDC_WEBCAMERA_RESOLUTION, IndexOf(shownSizes, wanted));
        // Apply puts the size into effect while the page is still open; OK then only has to close
        // it.
        TestSupport::PressFrameButton(sheet, PSBTN_APPLYNOW);
        Sleep(100);
        TestSupport::PressFrameButton(sheet, PSBTN_OK);
    }, &ran);
    ASSERT_HRESULT_SUCCEEDED(hr);
    ASSERT_TRUE(ran);
    // Comes before the size check so that a missing list entry is reported as such, not as a
    // failed change.
    ASSERT_GE(IndexOf(shownSizes, wanted), 0);
    EXPECT_EQ(CurrentSizeText(veilcast), wanted);

    g.ClearFrames();
    // Running again shows that the pin was left connected, and the cleared list ensures the
    // decoded frame has the new size.
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(3, 10000));
    Picture picture;
    ASSERT_TRUE(g.Decode(g.Frames().back(), &picture));
    EXPECT_EQ(std::to_wstring(picture.width) + L" x " + std::to_wstring(picture.height), wanted);
    g.Stop();
    g.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

TEST(CameraPropertyPage, PageObjectContract)
{
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(L"Valdrex Test Camera RGB24", &veilcast));
    CComPtr<ISpecifyPropertyPages> specify;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)));
    CAUUID pages = {};
    ASSERT_HRESULT_SUCCEEDED(specify->GetPages(&pages));
    ASSERT_EQ(pages.cElems, 1u);
    // The id is copied by value because the array that holds it belongs to the caller and is freed
    // on the next line.
    CLSID pageId = pages.pElems[0];
    CoTaskMemFree(pages.pElems);
    EXPECT_EQ(pageId, CLSID_ZVWebCameraPropertyPage);

    CComPtr<IPropertyPage> page;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(pageId, NULL, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                              reinterpret_cast<void**>(&page)));
    PROPPAGEINFO info = {};
    ASSERT_HRESULT_SUCCEEDED(page->GetPageInfo(&info));
    EXPECT_STREQ(info.pszTitle, L"Set Property");
    // Only lower bounds are given, since a dialog's size in pixels depends on the font and screen
    // scaling.
    EXPECT_GT(info.size.cx, 200);
    EXPECT_GT(info.size.cy, 100);
    CoTaskMemFree(info.pszTitle);

    // An object without the camera interface is refused.
    CComPtr<IUnknown> graph;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                              reinterpret_cast<void**>(&graph)));
    // SetObjects takes an array of IUnknown pointers; this plain copy serves as an array of one
    // and adds no reference.
    IUnknown* other = graph;
    EXPECT_EQ(page->SetObjects(1, &other), E_NOINTERFACE);

    IUnknown* object = veilcast;
    EXPECT_EQ(page->SetObjects(1, &object), S_OK);
    // Nothing has been picked yet, so a page that has just been given its object must report no
    // changes.
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    // Zero objects makes the page let go of the filter. The second such call finds nothing held
    // and is refused, so the order of these calls matters.
    EXPECT_EQ(page->SetObjects(0, NULL), S_OK);
    EXPECT_EQ(page->SetObjects(0, NULL), E_UNEXPECTED);
    EXPECT_TRUE(TestSupport::ReleaseLast(page, "the camera property page"));
    // This is one more reference to the filter and would spoil the last-release check below.
    specify.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

namespace {

// Carries values both ways through the enumeration's single parameter: not1 is the window to pass
// over, and found stays NULL unless another one matches.
struct OtherFrame
{
    HWND not1;
    HWND found;
};

// Looks for a visible top-level window of the standard dialog class "#32770". Returning FALSE ends
// the enumeration, so the first match is the one kept.
BOOL CALLBACK FindOtherFrame(HWND hwnd, LPARAM lp)
{
    OtherFrame* f = reinterpret_cast<OtherFrame*>(lp);
    WCHAR cls[32] = L"";
    GetClassNameW(hwnd, cls, 32);
    // The property sheet is itself such a dialog, so without the not1 test it would be reported as
    // the other frame.
    if (hwnd != f->not1 && IsWindowVisible(hwnd) && wcscmp(cls, L"#32770") == 0) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The test camera names no pages of its own: "Advanced.." then shows nothing and the page goes on.
TEST(CameraPropertyPage, AdvancedOnACameraWithoutPagesLeavesThePageWorking)
{
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(L"Valdrex Test Camera RGB24", &veilcast));
    // Names the thread that calls RunPropertyFrame, whose windows are searched below; it is read
    // here so that the callback's own thread doesn't matter.
    const DWORD thread = GetCurrentThreadId();
    // Starts as true, so the check at the end can pass only if the search really ran and found
    // nothing.
    bool other = true;
    std::vector<std::wstring> sizes;
    bool ran = false;
    HRESULT hr = TestSupport::RunPropertyFrame(veilcast, IDC_WEBCAMERA_DEVICE, [&](HWND sheet, HWND page) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_WEBCAMERA_ADVANCED)));
        // Posted rather than sent: a modal frame opened by the button would hold up a sent
        // message, and the lines that look for it and cancel it would not be reached.
        PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_WEBCAMERA_ADVANCED, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_WEBCAMERA_ADVANCED)));
        // The post returns at once, so a frame needs this time to appear before its absence means
        // anything.
        Sleep(1000);
        OtherFrame f = { sheet, NULL };
        EnumThreadWindows(thread, &FindOtherFrame, reinterpret_cast<LPARAM>(&f));
        other = f.found != NULL;
        // An unexpected frame is cancelled so that the run can still end; the failure is reported
        // afterwards through other.
        if (f.found != NULL)
            TestSupport::PressFrameButton(f.found, PSBTN_CANCEL);
        // The page still answers.
        sizes = TestSupport::ComboItems(page, IDC_WEBCAMERA_RESOLUTION);
        TestSupport::PressFrameButton(sheet, PSBTN_OK);
    }, &ran);
    ASSERT_HRESULT_SUCCEEDED(hr);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(other);
    EXPECT_EQ(sizes, SizeTexts(veilcast));
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

TEST(CameraPropertyPage, WithoutCamerasEveryChoiceIsDisabled)
{
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kHostKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
    DWORD one = 1;
    // The value is set only around CreateVeilcast and removed before the next check that could
    // leave the test, so later tests find their cameras again.
    RegSetValueExW(key, L"NoCaptureDevice", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    CComPtr<IBaseFilter> veilcast;
    // The result is not checked by itself; what counts is that a filter exists, and the code is
    // printed only if none does.
    HRESULT created = CreateVeilcast(L"", &veilcast);
    RegDeleteValueW(key, L"NoCaptureDevice");
    RegCloseKey(key);
    ASSERT_TRUE(veilcast != NULL) << std::hex << created;
    ASSERT_TRUE(DeviceNames(veilcast).empty());

    // These start with values the checks reject, so a callback that fills in nothing can't pass.
    BOOL devices = TRUE, advanced = TRUE, sizes = TRUE;
    size_t listed = 99;
    bool ran = false;
    HRESULT hr = TestSupport::RunPropertyFrame(veilcast, IDC_WEBCAMERA_DEVICE, [&](HWND sheet, HWND page) {
        devices = IsWindowEnabled(GetDlgItem(page, IDC_WEBCAMERA_DEVICE));
        advanced = IsWindowEnabled(GetDlgItem(page, IDC_WEBCAMERA_ADVANCED));
        sizes = IsWindowEnabled(GetDlgItem(page, IDC_WEBCAMERA_RESOLUTION));
        listed = TestSupport::ComboItems(page, IDC_WEBCAMERA_DEVICE).size();
        TestSupport::PressFrameButton(sheet, PSBTN_OK);
    }, &ran);
    ASSERT_HRESULT_SUCCEEDED(hr);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(devices);
    EXPECT_FALSE(advanced);
    EXPECT_FALSE(sizes);
    EXPECT_EQ(listed, 0u);
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}
