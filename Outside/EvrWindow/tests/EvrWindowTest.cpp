// The EVR window filter in a filter graph beside a stand-in EVR that records what its display
// control is told: the graph's window interfaces reach the EVR through the filter.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <evr.h>
#include <mfidl.h>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/Streams.h"

namespace
{

// The window filter searches the graph for this class id, so the fake must carry exactly this
// value to be found.
const GUID kClsidEvr = {0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}};
// Must equal CLSID_NorvaneEvrWindow, because the fixture creates the filter through COM and not
// from its class.
const GUID kClsidEvrWindow = {0xCA3B8562, 0x356C, 0x4AA2, {0xA0, 0x53, 0xF5, 0x72, 0x22, 0xE6, 0xB2, 0x01}};
const GUID kMrVideoRenderService = {0x1092A86C, 0xAB1A, 0x459A, {0xA3, 0x36, 0x83, 0x1F, 0xBC, 0x4D, 0x11, 0xFF}};
const GUID kIidGetService = {0xFA993888, 0x4383, 0x415A, {0xA9, 0x30, 0xDD, 0x47, 0x2A, 0x8C, 0xF6, 0xF7}};
const GUID kIidDisplayControl = {0xA490B1E4, 0xAB84, 0x4D31, {0xA1, 0xB2, 0x18, 0x1E, 0x03, 0xB1, 0x07, 0x7A}};

// A pinless filter under the EVR's class id whose display control records its calls.
class CFakeEvr : public CBaseFilter, public IMFGetService, public IMFVideoDisplayControl
{
public:
    // The target starts empty, so a test can tell that a rectangle really arrived.
    CFakeEvr() : CBaseFilter(TEXT("Fake EVR"), NULL, &m_cs, kClsidEvr), m_hwnd(NULL) { SetRectEmpty(&m_dest); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // Only the service interface is offered here. The display control can be had through
        // GetService alone, which makes the window filter take the same route as with a real EVR.
        if (riid == kIidGetService)
            return GetInterface(static_cast<IMFGetService*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return NULL; }

    STDMETHODIMP GetService(REFGUID service, REFIID riid, LPVOID* ppv) override
    {
        // Any other service or interface is refused, so a wrong id in the window filter shows up
        // as calls that never arrive.
        if (service != kMrVideoRenderService || riid != kIidDisplayControl)
            return E_NOINTERFACE;
        *ppv = static_cast<IMFVideoDisplayControl*>(this);
        // The reference belongs to the caller; the window filter releases it after each use.
        AddRef();
        return S_OK;
    }

    STDMETHODIMP GetNativeVideoSize(SIZE* video, SIZE* aspect) override
    {
        // The expected numbers in both tests rest on this 320 x 240 picture, such as the fractions
        // of the source and the sizes that are refused.
        if (video) { video->cx = 320; video->cy = 240; }
        if (aspect) { aspect->cx = 4; aspect->cy = 3; }
        return S_OK;
    }
    STDMETHODIMP GetIdealVideoSize(SIZE*, SIZE*) override { return E_NOTIMPL; }
    STDMETHODIMP SetVideoPosition(const MFVideoNormalizedRect* src, const LPRECT dst) override
    {
        // A null pointer leaves the recorded value as it was.
        if (src) m_source = *src;
        if (dst) m_dest = *dst;
        return S_OK;
    }
    STDMETHODIMP GetVideoPosition(MFVideoNormalizedRect*, LPRECT) override { return E_NOTIMPL; }
    STDMETHODIMP SetAspectRatioMode(DWORD) override { return S_OK; }
    STDMETHODIMP GetAspectRatioMode(DWORD*) override { return E_NOTIMPL; }
    // Recorded so that a test can compare it with the owner it passed in.
    STDMETHODIMP SetVideoWindow(HWND hwnd) override { m_hwnd = hwnd; return S_OK; }
    STDMETHODIMP GetVideoWindow(HWND* phwnd) override { *phwnd = m_hwnd; return S_OK; }
    STDMETHODIMP RepaintVideo() override { return S_OK; }
    STDMETHODIMP GetCurrentImage(BITMAPINFOHEADER*, BYTE**, DWORD*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetBorderColor(COLORREF) override { return S_OK; }
    STDMETHODIMP GetBorderColor(COLORREF*) override { return E_NOTIMPL; }
    STDMETHODIMP SetRenderingPrefs(DWORD) override { return S_OK; }
    STDMETHODIMP GetRenderingPrefs(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetFullscreen(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetFullscreen(BOOL*) override { return E_NOTIMPL; }

    CCritSec m_cs;
    HWND m_hwnd;
    RECT m_dest;
    // Starts as the whole picture, the same value the filter sends while no source is set.
    MFVideoNormalizedRect m_source = {0, 0, 1, 1};
};

// A graph holding the recording EVR and the window filter; both leave the graph at the end.
class EvrWindow : public ::testing::Test
{
protected:
    // The fake EVR joins first, then the window filter. The filter looks the EVR up at each call,
    // so this order is not essential to it.
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                                  reinterpret_cast<void**>(&graph)));
        // A new base-class object has a reference count of zero. The query below takes the first
        // reference for evr, which from then on keeps the fake alive; fake itself is a plain
        // pointer for reading the records.
        fake = new CFakeEvr();
        fake->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&evr));
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(evr, L"Video Renderer"));
        // Created by class id, so the filter's COM module has to be available to COM on the
        // machine running the test.
        ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(kClsidEvrWindow, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                                  reinterpret_cast<void**>(&window)));
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(window, L"Norvane EVR Window"));
    }
    // Runs even when SetUp stopped at a failed assertion, hence the null checks. Removing the
    // filters makes the graph drop its references before the pointers below are released.
    void TearDown() override
    {
        if (graph != NULL && window != NULL)
            graph->RemoveFilter(window);
        if (graph != NULL && evr != NULL)
            graph->RemoveFilter(evr);
    }

    CComPtr<IGraphBuilder> graph;
    CFakeEvr* fake = NULL;   // owned by evr
    CComPtr<IBaseFilter> evr;
    CComPtr<IBaseFilter> window;
};

} // namespace

// Goes through the graph's own IVideoWindow and IBasicVideo, which pass the calls to the filter
// that offers them. Each step builds on the state left by the one before, so the order matters.
TEST_F(EvrWindow, GraphWindowCallsReachTheEvr)
{
    // A popup that is never shown; the filter needs only a valid window handle.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
    CComPtr<IVideoWindow> vw;
    ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&vw)));
    EXPECT_HRESULT_SUCCEEDED(vw->put_Owner(reinterpret_cast<OAHWND>(owner)));
    EXPECT_EQ(fake->m_hwnd, owner);
    // The EVR takes edges, not sizes, so right is 10 + 320 = 330 and bottom 20 + 240 = 260.
    EXPECT_HRESULT_SUCCEEDED(vw->SetWindowPosition(10, 20, 320, 240));
    EXPECT_EQ(fake->m_dest.left, 10);
    EXPECT_EQ(fake->m_dest.top, 20);
    EXPECT_EQ(fake->m_dest.right, 330);
    EXPECT_EQ(fake->m_dest.bottom, 260);
    long l = 0, t = 0, w = 0, h = 0;
    EXPECT_HRESULT_SUCCEEDED(vw->GetWindowPosition(&l, &t, &w, &h));
    EXPECT_EQ(l, 10);
    EXPECT_EQ(h, 240);
    // Moves the left edge and keeps the width, so right becomes 0 + 320 = 320. Top stays 20, which
    // the destination check below relies on.
    EXPECT_HRESULT_SUCCEEDED(vw->put_Left(0));
    EXPECT_EQ(fake->m_dest.left, 0);
    EXPECT_EQ(fake->m_dest.right, 320);

    CComPtr<IBasicVideo> bv;
    ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&bv)));
    long vwidth = 0, vheight = 0;
    EXPECT_HRESULT_SUCCEEDED(bv->GetVideoSize(&vwidth, &vheight));
    EXPECT_EQ(vwidth, 320);
    EXPECT_EQ(vheight, 240);
    // Half the picture each way: 160 / 320 and 120 / 240 both give 0.5.
    EXPECT_HRESULT_SUCCEEDED(bv->SetSourcePosition(0, 0, 160, 120));
    EXPECT_FLOAT_EQ(fake->m_source.right, 0.5f);
    EXPECT_FLOAT_EQ(fake->m_source.bottom, 0.5f);
    // Larger than the 320 x 240 picture, so it is refused before anything is stored.
    EXPECT_EQ(bv->SetSourcePosition(0, 0, 640, 480), E_INVALIDARG);
    // Relative to the window, now at 0, 20: left 0 + 5, top 20 + 5 = 25, right 0 + 5 + 100 = 105.
    EXPECT_HRESULT_SUCCEEDED(bv->SetDestinationPosition(5, 5, 100, 100));
    EXPECT_EQ(fake->m_dest.left, 5);
    EXPECT_EQ(fake->m_dest.top, 25);
    EXPECT_EQ(fake->m_dest.right, 105);
    EXPECT_EQ(bv->IsUsingDefaultDestination(), S_FALSE);
    // Back to the whole window, so right is 320 again.
    EXPECT_HRESULT_SUCCEEDED(bv->SetDefaultDestinationPosition());
    EXPECT_EQ(fake->m_dest.right, 320);

    EXPECT_HRESULT_SUCCEEDED(vw->put_Visible(OAFALSE));
    // Hiding reaches the EVR as an empty target rectangle.
    EXPECT_TRUE(IsRectEmpty(&fake->m_dest));
    // The interfaces are given up before the owner window is destroyed and before TearDown takes
    // the filters out.
    vw.Release();
    bv.Release();
    DestroyWindow(owner);
}

// Every edge of the window, source and destination rectangles is put and read back one at a time,
// the kept longs come back as set, and a missing out pointer is refused.
TEST_F(EvrWindow, EdgesAndKeptValuesReadBackAsSet)
{
    CComPtr<IVideoWindow> vw;
    CComPtr<IBasicVideo> bv;
    // Asks the filter directly instead of the graph, so the results are the filter's own.
    ASSERT_HRESULT_SUCCEEDED(window->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&vw)));
    ASSERT_HRESULT_SUCCEEDED(window->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&bv)));

    ASSERT_HRESULT_SUCCEEDED(vw->SetWindowPosition(1, 2, 300, 200));
    // The default source is 320 wide, and moving its left edge to 7 would reach 327 and be
    // refused. From 100 x 100 the edges end at 7 + 160 = 167 and 9 + 120 = 129, inside the
    // picture.
    ASSERT_HRESULT_SUCCEEDED(bv->SetSourcePosition(0, 0, 100, 100));   // room for every edge below
    ASSERT_HRESULT_SUCCEEDED(bv->SetDestinationPosition(0, 0, 300, 200));
    // One row per edge, holding the put and get methods of all three rectangles as member pointers
    // so that the loop can treat them alike.
    struct Edge
    {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IVideoWindow::*putWindow)(long);
        HRESULT (STDMETHODCALLTYPE IVideoWindow::*getWindow)(long*);
        HRESULT (STDMETHODCALLTYPE IBasicVideo::*putSource)(long);
        HRESULT (STDMETHODCALLTYPE IBasicVideo::*getSource)(long*);
        HRESULT (STDMETHODCALLTYPE IBasicVideo::*putDest)(long);
        HRESULT (STDMETHODCALLTYPE IBasicVideo::*getDest)(long*);
        long value;
    };
    const Edge edges[] = {
        {"left", &IVideoWindow::put_Left, &IVideoWindow::get_Left, &IBasicVideo::put_SourceLeft,
         &IBasicVideo::get_SourceLeft, &IBasicVideo::put_DestinationLeft, &IBasicVideo::get_DestinationLeft, 7},
        {"top", &IVideoWindow::put_Top, &IVideoWindow::get_Top, &IBasicVideo::put_SourceTop,
         &IBasicVideo::get_SourceTop, &IBasicVideo::put_DestinationTop, &IBasicVideo::get_DestinationTop, 9},
        {"width", &IVideoWindow::put_Width, &IVideoWindow::get_Width, &IBasicVideo::put_SourceWidth,
         &IBasicVideo::get_SourceWidth, &IBasicVideo::put_DestinationWidth, &IBasicVideo::get_DestinationWidth, 160},
        {"height", &IVideoWindow::put_Height, &IVideoWindow::get_Height, &IBasicVideo::put_SourceHeight,
         &IBasicVideo::get_SourceHeight, &IBasicVideo::put_DestinationHeight, &IBasicVideo::get_DestinationHeight, 120},
    };
    for (const Edge& e : edges) {
        // Reset to -1, which is no expected value, so a getter that writes nothing is caught.
        long got = -1;
        EXPECT_HRESULT_SUCCEEDED((vw.p->*e.putWindow)(e.value)) << e.name;
        EXPECT_HRESULT_SUCCEEDED((vw.p->*e.getWindow)(&got)) << e.name;
        EXPECT_EQ(got, e.value) << e.name;
        EXPECT_EQ((vw.p->*e.getWindow)(NULL), E_POINTER) << e.name;
        got = -1;
        EXPECT_HRESULT_SUCCEEDED((bv.p->*e.putSource)(e.value)) << e.name;
        EXPECT_HRESULT_SUCCEEDED((bv.p->*e.getSource)(&got)) << e.name;
        EXPECT_EQ(got, e.value) << e.name;
        EXPECT_EQ((bv.p->*e.getSource)(NULL), E_POINTER) << e.name;
        got = -1;
        EXPECT_HRESULT_SUCCEEDED((bv.p->*e.putDest)(e.value)) << e.name;
        EXPECT_HRESULT_SUCCEEDED((bv.p->*e.getDest)(&got)) << e.name;
        EXPECT_EQ(got, e.value) << e.name;
        EXPECT_EQ((bv.p->*e.getDest)(NULL), E_POINTER) << e.name;
    }
    // Reads the window as a whole, to show that setting one edge did not disturb those set before
    // it.
    long l = 0, t = 0, w = 0, h = 0;
    EXPECT_HRESULT_SUCCEEDED(vw->GetWindowPosition(&l, &t, &w, &h));
    EXPECT_EQ(l, 7);
    EXPECT_EQ(t, 9);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    // A source edge past the picture is refused and the source kept.
    EXPECT_EQ(bv->put_SourceWidth(400), E_INVALIDARG);
    EXPECT_HRESULT_SUCCEEDED(bv->GetSourcePosition(&l, &t, &w, &h));
    EXPECT_EQ(w, 160);

    long style = 0, styleEx = 0, autoShow = 0;
    // Differs from the filter's initial style, so a put that stored nothing would fail the check.
    EXPECT_HRESULT_SUCCEEDED(vw->put_WindowStyle(WS_CHILD | WS_VISIBLE));
    EXPECT_HRESULT_SUCCEEDED(vw->put_WindowStyleEx(WS_EX_TOPMOST));
    EXPECT_HRESULT_SUCCEEDED(vw->put_AutoShow(OAFALSE));
    EXPECT_HRESULT_SUCCEEDED(vw->get_WindowStyle(&style));
    EXPECT_HRESULT_SUCCEEDED(vw->get_WindowStyleEx(&styleEx));
    EXPECT_HRESULT_SUCCEEDED(vw->get_AutoShow(&autoShow));
    EXPECT_EQ(style, static_cast<long>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(styleEx, static_cast<long>(WS_EX_TOPMOST));
    EXPECT_EQ(autoShow, OAFALSE);
    EXPECT_EQ(vw->get_WindowStyle(NULL), E_POINTER);

    vw.Release();
    bv.Release();
}
