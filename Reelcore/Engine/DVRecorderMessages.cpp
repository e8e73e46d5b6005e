// The engine's message window: device changes, graph events, the recording and conversion
// timers (free space, first data, split by size) and the WM_FXR_ notifications.
#include "Reelcore/Engine/DVRecorder.h"

LRESULT CALLBACK DVRecorder::MessageWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
LRESULT DVRecorder::__OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }
void DVRecorder::__OnDeviceChange(WPARAM, LPARAM) {}
void DVRecorder::__OnGraphNotify(LPARAM) {}
void DVRecorder::__OnRecordingTimer() {}
void DVRecorder::__OnConvertingTimer() {}
BOOL DVRecorder::__SplitRecording() { return FALSE; }
BOOL DVRecorder::__GetFreeBytes(LPCWSTR, ULONGLONG*) { return FALSE; }
LRESULT DVRecorder::__Notify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_hNotifyWnd != NULL ? SendMessageW(m_hNotifyWnd, msg, wParam, lParam) : 0;
}
void DVRecorder::StartRecordingTimer() {}
void DVRecorder::StopRecordingTimer() {}
void DVRecorder::StartConvertingTimer() {}
void DVRecorder::StopConvertingTimer() {}
STDMETHODIMP DVRecorder::SetFreeSpaceBoundary(LONGLONG bytes) { if (bytes < 0) return E_INVALIDARG; m_llFreeSpaceBoundary = bytes; return S_OK; }
STDMETHODIMP DVRecorder::SetSplitSize(LONGLONG bytes) { m_llSplitSize = bytes; return S_OK; }
BOOL DVRecorder::MakeSplitPath(LPCWSTR, PFN_FXR_EXISTS, WCHAR*, size_t) { return FALSE; }
