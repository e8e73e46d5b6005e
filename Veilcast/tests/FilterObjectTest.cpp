// The virtual camera's filter object: creation (through the registered module and straight from the
// library), its interfaces, class id, persistence, pages, pins and media types without a camera.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <string>
#include <vector>

#include "Platform/DShow/Streams.h"
#include "TestSupport/Lib/LastRelease.h"
#include "Veilcast/IFreeHandDrawer.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/InstanceName.h"
#include "Veilcast/WebCamSourceFilter.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;

namespace {

// A filter made straight from the library, held by its IBaseFilter.
CComPtr<IBaseFilter> MakeFilter(HRESULT* result = nullptr)
{
    // CUnknown starts with a reference count of zero, so the object returned here belongs to
    // nobody yet. The caller gets an empty pointer whenever no usable filter was made, and the
    // code in result, if asked for, tells why.
    HRESULT hr = S_OK;
    CUnknown* object = CWebCamSourceFilter::CreateInstance(NULL, &hr);
    if (result != nullptr)
        *result = hr;
    CComPtr<IBaseFilter> filter;
    if (object == NULL)
        return filter;
    // CreateInstance can hand back an object together with a failure code. No reference has been
    // counted on it, so it is deleted directly; a Release would have no matching AddRef.
    if (FAILED(hr)) {
        delete object;
        return filter;
    }
    // The extra reference keeps the object alive across the query. On success the count goes 0, 1,
    // 2 and back to 1, the one held by the smart pointer; if the query failed it would go 0, 1, 0,
    // and the last release would destroy the object instead of leaking it.
    object->NonDelegatingAddRef();
    object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    object->NonDelegatingRelease();
    return filter;
}

// Looks the pin up by its identifier. The pointer stays empty when the lookup fails, so callers
// check it, or an interface queried from it, before use.
CComPtr<IPin> OutputPin(IBaseFilter* filter)
{
    CComPtr<IPin> pin;
    filter->FindPin(L"Video Output Pin", &pin);
    return pin;
}

// A class object of a module loaded from path, with the library held while it is used.
class CLoadedModule
{
public:
    // A failed load leaves m_module NULL and is reported later by CreateFilter, since a
    // constructor has no result to return.
    explicit CLoadedModule(const std::wstring& path) : m_module(LoadLibraryW(path.c_str())) {}
    ~CLoadedModule()
    {
        // The class object's code lives in the library, so it must be released before FreeLibrary.
        // Leaving it to the member's own destructor would be too late, because members are
        // destroyed after this body has run.
        m_factory.Release();
        if (m_module != NULL)
            FreeLibrary(m_module);
    }
    // A copy would free the same module handle a second time, so copying is ruled out.
    CLoadedModule(const CLoadedModule&) = delete;
    CLoadedModule& operator=(const CLoadedModule&) = delete;

    // CreateInstance of the filter's class through the module's own class object.
    HRESULT CreateFilter(IBaseFilter** filter)
    {
        // The error is the one LoadLibraryW left for this thread. It holds only while no other
        // system call has replaced it, so CreateFilter belongs straight after construction.
        if (m_module == NULL)
            return HRESULT_FROM_WIN32(GetLastError());
        typedef HRESULT(STDAPICALLTYPE * GetClassObject)(REFCLSID, REFIID, void**);
        // Asking the module directly bypasses the registry. CoCreateInstance would load the
        // registered module, not the copy at the path under test.
        auto get = reinterpret_cast<GetClassObject>(GetProcAddress(m_module, "DllGetClassObject"));
        if (get == NULL)
            return E_NOINTERFACE;
        // The address of m_factory is meant to be taken while the pointer is empty, so call
        // CreateFilter once for each CLoadedModule.
        HRESULT hr = get(CLSID_ZVWebCamSource, IID_IClassFactory, reinterpret_cast<void**>(&m_factory));
        if (FAILED(hr))
            return hr;
        // The reference handed out must be released before this CLoadedModule is destroyed, or its
        // release would run code that has been unloaded. The tests declare their filter after the
        // module, so it is destroyed first.
        return m_factory->CreateInstance(NULL, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    }

private:
    HMODULE m_module;
    CComPtr<IClassFactory> m_factory;
};

}  // namespace

// Gives each test a fresh filter made from the library rather than through COM. A fatal failure in
// SetUp skips the test body but not TearDown, which is why TearDown checks m_filter first. Smart
// pointers local to a test body are gone before TearDown runs, so the references they held no
// longer count there.
class FilterObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HRESULT hr = S_OK;
        m_filter = MakeFilter(&hr);
        ASSERT_EQ(S_OK, hr) << "the logo must be beside the test exe";
        ASSERT_TRUE(m_filter);
    }
    void TearDown() override
    {
        if (m_filter) {
            EXPECT_TRUE(TestSupport::ReleaseLast(m_filter, kTheFilter));
        }
    }
    CComPtr<IBaseFilter> m_filter;
};

// Goes the way an application does: the class id is looked up in the registry and COM loads the
// module found there. A filter that has joined no graph reports a NULL pGraph, so there is no
// graph reference to give back after QueryFilterInfo.
TEST(FilterCreation, TheRegisteredModuleCreatesTheFilter)
{
    std::wstring path = RegisteredModulePath();
    ASSERT_FALSE(path.empty()) << "Veilcast.ax is not registered";
    EXPECT_NE(std::wstring::npos, path.find(L"Veilcast.ax"));
    CComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&filter)));
    FILTER_INFO info = {};
    ASSERT_EQ(S_OK, filter->QueryFilterInfo(&info));
    EXPECT_EQ(NULL, info.pGraph);
    EXPECT_TRUE(TestSupport::ReleaseLast(filter, kTheFilter));
}

TEST(FilterCreation, EveryClassIsRegisteredAsAnInProcessServerWithBothThreading)
{
    // All the classes must name the same module as the filter does, and each must carry its own
    // threading model value.
    const CLSID* classes[] = { &CLSID_ZVWebCamSource, &CLSID_ZVWebCameraPropertyPage, &CLSID_ZVTimeStampMaker,
                               &CLSID_ZVFreeHandDrawer, &CLSID_ZVAvatarEffectsEnumerator };
    const std::wstring module = RegisteredModulePath();
    for (const CLSID* clsid : classes) {
        // A GUID in text form takes 38 characters with its braces, plus the terminator, so 40 is
        // enough.
        WCHAR guid[40];
        StringFromGUID2(*clsid, guid, 40);
        SCOPED_TRACE(Narrow(guid));
        EXPECT_EQ(module, RegisteredModulePath(*clsid));
        std::wstring key = std::wstring(L"CLSID\\") + guid + L"\\InprocServer32";
        // Starts empty so that a failed read shows up as a mismatch below instead of comparing
        // stray memory. The size passed to the registry is in bytes, 64 here, not in characters.
        WCHAR model[32] = L"";
        DWORD size = sizeof(model);
        HKEY h = NULL;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h));
        EXPECT_EQ(ERROR_SUCCESS,
                  RegQueryValueExW(h, L"ThreadingModel", NULL, NULL, reinterpret_cast<BYTE*>(model), &size));
        RegCloseKey(h);
        EXPECT_STREQ(L"Both", model);
    }
}

// A category lists its filters as subkeys of its Instance key, named by the filter's class id. The
// test expects that subkey under the video input category and expects the same path under the
// legacy category not to open.
TEST(FilterCreation, TheFilterIsRegisteredInTheVideoInputCategoryOnly)
{
    WCHAR category[40];
    WCHAR filter[40];
    StringFromGUID2(CLSID_VideoInputDeviceCategory, category, 40);
    StringFromGUID2(CLSID_ZVWebCamSource, filter, 40);
    std::wstring key = std::wstring(L"CLSID\\") + category + L"\\Instance\\" + filter;
    HKEY h = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h));
    WCHAR name[128] = L"";
    DWORD size = sizeof(name);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(h, L"FriendlyName", NULL, NULL, reinterpret_cast<BYTE*>(name), &size));
    RegCloseKey(h);
    EXPECT_STREQ(L"Valdrex Web Camera Filter", name);

    WCHAR legacy[40];
    StringFromGUID2(CLSID_LegacyAmFilterCategory, legacy, 40);
    std::wstring legacyKey = std::wstring(L"CLSID\\") + legacy + L"\\Instance\\" + filter;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, legacyKey.c_str(), 0, KEY_READ, &h));
}

// The filter looks for its logo beside its own module: a copy of the module in a folder without
// ZVLogo.jpg cannot make a filter; with the logo copied beside it, it can.
TEST(FilterCreation, WithoutTheLogoBesideTheModuleCreationFails)
{
    std::wstring module = RegisteredModulePath();
    ASSERT_FALSE(module.empty());
    CTempFolder folder;
    std::wstring copy = folder.File(L"Veilcast.ax");
    ASSERT_TRUE(CopyFileW(module.c_str(), copy.c_str(), FALSE));
    {
        // The inner block unloads the module before the logo is added, so the second attempt loads
        // the copy again and starts afresh. Within it the filter pointer is destroyed before the
        // module.
        CLoadedModule loaded(copy);
        CComPtr<IBaseFilter> filter;
        EXPECT_EQ(E_FAIL, loaded.CreateFilter(&filter));
        // A failed creation must also leave the caller's pointer null, not just return an error.
        EXPECT_FALSE(filter);
    }
    // FolderOf's result is joined straight to the file name, so it has to end with a backslash.
    ASSERT_TRUE(CopyFileW((FolderOf(module) + L"ZVLogo.jpg").c_str(), folder.File(L"ZVLogo.jpg").c_str(), FALSE));
    {
        CLoadedModule loaded(copy);
        CComPtr<IBaseFilter> filter;
        EXPECT_EQ(S_OK, loaded.CreateFilter(&filter));
        // The filter has to be let go here, while loaded still keeps its code in memory.
        EXPECT_TRUE(TestSupport::ReleaseLast(filter, kTheFilter));
    }
}

TEST(FilterCreation, AnUnreadableLogoFailsCreationToo)
{
    std::wstring module = RegisteredModulePath();
    ASSERT_FALSE(module.empty());
    CTempFolder folder;
    std::wstring copy = folder.File(L"Veilcast.ax");
    ASSERT_TRUE(CopyFileW(module.c_str(), copy.c_str(), FALSE));
    // A logo file that no reader can open.
    HANDLE locked = CreateFileW(folder.File(L"ZVLogo.jpg").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not NULL. The share mode of 0 makes
    // other attempts to open the file fail while this handle is open, so the logo is present,
    // unlike in the test above, but cannot be read.
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    {
        CLoadedModule loaded(copy);
        CComPtr<IBaseFilter> filter;
        EXPECT_EQ(E_FAIL, loaded.CreateFilter(&filter));
    }
    // Closed only after the inner block, so that the lock covers the whole creation attempt.
    CloseHandle(locked);
}

TEST_F(FilterObject, TheLogoIsA24BitPictureAtTheFirstOutputSize)
{
    CComQIPtr<ISetWebCameraProperty> property(m_filter.p);
    // The cast down to the class is valid only because the fixture's filter was made by code
    // linked into this exe, with no proxy between. It starts from the exact interface pointer that
    // was queried, so that static_cast can apply the right offset within the object.
    auto* filter = static_cast<CWebCamSourceFilter*>(static_cast<ISetWebCameraProperty*>(property.p));
    Gdiplus::Bitmap* logo = filter->Logo();
    ASSERT_NE(nullptr, logo);
    EXPECT_EQ(320u, logo->GetWidth());
    EXPECT_EQ(240u, logo->GetHeight());
    EXPECT_EQ(PixelFormat24bppRGB, logo->GetPixelFormat());
    EXPECT_FALSE(filter->IsInitialized());
    EXPECT_EQ(256, filter->ColourFactor()) << "the test exe is no messenger";
    std::wstring folder = filter->FilterFolder();
    ASSERT_FALSE(folder.empty());
    // The trailing backslash lets a file name be appended to the folder as it stands.
    EXPECT_EQ(L'\\', folder.back());
}

// Checks the COM identity rule as well as the list: whichever interface is asked for IUnknown, the
// very same pointer must come back. IAMStreamConfig and IKsPropertySet are refused here because
// they belong to the output pin, which a later test asks for them.
TEST_F(FilterObject, AnswersItsInterfacesAndNotThePinOnes)
{
    const struct { const IID* iid; const char* name; bool answered; } cases[] = {
        { &IID_IBaseFilter, "IBaseFilter", true },
        { &IID_IMediaFilter, "IMediaFilter", true },
        { &IID_IPersist, "IPersist", true },
        { &IID_IAMovieSetup, "IAMovieSetup", true },
        { &IID_IPersistPropertyBag, "IPersistPropertyBag", true },
        { &IID_IPersistStream, "IPersistStream", true },
        { &IID_ISpecifyPropertyPages, "ISpecifyPropertyPages", true },
        { &IID_ISetWebCameraProperty, "ISetWebCameraProperty", true },
        { &IID_IAMVideoProcAmp, "IAMVideoProcAmp", true },
        { &IID_IAMCameraControl, "IAMCameraControl", true },
        { &IID_IWebCamEffectSetting, "IWebCamEffectSetting", true },
        { &IID_IStillStreamConfig, "IStillStreamConfig", true },
        { &IID_ITimeStampMaker, "ITimeStampMaker", true },
        { &IID_IZVMotionDetect, "IZVMotionDetect", true },
        { &IID_IFreeHandDrawer, "IFreeHandDrawer", true },
        { &IID_IAMStreamConfig, "IAMStreamConfig", false },
        { &IID_IKsPropertySet, "IKsPropertySet", false },
        { &IID_IAMVideoControl, "IAMVideoControl", false },
        { &IID_IPin, "IPin", false },
    };
    CComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, m_filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An IUnknown pointer can hold any of these interfaces, since each begins with the
        // IUnknown methods. The reference is dropped at the end of each pass.
        CComPtr<IUnknown> p;
        HRESULT hr = m_filter->QueryInterface(*c.iid, reinterpret_cast<void**>(&p));
        if (!c.answered) {
            // A refused query must null the output as well as return the error, or a caller's
            // smart pointer would release garbage.
            EXPECT_EQ(E_NOINTERFACE, hr);
            EXPECT_FALSE(p);
            continue;
        }
        ASSERT_EQ(S_OK, hr);
        // Every interface leads back to the same object.
        CComPtr<IUnknown> back;
        ASSERT_EQ(S_OK, p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)));
        EXPECT_EQ(identity.p, back.p);
        CComPtr<IBaseFilter> filter;
        EXPECT_EQ(S_OK, p->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
    }
}

TEST_F(FilterObject, ClassIdThroughEveryPersistInterface)
{
    // The class id is reset to GUID_NULL before each further call, so a method that returned S_OK
    // without writing anything would be caught. IPersistStream and IPersistPropertyBag each derive
    // from IPersist, so each is a separate route to GetClassID.
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(E_POINTER, m_filter->GetClassID(NULL));
    EXPECT_EQ(S_OK, m_filter->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ZVWebCamSource, clsid));
    CComQIPtr<IPersistStream> stream(m_filter.p);
    CComQIPtr<IPersistPropertyBag> bag(m_filter.p);
    ASSERT_TRUE(stream && bag);
    clsid = GUID_NULL;
    EXPECT_EQ(S_OK, stream->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ZVWebCamSource, clsid));
    clsid = GUID_NULL;
    EXPECT_EQ(S_OK, bag->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ZVWebCamSource, clsid));

    // The property bag side keeps no settings: Load succeeds even with no bag at all, and Save
    // says it is not implemented.
    EXPECT_EQ(S_OK, bag->InitNew());
    EXPECT_EQ(S_OK, bag->Load(NULL, NULL));
    EXPECT_EQ(E_NOTIMPL, bag->Save(NULL, TRUE, TRUE));
}

TEST_F(FilterObject, PersistStreamHoldsOnlyTheVersionStamp)
{
    CComQIPtr<IPersistStream> persist(m_filter.p);
    ASSERT_TRUE(persist);
    CComPtr<IStream> stream;
    // TRUE makes the stream free its memory when its last reference goes.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(NULL, TRUE, &stream));
    ASSERT_EQ(S_OK, persist->Save(stream, TRUE));
    ULARGE_INTEGER max = {};
    EXPECT_EQ(S_OK, persist->GetSizeMax(&max));
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER end = {};
    // Moving by zero from the current position changes nothing but reports where the stream
    // stands, which after Save is the number of bytes written. GetSizeMax is an upper bound, so
    // the count may be smaller but not larger.
    stream->Seek(zero, STREAM_SEEK_CUR, &end);
    EXPECT_LE(end.QuadPart, max.QuadPart);
    // Load reads from the current position, so the stream has to be rewound first or it would
    // start at the end of the data.
    stream->Seek(zero, STREAM_SEEK_SET, NULL);
    EXPECT_EQ(S_OK, persist->Load(stream));
}

TEST_F(FilterObject, OnePropertyPageOfTheFiltersPageClass)
{
    CComQIPtr<ISpecifyPropertyPages> pages(m_filter.p);
    ASSERT_TRUE(pages);
    CAUUID list = {};
    ASSERT_EQ(S_OK, pages->GetPages(&list));
    ASSERT_EQ(1u, list.cElems);
    ASSERT_NE(nullptr, list.pElems);
    EXPECT_TRUE(IsEqualGUID(CLSID_ZVWebCameraPropertyPage, list.pElems[0]));
    // GetPages allocates the array with the COM task allocator and passes ownership to the caller.
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(E_POINTER, pages->GetPages(NULL));
}

TEST_F(FilterObject, OneOutputPinThatAnswersStreamConfigAndCategory)
{
    CComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, m_filter->EnumPins(&pins));
    // Two pins are asked for although one is expected, so that a second pin would show up as a
    // fetched count of 2.
    IPin* all[2] = {};
    ULONG fetched = 0;
    pins->Next(2, all, &fetched);
    ASSERT_EQ(1u, fetched);
    CComPtr<IPin> pin;
    // Next has already counted a reference for the caller. Attach takes it over without adding
    // another, which would otherwise never be released.
    pin.Attach(all[0]);
    PIN_INFO info = {};
    ASSERT_EQ(S_OK, pin->QueryPinInfo(&info));
    EXPECT_STREQ(L"Video Output Pin", info.achName);
    EXPECT_EQ(PINDIR_OUTPUT, info.dir);
    // QueryPinInfo adds a reference to the owning filter. Left unreleased, it would keep the
    // filter alive past TearDown.
    if (info.pFilter)
        info.pFilter->Release();
    CComQIPtr<IAMStreamConfig> config(pin.p);
    CComQIPtr<IKsPropertySet> category(pin.p);
    EXPECT_TRUE(config);
    EXPECT_TRUE(category);
    CComPtr<IPin> mjpg;
    EXPECT_EQ(VFW_E_NOT_FOUND, m_filter->FindPin(L"MJPG Output Pin", &mjpg));
}

TEST_F(FilterObject, PausingWithTheOutputUnconnectedStartsNothing)
{
    // Starts at a value the filter should not report, so a GetState that wrote nothing would fail
    // the check. With a timeout of 0, S_OK also means the change of state is already complete, not
    // pending.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(S_OK, m_filter->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
    EXPECT_EQ(S_OK, m_filter->Pause());
    EXPECT_EQ(S_OK, m_filter->GetState(0, &state));
    EXPECT_EQ(State_Paused, state);
    // Pausing a filter that is already paused must succeed too.
    EXPECT_EQ(S_OK, m_filter->Pause());
    EXPECT_EQ(S_OK, m_filter->Stop());
    EXPECT_EQ(S_OK, m_filter->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
}

TEST_F(FilterObject, SyncSourceWithoutACameraIsTheBasesOwn)
{
    CComPtr<IReferenceClock> clock;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemClock, NULL, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                                     reinterpret_cast<void**>(&clock)));
    EXPECT_EQ(S_OK, m_filter->SetSyncSource(clock));
    CComPtr<IReferenceClock> got;
    EXPECT_EQ(S_OK, m_filter->GetSyncSource(&got));
    // The same pointer must come back, not merely some working clock. Setting NULL afterwards
    // makes the filter drop its reference to the clock.
    EXPECT_EQ(clock.p, got.p);
    EXPECT_EQ(S_OK, m_filter->SetSyncSource(NULL));
}

TEST_F(FilterObject, WithoutACameraTheSevenRgb24TypesAreOffered)
{
    CComPtr<IPin> pin = OutputPin(m_filter);
    ASSERT_TRUE(pin);
    CComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, pin->EnumMediaTypes(&types));
    // The order is part of the check, since the types are compared by position. The first entry is
    // the size that the logo has as well.
    const int sizes[7][2] = { { 320, 240 }, { 176, 144 }, { 160, 120 }, { 352, 288 },
                              { 640, 480 }, { 704, 576 }, { 720, 480 } };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        AM_MEDIA_TYPE* mt = NULL;
        // The fetched count may be NULL only because a single item is requested. The enumerator
        // allocates the type, and DeleteMediaType below frees both its format block and the
        // structure itself.
        ASSERT_EQ(S_OK, types->Next(1, &mt, NULL));
        EXPECT_TRUE(mt->majortype == MEDIATYPE_Video);
        EXPECT_TRUE(mt->subtype == MEDIASUBTYPE_RGB24);
        EXPECT_TRUE(mt->formattype == FORMAT_VideoInfo);
        EXPECT_FALSE(mt->bTemporalCompression);
        // The block is a full VIDEOINFO, which is larger than the VIDEOINFOHEADER it is read as
        // below.
        ASSERT_EQ(sizeof(VIDEOINFO), mt->cbFormat);
        const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        EXPECT_EQ(sizes[i][0], vih->bmiHeader.biWidth);
        EXPECT_EQ(sizes[i][1], vih->bmiHeader.biHeight);
        EXPECT_EQ(24, vih->bmiHeader.biBitCount);
        // Bitmap rows are padded to a multiple of 4 bytes. Each width here is divisible by 4, so
        // no padding arises and width times height times 3 is exact: 320 x 240 x 3 = 230400.
        EXPECT_EQ(static_cast<DWORD>(sizes[i][0] * sizes[i][1] * 3), vih->bmiHeader.biSizeImage);
        EXPECT_EQ(vih->bmiHeader.biSizeImage, mt->lSampleSize);
        EXPECT_EQ(0, vih->AvgTimePerFrame);
        EXPECT_EQ(100, vih->bmiHeader.biXPelsPerMeter);
        DeleteMediaType(mt);
    }
    AM_MEDIA_TYPE* mt = NULL;
    // An eighth request must end the list; S_FALSE means fewer items were returned than asked for.
    EXPECT_EQ(S_FALSE, types->Next(1, &mt, NULL));
}

TEST_F(FilterObject, OnlyUsableRgb24TypesAreAccepted)
{
    CComPtr<IPin> pin = OutputPin(m_filter);
    ASSERT_TRUE(pin);
    // Builds a media type whose format block has exactly the given length, so that blocks too
    // short for their header can be tried. Fields not set here stay zero, including the image
    // size, so the accepted cases show that the pin does not insist on it.
    auto make = [](const GUID& major, const GUID& sub, const GUID& format, LONG w, LONG h, WORD bits,
                   ULONG block) {
        CMediaType mt;
        mt.SetType(&major);
        mt.SetSubtype(&sub);
        mt.SetFormatType(&format);
        BYTE* p = mt.AllocFormatBuffer(block);
        ZeroMemory(p, block);
        BITMAPINFOHEADER* h2 = NULL;
        // The header is filled in only if the block can hold it, which keeps the helper from
        // writing past a short block. VIDEOINFOHEADER takes 88 bytes and VIDEOINFOHEADER2 takes
        // 112, so a block of 40 is too short for either and one of 88 is too short for the second.
        if (format == FORMAT_VideoInfo && block >= sizeof(VIDEOINFOHEADER))
            h2 = &reinterpret_cast<VIDEOINFOHEADER*>(p)->bmiHeader;
        if (format == FORMAT_VideoInfo2 && block >= sizeof(VIDEOINFOHEADER2))
            h2 = &reinterpret_cast<VIDEOINFOHEADER2*>(p)->bmiHeader;
        if (h2) {
            h2->biSize = sizeof(BITMAPINFOHEADER);
            h2->biWidth = w;
            h2->biHeight = h;
            h2->biPlanes = 1;
            h2->biBitCount = bits;
        }
        return mt;
    };
    // Most refused rows change one thing from the first, accepted row, so a failure points at one
    // check; RGB32 changes both subtype and bit count. The huge case needs 100000 x 100000 x 3 =
    // 30000000000 bytes, far beyond what a 32-bit size can hold, so a size computed in 32 bits
    // would wrap round to a smaller number.
    const struct { const char* name; CMediaType mt; HRESULT expected; } cases[] = {
        { "RGB24 320x240", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 320, 240, 24, 88), S_OK },
        { "RGB24 of any size", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 100, 36, 24, 88), S_OK },
        { "RGB24 VIDEOINFOHEADER2", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo2, 320, 240, 24, 112), S_OK },
        { "RGB32", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 320, 240, 32, 88), S_FALSE },
        { "audio", make(MEDIATYPE_Audio, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 320, 240, 24, 88), S_FALSE },
        { "short format block", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 320, 240, 24, 40), S_FALSE },
        { "short VIDEOINFOHEADER2", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo2, 320, 240, 24, 88), S_FALSE },
        { "other format type", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_WaveFormatEx, 320, 240, 24, 88), S_FALSE },
        { "zero width", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 0, 240, 24, 88), S_FALSE },
        { "top-down", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 320, -240, 24, 88), S_FALSE },
        { "header of 32 bits", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 320, 240, 32, 88), S_FALSE },
        { "huge", make(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 100000, 100000, 24, 88), S_FALSE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // S_FALSE is a success code, so the results are compared exactly; a SUCCEEDED test would
        // take a refusal for acceptance.
        EXPECT_EQ(c.expected, pin->QueryAccept(&c.mt));
    }
    // This type has no format block at all, so the pin must refuse it without reading through a
    // null pointer.
    CMediaType noFormat;
    noFormat.SetType(&MEDIATYPE_Video);
    noFormat.SetSubtype(&MEDIASUBTYPE_RGB24);
    EXPECT_EQ(S_FALSE, pin->QueryAccept(&noFormat));
}

TEST_F(FilterObject, TwoFiltersHoldDifferentInstanceNames)
{
    // Made while the fixture's filter is still alive, so both hold their names at the same moment.
    CComPtr<IBaseFilter> second = MakeFilter();
    ASSERT_TRUE(second);
    auto name = [](IBaseFilter* f) {
        CComQIPtr<ISetWebCameraProperty> p(f);
        // The name is copied into a string, so the comparison below does not depend on storage
        // inside the filter.
        return std::wstring(static_cast<CWebCamSourceFilter*>(static_cast<ISetWebCameraProperty*>(p.p))->InstanceName());
    };
    std::wstring a = name(m_filter);
    std::wstring b = name(second);
    EXPECT_NE(a, b);
    // A find result of 0 means the name begins with the prefix; what follows it is left open.
    EXPECT_EQ(0u, a.find(L"ZVWebCamera"));
    EXPECT_EQ(0u, b.find(L"ZVWebCamera"));
    EXPECT_TRUE(TestSupport::ReleaseLast(second, kTheFilter));
}

TEST(InstanceName, TheBaseNameFirstThenTheFirstFreeNumber)
{
    WCHAR base[64];
    // The process id keeps test runs going on at the same time from competing for one name.
    // _snwprintf writes no terminator when the text fills the buffer, hence the explicit zero in
    // the last place.
    _snwprintf(base, 64, L"VeilcastTestName%lu", GetCurrentProcessId());
    base[63] = 0;
    const std::wstring b = base;
    {
        // The constructor tries only the bare base name. first gets it, so second is left
        // unreserved until Acquire looks for a numbered one: it takes _0, and third, finding _0
        // still held, takes _1.
        CInstanceName first(base);
        EXPECT_TRUE(first.IsReserved());
        EXPECT_EQ(b, first.Name());
        CInstanceName second(base);
        EXPECT_FALSE(second.IsReserved());
        ASSERT_TRUE(second.Acquire(NULL));
        EXPECT_EQ(b + L"_0", second.Name());
        CInstanceName third(base);
        ASSERT_TRUE(third.Acquire(NULL));
        EXPECT_EQ(b + L"_1", third.Name());
        // A name can be given up before its holder is destroyed; the destructor then runs on a
        // holder that has nothing reserved.
        third.Release();
        EXPECT_FALSE(third.IsReserved());
    }
    // Names come free with their holders.
    CInstanceName again(base);
    // first was destroyed at the end of the block above, so the bare base name can be taken again
    // without a number.
    EXPECT_TRUE(again.IsReserved());
    EXPECT_EQ(b, again.Name());
}

TEST_F(FilterObject, IksPropertySetGivesTheCaptureCategory)
{
    CComPtr<IPin> pin = OutputPin(m_filter);
    CComQIPtr<IKsPropertySet> ks(pin.p);
    // Covers a missing pin as well, since querying an empty pointer gives an empty one.
    ASSERT_TRUE(ks);
    GUID category = GUID_NULL;
    DWORD returned = 0;
    EXPECT_EQ(S_OK, ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL, 0, &category, sizeof(category),
                            &returned));
    EXPECT_TRUE(IsEqualGUID(PIN_CATEGORY_CAPTURE, category));
    // The call must report the number of bytes it wrote, 16 for a GUID.
    EXPECT_EQ(sizeof(GUID), returned);
    DWORD support = 0;
    EXPECT_EQ(S_OK, ks->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, &support));
    // An exact comparison: the category can be read, and no support for setting it may be
    // reported.
    EXPECT_EQ(static_cast<DWORD>(KSPROPERTY_SUPPORT_GET), support);
}
