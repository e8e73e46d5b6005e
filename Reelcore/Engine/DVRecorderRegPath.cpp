// IZVRegPath: where the engine reads its registry values, and handing it on to filters.
#include "Reelcore/Engine/DVRecorder.h"

#include "Reelcore/GraphHelper/GraphHelper.h"

STDMETHODIMP DVRecorder::SetModuleRegPathA(HKEY, LPCSTR, int, int) { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::SetModuleRegPathW(HKEY, LPCWSTR, int, int) { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::GetModuleRegPathA(HKEY*, LPSTR, int, int*, int*) { return E_NOTIMPL; }
STDMETHODIMP DVRecorder::GetModuleRegPathW(HKEY*, LPWSTR, int, int*, int*) { return E_NOTIMPL; }
HRESULT DVRecorder::SetModuleRegPathToFilter(IUnknown*, LPCWSTR) { return E_NOTIMPL; }
