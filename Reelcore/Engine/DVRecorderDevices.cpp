// Devices and capabilities: the camera's video and still capabilities, microphones, volume
// and video-control modes.
#include "Reelcore/Engine/DVRecorder.h"

STDMETHODIMP DVRecorder::EnumAudioDevice() { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::GetAudioDeviceCount(int* count) { if (!count) return E_INVALIDARG; *count = 0; return S_OK; }
STDMETHODIMP DVRecorder::GetAudioDeviceName(int, WCHAR*) { return E_FAIL; }
STDMETHODIMP DVRecorder::GetAudioDeviceGUID(int, GUID*) { return E_FAIL; }
STDMETHODIMP DVRecorder::GetCurrentAudioDevice(int* index) { if (!index) return E_INVALIDARG; *index = m_nCurAudioDeviceIdx; return S_OK; }
STDMETHODIMP DVRecorder::SelectAudioDevice(int index) { m_nCurAudioDeviceIdx = index; return S_OK; }
STDMETHODIMP DVRecorder::SetAudioCaptureVol(double) { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::GetAudioCaptureVol(double*) { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::EnumVideoCap() { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::GetVideoCapCount(int* count) { if (!count) return E_INVALIDARG; *count = 0; return S_OK; }
STDMETHODIMP DVRecorder::GetVideoCapInfo(int, int, int*) { return E_INVALIDARG; }
STDMETHODIMP DVRecorder::GetVideoCap(int*) { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::SetVideoCap(int) { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::GetVideoControlCaps(long*) { return E_FAIL; }
STDMETHODIMP DVRecorder::SetVideoControlMode(long) { return E_FAIL; }
STDMETHODIMP DVRecorder::GetVideoControlMode(long*) { return E_FAIL; }
STDMETHODIMP DVRecorder::EnumStillCap() { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::GetStillCapCount(int* count) { if (!count) return E_INVALIDARG; *count = 0; return S_OK; }
STDMETHODIMP DVRecorder::GetStillCapInfo(int, int, int*) { return E_INVALIDARG; }
STDMETHODIMP DVRecorder::GetStillCap(int*) { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::SetStillCap(int) { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::SetPreferredFrameRate(float fps) { m_fPreferredFrameRate = fps; return S_OK; }
HRESULT DVRecorder::ApplyCaptureFormats() { return S_FALSE; }
HRESULT DVRecorder::GetAudioDevice(int, IBaseFilter**) { return E_NOTIMPL; }
void DVRecorder::__FreeVideoCaps() { m_nVideoCapIdx = -1; }
void DVRecorder::__FreeStillCaps() { m_nStillCapIdx = -1; }
HRESULT DVRecorder::__AudioMixLevel(BOOL, double*) { return E_NOTIMPL; }
HRESULT DVRecorder::__VideoControlPin(IPin**) { return E_NOTIMPL; }
const FxrDSoundDevice* DVRecorder::__DSoundEntryOf(int) const { return NULL; }
int DVRecorder::GetMediaTypeMatchScore(const AM_MEDIA_TYPE*, const AM_MEDIA_TYPE*) { return 0; }
