// Every method of the filter's interfaces and of its output pin's, called with bad or edge
// arguments on a filter without a camera: each answers its HRESULT and nothing crashes.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/DShow/Streams.h"
#include "TestSupport/Lib/LastRelease.h"
#include "Veilcast/IFreeHandDrawer.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/IStillStreamConfig.h"
#include "Veilcast/ITimeStampMaker.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/IZVMotionDetect.h"
#include "Veilcast/WebCamSourceFilter.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;

namespace {

// One row of a table. The call sits in a std::function, so nothing runs while the table is being
// built; it runs when RunCases reaches the row. The lambdas capture the test's locals by
// reference, so buffers and out variables must be declared before the table and outlive RunCases.
// Results written by a row can then be checked after the table.
struct Case
{
    const char* call;
    std::function<HRESULT()> run;
    // The exact code, not just success or failure: S_FALSE and S_OK both pass SUCCEEDED, yet a row
    // expecting one fails on the other.
    HRESULT expected;
};

// Runs the rows strictly in table order on the same object. State set by one row is still there
// for the next, so moving a row can change what later rows return. A mismatch is a non-fatal
// EXPECT, so the remaining rows still run.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Names the row in any failure raised while its lambda runs; the trace ends with the loop
        // iteration.
        SCOPED_TRACE(c.call);
        HRESULT hr = c.run();
        // Both sides go through HrText, so a mismatch prints that function's text for the expected
        // and the returned code.
        EXPECT_EQ(HrText(c.expected), HrText(hr)) << c.call;
    }
}

// A callback made to live on the test's stack. Release only counts and never deletes, so the test
// can read Refs after the filter has let go. The saved-still and low-frame-rate methods just
// return S_OK; what the tests observe is the reference count.
class CCountingCallback : public IWebCamEffectCallback
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == NULL)
            return E_POINTER;
        // Both IIDs get the same pointer, which keeps the COM identity rule for IUnknown.
        if (riid == IID_IUnknown || riid == IID_IWebCamEffectCallback) {
            *ppv = static_cast<IWebCamEffectCallback*>(this);
            // The pointer handed out carries its own reference, which the caller has to release.
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    // Reaching 0 destroys nothing; the object's lifetime is that of the test's scope.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_refs)); }
    STDMETHODIMP OnStillSaved(HRESULT, LPCWSTR) override { return S_OK; }
    STDMETHODIMP OnLowFrameRate(const float*) override { return S_OK; }
    LONG Refs() const { return m_refs; }

private:
    // Starts at 1 for the test's own hold, so 2 means that exactly one outside reference is held
    // and 1 means that none is.
    volatile LONG m_refs = 1;
};

}  // namespace

// Gives each test a new filter and its output pin, since gtest builds a separate fixture object
// per test; settings left by one test do not reach another. The interfaces a test takes are locals
// of its body, so they are released before TearDown checks that the filter's last reference goes.
class FilterArguments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts at S_OK because CreateInstance reports through this variable and may leave it
        // alone on success.
        HRESULT hr = S_OK;
        CUnknown* object = CWebCamSourceFilter::CreateInstance(NULL, &hr);
        ASSERT_EQ(S_OK, hr);
        ASSERT_NE(nullptr, object);
        // A CUnknown object starts with a count of 0. This temporary reference holds it through
        // the query: 0 to 1 here, 2 once IBaseFilter is handed out, 1 after the release below,
        // which is the one m_filter owns.
        object->NonDelegatingAddRef();
        // The HRESULT is not looked at; on failure m_filter stays null and the ASSERT_TRUE below
        // stops the test.
        object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&m_filter));
        // If the query failed, this drops the count to 0 and the object deletes itself, so object
        // must not be used past this line.
        object->NonDelegatingRelease();
        ASSERT_TRUE(m_filter);
        // FindPin returns a pin with a reference added. In the DirectShow base classes a pin's
        // references count on its filter, which is why m_pin has to be released before the
        // filter's last reference can go.
        m_filter->FindPin(L"Video Output Pin", &m_pin);
        ASSERT_TRUE(m_pin);
    }

    void TearDown() override
    {
        // Every interface a test took is back; the filter's last reference goes here.
        m_pin.Release();
        // gtest calls TearDown even when an ASSERT in SetUp failed, so the filter may never have
        // been stored. OneClientCallbackAtATime makes the last release in its own body, and a
        // pointer already cleared there is skipped here.
        if (m_filter != NULL) {
            EXPECT_TRUE(TestSupport::ReleaseLast(m_filter, kTheFilter));
        }
    }

    // Returns a null pointer when the filter does not offer the interface, as the HRESULT is
    // dropped; callers therefore assert on the result before using it. The pointer owns a
    // reference and must be gone before TearDown.
    template <class T>
    CComPtr<T> Get(REFIID iid)
    {
        CComPtr<T> p;
        m_filter->QueryInterface(iid, reinterpret_cast<void**>(&p));
        return p;
    }

    CComPtr<IBaseFilter> m_filter;
    CComPtr<IPin> m_pin;
};

// With no camera listed, index 0 is already past the end, so it fails just like -1 and 100.
// Settings are different: several are accepted and kept without a device, and the checks after the
// table read them back.
TEST_F(FilterArguments, SetWebCameraPropertyWithoutACamera)
{
    CComPtr<ISetWebCameraProperty> p = Get<ISetWebCameraProperty>(IID_ISetWebCameraProperty);
    ASSERT_TRUE(p);
    WCHAR name[260];
    WCHAR path[260];
    // A marker text: four rows pass this buffer to calls that must fail, and the check after the
    // table shows that none of them wrote to it.
    wcscpy(name, L"untouched");
    int value = 0;
    DWORD flag = 0;
    BYTE b = 0;
    // 260 characters plus the terminator take 261 WCHARs, one more than a 260-WCHAR buffer holds.
    // The same string is tried as class name and as title; the title row passes a short class name
    // so that only the title is too long.
    std::wstring longClass(260, L'c');
    RunCases({
        { "GetDeviceCount(NULL)", [&] { return p->GetDeviceCount(NULL); }, E_POINTER },
        { "GetDeviceCount", [&] { return p->GetDeviceCount(&value); }, S_OK },
        { "GetDeviceName(0, NULL)", [&] { return p->GetDeviceName(0, NULL); }, E_POINTER },
        { "GetDeviceName(-1)", [&] { return p->GetDeviceName(-1, name); }, E_FAIL },
        { "GetDeviceName(count)", [&] { return p->GetDeviceName(0, name); }, E_FAIL },
        { "GetCurrentDevice(NULL)", [&] { return p->GetCurrentDevice(NULL); }, S_OK },
        { "GetCurrentDevice", [&] { return p->GetCurrentDevice(&value); }, S_OK },
        { "SelectVideoDevice(-1)", [&] { return p->SelectVideoDevice(-1); }, E_FAIL },
        { "SelectVideoDevice(0)", [&] { return p->SelectVideoDevice(0); }, E_FAIL },
        { "SelectVideoDevice(100)", [&] { return p->SelectVideoDevice(100); }, E_FAIL },
        { "ShowDevicePropertyPage", [&] { return p->ShowDevicePropertyPage(); }, E_FAIL },
        { "SelectDevice(0)", [&] { return p->SelectDevice(0); }, E_FAIL },
        { "SetIMMode(FALSE)", [&] { return p->SetIMMode(FALSE); }, S_OK },
        { "SetStandAloneApp(NULL, NULL)", [&] { return p->SetStandAloneApp(NULL, NULL); }, E_INVALIDARG },
        { "SetStandAloneApp(260 characters)", [&] { return p->SetStandAloneApp(longClass.c_str(), NULL); },
          E_INVALIDARG },
        { "SetStandAloneApp(title of 260)",
          [&] { return p->SetStandAloneApp(L"VIDEOEFFECT", longClass.c_str()); }, E_INVALIDARG },
        { "ShowDevicePropertyPageEx(NULL, FALSE)", [&] { return p->ShowDevicePropertyPageEx(NULL, FALSE); }, E_FAIL },
        { "ShowDevicePropertyPageEx(NULL, TRUE)", [&] { return p->ShowDevicePropertyPageEx(NULL, TRUE); }, E_FAIL },
        { "GetDeviceNameAndPath(0, NULL, NULL)", [&] { return p->GetDeviceNameAndPath(0, NULL, NULL); }, E_FAIL },
        { "GetDeviceNameAndPath(-1)", [&] { return p->GetDeviceNameAndPath(-1, name, path); }, E_FAIL },
        { "EnumVideoDevice", [&] { return p->EnumVideoDevice(); }, S_OK },
        { "SetDeviceForAllApplications(0)", [&] { return p->SetDeviceForAllApplications(0); }, E_FAIL },
        { "SetDeviceForAllApplications(-1)", [&] { return p->SetDeviceForAllApplications(-1); }, E_FAIL },
        { "SetHoldDevice", [&] { return p->SetHoldDevice(TRUE); }, S_OK },
        { "SetOptionFlag", [&] { return p->SetOptionFlag(0); }, S_OK },
        { "GetOptionFlag(NULL)", [&] { return p->GetOptionFlag(NULL); }, E_POINTER },
        { "GetOptionFlag", [&] { return p->GetOptionFlag(&flag); }, S_OK },
        { "SetLeftShiftFrames", [&] { return p->SetLeftShiftFrames(-3); }, S_OK },
        { "GetLeftShiftFrames(NULL)", [&] { return p->GetLeftShiftFrames(NULL); }, E_POINTER },
        { "SetSkipFrames", [&] { return p->SetSkipFrames(4); }, S_OK },
        { "GetSkipFrames(NULL)", [&] { return p->GetSkipFrames(NULL); }, E_POINTER },
        { "AdjustExposure", [&] { return p->AdjustExposure(); }, E_FAIL },
        { "RestoreExposure", [&] { return p->RestoreExposure(); }, E_FAIL },
        { "SetMirrorImage before a renderer", [&] { return p->SetMirrorImage(TRUE); }, S_FALSE },
        { "GetMirrorImage(NULL)", [&] { return p->GetMirrorImage(NULL); }, E_POINTER },
        { "GetMirrorImage", [&] { return p->GetMirrorImage(&b); }, S_FALSE },
        { "StopIPC before the server started", [&] { return p->StopIPC(); }, S_FALSE },
        { "SetVerticalFlip", [&] { return p->SetVerticalFlip(TRUE); }, S_FALSE },
        { "GetVerticalFlip(NULL)", [&] { return p->GetVerticalFlip(NULL); }, E_POINTER },
        { "GetHorizontalFlip(NULL)", [&] { return p->GetHorizontalFlip(NULL); }, E_POINTER },
        { "SetSupportMJPEG", [&] { return p->SetSupportMJPEG(FALSE); }, S_OK },
        { "SetAllowHighResolution", [&] { return p->SetAllowHighResolution(FALSE); }, S_OK },
        { "GetDeviceMonikerName(0, NULL)", [&] { return p->GetDeviceMonikerName(0, NULL); }, E_POINTER },
        { "GetDeviceMonikerName(0)", [&] { return p->GetDeviceMonikerName(0, name); }, E_FAIL },
        { "SetRestoreFastAccess", [&] { return p->SetRestoreFastAccess(FALSE); }, S_OK },
    });
    // The variable went to GetDeviceCount and then to GetCurrentDevice, so this sees what is left
    // after both.
    EXPECT_EQ(0, value) << "no camera is listed";
    EXPECT_STREQ(L"untouched", name) << "failed calls copy nothing";
    // SetMirrorImage(TRUE) answered S_FALSE, which is still a success code: the value was stored,
    // and GetMirrorImage turned b from 0 to 1.
    EXPECT_EQ(1, b) << "the mirror flag is kept before a renderer exists";
    EXPECT_EQ(0u, flag);
    // Starts at 0 so that the 1 can only come from the getter; SetVerticalFlip(TRUE) also answered
    // S_FALSE and yet kept its value.
    BYTE vertical = 0;
    p->GetVerticalFlip(&vertical);
    EXPECT_EQ(1, vertical);
    int frames = 0;
    p->GetLeftShiftFrames(&frames);
    // A negative shift is stored as given, neither clamped to 0 nor refused.
    EXPECT_EQ(-3, frames);
}

// Arguments are judged before the missing host or renderer: ApplyEffect, GetCurrentFrame and
// StartAvatar give E_POINTER for NULL but E_FAIL for usable pointers. Rows about a bad argument
// keep the others plausible, so that the expected code belongs to that argument.
TEST_F(FilterArguments, EffectSettingWithoutACamera)
{
    CComPtr<IWebCamEffectSetting> p = Get<IWebCamEffectSetting>(IID_IWebCamEffectSetting);
    ASSERT_TRUE(p);
    BYTE params[520] = {};
    DWORD format[4] = { 80, 60, 320, 1 };
    DWORD out[2] = {};
    BYTE pixels[64 * 4 * 4] = {};
    // A consistent description: 4 pixels of 4 bytes make the stride of 16, and 4 rows need 64
    // bytes, well within the 1024 of pixels. Each variant below changes one field of it, so a row
    // fails for that field alone.
    const ImageDesc good = { 4, 4, 16, 1 };
    const ImageDesc badFormat = { 4, 4, 16, 3 };
    const ImageDesc zeroWidth = { 0, 4, 16, 1 };
    // The width of 4 needs 4 x 4 = 16 bytes a row, so a stride of 8 is too short.
    const ImageDesc shortStride = { 4, 4, 8, 1 };
    TimeStampFormat stampFormat = {};
    TimeStampFont stampFont = {};
    const float pos[2] = { 0.1f, 0.1f };
    RunCases({
        { "ApplyEffect(NULL)", [&] { return p->ApplyEffect(NULL, 0, 0); }, E_POINTER },
        { "ApplyEffect without the host", [&] { return p->ApplyEffect(params, 1, 0); }, E_FAIL },
        { "RemoveEffect without the host", [&] { return p->RemoveEffect(0); }, E_FAIL },
        { "GetCurrentFrame(NULL)", [&] { return p->GetCurrentFrame(NULL, NULL, NULL); }, E_POINTER },
        { "GetCurrentFrame without a renderer", [&] { return p->GetCurrentFrame(pixels, format, out); }, E_FAIL },
        { "SaveTimeStampSnapshot(NULL path)",
          [&] { return p->SaveTimeStampSnapshot(NULL, 80, 60, &stampFormat, &stampFont, pos); }, E_INVALIDARG },
        { "SaveTimeStampSnapshot(h 0)",
          [&] { return p->SaveTimeStampSnapshot(L"x.jpg", 80, 0, &stampFormat, &stampFont, pos); }, E_INVALIDARG },
        { "SaveTimeStampSnapshot(w -1)",
          [&] { return p->SaveTimeStampSnapshot(L"x.jpg", -1, 60, &stampFormat, &stampFont, pos); }, E_INVALIDARG },
        { "SaveTimeStampSnapshot(NULL records)",
          [&] { return p->SaveTimeStampSnapshot(L"x.jpg", 80, 60, NULL, NULL, NULL); }, E_POINTER },
        { "SaveScaledSnapshot(empty path)", [&] { return p->SaveScaledSnapshot(L"", 80, 60); }, E_INVALIDARG },
        { "SaveScaledSnapshot(w 0)", [&] { return p->SaveScaledSnapshot(L"x.jpg", 0, 60); }, E_INVALIDARG },
        { "SaveScaledSnapshot(h -5)", [&] { return p->SaveScaledSnapshot(L"x.jpg", 80, -5); }, E_INVALIDARG },
        { "SaveSnapshot(NULL)", [&] { return p->SaveSnapshot(NULL); }, E_INVALIDARG },
        { "SaveSnapshotEx(empty)", [&] { return p->SaveSnapshotEx(L"", 1); }, E_INVALIDARG },
        { "GetSnapshot(NULL, NULL)", [&] { return p->GetSnapshot(NULL, NULL); }, E_POINTER },
        { "GetSnapshot(format 3)", [&] { return p->GetSnapshot(pixels, &badFormat); }, E_NOTIMPL },
        { "GetSnapshotEx(width 0)", [&] { return p->GetSnapshotEx(pixels, &zeroWidth, 0); }, E_INVALIDARG },
        { "GetSnapshotEx(stride below width x 4)", [&] { return p->GetSnapshotEx(pixels, &shortStride, 0); },
          E_INVALIDARG },
        { "GetSnapshotEx(NULL buffer)", [&] { return p->GetSnapshotEx(NULL, &good, 0); }, E_POINTER },
        { "SetOverlayImage(w 0)", [&] { return p->SetOverlayImage(0, 4, pixels, 1); }, E_INVALIDARG },
        { "SetOverlayImage(NULL bits)", [&] { return p->SetOverlayImage(4, 4, NULL, 1); }, E_INVALIDARG },
        { "SetFileSharingImage(8-bit)", [&] { return p->SetFileSharingImage(4, 4, pixels, 1, PixelFormat8bppIndexed); },
          E_INVALIDARG },
        { "SetFileSharingImage(h 0)", [&] { return p->SetFileSharingImage(4, 0, pixels, 1, PixelFormat24bppRGB); },
          E_INVALIDARG },
        { "SetFileSharingImage(NULL)", [&] { return p->SetFileSharingImage(4, 4, NULL, 1, PixelFormat32bppARGB); },
          E_INVALIDARG },
        { "StartAvatar(NULL)", [&] { return p->StartAvatar(NULL); }, E_POINTER },
        { "StartAvatar without the host", [&] { return p->StartAvatar(params); }, E_FAIL },
        { "StopAvatar without the host", [&] { return p->StopAvatar(); }, E_FAIL },
        { "RegisterCallback(NULL)", [&] { DWORD c; return p->RegisterCallback(NULL, &c); }, E_POINTER },
        { "UnregisterCallback(0) with none registered", [&] { return p->UnregisterCallback(0); }, S_OK },
        { "UnregisterCallback(wrong) with none registered", [&] { return p->UnregisterCallback(1234); },
          E_UNEXPECTED },
        { "SaveTimeStampSnapshotEx(w 0)",
          [&] { return p->SaveTimeStampSnapshotEx(L"x.jpg", 0, 60, &stampFormat, &stampFont, pos, 0); },
          E_INVALIDARG },
        { "SaveScaledSnapshotEx(NULL)", [&] { return p->SaveScaledSnapshotEx(NULL, 80, 60, 2); }, E_INVALIDARG },
    });

    // The value methods with NULL pointers and out-of-range rectangles.
    p->GetSharingExtraRect(NULL, NULL, NULL, NULL);
    p->GetSharingImageRect(NULL, NULL, NULL, NULL);
    p->GetSharingVideoRect(NULL, NULL, NULL, NULL);
    p->GetVideoRect(NULL, NULL, NULL, NULL);
    p->GetSpeedupAvatarSmallFrameSize(NULL, NULL);
    // Left uninitialised because each getter below fills them. The argument order of the rectangle
    // methods is l, r, t, bottom: both horizontal edges come first.
    float l, r, t, bottom;
    // Each edge is clamped to 0..1 on its own: -0.5 becomes 0, 1.5 becomes 1, 0.2 stays and 2.0
    // becomes 1.
    p->SetVideoRect(-0.5f, 1.5f, 0.2f, 2.0f);
    p->GetVideoRect(&l, &r, &t, &bottom);
    EXPECT_FLOAT_EQ(0.0f, l);
    EXPECT_FLOAT_EQ(1.0f, r);
    EXPECT_FLOAT_EQ(0.2f, t);
    EXPECT_FLOAT_EQ(1.0f, bottom);
    // An inverted rectangle, with l 0.9 beyond r 0.1, is kept as it is: the edges are in range,
    // and they are neither swapped nor rejected.
    p->SetSharingImageRect(0.9f, 0.1f, 0.9f, 0.1f);
    p->GetSharingImageRect(&l, &r, &t, &bottom);
    EXPECT_FLOAT_EQ(0.9f, l);
    EXPECT_FLOAT_EQ(0.1f, r);
    // NaN compares false with every number, so how a clamp orders its comparisons decides what
    // comes out. The setter must turn it into the upper limit 1.0 and not store it.
    p->SetSharingVideoRect(0.1f, NAN, 0.1f, NAN);
    p->GetSharingVideoRect(&l, &r, &t, &bottom);
    EXPECT_FLOAT_EQ(1.0f, r);
    EXPECT_FLOAT_EQ(1.0f, bottom);
    p->EnableFreeHandDraw(1);
    EXPECT_EQ(1, p->IsFreeHandDrawEnabled());
    // The mode is stored without a range check, so 7 comes back unchanged.
    p->SetFileSharingMode(7);
    EXPECT_EQ(7, p->GetFileSharingMode());
    p->SetEffectsDisabled(1);
    EXPECT_EQ(1, p->GetEffectsDisabled());
    // No size was set in this test, so 480 x 360 is the default; starting from 0 shows that the
    // getter wrote it.
    int w = 0, h = 0;
    p->GetSpeedupAvatarSmallFrameSize(&w, &h);
    EXPECT_EQ(480, w);
    EXPECT_EQ(360, h);
}

// The filter has a single callback slot. The test follows it through the reference counts: taken
// by first, refused to second, freed with the right cookie, taken again by second, and finally
// emptied by the filter's destruction.
TEST_F(FilterArguments, OneClientCallbackAtATime)
{
    CComPtr<IWebCamEffectSetting> p = Get<IWebCamEffectSetting>(IID_IWebCamEffectSetting);
    ASSERT_TRUE(p);
    // Both objects are on the stack, so the filter must drop its references before the body ends;
    // a release made later, in TearDown, would reach a destroyed object.
    CCountingCallback first;
    CCountingCallback second;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, p->RegisterCallback(&first, &cookie));
    // The cookie is the callback's own address cut to a DWORD; in a 64-bit build the upper 32 bits
    // are lost.
    EXPECT_EQ(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(&first)), cookie);
    EXPECT_EQ(2, first.Refs());
    DWORD other = 0;
    EXPECT_EQ(E_UNEXPECTED, p->RegisterCallback(&second, &other));
    // A refused registration must take no reference, or second would stay at 2 with nobody to
    // release it.
    EXPECT_EQ(1, second.Refs());
    EXPECT_EQ(E_UNEXPECTED, p->UnregisterCallback(cookie + 4));
    EXPECT_EQ(2, first.Refs()) << "a wrong cookie keeps the callback";
    // The matching cookie releases first, 2 to 1, and frees the slot, without which the next
    // RegisterCallback would be refused like the one above.
    EXPECT_EQ(S_OK, p->UnregisterCallback(cookie));
    EXPECT_EQ(1, first.Refs());
    // A callback still registered is released with the filter.
    ASSERT_EQ(S_OK, p->RegisterCallback(&second, &other));
    EXPECT_EQ(2, second.Refs());
    // p and m_pin hold references that keep the filter alive. Both must go first, or the release
    // of m_filter would not be the last one and the callback would still be held.
    p.Release();
    m_pin.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(m_filter, kTheFilter));
    // Back from 2 to 1 with no UnregisterCallback: destroying the filter released the callback.
    EXPECT_EQ(1, second.Refs());
}

// Queries about the still pin fail without a camera, yet they must clear their out values.
// EnableStillPin is only a setting and succeeds. For most getters NULL is reported as E_POINTER
// ahead of the missing camera, while SetStillStreamFormat and TakeStill answer E_FAIL either way.
TEST_F(FilterArguments, StillStreamConfigAndMotionWithoutACamera)
{
    CComPtr<IStillStreamConfig> still = Get<IStillStreamConfig>(IID_IStillStreamConfig);
    CComPtr<IZVMotionDetect> motion = Get<IZVMotionDetect>(IID_IZVMotionDetect);
    ASSERT_TRUE(still && motion);
    // Starts at 7, and the counts below at 5, so that the zeros expected after the table must have
    // been written by the calls.
    BYTE b = 7;
    int count = 5, size = 5;
    // A non-null marker that points at nothing and must never be dereferenced or freed. The
    // failing calls have to replace it with NULL, which is what tells a caller that there is no
    // media type to delete.
    AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    BYTE caps[128];
    CMediaType still24(&MEDIATYPE_Video);
    RunCases({
        { "IsStillPinSupported(NULL)", [&] { return still->IsStillPinSupported(NULL); }, E_POINTER },
        { "IsStillPinSupported", [&] { return still->IsStillPinSupported(&b); }, S_OK },
        { "SetStillStreamFormat(NULL)", [&] { return still->SetStillStreamFormat(NULL); }, E_FAIL },
        { "SetStillStreamFormat", [&] { return still->SetStillStreamFormat(&still24); }, E_FAIL },
        { "GetStillStreamFormat(NULL)", [&] { return still->GetStillStreamFormat(NULL); }, E_POINTER },
        { "GetStillStreamFormat", [&] { return still->GetStillStreamFormat(&type); }, E_FAIL },
        { "GetStillNumberOfCapabilities(NULL)", [&] { return still->GetStillNumberOfCapabilities(NULL, NULL); },
          E_POINTER },
        { "GetStillNumberOfCapabilities", [&] { return still->GetStillNumberOfCapabilities(&count, &size); }, E_FAIL },
        { "GetStillStreamCaps(NULL)", [&] { return still->GetStillStreamCaps(0, NULL, NULL); }, E_POINTER },
        { "GetStillStreamCaps", [&] { return still->GetStillStreamCaps(0, &type, caps); }, E_FAIL },
        { "TakeStill(NULL)", [&] { return still->TakeStill(NULL); }, E_FAIL },
        { "TakeStill", [&] { return still->TakeStill(L"still.jpg"); }, E_FAIL },
        { "IsStillPinConnected(NULL)", [&] { return still->IsStillPinConnected(NULL); }, E_POINTER },
        { "IsStillPinConnected", [&] { return still->IsStillPinConnected(&b); }, E_FAIL },
        { "EnableStillPin", [&] { return still->EnableStillPin(TRUE); }, S_OK },
        { "EnableMotionDetect", [&] { return motion->EnableMotionDetect(TRUE); }, E_FAIL },
        { "SetMotionDetectParameters(NULL)",
          [&] { return motion->SetMotionDetectParameters(NULL, NULL, 0, 0, 0, 1, 0, 1, NULL); }, E_FAIL },
    });
    EXPECT_EQ(0, b);
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, size);
    EXPECT_EQ(nullptr, type);
}

// The row order matters. The same forced 32-bit Draw appears twice: it gives S_FALSE while there
// is no text and S_OK in the last row, after a position was accepted. The last argument of Draw is
// the force flag; with 0 a disabled maker returns S_OK before it looks at the NULL buffer.
TEST_F(FilterArguments, TimeStampMakerThroughTheFilter)
{
    CComPtr<ITimeStampMaker> p = Get<ITimeStampMaker>(IID_ITimeStampMaker);
    ASSERT_TRUE(p);
    // Room for exactly 16 x 16 pixels of 4 bytes, the size that the Draw rows pass.
    BYTE frame[16 * 16 * 4] = {};
    // 1.0 is still in range, as the upper limit is inclusive; 1.01 below is just past it.
    const float inside[2] = { 1.0f, 0.5f };
    const float outside[2] = { 1.01f, 0.5f };
    const float negative[2] = { -0.1f, 0.0f };
    // NaN is neither below 0 nor above 1, so a check that only looks for those two cases would let
    // it through; SetPosition has to refuse it.
    const float notANumber[2] = { NAN, 0.0f };
    TimeStampFont font = {};
    RunCases({
        { "SetFont(NULL)", [&] { return p->SetFont(NULL); }, E_POINTER },
        { "SetPosition(NULL)", [&] { return p->SetPosition(NULL); }, E_POINTER },
        { "SetPosition(1.01, 0.5)", [&] { return p->SetPosition(outside); }, E_INVALIDARG },
        { "SetPosition(-0.1, 0)", [&] { return p->SetPosition(negative); }, E_INVALIDARG },
        { "SetPosition(NaN, 0)", [&] { return p->SetPosition(notANumber); }, E_INVALIDARG },
        { "Draw while disabled", [&] { return p->Draw(NULL, 0, 0, PixelFormat24bppRGB, 0, 0); }, S_OK },
        { "Draw(NULL, forced)", [&] { return p->Draw(NULL, 16, 16, PixelFormat24bppRGB, 0, 1); }, E_INVALIDARG },
        { "Draw(width 0, forced)", [&] { return p->Draw(frame, 0, 16, PixelFormat24bppRGB, 0, 1); }, E_INVALIDARG },
        { "Draw(8-bit, forced)", [&] { return p->Draw(frame, 16, 16, PixelFormat8bppIndexed, 0, 1); }, E_NOTIMPL },
        { "Draw(no text yet, forced)", [&] { return p->Draw(frame, 16, 16, PixelFormat32bppRGB, 0, 1); }, S_FALSE },
        { "SetPosition(1.0, 0.5)", [&] { return p->SetPosition(inside); }, S_OK },
        { "Draw at x 1.0", [&] { return p->Draw(frame, 16, 16, PixelFormat32bppRGB, 0, 1); }, S_OK },
    });
    // These four calls have no checked result; getting past them with NULL is the test.
    // SetFormat(NULL) must also leave the format alone, since its defaults are read further down.
    p->SetFormat(NULL);
    p->GetFormat(NULL);
    p->GetFont(NULL);
    p->GetText(NULL);
    EXPECT_EQ(nullptr, p->GetPosition(NULL));
    float pos[2] = {};
    // Compares addresses, not contents: GetPosition fills the caller's array and returns that same
    // pointer, which is also why NULL gives NULL above.
    EXPECT_EQ(pos, p->GetPosition(pos));
    EXPECT_FLOAT_EQ(1.0f, pos[0]);
    EXPECT_FLOAT_EQ(0.5f, pos[1]);

    // The defaults of a new maker.
    p->GetFont(&font);
    EXPECT_STREQ(L"Arial", font.faceName);
    EXPECT_FLOAT_EQ(32.0f, font.size);
    EXPECT_EQ(0xFF00FF00u, font.colour);
    EXPECT_EQ(4, font.textRenderingHint);
    EXPECT_EQ(0, font.alignment);
    TimeStampFormat format;
    // Filled with 0xCC so that a field GetFormat forgets to write cannot pass as a zero or a
    // default.
    memset(&format, 0xCC, sizeof(format));
    p->GetFormat(&format);
    EXPECT_EQ(1, format.dateFirst);
    EXPECT_EQ(1033u, format.locale);
    EXPECT_EQ(0, format.dateFormat[0]);
    WCHAR text[128];
    // Made non-empty first, so the terminator found at the start must come from GetText.
    text[0] = L'x';
    p->GetText(text);
    EXPECT_EQ(0, text[0]);
    // The forced draws above did not switch the maker on; forcing applies to the single call.
    EXPECT_EQ(0, p->IsEnabled());
    p->Enable(TRUE);
    EXPECT_EQ(1, p->IsEnabled());
}

// Runs in two stages: first without a canvas, where canvas calls fail but pen, eraser and stamp
// settings are accepted, then with one of 320 x 240. MoveTo has to stay ahead of PenDown in the
// table because it tests the idle state. A zero or negative canvas size is answered with
// E_OUTOFMEMORY, not E_INVALIDARG.
TEST_F(FilterArguments, FreeHandDrawerThroughTheFilter)
{
    CComPtr<IFreeHandDrawer> p = Get<IFreeHandDrawer>(IID_IFreeHandDrawer);
    ASSERT_TRUE(p);
    // 9 is a marker here and in bytes: the getters must set their outputs to 0 even though they
    // return E_FAIL.
    int w = 9, h = 9;
    DWORD bytes = 9;
    BYTE bits[16] = {};
    float width = 0;
    Gdiplus::ARGB colour = 0;
    RunCases({
        { "GetCanvasSize(NULL)", [&] { return p->GetCanvasSize(NULL, NULL); }, E_POINTER },
        { "GetCanvasSize without canvas", [&] { return p->GetCanvasSize(&w, &h); }, E_FAIL },
        { "ClearCanvas without canvas", [&] { return p->ClearCanvas(); }, E_FAIL },
        { "GetCanvasBufferSize(NULL)", [&] { return p->GetCanvasBufferSize(NULL); }, E_POINTER },
        { "GetCanvasBufferSize without canvas", [&] { return p->GetCanvasBufferSize(&bytes); }, E_FAIL },
        { "GetCanvasBits(NULL)", [&] { return p->GetCanvasBits(NULL); }, E_POINTER },
        { "GetCanvasBits without canvas", [&] { return p->GetCanvasBits(bits); }, E_FAIL },
        { "SaveCanvas(NULL)", [&] { return p->SaveCanvas(NULL); }, E_FAIL },
        { "SaveCanvas without canvas", [&] { return p->SaveCanvas(L"canvas.png"); }, E_FAIL },
        { "CreateCanvas(0, 0)", [&] { return p->CreateCanvas(0, 0); }, E_OUTOFMEMORY },
        { "CreateCanvas(-5, 10)", [&] { return p->CreateCanvas(-5, 10); }, E_OUTOFMEMORY },
        { "GetPenWidth(NULL)", [&] { return p->GetPenWidth(NULL); }, E_POINTER },
        { "GetPenWidth", [&] { return p->GetPenWidth(&width); }, S_OK },
        { "SetPenColor(NULL)", [&] { return p->SetPenColor(NULL); }, E_POINTER },
        { "GetPenColor(NULL)", [&] { return p->GetPenColor(NULL); }, E_POINTER },
        { "GetPenColor", [&] { return p->GetPenColor(&colour); }, S_OK },
        { "GetEraserWidth(NULL)", [&] { return p->GetEraserWidth(NULL); }, E_POINTER },
        { "SetPenWidth(4)", [&] { return p->SetPenWidth(4.0f); }, S_OK },
        { "SetEraserWidth(6)", [&] { return p->SetEraserWidth(6.0f); }, S_OK },
        { "MoveTo while idle", [&] { return p->MoveTo(0.5f, 0.5f); }, E_FAIL },
        { "PenDown before a canvas records the point", [&] { return p->PenDown(0.5f, 0.5f); }, S_OK },
        { "PenUp without canvas", [&] { return p->PenUp(0.5f, 0.5f); }, E_FAIL },
        { "EraserDown without canvas", [&] { return p->EraserDown(0.5f, 0.5f); }, E_FAIL },
        { "EraserUp without canvas", [&] { return p->EraserUp(0.5f, 0.5f); }, E_FAIL },
        { "SetStampImage(NULL) removes the stamp", [&] { return p->SetStampImage(NULL); }, S_OK },
        { "SetStampImage(missing file)", [&] { return p->SetStampImage(L"C:\\no\\such\\stamp.png"); }, E_FAIL },
        { "SetStampSize", [&] { return p->SetStampSize(0.5f, 0.5f); }, S_OK },
        { "DrawStamp(NULL colour)", [&] { return p->DrawStamp(0.5f, 0.5f, NULL); }, E_POINTER },
        { "DrawStamp without a stamp", [&] { colour = 0xFF000000; return p->DrawStamp(0.5f, 0.5f, &colour); },
          S_FALSE },
    });
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    EXPECT_EQ(0u, bytes);
    // The DrawStamp row set this colour inside its lambda, replacing what GetPenColor had stored;
    // the call without a stamp left it unchanged.
    EXPECT_EQ(0xFF000000u, colour);

    // Fatal on failure, since the checks below need the canvas. The refused sizes in the table
    // must not prevent this valid one.
    ASSERT_EQ(S_OK, p->CreateCanvas(320, 240));
    EXPECT_EQ(S_OK, p->GetCanvasSize(&w, &h));
    EXPECT_EQ(320, w);
    EXPECT_EQ(240, h);
    EXPECT_EQ(S_OK, p->GetCanvasBufferSize(&bytes));
    // 320 x 240 pixels of 4 bytes: 76800 x 4 = 307200.
    EXPECT_EQ(307200u, bytes);
    EXPECT_EQ(S_OK, p->ClearCanvas());
    p->GetPenWidth(&width);
    // Set in the table before a canvas existed, so creating one must not reset the widths.
    EXPECT_FLOAT_EQ(4.0f, width);
    // Reuses the variable that holds 4, so a getter that wrote nothing would fail the check for 6.
    p->GetEraserWidth(&width);
    EXPECT_FLOAT_EQ(6.0f, width);

    // Outside the messenger host the pen colour passes unchanged.
    const Gdiplus::ARGB pen = 0xFF904830;
    EXPECT_EQ(S_OK, p->SetPenColor(&pen));
    EXPECT_EQ(S_OK, p->GetPenColor(&colour));
    EXPECT_EQ(pen, colour);
}

// Without a camera no property is supported, and that answer comes before the pointers are looked
// at: calls with NULL outputs return E_PROP_ID_UNSUPPORTED, not E_POINTER.
TEST_F(FilterArguments, CameraControlsWithoutACamera)
{
    CComPtr<IAMVideoProcAmp> amp = Get<IAMVideoProcAmp>(IID_IAMVideoProcAmp);
    CComPtr<IAMCameraControl> control = Get<IAMCameraControl>(IID_IAMCameraControl);
    ASSERT_TRUE(amp && control);
    long a = 0, b = 0, c = 0, d = 0, e = 0;
    RunCases({
        { "VideoProcAmp GetRange(NULL)", [&] { return amp->GetRange(0, NULL, NULL, NULL, NULL, NULL); },
          E_PROP_ID_UNSUPPORTED },
        { "VideoProcAmp GetRange", [&] { return amp->GetRange(VideoProcAmp_Brightness, &a, &b, &c, &d, &e); },
          E_PROP_ID_UNSUPPORTED },
        { "VideoProcAmp Set", [&] { return amp->Set(VideoProcAmp_Contrast, 5, VideoProcAmp_Flags_Manual); },
          E_PROP_ID_UNSUPPORTED },
        { "VideoProcAmp Get(NULL)", [&] { return amp->Get(VideoProcAmp_Contrast, NULL, NULL); },
          E_PROP_ID_UNSUPPORTED },
        { "CameraControl GetRange(NULL)", [&] { return control->GetRange(0, NULL, NULL, NULL, NULL, NULL); },
          E_PROP_ID_UNSUPPORTED },
        { "CameraControl Set", [&] { return control->Set(CameraControl_Exposure, -5, CameraControl_Flags_Auto); },
          E_PROP_ID_UNSUPPORTED },
        { "CameraControl Get", [&] { return control->Get(CameraControl_Exposure, &a, &b); },
          E_PROP_ID_UNSUPPORTED },
    });
}

TEST_F(FilterArguments, OutputPinStreamConfigAndPropertySet)
{
    // CComQIPtr asks the pin for the interface and stays null if it is refused, hence the assert.
    // Both pointers are released at the end of the body, before TearDown lets go of the pin.
    CComQIPtr<IAMStreamConfig> config(m_pin.p);
    CComQIPtr<IKsPropertySet> ks(m_pin.p);
    ASSERT_TRUE(config && ks);
    int count = 0, size = 0;
    AM_MEDIA_TYPE* type = NULL;
    BYTE caps[sizeof(VIDEO_STREAM_CONFIG_CAPS)];
    GUID category = GUID_NULL;
    DWORD returned = 0;
    DWORD support = 0;
    // The four media types each fail one step later than the one before: wrong major type, wrong
    // subtype, RGB24 with a format type but no format block, and RGB24 with a block whose width
    // and height are 0.
    CMediaType audio(&MEDIATYPE_Audio);
    CMediaType rgb32(&MEDIATYPE_Video);
    rgb32.SetSubtype(&MEDIASUBTYPE_RGB32);
    CMediaType rgb24NoFormat(&MEDIATYPE_Video);
    rgb24NoFormat.SetSubtype(&MEDIASUBTYPE_RGB24);
    rgb24NoFormat.SetFormatType(&FORMAT_VideoInfo);
    CMediaType rgb24ZeroSize(rgb24NoFormat);
    // The copy gets a format block of its own, zeroed because AllocFormatBuffer does not clear the
    // memory; biWidth and biHeight are therefore 0 and not leftovers.
    ZeroMemory(rgb24ZeroSize.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)), sizeof(VIDEOINFOHEADER));
    RunCases({
        { "GetNumberOfCapabilities(NULL, size)", [&] { return config->GetNumberOfCapabilities(NULL, &size); },
          E_POINTER },
        { "GetNumberOfCapabilities(count, NULL)", [&] { return config->GetNumberOfCapabilities(&count, NULL); },
          E_POINTER },
        { "GetStreamCaps(7)", [&] { return config->GetStreamCaps(7, &type, caps); }, E_FAIL },
        { "GetStreamCaps(0, NULL)", [&] { return config->GetStreamCaps(0, NULL, caps); }, E_FAIL },
        { "GetStreamCaps(0, type, NULL)", [&] { return config->GetStreamCaps(0, &type, NULL); }, E_FAIL },
        { "GetStreamCaps(-1)", [&] { return config->GetStreamCaps(-1, &type, caps); }, E_INVALIDARG },
        { "GetFormat(NULL)", [&] { return config->GetFormat(NULL); }, E_POINTER },
        { "SetFormat(NULL)", [&] { return config->SetFormat(NULL); }, E_POINTER },
        { "SetFormat(audio)", [&] { return config->SetFormat(&audio); }, E_INVALIDARG },
        { "SetFormat(RGB32)", [&] { return config->SetFormat(&rgb32); }, E_INVALIDARG },
        { "SetFormat(RGB24 without format block)", [&] { return config->SetFormat(&rgb24NoFormat); },
          E_INVALIDARG },
        { "SetFormat(RGB24 of size 0)", [&] { return config->SetFormat(&rgb24ZeroSize); }, E_INVALIDARG },
        { "Set", [&] { return ks->Set(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL, 0, &category, 16); },
          E_NOTIMPL },
        { "Get(other set)", [&] { return ks->Get(GUID_NULL, 0, NULL, 0, &category, 16, &returned); },
          E_PROP_SET_UNSUPPORTED },
        { "Get(other id)", [&] { return ks->Get(AMPROPSETID_Pin, 1, NULL, 0, &category, 16, &returned); },
          E_PROP_ID_UNSUPPORTED },
        { "Get(NULL data) gives the size", [&] {
              // Cleared inside the row, because earlier Get rows were given the same variable; the
              // 16 checked later must come from this call.
              returned = 0;
              // NULL data with length 0 asks for the size only and succeeds. The next row offers a
              // real buffer of 8 bytes, less than the 16 of a GUID, and is refused.
              return ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL, 0, NULL, 0, &returned);
          }, S_OK },
        { "Get(8 bytes)", [&] { return ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL, 0, &category, 8, NULL); },
          E_UNEXPECTED },
        { "QuerySupported(other set)", [&] { return ks->QuerySupported(GUID_NULL, 0, &support); },
          E_PROP_SET_UNSUPPORTED },
        { "QuerySupported(other id)", [&] { return ks->QuerySupported(AMPROPSETID_Pin, 2, &support); },
          E_PROP_ID_UNSUPPORTED },
        { "QuerySupported(NULL)", [&] { return ks->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL); },
          S_OK },
    });
    // The size of a GUID, the type of the pin category. The size query is the last row to receive
    // this variable.
    EXPECT_EQ(16u, returned);
    // None of the failing GetStreamCaps rows handed out a media type, so there is nothing to free.
    EXPECT_EQ(nullptr, type);
    // A failed SetFormat leaves the preferred format as it was.
    AM_MEDIA_TYPE* current = NULL;
    // GetFormat allocates the media type for the caller, so it must be deleted below; the assert
    // keeps a null pointer from being read.
    ASSERT_EQ(S_OK, config->GetFormat(&current));
    EXPECT_EQ(320, reinterpret_cast<VIDEOINFOHEADER*>(current->pbFormat)->bmiHeader.biWidth);
    // Frees the format block and the AM_MEDIA_TYPE structure itself; FreeMediaType would release
    // only the contents.
    DeleteMediaType(current);
}
