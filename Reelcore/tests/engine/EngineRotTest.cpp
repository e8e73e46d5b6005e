// With ExposeGraph set the engine's graphs are in the running object table, where a client can
// reach the main graph; a display change raised in it during a recording is handled by the engine.
#include <gtest/gtest.h>

#include <stdio.h>

#include "Reelcore/tests/engine/EngineTestSupport.h"
#include "TestSupport/Lib/TestCameraControl.h"

using namespace EngineTest;

namespace
{

// Registry key names ignore case, so this spelling opens the same key as "Software" would.
const wchar_t kModuleKey[] = L"SoftWare\\Norvane\\Common\\Reelcore";

// ExposeGraph=1 under the engine's machine-wide key while it lives (the value is removed after).
class CExposeGraph
{
public:
    // Creates the key when it is missing and writes the DWORD 1. Writing under HKEY_LOCAL_MACHINE
    // normally takes elevated rights; without them m_ok becomes false, and the tests stop at their
    // check of Ok().
    CExposeGraph()
    {
        HKEY key = NULL;
        m_ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kModuleKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) ==
               ERROR_SUCCESS;
        if (m_ok) {
            DWORD one = 1;
            m_ok = RegSetValueExW(key, L"ExposeGraph", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof(one)) ==
                   ERROR_SUCCESS;
            RegCloseKey(key);
        }
    }
    ~CExposeGraph() { Remove(); }
    // Deletes only the value and leaves the key. It can run twice: a test calls it as soon as its
    // engine exists, and the destructor then finds nothing left to delete, which is ignored.
    void Remove()
    {
        HKEY key = NULL;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kModuleKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"ExposeGraph");
            RegCloseKey(key);
        }
    }
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};

// The graphs this process registered ("FilterGraph %08x pid %08x").
std::vector<CComPtr<IGraphBuilder>> OurGraphs(std::vector<std::wstring>* names = nullptr)
{
    // Each pointer returned holds a reference that keeps its graph alive, so callers have to drop
    // the result before they expect a graph to disappear. If the table cannot be read, the list is
    // empty.
    std::vector<CComPtr<IGraphBuilder>> graphs;
    CComPtr<IRunningObjectTable> rot;
    CComPtr<IEnumMoniker> monikers;
    if (FAILED(GetRunningObjectTable(0, &rot)) || FAILED(rot->EnumRunning(&monikers)))
        return graphs;
    // Process id 0x1a2c gives " pid 00001a2c", which singles out this process among the graphs of
    // others.
    wchar_t suffix[32];
    swprintf(suffix, 32, L" pid %08x", GetCurrentProcessId());
    CComPtr<IBindCtx> ctx;
    CreateBindCtx(0, &ctx);
    CComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, NULL) == S_OK) {
        LPOLESTR name = NULL;
        if (SUCCEEDED(moniker->GetDisplayName(ctx, NULL, &name)) && name != NULL) {
            std::wstring text(name);
            CoTaskMemFree(name);
            // The first part may stand anywhere, so a delimiter in front of the name does no harm,
            // but the process id has to end it. The size test comes first because the unsigned
            // subtraction would wrap on a shorter text.
            if (text.find(L"FilterGraph ") != std::wstring::npos && text.size() > wcslen(suffix) &&
                text.compare(text.size() - wcslen(suffix), wcslen(suffix), suffix) == 0) {
                CComPtr<IUnknown> object;
                CComPtr<IGraphBuilder> graph;
                // An object can leave the table between the enumeration and this call; such an
                // entry is skipped.
                if (SUCCEEDED(rot->GetObject(moniker, &object)) &&
                    SUCCEEDED(object->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&graph)))) {
                    graphs.push_back(graph);
                    if (names)
                        names->push_back(text);
                }
            }
        }
        // Next writes over the raw pointer, so the old reference has to go first or it would leak.
        moniker.Release();
    }
    return graphs;
}

// The graph that holds the camera filter.
CComPtr<IGraphBuilder> MainGraph()
{
    // The filter's name tells the graphs apart. The result is an empty pointer when no graph of
    // this process holds that filter.
    for (CComPtr<IGraphBuilder>& g : OurGraphs()) {
        CComPtr<IBaseFilter> camera;
        if (SUCCEEDED(g->FindFilterByName(L"Norvane Web Camera Filter", &camera)))
            return g;
    }
    return CComPtr<IGraphBuilder>();
}

} // namespace

// The value is removed right after Create, yet Init is still expected to register a second graph.
// The test therefore relies on the engine having read the setting by the end of Create.
TEST(EngineRot, ExposedGraphsAreListedUntilTheEngineGoes)
{
    CExposeGraph expose;
    ASSERT_TRUE(expose.Ok());
    // Graphs already registered by this process are counted first, so the later checks compare
    // differences and not absolute numbers.
    const size_t before = OurGraphs().size();
    {
        CEngine e;
        ASSERT_HRESULT_SUCCEEDED(e.Create());
        expose.Remove();
        std::vector<std::wstring> names;
        EXPECT_EQ(before + 1, OurGraphs(&names).size());  // the main graph, from construction
        ASSERT_EQ(S_OK, e.core->Init());
        EXPECT_EQ(before + 2, OurGraphs().size());  // and the converter graph
        for (const std::wstring& n : names)
            printf("%s\n", Narrow(n).c_str());
        EXPECT_EQ(S_OK, e.core->Uninit());
        // Uninit takes one graph out of the table; the other stays until the engine itself is
        // released.
        EXPECT_EQ(before + 1, OurGraphs().size());
        EXPECT_TRUE(e.Release());
    }
    EXPECT_EQ(before, OurGraphs().size());
}

// EC_DISPLAY_CHANGED during a seamless recording: the engine stops the recording, restarts its
// graph and tells the notify window with the event's parameters; the preview goes on.
TEST(EngineRot, DisplayChangeDuringARecordingStopsItAndRestartsThePreview)
{
    TestSupport::CTestCameraDevice camera(TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CExposeGraph expose;
    ASSERT_TRUE(expose.Ok());
    CEngine e;
    CNotifyRecorder recorder;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    expose.Remove();
    // With the engine set, the recorder stores the engine's state with each message, which the
    // check on m->state below needs.
    recorder.SetEngine(e.core);
    e.core->SetNotifyWindow(recorder.Window());
    ASSERT_EQ(S_OK, e.core->Init());
    ASSERT_HRESULT_SUCCEEDED(SelectCamera(e.property, camera.FriendlyName()));
    CTempFolder folder(L"reelcore-display");
    RecordProfile profile = TestProfile(folder.File(L"display.avi"));
    ASSERT_EQ(S_OK, e.core->SetProfile(&profile));
    ASSERT_EQ(S_OK, e.core->StartSeamlessPreview(0));
    ASSERT_HRESULT_SUCCEEDED(e.core->StartSeamlessRecord(3));
    Pump(800);

    // Looked up while the preview runs, because MainGraph recognises the graph by the camera
    // filter in it.
    CComPtr<IGraphBuilder> graph = MainGraph();
    ASSERT_TRUE(graph != NULL);
    CComPtr<IMediaEventSink> sink;
    ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)));
    CComPtr<IBaseFilter> renderer;
    ASSERT_HRESULT_SUCCEEDED(graph->FindFilterByName(L"Video Renderer", &renderer));
    CComPtr<IEnumPins> pins;
    CComPtr<IPin> pin;
    renderer->EnumPins(&pins);
    ASSERT_EQ(S_OK, pins->Next(1, &pin, NULL));
    // The event's first parameter is the renderer's pin. The notice is compared with this same
    // pointer later, so the pin stays referenced until then.
    ASSERT_HRESULT_SUCCEEDED(sink->Notify(EC_DISPLAY_CHANGED, reinterpret_cast<LONG_PTR>(pin.p), 0));
    EXPECT_TRUE(PumpUntil(5000, [&] { return recorder.Count(WM_FXR_DISPLAY_CHANGED) > 0; }));

    const FxrMessage* m = recorder.First(WM_FXR_DISPLAY_CHANGED);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(reinterpret_cast<WPARAM>(pin.p), m->wParam);
    EXPECT_EQ(0, m->lParam);
    EXPECT_EQ(1, m->state);  // the recording was stopped before the notice
    int sub = 0;
    e.core->GetCurrentSubState(&sub);
    EXPECT_EQ(2, sub);
    OAFilterState fs = State_Stopped;
    CComPtr<IMediaControl> control;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    // Waits up to a second for a state change that is still under way, so a graph about to run is
    // not misread.
    control->GetState(1000, &fs);
    EXPECT_EQ(State_Running, fs);
    // FileSize gives -1 for a missing file, so this check also fails when no file was written.
    EXPECT_GT(FileSize(folder.File(L"display.avi")), 6656);
    // Recording again works after the change.
    EXPECT_HRESULT_SUCCEEDED(e.core->StartSeamlessRecord(3));
    Pump(500);
    EXPECT_HRESULT_SUCCEEDED(e.core->StopSeamlessRecord());
    // These references would keep the graph and its filter alive beyond the engine, so they are
    // dropped before the preview stops and the engine is released.
    control.Release();
    sink.Release();
    pin.Release();
    pins.Release();
    renderer.Release();
    graph.Release();
    EXPECT_EQ(S_OK, e.core->StopSeamlessPreview());
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}
