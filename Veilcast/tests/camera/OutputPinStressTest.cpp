// The virtual camera's output pin connected, run, stopped and disconnected over and over on a
// running camera held by the filter, while ChannelClient.exe sends channel commands from a
// second process: nothing crashes or hangs, and the process gives back what each cycle takes.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <memory>
#include <string>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/Guids.h"
#include "Platform/DShow/MediaType.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/TestClock.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/tests/camera/CameraTestSupport.h"
#include "Veilcast/tests/camera/ChannelClientDriver.h"
#include "Veilcast/tests/camera/ProcessUsage.h"

using namespace VeilcastTest;

namespace {

const wchar_t kRgbCamera[] = L"Valdrex Test Camera RGB24";

// The caller owns the reference on the returned pin; pins of the other direction are released as
// the search passes them. NULL means that the pins cannot be enumerated or that none has the
// direction.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return NULL;
    IPin* pin = NULL;
    while (pins->Next(1, &pin, NULL) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction)
            return pin;
        pin->Release();
    }
    return NULL;
}

// Channel commands from the client process until stopped: state changes, replies and images.
class CCommandTraffic
{
public:
    // The thread can start inside the constructor because the members, the stop flag among them,
    // have their initial values before the body runs. The client is only borrowed and has to
    // outlive this object.
    explicit CCommandTraffic(CChannelClientProcess* client) : m_pClient(client)
    {
        m_hThread = CreateThread(NULL, 0, &CCommandTraffic::Run, this, 0, NULL);
    }
    ~CCommandTraffic() { Stop(); }
    // Can be called twice: the handle is cleared, so the destructor has nothing left to wait for
    // after an explicit stop. The loop looks at the flag between commands, so the wait covers the
    // command in progress, up to 30 seconds.
    void Stop()
    {
        m_bStop = true;
        if (m_hThread != NULL) {
            WaitForSingleObject(m_hThread, 30000);
            CloseHandle(m_hThread);
            m_hThread = NULL;
        }
    }
    long Sent() const { return m_nSent; }
    long Failed() const { return m_nFailed; }

private:
    static DWORD WINAPI Run(LPVOID self)
    {
        static_cast<CCommandTraffic*>(self)->__Loop();
        return 0;
    }
    void __Loop()
    {
        const WcsPayloadHwnd me = { m_pClient->Window() };
        for (unsigned turn = 0; !m_bStop; ++turn) {
            bool ok = true;
            switch (turn % 6) {
            case 0: ok = m_pClient->Send(WCS_CMD_GET_RESOLUTION, me); break;
            // Turns 1, 7 and 13 give 0, 1 and 0, so the mirror setting changes with every round of
            // six.
            case 1: ok = m_pClient->Send(WCS_CMD_SET_MIRROR_IMAGE, WcsPayloadByte{ (BYTE)(turn / 6 % 2) }); break;
            case 2: ok = m_pClient->Send(WCS_CMD_ENABLE_OUTPUT_FRAME, WcsPayloadByte{ 1 }); break;
            case 3: ok = m_pClient->Send(WCS_CMD_GET_MIRROR_IMAGE, me); break;
            case 4: ok = m_pClient->Send(WCS_CMD_GET_PROCAMP, WcsPayloadPropertyHwnd{ 0, me.hwnd }); break;
            default: ok = m_pClient->Send(WCS_CMD_SET_OUTPUT_FRAME_FORMAT, WcsPayloadSize{ 160, 120 }); break;
            }
            ++m_nSent;
            if (!ok)
                ++m_nFailed;
            // Nothing here reads the replies, so the collected ones are dropped at turns 0, 50,
            // 100 and so on.
            if (turn % 50 == 0)
                m_pClient->Clear();
        }
    }

    CChannelClientProcess* m_pClient;
    HANDLE m_hThread = NULL;
    std::atomic<bool> m_bStop{ false };
    std::atomic<long> m_nSent{ 0 };
    std::atomic<long> m_nFailed{ 0 };
};

} // namespace

TEST(OutputPinStress, AThousandReconnectionsWithTheDeviceHeldWhileChannelCommandsArrive)
{
    // Taken before the filter exists, so that the file it adds can be told from those already
    // there.
    std::set<std::wstring> before = RendezvousFiles();
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(kRgbCamera, &veilcast));
    CComPtr<ISetWebCameraProperty> property;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
    ASSERT_HRESULT_SUCCEEDED(property->SetHoldDevice(TRUE));
    std::wstring rendezvous = NewRendezvousFile(before);
    ASSERT_FALSE(rendezvous.empty());

    {
        // This block ends the life of the graph, the renderer and the pins before the filter's
        // last release is checked below.
        CComPtr<IGraphBuilder> graph;
        ASSERT_HRESULT_SUCCEEDED(graph.CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER));
        CComPtr<IBaseFilter> renderer;
        ASSERT_HRESULT_SUCCEEDED(renderer.CoCreateInstance(CLSID_NullRenderer, NULL, CLSCTX_INPROC_SERVER));
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(veilcast, L"Source"));
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(renderer, L"Renderer"));
        // Wine's system clock can lose the wake-up that ends its thread at a stop; the test
        // clock cannot.
        ASSERT_HRESULT_SUCCEEDED(TestSupport::UseTestClock(graph));
        CComPtr<IMediaControl> control;
        ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)));
        CComPtr<IPin> out, in;
        // Attach takes over the reference that FirstPin returns without adding another.
        out.Attach(FirstPin(veilcast, PINDIR_OUTPUT));
        in.Attach(FirstPin(renderer, PINDIR_INPUT));
        ASSERT_TRUE(out != NULL && in != NULL);
        // The pin's first offered type, as a plain connection would take it.
        CMediaType type;
        {
            CComPtr<IEnumMediaTypes> types;
            ASSERT_HRESULT_SUCCEEDED(out->EnumMediaTypes(&types));
            AM_MEDIA_TYPE* first = NULL;
            ASSERT_EQ(S_OK, types->Next(1, &first, NULL));
            // Copied before the enumerator's block is freed, since the type is used again in each
            // cycle.
            type = *first;
            DeleteMediaType(first);
        }

        // Declared before traffic and so destroyed after it, which keeps the client alive while
        // the thread uses it.
        CChannelClientProcess client(rendezvous);
        ASSERT_TRUE(client.Ready() && client.IsOpen());
        CCommandTraffic traffic(&client);

        DWORD handlesAt50 = 0;
        SIZE_T bytesAt50 = 0;
        for (int cycle = 1; cycle <= 1000; ++cycle) {
            ASSERT_HRESULT_SUCCEEDED(graph->ConnectDirect(out, in, &type)) << cycle;
            ASSERT_HRESULT_SUCCEEDED(control->Run()) << cycle;
            OAFilterState state = State_Stopped;
            // Run may return before the change is complete, so GetState waits up to five seconds
            // for it.
            ASSERT_EQ(S_OK, control->GetState(5000, &state)) << cycle;
            ASSERT_EQ(State_Running, state) << cycle;
            ASSERT_HRESULT_SUCCEEDED(control->Stop()) << cycle;
            // Disconnect affects only the pin it is given, so both ends are needed before the next
            // ConnectDirect. The stop comes first because a connected pin cannot be released from
            // a running filter.
            ASSERT_HRESULT_SUCCEEDED(graph->Disconnect(out)) << cycle;
            ASSERT_HRESULT_SUCCEEDED(graph->Disconnect(in)) << cycle;
            // The baseline is taken after 50 cycles, so what the first ones load and keep is not
            // counted as growth over the other 950.
            if (cycle == 50) {
                handlesAt50 = HandleCount();
                bytesAt50 = PrivateBytes();
            }
        }
        // The traffic ends before the counters are read, so they are final.
        traffic.Stop();
        EXPECT_GT(traffic.Sent(), 0);
        EXPECT_EQ(0, traffic.Failed());
        const DWORD handles = HandleCount();
        const SIZE_T bytes = PrivateBytes();
        // One handle lost per cycle would add 950, far over the 16 allowed; the 4 MB below leave
        // about 4,400 bytes for each of those cycles.
        EXPECT_LE(handles, handlesAt50 + 16) << "after 50 cycles " << handlesAt50 << ", at the end " << handles;
        EXPECT_LE(bytes, bytesAt50 + 4 * 1024 * 1024) << "after 50 cycles " << bytesAt50 << ", at the end " << bytes;
        ASSERT_HRESULT_SUCCEEDED(graph->RemoveFilter(veilcast));
        ASSERT_HRESULT_SUCCEEDED(graph->RemoveFilter(renderer));
    }
    property.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}
