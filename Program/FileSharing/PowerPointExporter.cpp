/*
 * Drives PowerPoint through dispatch calls to count a presentation's slides or save them as JPEG
 * files. The constructor starts COM and creates the application object once; CountSlides and
 * ExportSlidesAsJpeg then each open the presentation, fetch its slide collection, work on it and
 * close it again. Opening and fetching answer S_OK with an object, S_FALSE when a call succeeded
 * but gave none, and a failure code otherwise, so callers compare with S_OK. The cancel flag
 * outlives a call: once set, it stops later exports too until SetCancel(FALSE).
 */
#include "Program/FileSharing/PowerPointExporter.h"

#include "Platform/Com/ComVariant.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/FileSharing/PowerPointDispIds.h"

namespace {

const LPCWSTR kOldVersions[] = {L"PowerPoint.Application.7", L"PowerPoint.Application.8",
                                L"PowerPoint.Application.9"};
const LPCWSTR kKnownVersions[] = {L"PowerPoint.Application.7", L"PowerPoint.Application.8",
                                  L"PowerPoint.Application.9", L"PowerPoint.Application.10",
                                  L"PowerPoint.Application.11"};

BOOL FileExists(LPCWSTR path)
{
    if (!path || !*path)
        return FALSE;
    DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The dispatch of a VT_DISPATCH result, handed over to the driver.
void TakeDispatch(VARIANT& value, COleDispatchDriver& driver)
{
    IDispatch* dispatch = value.vt == VT_DISPATCH ? value.pdispVal : NULL;
    // The reference moves to the driver, so the variant is emptied here; otherwise its destructor
    // would release the same pointer a second time.
    value.vt = VT_EMPTY;
    driver.AttachDispatch(dispatch, TRUE);
}

}  // namespace

BOOL AnyProgIdRegistered(const LPCWSTR* progIds, int count)
{
    for (int i = 0; i < count; ++i)
    {
        CLSID clsid;
        if (SUCCEEDED(::CLSIDFromProgID(progIds[i], &clsid)))
            return TRUE;
    }
    return FALSE;
}

CPowerPointExporter::CPowerPointExporter() : m_bCreated(0), m_nCancel(0)
{
    // The result decides about CoUninitialize later: S_FALSE, COM already started on this thread,
    // counts as success and must be balanced, while a failure such as RPC_E_CHANGED_MODE must not
    // be.
    m_hrCoInit = ::CoInitialize(NULL);
    HRESULT hr = S_OK;
    m_bCreated = CreateDispatch(L"Powerpoint.Application", &hr) ? 1 : 0;
    if (!m_bCreated)
        DUMP_MSG(L"PowerPoint application not created: 0x%08lX\n", (unsigned long)hr);
}

CPowerPointExporter::~CPowerPointExporter()
{
    // The application has to go before COM does; left to the base class destructor, the release
    // would come after CoUninitialize.
    ReleaseDispatch();
    if (SUCCEEDED(m_hrCoInit))
        ::CoUninitialize();
}

BOOL CPowerPointExporter::IsPowerPointMissing()
{
    // -1 stands for not asked yet. The answer is kept for the life of the process, so a PowerPoint
    // installed meanwhile goes unnoticed.
    static int s_missing = -1;
    if (s_missing < 0)
        s_missing = AnyProgIdRegistered(kKnownVersions, ARRAYSIZE(kKnownVersions)) ? 0 : 1;
    return s_missing == 1;
}

BOOL CPowerPointExporter::IsOldPowerPoint()
{
    static int s_old = -1;
    if (s_old < 0)
        s_old = AnyProgIdRegistered(kOldVersions, ARRAYSIZE(kOldVersions)) ? 1 : 0;
    return s_old == 1;
}

HRESULT CPowerPointExporter::__OpenPresentation(LPCWSTR path, COleDispatchDriver& presentation)
{
    CComVariant value;
    HRESULT hr = InvokeHelper(PPT_DISPID_PRESENTATIONS, DISPATCH_PROPERTYGET, VT_DISPATCH, &value);
    if (FAILED(hr))
        return hr;
    COleDispatchDriver presentations;
    TakeDispatch(value, presentations);
    if (!presentations.m_lpDispatch)
        return S_FALSE;
    // In the order of Open's parameters: file name, read-only, untitled, with window.
    CComVariant args[4] = {CComVariant(path), CComVariant(1L), CComVariant(0L), CComVariant(0L)};
    hr = presentations.InvokeHelper(IsOldPowerPoint() ? PPT_DISPID_OPEN_OLD : PPT_DISPID_OPEN, DISPATCH_METHOD, VT_DISPATCH,
                                    &value, args, 4);
    if (FAILED(hr))
    {
        DUMP_MSG(L"Presentations.Open failed: 0x%08lX %s\n", (unsigned long)hr,
                (LPCWSTR)presentations.GetLastErrorText());
        return hr;
    }
    TakeDispatch(value, presentation);
    return presentation.m_lpDispatch ? S_OK : S_FALSE;
}

HRESULT CPowerPointExporter::__GetSlides(COleDispatchDriver& presentation, COleDispatchDriver& slides, long* count)
{
    *count = 0;
    CComVariant value;
    HRESULT hr = presentation.InvokeHelper(PPT_DISPID_SLIDES, DISPATCH_PROPERTYGET, VT_DISPATCH, &value);
    if (FAILED(hr))
        return hr;
    TakeDispatch(value, slides);
    if (!slides.m_lpDispatch)
        return S_FALSE;
    hr = slides.InvokeHelper(PPT_DISPID_COUNT, DISPATCH_PROPERTYGET, VT_I4, &value);
    if (FAILED(hr))
        return hr;
    *count = value.lVal;
    return S_OK;
}

// The presentation is closed so that PowerPoint does not keep the user's file
// open for the rest of the run.
void CPowerPointExporter::__ClosePresentation(COleDispatchDriver& presentation)
{
    // Close is looked up by name, not by a fixed id. If the lookup or the call fails, the
    // reference is still released.
    DISPID close = DISPID_UNKNOWN;
    if (presentation.m_lpDispatch && SUCCEEDED(presentation.GetIdOfName(L"Close", &close)))
        presentation.InvokeHelper(close, DISPATCH_METHOD, VT_EMPTY, NULL);
    presentation.ReleaseDispatch();
}

int CPowerPointExporter::CountSlides(LPCWSTR path)
{
    if (!m_bCreated || !FileExists(path))
        return 0;
    COleDispatchDriver presentation;
    if (__OpenPresentation(path, presentation) != S_OK)
        return 0;
    COleDispatchDriver slides;
    long count = 0;
    HRESULT hr = __GetSlides(presentation, slides, &count);
    slides.ReleaseDispatch();
    __ClosePresentation(presentation);
    return hr == S_OK && count > 0 ? (int)count : 0;
}

int CPowerPointExporter::ExportSlidesAsJpeg(LPCWSTR path, LPCWSTR folder, int width, int height,
                                            std::vector<CString>& paths, IExportProgressSink* sink)
{
    paths.clear();
    if (!m_bCreated || !FileExists(path) || !folder)
        return PPT_EXPORT_NOTHING_DONE;
    CString first(folder);
    AppendPath(first, L"Slide_0001.jpg");
    // Checked before PowerPoint opens anything. The room of 256 includes the terminating zero, so
    // 255 characters pass, 14 of them for Slide_0001.jpg.
    if (first.GetLength() >= kPathRoom)
        return PPT_EXPORT_NOTHING_DONE;

    COleDispatchDriver presentation;
    HRESULT hr = __OpenPresentation(path, presentation);
    if (FAILED(hr))
        return PPT_EXPORT_CALL_FAILED;
    if (hr != S_OK)
        return PPT_EXPORT_NOTHING_DONE;

    int result = PPT_EXPORT_OK;
    COleDispatchDriver slides;
    long count = 0;
    hr = __GetSlides(presentation, slides, &count);
    if (FAILED(hr))
        result = PPT_EXPORT_CALL_FAILED;
    else if (hr != S_OK)
        result = PPT_EXPORT_NOTHING_DONE;
    // A count of 0 leaves the result at PPT_EXPORT_OK with no paths. A changed result ends the
    // loop at its next test.
    for (long number = 1; result == PPT_EXPORT_OK && number <= count; ++number)
    {
        // Asked between slides, so a slide being exported is finished first.
        if (IsCancelled())
        {
            if (sink)
                sink->OnProgress(0);
            result = PPT_EXPORT_CANCELLED;
            break;
        }
        CString name, full(folder);
        name.Format(L"Slide_%04ld.jpg", number);
        AppendPath(full, name);
        // %04ld is a minimum width: slide 10000 gives Slide_10000.jpg, one character longer than
        // the name checked above.
        if (full.GetLength() >= kPathRoom)
        {
            result = PPT_EXPORT_CALL_FAILED;
            break;
        }

        CComVariant index(number), value;
        hr = slides.InvokeHelper(PPT_DISPID_ITEM, DISPATCH_METHOD, VT_DISPATCH, &value, &index, 1);
        COleDispatchDriver slide;
        if (SUCCEEDED(hr))
            TakeDispatch(value, slide);
        if (SUCCEEDED(hr) && slide.m_lpDispatch)
        {
            CComVariant args[4] = {CComVariant(full), CComVariant(L"jpg"), CComVariant((long)width),
                                   CComVariant((long)height)};
            hr = slide.InvokeHelper(PPT_DISPID_EXPORT, DISPATCH_METHOD, VT_EMPTY, NULL, args, 4);
        }
        else if (SUCCEEDED(hr))
            hr = E_POINTER;
        if (FAILED(hr))
        {
            DUMP_MSG(L"Slide %ld export failed: 0x%08lX %s\n", number, (unsigned long)hr,
                    (LPCWSTR)slide.GetLastErrorText());
            // No OnProgress(0) here: the sink hears of a cancel and of lack of room, not of a
            // failed call.
            result = PPT_EXPORT_CALL_FAILED;
            break;
        }

        paths.push_back(full);
        if (sink)
            sink->OnProgress(1);
        // The check follows the write, so a last slide that leaves less than 104857600 bytes (100
        // MB) still gives PPT_EXPORT_OUT_OF_SPACE, with its path already in paths. The cancel flag
        // also stops the caller's remaining files.
        if (QueryFreeSpace(m_freeSpace, full) < kMinFreeBytes)
        {
            SetCancel(TRUE);
            if (sink)
                sink->OnProgress(0);
            result = PPT_EXPORT_OUT_OF_SPACE;
        }
    }
    slides.ReleaseDispatch();
    __ClosePresentation(presentation);
    return result;
}
