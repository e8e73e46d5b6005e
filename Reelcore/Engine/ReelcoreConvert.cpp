// The converter graph: a recorded AVI file (plain or with Motion JPEG video) into a Windows
// Media file, in a graph of its own beside the main graph. Progress, free space and the end of
// a conversion are followed by the message window's conversion timer.
#include "Reelcore/Engine/DVRecorder.h"

#include <wchar.h>

#include "Reelcore/Engine/ReelcoreGraphIds.h"
#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Tapewell/Profile/AsfWriterConfig.h"

namespace
{

const int kConvertKeyFrameSpacingSeconds = 10;

// The log callback receives only a text line and no context, so this pointer tells it which engine
// to write to. It is set just around the ConfigWMVEncorder call.
DVRecorder* g_pConvertLogEngine = NULL;

void CALLBACK ConvertProfileLog(LPCWSTR pszLine)
{
    // The line is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    if (g_pConvertLogEngine != NULL)
        g_pConvertLogEngine->LogMessage(L"%s", pszLine);
}

} // namespace

// S_FALSE reports that the graph already exists and was left as it is.
HRESULT DVRecorder::CreateConverterGraph()
{
    if (m_pConvertGraph)
        return S_FALSE;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_pConvertGraph));
    if (FAILED(hr))
        return hr;
    hr = m_pConvertGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pConvertEvent));
    if (FAILED(hr))
        return hr;
    if (m_dwExposeGraph != 0) {
        // Registration in the running object table is an extra: a failure is logged and the graph
        // is used all the same.
        HRESULT hrRot = AddGraphToRot(m_pConvertGraph, &m_dwConvertRotCookie);
        LogMessage(L"AddGraphToRot for Converter return 0x%x", hrRot);
    }
    // The last argument comes back as lParam of WM_GRAPHNOTIFY and selects the converter branch in
    // __OnGraphNotify. Without a message window no event, and so no completion, is reported.
    if (m_hMessageWnd != NULL)
        hr = m_pConvertEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(m_hMessageWnd), WM_GRAPHNOTIFY, 1);
    return hr;
}

// Takes the converter down in an order that leaves nothing calling into it: timer, window
// notification, running graph, and only then the interfaces. Each part is tested, so a graph that
// was only partly set up, or none at all, is accepted.
HRESULT DVRecorder::DestroyConverterGraph()
{
    StopConvertingTimer();
    if (m_pConvertEvent)
        m_pConvertEvent->SetNotifyWindow(0, 0, 0);
    if (m_pConvertGraph)
        ::StopGraph(m_pConvertGraph);
    m_pConvertEvent.Release();
    if (m_pConvertGraph)
        ClearGraph(m_pConvertGraph);
    if (m_dwConvertRotCookie != 0) {
        RemoveGraphFromRot(m_dwConvertRotCookie);
        m_dwConvertRotCookie = 0;
    }
    m_pConvertGraph.Release();
    return S_OK;
}

// Used after a failed start: the graph object stays for the next attempt, but without the filters
// that were already added.
void DVRecorder::__EmptyConverterGraph()
{
    if (!m_pConvertGraph)
        return;
    ::StopGraph(m_pConvertGraph);
    ClearGraph(m_pConvertGraph);
}

// Builds source filters by source type and the Windows Media writer by the wanted profile, then
// runs the graph. The two halves meet through the front end names, which the source half stores
// and BuildWMBackEnd reads. The timer starts last, so a failed start does not count as a running
// conversion.
STDMETHODIMP DVRecorder::StartConvert(int srcType, int srcAudioType, DWORD recFlags, LPCWSTR srcPath,
                                      const RecordProfile* profile)
{
    if (!m_pConvertGraph)
        return E_UNEXPECTED;
    if (profile == NULL || srcPath == NULL)
        return E_INVALIDARG;
    if (m_nConvertingTimer != 0) {
        // A second start would add its filters to the running conversion.
        LogMessage(L"StartConvert refused: a conversion is running");
        return E_UNEXPECTED;
    }

    // Emptied so that a name from an earlier conversion cannot stand in for a stream this source
    // does not supply.
    m_wszVideoFrontEnd[0] = L'\0';
    m_wszAudioFrontEnd[0] = L'\0';

    HRESULT hr = S_OK;
    // This test comes first, so such a source gets the Motion JPEG front end even when its audio
    // type alone would lead to the plain AVI one.
    if (srcType == 11) {
        hr = BuildMJPEGFrontEnd(recFlags, srcPath);
        if (FAILED(hr)) {
            LogFailure(L"BuildMJPEGFrontEnd", hr);
            __EmptyConverterGraph();
            return hr;
        }
    } else if (srcType == RP_VIDEO_AVI || srcAudioType == RP_AUDIO_AVI_PCM) {
        hr = BuildAVIFrontEnd(recFlags, srcPath);
        if (FAILED(hr)) {
            LogFailure(L"BuildAVIFrontEnd", hr);
            __EmptyConverterGraph();
            return hr;
        }
    }

    if (profile->VideoType == RP_VIDEO_WMV || profile->AudioType == RP_AUDIO_WMA) {
        hr = BuildWMBackEnd(recFlags, profile);
        if (FAILED(hr)) {
            LogFailure(L"BuildWMBackEnd", hr);
            __EmptyConverterGraph();
            return hr;
        }
    }

    hr = ::RunGraph(m_pConvertGraph);
    if (FAILED(hr)) {
        LogFailure(L"RunGraph", hr);
        __EmptyConverterGraph();
        return hr;
    }

    // Kept for the conversion timer, which checks free space on the volume of this path. wcsncpy
    // adds no terminator to a text that fills the count, hence the next line.
    wcsncpy(m_wszConvertOutputPath, profile->wszOutputFileName, MAX_PATH - 1);
    m_wszConvertOutputPath[MAX_PATH - 1] = L'\0';
    StartConvertingTimer();
    return hr;
}

// Sends the same message as a natural end, so the receiver cannot tell the two apart by it. It is
// sent even when no conversion was running; without a graph the result is E_UNEXPECTED.
STDMETHODIMP DVRecorder::StopConvert()
{
    HRESULT hr = E_UNEXPECTED;
    if (m_pConvertGraph) {
        ::StopGraph(m_pConvertGraph);
        hr = ClearGraph(m_pConvertGraph);
    }
    StopConvertingTimer();
    SendFxrMessage(WM_FXR_CONVERT_DONE, 0, 0);
    return hr;
}

// File Source (Async) loading the file, and the AVI Splitter behind it.
HRESULT DVRecorder::__BuildAviSource(LPCWSTR srcPath)
{
    HRESULT hr = AddFilterByCLSID(m_pConvertGraph, FXR_CLSID_AsyncReader, FN_FILE_SOURCE);
    if (FAILED(hr)) {
        LogFailure(L"Add File Source (Async.)", hr);
        return hr;
    }
    {
        // The block limits the life of the source interface to loading the file. Loading comes
        // before connecting, as the source needs the file to know what stream it offers.
        CComPtr<IFileSourceFilter> pSource;
        hr = FindFilterInterface(m_pConvertGraph, FN_FILE_SOURCE, IID_IFileSourceFilter,
                                 reinterpret_cast<void**>(&pSource));
        if (FAILED(hr)) {
            LogFailure(L"Query IFileSourceFilter from File Source (Async.)", hr);
            return hr;
        }
        hr = pSource->Load(srcPath, NULL);
        if (FAILED(hr)) {
            LogFailure(L"IFileSourceFilter->Load", hr);
            return hr;
        }
    }
    hr = AddFilterByCLSID(m_pConvertGraph, FXR_CLSID_AviSplitter, FN_AVI_SPLITTER);
    if (FAILED(hr)) {
        LogFailure(L"Add AVI Splitter", hr);
        return hr;
    }
    hr = ConnectFiltersByPinName(m_pConvertGraph, FN_FILE_SOURCE, NULL, FN_AVI_SPLITTER, NULL, TRUE, NULL, TRUE);
    if (FAILED(hr))
        LogFailure(L"Connect File Source (Async.) to AVI Splitter", hr);
    return hr;
}

// The filters whose outputs the back end takes, for the streams recFlags keeps.
void DVRecorder::__SetFrontEnds(DWORD recFlags, LPCWSTR pszVideo, LPCWSTR pszAudio)
{
    // A stream that recFlags leaves out keeps its empty name from StartConvert.
    if ((recFlags & TPWD_RECFLAG_NO_VIDEO) == 0)
        wcscpy(m_wszVideoFrontEnd, pszVideo);
    if ((recFlags & TPWD_RECFLAG_NO_AUDIO) == 0)
        wcscpy(m_wszAudioFrontEnd, pszAudio);
}

HRESULT DVRecorder::BuildAVIFrontEnd(DWORD recFlags, LPCWSTR srcPath)
{
    HRESULT hr = __BuildAviSource(srcPath);
    if (FAILED(hr))
        return hr;
    // The splitter serves both streams, and the back end tells its outputs apart by major media
    // type.
    __SetFrontEnds(recFlags, FN_AVI_SPLITTER, FN_AVI_SPLITTER);
    return hr;
}

// Only the video passes through the decompressor; the audio is taken straight from the splitter.
HRESULT DVRecorder::BuildMJPEGFrontEnd(DWORD recFlags, LPCWSTR srcPath)
{
    HRESULT hr = __BuildAviSource(srcPath);
    if (FAILED(hr))
        return hr;
    hr = AddFilterByCLSID(m_pConvertGraph, FXR_CLSID_MjpegDec, FN_MJPEG_DECOMPRESSOR);
    if (FAILED(hr)) {
        LogFailure(L"Add Motion JPEG Decompressor", hr);
        return hr;
    }
    hr = ConnectFiltersByMediaType(m_pConvertGraph, FN_AVI_SPLITTER, MEDIATYPE_Video, FN_MJPEG_DECOMPRESSOR,
                                   GUID_NULL, TRUE, NULL);
    if (FAILED(hr)) {
        LogFailure(L"Connect AVI Splitter to Motion JPEG Decompressor", hr);
        return hr;
    }
    __SetFrontEnds(recFlags, FN_MJPEG_DECOMPRESSOR, FN_AVI_SPLITTER);
    return hr;
}

// Adds and configures the writer before connecting anything, because the input pins it offers
// follow from its profile. Expects the front end names to be set by then.
HRESULT DVRecorder::BuildWMBackEnd(DWORD recFlags, const RecordProfile* profile)
{
    if (profile == NULL)
        return E_INVALIDARG;
    HRESULT hr = AddFilterByCLSID(m_pConvertGraph, FXR_CLSID_WMAsfWriter, FN_WMASF_WRITER);
    if (FAILED(hr)) {
        LogFailure(L"Add WM Asf Writer", hr);
        return hr;
    }
    {
        // The earlier pointer is put back after the call, whether it succeeded or not, so the
        // callback does not keep pointing at this engine.
        DVRecorder* pOld = g_pConvertLogEngine;
        g_pConvertLogEngine = this;
        hr = ConfigWMVEncorder(m_pConvertGraph, profile, recFlags, kConvertKeyFrameSpacingSeconds, ConvertProfileLog);
        g_pConvertLogEngine = pOld;
    }
    if (FAILED(hr)) {
        LogFailure(L"Config WM Asf Writer", hr);
        return hr;
    }
    // Ties each stream to its skip flag, front end name, media type and log text, so that one loop
    // connects both, video first.
    const struct
    {
        DWORD dwSkipFlag;
        LPCWSTR pszFrontEnd;
        const GUID* pMajorType;
        LPCWSTR pszStep;
    } streams[] = {
        {TPWD_RECFLAG_NO_VIDEO, m_wszVideoFrontEnd, &MEDIATYPE_Video, L"Connect Video front end to WM Asf Writer"},
        {TPWD_RECFLAG_NO_AUDIO, m_wszAudioFrontEnd, &MEDIATYPE_Audio, L"Connect Audio front end to WM Asf Writer"},
    };
    for (const auto& stream : streams) {
        if ((recFlags & stream.dwSkipFlag) != 0)
            continue;
        // An empty name here means that a wanted stream has no front end. That counts as a failure
        // and ends the start, instead of producing a file that lacks the stream.
        hr = stream.pszFrontEnd[0] != L'\0'
                 ? ConnectFiltersByMediaType(m_pConvertGraph, stream.pszFrontEnd, *stream.pMajorType, FN_WMASF_WRITER,
                                             *stream.pMajorType, TRUE, NULL)
                 : E_FAIL;
        if (FAILED(hr)) {
            LogFailure(stream.pszStep, hr);
            return hr;
        }
    }
    return hr;
}
