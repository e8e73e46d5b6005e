/*
 * Creates two COM objects on first request and hands out one kept interface pointer for each. Both
 * getters go through a helper that tests and fills a static record under a shared lock. The
 * release function takes the same lock and leaves the records marked as tried.
 */
#include <initguid.h>

#include "Program/Definition/MediaPlayerIds.h"
#include "Program/Definition/MediaSingletons.h"

#include <objbase.h>

#include <initializer_list>

namespace {

struct Singleton
{
    IUnknown* pUnk;
    // Set before the creation attempt, so a failure is not retried and later calls return null.
    bool bTried;
};

Singleton g_player = {nullptr, false};
Singleton g_helper = {nullptr, false};

CRITICAL_SECTION* Lock()
{
    static CRITICAL_SECTION* s_cs = [] {
        static CRITICAL_SECTION cs;
        ::InitializeCriticalSection(&cs);
        return &cs;
    }();
    return s_cs;
}

IUnknown* Get(Singleton& s, REFCLSID clsid, REFIID createIid, REFIID keepIid)
{
    ::EnterCriticalSection(Lock());
    if (!s.bTried)
    {
        s.bTried = true;
        s.pUnk = CreateKeptInterface(clsid, createIid, keepIid);
    }
    IUnknown* p = s.pUnk;
    ::LeaveCriticalSection(Lock());
    return p;
}

} // namespace

IUnknown* CreateKeptInterface(REFCLSID clsid, REFIID createIid, REFIID keepIid)
{
    IUnknown* first = nullptr;
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, createIid, (void**)&first)) || !first)
        return nullptr;
    IUnknown* kept = nullptr;
    if (FAILED(first->QueryInterface(keepIid, (void**)&kept)))
        kept = nullptr;
    // The query took its own reference, so the object lives on through kept; after a failed query
    // this lets it go.
    first->Release();
    return kept;
}

IUnknown* GetMediaPlayerSingleton()
{
    return Get(g_player, CLSID_ValdrexMediaPlayer, IID_IMediaPlayerCreate, IID_IMediaPlayback);
}

IUnknown* GetMediaHelperSingleton()
{
    return Get(g_helper, CLSID_ValdrexMediaHelper, IID_IMediaHelperCreate, IID_IMediaThumbnailHelper);
}

void ReleaseMediaSingletons()
{
    ::EnterCriticalSection(Lock());
    for (Singleton* s : {&g_player, &g_helper})
    {
        if (s->pUnk)
            s->pUnk->Release();
        s->pUnk = nullptr;
        s->bTried = true;
    }
    ::LeaveCriticalSection(Lock());
}
