// The face tracker's calls into the host, recorded by a host object of the test: which
// positions are called, with which arguments, and whose results reach the caller.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "Veilcast/FaceTracker.h"

namespace {

// Drives CFaceTracker against a fake host and compares the calls it makes, as text lines, with an
// expected list. CRecordingTracker replaces the library load, so the tracker gets its host from
// GetRecordingHost; the host's methods append to g_calls through Record and answer partly from the
// result globals below. The fixture resets these globals before a test, and a test may clear
// g_calls after Setup to compare just the calls that follow. Setup comes first, since it registers
// the images whose handles appear in the expected lines.
std::vector<std::string> g_calls;
HRESULT g_optionResult = S_OK;
HRESULT g_queryAvatarResult = S_OK;
int g_avatarRunning = 0;
// Handle for the next image. Starting at 10 in each test makes the order of registration visible:
// camera 10, avatar 11, layer 12.
int g_nextHandle = 10;

void Record(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_calls.push_back(text);
}

// Methods that answer E_NOTIMPL, and also DrawImage, RenderFrame and IsImageValid, leave no line
// in g_calls, so the expected lists say nothing about them. In the one-line methods the comma
// operator runs Record first, then yields the result.
class CRecordingHost final : public INightpawHost
{
public:
    HRESULT STDMETHODCALLTYPE GetVersion(DWORD*) override { return Record("GetVersion"), S_OK; }
    HRESULT STDMETHODCALLTYPE InitTracking(int a, int b, int w, int h, int s, int sw, int sh) override
    {
        Record("InitTracking %d %d %d %d %d %d %d", a, b, w, h, s, sw, sh);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndFrame() override { return Record("EndFrame"), S_OK; }
    HRESULT STDMETHODCALLTYPE GetFaceRect(int, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateImage(NightpawImageDesc d, void* pixels, int* handle) override
    {
        *handle = g_nextHandle++;
        // The pixel address changes from run to run, so the line tells just whether there was one.
        Record("CreateImage %d %d %d %d %d %d %d %s -> %d", d.role, d.format, d.width, d.height, d.stride,
               d.reserved[0], d.reserved[1], pixels != NULL ? "pixels" : "null", *handle);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseImage(int h) override { return Record("ReleaseImage %d", h), S_OK; }
    HRESULT STDMETHODCALLTYPE SetImageBits(int h, void*) override { return Record("SetImageBits %d", h), S_OK; }
    HRESULT STDMETHODCALLTYPE DrawImage(int, float, float, float, float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetImageCount(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEffectCount(int*, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenderFrame(LONGLONG, void*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ApplyEffect(int h, const BYTE* p, int kind, int lo, int hi) override
    {
        Record("ApplyEffect %d %ls %d %d %d", h, reinterpret_cast<const WCHAR*>(p), kind, lo, hi);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveEffect(int h, int kind) override
    {
        return Record("RemoveEffect %d %d", h, kind), S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetEffectOption(int h, int kind, int option) override
    {
        Record("SetEffectOption %d %d %d", h, kind, option);
        return g_optionResult;
    }
    HRESULT STDMETHODCALLTYPE GetEffectOption(int, int, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ApplyEffectKind1(const BYTE* p, int kind, int lo, int hi) override
    {
        Record("ApplyEffectKind1 %ls %d %d %d", reinterpret_cast<const WCHAR*>(p), kind, lo, hi);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveEffectKind1(int kind) override { return Record("RemoveEffectKind1 %d", kind), S_OK; }
    HRESULT STDMETHODCALLTYPE SetEffectKind1Option(int kind, int option) override
    {
        Record("SetEffectKind1Option %d %d", kind, option);
        return g_optionResult;
    }
    HRESULT STDMETHODCALLTYPE GetEffectKind1Option(int, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryEffectFrame(LONGLONG, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAvatarModels(LPCWSTR, AvatarModelInfo*, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartAvatar(int h, const BYTE* p, int* out) override
    {
        Record("StartAvatar %d %ls %s", h, reinterpret_cast<const WCHAR*>(p), out != NULL ? "out" : "null");
        // StartAvatar, StopAvatar and ChangeAvatar answer with three different success codes, so a
        // test can tell which of them produced the tracker's return value.
        return 0x00040007;
    }
    HRESULT STDMETHODCALLTYPE StopAvatar(int h) override { return Record("StopAvatar %d", h), 0x00040008; }
    HRESULT STDMETHODCALLTYPE ChangeAvatar(int h, const BYTE* p) override
    {
        Record("ChangeAvatar %d %ls", h, reinterpret_cast<const WCHAR*>(p));
        return 0x00040009;
    }
    HRESULT STDMETHODCALLTYPE SetDisplayTracking(BYTE on) override { return Record("SetDisplayTracking %d", on), S_OK; }
    // Matches the numbering of g_nextHandle: 10 and up counts as registered, an unset handle of -1
    // doesn't.
    int STDMETHODCALLTYPE IsImageValid(int h) override { return h >= 10 ? 1 : 0; }
    HRESULT STDMETHODCALLTYPE GetDisplayTracking(BYTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAvatar(int h, int* running) override
    {
        Record("QueryAvatar %d", h);
        *running = g_avatarRunning;
        return g_queryAvatarResult;
    }
    HRESULT STDMETHODCALLTYPE GetTrackingSize(int*, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResetAll() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetImageDesc(int, NightpawImageDesc*) override { return E_NOTIMPL; }
};

INightpawHost* WINAPI GetRecordingHost()
{
    Record("GetNightpawHost");
    return new CRecordingHost();
}

void WINAPI ReleaseRecordingHost(INightpawHost* host)
{
    Record("ReleaseNightpawHost");
    // The cast goes back to the class that GetRecordingHost created with new, so a host passed in
    // here must come from there.
    delete static_cast<CRecordingHost*>(host);
}

// A tracker whose library is the recording host above.
class CRecordingTracker : public CFaceTracker
{
public:
    CRecordingTracker()
    {
        WCHAR path[MAX_PATH];
        GetModuleFileNameW(NULL, path, MAX_PATH);
        *(wcsrchr(path, L'\\') + 1) = L'\0';
        SetLibraryFolder((std::wstring(path) + L"..\\bin").c_str());
    }
    // Ignores the folder and sets the module handle and the two host functions directly, so the
    // tracker's own code for getting and releasing a host runs against the functions above.
    bool Load(LPCWSTR) override
    {
        Unload();
        m_hModule = LoadLibraryW(L"kernel32.dll");   // any module: freed again by Unload
        m_pfnGetHost = &GetRecordingHost;
        m_pfnReleaseHost = &ReleaseRecordingHost;
        return true;
    }
};

// 520 bytes hold 260 WCHARs, so path may have at most 259 characters before its terminator; the
// rest of the block stays zero.
void Params(BYTE* params, LPCWSTR path)
{
    memset(params, 0, 520);
    wcscpy(reinterpret_cast<WCHAR*>(params), path);
}

class FaceTrackerCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_optionResult = S_OK;
        g_queryAvatarResult = S_OK;
        g_avatarRunning = 0;
        g_nextHandle = 10;
    }
};

TEST_F(FaceTrackerCalls, SetupAndTearDown)
{
    {
        // The inner scope destroys the tracker before the comparison, so a second release from its
        // destructor would show up as an extra line.
        CRecordingTracker tracker;
        ASSERT_TRUE(tracker.Setup(320, 240, 0, 480, 360, 1));
        g_avatarRunning = 1;
        tracker.TearDown();
    }
    // 1280 is the stride of 320 pixels at 4 bytes. The 480 x 360 size has no effect because the
    // third argument of Setup is 0, and the last argument arrives as SetDisplayTracking 1. The
    // avatar is stopped while image 11 is still registered, and the host goes last, after its
    // images.
    std::vector<std::string> expected = {
        "GetNightpawHost",
        "InitTracking 1 2 320 240 1280 320 240",
        "CreateImage 1 2 320 240 1280 0 0 pixels -> 10",
        "CreateImage 1 2 320 240 1280 0 0 pixels -> 11",
        "CreateImage 4 5 320 240 1280 0 0 pixels -> 12",
        "SetDisplayTracking 1",
        "ReleaseImage 10",
        "QueryAvatar 11",
        "StopAvatar 11",
        "ReleaseImage 11",
        "ReleaseImage 12",
        "ReleaseNightpawHost",
    };
    EXPECT_EQ(expected, g_calls);
}

TEST_F(FaceTrackerCalls, EffectsPassTheirArgumentsAndTheOptionResult)
{
    CRecordingTracker tracker;
    ASSERT_TRUE(tracker.Setup(64, 48, 0, 0, 0, 0));
    g_calls.clear();
    BYTE params[520];
    Params(params, L"C:\\fx\\a");
    g_optionResult = 0x00040001;
    // The 64-bit value is split into two ints: the low half, 5, is passed first and the high half,
    // 2, second. The option 7 goes out in a separate call, whose result is the one returned.
    EXPECT_EQ(0x00040001, tracker.ApplyEffect(params, 3, 7, 0x0000000200000005LL));
    Params(params, L"C:\\fx\\one");
    // Kind 1 has its own host calls, which take no image handle; here the halves are 9 and 1.
    EXPECT_EQ(0x00040001, tracker.ApplyEffect(params, 1, 2, 0x0000000100000009LL));
    EXPECT_EQ(S_OK, tracker.RemoveEffect(3));
    EXPECT_EQ(S_OK, tracker.RemoveEffect(1));
    tracker.m_nEffectsDisabled = 1;
    // While effects are disabled, kind 4 is removed from the host instead of applied, and the
    // remembered kind and option stay 3 and 7.
    EXPECT_EQ(S_FALSE, tracker.ApplyEffect(params, 4, 0, 0));
    std::vector<std::string> expected = {
        "ApplyEffect 10 C:\\fx\\a 3 5 2",
        "SetEffectOption 10 3 7",
        "ApplyEffectKind1 C:\\fx\\one 1 9 1",
        "SetEffectKind1Option 1 2",
        "RemoveEffect 10 3",
        "RemoveEffectKind1 1",
        "RemoveEffect 10 4",
    };
    EXPECT_EQ(expected, g_calls);
    EXPECT_EQ(3, tracker.m_nEffectKind);
    EXPECT_EQ(7, tracker.m_nEffectOption);
    EXPECT_EQ(2, tracker.m_nKind1Option);
}

TEST_F(FaceTrackerCalls, AvatarStartChangeStopAndFailures)
{
    CRecordingTracker tracker;
    ASSERT_TRUE(tracker.Setup(64, 48, 0, 0, 0, 0));
    g_calls.clear();
    BYTE params[520];
    Params(params, L"C:\\models\\fox\\");
    EXPECT_EQ(0x00040007, tracker.StartAvatar(params));
    g_avatarRunning = 1;
    EXPECT_EQ(0x00040009, tracker.StartAvatar(params));
    EXPECT_EQ(0x00040008, tracker.StopAvatar());
    g_avatarRunning = 0;
    // Nothing runs, so StopAvatar isn't sent on and the S_OK of QueryAvatar is the answer.
    EXPECT_EQ(S_OK, tracker.StopAvatar());
    g_queryAvatarResult = E_UNEXPECTED;
    // A failed query ends both methods before a further host call: StartAvatar turns it into
    // E_FAIL, StopAvatar passes on E_UNEXPECTED.
    EXPECT_EQ(E_FAIL, tracker.StartAvatar(params));
    EXPECT_EQ(E_UNEXPECTED, tracker.StopAvatar());
    std::vector<std::string> expected = {
        "QueryAvatar 11", "StartAvatar 11 C:\\models\\fox\\ out",
        "QueryAvatar 11", "ChangeAvatar 11 C:\\models\\fox\\",
        "QueryAvatar 11", "StopAvatar 11",
        "QueryAvatar 11",
        "QueryAvatar 11",
        "QueryAvatar 11",
    };
    EXPECT_EQ(expected, g_calls);
}

}  // namespace
