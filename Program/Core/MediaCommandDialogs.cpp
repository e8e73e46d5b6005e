/*
 * Answers the media commands' dialog interface with fixed refusals, apart from the duration, which
 * is really measured. Callers get one shared object from GetMediaCommandStandIn and use it through
 * the interface, so each refusal looks to them like a cancelled dialog or an absent service.
 */
#include "Program/Core/MediaCommandDialogs.h"

#include <initguid.h>
#include <dshow.h>
#include <qedit.h>

#include "Platform/Com/ComPtr.h"
#include "Program/Common/DumpMsg.h"

namespace
{
// {65BD0711-24D2-4FF7-9324-ED2E5D3ABAFA}
const CLSID kClsidMediaDet = {0x65BD0711, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};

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
    // The longest stream of the file, read by the media detector (no renderers).
    HRESULT GetDuration(LPCWSTR path, LONGLONG* duration) override
    {
        if (!path || !duration)
            return E_POINTER;
        *duration = 0;
        // The smart pointer releases the detector on each return path below.
        CComPtr<IMediaDet> detector;
        HRESULT hr =
            ::CoCreateInstance(kClsidMediaDet, NULL, CLSCTX_INPROC_SERVER, IID_IMediaDet, (void**)&detector);
        if (FAILED(hr))
            return hr;
        BSTR name = ::SysAllocString(path);
        // SysAllocString returns NULL when memory runs out; SysFreeString accepts NULL, so one
        // free serves both cases.
        hr = name ? detector->put_Filename(name) : E_OUTOFMEMORY;
        ::SysFreeString(name);
        long streams = 0;
        if (FAILED(hr) || FAILED(hr = detector->get_OutputStreams(&streams)))
            return hr;
        double longest = 0;
        for (long i = 0; i < streams; ++i)
        {
            double seconds = 0;
            // A stream that cannot be selected or measured is skipped and does not fail the whole
            // file.
            if (SUCCEEDED(detector->put_CurrentStream(i)) && SUCCEEDED(detector->get_StreamLength(&seconds)) &&
                seconds > longest)
                longest = seconds;
        }
        // No stream with a positive length counts as failure, and the caller's duration stays 0.
        // Otherwise seconds become 100-ns units, rounded to nearest: 12.5 s gives 125000000.
        if (longest <= 0)
            return E_FAIL;
        *duration = (LONGLONG)(longest * 10000000.0 + 0.5);
        return S_OK;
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
    // The object lives until the process ends, so callers must not delete it.
    static CMediaCommandStandIn s_standIn;
    return &s_standIn;
}
