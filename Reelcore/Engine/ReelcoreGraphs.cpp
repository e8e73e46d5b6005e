// Preview and recording graphs of the engine's main graph: the pure preview, the seamless
// preview through the dump filter (whose delivery policy starts and stops recordings while the
// graph runs) and the direct Windows Media recording; renderer, tee and audio source choice,
// the renderer connection fallbacks, the video window and the DirectDraw overlay.
#include "Reelcore/Engine/DVRecorder.h"

#include <shlwapi.h>
#include <string.h>
#include <wchar.h>

#include "Reelcore/Engine/ReelcoreGraphIds.h"
#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Tapewell/Profile/AsfWriterConfig.h"
#include "Tapewell/Profile/ProfileRules.h"

namespace
{

// Key frames of the direct recording: every 10 seconds.
const int kKeyFrameSpacingSeconds = 10;

// The profile library's log callback carries no context argument, so the engine that should
// receive the lines is kept here. It is NULL outside a CProfileLogScope.
DVRecorder* g_pProfileLogEngine = NULL;

void CALLBACK ProfileLog(LPCWSTR pszLine)
{
    // Lines that arrive while no scope is open are dropped. The text goes through "%s", so a
    // percent sign inside a profile line is printed and not read as a format.
    if (g_pProfileLogEngine != NULL)
        g_pProfileLogEngine->LogMessage(L"%s", pszLine);
}

// Routes the profile library's log lines to this engine for the scope.
class CProfileLogScope
{
public:
    // The previous engine is remembered, so scopes can nest: when an inner scope ends, the lines
    // go back to the engine of the outer one, or to nobody if there was none.
    explicit CProfileLogScope(DVRecorder* pEngine) : m_pOld(g_pProfileLogEngine) { g_pProfileLogEngine = pEngine; }
    ~CProfileLogScope() { g_pProfileLogEngine = m_pOld; }

private:
    DVRecorder* m_pOld;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Settings

STDMETHODIMP DVRecorder::SetPreferredVideoRenderer(int type)
{
    // A preset renderer wins over the caller's wish. S_FALSE still passes SUCCEEDED, so a caller
    // that wants to know whether its type was taken must compare with S_OK.
    if (m_nRegPreferedVideoRenderer != -1) {
        m_nVideoRendererType = m_nRegPreferedVideoRenderer;
        return S_FALSE;
    }
    // Both ends of the range are accepted. A type outside it leaves the earlier choice in place.
    if (type < FXR_RENDERER_VMR7 || type > FXR_RENDERER_EVR)
        return E_UNEXPECTED;
    m_nVideoRendererType = type;
    return S_OK;
}

// The custom renderer takes precedence over the renderer type in AddVideoRenderer and switches off
// the converter-first step of the connection ladder. It is read while a graph is being built, so a
// change made during a preview shows up with the next start. The two DWORD arguments are ignored.
STDMETHODIMP DVRecorder::SetCustomVideoRenderer(IBaseFilter* renderer, DWORD, DWORD)
{
    m_pCustomVideoRenderer = renderer;
    return S_OK;
}

STDMETHODIMP DVRecorder::SetUseSmartTee(BOOL use)
{
    // Values 2 and 3 are fixed choices that the caller cannot change. AddTee uses the Smart Tee
    // for 1 and 3 and the infinite tee otherwise, so 2 pins the infinite tee and 3 pins the Smart
    // Tee.
    if (m_dwUseSmartTee == 2 || m_dwUseSmartTee == 3)
        return S_FALSE;
    m_dwUseSmartTee = static_cast<BYTE>(use) != 0 ? 1 : 0;
    return S_OK;
}

// This setting decides only whether the converter is tried before the direct connection. As a
// fallback after a failed direct connection the converter is tried whatever the value.
STDMETHODIMP DVRecorder::SetUseColorSpaceConverter(BYTE use)
{
    m_bUseColorSpaceConverter = use;
    return S_OK;
}

STDMETHODIMP DVRecorder::SetSilentWavPath(LPCWSTR path)
{
    // A refused path leaves the stored one as it was. AddAudioSource checks the file again, since
    // it may be gone by the time a graph is built.
    if (path == NULL || !PathFileExistsW(path)) {
        LogMessage(L"The Path Specified for silent.wav does not exist(%s)", path != NULL ? path : L"(null)");
        return E_INVALIDARG;
    }
    // wcsncpy writes no terminator when the source fills the count, so the last element is set by
    // hand. A path of 300 characters is cut to its first 259.
    wcsncpy(m_wszSilentWavPath, path, MAX_PATH - 1);
    m_wszSilentWavPath[MAX_PATH - 1] = L'\0';
    return S_OK;
}

// This and the three position setters below only store values. They reach the renderer through
// ConfigVideoRenderer, which runs while a graph is built or when ApplyVideoWindow is called on a
// live graph.
STDMETHODIMP DVRecorder::SetVideoWindow(HWND owner)
{
    m_hVideoWnd = owner;
    return S_OK;
}

STDMETHODIMP DVRecorder::SetVideoPosition(int left, int top, int width, int height)
{
    m_nVideoLeft = left;
    m_nVideoTop = top;
    m_nVideoWidth = width;
    m_nVideoHeight = height;
    return S_OK;
}

// The source rectangle is skipped by ConfigVideoRenderer while its width or height is negative.
// The destination rectangle follows the same rule.
STDMETHODIMP DVRecorder::SetSourcePosition(int left, int top, int width, int height)
{
    m_nSrcLeft = left;
    m_nSrcTop = top;
    m_nSrcWidth = width;
    m_nSrcHeight = height;
    return S_OK;
}

STDMETHODIMP DVRecorder::SetDestinationPosition(int left, int top, int width, int height)
{
    m_nDstLeft = left;
    m_nDstTop = top;
    m_nDstWidth = width;
    m_nDstHeight = height;
    return S_OK;
}

STDMETHODIMP DVRecorder::ApplyVideoWindow()
{
    // In the idle state the graph holds no renderer to configure. The stored values are kept and
    // get applied by the next start.
    if (m_nState == FXR_STATE_IDLE)
        return E_UNEXPECTED;
    return ConfigVideoRenderer(m_hVideoWnd, m_nVideoLeft, m_nVideoTop, m_nVideoWidth, m_nVideoHeight);
}

// ---------------------------------------------------------------------------------------------
// Building blocks

HRESULT DVRecorder::AddVideoRenderer()
{
    // A new renderer window: nothing applied to it yet.
    for (int i = 0; i < 4; ++i)
        m_lAppliedVideoRect[i] = -1;
    HRESULT hr;
    // The custom renderer is added under the same filter name as the built-in ones. The connection
    // ladder and ReconnectVideoRenderer look the renderer up by that name and so need not know
    // which kind is in use.
    if (m_pCustomVideoRenderer) {
        hr = m_pGraph ? m_pGraph->AddFilter(m_pCustomVideoRenderer, FN_VIDEO_RENDERER) : E_UNEXPECTED;
        if (FAILED(hr))
            LogFailure(L"Add Customized Video Renderer", hr);
        return hr;
    }
    switch (m_nVideoRendererType) {
    case FXR_RENDERER_VMR9:
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_VMR9, FN_VIDEO_RENDERER);
        if (FAILED(hr))
            LogFailure(L"Add VMR9", hr);
        return hr;
    case FXR_RENDERER_VIDEO_RENDERER:
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_VideoRenderer, FN_VIDEO_RENDERER);
        if (FAILED(hr))
            LogFailure(L"Add VideoRenderer", hr);
        return hr;
    // This choice needs two filters, and a failure of either fails the whole step. The first one
    // then stays in the graph until the caller empties it.
    case FXR_RENDERER_EVR:
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_EVR, FN_VIDEO_RENDERER);
        if (FAILED(hr)) {
            LogFailure(L"Add EVR", hr);
            return hr;
        }
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_NorvaneEvrWindow, FN_EVR_WINDOW);
        if (FAILED(hr))
            LogFailure(L"Add ZVEVR", hr);
        return hr;
    // Besides VMR7 itself this catches values that no case names, for example a preset that
    // SetPreferredVideoRenderer took over from m_nRegPreferedVideoRenderer without a range check.
    default:
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_VMR7, FN_VIDEO_RENDERER);
        if (FAILED(hr))
            LogFailure(L"Add VMR7", hr);
        return hr;
    }
}

// Adds the chosen tee and tells the caller which filter and pin names to connect. The order of the
// two pins matters: the callers give the first to the recording side and the second to the preview
// side, which suits the Smart Tee, whose Preview pin may drop frames while its Capture pin should
// not. The names are filled in before the filter is added, so they are set even when the call
// fails.
HRESULT DVRecorder::AddTee(LPCWSTR* ppszTeeName, LPCWSTR* ppszFirstPin, LPCWSTR* ppszSecondPin, BOOL bAudio)
{
    LPCWSTR name, first, second;
    const CLSID* clsid;
    if (m_dwUseSmartTee == 1 || m_dwUseSmartTee == 3) {
        name = bAudio ? FN_SMART_TEE_AUDIO : FN_SMART_TEE_VIDEO;
        first = L"Capture";
        second = L"Preview";
        clsid = &FXR_CLSID_SmartTee;
    } else {
        name = bAudio ? FN_INF_TEE_AUDIO : FN_INF_TEE_VIDEO;
        first = L"Output1";
        second = L"Output2";
        clsid = &FXR_CLSID_InfTee;
    }
    if (ppszTeeName != NULL)
        *ppszTeeName = name;
    if (ppszFirstPin != NULL)
        *ppszFirstPin = first;
    if (ppszSecondPin != NULL)
        *ppszSecondPin = second;
    return AddFilterByCLSID(m_pGraph, *clsid, name);
}

// Puts an audio source into the graph under FN_AUDIO_SOURCE, either the chosen device or a chain
// that reads silent.wav. Callers connect from that one name in both cases. On failure the filters
// added so far remain, and the start methods remove them with __EmptyMainGraph.
HRESULT DVRecorder::AddAudioSource()
{
    HRESULT hr;
    if (m_nCurAudioDeviceIdx == -1) {
        LogMessage(L"[AddAudioSource] No audio device set, silent.wav will be applied");
        if (!PathFileExistsW(m_wszSilentWavPath)) {
            LogMessage(L"The path specified to slient.wav not exist.");
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        // The silent chain is file source, wave parser, ACM wrapper. The last of them gets the
        // audio source name because its output is what the rest of the graph connects to.
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_AsyncReader, FN_FILE_SOURCE);
        if (FAILED(hr)) {
            LogFailure(L"Add File Source (Async)", hr);
            return hr;
        }
        {
            CComPtr<IFileSourceFilter> pSource;
            hr = FindFilterInterface(m_pGraph, FN_FILE_SOURCE, IID_IFileSourceFilter,
                                     reinterpret_cast<void**>(&pSource));
            // The file has to be loaded before the source is connected, because until then its
            // output pin has no data or type to offer.
            if (SUCCEEDED(hr))
                hr = pSource->Load(m_wszSilentWavPath, NULL);
            if (FAILED(hr)) {
                LogFailure(L"Load Silent.wav", hr);
                return hr;
            }
        }
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_WAVEParser, FN_WAVE_PARSER);
        if (FAILED(hr)) {
            LogFailure(L"Add Wave Parser", hr);
            return hr;
        }
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_ACMWrapper, FN_AUDIO_SOURCE);
        if (FAILED(hr)) {
            LogFailure(L"Add ACM Wrapper as Audio Capture Source", hr);
            return hr;
        }
        // The reader must be connected to the parser first. The parser creates its output pin only
        // after it has examined the file on its input, so the next connection would find no pin if
        // the order were swapped.
        hr = ConnectFiltersByPinName(m_pGraph, FN_FILE_SOURCE, NULL, FN_WAVE_PARSER, NULL, TRUE, NULL, TRUE);
        if (FAILED(hr)) {
            LogFailure(L"Connect Async File Source and Wave Parser", hr);
            return hr;
        }
        hr = ConnectFiltersByPinName(m_pGraph, FN_WAVE_PARSER, NULL, FN_AUDIO_SOURCE, NULL, TRUE, NULL, TRUE);
        if (FAILED(hr))
            LogFailure(L"Connect Wave Parser and ACM Wrapper", hr);
        return hr;
    }

    CComPtr<IBaseFilter> pDevice;
    hr = GetAudioDevice(m_nCurAudioDeviceIdx, &pDevice);
    if (FAILED(hr)) {
        LogFailure(L"GetAudioDevice", hr);
        return hr;
    }
    // A lookup that reports success but yields no filter is turned into E_FAIL, so a NULL filter
    // never reaches AddFilter.
    hr = pDevice ? m_pGraph->AddFilter(pDevice, FN_AUDIO_SOURCE) : E_FAIL;
    if (FAILED(hr))
        LogFailure(L"Add Audio Capture Source", hr);
    return hr;
}

// The source pin (by id, else the first unconnected output pin) to the first unconnected
// input pin of the named filter, directly and without a media type.
HRESULT DVRecorder::__ConnectPinToFilter(IPin* pSrcPin, LPCWSTR pszDstName)
{
    if (pSrcPin == NULL)
        return E_FAIL;
    CComPtr<IPin> pDstPin;
    HRESULT hr = FindFilterPin(m_pGraph, pszDstName, PINDIR_INPUT, GUID_NULL, &pDstPin, TRUE);
    if (FAILED(hr))
        return hr;
    // ConnectDirect keeps the graph manager from inserting filters of its own. A refused
    // connection therefore comes back as an error, and the ladder decides which converter to try
    // next. The NULL type leaves the format to the two pins.
    return m_pGraph->ConnectDirect(pSrcPin, pDstPin, NULL);
}

HRESULT DVRecorder::__ConnectFilters(LPCWSTR pszSrcName, LPCWSTR pszDstName)
{
    return ConnectFiltersByPinName(m_pGraph, pszSrcName, NULL, pszDstName, NULL, TRUE, NULL, TRUE);
}

// The renderer connection ladder shared by both entry points: straight to the renderer, then
// through the colour space converter, the video regulator and the AVI decompressor.
HRESULT DVRecorder::__ConnectRendererLadder(IPin* pSrcPin, LPCWSTR pszSrcName, BOOL bConverterFirst,
                                            BOOL bConverterAfterRegulator)
{
    HRESULT hr;
    // The converter goes first only if the caller allows it, the setting is on and the plain Video
    // Renderer is in use without a custom one. Failing to create the converter ends the ladder
    // here, whereas the later fallback step logs the same failure and moves on.
    if (bConverterFirst && m_bUseColorSpaceConverter && !m_pCustomVideoRenderer &&
        m_nVideoRendererType == FXR_RENDERER_VIDEO_RENDERER) {
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_Colour, FN_COLOUR_CONVERTER);
        if (FAILED(hr)) {
            LogMessage(L"Add Color Space Converter failed with 0x%x", hr);
            return hr;
        }
        hr = __ConnectPinToFilter(pSrcPin, FN_COLOUR_CONVERTER);
        // Once the source pin is connected to the converter it is taken, so the result of the
        // second half is final and no further step is tried.
        if (SUCCEEDED(hr))
            return __ConnectConverterToRenderer();
        LogMessage(L"Connect %s and Color Space Converter also failed with 0x%x", pszSrcName, hr);
        // The refused converter is taken out again, because a later step adds it anew under the
        // same name and then finds it by that name.
        RemoveFilterByName(m_pGraph, FN_COLOUR_CONVERTER);
    }

    // This is the plain case. Only when it fails are helper filters put between source and
    // renderer, and each following step needs the source pin to be still unconnected.
    hr = __ConnectPinToFilter(pSrcPin, FN_VIDEO_RENDERER);
    if (SUCCEEDED(hr))
        return hr;
    LogMessage(L"Connect %s and video renderer failed with 0x%x, try Color Space Converter first", pszSrcName, hr);

    hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_Colour, FN_COLOUR_CONVERTER);
    if (SUCCEEDED(hr)) {
        hr = __ConnectPinToFilter(pSrcPin, FN_COLOUR_CONVERTER);
        if (SUCCEEDED(hr))
            return __ConnectConverterToRenderer();
        LogMessage(L"Connect %s and Color Space Converter also failed with 0x%x", pszSrcName, hr);
        // An unconnected converter must not stay behind: the step after the video regulator may
        // add another one under this name.
        RemoveFilterByName(m_pGraph, FN_COLOUR_CONVERTER);
    } else {
        LogMessage(L"Add Color Space Converter failed with 0x%x", hr);
    }

    LogMessage(L"Color Space Converter also failed, try Norvane Video Regulator then");
    hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_NorvaneVideoRegulator, FN_VIDEO_REGULATOR);
    if (SUCCEEDED(hr)) {
        hr = __ConnectPinToFilter(pSrcPin, FN_VIDEO_REGULATOR);
        if (SUCCEEDED(hr)) {
            hr = __ConnectFilters(FN_VIDEO_REGULATOR, FN_VIDEO_RENDERER);
            if (SUCCEEDED(hr))
                return hr;
            LogMessage(L"Connect Norvane Video Regulator and video renderer failed with 0x%x", hr);
            // Here the source pin already belongs to the regulator, so the AVI decompressor can no
            // longer be tried. Either the converter bridges the gap between regulator and
            // renderer, or the error is returned.
            if (!bConverterAfterRegulator)
                return hr;
            // To get here, the earlier converter was either removed or could not be added. If all
            // goes well the chain becomes source, regulator, converter, renderer.
            hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_Colour, FN_COLOUR_CONVERTER);
            if (FAILED(hr)) {
                LogMessage(L"Add Color Space Converter failed with 0x%x", hr);
                return hr;
            }
            hr = __ConnectFilters(FN_VIDEO_REGULATOR, FN_COLOUR_CONVERTER);
            if (FAILED(hr)) {
                LogFailure(L"Connect Norvane Video Regulator and Color Space Converter", hr);
                return hr;
            }
            return __ConnectConverterToRenderer();
        }
        LogMessage(L"Connect %s and Norvane Video Regulator also failed with 0x%x", pszSrcName, hr);
        // The regulator is dropped because the source refused it. The source pin is still free for
        // the last attempt.
        RemoveFilterByName(m_pGraph, FN_VIDEO_REGULATOR);
    } else {
        LogMessage(L"Add Norvane Video Regulator failed with 0x%x", hr);
    }

    LogMessage(L"Even Norvane Video Regulator failed, try AVI Decompressor");
    // This is the last step, so any failure from here on is the result of the whole ladder. The
    // AVI decompressor helps when the source delivers compressed video for which a Video for
    // Windows codec is installed.
    hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_AVIDec, FN_AVI_DECOMPRESSOR);
    if (FAILED(hr)) {
        LogFailure(L"Add AVI Decompressor", hr);
        return hr;
    }
    hr = __ConnectPinToFilter(pSrcPin, FN_AVI_DECOMPRESSOR);
    if (FAILED(hr)) {
        LogFailure(L"Connect Front end Filter and AVI Decompressor", hr);
        return hr;
    }
    hr = __ConnectFilters(FN_AVI_DECOMPRESSOR, FN_VIDEO_RENDERER);
    if (FAILED(hr))
        LogFailure(L"Connect AVI Decompressor and video renderer", hr);
    return hr;
}

HRESULT DVRecorder::__ConnectConverterToRenderer()
{
    HRESULT hr = __ConnectFilters(FN_COLOUR_CONVERTER, FN_VIDEO_RENDERER);
    if (FAILED(hr))
        LogFailure(L"Connect Color Space Converter and video renderer", hr);
    return hr;
}

// Connects a given output pin, or the first free one when no id is passed, to the renderer with
// the full ladder. The builders use it for the second tee pin, where the id matters because the
// first pin belongs to the recording side.
HRESULT DVRecorder::ConnectVideoRenderer(LPCWSTR pszSrcName, LPCWSTR pszSrcPinId)
{
    if (!m_pGraph || pszSrcName == NULL)
        return E_UNEXPECTED;
    CComPtr<IPin> pSrcPin;
    HRESULT hr = pszSrcPinId != NULL ? FindFilterPinByName(m_pGraph, pszSrcName, pszSrcPinId, &pSrcPin)
                                     : FindFilterPin(m_pGraph, pszSrcName, PINDIR_OUTPUT, GUID_NULL, &pSrcPin, TRUE);
    if (FAILED(hr)) {
        LogFailure(L"Find source pin of the video renderer", hr);
        return hr;
    }
    return __ConnectRendererLadder(pSrcPin, pszSrcName, TRUE, TRUE);
}

// Connects a source picked by major type; the builders pass GUID_NULL, which asks for no
// particular type. Unlike ConnectVideoRenderer it ignores m_bUseColorSpaceConverter and puts no
// converter behind the regulator. The converter is still tried once after a failed direct
// connection.
HRESULT DVRecorder::ConnectVideoRendererByMediaType(LPCWSTR pszSrcName, GUID majorType)
{
    if (!m_pGraph || pszSrcName == NULL)
        return E_UNEXPECTED;
    CComPtr<IPin> pSrcPin;
    HRESULT hr = FindFilterPin(m_pGraph, pszSrcName, PINDIR_OUTPUT, majorType, &pSrcPin, FALSE);
    if (FAILED(hr)) {
        LogFailure(L"Find source pin of the video renderer", hr);
        return hr;
    }
    return __ConnectRendererLadder(pSrcPin, pszSrcName, FALSE, FALSE);
}

// Places the renderer's window and then applies the source and destination rectangles. It must run
// after the renderer is connected, because the graph manager passes these calls on to the renderer
// in the graph. The window results are overwritten on the way: the value returned comes from the
// IBasicVideo part.
HRESULT DVRecorder::ConfigVideoRenderer(HWND hwnd, int left, int top, int width, int height)
{
    LogMessage(L"ConfigVideoRenderer HWND(%x), left = %d, top = %d, width = %d, height = %d",
               static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)), left, top, width, height);
    if (!m_pGraph)
        return E_UNEXPECTED;
    CComPtr<IVideoWindow> pWindow;
    HRESULT hr = m_pGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&pWindow));
    if (SUCCEEDED(hr)) {
        // Without this the renderer would show its window by itself as soon as the graph runs,
        // before it has an owner and a position. The window is made visible explicitly once it has
        // been placed.
        hr = pWindow->put_AutoShow(OAFALSE);
        // IsWindow is false for NULL and for a destroyed window. The renderer then keeps a window
        // of its own instead of becoming a child.
        if (IsWindow(hwnd)) {
            hr = pWindow->put_Owner(reinterpret_cast<OAHWND>(hwnd));
            // The renderer's window receives the mouse and keyboard input over the video; the
            // message drain passes it on to the owner.
            hr = pWindow->put_MessageDrain(reinterpret_cast<OAHWND>(hwnd));
            hr = pWindow->put_WindowStyle(WS_CHILD);
        }
        // The whole rectangle in one call: renderers that place each edge from the window's
        // screen rectangle would otherwise shift a child window by its owner's position. A
        // value left out (-1) keeps what was applied last, or what the renderer reports.
        long rect[4] = {left, top, width, height};
        bool known = true;
        for (int i = 0; i < 4; ++i) {
            // Any negative value counts as left out, not just -1. After (10, 20, 320, 240) was
            // applied, a call with (-1, -1, 640, 480) gives (10, 20, 640, 480). For a renderer
            // just added the remembered values are -1 themselves, so the rectangle stays unknown
            // and the renderer is asked next.
            if (rect[i] < 0)
                rect[i] = m_lAppliedVideoRect[i];
            known = known && rect[i] >= 0;
        }
        if (!known) {
            long current[4] = {-1, -1, -1, -1};
            // Only the missing edges are taken from the renderer; the values given by the caller
            // or applied earlier stay.
            if (SUCCEEDED(pWindow->GetWindowPosition(&current[0], &current[1], &current[2], &current[3])))
                for (int i = 0; i < 4; ++i)
                    if (rect[i] < 0)
                        rect[i] = current[i];
            // The renderer may report a negative edge, or the query may fail. Then the rectangle
            // is still incomplete and the edges are set one at a time below.
            known = rect[0] >= 0 && rect[1] >= 0 && rect[2] >= 0 && rect[3] >= 0;
        }
        if (known) {
            hr = pWindow->SetWindowPosition(rect[0], rect[1], rect[2], rect[3]);
            // The rectangle is remembered only after the renderer accepted it, so a later call
            // with left-out values never falls back on a position that was refused.
            if (SUCCEEDED(hr))
                for (int i = 0; i < 4; ++i)
                    m_lAppliedVideoRect[i] = rect[i];
        } else {
            // In this branch just the values the caller gave are sent. Nothing is stored in
            // m_lAppliedVideoRect, so the next call asks the renderer again for what is missing.
            if (left >= 0)
                hr = pWindow->put_Left(left);
            if (top >= 0)
                hr = pWindow->put_Top(top);
            if (width >= 0)
                hr = pWindow->put_Width(width);
            if (height >= 0)
                hr = pWindow->put_Height(height);
        }
        hr = pWindow->put_Visible(OATRUE);
    }
    CComPtr<IBasicVideo> pBasic;
    hr = m_pGraph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&pBasic));
    if (FAILED(hr))
        return hr;
    // Only width and height decide whether the rectangle is used; left and top are passed on as
    // they are. If neither rectangle is set, the method returns the success of the interface query
    // above.
    if (m_nSrcWidth >= 0 && m_nSrcHeight >= 0) {
        hr = pBasic->SetSourcePosition(m_nSrcLeft, m_nSrcTop, m_nSrcWidth, m_nSrcHeight);
        LogMessage(L"ConfigVideoRenderer, SetSourcePosition with left = %d, top = %d, width = %d, height = %d, got 0x%x",
                   m_nSrcLeft, m_nSrcTop, m_nSrcWidth, m_nSrcHeight, hr);
    }
    if (m_nDstWidth >= 0 && m_nDstHeight >= 0) {
        hr = pBasic->SetDestinationPosition(m_nDstLeft, m_nDstTop, m_nDstWidth, m_nDstHeight);
        LogMessage(L"ConfigVideoRenderer, SetDestinationPosition with left = %d, top = %d, width = %d, height = %d, got 0x%x",
                   m_nDstLeft, m_nDstTop, m_nDstWidth, m_nDstHeight, hr);
    }
    return hr;
}

// Breaks and remakes the connection in front of the renderer so that both pins agree on a format
// again. The peer may be a helper filter that the ladder inserted rather than the camera or tee.
// DirectShow refuses to disconnect pins of running filters, so the graph has to be stopped first.
HRESULT DVRecorder::ReconnectVideoRenderer()
{
    CComPtr<IPin> pRendererPin;
    HRESULT hr = FindFilterPin(m_pGraph, FN_VIDEO_RENDERER, PINDIR_INPUT, GUID_NULL, &pRendererPin, FALSE);
    if (FAILED(hr)) {
        LogFailure(L"FindFilterPin for video renderer input pin", hr);
        return hr;
    }
    CComPtr<IPin> pPeer;
    // An unconnected renderer pin fails here, and nothing has been changed yet.
    hr = pRendererPin->ConnectedTo(&pPeer);
    if (FAILED(hr)) {
        LogFailure(L"pVRInputPin->ConnectedTo", hr);
        return hr;
    }
    // Disconnect acts on one pin only, so both ends need their own call. If one side still held
    // the old connection, ConnectDirect would refuse the pair.
    m_pGraph->Disconnect(pPeer);
    m_pGraph->Disconnect(pRendererPin);
    return m_pGraph->ConnectDirect(pPeer, pRendererPin, NULL);
}

// Returns the camera's first two pins, which tells the seamless builder whether the camera can
// feed preview and recording without a tee. On success the caller owns a reference to each pin; on
// failure both entries are NULL once the array has been accepted.
HRESULT DVRecorder::GetWebCamSecondPin(IPin* pins[2])
{
    if (pins == NULL || !m_pIZVWebCamSource)
        return E_FAIL;
    pins[0] = pins[1] = NULL;
    CComPtr<IEnumPins> pEnum;
    HRESULT hr = m_pIZVWebCamSource->EnumPins(&pEnum);
    if (FAILED(hr)) {
        LogFailure(L"m_pIZVWebCamSource->EnumPins", hr);
        return hr;
    }
    ULONG fetched = 0;
    // With fewer than two pins Next returns S_FALSE, which FAILED does not catch, so the fetched
    // count decides. A camera with one pin gives S_FALSE and a count of 1: that pin is released
    // and E_FAIL is returned.
    hr = pEnum->Next(2, pins, &fetched);
    if (FAILED(hr)) {
        LogFailure(L"pIEnumPins->Next", hr);
        for (ULONG i = 0; i < fetched && i < 2; ++i) {
            pins[i]->Release();
            pins[i] = NULL;
        }
        return hr;
    }
    if (fetched == 2)
        return S_OK;
    for (ULONG i = 0; i < fetched && i < 2; ++i) {
        pins[i]->Release();
        pins[i] = NULL;
    }
    return E_FAIL;
}

HRESULT DVRecorder::__AddCameraFilter()
{
    HRESULT hr = (m_pGraph && m_pIZVWebCamSource) ? m_pGraph->AddFilter(m_pIZVWebCamSource, FN_WEBCAM_SOURCE)
                                                   : E_UNEXPECTED;
    if (FAILED(hr)) {
        LogFailure(L"Add IZVWebCamSource", hr);
        return hr;
    }
    // The capture formats are applied once the camera is in the graph and before the builders
    // connect its pins, as a format is settled when pins connect.
    ApplyCaptureFormats();
    return hr;
}

// ---------------------------------------------------------------------------------------------
// Builders

HRESULT DVRecorder::BuildPurePreviewGraph(DWORD flags)
{
    // The steps have to follow this order: camera and renderer must both be in the graph before
    // they are connected, and the window can be configured only after that. An error returns at
    // once and leaves a partial graph for __StartPreviewGraph to empty.
    HRESULT hr = __AddCameraFilter();
    if (FAILED(hr))
        return hr;
    hr = AddVideoRenderer();
    if (FAILED(hr))
        return hr;
    hr = ConnectVideoRendererByMediaType(FN_WEBCAM_SOURCE, GUID_NULL);
    if (FAILED(hr))
        return hr;
    hr = ConfigVideoRenderer(m_hVideoWnd, m_nVideoLeft, m_nVideoTop, m_nVideoWidth, m_nVideoHeight);
    if (FAILED(hr)) {
        LogFailure(L"ConfigVideoRenderer", hr);
        return hr;
    }
    // Nothing records here, so the audio source goes straight to the DirectSound renderer without
    // a tee. With no device chosen, silent.wav is played instead.
    if (flags & FXR_PREVIEW_AUDIO) {
        hr = AddAudioSource();
        if (FAILED(hr)) {
            LogMessage(L"Add Audio Source failed with code 0x%x", hr);
            return hr;
        }
        hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_DSoundRender, FN_DSOUND_RENDERER);
        if (FAILED(hr)) {
            LogFailure(L"Add DSound Audio Renderer", hr);
            return hr;
        }
        hr = __ConnectFilters(FN_AUDIO_SOURCE, FN_DSOUND_RENDERER);
        if (FAILED(hr))
            LogFailure(L"Connect Audio Capture Source and DSound Audio Renderer", hr);
    }
    return hr;
}

// Adds tee and renderer but connects only the camera to the tee. Both tee outputs stay free, and
// the caller connects the recording side and the preview side. ppszTee is read back here, so
// unlike in AddTee it must not be NULL.
HRESULT DVRecorder::__AddCameraTeeAndRenderer(LPCWSTR* ppszTee, LPCWSTR* ppszFirstPin, LPCWSTR* ppszSecondPin)
{
    HRESULT hr = AddTee(ppszTee, ppszFirstPin, ppszSecondPin, FALSE);
    if (FAILED(hr)) {
        LogFailure(L"Add Tee(Video)", hr);
        return hr;
    }
    // The colour space converter is added by the renderer connection when it is needed.
    hr = AddVideoRenderer();
    if (FAILED(hr))
        return hr;
    // The tee's input has to be connected before its outputs, because the tee offers downstream
    // the media type it receives.
    hr = ConnectFiltersByPinName(m_pGraph, FN_WEBCAM_SOURCE, NULL, *ppszTee, NULL, TRUE, NULL, TRUE);
    if (FAILED(hr))
        LogFailure(L"Connect ZVWebCamSource and Tee(Video)", hr);
    return hr;
}

HRESULT DVRecorder::BuildSeamlessWMVGraph(DWORD flags)
{
    // Cleared first, so a build that fails cannot leave the value of an earlier graph. It becomes
    // TRUE only after the audio branch is connected, and __SeamlessRecFlags relies on that.
    m_bSeamlessGraphHasAudio = FALSE;
    if (!m_pTapewell)
        return E_UNEXPECTED;
    HRESULT hr = __AddCameraFilter();
    if (FAILED(hr))
        return hr;

    // Unlike the other builders this one makes no use of silent.wav: without a chosen device the
    // graph simply has no audio branch.
    const BOOL bAudio = m_nCurAudioDeviceIdx != -1;
    if (bAudio) {
        hr = AddAudioSource();
        if (FAILED(hr)) {
            LogFailure(L"Add Audio Source", hr);
            return hr;
        }
        // The flags are read, changed and written back so that just the no-audio bit is cleared
        // and the other bits survive. An earlier video-only recording may have left that bit set.
        DWORD recFlags = 0;
        m_pTapewell->GetRecFlags(&recFlags);
        recFlags &= ~static_cast<DWORD>(TPWD_RECFLAG_NO_AUDIO);
        LogMessage(L"[BuildSeamlessWMVGraph] m_nCurAudioDeviceIdx != -1, reset dwRecFlags to 0x%x", recFlags);
        m_pTapewell->SetRecFlags(recFlags);
    }

    CComPtr<IBaseFilter> pDump;
    // The dump filter is the engine's own m_pTapewell object, not a new instance. That is why a
    // later SetDeliveryPolicy call on m_pTapewell acts on the filter inside the running graph.
    hr = m_pTapewell->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&pDump));
    if (SUCCEEDED(hr))
        hr = m_pGraph->AddFilter(pDump, FN_TAPEWELL);
    if (FAILED(hr)) {
        LogFailure(L"Add Norvane WM Asf Writer Warpper", hr);
        return hr;
    }

    LPCWSTR teeName = NULL, teeFirst = NULL, teeSecond = NULL;
    hr = __AddCameraTeeAndRenderer(&teeName, &teeFirst, &teeSecond);
    if (FAILED(hr))
        return hr;

    IPin* pins[2] = {NULL, NULL};
    // A failure is not an error here; it selects the tee path. Two pins from the camera select the
    // path without a tee.
    if (FAILED(GetWebCamSecondPin(pins))) {
        // The first tee pin goes to the dump filter and the second to the renderer, so with a
        // Smart Tee the recording gets the Capture pin.
        hr = ConnectFiltersByPinName(m_pGraph, teeName, teeFirst, FN_TAPEWELL, L"Video", TRUE, NULL, FALSE);
        if (FAILED(hr)) {
            LogFailure(L"Connect Tee(Video) and Tapewell", hr);
            return hr;
        }
        hr = ConnectVideoRenderer(teeName, teeSecond);
        if (FAILED(hr))
            return hr;
    } else {
        CComPtr<IPin> pFirst, pSecond;
        // Attach takes over the references that GetWebCamSecondPin handed out without adding new
        // ones, so both pins are released on each return below.
        pFirst.Attach(pins[0]);
        pSecond.Attach(pins[1]);
        // The camera splits the stream itself: no tee.
        hr = RemoveFilterByName(m_pGraph, teeName);
        if (FAILED(hr)) {
            LogFailure(L"Remove Tee(Video) from graph", hr);
            return hr;
        }
        // Removing the tee also broke its connection to the camera, so the pin it occupied is free
        // for the renderer.
        hr = ConnectVideoRendererByMediaType(FN_WEBCAM_SOURCE, GUID_NULL);
        if (FAILED(hr))
            return hr;
        LPWSTR pszId = NULL;
        hr = pSecond->QueryId(&pszId);
        if (FAILED(hr)) {
            LogFailure(L"QueryId for ZVWebCamSource second pin", hr);
            return hr;
        }
        // The second camera pin is connected with an AVI profile that takes file name and size
        // from m_RecordProfile, which itself stays unchanged. Zeroing the structure gives the
        // fields not set here a defined value and also terminates the file name, since at most
        // MAX_PATH - 1 characters are copied. The dump filter must have this profile before its
        // Video pin is connected.
        RecordProfile avi;
        ZeroMemory(&avi, sizeof(avi));
        wcsncpy(avi.wszOutputFileName, m_RecordProfile.wszOutputFileName, MAX_PATH - 1);
        avi.VideoType = RP_VIDEO_AVI;
        avi.AudioType = RP_AUDIO_AVI_PCM;
        avi.nOutputWidth = m_RecordProfile.nOutputWidth;
        avi.nOutputHeight = m_RecordProfile.nOutputHeight;
        m_pTapewell->SetProfile(&avi);
        hr = ConnectFiltersByPinName(m_pGraph, FN_WEBCAM_SOURCE, pszId, FN_TAPEWELL, L"Video", TRUE, NULL, FALSE);
        // QueryId allocates the string with the COM allocator. It is freed before the result is
        // examined, so the error path does not leak it.
        CoTaskMemFree(pszId);
        if (FAILED(hr)) {
            LogFailure(L"Connect ZVWebCamSource and Tapewell", hr);
            return hr;
        }
    }

    hr = ConfigVideoRenderer(m_hVideoWnd, m_nVideoLeft, m_nVideoTop, m_nVideoWidth, m_nVideoHeight);
    if (FAILED(hr)) {
        LogFailure(L"ConfigVideoRenderer", hr);
        return hr;
    }

    if (bAudio) {
        // The sound needs a tee only when it is both recorded and played. Otherwise the audio
        // source feeds the dump filter directly.
        if (flags & FXR_PREVIEW_AUDIO) {
            LPCWSTR aTee = NULL, aFirst = NULL, aSecond = NULL;
            hr = __AddAudioPreviewTee(&aTee, &aFirst, &aSecond);
            if (FAILED(hr))
                return hr;
            hr = ConnectFiltersByPinName(m_pGraph, aTee, aFirst, FN_TAPEWELL, L"Audio", TRUE, NULL, FALSE);
            if (FAILED(hr)) {
                LogFailure(L"Connect Tee(Audio) and Tapewell", hr);
                return hr;
            }
            hr = __ConnectTeeToAudioRenderer(aTee, aSecond);
            if (FAILED(hr))
                return hr;
        } else {
            hr = ConnectFiltersByPinName(m_pGraph, FN_AUDIO_SOURCE, NULL, FN_TAPEWELL, L"Audio", TRUE, NULL, FALSE);
            if (FAILED(hr)) {
                LogFailure(L"Connect Audio Capture Source and Tapewell", hr);
                return hr;
            }
        }
        // From here on a recording may wait for audio; see __SeamlessRecFlags.
        m_bSeamlessGraphHasAudio = TRUE;
    }
    return hr;
}

// The audio tee of a graph that also plays the sound: the tee behind the audio source and the
// DirectSound renderer, not yet connected to the tee.
HRESULT DVRecorder::__AddAudioPreviewTee(LPCWSTR* ppszTee, LPCWSTR* ppszFirstPin, LPCWSTR* ppszSecondPin)
{
    HRESULT hr = AddTee(ppszTee, ppszFirstPin, ppszSecondPin, TRUE);
    if (FAILED(hr)) {
        LogFailure(L"Add Tee(Audio)", hr);
        return hr;
    }
    hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_DSoundRender, FN_DSOUND_RENDERER);
    if (FAILED(hr)) {
        LogFailure(L"Add DSound Audio Renderer", hr);
        return hr;
    }
    // As with the video tee, the input is connected before the callers use the outputs.
    hr = ConnectFiltersByPinName(m_pGraph, FN_AUDIO_SOURCE, NULL, *ppszTee, NULL, TRUE, NULL, TRUE);
    if (FAILED(hr))
        LogFailure(L"Connect Audio Capture Source and Tee(Audio)", hr);
    return hr;
}

HRESULT DVRecorder::__ConnectTeeToAudioRenderer(LPCWSTR pszTee, LPCWSTR pszPin)
{
    HRESULT hr = ConnectFiltersByPinName(m_pGraph, pszTee, pszPin, FN_DSOUND_RENDERER, NULL, TRUE, NULL, TRUE);
    if (FAILED(hr))
        LogFailure(L"Connect Tee(Audio) and DSound Audio Renderer", hr);
    return hr;
}

// Connects a source to the writer input that takes the given major type. The writer has its input
// pins from the profile, so ConfigWMVEncorder must have run before. A pin id picks one particular
// tee output; without it any suitable output of the source is used.
HRESULT DVRecorder::__ConnectToWriter(LPCWSTR pszSrcName, LPCWSTR pszSrcPinId, GUID majorType, LPCWSTR pszStep)
{
    HRESULT hr = pszSrcPinId != NULL
                     ? ConnectPinToFilterByMediaType(m_pGraph, pszSrcName, pszSrcPinId, FN_WMASF_WRITER, majorType, TRUE, NULL)
                     : ConnectFiltersByMediaType(m_pGraph, pszSrcName, GUID_NULL, FN_WMASF_WRITER, majorType, TRUE, NULL);
    if (FAILED(hr))
        LogFailure(pszStep, hr);
    return hr;
}

HRESULT DVRecorder::BuildDirectRecordGraph(DWORD flags)
{
    HRESULT hr = __AddCameraFilter();
    if (FAILED(hr))
        return hr;
    // Audio is recorded unless the caller turns it off. With no device chosen, AddAudioSource
    // supplies silent.wav, so the writer's audio input is still fed.
    const BOOL bAudio = (flags & FXR_RECORD_NO_AUDIO) == 0;
    if (bAudio) {
        hr = AddAudioSource();
        if (FAILED(hr)) {
            LogFailure(L"Add Audio Source", hr);
            return hr;
        }
    }

    hr = AddFilterByCLSID(m_pGraph, FXR_CLSID_WMAsfWriter, FN_WMASF_WRITER);
    if (FAILED(hr)) {
        LogFailure(L"Add WM Asf Writer", hr);
        return hr;
    }
    {
        // The configuration works on a copy, so whatever it changes in the profile does not reach
        // m_RecordProfile. The block also ends the log scope right after the call.
        RecordProfile profile = m_RecordProfile;
        CProfileLogScope scope(this);
        // The writer is configured before anything is connected to it, because the profile
        // determines which input pins it has.
        hr = ConfigWMVEncorder(m_pGraph, &profile, flags, kKeyFrameSpacingSeconds, ProfileLog);
    }
    if (FAILED(hr)) {
        LogFailure(L"Config WM Asf Writer", hr);
        return hr;
    }

    if (flags & FXR_RECORD_PREVIEW) {
        LPCWSTR teeName = NULL, teeFirst = NULL, teeSecond = NULL;
        hr = __AddCameraTeeAndRenderer(&teeName, &teeFirst, &teeSecond);
        if (FAILED(hr))
            return hr;
        // The first tee output goes to the writer and the second, below, to the renderer.
        hr = __ConnectToWriter(teeName, teeFirst, MEDIATYPE_Video, L"Connect Tee(Video) and WM Asf Writer");
        if (FAILED(hr))
            return hr;
        hr = ConnectVideoRenderer(teeName, teeSecond);
        if (FAILED(hr))
            return hr;
        hr = ConfigVideoRenderer(m_hVideoWnd, m_nVideoLeft, m_nVideoTop, m_nVideoWidth, m_nVideoHeight);
        if (FAILED(hr)) {
            LogFailure(L"ConfigVideoRenderer", hr);
            return hr;
        }
        if (!bAudio)
            return hr;
        // The audio preview flag is looked at only together with FXR_RECORD_PREVIEW. Without the
        // video preview it has no effect and the audio goes to the writer alone.
        if (flags & FXR_RECORD_AUDIO_PREVIEW) {
            LPCWSTR aTee = NULL, aFirst = NULL, aSecond = NULL;
            hr = __AddAudioPreviewTee(&aTee, &aFirst, &aSecond);
            if (FAILED(hr))
                return hr;
            hr = __ConnectToWriter(aTee, aFirst, MEDIATYPE_Audio, L"Connect Tee(Audio) and WM Asf Writer");
            if (FAILED(hr))
                return hr;
            return __ConnectTeeToAudioRenderer(aTee, aSecond);
        }
        return __ConnectToWriter(FN_AUDIO_SOURCE, NULL, MEDIATYPE_Audio, L"Connect Audio Capture Source and WM Asf Writer");
    }

    hr = __ConnectToWriter(FN_WEBCAM_SOURCE, NULL, MEDIATYPE_Video, L"Connect IZVWebCamSource and WM Asf Writer");
    if (FAILED(hr) || !bAudio)
        return hr;
    return __ConnectToWriter(FN_AUDIO_SOURCE, NULL, MEDIATYPE_Audio, L"Connect Audio Capture Source and WM Asf Writer");
}

// ---------------------------------------------------------------------------------------------
// Start and stop

// Builds the main graph with pfnBuild and runs it; a graph that does not build or run is emptied.
HRESULT DVRecorder::__StartPreviewGraph(HRESULT (DVRecorder::*pfnBuild)(DWORD), LPCWSTR pszBuildStep, DWORD flags,
                                        int subState)
{
    // The kind of preview is not compared: asking for a seamless preview while the pure one runs
    // also returns S_FALSE and leaves the running graph as it is.
    if (m_nState == FXR_STATE_PREVIEWING) {
        LogMessage(L"Preview is already started");
        return S_FALSE;
    }
    if (m_nState != FXR_STATE_IDLE) {
        LogMessage(L"Can not start preview when Reelcore is doing other task( %d )", m_nState);
        return E_UNEXPECTED;
    }
    if (!m_pGraph)
        return E_UNEXPECTED;
    // The builder is passed in as a member pointer so that both kinds of preview share the same
    // state checks and clean-up.
    HRESULT hr = (this->*pfnBuild)(flags);
    if (FAILED(hr)) {
        LogFailure(pszBuildStep, hr);
        // A partly built graph has to go, since the builders find filters by name and pick the
        // first free pins. Leftovers would be mixed into the next build.
        __EmptyMainGraph();
        return hr;
    }
    hr = __RunMainGraph();
    LogMessage(L"RunGraph return 0x%x", hr);
    if (FAILED(hr)) {
        __EmptyMainGraph();
        return hr;
    }
    // The state changes only once the graph runs, so a failed start leaves the engine idle and
    // ready for another attempt.
    m_nState = FXR_STATE_PREVIEWING;
    m_nSubState = subState;
    return hr;
}

STDMETHODIMP DVRecorder::StartPreview(DWORD flags)
{
    // The direct sub-state keeps __StartDumpRecording from accepting this graph, which has no dump
    // filter.
    return __StartPreviewGraph(&DVRecorder::BuildPurePreviewGraph, L"BuildPurePreviewGraph", flags,
                               FXR_SUBSTATE_DIRECT);
}

STDMETHODIMP DVRecorder::StartSeamlessPreview(DWORD flags)
{
    return __StartPreviewGraph(&DVRecorder::BuildSeamlessWMVGraph, L"BuildSeamlessWMVGraph", flags,
                               FXR_SUBSTATE_SEAMLESS);
}

STDMETHODIMP DVRecorder::StopPreview()
{
    if (m_nState == FXR_STATE_IDLE) {
        LogMessage(L"Preview is already stopped");
        return S_FALSE;
    }
    // A recording has to be stopped first, even one that was started from a seamless preview. The
    // sub-state is not examined, so both kinds of preview end here.
    if (m_nState != FXR_STATE_PREVIEWING) {
        LogMessage(L"Can not stop preview because preview is not started and Reelcore is doing other task( %d )",
                   m_nState);
        return E_UNEXPECTED;
    }
    // The graph is stopped before it is cleared, because filters should not be removed while they
    // are streaming. The state goes back to idle whatever the two calls return.
    LogMessage(L"StopPreview begin");
    ::StopGraph(m_pGraph);
    LogMessage(L"after StopGraph");
    ClearGraph(m_pGraph);
    LogMessage(L"after ClearGraph");
    m_nState = FXR_STATE_IDLE;
    m_nSubState = FXR_SUBSTATE_NONE;
    LogMessage(L"StopPreview end successfully");
    return S_OK;
}

STDMETHODIMP DVRecorder::StopSeamlessPreview() { return StopPreview(); }

STDMETHODIMP DVRecorder::RunGraph()
{
    if (m_nState == FXR_STATE_IDLE) {
        LogMessage(L"Graph is empty now");
        return E_FAIL;
    }
    OAFilterState state = State_Stopped;
    // If the state cannot be read, the graph counts as not running and the run is tried anyway.
    if (SUCCEEDED(GetGraphState(m_pGraph, 1000, &state)) && state == State_Running) {
        LogMessage(L"Graph is already running");
        return E_FAIL;
    }
    return __RunMainGraph();
}

// The starts and RunGraph go through this one method, so m_streamStart takes part in each of these
// runs. __PauseMainGraph is its counterpart for pausing.
HRESULT DVRecorder::__RunMainGraph()
{
    return m_streamStart.Run(m_pGraph, 1000);
}

HRESULT DVRecorder::__PauseMainGraph()
{
    // m_streamStart is told before the pause, while the graph is still in its previous state.
    m_streamStart.BeforePause(m_pGraph);
    return ::PauseGraph(m_pGraph);
}

STDMETHODIMP DVRecorder::PauseGraph()
{
    OAFilterState state = State_Stopped;
    HRESULT hr = GetGraphState(m_pGraph, 1000, &state);
    // A state that cannot be read does not block the pause. Only a graph known to be stopped or
    // paused already is refused.
    if (FAILED(hr) || state == State_Running)
        return __PauseMainGraph();
    LogMessage(L"Graph is not running");
    return E_FAIL;
}

STDMETHODIMP DVRecorder::StartRecord(DWORD flags)
{
    if (m_nState == FXR_STATE_RECORDING) {
        LogMessage(L"Record is already started");
        return S_FALSE;
    }
    // The direct recording builds a graph of its own and so needs the idle state. To record out of
    // a running preview, StartSeamlessRecord is used instead.
    if (m_nState != FXR_STATE_IDLE) {
        LogMessage(L"Can not start record when Reelcore is doing other task( %d )", m_nState);
        return E_UNEXPECTED;
    }
    // Checked before anything is built, so there is nothing to clean up on this return.
    if (m_RecordProfile.VideoType != RP_VIDEO_WMV)
        return E_FAIL;
    if (!m_pGraph)
        return E_UNEXPECTED;
    HRESULT hr = BuildDirectRecordGraph(flags);
    if (SUCCEEDED(hr)) {
        hr = __RunMainGraph();
        LogMessage(L"RunGraph End with code( 0x%x )", hr);
    } else {
        LogMessage(L"Build Graph Failed with code( 0x%x )", hr);
    }
    // A failed build and a failed run meet here, and both leave an empty graph and the idle state.
    if (FAILED(hr)) {
        __EmptyMainGraph();
        return hr;
    }
    m_nState = FXR_STATE_RECORDING;
    m_nSubState = FXR_SUBSTATE_DIRECT;
    // On a display change the graph manager would by default stop the graph and reconnect the
    // renderer, which would interrupt the recording. StopRecord turns the default handling on
    // again.
    hr = m_pMediaEvent ? m_pMediaEvent->CancelDefaultHandling(EC_DISPLAY_CHANGED) : S_OK;
    StartRecordingTimer();
    return hr;
}

STDMETHODIMP DVRecorder::StopRecord()
{
    if (m_nState == FXR_STATE_IDLE) {
        LogMessage(L"Record is already stopped");
        return S_FALSE;
    }
    if (m_nState != FXR_STATE_RECORDING) {
        LogMessage(L"Can not stop record because record is not started and Reelcore is doing other task( %d )",
                   m_nState);
        return E_UNEXPECTED;
    }
    // Stopping lets the ASF writer finish its file, so it has to come before the filters are
    // removed.
    HRESULT hr = ::StopGraph(m_pGraph);
    LogMessage(L"[StopRecord]StopGraph end with code 0x%x", hr);
    ClearGraph(m_pGraph);
    StopRecordingTimer();
    if (m_pMediaEvent)
        m_pMediaEvent->RestoreDefaultHandling(EC_DISPLAY_CHANGED);
    m_nState = FXR_STATE_IDLE;
    m_nSubState = FXR_SUBSTATE_NONE;
    return S_OK;
}

STDMETHODIMP DVRecorder::SetProfile(const RecordProfile* profile)
{
    if (profile == NULL)
        return E_INVALIDARG;
    {
        CProfileLogScope scope(this);
        // m_RecordProfile is what the graph builders read later, so a profile set during a
        // recording does not alter the writer of that graph. The scope sends the messages of the
        // copy to this engine's log.
        CopyRecordProfile(&m_RecordProfile, profile, ProfileLog, L"Tapewell::SetProfile");
    }
    // The terminator is forced because the name is read as a string right below.
    m_RecordProfile.wszOutputFileName[MAX_PATH - 1] = L'\0';
    wcsncpy(m_wszCurOutputPath, m_RecordProfile.wszOutputFileName, MAX_PATH - 1);
    m_wszCurOutputPath[MAX_PATH - 1] = L'\0';
    if (m_pTapewell)
        m_pTapewell->SetProfile(profile);
    return S_OK;
}

// Flags for the dump filter at a recording start: a graph without an audio branch records
// video only, whatever the caller asked, so that the video is not held back waiting for audio.
DWORD DVRecorder::__SeamlessRecFlags(DWORD recFlags) const
{
    // The bit is only ever added. With an audio branch, a caller that asks for video only still
    // gets it.
    if (!m_bSeamlessGraphHasAudio)
        recFlags |= TPWD_RECFLAG_NO_AUDIO;
    return recFlags;
}

// Starts a recording inside the running seamless graph by switching the dump filter's delivery
// policy; nothing is rebuilt and the preview goes on. The sub-state check matters because a pure
// preview is also in the previewing state but has no dump filter.
HRESULT DVRecorder::__StartDumpRecording(DWORD recFlags, DWORD policy, int subState)
{
    if (m_nState == FXR_STATE_RECORDING) {
        LogMessage(L"Record is already started");
        return S_FALSE;
    }
    if (m_nState != FXR_STATE_PREVIEWING || m_nSubState != FXR_SUBSTATE_SEAMLESS) {
        LogMessage(L"Can not start record when Reelcore is not doing seamless previewing( %d, %d )", m_nState,
                   m_nSubState);
        return E_UNEXPECTED;
    }
    if (!m_pTapewell)
        return E_FAIL;
    // The flags must be in place before the policy changes, because the new policy is what lets
    // samples through to the recording.
    m_pTapewell->SetRecFlags(__SeamlessRecFlags(recFlags));
    // If the switch fails, the engine stays in the seamless preview and no timer has been started.
    HRESULT hr = m_pTapewell->SetDeliveryPolicy(policy);
    if (FAILED(hr))
        return hr;
    // Only the normal recording suspends the default handling of display changes; a time-lapse
    // recording leaves it on.
    if (subState == FXR_SUBSTATE_SEAMLESS)
        hr = m_pMediaEvent ? m_pMediaEvent->CancelDefaultHandling(EC_DISPLAY_CHANGED) : S_OK;
    m_nState = FXR_STATE_RECORDING;
    m_nSubState = subState;
    StartRecordingTimer();
    return hr;
}

STDMETHODIMP DVRecorder::StartSeamlessRecord(DWORD recFlags)
{
    // Normal and time-lapse recording differ just in the delivery policy and the sub-state, so the
    // same stop method serves both.
    return __StartDumpRecording(recFlags, TPWD_SEND, FXR_SUBSTATE_SEAMLESS);
}

STDMETHODIMP DVRecorder::StartTimeLapseRecord(DWORD recFlags)
{
    return __StartDumpRecording(recFlags, TPWD_INTERVAL_SEND, FXR_SUBSTATE_TIMELAPSE);
}

STDMETHODIMP DVRecorder::StopSeamlessRecord()
{
    // A seamless preview without a recording counts as already stopped. A pure preview does not
    // match and ends in E_UNEXPECTED below.
    if (m_nState == FXR_STATE_IDLE ||
        (m_nState == FXR_STATE_PREVIEWING && m_nSubState == FXR_SUBSTATE_SEAMLESS)) {
        LogMessage(L"Record is already stopped");
        return S_FALSE;
    }
    if (m_nState != FXR_STATE_RECORDING) {
        LogMessage(L"Can not stop record because record is not started and Reelcore is doing other task( %d )",
                   m_nState);
        return E_UNEXPECTED;
    }
    if (m_nSubState == FXR_SUBSTATE_DIRECT) {
        // A direct recording has no dump filter to switch: it ends with its graph.
        return StopRecord();
    }
    if (!m_pTapewell)
        return E_FAIL;
    // Blocking the delivery ends the recording while the graph keeps running. If the call fails,
    // the state stays at recording, so the stop can be tried again.
    HRESULT hr = m_pTapewell->SetDeliveryPolicy(TPWD_BLOCK);
    if (FAILED(hr))
        return hr;
    StopRecordingTimer();
    // The pair previewing and seamless is what __StartDumpRecording asks for, so the next
    // recording can start at once without a new graph.
    m_nState = FXR_STATE_PREVIEWING;
    m_nSubState = FXR_SUBSTATE_SEAMLESS;
    return m_pMediaEvent ? m_pMediaEvent->RestoreDefaultHandling(EC_DISPLAY_CHANGED) : S_OK;
}

STDMETHODIMP DVRecorder::StopTimeLapseRecord() { return StopSeamlessRecord(); }

// Used after a failed start. It leaves the state alone, because the start methods have not moved
// it away from idle at that point.
void DVRecorder::__EmptyMainGraph()
{
    if (!m_pGraph)
        return;
    ::StopGraph(m_pGraph);
    ClearGraph(m_pGraph);
}

// ---------------------------------------------------------------------------------------------
// DirectDraw overlay

HRESULT DVRecorder::CreateOverlay()
{
    // The overlay gets a log function only when message dumping is on; otherwise it is passed
    // NULL.
    LogMessage(L"CreateOverlay");
    // DirectDraw's set-up goes on beside the rest of Init and the caller's start.
    m_Overlay.Start(m_hMessageWnd, m_dwDumpMsg != 0 ? &DVRecorder::WriteLogLine : NULL, m_dwStartTick);
    return S_OK;
}

HRESULT DVRecorder::ReleaseOverlay()
{
    LogMessage(L"ReleaseOverlay");
    m_Overlay.Release();
    return S_OK;
}
