// Configuration.xml read into the camera settings, and the graph utilities that need no camera.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <stdio.h>

#include <string>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/Guids.h"
#include "Veilcast/CameraSettings.h"
#include "Veilcast/GraphUtilities.h"
#include "Veilcast/RegDwordValue.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;

namespace {

// Writes the text byte for byte; binary mode keeps each \n from becoming \r\n. The path is
// returned even if the file could not be opened, in which case the caller's check on Load shows
// it.
std::wstring WriteFile(const CTempFolder& folder, const char* text)
{
    std::wstring path = folder.File(L"Configuration.xml");
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (f != NULL) {
        fputs(text, f);
        fclose(f);
    }
    return path;
}

// The pid arrays passed to GetDeviceParameters have four characters and no terminator, so the
// lookup may not treat them as C strings.
const WCHAR kNoPid[4] = { 0, 0, 0, 0 };

}  // namespace

TEST(CameraSettings, MissingFileGivesTheBuiltInDefaults)
{
    CTempFolder folder;
    CCameraSettings settings;
    // The folder is new and nothing was written to it. Load reports FALSE, yet the object must
    // still be usable with the values checked below.
    EXPECT_FALSE(settings.Load(folder.File(L"Configuration.xml").c_str()));
    EXPECT_FLOAT_EQ(settings.Globals().OutputFrameFPS, 10.0f);
    EXPECT_EQ(settings.Globals().RemapColorValue, 160);
    EXPECT_FLOAT_EQ(settings.Globals().LowAvatarFPSValue, 8.0f);
    EXPECT_EQ(settings.Defaults().SyncWithOuterRC, 1);
    EXPECT_FLOAT_EQ(settings.Defaults().ExposureRatio, 3.0f);
    EXPECT_FLOAT_EQ(settings.Defaults().IrisRatio, 3.0f);
    EXPECT_EQ(settings.Defaults().LeftShiftFrames, 0);
    EXPECT_EQ(settings.Defaults().ConnectWithVR, 0);
    EXPECT_TRUE(settings.SpecialDeviceNames().empty());
    EXPECT_TRUE(settings.CustomizedDevices().empty());
}

TEST(CameraSettings, MalformedFileGivesTheDefaults)
{
    CTempFolder folder;
    CCameraSettings settings;
    // The 5.0 stands before the unclosed element, so a reader that applied values while parsing
    // would already have taken it. The expected 3.0 shows that a file which fails to parse
    // contributes nothing.
    std::wstring path = WriteFile(folder, "<Config><DefaultSettings><DeviceParameters><ExposureRatio>5.0"
                                          "</ExposureRatio></DeviceParameters></DefaultSettings><Broken>");
    EXPECT_FALSE(settings.Load(path.c_str()));
    EXPECT_FLOAT_EQ(settings.Defaults().ExposureRatio, 3.0f);
    EXPECT_TRUE(settings.CustomizedDevices().empty());
}

TEST(CameraSettings, DefaultsDevicesAndSpecialNames)
{
    CTempFolder folder;
    // One file carries many cases: wrapper elements with arbitrary names, the device table ahead
    // of the defaults, a lower-case element name, a missing, a short, an upper-case and a repeated
    // pid, unknown elements, a repeated value and a value that is no number.
    std::wstring path = WriteFile(folder,
        "<?xml version=\"1.0\"?>\n"
        "<Anything><Inner>\n"
        " <CustomizedDevicesTable>\n"
        "  <Device name=\"Cam A\" pid=\"0825\"><exposureratio>4.5</exposureratio></Device>\n"
        "  <Device name=\"No pid\"><ExposureRatio>9</ExposureRatio></Device>\n"
        "  <Device name=\"Short\" pid=\"08\"><IrisRatio>7</IrisRatio></Device>\n"
        "  <Device name=\"Upper\" pid=\"09A5\"><IrisRatio>8</IrisRatio></Device>\n"
        "  <Device name=\"Cam A again\" pid=\"0825\"><ExposureRatio>6</ExposureRatio></Device>\n"
        " </CustomizedDevicesTable>\n"
        " <DefaultSettings>\n"
        "  <GlobalParameters><OutputFrameFPS>2.9</OutputFrameFPS><RemapColorValue>120</RemapColorValue>"
        "<Unknown>1</Unknown></GlobalParameters>\n"
        "  <DeviceParameters><LeftShiftFrames>2</LeftShiftFrames><ConnectWithVR>7</ConnectWithVR>"
        "<SyncWithOuterRC>abc</SyncWithOuterRC><LeftShiftFrames>3</LeftShiftFrames></DeviceParameters>\n"
        " </DefaultSettings>\n"
        " <SpecialDevicesTable><DeviceName>Odd Camera</DeviceName><Other>x</Other></SpecialDevicesTable>\n"
        "</Inner></Anything>\n");
    CCameraSettings settings;
    ASSERT_TRUE(settings.Load(path.c_str()));

    EXPECT_FLOAT_EQ(settings.Globals().OutputFrameFPS, 2.9f);
    // Casting to int drops the fraction before the division: 2.9 becomes 2 and 1000 / 2 is 500,
    // where dividing by 2.9 would give about 344.
    EXPECT_EQ(1000 / static_cast<int>(settings.Globals().OutputFrameFPS), 500);
    EXPECT_EQ(settings.Globals().RemapColorValue, 120);
    // The file has no such element, so the built-in value survives although its section is
    // present.
    EXPECT_FLOAT_EQ(settings.Globals().LowAvatarFPSValue, 8.0f);
    // The later of two values wins; text that is no number reads as 0.
    EXPECT_EQ(settings.Defaults().LeftShiftFrames, 3);
    // The file says 7; a flag that is not zero is stored as 1.
    EXPECT_EQ(settings.Defaults().ConnectWithVR, 1);
    EXPECT_EQ(settings.Defaults().SyncWithOuterRC, 0);

    // Devices are read after the defaults, so they start from them.
    ASSERT_EQ(settings.CustomizedDevices().size(), 4u);
    const WCHAR camA[4] = { L'0', L'8', L'2', L'5' };
    const DeviceParameters* a = settings.GetDeviceParameters(camA);
    // The value was written as <exposureratio>, so element names match without regard to case.
    // Getting 4.5 and not 6 shows that the first of two entries with the same pid answers the
    // lookup.
    EXPECT_FLOAT_EQ(a->ExposureRatio, 4.5f);
    // The 3 comes from DefaultSettings, although that section follows the device table in the
    // file.
    EXPECT_EQ(a->LeftShiftFrames, 3);
    const WCHAR shortPid[4] = { L'0', L'8', L'0', L'0' };
    // The pid "08" is not padded with zeros to match "0800". Comparing addresses proves that the
    // lookup fell back to the defaults object itself, not to an entry with equal values.
    EXPECT_EQ(settings.GetDeviceParameters(shortPid), &settings.Defaults());
    const WCHAR upper[4] = { L'0', L'9', L'a', L'5' };
    // Pids are compared with case: "09A5" in the file does not match "09a5". ExtractProductId
    // delivers lower case, so a pid in the file has to be lower case to be found through it.
    EXPECT_EQ(settings.GetDeviceParameters(upper), &settings.Defaults());
    EXPECT_EQ(settings.GetDeviceParameters(kNoPid), &settings.Defaults());

    // Unlike pids, special device names are compared without regard to case.
    EXPECT_TRUE(settings.IsSpecialDevice(L"ODD camera"));
    // "x" is the text of <Other>; only DeviceName elements add a name.
    EXPECT_FALSE(settings.IsSpecialDevice(L"x"));
}

TEST(CameraSettings, OnlyExposureRatioInTheDefaults)
{
    CTempFolder folder;
    // Nearly the same text as in the malformed case, but closed properly, so here the 5.0 is taken
    // and every field checked after it keeps its built-in value.
    std::wstring path = WriteFile(folder, "<r><DefaultSettings><DeviceParameters><ExposureRatio>5.0</ExposureRatio>"
                                          "</DeviceParameters></DefaultSettings></r>");
    CCameraSettings settings;
    ASSERT_TRUE(settings.Load(path.c_str()));
    EXPECT_FLOAT_EQ(settings.Defaults().ExposureRatio, 5.0f);
    EXPECT_FLOAT_EQ(settings.Defaults().IrisRatio, 3.0f);
    EXPECT_EQ(settings.Defaults().SyncWithOuterRC, 1);
    EXPECT_FLOAT_EQ(settings.Globals().OutputFrameFPS, 10.0f);
}

TEST(GraphUtilities, ProductIdFromDevicePath)
{
    // The marker is found in either case and the result is lower case: PID_09A5 gives "09a5". A
    // path without a marker gives E_FAIL and an empty string.
    const struct { const wchar_t* path; HRESULT hr; const wchar_t* pid; } cases[] = {
        { L"\\\\?\\USB#VID_046D&PID_09A5&MI_00#7&1#{65e8773d}", S_OK, L"09a5" },
        { L"\\\\?\\usb#vid_0c45&pid_62c0#5&1", S_OK, L"62c0" },
        { L"\\\\?\\root#image#0000", E_FAIL, L"" },
    };
    for (const auto& c : cases) {
        // Four characters and the terminator. It is cleared for each case so that an earlier
        // result can't satisfy a later comparison.
        WCHAR pid[5] = { 0, 0, 0, 0, 0 };
        EXPECT_EQ(ExtractProductId(c.path, pid), c.hr) << Narrow(c.path);
        EXPECT_STREQ(pid, c.pid);
    }
}

TEST(GraphUtilities, CaptureGraphRefusesFilledPointersAndClearGraphNeedsStopped)
{
    CComPtr<ICaptureGraphBuilder2> builder;
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateCaptureGraph(&builder, &graph));
    // A plain copy of the pointer without a reference of its own; graph keeps the object alive and
    // nothing is released through this copy.
    IGraphBuilder* again = graph.p;
    ICaptureGraphBuilder2* none = NULL;
    // One filled pointer is enough for a refusal, and the empty one must stay empty, so no
    // half-made pair is handed out.
    EXPECT_EQ(CreateCaptureGraph(&none, &again), E_POINTER);
    EXPECT_EQ(none, nullptr);

    CComPtr<IBaseFilter> tee, grabber, renderer;
    // Three filters go into the graph, two of them null renderers, so that ClearGraph has several
    // to remove. The name may be NULL.
    ASSERT_HRESULT_SUCCEEDED(CreateAndAddFilter(graph, CLSID_SmartTee, L"Smart Tee ", &tee));
    ASSERT_HRESULT_SUCCEEDED(CreateAndAddFilter(graph, CLSID_NullRenderer, NULL, &renderer));
    ASSERT_HRESULT_SUCCEEDED(CreateAndAddFilter(graph, CLSID_NullRenderer, NULL, &grabber));
    // Input first, then capture and preview outputs.
    EXPECT_NE(FindPinByDirection(tee, PINDIR_INPUT), nullptr);
    // The Smart Tee has two output pins. The first search stops at capture and the other goes on
    // to preview, so equal pointers would mean that one search ends at the wrong pin.
    IPin* capture = FindPinByDirection(tee, PINDIR_OUTPUT);
    IPin* preview = FindLastOutputPin(tee);
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(capture, preview);
    // A null renderer has an input pin only.
    EXPECT_EQ(FindLastOutputPin(renderer), nullptr);
    // The graph was never run, so it meets the stopped condition.
    EXPECT_HRESULT_SUCCEEDED(ClearGraph(graph));
    CComPtr<IEnumFilters> filters;
    ASSERT_HRESULT_SUCCEEDED(graph->EnumFilters(&filters));
    IBaseFilter* left = NULL;
    // S_FALSE for a request of one filter means that none is left. The CComPtr variables still
    // hold the filters; they have only left the graph.
    EXPECT_EQ(filters->Next(1, &left, NULL), S_FALSE);
}

TEST(GraphUtilities, BadDisplayNameBindsNothing)
{
    CComPtr<IBaseFilter> filter;
    // The binding must fail and also leave the output pointer NULL, so a caller can't pick up a
    // stale filter.
    EXPECT_TRUE(FAILED(BindFilterByDisplayName(L"@device:sw:{00000000-0000-0000-0000-000000000000}\\nothing", &filter)));
    EXPECT_EQ(filter, nullptr);
}

TEST(RegDwordValue, FallsBackToTheMachineKey)
{
    const wchar_t kKey[] = L"Software\\Valdrex\\VeilcastTests\\RegDword";
    // The process id keeps two test runs on one machine from sharing a key.
    std::wstring key = std::wstring(kKey) + std::to_wstring(GetCurrentProcessId());
    HKEY machine = NULL;
    // Writing below HKEY_LOCAL_MACHINE needs administrator rights; without them the test stops
    // here.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &machine, NULL),
              ERROR_SUCCESS);
    DWORD v = 7;
    RegSetValueExW(machine, L"Value", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof(v));
    RegCloseKey(machine);
    // The value exists only under the machine key while the object is given HKEY_CURRENT_USER, so
    // reading 7 proves the fallback.
    CRegDwordValue value(HKEY_CURRENT_USER, key.c_str(), L"Value");
    EXPECT_TRUE(value.Read());
    EXPECT_EQ(value.GetValue(), 7u);
    CRegDwordValue missing(HKEY_CURRENT_USER, key.c_str(), L"Missing");
    // The key exists but has no such value, so the fallback must report failure too.
    EXPECT_FALSE(missing.Read());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
}
