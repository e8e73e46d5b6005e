// The test prefix's system clock is the test clock (the double registered under the system
// class id): graphs that choose their own clock, such as the engine's and the virtual camera's
// inner graph, get it too.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <string>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/Guids.h"

namespace
{

// The file name of the module whose code the object's first interface runs.
std::wstring ModuleOf(IUnknown* object)
{
    void* vtable = *reinterpret_cast<void**>(object);
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(vtable), &module))
        return L"";
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring name(path);
    return name.substr(name.find_last_of(L"\\/") + 1);
}

} // namespace

TEST(GraphClock, TheSystemClockOfThePrefixIsTheTestClock)
{
    CComPtr<IReferenceClock> clock;
    ASSERT_EQ(S_OK, clock.CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER));
    EXPECT_EQ(L"DoubleSystemClock.dll", ModuleOf(clock));
    REFERENCE_TIME a = 0, b = 0;
    ASSERT_EQ(S_OK, clock->GetTime(&a));
    Sleep(20);
    ASSERT_EQ(S_OK, clock->GetTime(&b));
    EXPECT_GE(b - a, 150000);

    // A graph's default clock, as a graph without a clock-giving filter chooses it.
    CComPtr<IFilterGraph2> graph;
    ASSERT_EQ(S_OK, graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    CComPtr<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, renderer.CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, graph->AddFilter(renderer, L"Null Renderer"));
    CComQIPtr<IMediaFilter> media(graph.p);
    ASSERT_TRUE(media);
    ASSERT_EQ(S_OK, graph->SetDefaultSyncSource());
    CComPtr<IReferenceClock> chosen;
    ASSERT_EQ(S_OK, media->GetSyncSource(&chosen));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(L"DoubleSystemClock.dll", ModuleOf(chosen));
}
