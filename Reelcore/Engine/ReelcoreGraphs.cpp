// Preview and recording graphs of the engine's main graph.
#include "Reelcore/Engine/DVRecorder.h"

STDMETHODIMP DVRecorder::SetPreferredVideoRenderer(int type) { (void)type; return E_NOTIMPL; }
STDMETHODIMP DVRecorder::SetCustomVideoRenderer(IBaseFilter* renderer, DWORD, DWORD)
{
    m_pCustomVideoRenderer = renderer;
    return S_OK;
}
STDMETHODIMP DVRecorder::SetUseSmartTee(BOOL use) { (void)use; return E_NOTIMPL; }
STDMETHODIMP DVRecorder::SetUseColorSpaceConverter(BYTE use)
{
    m_bUseColorSpaceConverter = use;
    return S_OK;
}
STDMETHODIMP DVRecorder::SetSilentWavPath(LPCWSTR path) { (void)path; return E_NOTIMPL; }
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
STDMETHODIMP DVRecorder::ApplyVideoWindow() { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StartPreview(DWORD flags) { (void)flags; return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StopPreview() { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StartSeamlessPreview(DWORD flags) { (void)flags; return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StopSeamlessPreview() { return StopPreview(); }
STDMETHODIMP DVRecorder::RunGraph() { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::PauseGraph() { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StartRecord(DWORD flags) { (void)flags; return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StopRecord() { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::SetProfile(const RecordProfile* profile) { (void)profile; return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StartSeamlessRecord(DWORD recFlags) { (void)recFlags; return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StopSeamlessRecord() { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StartTimeLapseRecord(DWORD recFlags) { (void)recFlags; return E_NOTIMPL; }
STDMETHODIMP DVRecorder::StopTimeLapseRecord() { return StopSeamlessRecord(); }

HRESULT DVRecorder::BuildPurePreviewGraph(DWORD flags) { (void)flags; return E_NOTIMPL; }
HRESULT DVRecorder::BuildSeamlessWMVGraph(DWORD flags) { (void)flags; return E_NOTIMPL; }
HRESULT DVRecorder::BuildDirectRecordGraph(DWORD flags) { (void)flags; return E_NOTIMPL; }
HRESULT DVRecorder::AddVideoRenderer() { return E_NOTIMPL; }
HRESULT DVRecorder::AddTee(LPCWSTR*, LPCWSTR*, LPCWSTR*, BOOL) { return E_NOTIMPL; }
HRESULT DVRecorder::AddAudioSource() { return E_NOTIMPL; }
HRESULT DVRecorder::ConnectVideoRenderer(LPCWSTR, LPCWSTR) { return E_NOTIMPL; }
HRESULT DVRecorder::ConnectVideoRendererByMediaType(LPCWSTR, GUID) { return E_NOTIMPL; }
HRESULT DVRecorder::ConfigVideoRenderer(HWND, int, int, int, int) { return E_NOTIMPL; }
HRESULT DVRecorder::ReconnectVideoRenderer() { return E_NOTIMPL; }
HRESULT DVRecorder::GetWebCamSecondPin(IPin* pins[2]) { (void)pins; return E_NOTIMPL; }
HRESULT DVRecorder::CreateOverlay() { return E_NOTIMPL; }
HRESULT DVRecorder::ReleaseOverlay()
{
    m_pOverlay.Release();
    return S_OK;
}
