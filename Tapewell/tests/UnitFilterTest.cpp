// The dump filter object: interfaces, settings, registry values, policy switches without a
// recording graph.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "Tapewell/Tapewell.h"
#include "Tapewell/TapewellLog.h"

namespace
{

// Holds two references to one filter: the first one, taken through the object, and one through its
// public interface. Tests use f for the object's own methods and t for what a client would call.
struct Filter
{
    CTapewell* f = nullptr;
    ITapewell* t = nullptr;
    Filter()
    {
        HRESULT hr = S_OK;
        f = static_cast<CTapewell*>(CTapewell::CreateInstance(NULL, &hr));
        f->NonDelegatingAddRef();
        f->NonDelegatingQueryInterface(IID_ITapewell, reinterpret_cast<void**>(&t));
    }
    ~Filter()
    {
        t->Release();
        // With the interface released first, this must be the last reference. A test that forgets
        // to release something it got from the filter fails here.
        EXPECT_EQ(0u, f->NonDelegatingRelease());
    }
};

// HKLM values of the filter for one test, removed afterwards.
struct RegistryValues
{
    std::wstring hostKey;
    // Works out the key from the name of the running program: C:\bin\Host.exe gives Host, below
    // the filter's own key. A path without a separator also works, since npos + 1 is 0 and the
    // whole string is kept.
    RegistryValues()
    {
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(NULL, path, MAX_PATH);
        std::wstring name = path;
        name = name.substr(name.find_last_of(L"\\/") + 1);
        name = name.substr(0, name.find_last_of(L'.'));
        hostKey = std::wstring(TAPEWELL_REG_KEY) + L"\\" + name;
    }
    // Creates the key if it does not exist yet. Writing below HKEY_LOCAL_MACHINE normally needs
    // administrator rights.
    static void Set(const std::wstring& key, const wchar_t* value, DWORD data)
    {
        HKEY h = NULL;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &h, NULL);
        RegSetValueExW(h, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
        RegCloseKey(h);
    }
    ~RegistryValues()
    {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, hostKey.c_str());
        HKEY h = NULL;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TAPEWELL_REG_KEY, 0, KEY_WRITE, &h) == ERROR_SUCCESS) {
            // Only the value is removed here, since the parent key is shared with other host
            // programs. The host's own key goes as a whole above.
            RegDeleteValueW(h, L"ExposeGraph");
            RegCloseKey(h);
        }
    }
};

} // namespace

TEST(TapewellObject, InterfacesPinsAndPages)
{
    Filter x;
    void* p = NULL;
    EXPECT_EQ(E_POINTER, x.f->NonDelegatingQueryInterface(IID_ITapewell, NULL));
    const IID* iids[] = {&IID_ITapewell, &IID_ISpecifyPropertyPages, &IID_IPersistStream, &IID_IBaseFilter,
                         &IID_IMediaFilter, &IID_IPersist, &IID_IAMovieSetup};
    for (const IID* iid : iids) {
        EXPECT_EQ(S_OK, x.f->NonDelegatingQueryInterface(*iid, &p));
        // Each successful query adds a reference, which must be given back or the count in the
        // destructor of Filter is wrong. The cast works for every interface in the list because
        // each COM interface begins with the methods of IUnknown.
        static_cast<IUnknown*>(p)->Release();
    }
    EXPECT_EQ(2, x.f->GetPinCount());
    EXPECT_NE(nullptr, x.f->GetPin(0));
    EXPECT_NE(nullptr, x.f->GetPin(1));
    EXPECT_EQ(nullptr, x.f->GetPin(2));
    EXPECT_EQ(nullptr, x.f->GetPin(-1));
    PIN_INFO info;
    x.f->GetPin(0)->QueryPinInfo(&info);
    EXPECT_STREQ(L"Video", info.achName);
    EXPECT_EQ(PINDIR_INPUT, info.dir);
    // QueryPinInfo returns the filter with a reference added, and the caller has to release it.
    info.pFilter->Release();

    CAUUID pages = {};
    ASSERT_EQ(S_OK, x.f->GetPages(&pages));
    ASSERT_EQ(1u, pages.cElems);
    EXPECT_TRUE(IsEqualGUID(CLSID_TapewellPropertyPage, pages.pElems[0]));
    // The page array belongs to the caller and comes from the COM task allocator.
    CoTaskMemFree(pages.pElems);

    CLSID clsid;
    EXPECT_EQ(S_OK, x.f->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualGUID(CLSID_Tapewell, clsid));
    // The filter keeps no state in a stream: it is not dirty, it loads and saves even with a null
    // stream, and its size is zero.
    EXPECT_EQ(S_FALSE, x.f->IsDirty());
    EXPECT_EQ(S_OK, x.f->Load(NULL));
    EXPECT_EQ(S_OK, x.f->Save(NULL, TRUE));
    ULARGE_INTEGER size;
    // Starts at a value other than zero, so the check proves that the call wrote the result.
    size.QuadPart = 5;
    EXPECT_EQ(S_OK, x.f->GetSizeMax(&size));
    EXPECT_EQ(0u, size.QuadPart);
}

TEST(TapewellObject, DefaultsAndArguments)
{
    Filter x;
    DWORD v = 99;
    EXPECT_EQ(S_OK, x.t->GetDumpState(&v));
    EXPECT_EQ((DWORD)TPWD_IDLE, v);
    EXPECT_EQ(S_OK, x.t->GetDeliveryPolicy(&v));
    EXPECT_EQ((DWORD)TPWD_BLOCK, v);
    EXPECT_EQ(S_OK, x.t->GetRecFlags(&v));
    EXPECT_EQ(0u, v);
    LONGLONG interval = 0;
    EXPECT_EQ(S_OK, x.t->GetInterval(&interval));
    // Times are in units of 100 nanoseconds, so this is 3 seconds.
    EXPECT_EQ(30000000, interval);
    RecordProfile p;
    memset(&p, 0, sizeof(p));
    EXPECT_EQ(S_OK, x.t->GetProfile(&p));
    EXPECT_STREQ(L"C:\\test.wmv", p.wszOutputFileName);
    EXPECT_EQ(1, p.VideoType);
    EXPECT_EQ(640, p.nOutputWidth);
    EXPECT_EQ(694000u, p.dwVBitrate);
    EXPECT_EQ(192240u, p.dwABitrate);
    EXPECT_EQ(2u, p.dwAChannels);

    EXPECT_EQ(E_POINTER, x.t->GetDumpState(NULL));
    EXPECT_EQ(E_POINTER, x.t->GetDeliveryPolicy(NULL));
    EXPECT_EQ(E_POINTER, x.t->GetRecFlags(NULL));
    EXPECT_EQ(E_POINTER, x.t->GetInterval(NULL));
    EXPECT_EQ(E_INVALIDARG, x.t->GetProfile(NULL));
    EXPECT_EQ(E_INVALIDARG, x.t->SetProfile(NULL));
    // Flag 2 switches audio off and flag 8 switches video off. Both together, 10, would leave
    // nothing to record.
    EXPECT_EQ(E_INVALIDARG, x.t->SetRecFlags(10));
    EXPECT_EQ(S_OK, x.t->SetRecFlags(2));
    EXPECT_EQ(S_OK, x.t->GetRecFlags(&v));
    EXPECT_EQ(2u, v);
    EXPECT_EQ(S_OK, x.t->SetInterval(-5));
    EXPECT_EQ(S_OK, x.t->SetNotifyWindow(NULL));
    // Without a window there is nowhere to post to, and the caller is told so.
    EXPECT_EQ(E_FAIL, x.f->PostNotify(WM_WDC_DATA_SENT, 0, 0));
}

TEST(TapewellObject, ProfileWithoutChainFailsAndLeavesNothingRecording)
{
    Filter x;
    RecordProfile p;
    x.t->GetProfile(&p);
    p.VideoType = 11;
    p.AudioType = RP_AUDIO_AVI_PCM;
    // Storing the profile succeeds even though no chain exists for video type 11. The failure only
    // shows when the policy asks for recording.
    ASSERT_EQ(S_OK, x.t->SetProfile(&p));
    EXPECT_TRUE(FAILED(x.t->SetDeliveryPolicy(TPWD_SEND)));
    DWORD v = 0;
    x.t->GetDumpState(&v);
    EXPECT_EQ((DWORD)TPWD_IDLE, v);
    // A failed switch must leave the old policy in place, as well as the idle state.
    x.t->GetDeliveryPolicy(&v);
    EXPECT_EQ((DWORD)TPWD_BLOCK, v);
    // Asking again tries again (it does not answer "same policy").
    EXPECT_TRUE(FAILED(x.t->SetDeliveryPolicy(TPWD_SEND)));
    EXPECT_EQ(S_OK, x.t->SetDeliveryPolicy(TPWD_BLOCK));
}

TEST(TapewellObject, AbsurdProfileGivesInvalidArgument)
{
    Filter x;
    RecordProfile p;
    x.t->GetProfile(&p);
    p.dwVFrameRate = 0;
    x.t->SetProfile(&p);
    EXPECT_EQ(E_INVALIDARG, x.t->SetDeliveryPolicy(TPWD_SEND));
    // The frame rate is made valid again, so the second refusal can only come from the negative
    // width.
    p.dwVFrameRate = 30;
    p.nOutputWidth = -640;
    x.t->SetProfile(&p);
    EXPECT_EQ(E_INVALIDARG, x.t->SetDeliveryPolicy(TPWD_INTERVAL_SEND));
    DWORD v = 0;
    x.t->GetDumpState(&v);
    EXPECT_EQ((DWORD)TPWD_IDLE, v);
}

TEST(TapewellObject, RegistryValuesOfTheHostProgram)
{
    // Declared before the filters, so its destructor cleans up the registry after they are gone.
    RegistryValues reg;
    {
        // Every step creates a new filter to see the current registry values. With none set, the
        // defaults are 1, -1 and 0.
        Filter x;
        EXPECT_EQ(1u, x.f->ExposeGraph());
        EXPECT_EQ(-1, x.f->RegMaxKeyFrameSpacing());
        EXPECT_EQ(0u, x.f->DelaySendingVideo());
    }
    // ExposeGraph is set in the common key, while the other two values go into the key of the host
    // program.
    RegistryValues::Set(TAPEWELL_REG_KEY, L"ExposeGraph", 0);
    RegistryValues::Set(reg.hostKey, L"MaxKeyFrameSpacing", 4);
    RegistryValues::Set(reg.hostKey, L"DelaySendingVideo", 1);
    RegistryValues::Set(std::wstring(TAPEWELL_REG_KEY) + L"\\SomeOtherHost", L"DelaySendingVideo", 1);
    {
        Filter x;
        EXPECT_EQ(0u, x.f->ExposeGraph());
        EXPECT_EQ(4, x.f->RegMaxKeyFrameSpacing());
        EXPECT_EQ(1u, x.f->DelaySendingVideo());
    }
    // The destructor of reg removes only the key of this program, so the key made for the other
    // host is deleted here.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(TAPEWELL_REG_KEY) + L"\\SomeOtherHost").c_str());
    RegistryValues::Set(reg.hostKey, L"DelaySendingVideo", 0);
    {
        Filter x;
        EXPECT_EQ(0u, x.f->DelaySendingVideo());
    }
}

// The first-data notice follows the first handed-over sample of each stream, whatever the inner
// graph answered to it; a sample dropped before it was handed over does not count.
TEST(TapewellObject, FirstDataNoticeFollowsHandedOverSamplesWhateverTheirResult)
{
    // One call to OnTransferred: pin 0 is video and 1 is audio, hr is the result, and handedOver
    // tells whether the sample reached the inner graph.
    struct Transfer { int pin; HRESULT hr; BOOL handedOver; };
    struct Case { const char* what; std::vector<Transfer> transfers; bool notice; };
    const Case cases[] = {
        {"both accepted", {{0, S_OK, TRUE}, {1, S_OK, TRUE}}, true},
        {"refused first video", {{0, E_FAIL, TRUE}, {1, S_OK, TRUE}}, true},
        {"both refused", {{0, VFW_E_WRONG_STATE, TRUE}, {1, S_FALSE, TRUE}}, true},
        {"video dropped before hand-over", {{0, E_OUTOFMEMORY, FALSE}, {1, S_OK, TRUE}}, false},
        {"video only", {{0, S_OK, TRUE}, {0, S_OK, TRUE}}, false},
    };
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"TapewellFirstDataTest";
    RegisterClassW(&wc);
    for (const Case& c : cases) {
        // A message-only window is never shown but can still receive posted messages. Each case
        // gets a new one, so no notice carries over from the case before.
        HWND window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);
        ASSERT_TRUE(window != NULL);
        {
            Filter x;
            ASSERT_EQ(S_OK, x.t->SetNotifyWindow(window));
            for (const Transfer& t : c.transfers)
                x.f->OnTransferred(t.pin, t.hr, t.handedOver);
            // Only S_OK counts as accepted; S_FALSE does not. The delivered counts include every
            // transfer, even one dropped before hand-over: that case gives 0 accepted video
            // samples, 2 delivered and no notice.
            LONG accepted = 0;
            for (const Transfer& t : c.transfers)
                accepted += t.hr == S_OK && t.pin == 0;
            EXPECT_EQ(accepted, x.f->AcceptedCount(0)) << c.what;
            EXPECT_EQ((LONG)c.transfers.size(), x.f->DeliveredCount(0) + x.f->DeliveredCount(1)) << c.what;
        }
        MSG msg;
        int notices = 0;
        // Posted messages wait in the queue of this thread, so they can be counted after the
        // filter is gone. Counting them all also catches a notice sent twice.
        while (PeekMessageW(&msg, window, WM_WDC_DATA_SENT, WM_WDC_DATA_SENT, PM_REMOVE))
            ++notices;
        EXPECT_EQ(c.notice ? 1 : 0, notices) << c.what;
        // The class can only be unregistered once no window of it is left.
        DestroyWindow(window);
    }
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
}
