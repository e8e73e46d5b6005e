// The virtual camera's device list re-enumerated over channel 1, with ChannelClient.exe playing
// the main program in a second process: what it leaves open in the host, and the list it sends.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/TestCameraControl.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/tests/camera/CameraTestSupport.h"
#include "Veilcast/tests/camera/ChannelClientDriver.h"
#include "Veilcast/tests/camera/ProcessUsage.h"

#include <set>

using namespace VeilcastTest;

namespace {

const wchar_t kRgbCamera[] = L"Valdrex Test Camera RGB24";
const DWORD kMessageMs = 5000;

// A filter that serves the channels, and the client that opened them.
struct CEnumeratedFilter
{
    CComPtr<IBaseFilter> veilcast;
    CComPtr<ISetWebCameraProperty> property;
    std::unique_ptr<CChannelClientProcess> client;

    HRESULT Create(const std::wstring& choice)
    {
        std::set<std::wstring> before = RendezvousFiles();
        HRESULT hr = CreateVeilcast(choice, &veilcast);
        if (FAILED(hr))
            return hr;
        hr = veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property));
        if (FAILED(hr))
            return hr;
        std::wstring rendezvous = NewRendezvousFile(before);
        if (rendezvous.empty())
            return E_FAIL;
        client.reset(new CChannelClientProcess(rendezvous));
        return client->Ready() && client->IsOpen() ? S_OK : E_FAIL;
    }
    // One re-enumeration through channel 1 and the device list it sends back.
    bool ReEnumerate(WcsMsgDeviceInfoHead* head, std::vector<CaptureDeviceRecord>* records = nullptr)
    {
        if (!client->SendEmpty(WCS_CMD_RE_ENUM_DEVICES))
            return false;
        ClientCopyData message;
        while (client->NextMessage(kMessageMs, &message)) {
            if (message.code != WCS_MSG_DEVICE_INFO)
                continue;
            if (message.data.size() < sizeof(*head))
                return false;
            *head = message.As<WcsMsgDeviceInfoHead>();
            if (head->count < 0 || message.data.size() != sizeof(*head) + head->count * sizeof(CaptureDeviceRecord))
                return false;
            if (records != nullptr) {
                records->resize(head->count);
                if (head->count != 0)
                    memcpy(records->data(), message.data.data() + sizeof(*head),
                           head->count * sizeof(CaptureDeviceRecord));
            }
            return true;
        }
        return false;
    }
    ~CEnumeratedFilter()
    {
        client.reset();
        property.Release();
        if (veilcast != NULL) {
            EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
        }
    }
};

} // namespace

// Five to ten minutes: registered as a ctest entry of its own with a longer time-out
// (Veilcast/CMakeLists.txt), so the discovered cases keep theirs.
TEST(DeviceReEnumeration, DISABLED_TenThousandThroughChannelOneLeaveTheHostsHandleCountWhereItWas)
{
    CEnumeratedFilter f;
    ASSERT_HRESULT_SUCCEEDED(f.Create(kRgbCamera));
    WcsMsgDeviceInfoHead head = {};
    // The first rounds load what the system's enumerator keeps for the process.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(f.ReEnumerate(&head)) << i;
    const int count = head.count;
    const DWORD before = HandleCountBesideDeviceKeys();
    // Each command is acknowledged once the previous one is served; every hundredth round
    // also waits for its list.
    for (int i = 1; i <= 10000; ++i) {
        if (i % 100 == 0) {
            f.client->Clear();
            ASSERT_TRUE(f.ReEnumerate(&head)) << i;
            ASSERT_EQ(head.count, count) << i;
        } else {
            ASSERT_TRUE(f.client->SendEmpty(WCS_CMD_RE_ENUM_DEVICES)) << i;
        }
    }
    const DWORD after = HandleCountBesideDeviceKeys();
    EXPECT_LE(after, before + 8) << "before " << before << ", after " << after;
}

// More cameras than a device-list message holds: the message carries the first five, and its
// selection names one of them or none.
TEST(DeviceReEnumeration, ASelectionBeyondTheListSentIsNone)
{
    std::vector<std::unique_ptr<TestSupport::CTestCameraDevice>> cameras;
    for (int i = 0; i < 6; ++i) {
        cameras.emplace_back(new TestSupport::CTestCameraDevice(
            TestSupport::CTestCameraDevice::Spec({ TestPattern::PixelFormat::RGB24 }, false)));
        ASSERT_HRESULT_SUCCEEDED(cameras.back()->Result());
    }
    // Without a saved choice the last camera is selected: beyond the five sent.
    CEnumeratedFilter f;
    ASSERT_HRESULT_SUCCEEDED(f.Create(L""));
    int total = 0;
    ASSERT_HRESULT_SUCCEEDED(f.property->GetDeviceCount(&total));
    ASSERT_GT(total, WCS_MAX_MESSAGE_DEVICES);
    WcsMsgDeviceInfoHead head = {};
    std::vector<CaptureDeviceRecord> records;
    ASSERT_TRUE(f.ReEnumerate(&head, &records));
    int selected = -1;
    f.property->GetCurrentDevice(&selected);
    EXPECT_EQ(selected, total - 1);
    EXPECT_EQ(head.count, WCS_MAX_MESSAGE_DEVICES);
    EXPECT_EQ(head.selectedIndex, -1);

    // A camera among the five is named by its index.
    ASSERT_HRESULT_SUCCEEDED(f.property->SelectDevice(1));
    ASSERT_TRUE(f.ReEnumerate(&head, &records));
    f.property->GetCurrentDevice(&selected);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(head.selectedIndex, 1);
    // The entries sent are the list's first ones, at their own indices.
    for (int i = 0; i < head.count; ++i) {
        WCHAR name[256] = L"";
        ASSERT_HRESULT_SUCCEEDED(f.property->GetDeviceName(i, name));
        EXPECT_EQ(std::wstring(records[i].friendlyName), name) << i;
    }
}

