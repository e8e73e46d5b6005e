// The engine through COM: its interfaces, the slot order of IReelcore, calls before Init, bad
// arguments, and the life of Init, Uninit and the last Release.
#include <gtest/gtest.h>

#include <thread>

#include "Reelcore/tests/engine/EngineTestSupport.h"
#include "TestSupport/Lib/LastRelease.h"

using namespace EngineTest;

namespace
{

// Drives the engine through its COM interfaces and compares results with what callers depend on.
// One test calls by vtable slot number, through Slot and the function types below it, so a
// reordered interface is noticed even where everything still compiles. Others follow the engine's
// life: calls before Init, Init, Uninit and Init again, and a last Release without Uninit on this
// thread or another. The rest read the registration from the registry and aggregate the engine in
// an outer object that counts references.
template <class F>
F Slot(void* object, int index)
{
    // A COM interface pointer points at an object whose first field is the vtable pointer, so this
    // reads entry index of that table. Entries 0 to 2 are the methods of IUnknown. The cast does
    // not compare F with the method found there; the caller picks the type.
    return reinterpret_cast<F>((*reinterpret_cast<void***>(object))[index]);
}

// In binary terms a COM method is a function whose first argument is the object pointer, hence the
// leading void* in each type. The types follow the kind of argument and not the method: PfnPtr
// serves an int*, a window handle and a profile pointer alike, as all are pointer-sized.
typedef HRESULT(STDMETHODCALLTYPE* PfnVoid)(void*);
typedef HRESULT(STDMETHODCALLTYPE* PfnPtr)(void*, void*);
typedef HRESULT(STDMETHODCALLTYPE* PfnInt)(void*, int);
typedef HRESULT(STDMETHODCALLTYPE* PfnLongLong)(void*, LONGLONG);
typedef HRESULT(STDMETHODCALLTYPE* PfnFloat)(void*, float);
typedef HRESULT(STDMETHODCALLTYPE* PfnIntIntPtr)(void*, int, int, int*);
typedef HRESULT(STDMETHODCALLTYPE* PfnConvert)(void*, int, int, DWORD, LPCWSTR, const RecordProfile*);

} // namespace

// COM requires that a query for IUnknown gives the same pointer whichever interface of the object
// is asked. The interface pointers themselves may differ, so the test compares the IUnknown each
// one answers with.
TEST(EngineCom, EveryInterfaceAnswersAndSharesTheEngineIdentity)
{
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    CComPtr<IZVRegPath> regPath;
    ASSERT_HRESULT_SUCCEEDED(e.core->QueryInterface(IID_IZVRegPath, reinterpret_cast<void**>(&regPath)));

    IUnknown* faces[] = {e.core, e.property, e.effects, e.motion, e.timeStamp, e.freeHand, e.still, regPath};
    CComPtr<IUnknown> identity;
    ASSERT_HRESULT_SUCCEEDED(e.core->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
    for (IUnknown* face : faces) {
        // Both smart pointers live for one pass of the loop, so the references they take are given
        // back before the engine's final Release.
        CComPtr<IUnknown> unk;
        ASSERT_HRESULT_SUCCEEDED(face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)));
        EXPECT_EQ(identity.p, unk.p);
        CComPtr<IReelcore> back;
        EXPECT_HRESULT_SUCCEEDED(face->QueryInterface(IID_IReelcore, reinterpret_cast<void**>(&back)));
        EXPECT_EQ(e.core.p, back.p);
    }
    // The facades answer their own ids, not the filter's (except the motion interface).
    void* p = NULL;
    EXPECT_EQ(E_NOINTERFACE, e.core->QueryInterface(IID_ISetWebCameraProperty, &p));
    EXPECT_EQ(E_NOINTERFACE, e.core->QueryInterface(IID_IBaseFilter, &p));
    EXPECT_EQ(E_POINTER, e.core->QueryInterface(IID_IReelcore, NULL));
    // These two locals each hold a reference to the engine and must let go before e.Release() is
    // expected to succeed.
    identity.Release();
    regPath.Release();
    EXPECT_TRUE(e.Release());
}

// Calls through raw vtable slots: the numbering the main program compiles against.
TEST(EngineCom, SlotsAnswerInContractOrder)
{
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    IReelcore* c = e.core;
    // Starts at 7 so that the 0 expected from GetCurrentState can only have been written by the
    // call.
    int value = 7;
    EXPECT_EQ(E_INVALIDARG, Slot<PfnPtr>(c, 5)(c, NULL));         // GetCurrentState
    EXPECT_EQ(S_OK, Slot<PfnPtr>(c, 5)(c, &value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(E_INVALIDARG, Slot<PfnPtr>(c, 6)(c, NULL));         // GetCurrentSubState
    EXPECT_EQ(E_INVALIDARG, Slot<PfnPtr>(c, 8)(c, NULL));         // GetAudioDeviceCount
    EXPECT_EQ(S_OK, Slot<PfnPtr>(c, 10)(c, &value));              // GetCurrentAudioDevice
    EXPECT_EQ(-1, value);
    // Accepted although this test has enumerated no audio devices: the index is stored without a
    // check against a list, and slot 10 then reads the 3 back in place of -1.
    EXPECT_EQ(S_OK, Slot<PfnInt>(c, 11)(c, 3));                   // SelectAudioDevice
    EXPECT_EQ(S_OK, Slot<PfnPtr>(c, 10)(c, &value));
    EXPECT_EQ(3, value);
    EXPECT_EQ(E_FAIL, Slot<PfnVoid>(c, 15)(c));                   // EnumVideoCap without a camera
    EXPECT_EQ(S_OK, Slot<PfnPtr>(c, 16)(c, &value));              // GetVideoCapCount
    EXPECT_EQ(0, value);
    EXPECT_EQ(E_INVALIDARG, Slot<PfnIntIntPtr>(c, 17)(c, 0, 1, &value));  // GetVideoCapInfo
    EXPECT_EQ(E_UNEXPECTED, Slot<PfnPtr>(c, 18)(c, &value));      // GetVideoCap
    EXPECT_EQ(E_FAIL, Slot<PfnInt>(c, 19)(c, 0));                 // SetVideoCap
    EXPECT_EQ(E_FAIL, Slot<PfnPtr>(c, 26)(c, &value));            // GetVideoControlCaps
    EXPECT_EQ(E_FAIL, Slot<PfnVoid>(c, 29)(c));                   // EnumStillCap
    EXPECT_EQ(E_UNEXPECTED, Slot<PfnPtr>(c, 32)(c, &value));      // GetStillCap
    EXPECT_EQ(S_OK, Slot<PfnFloat>(c, 34)(c, 15.0f));             // SetPreferredFrameRate
    EXPECT_EQ(S_OK, Slot<PfnPtr>(c, 37)(c, NULL));                // SetNotifyWindow
    EXPECT_EQ(E_UNEXPECTED, Slot<PfnVoid>(c, 39)(c));             // ApplyVideoWindow while idle
    EXPECT_EQ(S_FALSE, Slot<PfnVoid>(c, 48)(c));                  // StopRecord while idle
    EXPECT_EQ(E_INVALIDARG, Slot<PfnPtr>(c, 49)(c, NULL));        // SetProfile
    EXPECT_EQ(E_UNEXPECTED, Slot<PfnInt>(c, 52)(c, 3));           // StartSeamlessRecord while idle
    EXPECT_EQ(E_FAIL, Slot<PfnLongLong>(c, 56)(c, 10000000));     // SetTimeLapseInterval without Tapewell
    EXPECT_EQ(E_INVALIDARG, Slot<PfnLongLong>(c, 58)(c, -1));     // SetFreeSpaceBoundary
    EXPECT_EQ(S_OK, Slot<PfnLongLong>(c, 58)(c, 104857600));
    // The limit is tested from both sides: 9999999 is refused and 10000000 is taken.
    EXPECT_EQ(E_INVALIDARG, Slot<PfnLongLong>(c, 59)(c, 9999999));  // SetSplitSize
    EXPECT_EQ(S_OK, Slot<PfnLongLong>(c, 59)(c, 10000000));
    EXPECT_EQ(E_FAIL, Slot<PfnIntIntPtr>(c, 61)(c, 0, 0, NULL));  // GetAudioDeviceGUID, empty list
    EXPECT_EQ(S_OK, Slot<PfnInt>(c, 62)(c, 1));                   // SetUseColorSpaceConverter
    RecordProfile profile = {};
    // Init has not been called, and a non-null profile gets E_UNEXPECTED. After Init,
    // BadArgumentsAreRefused expects E_INVALIDARG for a null one.
    EXPECT_EQ(E_UNEXPECTED, Slot<PfnConvert>(c, 63)(c, 11, 2, 0, L"x.avi", &profile));  // StartConvert
    EXPECT_TRUE(e.Release());
}

// Between Create and Init the facades have no filter to forward to. Those called here answer
// E_FAIL where they return an HRESULT and 0 where they return a plain number, while the engine's
// own state query still succeeds.
TEST(EngineCom, CallsBeforeInitFailWithoutTouchingAFilter)
{
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    int n = -5;
    long l = 0;
    EXPECT_EQ(E_FAIL, e.property->GetDeviceCount(&n));
    EXPECT_EQ(E_FAIL, e.property->SelectVideoDevice(0));
    EXPECT_EQ(E_FAIL, e.property->SetIMMode(FALSE));
    EXPECT_EQ(E_FAIL, e.property->EnumVideoDevice());
    EXPECT_EQ(E_FAIL, e.property->SetHoldDevice(TRUE));
    EXPECT_EQ(E_FAIL, e.effects->SaveSnapshotEx(L"x.jpg", 0));
    EXPECT_EQ(0, e.effects->IsFreeHandDrawEnabled());
    EXPECT_EQ(0, e.effects->GetFileSharingMode());
    EXPECT_EQ(0, e.effects->GetEffectsDisabled());
    // Nothing is compared here; the point is that the call returns with no filter bound. The same
    // goes for timeStamp->Enable further down.
    e.effects->EnableOverlayImage(TRUE);
    float left = 5, right = 5, top = 5, bottom = 5;
    e.effects->GetVideoRect(&left, &right, &top, &bottom);
    EXPECT_EQ(5.0f, left);  // nothing written without the filter
    EXPECT_EQ(E_FAIL, e.still->EnableStillPin(TRUE));
    EXPECT_EQ(E_FAIL, e.still->TakeStill(L"x.jpg"));
    EXPECT_EQ(0, e.timeStamp->IsEnabled());
    float pos[2] = {3, 4};
    // GetPosition returns the buffer it was given. Unlike GetVideoRect above, it does write
    // without a filter: 3 and 4 become 0 and 0.
    EXPECT_EQ(pos, e.timeStamp->GetPosition(pos));
    EXPECT_EQ(0.0f, pos[0]);
    EXPECT_EQ(0.0f, pos[1]);
    e.timeStamp->Enable(TRUE);
    EXPECT_EQ(E_FAIL, e.freeHand->ClearCanvas());
    EXPECT_EQ(E_FAIL, e.freeHand->MoveTo(0.5f, 0.5f));
    EXPECT_EQ(E_FAIL, e.motion->EnableMotionDetect(TRUE));

    EXPECT_EQ(E_FAIL, e.core->GetVideoProcAmpRange(0, &l, &l, &l, &l, &l));
    EXPECT_EQ(E_FAIL, e.core->SetCameraControl(0, 0, 2));
    EXPECT_EQ(E_FAIL, e.core->GetTimeLapseInterval(NULL));
    EXPECT_EQ(E_FAIL, e.core->SetStillCap(0));
    WCHAR name[260];
    EXPECT_EQ(E_FAIL, e.core->GetAudioDeviceName(0, name));
    // For this call and the two after it any failure code passes; callers should not rely on a
    // particular one.
    EXPECT_HRESULT_FAILED(e.core->SetAudioCaptureVol(0.5));
    EXPECT_HRESULT_FAILED(e.core->StartPreview(0));
    EXPECT_HRESULT_FAILED(e.core->StartSeamlessPreview(0));
    EXPECT_HRESULT_SUCCEEDED(e.core->GetCurrentState(&n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(S_OK, e.core->Uninit());  // without Init: nothing to release
    EXPECT_TRUE(e.Release());
}

// The message window is the sign, visible from outside, of whether the engine is initialised:
// absent before Init, the same one after a repeated Init, gone after Uninit and present again
// after the next Init.
TEST(EngineLife, InitBindsTheFiltersAndUninitLetsGo)
{
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    // FindEngineWindow is not told which engine is meant, so a window left over from an earlier
    // test could be mistaken for this engine's. The test therefore begins by making sure there is
    // none.
    EXPECT_EQ(NULL, FindEngineWindow());
    ASSERT_EQ(S_OK, e.core->Init());
    HWND window = FindEngineWindow();
    ASSERT_NE((HWND)NULL, window);
    wchar_t title[64] = L"";
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(L"Reelcore Message Receiver", title);
    EXPECT_EQ(0, GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE);

    // A second Init keeps what is bound.
    EXPECT_EQ(S_FALSE, e.core->Init());
    EXPECT_EQ(window, FindEngineWindow());

    int count = 0;
    EXPECT_EQ(S_OK, e.property->GetDeviceCount(&count));
    EXPECT_GT(count, 0);
    EXPECT_EQ(S_OK, e.property->SetHoldDevice(FALSE));
    EXPECT_EQ(E_INVALIDARG, e.effects->SaveSnapshotEx(L"", 0));  // the filter's own answer
    EXPECT_EQ(S_OK, e.core->SetTimeLapseInterval(20000000));
    LONGLONG interval = 0;
    EXPECT_EQ(S_OK, e.core->GetTimeLapseInterval(&interval));
    EXPECT_EQ(20000000, interval);

    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_EQ(NULL, FindEngineWindow());
    // Adds to the search above: the old handle itself is dead, so the window was destroyed and did
    // not merely become impossible to find.
    EXPECT_FALSE(IsWindow(window));
    // The facades stay callable after Uninit but answer E_FAIL again, just as they did before
    // Init.
    EXPECT_EQ(E_FAIL, e.property->GetDeviceCount(&count));
    EXPECT_EQ(E_FAIL, e.core->SetTimeLapseInterval(20000000));

    // Init again starts over with a fresh device set-up.
    ASSERT_EQ(S_OK, e.core->Init());
    EXPECT_NE((HWND)NULL, FindEngineWindow());
    EXPECT_EQ(S_OK, e.property->GetDeviceCount(&count));
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}

// Here the last Release has to do the work of Uninit, since the engine is still initialised when
// its references go.
TEST(EngineLife, ReleaseWithoutUninitTakesTheWindowAlong)
{
    CNotifyRecorder recorder;
    {
        // The helper lives in a scope of its own, so none of its pointers can keep the engine
        // alive during the checks below. The recorder is outside because it must go on listening
        // after the engine is gone.
        CEngine e;
        ASSERT_HRESULT_SUCCEEDED(e.Create());
        e.core->SetNotifyWindow(recorder.Window());
        ASSERT_EQ(S_OK, e.core->Init());
        ASSERT_NE((HWND)NULL, FindEngineWindow());
        EXPECT_TRUE(e.Release());
    }
    EXPECT_EQ(NULL, FindEngineWindow());
    // Nothing is left to deliver timers or device notices to a freed engine.
    Pump(700);
    // The 700 ms of pumping are longer than one 500 ms tick, so such a timer left running would
    // have fired by now.
    EXPECT_TRUE(recorder.messages.empty());
    // Lets COM unload server DLLs that report no live objects, now that the engine is gone.
    CoFreeUnusedLibraries();
}

// The class is registered for both threading models: the last reference may go on another
// thread; the message window then closes on its own thread and serves nothing meanwhile.
TEST(EngineLife, LastReleaseOnAnotherThread)
{
    CNotifyRecorder recorder;
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    e.core->SetNotifyWindow(recorder.Window());
    ASSERT_EQ(S_OK, e.core->Init());
    HWND window = FindEngineWindow();
    ASSERT_NE((HWND)NULL, window);
    // Detach takes the pointer out of its smart pointer without releasing it. That reference
    // outlives e.Release(), whose result is not checked because the engine is still held, and
    // becomes the last one, dropped by the other thread.
    IReelcore* last = e.core.Detach();
    e.Release();
    // Starts at 1 so that the 0 expected below must come from Release.
    ULONG left = 1;
    // The thread enters the multithreaded apartment and uses the raw pointer without marshalling.
    // Capturing left by reference is sound because the thread is joined before left is read or
    // goes out of scope.
    std::thread other([last, &left] {
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
        left = last->Release();
        CoUninitialize();
    });
    // This wait pumps no messages. The Release on the other thread must therefore finish without
    // an answer from this one; if it sent a message to a window here and waited, both threads
    // would hang.
    other.join();
    EXPECT_EQ(0u, left) << "the engine kept references after its last Release";
    // Timers and notices that were on their way reach no freed object.
    std::vector<BYTE> arrival = DeviceBroadcast(kKsCategoryCapture, L"\\\\?\\root#image#0000");
    // The window may be gone already or still waiting to close. In the second case it gets a
    // device arrival while its engine is freed, and SendMessageW returns only after the window
    // procedure has dealt with it.
    if (IsWindow(window))
        SendMessageW(window, WM_DEVICECHANGE, 0x8000, reinterpret_cast<LPARAM>(arrival.data()));
    // Windows lets only the creating thread destroy a window, so the closing needs messages to be
    // pumped; up to two seconds are allowed for it.
    EXPECT_TRUE(PumpUntil(2000, [&] { return !IsWindow(window); }));
    Pump(700);
    EXPECT_TRUE(recorder.messages.empty());
}

// Runs after Init, so an E_INVALIDARG here is about the argument and not about a filter that is
// not bound yet.
TEST(EngineLife, BadArgumentsAreRefused)
{
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    ASSERT_EQ(S_OK, e.core->Init());
    // Two ints, because item 1 of a capability is a size and fills both a width and a height.
    int out[2] = {0, 0};
    EXPECT_EQ(E_INVALIDARG, e.core->GetCurrentState(NULL));
    EXPECT_EQ(E_INVALIDARG, e.core->GetCurrentSubState(NULL));
    EXPECT_EQ(E_INVALIDARG, e.core->GetVideoCapCount(NULL));
    EXPECT_EQ(E_INVALIDARG, e.core->GetStillCapCount(NULL));
    EXPECT_EQ(E_INVALIDARG, e.core->GetCurrentAudioDevice(NULL));
    EXPECT_EQ(E_INVALIDARG, e.core->GetAudioDeviceCount(NULL));
    EXPECT_EQ(S_OK, e.core->EnumVideoCap());
    int caps = 0;
    EXPECT_EQ(S_OK, e.core->GetVideoCapCount(&caps));
    ASSERT_GT(caps, 0);
    // Valid indexes run from 0 to caps - 1. Both neighbours of that range are refused, and so is a
    // valid index with a null buffer.
    EXPECT_EQ(E_INVALIDARG, e.core->GetVideoCapInfo(-1, 1, out));
    EXPECT_EQ(E_INVALIDARG, e.core->GetVideoCapInfo(caps, 1, out));
    EXPECT_EQ(E_INVALIDARG, e.core->GetVideoCapInfo(0, 1, NULL));
    // Index and buffer are good here; only the item is unknown. Items 1 and 2 exist, and 3 gets
    // E_NOTIMPL, which tells an unknown item from a bad index.
    EXPECT_EQ(E_NOTIMPL, e.core->GetVideoCapInfo(0, 3, out));
    EXPECT_EQ(E_INVALIDARG, e.core->GetVideoCap(NULL));
    EXPECT_EQ(E_INVALIDARG, e.core->GetStillCapInfo(-1, 1, out));
    EXPECT_EQ(S_OK, e.core->SetVideoCap(caps + 10));  // stored, not applied to anything
    EXPECT_HRESULT_SUCCEEDED(e.core->SetStillCap(1000));
    // A bad audio device index gives E_FAIL where a bad capability index gives E_INVALIDARG, so a
    // caller cannot test for one code in both places.
    EXPECT_EQ(E_FAIL, e.core->GetAudioDeviceName(-1, NULL));
    EXPECT_EQ(E_FAIL, e.core->GetAudioDeviceGUID(1000, NULL));
    EXPECT_EQ(E_INVALIDARG, e.core->GetAudioCaptureVol(NULL));
    EXPECT_HRESULT_FAILED(e.core->SetAudioCaptureVol(0.5));  // no audio source in the graph
    EXPECT_HRESULT_FAILED(e.core->GetVideoControlCaps(NULL));  // no graph built (or no video control)
    EXPECT_EQ(E_INVALIDARG, e.core->SetProfile(NULL));
    EXPECT_EQ(E_INVALIDARG, e.core->StartConvert(11, 2, 0, L"x.avi", NULL));
    EXPECT_EQ(E_INVALIDARG, e.core->SetSplitSize(-1));
    // Positive but below the minimum of 10000000, so refused like -1; 0 is a permitted value of
    // its own.
    EXPECT_EQ(E_INVALIDARG, e.core->SetSplitSize(1));
    EXPECT_EQ(S_OK, e.core->SetSplitSize(0));
    EXPECT_EQ(E_INVALIDARG, e.core->SetFreeSpaceBoundary(-1));
    EXPECT_EQ(S_OK, e.core->SetFreeSpaceBoundary(0));
    EXPECT_HRESULT_FAILED(e.core->SetSilentWavPath(L"Z:\\no\\such\\silent.wav"));
    EXPECT_EQ(S_OK, e.core->SetCustomVideoRenderer(NULL, 0, 0));
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}

// Nothing in this test registers the DLL: it reads what an earlier registration left behind and
// stops at the first assertion if the key is missing.
TEST(EngineCom, RegisteredAsAnInProcessServerOfBothModels)
{
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{FCA93BA6-A4A5-449F-96F9-B6F324DCD867}\\InprocServer32",
                                           0, KEY_READ, &key));
    wchar_t model[32] = L"", path[MAX_PATH] = L"";
    DWORD cb = sizeof(model);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"ThreadingModel", NULL, NULL, reinterpret_cast<BYTE*>(model), &cb));
    // The query takes the buffer size in bytes and overwrites it with the size of the data. After
    // reading "Both" it is 10, too little for a path, so it has to be set again.
    cb = sizeof(path);
    // A null value name reads the key's default value, which for InprocServer32 is the path of the
    // DLL.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, NULL, NULL, NULL, reinterpret_cast<BYTE*>(path), &cb));
    RegCloseKey(key);
    EXPECT_STREQ(L"Both", model);
    std::wstring file(path);
    EXPECT_NE(std::wstring::npos, file.find(L"Reelcore.dll")) << Narrow(file);
    wchar_t name[64] = L"";
    LONG cbName = sizeof(name);
    // Reads the default value of the class key, where registration puts the name from g_Templates
    // in ReelcoreModule.cpp.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueW(HKEY_CLASSES_ROOT, L"CLSID\\{FCA93BA6-A4A5-449F-96F9-B6F324DCD867}", name, &cbName));
    EXPECT_STREQ(L"Reelcore", name);
}

namespace
{

// An outer object aggregating the engine: it counts the references its interfaces hand to it.
class COuter : public IUnknown
{
public:
    LONG refs = 1;
    // The engine's own IUnknown, which does not delegate to the outer object. References on it
    // decide how long the engine lives; those on its other interfaces are counted in refs.
    CComPtr<IUnknown> inner;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // IUnknown must be answered here and not passed on, or the engine would show an identity
        // of its own. Other ids go to the inner object, whose interfaces then count their
        // references on this one.
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Counts only: the object lives on the test's stack, so reaching 0 must not delete it.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

} // namespace

TEST(EngineCom, AggregatedEngineHandsItsReferencesToTheOuterObject)
{
    COuter outer;
    HRESULT hr = CoCreateInstance(CLSID_Reelcore, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&outer.inner));
    ASSERT_EQ(S_OK, hr);
    // Taken after creation, so only changes count. If start is 1, the two interfaces below bring
    // it to 2 and 3, the IUnknown query to 4, and the three releases back to 1.
    const LONG start = outer.refs;
    IReelcore* core = NULL;
    ASSERT_EQ(S_OK, outer.QueryInterface(IID_IReelcore, reinterpret_cast<void**>(&core)));
    EXPECT_EQ(start + 1, outer.refs);
    IWebCamEffectSettingProxy* effects = NULL;
    ASSERT_EQ(S_OK, core->QueryInterface(IID_IWebCamEffectSettingProxy, reinterpret_cast<void**>(&effects)));
    EXPECT_EQ(start + 2, outer.refs);
    IUnknown* unk = NULL;
    // Asked of an engine interface, the query is delegated to outer.QueryInterface, which returns
    // itself.
    ASSERT_EQ(S_OK, effects->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), unk);  // the outer object's identity
    unk->Release();
    effects->Release();
    core->Release();
    EXPECT_EQ(start, outer.refs);
    // A request for anything but IUnknown while aggregating is refused.
    void* p = NULL;
    EXPECT_HRESULT_FAILED(CoCreateInstance(CLSID_Reelcore, &outer, CLSCTX_INPROC_SERVER, IID_IReelcore, &p));
    EXPECT_TRUE(TestSupport::ReleaseLast(outer.inner, "the aggregated engine"));
}
