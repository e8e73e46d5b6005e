// The virtual camera steered over its shared-memory channels: this test process is the messenger
// (Wine's graph with the Sample Grabber on the filter, through the system device enumerator) and
// ChannelClient.exe plays the main program in a second process.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/ChannelClient/ChannelClientPipeMode.h"
#include "TestSupport/Core/TestCameraDevice.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "Veilcast/IFreeHandDrawer.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/tests/FilterTestSupport.h"
#include "Veilcast/tests/camera/CameraTestSupport.h"
#include "Veilcast/tests/camera/PatternFrames.h"
#include "Veilcast/tests/camera/ChannelClientDriver.h"

using namespace VeilcastTest;
using TestPattern::PixelFormat;
using TestSupport::CGrabberGraph;
using TestSupport::Picture;

namespace {

// Steers running filters through their channels and checks the client's side against what the
// filter's own interfaces say. CSteeredFilter::Create makes a filter and finds the rendezvous file
// it wrote; a CChannelClientProcess opens that path, sends records and collects window replies,
// channel-2 messages and image blocks. The command table drives one parameterised case a row on a
// fresh ChannelCommandRig, while the separate tests cover images, device switching, several
// instances, junk records and the coupling to a main window. The registry is shared state, so
// CCouplingRegistry is set up before a filter and outlives it.
const wchar_t kRgbCamera[] = L"Valdrex Test Camera RGB24";
const wchar_t kStandAloneAppKey[] = L"SOFTWARE\\Norvane\\Common\\ZVWebCamSource\\StandAloneApp";
const wchar_t kAppNameKey[] = L"SOFTWARE\\Norvane\\Common\\ZVWebCamSource\\AppName";
const DWORD kReplyMs = 5000;

// Under both registry keys above the filter's folder is the name of the value, so every read,
// write and delete here has to go through this one function to hit the same entry.
std::wstring FilterFolder()
{
    return FolderOf(RegisteredModulePath());
}

// The main-program registration and the main-program name of the registered filter, put back as
// they were when the test ends (the test prefix names no program there, so that other tests'
// filters start none).
class CCouplingRegistry
{
public:
    CCouplingRegistry()
    {
        // A registration left by an earlier run would couple the filters of this test to a window
        // that is not theirs, so it goes before any filter is made.
        Clear();
        HKEY key = NULL;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppNameKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            WCHAR name[260] = L"";
            // One character less than the buffer is offered, so the last one stays zero and name
            // is terminated even when the stored value is not.
            DWORD size = sizeof(name) - sizeof(WCHAR);
            m_bHadName = RegQueryValueExW(key, FilterFolder().c_str(), NULL, NULL, reinterpret_cast<BYTE*>(name),
                                          &size) == ERROR_SUCCESS;
            m_name = name;
            RegCloseKey(key);
        }
    }
    // Puts the name back as the constructor found it. m_bHadName tells a missing value from an
    // empty one, so a name that UseLaunchRecorder added where there was none is deleted and not
    // left behind as an empty string.
    ~CCouplingRegistry()
    {
        Clear();
        HKEY key = NULL;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppNameKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            if (m_bHadName)
                RegSetValueExW(key, FilterFolder().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(m_name.c_str()),
                               (DWORD)((m_name.size() + 1) * sizeof(WCHAR)));
            else
                RegDeleteValueW(key, FilterFolder().c_str());
            RegCloseKey(key);
        }
    }
    // A missing key or value is no error, since the aim is just that none is left. It is static so
    // that a table row can also call it without an object.
    static void Clear()
    {
        HKEY key = NULL;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kStandAloneAppKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, FilterFolder().c_str());
            RegCloseKey(key);
        }
    }
    // The filters made from now on start the launch recorder in place of the main program.
    static void UseLaunchRecorder()
    {
        HKEY key = NULL;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppNameKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) == ERROR_SUCCESS) {
            // An array and not a pointer, so that sizeof gives the bytes of the whole string with
            // the terminator that a REG_SZ value needs.
            const wchar_t name[] = L"..\\testbin\\ChannelClient";
            RegSetValueExW(key, FilterFolder().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof(name));
            RegCloseKey(key);
        }
    }

private:
    bool m_bHadName = false;
    std::wstring m_name;
};

// Without a width the result names just video and RGB24, which leaves the size open when pins
// connect. With one it is a complete type that SetFormat can take.
CMediaType Rgb24Type(int width = 0, int height = 0)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    if (width != 0) {
        mt.SetFormatType(&FORMAT_VideoInfo);
        VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        ZeroMemory(info, sizeof(*info));
        // Counted in units of 100 ns: 333333 is about 33.3 ms, or 30 frames a second.
        info->AvgTimePerFrame = 333333;
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = width;
        info->bmiHeader.biHeight = height;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = 24;
        // RGB24 rows are padded to a multiple of four bytes. At width 322 a row has 966 bytes; 966
        // + 3 = 969, and clearing the two low bits gives 968. At width 320 the 960 bytes stay as
        // they are.
        info->bmiHeader.biSizeImage = ((width * 3 + 3) & ~3) * height;
        mt.SetSampleSize(info->bmiHeader.biSizeImage);
    }
    return mt;
}

// A bottom-up 32-bit block as a top-down picture.
Picture FromBlock(const WcsImageBlockHeader& header, const std::vector<BYTE>& pixels, bool* alphaOpaque = nullptr)
{
    Picture picture;
    // The header comes from another process's memory, so its sizes are held against the bytes
    // really received before a row is read. A block that does not fit gives an empty picture and
    // leaves alphaOpaque untouched, which is why callers start it at false.
    if (header.width <= 0 || header.height <= 0 || (size_t)header.stride * header.height > pixels.size())
        return picture;
    picture.width = header.width;
    picture.height = header.height;
    picture.pixels.resize((size_t)header.width * header.height);
    bool opaque = true;
    for (int y = 0; y < header.height; ++y) {
        // Turns the picture over: with a height of 240, output row 0 is read from stored row 239
        // and output row 239 from stored row 0.
        const BYTE* row = pixels.data() + (size_t)(header.height - 1 - y) * header.stride;
        for (int x = 0; x < header.width; ++x) {
            // The four bytes of a pixel are blue, green, red and alpha, so red is taken from
            // offset 2 and blue from offset 0.
            picture.At(x, y) = TestPattern::Rgb{ row[x * 4 + 2], row[x * 4 + 1], row[x * 4] };
            opaque = opaque && row[x * 4 + 3] == 0xFF;
        }
    }
    if (alphaOpaque != nullptr)
        *alphaOpaque = opaque;
    return picture;
}

// The virtual camera as a messenger opens it: through the system device enumerator.
HRESULT OpenThroughDeviceEnumerator(IBaseFilter** filter)
{
    CComPtr<ICreateDevEnum> enumerator;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&enumerator));
    if (FAILED(hr))
        return hr;
    CComPtr<IEnumMoniker> monikers;
    // An empty category answers S_FALSE with no enumerator. That is a success code, so the
    // comparison is with S_OK and not through FAILED.
    if (enumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
        return E_FAIL;
    CComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, NULL) == S_OK) {
        CComPtr<IPropertyBag> bag;
        VARIANT name;
        VariantInit(&name);
        // Each step depends on the one before: the name is read only from a bag that was bound,
        // and compared only when it is a string. A device without a readable name is passed over
        // and the search goes on.
        bool match = SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, reinterpret_cast<void**>(&bag))) &&
                     SUCCEEDED(bag->Read(L"FriendlyName", &name, NULL)) && name.vt == VT_BSTR &&
                     wcscmp(name.bstrVal, L"Valdrex Web Camera Filter") == 0;
        // Frees the string before either way out of this round, the return on a match as well as
        // the next moniker.
        VariantClear(&name);
        if (match)
            return moniker->BindToObject(NULL, NULL, IID_IBaseFilter, reinterpret_cast<void**>(filter));
        moniker.Release();
    }
    return E_FAIL;
}

// One filter on a camera in a running graph, with the rendezvous file it wrote.
struct CSteeredFilter
{
    CComPtr<IBaseFilter> veilcast;
    CComPtr<ISetWebCameraProperty> property;
    CComPtr<IWebCamEffectSetting> effect;
    CComPtr<IFreeHandDrawer> drawer;
    CGrabberGraph graph;
    std::wstring rendezvous;

    HRESULT Create(const std::wstring& device, BOOL imMode = TRUE, bool throughEnumerator = false)
    {
        // The listing must be taken before the filter exists, because NewRendezvousFile finds the
        // filter's file as the one missing from it.
        std::set<std::wstring> before = RendezvousFiles();
        HRESULT hr;
        if (throughEnumerator) {
            // The saved choice stays locked until GetDeviceCount below has made the filter build
            // its list; let go earlier, another test could change the shared registry value first.
            // IM mode is set before the list too, in the same order as in CreateVeilcast.
            CDeviceChoice hold(device);
            hr = OpenThroughDeviceEnumerator(&veilcast);
            CComPtr<ISetWebCameraProperty> p;
            if (SUCCEEDED(hr))
                hr = veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&p));
            int count = 0;
            if (SUCCEEDED(hr) && SUCCEEDED(hr = p->SetIMMode(imMode)))
                hr = p->GetDeviceCount(&count);
        } else {
            hr = CreateVeilcast(device, &veilcast, imMode);
        }
        if (FAILED(hr))
            return hr;
        veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property));
        veilcast->QueryInterface(IID_IWebCamEffectSetting, reinterpret_cast<void**>(&effect));
        veilcast->QueryInterface(IID_IFreeHandDrawer, reinterpret_cast<void**>(&drawer));
        rendezvous = NewRendezvousFile(before);
        // A filter that wrote no rendezvous file cannot be steered, so that counts as a failed
        // creation although the filter itself exists.
        return rendezvous.empty() ? E_FAIL : S_OK;
    }
    // Connects at width x height (0: the pin's first type) and runs.
    HRESULT Start(int width = 320, int height = 240)
    {
        // The size is set on the first pin before the graph is built, since the partial type used
        // for the connection names none. With a width of 0 the pin keeps its own choice.
        if (width != 0) {
            CMediaType sized = Rgb24Type(width, height);
            CComPtr<IEnumPins> pins;
            CComPtr<IPin> pin;
            CComPtr<IAMStreamConfig> config;
            HRESULT hr = veilcast->EnumPins(&pins);
            if (SUCCEEDED(hr))
                hr = pins->Next(1, &pin, NULL) == S_OK ? S_OK : E_FAIL;
            if (SUCCEEDED(hr))
                hr = pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config));
            if (SUCCEEDED(hr))
                hr = config->SetFormat(&sized);
            if (FAILED(hr))
                return hr;
        }
        CMediaType partial = Rgb24Type();
        HRESULT hr = graph.Build(veilcast, &partial, NULL, false);
        return FAILED(hr) ? hr : graph.Run();
    }
    // Lets go of the graph, then of the interfaces: the filter's last reference goes last.
    ::testing::AssertionResult Close()
    {
        // The graph holds the filter too, so it is closed before the interfaces are released.
        // ReleaseLast can then check that the reference in veilcast is the last one.
        graph.Close();
        property.Release();
        effect.Release();
        drawer.Release();
        return TestSupport::ReleaseLast(veilcast, kTheFilter);
    }
};

// The main program's window (a channel client process titled after a prefix and this process)
// and a filter registered to it, the launch recorder standing in for the main program.
struct CCoupledFilter
{
    // The order of the members counts. The registry is constructed first and destroyed last, so
    // its values are restored after the filter has gone; title stands before mainWindow, whose
    // construction uses it; and f comes last, so the filter goes while the window's process is
    // still there.
    CCouplingRegistry registry;
    std::wstring title;
    CChannelClientProcess mainWindow;
    CSteeredFilter f;

    // The process id in the title keeps windows of parallel test programs apart. The rendezvous
    // path is empty because the client learns it from the notice, not from its command line.
    explicit CCoupledFilter(const wchar_t* prefix)
        : title(prefix + (L"-" + std::to_wstring(GetCurrentProcessId()))), mainWindow(L"", L"VIDEOEFFECT", title)
    {
        // Runs after the registry member has saved the old name and before Build makes the filter,
        // as the name applies to filters made from then on.
        CCouplingRegistry::UseLaunchRecorder();
    }
    // The filter on the RGB camera, registered to the window, its graph built for RGB24 and not started.
    HRESULT Build()
    {
        // Registers the window after the filter exists but before its graph runs, so that the
        // first start already finds the main program. Starting is left to the caller, since some
        // tests expect it to fail.
        HRESULT hr = f.Create(kRgbCamera);
        if (SUCCEEDED(hr))
            hr = f.property->SetStandAloneApp(L"VIDEOEFFECT", title.c_str());
        CMediaType type = Rgb24Type();
        return FAILED(hr) ? hr : f.graph.Build(f.veilcast, &type, NULL, false);
    }
};

// Copies the value as it lies in memory, so T must be a plain record whose layout is the one the
// channel uses.
template <class T> std::vector<BYTE> Bytes(const T& value)
{
    const BYTE* at = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(at, at + sizeof(T));
}

WcsPayloadPath PathPayload(const std::wstring& path)
{
    WcsPayloadPath p;
    memset(&p, 0, sizeof(p));
    // The record was zeroed and at most WCS_PATH_CHARS - 1 characters are copied, so the path
    // stays terminated even when it is cut, and the unused tail is sent as zeros.
    wcsncpy(p.path, path.c_str(), WCS_PATH_CHARS - 1);
    return p;
}

// The order is left, right, top, bottom, unlike the Windows RECT. Rect(0.1f, 0.6f, 0.2f, 0.7f)
// runs from 0.1 to 0.6 across and from 0.2 to 0.7 down.
WcsPayloadRect Rect(float l, float r, float t, float b)
{
    WcsPayloadRect p = { l, r, t, b };
    return p;
}

// A writer that ends while it holds channel 1's mutex, leaving it abandoned.
DWORD WINAPI DieHoldingChannelOne(LPVOID p)
{
    const ChannelNames* n = static_cast<const ChannelNames*>(p);
    HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, n->wszWriteMutexName);
    HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, n->wszWriteEventName);
    // The thread takes the mutex and returns without ReleaseMutex; Windows then marks it abandoned
    // and the next waiter is told so. The event is set meanwhile, so that the reading side wakes
    // as it would for a real record.
    WaitForSingleObject(mutex, 2000);
    SetEvent(event);
    CloseHandle(event);
    return 0;
}

}  // namespace

namespace {

// What each row's case starts from: the filter on the RGB camera, opened as a messenger opens it
// and running, with the main program's stand-in open on its channels.
class ChannelCommandRig : public ::testing::Test
{
public:
    CCouplingRegistry registry;
    CSteeredFilter f;
    CTempFolder temp;
    // Held by pointer because the client can start only when the filter has written its rendezvous
    // file, and because TearDown must be able to end it before the filter closes.
    std::unique_ptr<CChannelClientProcess> client;
    WcsPayloadHwnd me = {};
    int deviceCount = 0;
    int other = -1;   // another of the built-in cameras (cameras of other tests come and go)
    int connectedWidth = 0, connectedHeight = 0;
    CComPtr<IAMCameraControl> cameraControl;
    // The exposure as SetUp finds it. The exposure rows compare with it to see what was changed
    // and whether it was put back.
    long exposureValue = 0, exposureFlags = 0;
    // Carries the result of the SET_CAMCTRL row to the GET_CAMCTRL row, which expects the new zoom
    // only if setting it worked. The start value is a failure, so nothing is expected before that
    // row has run.
    HRESULT zoomSet = E_FAIL;

    static const wchar_t* OtherName() { return L"Valdrex Test Camera YUY2"; }

protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(f.Create(kRgbCamera, TRUE, true));
        ASSERT_EQ(SelectedDevice(f.veilcast), kRgbCamera);
        ASSERT_HRESULT_SUCCEEDED(f.Start());
        ASSERT_TRUE(f.graph.WaitForFrames(4, 10000));
        client.reset(new CChannelClientProcess(f.rendezvous));
        ASSERT_TRUE(client->Ready());
        ASSERT_TRUE(client->IsOpen());
        me.hwnd = client->Window();
        f.property->GetDeviceCount(&deviceCount);
        ASSERT_GE(deviceCount, 4);
        int selected = -1;
        f.property->GetCurrentDevice(&selected);
        // Looked up by name, because the index of a camera depends on which other cameras the
        // machine lists at the time. other stays -1 when the name is missing, and the check after
        // the loop stops the case.
        for (int i = 0; i < deviceCount && other < 0; ++i) {
            WCHAR name[256] = L"";
            if (SUCCEEDED(f.property->GetDeviceName(i, name)) && wcscmp(name, OtherName()) == 0)
                other = i;
        }
        ASSERT_GE(other, 0);
        // The SELECT_DEVICE row must cause a real change of camera, which it would not if other
        // were the one already open.
        ASSERT_NE(other, selected);
        CMediaType connected;
        ASSERT_HRESULT_SUCCEEDED(f.graph.ConnectedType(&connected));
        ASSERT_EQ(*connected.FormatType(), FORMAT_VideoInfo);
        const VIDEOINFOHEADER* connectedInfo = reinterpret_cast<const VIDEOINFOHEADER*>(connected.Format());
        connectedWidth = connectedInfo->bmiHeader.biWidth;
        // A negative height in a bitmap header means a top-down picture, not another size, so the
        // sign is dropped before sizes are compared.
        connectedHeight = abs(connectedInfo->bmiHeader.biHeight);
        ASSERT_HRESULT_SUCCEEDED(f.veilcast->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&cameraControl)));
        ASSERT_HRESULT_SUCCEEDED(cameraControl->Get(CameraControl_Exposure, &exposureValue, &exposureFlags));
    }
    void TearDown() override
    {
        // Also runs after a SetUp that failed half way, hence the test for a filter. The client
        // and the camera control go first: the latter is one more reference to the filter, and
        // Close expects to release the last.
        client.reset();
        cameraControl.Release();
        if (f.veilcast) {
            EXPECT_TRUE(f.Close());
        }
    }
};

// One row: a record sent on channel 1 and its reply, channel-2 message or effect on the filter.
struct CommandRow
{
    // Serves as the key for FindRow and as the source of the case name, so it must be unique in
    // the table, also after CaseName has simplified it.
    const char* name;
    // Only the rows named here are carried out, in this order; their own lists are not followed.
    // FREEHAND_MOVE therefore names ENABLE_FREEHAND as well as FREEHAND_PEN_DOWN.
    std::vector<const char*> after;   // rows carried out first: the state this row starts from
    uint32_t code;
    // A function and not bytes, because the table is built once for all cases, while the window
    // handle, temp path and camera index differ from rig to rig.
    std::function<std::vector<BYTE>(ChannelCommandRig&)> payload;
    // A row is judged by its reply if it has one, else by its message; if both are 0, CarryOut
    // asks a question of its own to learn that the command is done.
    uint32_t reply;      // WM_COPYDATA code expected, 0 for none
    uint32_t replySize;
    uint32_t message;    // channel-2 message expected, 0 for none
    std::function<void(ChannelCommandRig&, const ClientCopyData&)> check;   // on the reply or message, or after the send
};

using RowPayload = std::function<std::vector<BYTE>(ChannelCommandRig&)>;
using RowCheck = std::function<void(ChannelCommandRig&, const ClientCopyData&)>;

RowPayload Fixed(std::vector<BYTE> bytes)
{
    // The lambda keeps its own copy of the bytes, so the temporary vectors built in the table may
    // go.
    return [bytes](ChannelCommandRig&) { return bytes; };
}

// The main program's window, for the commands that answer it.
std::vector<BYTE> ToMe(ChannelCommandRig& rig)
{
    return Bytes(rig.me);
}

RowPayload PropertyToMe(int property)
{
    return [property](ChannelCommandRig& rig) { WcsPayloadPropertyHwnd p = { property, rig.me.hwnd }; return Bytes(p); };
}

RowPayload PathInTemp(const wchar_t* name)
{
    return [name](ChannelCommandRig& rig) { return Bytes(PathPayload(rig.temp.File(name))); };
}

// Rows without a check still need a callable here: CarryOut calls check on every row, and calling
// an empty std::function throws.
const RowCheck kNoCheck = [](ChannelCommandRig&, const ClientCopyData&) {};

// The reply is the rectangle the filter's getter gives.
template <class Getter>
RowCheck RectAnswers(Getter get)
{
    // Compares the reply with what the filter's getter says now, not with the numbers sent. The
    // row thus shows that channel and interface agree, and does not depend on whether the filter
    // adjusts a rectangle it is given.
    return [get](ChannelCommandRig& rig, const ClientCopyData& d) {
        float l = 0, r = 0, t = 0, b = 0;
        (rig.f.effect->*get)(&l, &r, &t, &b);
        WcsReplyRect got = d.As<WcsReplyRect>();
        EXPECT_EQ(got.left, l);
        EXPECT_EQ(got.right, r);
        EXPECT_EQ(got.top, t);
        EXPECT_EQ(got.bottom, b);
    };
}

std::vector<BYTE> SharingImageRecord(uint32_t format, BYTE fill)
{
    WcsPayloadSharingImage sharing = { 4, 4, 1, { 0, 0, 0 }, format };
    std::vector<BYTE> record = Bytes(sharing);
    // A 16-byte head is followed by 4 x 4 pixels of four bytes, 64 bytes with the same fill, so
    // the record has 80 bytes. CarryOut relies on that 16 when it checks the size.
    record.resize(16 + 4 * 4 * 4, fill);
    return record;
}

const std::vector<CommandRow>& CommandRows()
{
    // Built on the first call and kept until the program ends, so the references and pointers to
    // rows that the cases and FindRow hand out stay valid.
    static const std::vector<CommandRow> rows = {
        // Effects and avatars: the face tracker takes them; the filter must keep answering.
        { "APPLY_EFFECT empty path removes", {}, WCS_CMD_APPLY_EFFECT, Fixed([] {
              // The lambda is called on the spot, which allows the record to be zeroed before its
              // kind is set. The path in it is then an empty string.
              WcsPayloadApplyEffect apply;
              memset(&apply, 0, sizeof(apply));
              apply.kind = 3;
              return Bytes(apply);
          }()), 0, 0, 0, kNoCheck },
        { "REMOVE_EFFECT", {}, WCS_CMD_REMOVE_EFFECT, Fixed(Bytes(WcsPayloadInt{ 3 })), 0, 0, 0, kNoCheck },
        { "REMOVE_EFFECTS 3..1", {}, WCS_CMD_REMOVE_EFFECTS, Fixed(Bytes(WcsPayloadKindRange{ 3, 1 })), 0, 0, 0, kNoCheck },
        { "REMOVE_EFFECTS huge range", {}, WCS_CMD_REMOVE_EFFECTS, Fixed(Bytes(WcsPayloadKindRange{ INT32_MIN, INT32_MAX })),
          0, 0, 0, kNoCheck },
        { "SET_EFFECTS_DISABLED", {}, WCS_CMD_SET_EFFECTS_DISABLED, Fixed(Bytes(WcsPayloadInt{ 1 })), 0, 0, 0,
          [](ChannelCommandRig& rig, const ClientCopyData&) { EXPECT_EQ(rig.f.effect->GetEffectsDisabled(), 1); } },
        { "GET_EFFECTS_DISABLED", { "SET_EFFECTS_DISABLED" }, WCS_CMD_GET_EFFECTS_DISABLED, ToMe,
          WCS_REPLY_EFFECTS_DISABLED, 4, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) { EXPECT_EQ(d.As<int32_t>(), 1); } },
        { "SET_EFFECTS_DISABLED 0", { "SET_EFFECTS_DISABLED" }, WCS_CMD_SET_EFFECTS_DISABLED, Fixed(Bytes(WcsPayloadInt{ 0 })),
          0, 0, 0, kNoCheck },
        { "START_AVATAR", {}, WCS_CMD_START_AVATAR, PathInTemp(L"missing.avt"), 0, 0, 0, kNoCheck },
        { "STOP_AVATAR", { "START_AVATAR" }, WCS_CMD_STOP_AVATAR, Fixed({}), 0, 0, 0, kNoCheck },
        { "ENABLE_SPEEDUP_AVATAR", {}, WCS_CMD_ENABLE_SPEEDUP_AVATAR, Fixed({ 1 }), 0, 0, 0, kNoCheck },
        { "IS_SPEEDUP_AVATAR_ENABLED", { "ENABLE_SPEEDUP_AVATAR" }, WCS_CMD_IS_SPEEDUP_AVATAR_ENABLED, ToMe,
          WCS_REPLY_SPEEDUP_AVATAR_ENABLED, 1, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) { EXPECT_EQ(d.As<BYTE>(), 1); } },
        { "SET_SPEEDUP_AVATAR_SIZE", {}, WCS_CMD_SET_SPEEDUP_AVATAR_SIZE, Fixed(Bytes(WcsPayloadSize{ 200, 150 })), 0, 0, 0,
          kNoCheck },
        { "GET_SPEEDUP_AVATAR_SIZE", { "SET_SPEEDUP_AVATAR_SIZE" }, WCS_CMD_GET_SPEEDUP_AVATAR_SIZE, ToMe,
          WCS_REPLY_SPEEDUP_AVATAR_SIZE, 8, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) {
              EXPECT_EQ(d.As<WcsReplySize>().width, 200);
              EXPECT_EQ(d.As<WcsReplySize>().height, 150);
          } },
        { "SAVE_SNAPSHOT", {}, WCS_CMD_SAVE_SNAPSHOT, PathInTemp(L"table.bmp"), 0, 0, WCS_MSG_SNAPSHOT_DONE,
          [](ChannelCommandRig& rig, const ClientCopyData&) {
              // The snapshot-done message has arrived before this runs, so the file can be loaded
              // without waiting. It must show the camera pattern at the size of the connected pin.
              Picture saved;
              ASSERT_TRUE(TestSupport::LoadPicture(rig.temp.File(L"table.bmp").c_str(), &saved));
              EXPECT_EQ(saved.width, rig.connectedWidth);
              EXPECT_EQ(saved.height, rig.connectedHeight);
              TestSupport::CompareResult r = TestSupport::CheckPatternFrame(saved, TestPattern::PictureControls(),
                                                                             TestSupport::ToleranceFor(PixelFormat::RGB24));
              EXPECT_TRUE(r.match) << r.Describe();
          } },
        // Devices and camera properties.
        { "GET_DEVICE_INFO", {}, WCS_CMD_GET_DEVICE_INFO,
          [](ChannelCommandRig& rig) { return Bytes(WcsPayloadIndexHwnd{ rig.other, rig.me.hwnd }); },
          WCS_REPLY_DEVICE_INFO, 1556, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              // The expected strings come from the filter's own getters for the same index, so the
              // check holds whatever cameras are installed.
              WcsReplyDeviceInfo info = d.As<WcsReplyDeviceInfo>();
              EXPECT_EQ(info.hr, S_OK);
              WCHAR name[256] = L"", path[260] = L"", moniker[260] = L"";
              rig.f.property->GetDeviceNameAndPath(rig.other, name, path);
              rig.f.property->GetDeviceMonikerName(rig.other, moniker);
              EXPECT_STREQ(info.device.friendlyName, name);
              EXPECT_STREQ(info.device.devicePath, path);
              EXPECT_STREQ(info.device.monikerName, moniker);
          } },
        { "GET_DEVICE_INFO outside the list", {}, WCS_CMD_GET_DEVICE_INFO,
          [](ChannelCommandRig& rig) { return Bytes(WcsPayloadIndexHwnd{ rig.deviceCount, rig.me.hwnd }); },
          WCS_REPLY_DEVICE_INFO, 1556, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) {
              // The index equals the device count, one past the last. The filter still replies at
              // full size, with E_FAIL and empty strings, so a client waiting for an answer is not
              // left hanging.
              WcsReplyDeviceInfo info = d.As<WcsReplyDeviceInfo>();
              EXPECT_EQ(info.hr, E_FAIL);
              EXPECT_EQ(info.device.friendlyName[0], 0);
              EXPECT_EQ(info.device.devicePath[0], 0);
              EXPECT_EQ(info.device.monikerName[0], 0);
          } },
        { "GET_RESOLUTION", {}, WCS_CMD_GET_RESOLUTION, ToMe, WCS_REPLY_RESOLUTION, 24, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              WcsReplyResolution res = d.As<WcsReplyResolution>();
              EXPECT_EQ(res.width, rig.connectedWidth);
              EXPECT_EQ(res.height, rig.connectedHeight);
              EXPECT_EQ(res.aspectX, rig.connectedWidth);
              EXPECT_EQ(res.aspectY, rig.connectedHeight);
              // 666666 units of 100 ns are about 66.7 ms, or 15 frames a second, although Start
              // asked for 333333.
              EXPECT_EQ(res.frameDuration, 666666);   // fixed frame rate in IM mode
          } },
        { "SHOW_PROPERTY_PAGE (a camera without pages)", {}, WCS_CMD_SHOW_PROPERTY_PAGE, ToMe, 0, 0, 0, kNoCheck },
        { "SET_PROCAMP", {}, WCS_CMD_SET_PROCAMP,
          Fixed(Bytes(WcsPayloadSetProcAmp{ 0, VideoProcAmp_Brightness, 40, VideoProcAmp_Flags_Manual })), 0, 0, 0, kNoCheck },
        { "GET_PROCAMP", { "SET_PROCAMP" }, WCS_CMD_GET_PROCAMP, PropertyToMe(VideoProcAmp_Brightness), WCS_REPLY_PROCAMP, 16, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              WcsReplyProcAmp reply = d.As<WcsReplyProcAmp>();
              CComPtr<IAMVideoProcAmp> amp;
              rig.f.veilcast->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&amp));
              long value = 0, flags = 0;
              // The result is compared with the filter's own answer, so a camera without
              // brightness control passes as long as both ways fail alike. The value 40 is
              // demanded only when reading succeeds.
              EXPECT_EQ(reply.hr, amp->Get(VideoProcAmp_Brightness, &value, &flags));
              EXPECT_EQ(reply.property, VideoProcAmp_Brightness);
              if (reply.hr == S_OK) {
                  EXPECT_EQ(reply.value, 40);
              }
          } },
        { "GET_PROCAMP_RANGE", {}, WCS_CMD_GET_PROCAMP_RANGE, PropertyToMe(VideoProcAmp_Brightness), WCS_REPLY_PROCAMP_RANGE,
          32, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) {
              EXPECT_EQ(d.As<WcsReplyProcAmpRange>().property, VideoProcAmp_Brightness);
          } },
        { "GET_CAMCTRL_RANGE", {}, WCS_CMD_GET_CAMCTRL_RANGE, PropertyToMe(CameraControl_Zoom), WCS_REPLY_CAMCTRL_RANGE, 28, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) {
              EXPECT_EQ(d.As<WcsReplyCamCtrlRange>().property, CameraControl_Zoom);
          } },
        { "SET_CAMCTRL", {}, WCS_CMD_SET_CAMCTRL,
          [](ChannelCommandRig& rig) {
              return Bytes(WcsPayloadSetCamCtrl{ CameraControl_Zoom, 3, CameraControl_Flags_Manual, rig.me.hwnd });
          },
          WCS_REPLY_CAMCTRL_SET, 8, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              EXPECT_EQ(d.As<WcsReplyCamCtrlSet>().property, CameraControl_Zoom);
              rig.zoomSet = d.As<WcsReplyCamCtrlSet>().hr;
          } },
        { "GET_CAMCTRL", { "SET_CAMCTRL" }, WCS_CMD_GET_CAMCTRL, PropertyToMe(CameraControl_Zoom), WCS_REPLY_CAMCTRL, 16, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              WcsReplyCamCtrl reply = d.As<WcsReplyCamCtrl>();
              EXPECT_EQ(reply.property, CameraControl_Zoom);
              // The zoom of 3 can be expected only if the camera took it in the row before and can
              // be read now; otherwise the reply need only name the right property.
              if (reply.hr == S_OK && rig.zoomSet == S_OK) {
                  EXPECT_EQ(reply.value, 3);
              }
          } },
        { "SET_MIRROR_IMAGE", {}, WCS_CMD_SET_MIRROR_IMAGE, Fixed({ 1 }), 0, 0, 0, kNoCheck },
        { "GET_MIRROR_IMAGE", { "SET_MIRROR_IMAGE" }, WCS_CMD_GET_MIRROR_IMAGE, ToMe, WCS_REPLY_MIRROR_IMAGE, 1, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) { EXPECT_EQ(d.As<BYTE>(), 1); } },
        { "SET_HORIZONTAL_FLIP", {}, WCS_CMD_SET_HORIZONTAL_FLIP, Fixed({ 0 }), 0, 0, 0, kNoCheck },
        { "GET_HORIZONTAL_FLIP", { "SET_HORIZONTAL_FLIP" }, WCS_CMD_GET_HORIZONTAL_FLIP, ToMe, WCS_REPLY_HORIZONTAL_FLIP, 1, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) { EXPECT_EQ(d.As<BYTE>(), 0); } },
        { "SET_VERTICAL_FLIP", {}, WCS_CMD_SET_VERTICAL_FLIP, Fixed({ 1 }), 0, 0, 0, kNoCheck },
        { "GET_VERTICAL_FLIP", { "SET_VERTICAL_FLIP" }, WCS_CMD_GET_VERTICAL_FLIP, ToMe, WCS_REPLY_VERTICAL_FLIP, 1, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              EXPECT_EQ(d.As<BYTE>(), 1);
              BYTE flip = 0;
              // The flip is read through the interface too, which shows that the command reached
              // the filter's setting and not just the reply.
              rig.f.property->GetVerticalFlip(&flip);
              EXPECT_EQ(flip, 1);
          } },
        { "SET_VERTICAL_FLIP 0", { "SET_VERTICAL_FLIP" }, WCS_CMD_SET_VERTICAL_FLIP, Fixed({ 0 }), 0, 0, 0, kNoCheck },
        { "ADJUST_EXPOSURE", {}, WCS_CMD_ADJUST_EXPOSURE, Fixed({}), 0, 0, 0,
          [](ChannelCommandRig& rig, const ClientCopyData&) {
              long value = 0, flags = 0;
              ASSERT_HRESULT_SUCCEEDED(rig.cameraControl->Get(CameraControl_Exposure, &value, &flags));
              // Only a camera that SetUp found on automatic exposure must have changed to manual;
              // for any other the command has to leave the exposure readable and no more.
              if (rig.exposureFlags == CameraControl_Flags_Auto) {
                  EXPECT_EQ(flags, CameraControl_Flags_Manual) << "an automatic exposure is set by hand";
              }
          } },
        { "RESTORE_EXPOSURE", { "ADJUST_EXPOSURE" }, WCS_CMD_RESTORE_EXPOSURE, Fixed({}), 0, 0, 0,
          [](ChannelCommandRig& rig, const ClientCopyData&) {
              long value = 0, flags = 0;
              ASSERT_HRESULT_SUCCEEDED(rig.cameraControl->Get(CameraControl_Exposure, &value, &flags));
              // ADJUST_EXPOSURE ran first, so equality with the values from SetUp means that value
              // and flags were both put back.
              EXPECT_EQ(value, rig.exposureValue);
              EXPECT_EQ(flags, rig.exposureFlags);
          } },
        { "SET_STANDALONE_APP", {}, WCS_CMD_SET_STANDALONE_APP, Fixed([] {
              WcsPayloadStandAloneApp app;
              memset(&app, 0, sizeof(app));
              wcscpy(app.windowClass, L"VeilcastTableClass");
              wcscpy(app.windowTitle, L"Table title");
              return Bytes(app);
          }()), 0, 0, 0,
          [](ChannelCommandRig&, const ClientCopyData&) {
              // This command has no reply, so its effect is read straight from the registry. The
              // record has 1040 bytes: two strings of 260 characters at two bytes each.
              WcsStandAloneAppRecord stored;
              memset(&stored, 0, sizeof(stored));
              DWORD size = sizeof(stored);
              HKEY key = NULL;
              ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kStandAloneAppKey, 0, KEY_READ, &key), ERROR_SUCCESS);
              EXPECT_EQ(RegQueryValueExW(key, FilterFolder().c_str(), NULL, NULL, reinterpret_cast<BYTE*>(&stored), &size),
                        ERROR_SUCCESS);
              RegCloseKey(key);
              EXPECT_EQ(size, 1040u);
              EXPECT_STREQ(stored.windowClass, L"VeilcastTableClass");
              EXPECT_STREQ(stored.windowTitle, L"Table title");
              // Removes the registration at once; left to the registry member's destructor it
              // would still be there when TearDown stops the filter.
              CCouplingRegistry::Clear();
          } },
        // Image formats of channels 2 and 3.
        { "SET_SNAPSHOT_FORMAT", {}, WCS_CMD_SET_SNAPSHOT_FORMAT, Fixed(Bytes(WcsPayloadSize{ 64, 48 })), 0, 0, 0, kNoCheck },
        { "GET_SNAPSHOT_FORMAT", { "SET_SNAPSHOT_FORMAT" }, WCS_CMD_GET_SNAPSHOT_FORMAT, ToMe, WCS_REPLY_SNAPSHOT_FORMAT, 8, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) {
              EXPECT_EQ(d.As<WcsReplySize>().width, 64);
              EXPECT_EQ(d.As<WcsReplySize>().height, 48);
          } },
        { "SET_OUTPUT_FRAME_FORMAT", {}, WCS_CMD_SET_OUTPUT_FRAME_FORMAT, Fixed(Bytes(WcsPayloadSize{ 160, 120 })), 0, 0, 0,
          kNoCheck },
        { "GET_OUTPUT_FRAME_FORMAT", { "SET_OUTPUT_FRAME_FORMAT" }, WCS_CMD_GET_OUTPUT_FRAME_FORMAT, ToMe,
          WCS_REPLY_OUTPUT_FRAME_FORMAT, 8, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) {
              EXPECT_EQ(d.As<WcsReplySize>().width, 160);
              EXPECT_EQ(d.As<WcsReplySize>().height, 120);
          } },
        { "ENABLE_OUTPUT_FRAME", { "SET_OUTPUT_FRAME_FORMAT" }, WCS_CMD_ENABLE_OUTPUT_FRAME, Fixed({ 1 }), 0, 0, 0,
          [](ChannelCommandRig& rig, const ClientCopyData&) {
              // Success shows on channel 3 itself: a block arrives, and it has the 160 x 120 set
              // by the row carried out before.
              WcsImageBlockHeader header;
              std::vector<BYTE> pixels;
              ASSERT_TRUE(rig.client->ReadImage(3, 5000, &header, &pixels));
              EXPECT_EQ(header.width, 160);
              EXPECT_EQ(header.height, 120);
          } },
        // Free-hand drawing.
        { "ENABLE_FREEHAND", {}, WCS_CMD_ENABLE_FREEHAND, Fixed({ 1 }), 0, 0, 0, kNoCheck },
        { "IS_FREEHAND_ENABLED", { "ENABLE_FREEHAND" }, WCS_CMD_IS_FREEHAND_ENABLED, ToMe, WCS_REPLY_FREEHAND_ENABLED, 1, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) { EXPECT_EQ(d.As<BYTE>(), 1); } },
        { "FREEHAND_CLEAR", { "ENABLE_FREEHAND" }, WCS_CMD_FREEHAND_CLEAR, Fixed({}), 0, 0, 0, kNoCheck },
        { "FREEHAND_GET_CANVAS_SIZE", { "ENABLE_FREEHAND" }, WCS_CMD_FREEHAND_GET_CANVAS_SIZE, ToMe, WCS_REPLY_CANVAS_SIZE, 8, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              // Starts at -1, a size no canvas has, so a getter that wrote nothing could not agree
              // with the reply by chance.
              int w = -1, h = -1;
              rig.f.drawer->GetCanvasSize(&w, &h);
              EXPECT_EQ(d.As<WcsReplySize>().width, w);
              EXPECT_EQ(d.As<WcsReplySize>().height, h);
          } },
        { "FREEHAND_SET_PEN_WIDTH", { "ENABLE_FREEHAND" }, WCS_CMD_FREEHAND_SET_PEN_WIDTH, Fixed(Bytes(WcsPayloadFloat{ 5.0f })),
          0, 0, 0, kNoCheck },
        { "FREEHAND_GET_PEN_WIDTH", { "ENABLE_FREEHAND", "FREEHAND_SET_PEN_WIDTH" }, WCS_CMD_FREEHAND_GET_PEN_WIDTH, ToMe,
          WCS_REPLY_PEN_WIDTH, 4, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              // The expected value is the filter's current one and not the 5.0 that was sent, so
              // the row tests that the two ways of asking agree.
              float w = 0;
              rig.f.drawer->GetPenWidth(&w);
              EXPECT_EQ(d.As<float>(), w);
          } },
        { "FREEHAND_SET_PEN_COLOR", { "ENABLE_FREEHAND" }, WCS_CMD_FREEHAND_SET_PEN_COLOR,
          Fixed(Bytes(WcsPayloadColour{ 0xFF123456 })), 0, 0, 0, kNoCheck },
        { "FREEHAND_GET_PEN_COLOR", { "ENABLE_FREEHAND", "FREEHAND_SET_PEN_COLOR" }, WCS_CMD_FREEHAND_GET_PEN_COLOR, ToMe,
          WCS_REPLY_PEN_COLOR, 4, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              Gdiplus::ARGB colour = 0xFF000000;
              rig.f.drawer->GetPenColor(&colour);
              EXPECT_EQ(d.As<uint32_t>(), colour);
          } },
        { "FREEHAND_SET_ERASER_WIDTH", { "ENABLE_FREEHAND" }, WCS_CMD_FREEHAND_SET_ERASER_WIDTH,
          Fixed(Bytes(WcsPayloadFloat{ 9.0f })), 0, 0, 0, kNoCheck },
        { "FREEHAND_GET_ERASER_WIDTH", { "ENABLE_FREEHAND", "FREEHAND_SET_ERASER_WIDTH" }, WCS_CMD_FREEHAND_GET_ERASER_WIDTH,
          ToMe, WCS_REPLY_ERASER_WIDTH, 4, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              float w = 0;
              rig.f.drawer->GetEraserWidth(&w);
              EXPECT_EQ(d.As<float>(), w);
          } },
        { "FREEHAND_PEN_DOWN", { "ENABLE_FREEHAND" }, WCS_CMD_FREEHAND_PEN_DOWN, Fixed(Bytes(WcsPayloadPoint{ 0.2f, 0.2f })),
          0, 0, 0, kNoCheck },
        { "FREEHAND_MOVE", { "ENABLE_FREEHAND", "FREEHAND_PEN_DOWN" }, WCS_CMD_FREEHAND_MOVE,
          Fixed(Bytes(WcsPayloadPoint{ 0.5f, 0.5f })), 0, 0, 0, kNoCheck },
        { "FREEHAND_PEN_UP", { "ENABLE_FREEHAND", "FREEHAND_PEN_DOWN", "FREEHAND_MOVE" }, WCS_CMD_FREEHAND_PEN_UP,
          Fixed(Bytes(WcsPayloadPoint{ 0.6f, 0.6f })), 0, 0, 0, kNoCheck },
        { "FREEHAND_ERASER_DOWN", { "ENABLE_FREEHAND" }, WCS_CMD_FREEHAND_ERASER_DOWN,
          Fixed(Bytes(WcsPayloadPoint{ 0.2f, 0.2f })), 0, 0, 0, kNoCheck },
        { "FREEHAND_ERASER_UP", { "ENABLE_FREEHAND", "FREEHAND_ERASER_DOWN" }, WCS_CMD_FREEHAND_ERASER_UP,
          Fixed(Bytes(WcsPayloadPoint{ 0.3f, 0.3f })), 0, 0, 0, kNoCheck },
        { "FREEHAND_SET_STAMP_IMAGE", { "ENABLE_FREEHAND" }, WCS_CMD_FREEHAND_SET_STAMP_IMAGE, PathInTemp(L"none.png"),
          0, 0, 0, kNoCheck },
        { "FREEHAND_SET_STAMP_SIZE", { "ENABLE_FREEHAND" }, WCS_CMD_FREEHAND_SET_STAMP_SIZE,
          Fixed(Bytes(WcsPayloadStampSize{ 0.1f, 0.1f })), 0, 0, 0, kNoCheck },
        { "FREEHAND_DRAW_STAMP", { "ENABLE_FREEHAND", "FREEHAND_SET_STAMP_IMAGE", "FREEHAND_SET_STAMP_SIZE" },
          WCS_CMD_FREEHAND_DRAW_STAMP, Fixed(Bytes(WcsPayloadDrawStamp{ 0.5f, 0.5f, 0xFFFF0000 })), 0, 0, 0, kNoCheck },
        { "ENABLE_FREEHAND 0", { "ENABLE_FREEHAND" }, WCS_CMD_ENABLE_FREEHAND, Fixed({ 0 }), 0, 0, 0, kNoCheck },
        // File sharing and picture layout.
        { "ENABLE_FILE_SHARING", {}, WCS_CMD_ENABLE_FILE_SHARING, Fixed({ 1 }), 0, 0, 0, kNoCheck },
        { "IS_FILE_SHARING_ENABLED", { "ENABLE_FILE_SHARING" }, WCS_CMD_IS_FILE_SHARING_ENABLED, ToMe,
          WCS_REPLY_FILE_SHARING_ENABLED, 1, 0,
          [](ChannelCommandRig&, const ClientCopyData& d) { EXPECT_EQ(d.As<BYTE>(), 1); } },
        { "SET_FILE_SHARING_MODE", { "ENABLE_FILE_SHARING" }, WCS_CMD_SET_FILE_SHARING_MODE, Fixed(Bytes(WcsPayloadInt{ 2 })),
          0, 0, 0, kNoCheck },
        { "GET_FILE_SHARING_MODE", { "ENABLE_FILE_SHARING", "SET_FILE_SHARING_MODE" }, WCS_CMD_GET_FILE_SHARING_MODE, ToMe,
          WCS_REPLY_FILE_SHARING_MODE, 4, 0,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              EXPECT_EQ(d.As<int32_t>(), rig.f.effect->GetFileSharingMode());
          } },
        { "SET_FILE_SHARING_IMAGE", { "ENABLE_FILE_SHARING" }, WCS_CMD_SET_FILE_SHARING_IMAGE,
          Fixed(SharingImageRecord(0x26200A, 0x80)), 0, 0, 0, kNoCheck },
        { "SET_FILE_SHARING_IMAGE indexed", { "ENABLE_FILE_SHARING" }, WCS_CMD_SET_FILE_SHARING_IMAGE,
          Fixed(SharingImageRecord(0x30803, 0x10)), 0, 0, 0, kNoCheck },
        { "ENABLE_FILE_SHARING 0", { "ENABLE_FILE_SHARING" }, WCS_CMD_ENABLE_FILE_SHARING, Fixed({ 0 }), 0, 0, 0, kNoCheck },
        { "SET_SHARING_IMAGE_RECT", {}, WCS_CMD_SET_SHARING_IMAGE_RECT, Fixed(Bytes(Rect(0.1f, 0.6f, 0.2f, 0.7f))), 0, 0, 0,
          kNoCheck },
        { "GET_SHARING_IMAGE_RECT", { "SET_SHARING_IMAGE_RECT" }, WCS_CMD_GET_SHARING_IMAGE_RECT, ToMe,
          WCS_REPLY_SHARING_IMAGE_RECT, 16, 0,
          RectAnswers(&IWebCamEffectSetting::GetSharingImageRect) },
        { "SET_SHARING_EXTRA_RECT", {}, WCS_CMD_SET_SHARING_EXTRA_RECT, Fixed(Bytes(Rect(0.2f, 0.7f, 0.1f, 0.6f))), 0, 0, 0,
          kNoCheck },
        { "GET_SHARING_EXTRA_RECT", { "SET_SHARING_EXTRA_RECT" }, WCS_CMD_GET_SHARING_EXTRA_RECT, ToMe,
          WCS_REPLY_SHARING_EXTRA_RECT, 16, 0,
          RectAnswers(&IWebCamEffectSetting::GetSharingExtraRect) },
        { "SET_SHARING_VIDEO_RECT", {}, WCS_CMD_SET_SHARING_VIDEO_RECT, Fixed(Bytes(Rect(0.0f, 0.5f, 0.0f, 0.5f))), 0, 0, 0,
          kNoCheck },
        { "GET_SHARING_VIDEO_RECT", { "SET_SHARING_VIDEO_RECT" }, WCS_CMD_GET_SHARING_VIDEO_RECT, ToMe,
          WCS_REPLY_SHARING_VIDEO_RECT, 16, 0,
          RectAnswers(&IWebCamEffectSetting::GetSharingVideoRect) },
        { "SET_VIDEO_RECT", {}, WCS_CMD_SET_VIDEO_RECT, Fixed(Bytes(Rect(0.0f, 1.0f, 0.0f, 1.0f))), 0, 0, 0, kNoCheck },
        { "GET_VIDEO_RECT", { "SET_VIDEO_RECT" }, WCS_CMD_GET_VIDEO_RECT, ToMe, WCS_REPLY_VIDEO_RECT, 16, 0,
          RectAnswers(&IWebCamEffectSetting::GetVideoRect) },
        // Device choice: it rebuilds the inner graph. Other processes may add and remove test
        // cameras meanwhile; the filter's list changes only when it enumerates again.
        { "SELECT_DEVICE", {}, WCS_CMD_SELECT_DEVICE, [](ChannelCommandRig& rig) { return Bytes(WcsPayloadInt{ rig.other }); },
          0, 0, WCS_MSG_SELECT_DEVICE,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              // The message must carry the chosen index, and the filter must really be on that
              // camera, which is checked by index and by name.
              EXPECT_EQ(d.As<int32_t>(), rig.other);
              int now = -1;
              rig.f.property->GetCurrentDevice(&now);
              EXPECT_EQ(now, rig.other);
              EXPECT_EQ(SelectedDevice(rig.f.veilcast), ChannelCommandRig::OtherName());
          } },
        { "RE_ENUM_DEVICES", { "SELECT_DEVICE" }, WCS_CMD_RE_ENUM_DEVICES, Fixed({}), 0, 0, WCS_MSG_DEVICE_INFO,
          [](ChannelCommandRig& rig, const ClientCopyData& d) {
              // The size is checked before the head is used, since As would fill a short message
              // up with zeros and the counts below would then mean nothing.
              ASSERT_GE(d.data.size(), sizeof(WcsMsgDeviceInfoHead));
              WcsMsgDeviceInfoHead head = d.As<WcsMsgDeviceInfoHead>();
              int count = 0;
              rig.f.property->GetDeviceCount(&count);
              // A message has room for WCS_MAX_MESSAGE_DEVICES records, so a longer device list is
              // cut to that number, and the data size must match the count that was sent.
              EXPECT_EQ(head.count, std::min(count, WCS_MAX_MESSAGE_DEVICES));
              EXPECT_EQ(d.data.size(), sizeof(head) + head.count * sizeof(CaptureDeviceRecord));
              // The selection stays on the same camera; the message names it when it is sent.
              int now = -1;
              rig.f.property->GetCurrentDevice(&now);
              // When the selected camera lies beyond the records that fit, the message says -1, so
              // the index never points outside the list it comes with.
              EXPECT_EQ(head.selectedIndex, now < head.count ? now : -1);
              EXPECT_EQ(SelectedDevice(rig.f.veilcast), ChannelCommandRig::OtherName());
              if (now >= 0 && now < head.count) {
                  CaptureDeviceRecord record;
                  // The records follow the head without a gap: the one at index 2 starts two
                  // record sizes after it. It is copied out because bytes in a vector need not be
                  // aligned for the struct.
                  memcpy(&record, d.data.data() + sizeof(head) + now * sizeof(CaptureDeviceRecord), sizeof(record));
                  EXPECT_EQ(std::wstring(record.friendlyName), ChannelCommandRig::OtherName());
              }
          } },
        { "SNAPSHOT", {}, WCS_CMD_SNAPSHOT,
          [](ChannelCommandRig& rig) {
              WcsPayloadSnapshot p;
              memset(&p, 0, sizeof(p));
              wcscpy(p.path, rig.temp.File(L"flash.jpg").c_str());
              p.flash = 1;
              return Bytes(p);
          },
          0, 0, WCS_MSG_SNAPSHOT_DONE,
          [](ChannelCommandRig& rig, const ClientCopyData&) {
              EXPECT_NE(GetFileAttributesW(rig.temp.File(L"flash.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
          } },
    };
    return rows;
}

const CommandRow* FindRow(const char* name)
{
    for (const CommandRow& row : CommandRows()) {
        if (strcmp(row.name, name) == 0)
            return &row;
    }
    // A misspelt name in an after list ends here; both the cases and CoversEveryCode turn the null
    // into a failure.
    return nullptr;
}

// The row's name as a case name: letters and digits, runs of anything else as one '_'.
std::string CaseName(const ::testing::TestParamInfo<size_t>& info)
{
    std::string name;
    for (const char* c = CommandRows()[info.param].name; *c != 0; ++c) {
        // GoogleTest allows letters, digits and '_' in a case name. "REMOVE_EFFECTS 3..1" becomes
        // "REMOVE_EFFECTS_3_1": the blank gives one '_' and the two dots together another. A
        // leading mark adds nothing, and a closing one is taken off after the loop.
        if (isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

}  // namespace

// Every code of the command table, one case a row, each from a filter of its own.
class ChannelCommand : public ChannelCommandRig, public ::testing::WithParamInterface<size_t>
{
protected:
    // Sends the row's record and waits for its reply or message, or for the answer to a get
    // sent after it (commands are carried out in order), then runs the row's check.
    void CarryOut(const CommandRow& row)
    {
        std::vector<BYTE> payload = row.payload(*this);
        // Holds the row's bytes against the protocol's size for the code before anything is sent.
        // The sharing image has a 16-byte head plus pixels, so for its 80 bytes the sum is 16 +
        // 64.
        ASSERT_EQ(payload.size(), (size_t)WcsCommandPayloadSize(row.code) +
                                      (row.code == WCS_CMD_SET_FILE_SHARING_IMAGE ? payload.size() - 16 : 0));
        // Throws away what earlier rows left with the client, so an old reply cannot be taken for
        // this row's.
        client->Clear();
        std::vector<BYTE> record(sizeof(WcsRecordHead) + payload.size());
        // The record head carries the fixed size of the command, for the sharing image 16 although
        // 64 bytes of pixels follow. That is why the record is put together here: the driver's
        // Send would write the full length into it.
        WcsRecordHead head = { row.code, (uint32_t)WcsCommandPayloadSize(row.code) };
        memcpy(record.data(), &head, sizeof(head));
        if (!payload.empty())
            memcpy(record.data() + sizeof(head), payload.data(), payload.size());
        ASSERT_EQ(client->Call(kPipeSend, record.data(), (uint32_t)record.size(), NULL), (uint32_t)kPipeOk);
        ClientCopyData got;
        if (row.reply != 0) {
            ASSERT_TRUE(client->NextCopyData(kReplyMs, &got));
            EXPECT_EQ(got.code, row.reply);
            EXPECT_EQ(got.data.size(), row.replySize);
        } else if (row.message != 0) {
            bool found = false;
            DWORD start = GetTickCount();
            // Other messages may come first on channel 2, so the loop reads past them until the
            // expected code appears or the time is up.
            while (!found && GetTickCount() - start < kReplyMs) {
                if (!client->NextMessage(kReplyMs, &got))
                    break;
                found = got.code == row.message;
            }
            ASSERT_TRUE(found) << "channel-2 message 0x" << std::hex << row.message;
        } else {
            // Nothing comes back for this kind of row, so a question with a known reply is sent
            // after it. Its answer shows that the row's command is finished and the filter still
            // serves the channel; got then holds the resolution, which the checks of such rows do
            // not look at.
            client->Send(WCS_CMD_GET_RESOLUTION, me);
            ASSERT_TRUE(client->NextCopyData(20000, &got)) << "the filter stopped answering";
        }
        row.check(*this, got);
    }
};

TEST_P(ChannelCommand, CarriedOut)
{
    const CommandRow& row = CommandRows()[GetParam()];
    for (const char* name : row.after) {
        SCOPED_TRACE(std::string("set up by ") + name);
        const CommandRow* before = FindRow(name);
        ASSERT_NE(before, nullptr);
        // A failed ASSERT in CarryOut leaves just that function. This wrapper ends the case as
        // well, so the row under test does not run from a state that was never reached.
        ASSERT_NO_FATAL_FAILURE(CarryOut(*before));
    }
    SCOPED_TRACE(row.name);
    CarryOut(row);
}

// The parameter is the row's index and not the row, so a new row in the table becomes a case
// without a change here.
INSTANTIATE_TEST_SUITE_P(EveryCommandOfTheTable, ChannelCommand, ::testing::Range<size_t>(0, CommandRows().size()),
                         CaseName);

// Every code of the command table has a row, and each row's set-up names rows of the table.
TEST(ChannelCommandTable, CoversEveryCode)
{
    std::set<uint32_t> covered;
    for (const CommandRow& row : CommandRows()) {
        covered.insert(row.code);
        for (const char* name : row.after)
            EXPECT_NE(FindRow(name), nullptr) << row.name << " is set up by " << name;
    }
    // Goes through the whole span of codes and asks the protocol which ones are commands; a
    // negative size means the code is none. A command added to the protocol without a row fails
    // here.
    for (uint32_t code = 0x1000; code < 0x1B00; ++code) {
        if (WcsCommandPayloadSize(code) >= 0) {
            EXPECT_EQ(covered.count(code), 1u) << "code 0x" << std::hex << code;
        }
    }
    // The loop finds commands without a row; the total finds the opposite, a row whose code is not
    // one of the protocol's commands.
    EXPECT_EQ((int)covered.size(), WCS_COMMAND_COUNT);
}

// Stopped in IM mode without a main window: the quit notice goes on channel 2.
TEST_F(ChannelCommandRig, StoppedTheQuitNoticeGoesOnChannelTwo)
{
    // Drops messages from before the stop, so the quit notice found below belongs to it.
    client->Clear();
    f.graph.Stop();
    ClientCopyData quit;
    bool sawQuit = false;
    // Other messages are read past. The loop also ends when none comes within kReplyMs, and
    // sawQuit is then still false.
    while (!sawQuit && client->NextMessage(kReplyMs, &quit))
        sawQuit = quit.code == WCS_MSG_QUIT;
    EXPECT_TRUE(sawQuit);
}

// Channel 3 carries the processed output frame (the camera pattern, alpha 255, bottom row first)
// and channel 2 the snapshot image, both with the specified headers.
TEST(ChannelSteering, ImagesOnChannelsTwoAndThree)
{
    CCouplingRegistry registry;
    CSteeredFilter f;
    ASSERT_HRESULT_SUCCEEDED(f.Create(kRgbCamera));
    ASSERT_HRESULT_SUCCEEDED(f.Start());
    ASSERT_TRUE(f.graph.WaitForFrames(4, 10000));
    CChannelClientProcess client(f.rendezvous);
    ASSERT_TRUE(client.IsOpen());

    // The snapshot image at its default 80 x 60.
    WcsImageBlockHeader header;
    std::vector<BYTE> pixels;
    ASSERT_TRUE(client.ReadImage(2, 5000, &header, &pixels));
    EXPECT_EQ(header.status, WCS_SNAPSHOT_READY);
    EXPECT_EQ(header.code, (uint32_t)WCS_MSG_SNAPSHOT_IMAGE);
    EXPECT_EQ(header.headerSize, 40u);
    EXPECT_EQ(header.formatB, 4u);
    EXPECT_EQ(header.formatC, 3u);
    EXPECT_EQ(header.width, 80);
    EXPECT_EQ(header.height, 60);
    // 80 pixels of four bytes make 320 bytes a row, and 60 rows make 19200 bytes.
    EXPECT_EQ(header.stride, 320);
    EXPECT_EQ(header.imageBytes, 320u * 60u);
    Picture snapshot = FromBlock(header, pixels);
    ASSERT_FALSE(snapshot.Empty());
    // Compared with an all-zero block of the same size, because a header alone could be right over
    // an image that was never drawn.
    std::vector<BYTE> black(pixels.size(), 0);
    EXPECT_NE(pixels, black) << "the snapshot image holds the picture";
    // At the camera's size it is the camera's picture.
    ASSERT_TRUE(client.Send(WCS_CMD_SET_SNAPSHOT_FORMAT, WcsPayloadSize{ 320, 240 }));
    int snapshotsMatched = 0;
    std::string snapshotFailure;
    // The new size takes effect with a later snapshot, so blocks that still have the old width are
    // skipped. Two matching pictures within ten tries are enough.
    for (int i = 0; i < 10 && snapshotsMatched < 2; ++i) {
        Sleep(250);
        if (!client.ReadImage(2, 2000, &header, &pixels) || header.width != 320)
            continue;
        EXPECT_EQ(header.imageBytes, 1280u * 240u);
        TestSupport::CompareResult r = TestSupport::CheckPatternFrame(
            FromBlock(header, pixels), TestPattern::PictureControls(), TestSupport::ToleranceFor(PixelFormat::RGB24));
        if (r.match)
            ++snapshotsMatched;
        else if (snapshotFailure.empty())
            snapshotFailure = r.Describe();
    }
    EXPECT_GE(snapshotsMatched, 2) << snapshotFailure;
    // Back to the default, since a later check expects the last good snapshot to be 80 pixels
    // wide.
    ASSERT_TRUE(client.Send(WCS_CMD_SET_SNAPSHOT_FORMAT, WcsPayloadSize{ 80, 60 }));
    Sleep(300);

    // Output frames are off until enabled; then the camera's size gives an unscaled copy.
    EXPECT_FALSE(client.ReadImage(3, 600, &header, &pixels));
    const WcsPayloadSize size = { 320, 240 };
    // The format is set while output frames are still off, so that each frame read after enabling
    // already has the size the loop asserts.
    ASSERT_TRUE(client.Send(WCS_CMD_SET_OUTPUT_FRAME_FORMAT, size));
    ASSERT_TRUE(client.Send(WCS_CMD_ENABLE_OUTPUT_FRAME, WcsPayloadByte{ 1 }));
    int matched = 0;
    std::string failure;
    for (int i = 0; i < 6 && matched < 3; ++i) {
        ASSERT_TRUE(client.ReadImage(3, 5000, &header, &pixels));
        EXPECT_EQ(header.code, (uint32_t)WCS_MSG_OUTPUT_FRAME);
        EXPECT_EQ(header.headerSize, 40u);
        EXPECT_EQ(header.width, 320);
        EXPECT_EQ(header.height, 240);
        EXPECT_EQ(header.stride, 1280);
        EXPECT_EQ(header.imageBytes, 1280u * 240u);
        bool opaque = false;
        Picture frame = FromBlock(header, pixels, &opaque);
        EXPECT_TRUE(opaque);
        TestSupport::CompareResult r =
            TestSupport::CheckPatternFrame(frame, TestPattern::PictureControls(), TestSupport::ToleranceFor(PixelFormat::RGB24));
        if (r.match)
            ++matched;
        else if (failure.empty())
            failure = r.Describe();
        // Leaves the filter time to publish another frame, so that the next round does not look at
        // the same one again.
        Sleep(120);
    }
    EXPECT_GE(matched, 3) << failure;

    // Another size is scaled; a format that does not fit the view is never published.
    ASSERT_TRUE(client.Send(WCS_CMD_SET_OUTPUT_FRAME_FORMAT, WcsPayloadSize{ 160, 100 }));
    bool scaled = false;
    // The first read comes at once and each later one after 100 ms; the comma expression is there
    // to sleep inside the condition. Frames of the old size may still arrive, so the loop waits
    // for the new width and height.
    for (int i = 0; i < 20 && !scaled; ++i)
        scaled = (i == 0 || (Sleep(100), true)) && client.ReadImage(3, 5000, &header, &pixels) &&
                 header.width == 160 && header.height == 100;
    ASSERT_TRUE(scaled);
    bool opaque = false;
    FromBlock(header, pixels, &opaque);
    EXPECT_TRUE(opaque);
    // At four bytes a pixel, 4000 x 4000 would need 64000000 bytes. The -2000 x -2000 that follows
    // has a positive product, so a limit on the product alone would not notice the negative sides.
    ASSERT_TRUE(client.Send(WCS_CMD_SET_OUTPUT_FRAME_FORMAT, WcsPayloadSize{ 4000, 4000 }));
    ASSERT_TRUE(client.Send(WCS_CMD_SET_SNAPSHOT_FORMAT, WcsPayloadSize{ -2000, -2000 }));
    Sleep(500);
    ASSERT_TRUE(client.ReadImage(3, 1000, &header, &pixels));
    EXPECT_EQ(header.width, 160) << "the last good frame stays";
    ASSERT_TRUE(client.ReadImage(2, 1000, &header, &pixels));
    EXPECT_EQ(header.width, 80);

    // Disabled: channel 3 keeps its last frame and status.
    ASSERT_TRUE(client.Send(WCS_CMD_SET_OUTPUT_FRAME_FORMAT, WcsPayloadSize{ 320, 240 }));
    ASSERT_TRUE(client.Send(WCS_CMD_ENABLE_OUTPUT_FRAME, WcsPayloadByte{ 0 }));
    Sleep(300);
    WcsImageBlockHeader before;
    ASSERT_TRUE(client.ReadImage(3, 1000, &before, &pixels));
    Sleep(500);
    ASSERT_TRUE(client.ReadImage(3, 1000, &header, &pixels));
    // The same frame time after half a second means the block was not written again, although it
    // can still be read.
    EXPECT_EQ(header.frameTime, before.frameTime);
    f.graph.Stop();
    EXPECT_TRUE(f.Close());
}

// ISetWebCameraProperty lists the test cameras with their sizes and switches device and size
// on a running filter; SelectDevice tells the main program on channel 2.
TEST(ChannelSteering, DeviceListAndSwitchOnARunningFilter)
{
    CCouplingRegistry registry;
    CSteeredFilter f;
    ASSERT_HRESULT_SUCCEEDED(f.Create(kRgbCamera));
    int count = 0;
    ASSERT_HRESULT_SUCCEEDED(f.property->GetDeviceCount(&count));
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) {
        WCHAR name[256] = L"", path[260] = L"";
        ASSERT_HRESULT_SUCCEEDED(f.property->GetDeviceNameAndPath(i, name, path));
        EXPECT_NE(path[0], 0);
        names.push_back(name);
    }
    // Filled with a known text to show that a refused index leaves the caller's buffer alone. -1
    // and count are the nearest indexes outside the list at either end.
    WCHAR untouched[256] = L"untouched";
    EXPECT_EQ(f.property->GetDeviceName(-1, untouched), E_FAIL);
    EXPECT_EQ(f.property->GetDeviceName(count, untouched), E_FAIL);
    EXPECT_STREQ(untouched, L"untouched");

    // Each built-in camera is listed, and once selected the output pin offers its sizes.
    CComPtr<IPin> pin;
    {
        // The enumerator goes at the end of this block, while the pin is kept. The same pin object
        // is asked for its sizes after each change of camera.
        CComPtr<IEnumPins> pins;
        ASSERT_HRESULT_SUCCEEDED(f.veilcast->EnumPins(&pins));
        ASSERT_EQ(pins->Next(1, &pin, NULL), S_OK);
    }
    for (const TestCamera::DeviceSpec& spec : TestCamera::BuiltInDevices()) {
        auto at = std::find(names.begin(), names.end(), spec.FriendlyName());
        ASSERT_NE(at, names.end()) << Narrow(spec.FriendlyName());
        int index = (int)(at - names.begin());
        ASSERT_HRESULT_SUCCEEDED(f.property->SelectVideoDevice(index)) << Narrow(spec.FriendlyName());
        int current = -1;
        f.property->GetCurrentDevice(&current);
        EXPECT_EQ(current, index);
        CComPtr<IAMStreamConfig> config;
        ASSERT_HRESULT_SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)));
        int caps = 0, capsSize = 0;
        ASSERT_HRESULT_SUCCEEDED(config->GetNumberOfCapabilities(&caps, &capsSize));
        std::set<std::pair<int, int>> offered;
        for (int i = 0; i < caps; ++i) {
            AM_MEDIA_TYPE* mt = NULL;
            VIDEO_STREAM_CONFIG_CAPS vscc;
            if (config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&vscc)) == S_OK && mt != NULL) {
                // The format block may be read as a VIDEOINFOHEADER only if the type says so and
                // the block exists. Heights are stored without their sign to match the sizes in
                // the camera's list.
                if (mt->formattype == FORMAT_VideoInfo && mt->pbFormat != NULL) {
                    const VIDEOINFOHEADER* info = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
                    offered.insert({ info->bmiHeader.biWidth, abs(info->bmiHeader.biHeight) });
                }
                // GetStreamCaps allocates the type for the caller, so it is freed in each round
                // whether or not it was used.
                DeleteMediaType(mt);
            }
        }
        for (const TestCamera::CaptureCap& cap : spec.caps) {
            // Larger sizes are not asserted, because this test does not switch high resolution on.
            if (cap.width <= 640 && cap.height <= 480) {
                EXPECT_EQ(offered.count({ cap.width, cap.height }), 1u)
                    << Narrow(spec.FriendlyName()) << " " << cap.width << "x" << cap.height;
            }
        }
    }
    // The same index again, already open: nothing changes.
    int current = -1;
    f.property->GetCurrentDevice(&current);
    EXPECT_EQ(f.property->SelectVideoDevice(current), S_OK);
    EXPECT_EQ(f.property->SelectVideoDevice(count), E_FAIL);

    // Running at 640 x 480, switched to every other camera in turn: the picture keeps coming at
    // that size from the new camera, and the main program hears of each selection.
    auto rgb = std::find(names.begin(), names.end(), std::wstring(kRgbCamera));
    // The loop above ended on the last built-in camera, so the RGB one is chosen again before the
    // start.
    ASSERT_HRESULT_SUCCEEDED(f.property->SelectVideoDevice((int)(rgb - names.begin())));
    ASSERT_HRESULT_SUCCEEDED(f.Start(640, 480));
    ASSERT_TRUE(f.graph.WaitForFrames(4, 10000));
    CChannelClientProcess client(f.rendezvous);
    ASSERT_TRUE(client.IsOpen());
    for (const wchar_t* device : { L"Valdrex Test Camera YUY2", L"Valdrex Test Camera MJPG", L"Valdrex Test Camera" }) {
        SCOPED_TRACE(Narrow(device));
        int index = (int)(std::find(names.begin(), names.end(), std::wstring(device)) - names.begin());
        ASSERT_LT(index, count);
        // Cleared before each selection, so that the next message read is the notice of this one.
        client.Clear();
        ASSERT_HRESULT_SUCCEEDED(f.property->SelectDevice(index));
        ClientCopyData notice;
        ASSERT_TRUE(client.NextMessage(kReplyMs, &notice));
        EXPECT_EQ(notice.code, (uint32_t)WCS_MSG_SELECT_DEVICE);
        EXPECT_EQ(notice.As<int32_t>(), index);
        EXPECT_EQ(SelectedDevice(f.veilcast), device);
        // Frames from the camera before are dropped, otherwise they could satisfy the wait and the
        // picture check below.
        f.graph.ClearFrames();
        ASSERT_TRUE(f.graph.WaitForFrames(4, 10000));
        std::string failure;
        // The MJPG tolerance is used for all three cameras, whatever format each delivers, and one
        // matching frame at 640 x 480 is enough.
        EXPECT_GE(CheckFrames(f.graph, PixelFormat::MJPG, TestPattern::PictureControls(), &failure, 640, 480), 1)
            << failure;
    }
    // A failed selection is told as -1.
    client.Clear();
    EXPECT_EQ(f.property->SelectDevice(count + 3), E_FAIL);
    ClientCopyData notice;
    ASSERT_TRUE(client.NextMessage(kReplyMs, &notice));
    EXPECT_EQ(notice.As<int32_t>(), -1);
    f.graph.Stop();
    // On a stopped graph a selection that succeeds is told as -1 as well.
    client.Clear();
    // The call succeeds and the camera does change, yet the notice says -1: the index is sent only
    // while the graph is active. A client must not read -1 as a failed selection alone.
    EXPECT_HRESULT_SUCCEEDED(f.property->SelectDevice((int)(rgb - names.begin())));
    ASSERT_TRUE(client.NextMessage(kReplyMs, &notice));
    EXPECT_EQ(notice.As<int32_t>(), -1);
    // The pin is a reference into the filter that the test took for itself, so it goes before
    // Close checks for the last one.
    pin.Release();
    EXPECT_TRUE(f.Close());
}

// Two messengers' filters at once get their own names and files and are steered apart; a filter
// that goes away removes its objects and its file.
TEST(ChannelSteering, TwoInstancesAreSteeredApart)
{
    CCouplingRegistry registry;
    CSteeredFilter a, b;
    ASSERT_HRESULT_SUCCEEDED(a.Create(kRgbCamera));
    ASSERT_HRESULT_SUCCEEDED(b.Create(L"Valdrex Test Camera YUY2"));
    EXPECT_NE(a.rendezvous, b.rendezvous);
    CChannelClientProcess clientA(a.rendezvous);
    CChannelClientProcess clientB(b.rendezvous);
    ASSERT_TRUE(clientA.IsOpen());
    ASSERT_TRUE(clientB.IsOpen());

    // Each filter gets a different setting, and both settings are then read from both filters. A
    // command that reached the wrong instance would show as a snapshot width of 32 on the first or
    // a mirrored second.
    ASSERT_TRUE(clientA.Send(WCS_CMD_SET_MIRROR_IMAGE, WcsPayloadByte{ 1 }));
    ASSERT_TRUE(clientB.Send(WCS_CMD_SET_SNAPSHOT_FORMAT, WcsPayloadSize{ 32, 24 }));
    ASSERT_TRUE(clientA.Send(WCS_CMD_GET_SNAPSHOT_FORMAT, WcsPayloadHwnd{ clientA.Window() }));
    ASSERT_TRUE(clientB.Send(WCS_CMD_GET_SNAPSHOT_FORMAT, WcsPayloadHwnd{ clientB.Window() }));
    ClientCopyData replyA, replyB;
    ASSERT_TRUE(clientA.NextCopyData(kReplyMs, &replyA));
    ASSERT_TRUE(clientB.NextCopyData(kReplyMs, &replyB));
    EXPECT_EQ(replyA.As<WcsReplySize>().width, 80);
    EXPECT_EQ(replyB.As<WcsReplySize>().width, 32);
    // Each variable starts with the opposite of the expected value, so a getter that writes
    // nothing fails the check.
    BYTE mirrorA = 0, mirrorB = 1;
    a.property->GetMirrorImage(&mirrorA);
    b.property->GetMirrorImage(&mirrorB);
    EXPECT_EQ(mirrorA, 1);
    EXPECT_EQ(mirrorB, 0);

    // The first instance goes away: its file and channel objects go with it.
    ChannelInfoFixed fixed;
    {
        HANDLE file = CreateFileW(a.rendezvous.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                                  OPEN_EXISTING, 0, NULL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD read = 0;
        ReadFile(file, &fixed, sizeof(fixed), &read, NULL);
        CloseHandle(file);
        fixed.names.wszReadMutexName[19] = 0;
    }
    EXPECT_TRUE(a.Close());
    EXPECT_EQ(GetFileAttributesW(a.rendezvous.c_str()), INVALID_FILE_ATTRIBUTES);
    // The client still holds its handles; once it lets go the names are free.
    EXPECT_FALSE(clientA.Send(WCS_CMD_GET_RESOLUTION, WcsPayloadHwnd{ clientA.Window() }))
        << "a client whose filter has gone ends its wait";
    // Asked after the first filter has gone, which shows that its clean-up took nothing away from
    // the second.
    ASSERT_TRUE(clientB.Send(WCS_CMD_GET_RESOLUTION, WcsPayloadHwnd{ clientB.Window() }));
    ASSERT_TRUE(clientB.NextCopyData(kReplyMs, &replyB));
    EXPECT_EQ(replyB.code, (uint32_t)WCS_REPLY_RESOLUTION);
    EXPECT_TRUE(b.Close());
}

// A peer that sends nonsense never brings the host down: 10,000 records with random codes,
// sizes and payloads, then a good command is still answered.
TEST(ChannelSteering, FuzzedRecordsNeverCrashTheHost)
{
    CCouplingRegistry registry;
    CSteeredFilter f;
    ASSERT_HRESULT_SUCCEEDED(f.Create(kRgbCamera));
    ASSERT_HRESULT_SUCCEEDED(f.Start());
    ASSERT_TRUE(f.graph.WaitForFrames(2, 10000));
    CChannelClientProcess client(f.rendezvous);
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(client.Send(WCS_CMD_ENABLE_OUTPUT_FRAME, WcsPayloadByte{ 1 }));

    uint32_t args[2] = { 0x1234567u, 10000 };
    std::vector<BYTE> answer;
    // The second argument is the number of records to send. Two words come back and both must
    // equal it; the fuzzing itself runs inside the client, so this is one call on the pipe.
    ASSERT_EQ(client.Call(kPipeFuzz, args, sizeof(args), &answer), (uint32_t)kPipeOk);
    ASSERT_EQ(answer.size(), 8u);
    uint32_t result[2];
    memcpy(result, answer.data(), 8);
    EXPECT_EQ(result[0], 10000u);
    EXPECT_EQ(result[1], 10000u) << "every record is acknowledged";

    // A peer that died holding channel 1's mutex does not stop the filter either.
    ChannelInfoFixed fixed;
    // The mutex and event names are known only from the rendezvous file, so they are read from
    // there as a client would.
    HANDLE file = CreateFileW(f.rendezvous.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD read = 0;
    ReadFile(file, &fixed, sizeof(fixed), &read, NULL);
    CloseHandle(file);
    HANDLE dying = CreateThread(NULL, 0, &DieHoldingChannelOne, &fixed.names, 0, NULL);
    // A mutex is abandoned when its owning thread ends, so the test waits for that before it sends
    // anything. The thread also reads fixed, which lies on this stack.
    WaitForSingleObject(dying, 5000);
    CloseHandle(dying);

    client.Clear();
    // The writer of this record is the next to take channel 1's mutex. An abandoned mutex still
    // passes to its waiter, and both the set and the get must go through as usual.
    ASSERT_TRUE(client.Send(WCS_CMD_SET_SNAPSHOT_FORMAT, WcsPayloadSize{ 80, 60 }));
    ASSERT_TRUE(client.Send(WCS_CMD_GET_SNAPSHOT_FORMAT, WcsPayloadHwnd{ client.Window() }));
    ClientCopyData reply;
    ASSERT_TRUE(client.NextCopyData(kReplyMs, &reply));
    EXPECT_EQ(reply.code, (uint32_t)WCS_REPLY_SNAPSHOT_FORMAT);
    EXPECT_EQ(reply.As<WcsReplySize>().width, 80);
    // The target is relative to the frames already counted, so two new ones have to arrive after
    // the abuse above.
    EXPECT_TRUE(f.graph.WaitForFrames(f.graph.FrameCount() + 2, 5000)) << "the host still streams";
    f.graph.Stop();
    EXPECT_TRUE(f.Close());
}

// With the main program's window registered: one CHANGETOIMMODE at the start, one QUITMSG at the
// stop, nothing launched; a refusal fails the start.
TEST(ChannelCoupling, NoticesToTheMainWindow)
{
    CCoupledFilter coupled(L"VeilcastCoupling");
    CChannelClientProcess& mainWindow = coupled.mainWindow;
    CSteeredFilter& f = coupled.f;
    ASSERT_TRUE(mainWindow.Ready());
    ASSERT_HRESULT_SUCCEEDED(coupled.Build());
    ASSERT_HRESULT_SUCCEEDED(f.graph.Pause());
    ASSERT_HRESULT_SUCCEEDED(f.graph.Run());
    ASSERT_TRUE(f.graph.WaitForFrames(2, 10000));

    ClientCopyData notice;
    ASSERT_TRUE(mainWindow.NextCopyData(kReplyMs, &notice));
    EXPECT_EQ(notice.code, (uint32_t)CHANGETOIMMODE);
    ASSERT_EQ(notice.data.size(), sizeof(WcsNotifyRecord));
    WcsNotifyRecord record = notice.As<WcsNotifyRecord>();
    EXPECT_STREQ(record.rendezvousPath, f.rendezvous.c_str());
    // Compares the first 11 characters, the length of the fixed part; what follows tells the
    // instances apart.
    EXPECT_EQ(std::wstring(record.instanceName).compare(0, 11, L"ZVWebCamera"), 0);
    // The main program opens the channels from the notice.
    ASSERT_TRUE(mainWindow.Open(record.rendezvousPath));
    // The client was started without a rendezvous path, so an answer here proves that the path in
    // the notice was enough to open the channels.
    ASSERT_TRUE(mainWindow.Send(WCS_CMD_GET_RESOLUTION, WcsPayloadHwnd{ mainWindow.Window() }));
    ClientCopyData reply;
    ASSERT_TRUE(mainWindow.NextCopyData(kReplyMs, &reply));
    EXPECT_EQ(reply.code, (uint32_t)WCS_REPLY_RESOLUTION);

    f.graph.Stop();
    ASSERT_TRUE(mainWindow.NextCopyData(kReplyMs, &notice));
    // The next message after the first notice has to be the quit one. A second CHANGETOIMMODE, for
    // instance one for Pause and another for Run, would turn up here instead.
    EXPECT_EQ(notice.code, (uint32_t)QUITMSG);
    EXPECT_STREQ(notice.As<WcsNotifyRecord>().instanceName, record.instanceName);
    EXPECT_FALSE(mainWindow.NextCopyData(500, &notice)) << "one notice each";

    // A main program that refuses (bound to another instance) fails the start.
    mainWindow.SetAnswer(0);
    EXPECT_EQ(f.veilcast->Pause(), E_FAIL);
    // Takes the filter back to the stopped state after the failed Pause, before it is closed.
    f.veilcast->Stop();

    // Nothing was launched while the window was there.
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The log may exist from other tests or not at all, so the check is not for an empty file but
    // for the absence of this filter's own rendezvous path.
    std::wstring log = std::wstring(temp) + kLaunchLogName;
    HANDLE file = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        std::string text(GetFileSize(file, NULL), '\0');
        DWORD read = 0;
        ReadFile(file, &text[0], (DWORD)text.size(), &read, NULL);
        CloseHandle(file);
        EXPECT_EQ(text.find(Narrow(f.rendezvous)), std::string::npos);
    }
    EXPECT_TRUE(f.Close());
}

// Without the main program's window the filter starts the main program with the rendezvous
// path and instance name on its command line, quoted so that a temp folder with a blank survives.
TEST(ChannelCoupling, LaunchWithABlankInTheTempFolder)
{
    CCouplingRegistry registry;
    CCouplingRegistry::UseLaunchRecorder();
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring blank = std::wstring(temp) + L"veilcast launch " + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(blank.c_str(), NULL);
    WCHAR oldTmp[MAX_PATH] = L"", oldTemp[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", oldTemp, MAX_PATH);
    // GetTempPathW looks at TMP first and then at TEMP, so both are set. It must happen before
    // Create, because the filter's file, the listing of rendezvous files and the recorder's log
    // all have to use this folder.
    SetEnvironmentVariableW(L"TMP", blank.c_str());
    SetEnvironmentVariableW(L"TEMP", blank.c_str());
    std::wstring log = blank + kLaunchLogName;

    {
        CSteeredFilter f;
        HRESULT created = f.Create(kRgbCamera);
        // The recorder, started by the filter, inherits the folder from this process.
        HRESULT started = SUCCEEDED(created) ? f.Start() : created;
        std::string text;
        DWORD start = GetTickCount();
        // The recorder is another process, so the log may not exist yet or may still be empty. An
        // empty text counts as not there and is tried again for up to 15 s.
        while (text.empty() && GetTickCount() - start < 15000) {
            HANDLE file = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                      0, NULL);
            if (file != INVALID_HANDLE_VALUE) {
                text.assign(GetFileSize(file, NULL), '\0');
                DWORD read = 0;
                ReadFile(file, &text[0], (DWORD)text.size(), &read, NULL);
                CloseHandle(file);
            }
            if (text.empty())
                Sleep(100);
        }
        f.graph.Stop();
        EXPECT_HRESULT_SUCCEEDED(created);
        EXPECT_HRESULT_SUCCEEDED(started);
        EXPECT_NE(f.rendezvous.find(L' '), std::wstring::npos);
        // One launch: "<parsed path>\t<command line>\n".
        ASSERT_FALSE(text.empty()) << "the main program was not started";
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
        size_t tab = text.find('\t');
        ASSERT_NE(tab, std::string::npos);
        // The part before the tab is the path as the recorder parsed it from its arguments.
        // Without the quotes it would end at the first blank of the folder name.
        EXPECT_EQ(text.substr(0, tab), Narrow(f.rendezvous)) << "the whole path, blank included";
        std::string line = text.substr(tab + 1);
        EXPECT_NE(line.find("/p \"" + Narrow(f.rendezvous) + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(" /i \"ZVWebCamera"), std::string::npos) << line;
        EXPECT_TRUE(f.Close());
    }
    // NULL removes a variable, so one that was not set before the test is taken away again and not
    // left as an empty string.
    SetEnvironmentVariableW(L"TMP", oldTmp[0] ? oldTmp : NULL);
    SetEnvironmentVariableW(L"TEMP", oldTemp[0] ? oldTemp : NULL);
    DeleteFileW(log.c_str());
    // RemoveDirectoryW works only on an empty folder, so the log is deleted first, and the filter,
    // with its rendezvous file, has gone at the end of the block above.
    RemoveDirectoryW(blank.c_str());
}

// Outside IM mode neither image block is written while channel-2 messages still are; StopIPC
// ends the server, removes the rendezvous file and answers S_OK again the second time.
TEST(ChannelSteering, ImModeOffAndStopIpc)
{
    CCouplingRegistry registry;
    CSteeredFilter f;
    // Outside IM mode from the start: the image threads never write.
    ASSERT_HRESULT_SUCCEEDED(f.Create(kRgbCamera, FALSE));
    ASSERT_HRESULT_SUCCEEDED(f.Start());
    ASSERT_TRUE(f.graph.WaitForFrames(2, 10000));
    CChannelClientProcess client(f.rendezvous);
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(client.Send(WCS_CMD_ENABLE_OUTPUT_FRAME, WcsPayloadByte{ 1 }));
    WcsImageBlockHeader header;
    std::vector<BYTE> pixels;
    // Both reads are meant to run into their time limit. Output frames were enabled just before,
    // so it is IM mode, not the switch, that keeps channel 3 silent.
    EXPECT_FALSE(client.ReadImage(2, 700, &header, &pixels));
    EXPECT_FALSE(client.ReadImage(3, 300, &header, &pixels));
    int current = -1;
    f.property->GetCurrentDevice(&current);
    client.Clear();
    // Selecting the camera that is already open changes nothing in the picture but still sends the
    // notice, which makes it a simple way to produce a channel-2 message.
    ASSERT_HRESULT_SUCCEEDED(f.property->SelectDevice(current));
    ClientCopyData notice;
    ASSERT_TRUE(client.NextMessage(kReplyMs, &notice));
    EXPECT_EQ(notice.code, (uint32_t)WCS_MSG_SELECT_DEVICE);
    EXPECT_EQ(notice.As<int32_t>(), current);

    EXPECT_EQ(f.property->StopIPC(), S_OK);
    EXPECT_EQ(GetFileAttributesW(f.rendezvous.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(f.property->StopIPC(), S_OK);
    EXPECT_FALSE(client.Send(WCS_CMD_GET_RESOLUTION, WcsPayloadHwnd{ client.Window() }))
        << "no command thread answers after the stop";
    // The filter goes on as a video source.
    f.graph.ClearFrames();
    EXPECT_TRUE(f.graph.WaitForFrames(2, 5000));
    f.graph.Stop();
    EXPECT_TRUE(f.Close());
}

// The main program's registration: class and title of at most 259 characters, a missing title
// stored as empty.
TEST(ChannelCoupling, RegistrationLimits)
{
    CCouplingRegistry registry;
    CSteeredFilter f;
    ASSERT_HRESULT_SUCCEEDED(f.Create(kRgbCamera));
    auto stored = [](WcsStandAloneAppRecord* record) {
        // Filled with 0x55 so that the zero bytes counted at the end can only have come from the
        // registry. The stored value must have exactly the record's size, otherwise the lambda
        // answers false.
        memset(record, 0x55, sizeof(*record));
        DWORD size = sizeof(*record);
        HKEY key = NULL;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kStandAloneAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        bool ok = RegQueryValueExW(key, FilterFolder().c_str(), NULL, NULL, reinterpret_cast<BYTE*>(record), &size) ==
                      ERROR_SUCCESS &&
                  size == sizeof(*record);
        RegCloseKey(key);
        return ok;
    };
    // Each field has 260 characters including the terminator, so 259 is the longest text that fits
    // and 260 the first that does not.
    std::wstring longest(259, L'C');
    std::wstring tooLong(260, L'C');
    WcsStandAloneAppRecord record;
    EXPECT_EQ(f.property->SetStandAloneApp(tooLong.c_str(), L""), E_INVALIDARG);
    // The registry member cleared the value at the start, so a missing record means that the
    // refused call stored nothing.
    EXPECT_FALSE(stored(&record)) << "nothing written";
    EXPECT_EQ(f.property->SetStandAloneApp(L"VIDEOEFFECT", tooLong.c_str()), E_INVALIDARG);
    EXPECT_EQ(f.property->SetStandAloneApp(NULL, L""), E_INVALIDARG);
    EXPECT_FALSE(stored(&record));
    EXPECT_EQ(f.property->SetStandAloneApp(longest.c_str(), longest.c_str()), S_OK);
    ASSERT_TRUE(stored(&record));
    EXPECT_EQ(std::wstring(record.windowClass), longest);
    EXPECT_EQ(std::wstring(record.windowTitle), longest);
    // A missing title is accepted while a missing class is refused above. This also writes over
    // the two longest strings, so leftovers of them would show in the count of zeros below.
    EXPECT_EQ(f.property->SetStandAloneApp(L"VIDEOEFFECT", NULL), S_OK);
    ASSERT_TRUE(stored(&record));
    EXPECT_STREQ(record.windowClass, L"VIDEOEFFECT");
    EXPECT_STREQ(record.windowTitle, L"");
    // The bytes after each terminator are zero.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
    // "VIDEOEFFECT" has 11 characters and a terminator, 24 bytes in all, so bytes 24 to 519 of the
    // class must be zero, 496 of them. The title takes the 520 bytes after that and is empty.
    EXPECT_EQ(std::count(bytes + 24, bytes + 520, 0), 520 - 24);
    EXPECT_EQ(std::count(bytes + 520, bytes + 1040, 0), 520);
    EXPECT_TRUE(f.Close());
}

// The second messenger of TwoMessengerProcesses: this test exe started again on this case alone.
// It runs a filter on a camera, writes the filter's rendezvous path into the file the first one
// named, and stops when the first one sets the named event.
TEST(ChannelMessenger, DISABLED_HostOneFilter)
{
    WCHAR out[MAX_PATH] = L"", quit[MAX_PATH] = L"";
    if (!GetEnvironmentVariableW(L"VEILCAST_MESSENGER_OUT", out, MAX_PATH) ||
        !GetEnvironmentVariableW(L"VEILCAST_MESSENGER_QUIT", quit, MAX_PATH))
        GTEST_SKIP() << "started by ChannelSteering.TwoMessengerProcesses only";
    // Opened before the filter is made: if the first messenger is not there to give the signal,
    // the case fails at once and does not hold a camera.
    HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, quit);
    ASSERT_NE(stop, (HANDLE)NULL);
    {
        CSteeredFilter f;
        ASSERT_HRESULT_SUCCEEDED(f.Create(L"Valdrex Test Camera YUY2"));
        ASSERT_HRESULT_SUCCEEDED(f.Start());
        ASSERT_TRUE(f.graph.WaitForFrames(2, 10000));
        // Written under another name and renamed when complete, so the first messenger, which
        // polls for the final name, cannot read half a path.
        std::wstring temp = std::wstring(out) + L".part";
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // The text is written without a terminator; the reader supplies one by leaving the end of
        // its zeroed buffer free.
        WriteFile(file, f.rendezvous.c_str(), (DWORD)(f.rendezvous.size() * sizeof(WCHAR)), &written, NULL);
        CloseHandle(file);
        MoveFileW(temp.c_str(), out);
        // The limit of 60 s lets this process end by itself if the first messenger stops before it
        // sets the event.
        WaitForSingleObject(stop, 60000);
        f.graph.Stop();
        EXPECT_TRUE(f.Close());
    }
    CloseHandle(stop);
}

// Two messenger processes at once: two instances with their own rendezvous files and channel
// names, each steered by its own client; the one that ends takes its objects and file with it.
TEST(ChannelSteering, TwoMessengerProcesses)
{
    CCouplingRegistry registry;
    CSteeredFilter a;
    ASSERT_HRESULT_SUCCEEDED(a.Create(kRgbCamera));
    ASSERT_HRESULT_SUCCEEDED(a.Start());
    ASSERT_TRUE(a.graph.WaitForFrames(2, 10000));

    CTempFolder temp;
    std::wstring out = temp.File(L"messenger.txt");
    WCHAR quitName[64];
    _snwprintf(quitName, 64, L"VeilcastMessengerQuit-%lu", GetCurrentProcessId());
    // Created before the second process starts, as that one only opens it. It is a manual-reset
    // event that starts unset and stays set once signalled.
    HANDLE quit = CreateEventW(NULL, TRUE, FALSE, quitName);
    ASSERT_NE(quit, (HANDLE)NULL);
    // The child receives a copy of the environment when it is created, so the variables are needed
    // just around CreateProcessW and are removed right after it, before any check can leave the
    // function.
    SetEnvironmentVariableW(L"VEILCAST_MESSENGER_OUT", out.c_str());
    SetEnvironmentVariableW(L"VEILCAST_MESSENGER_QUIT", quitName);
    WCHAR self[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) +
                        L"\" --gtest_filter=ChannelMessenger.DISABLED_HostOneFilter --gtest_also_run_disabled_tests";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION messenger = {};
    BOOL started = CreateProcessW(self, &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &messenger);
    SetEnvironmentVariableW(L"VEILCAST_MESSENGER_OUT", NULL);
    SetEnvironmentVariableW(L"VEILCAST_MESSENGER_QUIT", NULL);
    ASSERT_TRUE(started);
    CloseHandle(messenger.hThread);

    std::wstring other;
    DWORD start = GetTickCount();
    // Ends when a path has been read, after 30 s, or when the messenger has exited. The 100 ms
    // wait on the process is also the pause between the tries.
    while (other.empty() && GetTickCount() - start < 30000 && WaitForSingleObject(messenger.hProcess, 100) == WAIT_TIMEOUT) {
        HANDLE file = CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        WCHAR text[MAX_PATH] = L"";
        DWORD read = 0;
        // One character less than the buffer is read, so the zero at the end stays and the text is
        // terminated.
        ReadFile(file, text, sizeof(text) - sizeof(WCHAR), &read, NULL);
        CloseHandle(file);
        other = text;
    }
    ASSERT_FALSE(other.empty()) << "the second messenger did not start its filter";
    EXPECT_NE(other, a.rendezvous);
    ChannelInfoFixed infoA, infoB;
    // The names are copied while both files exist; the second file goes with its process, and the
    // name of its mutex is still needed at the end.
    for (auto pair : { std::make_pair(&a.rendezvous, &infoA), std::make_pair(&other, &infoB) }) {
        HANDLE file = CreateFileW(pair.first->c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD read = 0;
        ReadFile(file, pair.second, sizeof(*pair.second), &read, NULL);
        CloseHandle(file);
        pair.second->names.wszWriteMutexName[19] = 0;
    }
    EXPECT_STRNE(infoA.names.wszWriteMutexName, infoB.names.wszWriteMutexName);

    {
        CChannelClientProcess clientA(a.rendezvous);
        CChannelClientProcess clientB(other);
        ASSERT_TRUE(clientA.IsOpen());
        ASSERT_TRUE(clientB.IsOpen());
        // The two filters are given opposite values, so a reply from the wrong one cannot look
        // right.
        ASSERT_TRUE(clientA.Send(WCS_CMD_SET_MIRROR_IMAGE, WcsPayloadByte{ 1 }));
        ASSERT_TRUE(clientB.Send(WCS_CMD_SET_MIRROR_IMAGE, WcsPayloadByte{ 0 }));
        ASSERT_TRUE(clientA.Send(WCS_CMD_GET_MIRROR_IMAGE, WcsPayloadHwnd{ clientA.Window() }));
        ASSERT_TRUE(clientB.Send(WCS_CMD_GET_MIRROR_IMAGE, WcsPayloadHwnd{ clientB.Window() }));
        ClientCopyData replyA, replyB;
        ASSERT_TRUE(clientA.NextCopyData(kReplyMs, &replyA));
        ASSERT_TRUE(clientB.NextCopyData(kReplyMs, &replyB));
        EXPECT_EQ(replyA.As<BYTE>(), 1);
        EXPECT_EQ(replyB.As<BYTE>(), 0);
        BYTE mirror = 0;
        a.property->GetMirrorImage(&mirror);
        EXPECT_EQ(mirror, 1);
        // The second messenger ends; its filter stops and goes.
        SetEvent(quit);
        // The second messenger closes its filter before it exits, so once the process has ended
        // its rendezvous file must be gone and a command sent to it must fail.
        EXPECT_EQ(WaitForSingleObject(messenger.hProcess, 20000), WAIT_OBJECT_0);
        EXPECT_EQ(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(clientB.Send(WCS_CMD_GET_RESOLUTION, WcsPayloadHwnd{ clientB.Window() }));
        // The first one is still served.
        ASSERT_TRUE(clientA.Send(WCS_CMD_GET_RESOLUTION, WcsPayloadHwnd{ clientA.Window() }));
        ASSERT_TRUE(clientA.NextCopyData(kReplyMs, &replyA));
        EXPECT_EQ(replyA.code, (uint32_t)WCS_REPLY_RESOLUTION);
    }
    // With both clients gone, nothing of the second instance is left.
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, infoB.names.wszWriteMutexName), (HANDLE)NULL);
    // Starts at 1 so that a failed query cannot pass for success. The exit code is 0 when the
    // checks inside the second messenger passed, which brings their result into this test.
    DWORD code = 1;
    GetExitCodeProcess(messenger.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(messenger.hProcess);
    CloseHandle(quit);
    a.graph.Stop();
    EXPECT_TRUE(a.Close());
}

// A main program that hangs does not hold the messenger's start for ever: the notice gives up
// after its bounded wait and the start fails as for a refusal.
TEST(ChannelCoupling, HungMainWindowDoesNotHoldTheStart)
{
    CCoupledFilter coupled(L"VeilcastHung");
    CChannelClientProcess& mainWindow = coupled.mainWindow;
    CSteeredFilter& f = coupled.f;
    ASSERT_TRUE(mainWindow.Ready());
    ASSERT_HRESULT_SUCCEEDED(coupled.Build());
    // The window stays hung for 8 s and Pause has to return in less than 7.5 s. The filter
    // therefore has to give up by itself; an answer that came after the window woke would be too
    // late.
    uint32_t hang = 8000;
    ASSERT_EQ(mainWindow.Call(kPipeHang, &hang, 4, NULL), (uint32_t)kPipeOk);
    DWORD start = GetTickCount();
    // Called on the filter and not on the graph, so the result and the time measured are the
    // filter's own.
    EXPECT_EQ(f.veilcast->Pause(), E_FAIL);
    DWORD spent = GetTickCount() - start;
    EXPECT_LT(spent, 7500u) << "the notice waited for the hung window";
    f.veilcast->Stop();
    EXPECT_TRUE(f.Close());
}
