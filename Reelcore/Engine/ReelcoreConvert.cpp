// The converter graph: recorded AVI files to Windows Media.
#include "Reelcore/Engine/DVRecorder.h"

STDMETHODIMP DVRecorder::StartConvert(int srcType, int srcAudioType, DWORD recFlags, LPCWSTR srcPath,
                                      const RecordProfile* profile)
{
    (void)srcType; (void)srcAudioType; (void)recFlags; (void)srcPath; (void)profile;
    return E_NOTIMPL;
}
STDMETHODIMP DVRecorder::StopConvert() { return E_NOTIMPL; }

HRESULT DVRecorder::CreateConverterGraph() { return E_NOTIMPL; }
HRESULT DVRecorder::DestroyConverterGraph()
{
    m_pConvertEvent.Release();
    m_pConvertGraph.Release();
    return S_OK;
}
HRESULT DVRecorder::BuildAVIFrontEnd(DWORD, LPCWSTR) { return E_NOTIMPL; }
HRESULT DVRecorder::BuildMJPEGFrontEnd(DWORD, LPCWSTR) { return E_NOTIMPL; }
HRESULT DVRecorder::BuildWMBackEnd(DWORD, const RecordProfile*) { return E_NOTIMPL; }
