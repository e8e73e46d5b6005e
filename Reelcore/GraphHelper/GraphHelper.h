// Free functions over a DirectShow filter graph: filters are addressed by the name under
// which they were added, pins by id or by direction and major type. No state is kept; every
// interface obtained on the way is released, except the one handed back to the caller.
//
// Built in two variants from the same sources: the engine's (ReelcoreGraphHelper) and the
// dump filter's (ReelcoreGraphHelperDump, GRAPHHELPER_DUMP_FILTER): the latter adds
// ClearGraph2, also dumps wave formats, and answers E_FAIL for NULL arguments of
// FindFilterInterface (E_INVALIDARG in the engine's).
#pragma once

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <errors.h>

// Receives one line of DumpMediaType (without a line end). The owner decides where it goes.
typedef void(CALLBACK* PFN_GRAPHHELPER_LOG)(LPCWSTR pszLine);

// Sets where DumpMediaType writes (NULL: nowhere). The owning module sets it once.
void SetGraphHelperLog(PFN_GRAPHHELPER_LOG pfnLog);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into pszBuffer (at least 39 characters).
void GuidToString(const GUID* pGuid, WCHAR* pszBuffer);

// Writes the media type, one field per line, to the log. E_INVALIDARG on NULL, else S_OK.
HRESULT DumpMediaType(const AM_MEDIA_TYPE* pmt);

// Removes every filter (at most 100 per call) from a stopped graph.
// E_POINTER on NULL; E_FAIL when the graph is not stopped (nothing is removed).
HRESULT ClearGraph(IGraphBuilder* pGraph);

#if defined(GRAPHHELPER_DUMP_FILTER)
// As ClearGraph, but the filter whose graph name equals pszKeepName (case-sensitive) stays.
HRESULT ClearGraph2(IGraphBuilder* pGraph, LPCWSTR pszKeepName);
#endif

// Creates the filter in process and adds it under pszName.
// E_FAIL on a NULL graph or name or when creation fails, else the result of AddFilter.
HRESULT AddFilterByCLSID(IGraphBuilder* pGraph, REFCLSID clsid, LPCWSTR pszName);

// Removes the named filter. E_FAIL on NULL arguments or when no filter has the name.
HRESULT RemoveFilterByName(IGraphBuilder* pGraph, LPCWSTR pszName);

// An interface of the named filter (IID_IBaseFilter: the filter itself).
HRESULT FindFilterInterface(IGraphBuilder* pGraph, LPCWSTR pszName, REFIID riid, void** ppv);

// IBaseFilter::FindPin of the named filter.
HRESULT FindFilterPinByName(IGraphBuilder* pGraph, LPCWSTR pszFilterName, LPCWSTR pszPinId, IPin** ppPin);

// The first pin of the direction (and of the major type of its first media type, unless
// majorType is GUID_NULL; unconnected only when asked). E_INVALIDARG on NULL arguments,
// E_FAIL when none matches.
HRESULT FindMatchingPin(IBaseFilter* pFilter, GUID majorType, PIN_DIRECTION dir, IPin** ppPin,
                        BOOL bUnconnectedOnly);

// FindMatchingPin on the named filter. E_FAIL on a NULL graph or name.
HRESULT FindFilterPin(IGraphBuilder* pGraph, LPCWSTR pszFilterName, PIN_DIRECTION dir, GUID majorType,
                      IPin** ppPin, BOOL bUnconnectedOnly);

// Connects a pin of the source (by id, else its first output pin) to a pin of the destination
// (by id, else its first input pin); pins taken by direction are unconnected ones when
// bUnconnectedOnly. ConnectDirect with pmt when bDirect, else IGraphBuilder::Connect.
// E_FAIL when either pin is not found.
HRESULT ConnectFiltersByPinName(IGraphBuilder* pGraph, LPCWSTR pszSrcName, LPCWSTR pszSrcPinId,
                                LPCWSTR pszDstName, LPCWSTR pszDstPinId, BOOL bDirect,
                                const AM_MEDIA_TYPE* pmt, BOOL bUnconnectedOnly);

// Connects the source's first output pin of srcMajorType to the destination's first input
// pin of dstMajorType (connected or not).
HRESULT ConnectFiltersByMediaType(IGraphBuilder* pGraph, LPCWSTR pszSrcName, GUID srcMajorType,
                                  LPCWSTR pszDstName, GUID dstMajorType, BOOL bDirect,
                                  const AM_MEDIA_TYPE* pmt);

// Connects a named source pin (NULL: the first output) to the destination's first input pin
// of dstMajorType.
HRESULT ConnectPinToFilterByMediaType(IGraphBuilder* pGraph, LPCWSTR pszSrcName, LPCWSTR pszSrcPinId,
                                      LPCWSTR pszDstName, GUID dstMajorType, BOOL bDirect,
                                      const AM_MEDIA_TYPE* pmt);

// IMediaControl::GetState. E_FAIL on NULL arguments.
HRESULT GetGraphState(IGraphBuilder* pGraph, DWORD dwTimeoutMs, OAFilterState* pState);

// IMediaControl::Run; after S_FALSE waits up to 1000 ms and answers E_FAIL unless running.
HRESULT RunGraph(IGraphBuilder* pGraph);
// IMediaControl::Pause; after S_FALSE the result of a 1000 ms GetState.
HRESULT PauseGraph(IGraphBuilder* pGraph);
// IMediaControl::Stop. E_FAIL on NULL.
HRESULT StopGraph(IGraphBuilder* pGraph);

// Registers the graph in the running object table as "FilterGraph %08x pid %08x".
HRESULT AddGraphToRot(IUnknown* pGraph, DWORD* pdwCookie);
// Revokes a registration of AddGraphToRot.
void RemoveGraphFromRot(DWORD dwCookie);
