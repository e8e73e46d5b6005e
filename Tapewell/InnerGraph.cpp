/*
 * Assembles the DirectShow graph that turns the samples of the dummy sources into one recorded
 * file. BuildInnerGraph picks a chain from the profile and flags and hands over to one builder,
 * which adds filters under fixed names, finds them again by those names to configure them, and
 * connects them pin by pin. A failure that ends a builder is logged and leaves the graph half
 * built, so clearing it is up to the caller. Setting the clock is the last step of each chain.
 * Nothing is kept here between calls; the state lives in the context and its graph.
 */
#include "Tapewell/InnerGraph.h"

#include <uuids.h>

#include "Platform/Com/ComPtr.h"
#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Tapewell/ITapewell.h"
#include "Tapewell/MpegConfig.h"
#include "Tapewell/OutsideInterfaces/DumpFilter.h"
#include "Tapewell/OutsideInterfaces/VideoRegulator.h"
#include "Tapewell/OutsideInterfaces/WavWriter.h"
#include "Tapewell/Profile/AsfWriterConfig.h"
#include "Tapewell/TapewellLog.h"

namespace {

// These names are the link between adding a filter and finding it again, both for its settings and
// for its connections. They must differ from one another and from the two source names, or a
// lookup could reach the wrong filter.
const WCHAR AVI_MUX[] = L"AVI Mux";
const WCHAR FILE_WRITER[] = L"File Writer";
const WCHAR WAVE_DEST[] = L"AudioRecorder Wave Dest";
const WCHAR DV_ENCODER[] = L"DV Video Encoder";
const WCHAR REGULATOR[] = L"Norvane Video Regulator";
const WCHAR COLOUR_CONVERTER[] = L"Colour Space Converter";
const WCHAR MPEG_ENCODER[] = L"Norvane MPEG Video Encoder";
const WCHAR AUDIO_ENCODER[] = L"Norvane Audio Encoder";
const WCHAR MPEG_MUXER[] = L"Norvane MPEG Muxer";
const WCHAR DUMP_FILTER[] = L"Norvane Dump Filter";

// Hands the code back so that a caller can log and leave in one return statement.
HRESULT __Failed(LPCWSTR pszStep, HRESULT hr)
{
    TapewellLog(L"%s Failed with code 0x%x", pszStep, hr);
    return hr;
}

// For a pointer that turned out to be NULL. The caller chooses the code: E_FAIL for a missing
// source, E_POINTER for the file sink, E_UNEXPECTED for a settings interface.
HRESULT __Null(LPCWSTR pszWhat, HRESULT hr)
{
    TapewellLog(L"%s is NULL, return 0x%x", pszWhat, hr);
    return hr;
}

// Passed to ConfigMPEGVideoEncoder as its log callback; it drops the return value of __Failed.
void __ConfigLog(LPCWSTR pszStep, HRESULT hr)
{
    __Failed(pszStep, hr);
}

// Adds a dummy source to the graph under its name.
HRESULT __AddSource(const InnerGraphContext& ctx, BOOL bVideo)
{
    IBaseFilter* pSource = bVideo ? ctx.pVideoSource : ctx.pAudioSource;
    // A missing source matters only when its stream is built. With TPWD_RECFLAG_NO_AUDIO, for
    // instance, the WMV chain never looks at pAudioSource, so it may be NULL.
    if (pSource == NULL)
        return __Null(bVideo ? L"WMV Dummy Source instance(Video)" : L"WMV Dummy Source instance(Audio)", E_FAIL);
    const LPCWSTR pszName = bVideo ? INNER_VIDEO_SOURCE_NAME : INNER_AUDIO_SOURCE_NAME;
    // AddFilter alters a name that is already taken and still succeeds, with VFW_S_DUPLICATE_NAME.
    // The connections go by the plain name, so the graph must not already hold another filter
    // called this.
    HRESULT hr = ctx.pGraph->AddFilter(pSource, pszName);
    if (FAILED(hr))
        return __Failed(bVideo ? L"Add WMV Dummy Source(Video)" : L"Add WMV Dummy Source(Audio)", hr);
    return S_OK;
}

// Folds every success code into S_OK; a failure has already been logged under pszStep when the
// caller sees it.
HRESULT __Add(const InnerGraphContext& ctx, REFCLSID clsid, LPCWSTR pszName, LPCWSTR pszStep)
{
    HRESULT hr = AddFilterByCLSID(ctx.pGraph, clsid, pszName);
    if (FAILED(hr))
        return __Failed(pszStep, hr);
    return S_OK;
}

// Direct connection without a media type; pins by id or the first of their direction.
HRESULT __Connect(const InnerGraphContext& ctx, LPCWSTR pszSrc, LPCWSTR pszSrcPin, LPCWSTR pszDst, LPCWSTR pszDstPin,
                  BOOL bUnconnectedOnly, LPCWSTR pszStep)
{
    // Being direct, the connection gets no converter slipped in between, so pins that share no
    // type give a failure. bUnconnectedOnly matters where a NULL pin name stands for the first pin
    // of its direction: TRUE passes over pins that an earlier step has connected.
    HRESULT hr = ConnectFiltersByPinName(ctx.pGraph, pszSrc, pszSrcPin, pszDst, pszDstPin, TRUE, NULL, bUnconnectedOnly);
    if (FAILED(hr))
        return __Failed(pszStep, hr);
    return S_OK;
}

HRESULT __SetFileName(const InnerGraphContext& ctx, LPCWSTR pszWriter)
{
    CComPtr<IFileSinkFilter> pSink;
    // The lookup's result is not examined. A pointer that is still NULL shows that the writer is
    // absent or offers no IFileSinkFilter.
    FindFilterInterface(ctx.pGraph, pszWriter, IID_IFileSinkFilter, reinterpret_cast<void**>(&pSink));
    if (pSink == NULL)
        return __Null(L"pSink", E_POINTER);
    HRESULT hr = pSink->SetFileName(ctx.pProfile->wszOutputFileName, NULL);
    if (FAILED(hr))
        return __Failed(L"pSink->SetFileName", hr);
    return S_OK;
}

// The clock is set on the graph, not on single filters. A NULL pClock is valid and makes the graph
// run without a reference clock, so no filter waits for presentation times.
HRESULT __SetClock(const InnerGraphContext& ctx)
{
    CComPtr<IMediaFilter> pMediaFilter;
    HRESULT hr = ctx.pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&pMediaFilter));
    if (FAILED(hr))
        return __Failed(L"IMediaFilter", hr);
    hr = pMediaFilter->SetSyncSource(ctx.pClock);
    if (FAILED(hr))
        return __Failed(L"SetSyncSource", hr);
    return hr;
}

// The AVI multiplexer, interleaving its streams by time whatever order the two input
// threads deliver in.
HRESULT __AddAviMux(const InnerGraphContext& ctx)
{
    HRESULT hr = __Add(ctx, CLSID_AviDest, AVI_MUX, L"Add AVI Mux");
    if (FAILED(hr))
        return hr;
    CComPtr<IConfigInterleaving> pInterleaving;
    // Interleaving is optional: if the interface is missing or put_Mode fails, the multiplexer
    // stays in its default mode and the build goes on.
    if (SUCCEEDED(FindFilterInterface(ctx.pGraph, AVI_MUX, IID_IConfigInterleaving,
                                      reinterpret_cast<void**>(&pInterleaving)))
        && pInterleaving != NULL) {
        hr = pInterleaving->put_Mode(INTERLEAVE_FULL);
        if (FAILED(hr))
            TapewellLog(L"%s Failed with code 0x%x", L"AVI Mux put_Mode", hr);
    }
    return S_OK;
}

// The file writer after a multiplexer: add, path, connect.
HRESULT __ConnectFileWriter(const InnerGraphContext& ctx, LPCWSTR pszMux, LPCWSTR pszConnectStep)
{
    // Each step runs only if the one before it succeeded, so hr ends up holding the first failure.
    HRESULT hr = __Add(ctx, CLSID_FileWriter, FILE_WRITER, L"Add File Writer");
    if (SUCCEEDED(hr))
        hr = __SetFileName(ctx, FILE_WRITER);
    if (SUCCEEDED(hr))
        hr = __Connect(ctx, pszMux, NULL, FILE_WRITER, NULL, FALSE, pszConnectStep);
    return hr;
}

// The same, then the clock.
HRESULT __FinishWithFileWriter(const InnerGraphContext& ctx, LPCWSTR pszMux, LPCWSTR pszConnectStep)
{
    // Suits a chain whose writer comes last. The AVI builders call __ConnectFileWriter themselves,
    // because their sources still have to be connected before the clock is set.
    HRESULT hr = __ConnectFileWriter(ctx, pszMux, pszConnectStep);
    if (SUCCEEDED(hr))
        hr = __SetClock(ctx);
    return hr;
}

}  // namespace

// The order of the tests decides between overlapping profiles, so moving one changes which file is
// written. The video type counts even when TPWD_RECFLAG_NO_VIDEO is set.
InnerChain ChooseInnerChain(int v, int a, DWORD f)
{
    // Either type is enough: MPEG video with RP_AUDIO_WMA also goes to the Windows Media chain.
    if (v == RP_VIDEO_WMV || a == RP_AUDIO_WMA)
        return INNER_CHAIN_WMV;
    // PCM audio selects AVI by itself only when video is off; with RP_VIDEO_DVAVI and video on,
    // the tests run on to the DV chain.
    if (v == RP_VIDEO_AVI || ((f & TPWD_RECFLAG_NO_VIDEO) && a == RP_AUDIO_AVI_PCM))
        return INNER_CHAIN_AVI;
    if (IsMpegVideoType(v))
        return INNER_CHAIN_MPEG;
    // This must stay before the DV test. RP_VIDEO_DVAVI with RP_AUDIO_WAV gives a WAV file when
    // video is off, and a DV AVI when it is on.
    if ((f & TPWD_RECFLAG_NO_VIDEO) && a == RP_AUDIO_WAV)
        return INNER_CHAIN_WAV;
    if (v == RP_VIDEO_DVAVI)
        return INNER_CHAIN_DVAVI;
    return INNER_CHAIN_NONE;
}

HRESULT BuildInnerGraph(const InnerGraphContext& ctx, DWORD dwFlags)
{
    // The builders use both pointers unchecked, so a direct call to one of them must guarantee
    // them itself.
    if (ctx.pGraph == NULL || ctx.pProfile == NULL)
        return E_POINTER;
    switch (ChooseInnerChain(ctx.pProfile->VideoType, ctx.pProfile->AudioType, dwFlags)) {
    case INNER_CHAIN_WMV: return BuildGraph2(ctx, dwFlags);
    case INNER_CHAIN_AVI: return BuildAVIGraph(ctx, dwFlags);
    case INNER_CHAIN_MPEG: return BuildMPEGGraph(ctx, dwFlags);
    case INNER_CHAIN_WAV: return BuildWAVGraph(ctx, dwFlags);
    case INNER_CHAIN_DVAVI: return BuildDVAVIGraph(ctx, dwFlags);
    default: return E_FAIL;
    }
}

HRESULT BuildGraph2(const InnerGraphContext& ctx, DWORD f)
{
    TapewellLog(L"Tapewell::BuildGraph2 begin");
    HRESULT hr = S_OK;
    {
        // The pointer only tests for presence: a writer already in the graph is reused instead of
        // being added twice. The block releases the reference before configuration starts.
        CComPtr<IBaseFilter> pWriter;
        if (FAILED(FindFilterInterface(ctx.pGraph, WM_ASF_WRITER_NAME, IID_IBaseFilter, reinterpret_cast<void**>(&pWriter))))
            hr = __Add(ctx, CLSID_WMAsfWriter, WM_ASF_WRITER_NAME, L"Add WM Asf Writer");
    }
    if (FAILED(hr))
        return hr;
    // Must come before the connections, because the profile given to the ASF writer determines
    // which input pins it has.
    hr = ConfigWMVEncorder(ctx.pGraph, ctx.pProfile, f, ctx.nMaxKeyFrameSpacing, TapewellLogLine);
    if (FAILED(hr))
        return __Failed(L"ConfigWMVEncoder", hr);
    if (!(f & TPWD_RECFLAG_NO_VIDEO)) {
        hr = __AddSource(ctx, TRUE);
        if (FAILED(hr))
            return hr;
        // The writer's input is chosen by major type, not position, since its first input need not
        // be video; with video off, for example, it is the audio one.
        hr = ConnectPinToFilterByMediaType(ctx.pGraph, INNER_VIDEO_SOURCE_NAME, INNER_DUMMY_PIN_ID, WM_ASF_WRITER_NAME,
                                           MEDIATYPE_Video, TRUE, NULL);
        if (FAILED(hr))
            return __Failed(L"Connect WMV Dummy Source video out to WM Asf Writer", hr);
    }
    if (!(f & TPWD_RECFLAG_NO_AUDIO)) {
        hr = __AddSource(ctx, FALSE);
        if (FAILED(hr))
            return hr;
        hr = ConnectPinToFilterByMediaType(ctx.pGraph, INNER_AUDIO_SOURCE_NAME, INNER_DUMMY_PIN_ID, WM_ASF_WRITER_NAME,
                                           MEDIATYPE_Audio, TRUE, NULL);
        if (FAILED(hr))
            return __Failed(L"Connect WMV Dummy Source audio out to WM Asf Writer", hr);
    }
    hr = __SetClock(ctx);
    if (SUCCEEDED(hr))
        TapewellLog(L"Tapewell::BuildGraph2 end successfully");
    return hr;
}

HRESULT BuildAVIGraph(const InnerGraphContext& ctx, DWORD f)
{
    HRESULT hr = __AddAviMux(ctx);
    if (FAILED(hr))
        return hr;
    // The multiplexer's output goes first: connecting it later makes the multiplexer
    // reconnect its inputs, which not every implementation survives.
    hr = __ConnectFileWriter(ctx, AVI_MUX, L"Connect AVI Mux to File Writer");
    if (FAILED(hr))
        return hr;
    if (!(f & TPWD_RECFLAG_NO_VIDEO)) {
        hr = __AddSource(ctx, TRUE);
        if (SUCCEEDED(hr))
            hr = __Connect(ctx, INNER_VIDEO_SOURCE_NAME, INNER_DUMMY_PIN_ID, AVI_MUX, NULL, FALSE,
                           L"Connect WMV Dummy Source(Video) to AVI Mux");
        if (FAILED(hr))
            return hr;
    }
    if (!(f & TPWD_RECFLAG_NO_AUDIO)) {
        hr = __AddSource(ctx, FALSE);
        // TRUE is needed here because the video may already occupy the multiplexer's first input;
        // the audio then takes the next free one.
        if (SUCCEEDED(hr))
            hr = __Connect(ctx, INNER_AUDIO_SOURCE_NAME, INNER_DUMMY_PIN_ID, AVI_MUX, NULL, TRUE,
                           L"Connect WMV Dummy Source audio out to AVI Mux");
        if (FAILED(hr))
            return hr;
    }
    return __SetClock(ctx);
}

// Audio only, whatever the flags say; ChooseInnerChain leads here only when video is off.
HRESULT BuildWAVGraph(const InnerGraphContext& ctx, DWORD f)
{
    (void)f;
    HRESULT hr = __AddSource(ctx, FALSE);
    if (FAILED(hr))
        return hr;
    hr = AddFilterByCLSID(ctx.pGraph, CLSID_AudioRecorderWaveDest, WAVE_DEST);
    if (FAILED(hr))
        TapewellLog(L"%s Failed with code 0x%x", L"Add AudioRecorder Wave Dest", hr);
    hr = __Connect(ctx, INNER_AUDIO_SOURCE_NAME, INNER_DUMMY_PIN_ID, WAVE_DEST, NULL, TRUE,
                   L"Connect WMV Dummy Source audio out to AudioRecorder Wave Dest");
    if (FAILED(hr))
        return hr;
    return __FinishWithFileWriter(ctx, WAVE_DEST, L"Connect AudioRecorder Wave Dest to File Writer");
}

// Video is always part of this chain, since TPWD_RECFLAG_NO_VIDEO is not consulted; only the audio
// branch is optional. Filters are configured before they are connected, so that the pins negotiate
// with the final settings.
HRESULT BuildMPEGGraph(const InnerGraphContext& ctx, DWORD f)
{
    const RecordProfile& p = *ctx.pProfile;
    HRESULT hr = __AddSource(ctx, TRUE);
    if (FAILED(hr))
        return hr;

    hr = __Add(ctx, CLSID_NorvaneVideoRegulator, REGULATOR, L"Add Norvane Video Regulator");
    if (FAILED(hr))
        return hr;
    {
        CComPtr<IZVVideoRegulator> pRegulator;
        FindFilterInterface(ctx.pGraph, REGULATOR, IID_IZVVideoRegulator, reinterpret_cast<void**>(&pRegulator));
        if (pRegulator == NULL)
            return __Null(L"pIZVVideoRegulator", E_UNEXPECTED);
        // The regulator brings the picture to the profile's output size before the encoder
        // receives it.
        hr = pRegulator->SetOutputSize(p.nOutputWidth, p.nOutputHeight);
        if (FAILED(hr))
            return __Failed(L"CongifgVideoRegulator", hr);
    }

    hr = __Add(ctx, CLSID_NorvaneMpegVideoEncoder, MPEG_ENCODER, L"Add Norvane Video Encorder");
    if (FAILED(hr))
        return hr;
    {
        CComPtr<IZVSetting> pSetting;
        FindFilterInterface(ctx.pGraph, MPEG_ENCODER, IID_IZVSetting, reinterpret_cast<void**>(&pSetting));
        if (pSetting == NULL)
            return __Null(L"pIZVSetting", E_UNEXPECTED);
        hr = ConfigMPEGVideoEncoder(pSetting, p, __ConfigLog);
        if (FAILED(hr))
            return __Failed(L"CongifgMPEGVideoEncoder", hr);
    }

    hr = __Add(ctx, CLSID_NorvaneMpegMuxer, MPEG_MUXER, L"Add Norvane MPEG Muxer");
    if (FAILED(hr))
        return hr;
    {
        CComPtr<IBaseFilter> pMuxer;
        FindFilterInterface(ctx.pGraph, MPEG_MUXER, IID_IBaseFilter, reinterpret_cast<void**>(&pMuxer));
        CComPtr<IMpgMuxer> pMpg;
        // IMpgMuxer serves only to confirm that the filter is the expected multiplexer;
        // ConfigMpgMuxer works on the base filter.
        if (pMuxer != NULL)
            pMuxer->QueryInterface(IID_IMpgMuxer, reinterpret_cast<void**>(&pMpg));
        if (pMpg == NULL)
            return __Null(L"pIMpgMuxer", E_UNEXPECTED);
        hr = ConfigMpgMuxer(pMuxer, p);
        if (FAILED(hr))
            return __Failed(L"ConfigMuxer", hr);
    }

    // Called without __Connect because a failure here is not final. The source may offer a format
    // the regulator does not take, and the colour space converter is then put between the two. Its
    // result replaces hr, so the build fails only if the detour fails as well.
    hr = ConnectFiltersByPinName(ctx.pGraph, INNER_VIDEO_SOURCE_NAME, INNER_DUMMY_PIN_ID, REGULATOR, NULL, TRUE, NULL, FALSE);
    if (FAILED(hr)) {
        TapewellLog(L"Connect WMV Dummy Source video out to Norvane Video Regulator failed, try add Color Space Converter");
        hr = __Add(ctx, CLSID_Colour, COLOUR_CONVERTER, L"Add Color Space Converter");
        if (SUCCEEDED(hr))
            hr = __Connect(ctx, INNER_VIDEO_SOURCE_NAME, INNER_DUMMY_PIN_ID, COLOUR_CONVERTER, NULL, FALSE,
                           L"Connect WMV Dummy Source video out to Color Space Converter");
        if (SUCCEEDED(hr))
            hr = __Connect(ctx, COLOUR_CONVERTER, NULL, REGULATOR, NULL, FALSE,
                           L"Connect Color Space Converter to Norvane Video Regulator");
        if (FAILED(hr))
            return hr;
    }
    hr = __Connect(ctx, REGULATOR, NULL, MPEG_ENCODER, NULL, FALSE, L"Connect Norvane Video Regulator to Norvane Video Encorder");
    // The multiplexer's inputs are named by id, as video and audio each have their own and the
    // first free pin could be the wrong one.
    if (SUCCEEDED(hr))
        hr = __Connect(ctx, MPEG_ENCODER, NULL, MPEG_MUXER, MPGMUX_VIDEO_PIN_ID, FALSE,
                       L"Connect Norvane Video Encorder to Norvane MPEG Muxer");
    if (FAILED(hr))
        return hr;

    if (!(f & TPWD_RECFLAG_NO_AUDIO)) {
        hr = __AddSource(ctx, FALSE);
        if (SUCCEEDED(hr))
            hr = __Add(ctx, CLSID_NorvaneAudioEncoder, AUDIO_ENCODER, L"Add Norvane Audio Encorder");
        if (FAILED(hr))
            return hr;
        {
            // The encoder is set up before either of its pins is connected, and the block releases
            // the interface as soon as that is done.
            CComPtr<IZVAudEnc> pAudEnc;
            FindFilterInterface(ctx.pGraph, AUDIO_ENCODER, IID_IZVAudEnc, reinterpret_cast<void**>(&pAudEnc));
            if (pAudEnc == NULL)
                return __Null(L"pIZVAudEnc", E_UNEXPECTED);
            hr = ConfigAudioEncoder(pAudEnc, p);
            if (FAILED(hr))
                return __Failed(L"ConfigAudioEncoder", hr);
        }
        hr = __Connect(ctx, INNER_AUDIO_SOURCE_NAME, INNER_DUMMY_PIN_ID, AUDIO_ENCODER, NULL, FALSE,
                       L"Connect WMV Dummy Source audio out to Norvane Audio Encorder");
        if (SUCCEEDED(hr))
            hr = __Connect(ctx, AUDIO_ENCODER, NULL, MPEG_MUXER, MPGMUX_AUDIO_PIN_ID, FALSE,
                           L"Connect Norvane Audio Encorder to Norvane MPEG Muxer");
        if (FAILED(hr))
            return hr;
    }

    // This filter is the file sink of the chain and takes the place of the File Writer, so it
    // receives the path through the same IFileSinkFilter call.
    hr = __Add(ctx, CLSID_NorvaneDumpFilter, DUMP_FILTER, L"Add Norvane Dump Filter");
    if (SUCCEEDED(hr))
        hr = __SetFileName(ctx, DUMP_FILTER);
    if (SUCCEEDED(hr))
        hr = __Connect(ctx, MPEG_MUXER, NULL, DUMP_FILTER, NULL, FALSE, L"Connect Norvane MPEG Muxer to Norvane Dump Filter");
    if (SUCCEEDED(hr))
        hr = __SetClock(ctx);
    return hr;
}

HRESULT BuildDVAVIGraph(const InnerGraphContext& ctx, DWORD f)
{
    const RecordProfile& p = *ctx.pProfile;
    HRESULT hr = __AddAviMux(ctx);
    if (FAILED(hr))
        return hr;
    // The output is connected before the inputs for the same reason as in BuildAVIGraph.
    hr = __ConnectFileWriter(ctx, AVI_MUX, L"Connect AVI Mux to File Writer");
    if (FAILED(hr))
        return hr;
    if (!(f & TPWD_RECFLAG_NO_VIDEO)) {
        hr = __AddSource(ctx, TRUE);
        if (SUCCEEDED(hr))
            hr = __Add(ctx, CLSID_DVVideoEnc, DV_ENCODER, L"Add DV Video Encoder");
        if (FAILED(hr))
            return hr;
        {
            CComPtr<IDVEnc> pDVEnc;
            FindFilterInterface(ctx.pGraph, DV_ENCODER, IID_IDVEnc, reinterpret_cast<void**>(&pDVEnc));
            if (pDVEnc == NULL)
                return __Null(L"pIDVEnc", E_UNEXPECTED);
            // The profile is const while the encoder takes a non-const pointer, hence the local
            // copy. bDVInfoPresent tells the encoder whether to use it.
            DVINFO info = p.DVInfo;
            hr = pDVEnc->put_IFormatResolution(p.nVideoFormat, p.nDVFormat, p.nResolution, p.bDVInfoPresent, &info);
            if (FAILED(hr))
                return __Failed(L"ConfigDVVideoEncoder", hr);
        }
        hr = __Connect(ctx, INNER_VIDEO_SOURCE_NAME, INNER_DUMMY_PIN_ID, DV_ENCODER, NULL, TRUE,
                       L"Connect WMV Dummy Source(Video) to DV Video Encoder");
        if (SUCCEEDED(hr))
            hr = __Connect(ctx, DV_ENCODER, NULL, AVI_MUX, NULL, TRUE, L"Connect DV Video Encoder to AVI Mux");
        if (FAILED(hr))
            return hr;
    }
    // The audio bypasses the DV encoder and goes to the multiplexer as a stream of its own, next
    // to the encoded video.
    if (!(f & TPWD_RECFLAG_NO_AUDIO)) {
        hr = __AddSource(ctx, FALSE);
        if (SUCCEEDED(hr))
            hr = __Connect(ctx, INNER_AUDIO_SOURCE_NAME, INNER_DUMMY_PIN_ID, AVI_MUX, NULL, TRUE,
                           L"Connect WMV Dummy Source audio out to AVI Mux");
        if (FAILED(hr))
            return hr;
    }
    return __SetClock(ctx);
}
