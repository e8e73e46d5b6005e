/*
 * Checks the text forms of camera capabilities and control ranges, and the list of built-in
 * devices. The round-trip tests parse a hand-written line, check the fields, then format and parse
 * again and require an equal list, so parser and formatter must change together. Malformed lines
 * have to be refused, while an empty capability line is a valid empty list.
 */
#include "TestSupport/Core/TestCameraDevice.h"

#include <gtest/gtest.h>

using namespace TestCamera;

TEST(DeviceSpec, CapsTextRoundTrips)
{
    std::vector<CaptureCap> caps;
    // Intervals are in 100 ns units, so a rate becomes 10,000,000 / fps rounded: 30 gives 333333,
    // 15 gives 666667 and 7.5 gives 1333333. The highest rate sets the shortest interval, so
    // max=60 is minInterval 166667 and min=5 is maxInterval 2000000.
    ASSERT_TRUE(ParseCaps(L"RGB24 640x480@30;YUY2 1280x720@15 ; MJPG 320x240 max=60 min=5 vi2;I420 176x144@7.5", &caps));
    ASSERT_EQ(4u, caps.size());
    EXPECT_EQ(PixelFormat::RGB24, caps[0].format);
    EXPECT_EQ(640, caps[0].width);
    EXPECT_EQ(480, caps[0].height);
    EXPECT_EQ(333333, caps[0].frameInterval);
    EXPECT_EQ(333333, caps[0].minInterval);
    EXPECT_EQ(10000000, caps[0].maxInterval);
    EXPECT_EQ(666667, caps[1].frameInterval);
    EXPECT_EQ(PixelFormat::MJPG, caps[2].format);
    // With no @rate the entry runs at 30 fps, although its own max is 60.
    EXPECT_EQ(333333, caps[2].frameInterval);
    EXPECT_EQ(166667, caps[2].minInterval);
    EXPECT_EQ(2000000, caps[2].maxInterval);
    EXPECT_TRUE(caps[2].videoInfo2);
    EXPECT_EQ(1333333, caps[3].frameInterval);

    std::vector<CaptureCap> again;
    ASSERT_TRUE(ParseCaps(FormatCaps(caps), &again)) << FormatCaps(caps).c_str();
    EXPECT_EQ(caps, again);
}

TEST(DeviceSpec, BadCapsTextIsRefused)
{
    const wchar_t* bad[] = {L"RGB25 640x480", L"RGB24", L"RGB24 640", L"RGB24 0x480", L"RGB24 640x480@0",
                            L"YUY2 640x480 fast", L"MJPG 640x480#30"};
    for (const wchar_t* text : bad)
    {
        std::vector<CaptureCap> caps;
        EXPECT_FALSE(ParseCaps(text, &caps)) << text;
    }
    std::vector<CaptureCap> none;
    EXPECT_TRUE(ParseCaps(L"", &none));
    EXPECT_TRUE(none.empty());
}

TEST(DeviceSpec, BuiltInDevices)
{
    auto devices = BuiltInDevices();
    ASSERT_EQ(4u, devices.size());
    EXPECT_EQ(std::wstring(L"Valdrex Test Camera"), devices[0].FriendlyName());
    EXPECT_EQ(21u, devices[0].caps.size());
    EXPECT_EQ(6u, devices[0].stillCaps.size());
    for (const DeviceSpec& d : devices)
    {
        EXPECT_NE(std::wstring::npos, d.DevicePath().find(L"pid_0a0")) << d.name.c_str();
        for (const CaptureCap& c : d.caps)
            EXPECT_LE(c.minInterval, c.frameInterval);
    }
    // YUY2 above 640x480 runs at 15 fps at most.
    const CaptureCap& yuy2hd = devices[2].caps.back();
    EXPECT_EQ(1280, yuy2hd.width);
    EXPECT_EQ(666667, yuy2hd.minInterval);
}

TEST(DeviceSpec, ControlSettingsRoundTrip)
{
    std::vector<ControlSetting> controls;
    ASSERT_TRUE(ParseControls(L"Exposure -10..-1 default=-5 manual; iris 0..8;Zoom 100..500 step=50 value=200", &controls));
    ASSERT_EQ(3u, controls.size());
    EXPECT_EQ(std::wstring(L"Exposure"), controls[0].name);
    EXPECT_EQ(-10, controls[0].min);
    EXPECT_EQ(-1, controls[0].max);
    EXPECT_EQ(-5, controls[0].def);
    EXPECT_EQ(-5, controls[0].value);
    // Flag 2 is manual and 1 is automatic; caps is the mask of the modes offered, so 3 means both.
    EXPECT_EQ(2, controls[0].flags);
    EXPECT_EQ(3, controls[0].caps);
    EXPECT_EQ(std::wstring(L"Iris"), controls[1].name);
    EXPECT_EQ(1, controls[1].flags); // auto when it can
    EXPECT_EQ(2, controls[2].caps);  // zoom is manual only
    EXPECT_EQ(200, controls[2].value);
    std::vector<ControlSetting> again;
    ASSERT_TRUE(ParseControls(FormatControls(controls), &again));
    EXPECT_EQ(controls, again);

    // Besides unknown words and missing ranges, this covers a reversed range, a default outside
    // its range and auto on the manual-only zoom.
    const wchar_t* bad[] = {L"Pan 0..10", L"Exposure", L"Exposure 5..1", L"Exposure 0..5 default=9",
                            L"Zoom 100..400 auto", L"Gain 0..10 loud"};
    for (const wchar_t* text : bad)
        EXPECT_FALSE(ParseControls(text, &again)) << text;
}
