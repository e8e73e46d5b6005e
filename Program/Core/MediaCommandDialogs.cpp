#include "Program/Core/MediaCommandDialogs.h"

#include <dshow.h>

#include "Platform/Com/ComPtr.h"
#include "Program/Common/DumpMsg.h"

namespace
{
class CMediaCommandStandIn : public IMediaCommandDialogs
{
public:
    BOOL RunPlayback(CMainFrame*, CTessary*, IMediaCollection*, CFileItem*, int) override
    {
        DUMP_MSG(L"[App]No playback dialog\n");
        return FALSE;
    }
    INT_PTR RunConverter(CMainFrame*, LPCWSTR, CFxRecWrapper*, CTessary*) override
    {
        DUMP_MSG(L"[App]No converter dialog\n");
        return IDCANCEL;
    }
    HRESULT GetDuration(LPCWSTR path, LONGLONG* duration) override
    {
        if (!path || !duration)
            return E_POINTER;
        *duration = 0;
        CComPtr<IGraphBuilder> graph;
        HRESULT hr = ::CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                        (void**)&graph);
        if (FAILED(hr))
            return hr;
        hr = graph->RenderFile(path, NULL);
        if (FAILED(hr))
            return hr;
        CComPtr<IMediaSeeking> seeking;
        hr = graph->QueryInterface(IID_IMediaSeeking, (void**)&seeking);
        if (FAILED(hr))
            return hr;
        hr = seeking->GetDuration(duration);
        return hr;
    }
    BOOL IsVideoSiteReachable() override { return FALSE; }
    void RunUploadSheet(CMainFrame*, LPCWSTR, CTessary*) override {}
    BOOL IsMailAvailable() override { return FALSE; }
    void ClearAttachments() override {}
    void AddAttachment(LPCWSTR) override {}
    void SendMail() override {}
    BOOL RunMailWarning(CMainFrame*) override { return FALSE; }
    INT_PTR RunAvatarWarning(CMainFrame*) override { return IDCANCEL; }
};
} // namespace

IMediaCommandDialogs* GetMediaCommandStandIn()
{
    static CMediaCommandStandIn s_standIn;
    return &s_standIn;
}
