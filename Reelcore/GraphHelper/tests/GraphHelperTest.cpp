// The graph helper library on real graphs of Wine's filter graph manager.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "Platform/DShow/Streams.h"
#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Tapewell/tests/Support/TestSources.h"
#include "TestSupport/Lib/TestClock.h"

using namespace TapewellTest;

namespace
{

// Owns one filter graph for the length of a test and offers short ways to fill it. The destructor
// stops the graph before clearing it, because ClearGraph refuses a graph that is not stopped.
struct Graph
{
    CComPtr<IGraphBuilder> g;
    Graph() { g.CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER); }
    ~Graph()
    {
        if (g) {
            StopGraph(g);
            ClearGraph(g);
        }
    }
    // Adds through the helper but looks the filter up through the graph itself, so the helper's
    // naming is checked independently. The returned pointer is a reference of its own and outlives
    // the filter's removal.
    CComPtr<IBaseFilter> Add(REFCLSID clsid, const wchar_t* name)
    {
        EXPECT_HRESULT_SUCCEEDED(AddFilterByCLSID(g, clsid, name));
        CComPtr<IBaseFilter> f;
        g->FindFilterByName(name, &f);
        return f;
    }
    CComPtr<IBaseFilter> AddPattern(const wchar_t* name, bool paced = false)
    {
        PatternFormat pf;
        pf.paced = paced;
        CTestPatternSource* s = CTestPatternSource::Create(pf);
        CComPtr<IBaseFilter> f;
        // The interface is taken before s gives up its own reference; in the other order nothing
        // would hold the filter in between. From here on f and, after AddFilter, the graph keep it
        // alive.
        s->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&f));
        s->NonDelegatingRelease();
        EXPECT_HRESULT_SUCCEEDED(g->AddFilter(f, name));
        return f;
    }
    CComPtr<IBaseFilter> AddTone(const wchar_t* name)
    {
        CTestToneSource* s = CTestToneSource::Create(ToneFormat());
        CComPtr<IBaseFilter> f;
        // Same order as in AddPattern: f must hold the filter before s lets go of it.
        s->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&f));
        s->NonDelegatingRelease();
        EXPECT_HRESULT_SUCCEEDED(g->AddFilter(f, name));
        return f;
    }
    // A clock of our own instead of Wine's system clock, whose release can hang (TestClock.h);
    // set once the filters are in, before the graph first runs.
    void UseTestClock() { EXPECT_EQ(S_OK, TestSupport::UseTestClock(g)); }
    int Count()
    {
        CComPtr<IEnumFilters> e;
        g->EnumFilters(&e);
        int n = 0;
        CComPtr<IBaseFilter> f;
        while (e->Next(1, &f, NULL) == S_OK) {
            n++;
            // Released in every round, or the next fetch would overwrite a reference still held
            // and the filter would leak.
            f.Release();
        }
        return n;
    }
};

// Reads the count without changing it: Release returns what is left after the extra AddRef is
// undone. Meaningful only while nothing else touches the object, so the tests compare values and
// don't expect absolute ones.
ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// The log callback has no context parameter, so the captured lines have to live in a global. Tests
// clear it before each dump.
std::vector<std::wstring> g_lines;
void CALLBACK CaptureLine(LPCWSTR line)
{
    g_lines.push_back(line);
}

} // namespace

TEST(GraphHelper, GuidToStringFormat)
{
    // The text takes 38 characters with braces and hyphens, plus the terminator.
    WCHAR text[40];
    GuidToString(&CLSID_AviDest, text);
    EXPECT_STREQ(L"{E2510970-F137-11CE-8B67-00AA00A3F1A6}", text);
    // Small values show the zero padding of each group, and that the first two bytes of the last
    // array form the fourth group: 0, 1 becomes 0001.
    const GUID small = {0x1, 0x2, 0x3, {0, 1, 2, 3, 4, 5, 6, 7}};
    GuidToString(&small, text);
    EXPECT_STREQ(L"{00000001-0002-0003-0001-020304050607}", text);
}

TEST(GraphHelper, ClearGraphOnlyWhenStopped)
{
    EXPECT_EQ(E_POINTER, ClearGraph(NULL));
    Graph empty;
    EXPECT_EQ(S_OK, ClearGraph(empty.g));

    Graph x;
    x.AddPattern(L"Source");
    x.Add(CLSID_NullRenderer, L"Null");
    // Both pin ids are NULL, so the first free output of the source meets the first free input of
    // the renderer.
    ASSERT_HRESULT_SUCCEEDED(ConnectFiltersByPinName(x.g, L"Source", NULL, L"Null", NULL, TRUE, NULL, TRUE));
    x.UseTestClock();
    ASSERT_HRESULT_SUCCEEDED(RunGraph(x.g));
    OAFilterState st = State_Stopped;
    // The timeout lets a state change that is still under way finish before the state is compared.
    EXPECT_EQ(S_OK, GetGraphState(x.g, 1000, &st));
    EXPECT_EQ(State_Running, st);
    EXPECT_EQ(E_FAIL, ClearGraph(x.g));
    // Source and renderer are both still there: the refusal comes before anything is removed.
    EXPECT_EQ(2, x.Count());
    EXPECT_HRESULT_SUCCEEDED(PauseGraph(x.g));
    // Paused is not stopped either, so the graph is again left alone.
    EXPECT_EQ(E_FAIL, ClearGraph(x.g));
    EXPECT_HRESULT_SUCCEEDED(StopGraph(x.g));
    EXPECT_EQ(S_OK, ClearGraph(x.g));
    EXPECT_EQ(0, x.Count());
}

TEST(GraphHelper, ClearGraph2KeepsTheNamedFilterAndBalancesReferences)
{
    Graph x;
    CComPtr<IBaseFilter> kept = x.Add(CLSID_NullRenderer, L"WM Asf Writer");
    CComPtr<IBaseFilter> other = x.Add(CLSID_NullRenderer, L"Other");
    x.Add(CLSID_SmartTee, L"Tee");
    // Counts are taken after all additions, while the local pointer and the graph both hold each
    // filter. The local pointers also keep the removed filter valid for the later comparison.
    const ULONG keptBefore = RefCount(kept);
    const ULONG otherBefore = RefCount(other);
    ASSERT_EQ(S_OK, ClearGraph2(x.g, L"WM Asf Writer"));
    EXPECT_EQ(1, x.Count());
    CComPtr<IBaseFilter> found;
    EXPECT_EQ(S_OK, x.g->FindFilterByName(L"WM Asf Writer", &found));
    EXPECT_TRUE(found == kept);
    // The lookup added a reference to the same filter; without this release the next count would
    // be one too high.
    found.Release();
    EXPECT_EQ(keptBefore, RefCount(kept));
    // The removed filter lost only the graph's reference.
    EXPECT_EQ(otherBefore - 1, RefCount(other));
    // Case matters.
    ASSERT_EQ(S_OK, ClearGraph2(x.g, L"wm asf writer"));
    // The lower-case name matches no filter, so the one kept before is removed now.
    EXPECT_EQ(0, x.Count());
}

TEST(GraphHelper, FindMatchingPinByDirectionTypeAndConnection)
{
    Graph x;
    CComPtr<IBaseFilter> video = x.AddPattern(L"Video");
    CComPtr<IBaseFilter> tone = x.AddTone(L"Tone");
    CComPtr<IBaseFilter> tee = x.Add(CLSID_SmartTee, L"Tee");
    CComPtr<IPin> pin;
    EXPECT_EQ(E_INVALIDARG, FindMatchingPin(NULL, GUID_NULL, PINDIR_OUTPUT, &pin, FALSE));
    EXPECT_EQ(E_INVALIDARG, FindMatchingPin(video, GUID_NULL, PINDIR_OUTPUT, NULL, FALSE));
    EXPECT_EQ(S_OK, FindMatchingPin(video, MEDIATYPE_Video, PINDIR_OUTPUT, &pin, FALSE));
    // The pointer is emptied before it serves as an output argument again.
    pin.Release();
    // The tone's only output enumerates audio first: never returned for video.
    EXPECT_EQ(E_FAIL, FindMatchingPin(tone, MEDIATYPE_Video, PINDIR_OUTPUT, &pin, FALSE));
    EXPECT_EQ(S_OK, FindMatchingPin(tone, MEDIATYPE_Audio, PINDIR_OUTPUT, &pin, FALSE));
    pin.Release();
    // The pattern source has no input pin, so even the wildcard type finds nothing.
    EXPECT_EQ(E_FAIL, FindMatchingPin(video, GUID_NULL, PINDIR_INPUT, &pin, FALSE));

    ASSERT_HRESULT_SUCCEEDED(ConnectFiltersByPinName(x.g, L"Video", NULL, L"Tee", NULL, TRUE, NULL, TRUE));
    // Connected now: unconnected-only finds no output of the source, the first tee output is free.
    EXPECT_EQ(E_FAIL, FindFilterPin(x.g, L"Video", PINDIR_OUTPUT, GUID_NULL, &pin, TRUE));
    EXPECT_EQ(S_OK, FindFilterPin(x.g, L"Video", PINDIR_OUTPUT, GUID_NULL, &pin, FALSE));
    pin.Release();
    ASSERT_EQ(S_OK, FindFilterPin(x.g, L"Tee", PINDIR_OUTPUT, GUID_NULL, &pin, TRUE));
    PIN_INFO info;
    pin->QueryPinInfo(&info);
    // QueryPinInfo returns the owning filter with a reference added, which must be released
    // although only the pin name is of interest.
    info.pFilter->Release();
    EXPECT_STREQ(L"Capture", info.achName);
    pin.Release();
    EXPECT_EQ(E_FAIL, FindFilterPin(x.g, NULL, PINDIR_OUTPUT, GUID_NULL, &pin, TRUE));
    // The code for an unknown name comes from the graph's own lookup, so the test only asks that
    // it is not S_OK.
    EXPECT_NE(S_OK, FindFilterPin(x.g, L"Missing", PINDIR_OUTPUT, GUID_NULL, &pin, TRUE));
}

TEST(GraphHelper, FiltersByNameAndTheirInterfaces)
{
    Graph x;
    CComPtr<IBaseFilter> null = x.Add(CLSID_NullRenderer, L"Null");
    // A raw pointer, so the reference that FindFilterInterface hands over is released by hand
    // below.
    IBaseFilter* same = NULL;
    ASSERT_EQ(S_OK, FindFilterInterface(x.g, L"Null", IID_IBaseFilter, reinterpret_cast<void**>(&same)));
    EXPECT_EQ(null.p, same);
    same->Release();
    IMediaFilter* mf = NULL;
    EXPECT_EQ(S_OK, FindFilterInterface(x.g, L"Null", IID_IMediaFilter, reinterpret_cast<void**>(&mf)));
    if (mf)
        mf->Release();
    void* p = NULL;
    EXPECT_EQ(E_FAIL, FindFilterInterface(NULL, L"Null", IID_IBaseFilter, &p));  // the dump filter's variant
    EXPECT_TRUE(FAILED(FindFilterInterface(x.g, L"Missing", IID_IBaseFilter, &p)));
    // The filter is found but lacks this interface, and the answer of its QueryInterface comes
    // through unchanged.
    EXPECT_EQ(E_NOINTERFACE, FindFilterInterface(x.g, L"Null", IID_IFileSinkFilter, &p));

    // No class is registered under the null id; the helper turns COM's error into E_FAIL.
    EXPECT_EQ(E_FAIL, AddFilterByCLSID(x.g, GUID_NULL, L"Nothing"));
    EXPECT_EQ(E_FAIL, AddFilterByCLSID(x.g, CLSID_NullRenderer, NULL));
    EXPECT_EQ(E_FAIL, AddFilterByCLSID(NULL, CLSID_NullRenderer, L"X"));
    EXPECT_EQ(E_FAIL, RemoveFilterByName(x.g, L"Missing"));
    EXPECT_EQ(S_OK, RemoveFilterByName(x.g, L"Null"));
    // Also proves that none of the refused additions above left a filter behind.
    EXPECT_EQ(0, x.Count());

    CComPtr<IPin> pin;
    EXPECT_EQ(E_FAIL, FindFilterPinByName(NULL, L"Null", L"In", &pin));
    x.Add(CLSID_SmartTee, L"Tee");
    EXPECT_EQ(S_OK, FindFilterPinByName(x.g, L"Tee", L"Input", &pin));
    pin.Release();
    EXPECT_TRUE(FAILED(FindFilterPinByName(x.g, L"Tee", L"NoSuchPin", &pin)));
}

TEST(GraphHelper, ConnectionsDirectAndByMediaType)
{
    Graph x;
    x.AddPattern(L"Video");
    x.AddTone(L"Tone");
    x.Add(CLSID_SmartTee, L"Tee");
    x.Add(CLSID_NullRenderer, L"Null V");
    x.Add(CLSID_NullRenderer, L"Null A");
    // These three calls fail while looking up pins or arguments, so the source is still
    // unconnected for the real connection after them.
    EXPECT_EQ(E_FAIL, ConnectFiltersByPinName(x.g, L"Video", NULL, L"Missing", NULL, TRUE, NULL, TRUE));
    EXPECT_EQ(E_FAIL, ConnectFiltersByPinName(NULL, L"Video", NULL, L"Tee", NULL, TRUE, NULL, TRUE));
    EXPECT_EQ(E_FAIL, ConnectFiltersByPinName(x.g, L"Video", L"NoSuchPin", L"Tee", NULL, TRUE, NULL, TRUE));
    ASSERT_EQ(S_OK, ConnectFiltersByPinName(x.g, L"Video", L"1", L"Tee", L"Input", TRUE, NULL, TRUE));
    // The tee's capture pin to a renderer through the graph's own connection.
    ASSERT_EQ(S_OK, ConnectFiltersByPinName(x.g, L"Tee", L"Capture", L"Null V", NULL, FALSE, NULL, TRUE));
    // The tone's output offers audio first and is not found as video. Nothing gets connected,
    // which leaves both pins free for the next call.
    EXPECT_EQ(E_FAIL, ConnectFiltersByMediaType(x.g, L"Tone", MEDIATYPE_Video, L"Null A", GUID_NULL, TRUE, NULL));
    EXPECT_EQ(S_OK, ConnectPinToFilterByMediaType(x.g, L"Tone", NULL, L"Null A", GUID_NULL, TRUE, NULL));
    // Two sources, the tee and two renderers. The total also shows that the graph's own connection
    // inserted no further filter.
    EXPECT_EQ(2 + 3, x.Count());
    x.UseTestClock();
    EXPECT_EQ(S_OK, RunGraph(x.g));
    EXPECT_EQ(S_OK, StopGraph(x.g));
}

TEST(GraphHelper, StateHelpersRefuseNull)
{
    OAFilterState st;
    EXPECT_EQ(E_FAIL, GetGraphState(NULL, 0, &st));
    EXPECT_EQ(E_FAIL, RunGraph(NULL));
    EXPECT_EQ(E_FAIL, PauseGraph(NULL));
    EXPECT_EQ(E_FAIL, StopGraph(NULL));
    Graph empty;
    // The graph is valid here; it is the missing state pointer that is refused.
    EXPECT_EQ(E_FAIL, GetGraphState(empty.g, 0, NULL));
    // An empty graph runs at once.
    empty.UseTestClock();
    EXPECT_EQ(S_OK, RunGraph(empty.g));
    EXPECT_EQ(S_OK, StopGraph(empty.g));
}

TEST(GraphHelper, RunningObjectTableEntry)
{
    Graph x;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, AddGraphToRot(x.g, &cookie));
    wchar_t expected[64];
    // The leading "!" is the delimiter given to CreateItemMoniker, which the display name puts
    // before the item. The rest repeats the format used by AddGraphToRot.
    _snwprintf(expected, 64, L"!FilterGraph %08x pid %08x", (unsigned)(UINT_PTR)x.g.p, (unsigned)GetCurrentProcessId());
    // Enumerates the table afresh on each call, so the same check serves before and after the
    // entry is revoked.
    auto find = [&]() {
        bool found = false;
        CComPtr<IRunningObjectTable> rot;
        GetRunningObjectTable(0, &rot);
        CComPtr<IEnumMoniker> e;
        rot->EnumRunning(&e);
        CComPtr<IBindCtx> ctx;
        CreateBindCtx(0, &ctx);
        CComPtr<IMoniker> m;
        while (e->Next(1, &m, NULL) == S_OK) {
            LPOLESTR name = NULL;
            if (SUCCEEDED(m->GetDisplayName(ctx, NULL, &name)) && name) {
                // The loop runs on after a hit so that each name and moniker is released in the
                // same way; the "found ||" keeps an earlier hit.
                found = found || lstrcmpiW(name, expected) == 0;
                CoTaskMemFree(name);
            }
            m.Release();
        }
        return found;
    };
    EXPECT_TRUE(find());
    RemoveGraphFromRot(cookie);
    EXPECT_FALSE(find());
    EXPECT_EQ(E_POINTER, AddGraphToRot(NULL, &cookie));
}

TEST(GraphHelper, DumpMediaTypeWritesEveryField)
{
    g_lines.clear();
    // The log target is shared by the whole process, so it is set back to NULL at the end; later
    // tests then no longer write into g_lines.
    SetGraphHelperLog(CaptureLine);
    EXPECT_EQ(E_INVALIDARG, DumpMediaType(NULL));

    VIDEOINFOHEADER vih = {};
    // In units of 100 ns: 333333 is 33.3333 ms, about 30 frames per second.
    vih.AvgTimePerFrame = 333333;
    vih.bmiHeader.biWidth = 640;
    vih.bmiHeader.biHeight = 480;
    vih.bmiHeader.biBitCount = 24;
    CMediaType v;
    v.SetType(&MEDIATYPE_Video);
    v.SetSubtype(&MEDIASUBTYPE_RGB24);
    v.SetFormatType(&FORMAT_VideoInfo);
    v.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    EXPECT_EQ(S_OK, DumpMediaType(&v));
    // Eight lines for the media type's own fields, then 16 for the video header. The header thus
    // starts at index 8, and index 10 is its third line.
    ASSERT_EQ(8u + 16u, g_lines.size());
    EXPECT_EQ(L"majortype = {73646976-0000-0010-8000-00AA00389B71}", g_lines[0]);
    EXPECT_EQ(L"pVih->AvgTimePerFrame = 333333", g_lines[10]);
    EXPECT_EQ(L"pVih->bmiHeader.biWidth = 640", g_lines[17]);

    g_lines.clear();
    // The values agree with each other: 2 channels of 16 bits make a 4-byte block, and 44100 * 4 =
    // 176400 bytes per second.
    WAVEFORMATEX wfx = {1, 2, 44100, 176400, 4, 16, 0};
    CMediaType a;
    CreateAudioMediaType(&wfx, &a, TRUE);
    EXPECT_EQ(S_OK, DumpMediaType(&a));
    // The same eight common lines, then one for each of the seven WAVEFORMATEX members; the sample
    // rate, as the third, is at index 10.
    ASSERT_EQ(8u + 7u, g_lines.size());
    EXPECT_EQ(L"pWfex->nSamplesPerSec = 44100", g_lines[10]);

    g_lines.clear();
    CMediaType other;
    other.SetType(&MEDIATYPE_Stream);
    // A type without a known format block still gets its common fields, and the last line says
    // that the format was left out.
    DumpMediaType(&other);
    EXPECT_EQ(L"The formattype is not supported currently", g_lines.back());
    SetGraphHelperLog(NULL);
}
