// The program's side of the channels against the real virtual camera: a messenger stand-in
// process runs the filter on a test camera, this process is the main program with a real frame
// window that receives the replies, the posted messages and the sent images.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "Program/Channel/ShareMemoryCommunicator.h"
#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectClient.h"
#include "Program/Channel/ShareMemoryClient.h"
#include "Program/Channel/VideoEffectRequests.h"
#include "Program/Channel/WebCameraRequest.h"
#include "Program/Channel/tests/ChannelPicture.h"
#include "Program/Channel/tests/ChannelTestSupport.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/Picture.h"
#include "TestSupport/Lib/TestCameraControl.h"

using namespace ChannelTest;
using TestSupport::Picture;

namespace
{

const wchar_t kRgbCamera[] = L"Valdrex Test Camera RGB24";
const DWORD kReplyMs = 5000;

// The main program of one test: the frame, the messenger on the RGB camera, the client.
struct CImSession
{
    TestSupport::CTestCameraDevice extra{ TestSupport::CTestCameraDevice::Spec({ TestPattern::PixelFormat::RGB24 }) };
    CFrameWindow frame;
    CMessengerProcess messenger{ kRgbCamera };
    CVideoEffect effect;

    int IndexOf(const std::wstring& name)
    {
        std::vector<CString> names = effect.GetClient()->GetDeviceNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (name == names[i].GetString())
                return (int)i;
        return -1;
    }
    // Output frames at 320 x 240 that match the pattern with these controls.
    int MatchingFrames(const TestPattern::PictureControls& controls, int tries, std::string* failure)
    {
        int matched = 0;
        for (int i = 0; i < tries; ++i) {
            frame.Pump(150);
            frame.Clear();
            if (effect.ReadOutputFrame() != S_OK || frame.Last(WM_OUTPUT_FRAME) == NULL)
                continue;
            Picture p = PictureOf(*frame.Last(WM_OUTPUT_FRAME));
            TestSupport::CompareResult r =
                TestSupport::CheckPatternFrame(p, controls, TestSupport::ToleranceFor(TestPattern::PixelFormat::RGB24));
            if (r.match)
                ++matched;
            else if (failure->empty())
                *failure = r.Describe();
        }
        return matched;
    }
};

// A client that queues its own requests and answers each channel-2 message as told.
class CRecordingClient : public IShareMemoryClient
{
public:
    bool HasPendingRequest() override
    {
        CSingleLock lock(&m_cs, TRUE);
        return !m_pending.empty();
    }
    CWebCameraRequest* PopRequest() override
    {
        CSingleLock lock(&m_cs, TRUE);
        if (m_pending.empty())
            return NULL;
        CWebCameraRequest* request = m_pending.front();
        m_pending.erase(m_pending.begin());
        return request;
    }
    void WriteSyncRequest(BYTE*) override {}
    int OnReceive(const BYTE* view) override
    {
        CSingleLock lock(&m_cs, TRUE);
        uint32_t code = 0;
        memcpy(&code, view, 4);
        m_received.push_back(code);
        return m_nAnswer;
    }
    ~CRecordingClient() override
    {
        for (CWebCameraRequest* request : m_pending)
            delete request;
    }
    void Queue(CWebCameraRequest* request)
    {
        CSingleLock lock(&m_cs, TRUE);
        m_pending.push_back(request);
    }
    int Received(uint32_t code)
    {
        CSingleLock lock(&m_cs, TRUE);
        return (int)std::count(m_received.begin(), m_received.end(), code);
    }
    // Sets the answer; the messages of code received until now.
    int Answer(int answer, uint32_t code = 0)
    {
        CSingleLock lock(&m_cs, TRUE);
        m_nAnswer = answer;
        return (int)std::count(m_received.begin(), m_received.end(), code);
    }

private:
    CCriticalSection m_cs;
    std::vector<CWebCameraRequest*> m_pending;
    std::vector<uint32_t> m_received;
    int m_nAnswer = 0;
};

ChannelNames ReadNames(const std::wstring& path)
{
    ChannelInfoFixed fixed;
    memset(&fixed, 0, sizeof(fixed));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    DWORD read = 0;
    if (file != INVALID_HANDLE_VALUE) {
        ReadFile(file, &fixed, sizeof(fixed), &read, NULL);
        CloseHandle(file);
    }
    return fixed.names;
}

}  // namespace

// The communicator on its own against the filter: a message left unconsumed is offered again,
// one answered -1 ends the reader and the writer, whose later requests stay queued.
TEST(ChannelWithVeilcast, CommunicatorKeepsAndStops)
{
    CImSession s;
    ASSERT_FALSE(s.messenger.Rendezvous().empty());
    CRecordingClient client;
    client.Answer(1);
    CShareMemoryCommunicator channels(ReadNames(s.messenger.Rendezvous()), &client);
    ASSERT_TRUE(channels.IsOpen());
    std::wstring shot = TempFileName(L"Snapshot", L".jpg");
    WcsPayloadSnapshot snapshot;
    memset(&snapshot, 0, sizeof(snapshot));
    wcsncpy(snapshot.path, shot.c_str(), WCS_PATH_CHARS - 1);
    client.Queue(new CSnapshotRequest(&snapshot, sizeof(snapshot)));
    ASSERT_TRUE(s.frame.PumpUntil([&] { return client.Received(WCS_MSG_SNAPSHOT_DONE) >= 3; }, 5000))
        << "a kept message is offered on every poll";
    const int seen = client.Answer(-1, WCS_MSG_SNAPSHOT_DONE);
    s.frame.Pump(1200);
    EXPECT_EQ(client.Received(WCS_MSG_SNAPSHOT_DONE), seen + 1) << "consumed once more, then the reader ended";
    client.Queue(new CReEnumCaptureDeviceRequest());
    s.frame.Pump(300);
    EXPECT_TRUE(client.HasPendingRequest()) << "the writer ended too";
    channels.Close();
    DeleteFileW(shot.c_str());
    EXPECT_EQ(s.messenger.Quit(), 0);
}

// Initialise from the filter's file, device list, device info to a reply window, selection,
// resolution.
TEST(ChannelWithVeilcast, DevicesAndGetRequests)
{
    CImSession s;
    ASSERT_HRESULT_SUCCEEDED(s.extra.Result());
    ASSERT_FALSE(s.messenger.Rendezvous().empty()) << "the messenger did not start the virtual camera";
    ASSERT_TRUE(s.effect.Initialize(s.messenger.Rendezvous().c_str(), s.frame.Handle()));
    int rgb = s.IndexOf(kRgbCamera), extra = s.IndexOf(s.extra.FriendlyName());
    ASSERT_GE(rgb, 0);
    ASSERT_GE(extra, 0);
    EXPECT_EQ(s.effect.GetClient()->GetSelectedDevice(), rgb);
    // The re-enumeration queued by Initialize comes back as a device list.
    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.frame.Count(WM_IM_MODE_DEVICE_LIST) > 0; }, kReplyMs));
    EXPECT_EQ(s.effect.GetClient()->GetSelectedDevice(), rgb);

    const uint32_t window = WcsHwndToWire(s.frame.Handle());
    const uint32_t info[2] = { (uint32_t)extra, window };
    s.effect.SendRequest(E_GET_PATH_AND_NAME, info);
    s.effect.SendRequest(E_GET_RESOLUTION, &window);
    ASSERT_TRUE(s.frame.PumpUntil([&] {
        return s.frame.Last(WM_COPYDATA, WCS_REPLY_DEVICE_INFO) && s.frame.Last(WM_COPYDATA, WCS_REPLY_RESOLUTION);
    }, kReplyMs));
    const FrameMessage* device = s.frame.Last(WM_COPYDATA, WCS_REPLY_DEVICE_INFO);
    ASSERT_EQ(device->data.size(), sizeof(WcsReplyDeviceInfo));
    WcsReplyDeviceInfo reply;
    memcpy(&reply, device->data.data(), sizeof(reply));
    EXPECT_EQ(reply.hr, S_OK);
    EXPECT_EQ(std::wstring(reply.device.friendlyName), s.extra.FriendlyName());
    WcsReplyResolution resolution;
    memcpy(&resolution, s.frame.Last(WM_COPYDATA, WCS_REPLY_RESOLUTION)->data.data(), sizeof(resolution));
    EXPECT_GT(resolution.width, 0);
    EXPECT_GT(resolution.height, 0);

    // Requests of one priority reach the filter in the order they were made.
    s.frame.Clear();
    std::vector<CString> names = s.effect.GetClient()->GetDeviceNames();
    const size_t asked = names.size() < 4 ? names.size() : 4;
    for (size_t i = 0; i < asked; ++i) {
        const uint32_t ask[2] = { (uint32_t)(asked - 1 - i), window };
        s.effect.SendRequest(E_GET_PATH_AND_NAME, ask);
    }
    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.frame.Count(WM_COPYDATA) >= (int)asked; }, kReplyMs));
    s.frame.Pump(300);
    std::vector<std::wstring> got, expected;
    for (size_t i = 0; i < asked; ++i)
        expected.push_back(names[asked - 1 - i].GetString());
    for (const FrameMessage* m : s.frame.All(WM_COPYDATA)) {
        WcsReplyDeviceInfo r;
        memset(&r, 0, sizeof(r));
        memcpy(&r, m->data.data(), m->data.size() < sizeof(r) ? m->data.size() : sizeof(r));
        r.device.friendlyName[255] = 0;
        got.push_back(r.device.friendlyName);
    }
    EXPECT_EQ(got, expected);

    // A second file read replaces client and channels; the list is read again.
    ASSERT_TRUE(s.effect.Initialize(s.messenger.Rendezvous().c_str(), s.frame.Handle()));
    EXPECT_EQ(s.effect.GetClient()->GetDeviceNames().size(), names.size());
    s.frame.Clear();
    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.frame.Count(WM_IM_MODE_DEVICE_LIST) > 0; }, kReplyMs));

    // Selecting the other camera: the filter's answer moves the client's selection.
    s.frame.Clear();
    const uint32_t index = (uint32_t)extra;
    s.effect.SendRequest(E_SET_CAPTURE_DEVICE, &index);
    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.frame.Count(WM_IM_MODE_DEVICE_ARRIVAL) > 0; }, 15000));
    EXPECT_EQ(s.effect.GetClient()->GetSelectedDevice(), extra);
    s.effect.Stop();
    s.effect.Uninitialize();
    EXPECT_EQ(s.messenger.Quit(), 0) << "the messenger's COM objects went with their last Release";
}

// A stroke drawn with the pen-down queued and the moves sent from the UI thread reaches the
// picture in order.
TEST(ChannelWithVeilcast, DrawingStrokeReachesThePicture)
{
    CImSession s;
    ASSERT_FALSE(s.messenger.Rendezvous().empty());
    ASSERT_TRUE(s.effect.Initialize(s.messenger.Rendezvous().c_str(), s.frame.Handle()));
    const uint32_t size[2] = { 320, 240 };
    const BYTE on = 1;
    s.effect.SendRequest(E_SET_OUTPUT_FRAME_FORMAT, size);
    s.effect.SendRequest(E_ENABLE_OUTPUT_FRAME, &on);
    s.effect.SendRequest(E_ENABLE_FREEHAND, &on);
    const uint32_t red = 0xFFFF0000;
    const float width = 12.0f;
    s.effect.SendRequest(E_FREEHAND_PEN_COLOR, &red);
    s.effect.SendRequest(E_FREEHAND_PEN_WIDTH, &width);
    // An L: right along the top, then down; moves that overtook the pen-down would be lost and
    // leave a straight line from the pen-down to the pen-up.
    const float down[2] = { 0.1f, 0.2f };
    s.effect.SendRequest(E_FREEHAND_PEN_DOWN, down);
    for (int i = 1; i <= 20; ++i) {
        const float at[2] = { 0.1f + 0.02f * i, 0.2f };
        s.effect.SendSyncRequest(E_FREEHAND_MOVE, at);
    }
    for (int i = 1; i <= 30; ++i) {
        const float at[2] = { 0.5f, 0.2f + 0.02f * i };
        s.effect.SendSyncRequest(E_FREEHAND_MOVE, at);
    }
    const float up[2] = { 0.5f, 0.8f };
    s.effect.SendRequest(E_FREEHAND_PEN_UP, up);
    auto redAt = [](const Picture& p, int x, int y) {
        const TestPattern::Rgb& c = p.At(x, y);
        return c.r > 200 && c.g < 60 && c.b < 60;
    };
    bool drawn = false;
    for (int i = 0; i < 20 && !drawn; ++i) {
        s.frame.Pump(150);
        s.frame.Clear();
        if (s.effect.ReadOutputFrame() != S_OK)
            continue;
        Picture p = PictureOf(*s.frame.Last(WM_OUTPUT_FRAME));
        // Both legs of the L, and nothing on the diagonal between its ends.
        drawn = !p.Empty() && redAt(p, 96, 48) && redAt(p, 160, 120) && redAt(p, 160, 180) && !redAt(p, 96, 120);
    }
    EXPECT_TRUE(drawn);
    s.effect.Uninitialize();
    EXPECT_EQ(s.messenger.Quit(), 0);
}

// A snapshot written by the filter (message 0x1018 seen), the snapshot image and output frames
// checked against the camera's pattern, and the mirror set on channel 1 reaching the picture.
TEST(ChannelWithVeilcast, SnapshotsImagesAndEffects)
{
    CImSession s;
    ASSERT_FALSE(s.messenger.Rendezvous().empty());
    ASSERT_TRUE(s.effect.Initialize(s.messenger.Rendezvous().c_str(), s.frame.Handle()));
    std::wstring shot = TempFileName(L"Snapshot", L".jpg");
    s.effect.SendRequest(E_SNAPSHOT, shot.c_str());
    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.frame.Count(WM_SNAPSHOT_FINISHED) > 0; }, 10000));
    Picture saved;
    EXPECT_TRUE(TestSupport::LoadPicture(shot.c_str(), &saved));
    EXPECT_FALSE(saved.Empty());
    DeleteFileW(shot.c_str());

    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.effect.ReadSnapshotImage() == S_OK; }, kReplyMs));
    const FrameMessage* image = s.frame.Last(WM_SNAPSHOT_IMAGE);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format[0], 80u);
    EXPECT_EQ(image->format[1], 60u);
    EXPECT_EQ(image->format[2], 320u);

    // Output frames: off until enabled, then the camera's picture.
    EXPECT_EQ(s.effect.ReadOutputFrame(), E_FAIL);
    const uint32_t size[2] = { 320, 240 };
    const BYTE on = 1;
    s.effect.SendRequest(E_SET_OUTPUT_FRAME_FORMAT, size);
    s.effect.SendRequest(E_ENABLE_OUTPUT_FRAME, &on);
    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.effect.ReadOutputFrame() == S_OK; }, kReplyMs));
    std::string failure;
    TestPattern::PictureControls plain;
    EXPECT_GE(s.MatchingFrames(plain, 6, &failure), 3) << failure;
    // The mirror through channel 1 reaches the picture.
    s.effect.SendRequest(E_SET_MIRROR, &on);
    s.frame.Pump(800);
    TestPattern::PictureControls mirrored;
    mirrored.mirror = true;
    failure.clear();
    EXPECT_GE(s.MatchingFrames(mirrored, 6, &failure), 3) << failure;
    s.effect.Stop();
    s.effect.Uninitialize();
    EXPECT_EQ(s.messenger.Quit(), 0);
}

// Closing with requests still queued is bounded: the queue drains for a second at most.
TEST(ChannelWithVeilcast, CloseWithPendingRequests)
{
    CImSession s;
    ASSERT_FALSE(s.messenger.Rendezvous().empty());
    ASSERT_TRUE(s.effect.Initialize(s.messenger.Rendezvous().c_str(), s.frame.Handle()));
    const BYTE on = 1;
    for (int i = 0; i < 200; ++i)
        s.effect.SendRequest(E_SET_MIRROR, &on);
    DWORD start = GetTickCount();
    s.effect.Uninitialize();
    EXPECT_LT(GetTickCount() - start, 3000u) << "a drain of 1000 ms and prompt joins";
    EXPECT_EQ(s.messenger.Quit(), 0);
}

// The messenger dies while a request waits for the filter: no hang, no crash; drawing moves
// from the UI thread give up after their bounded wait.
TEST(ChannelWithVeilcast, FilterProcessDiesMidRequest)
{
    CImSession s;
    ASSERT_FALSE(s.messenger.Rendezvous().empty());
    ASSERT_TRUE(s.effect.Initialize(s.messenger.Rendezvous().c_str(), s.frame.Handle()));
    const uint32_t window = WcsHwndToWire(s.frame.Handle());
    s.effect.SendRequest(E_GET_RESOLUTION, &window);
    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.frame.Last(WM_COPYDATA, WCS_REPLY_RESOLUTION) != NULL; }, kReplyMs));
    s.messenger.Kill();
    // The writer takes the next request and waits for a reply that never comes.
    for (int i = 0; i < 5; ++i)
        s.effect.SendRequest(E_GET_RESOLUTION, &window);
    s.frame.Pump(300);
    const uint32_t point[2] = { 1, 1 };
    DWORD start = GetTickCount();
    for (int i = 0; i < 2; ++i)
        s.effect.SendSyncRequest(E_FREEHAND_MOVE, point);
    EXPECT_LT(GetTickCount() - start, 2 * CShareMemoryCommunicator::kSyncReplyMs + 1000);
    start = GetTickCount();
    s.effect.Uninitialize();
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_EQ(s.effect.ReadSnapshotImage(), E_FAIL);
}
