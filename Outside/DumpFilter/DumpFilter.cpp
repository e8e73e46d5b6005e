/*
 * Writes the media samples that arrive at a sink filter's input pin into a file. A name must be
 * set through SetFileName first; PrepareToStream then creates the file, the pin's Receive hands
 * samples to __Write, and Stop closes it. m_csReceive covers writing and closing, while m_csFilter
 * covers the file name. Stop needs both and takes m_csFilter first.
 */
#include "Outside/DumpFilter/DumpFilter.h"

#include <new>
#include <string.h>

CDumpInputPin::CDumpInputPin(CDumpFilter* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(TEXT("Dump input"), pFilter, pLock, phr, L"Input"), m_pDump(pFilter)
{
}

HRESULT CDumpInputPin::CheckMediaType(const CMediaType* pmt)
{
    // Any type with a major type will do; GUID_NULL means that none was specified.
    return pmt->majortype != GUID_NULL ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CDumpInputPin::Receive(IMediaSample* pSample)
{
    // Held from the streaming check through the write, so Stop cannot close the file between the
    // two.
    CAutoLock lock(&m_pDump->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // S_FALSE, the answer during a flush, also returns here, and the sample is not written.
    if (hr != S_OK) return hr;
    hr = m_pDump->__Write(pSample);
    if (FAILED(hr)) {
        // This flag makes the base pin refuse later samples, and the event tells the graph that
        // playback was aborted.
        m_bRunTimeError = true;
        m_pDump->NotifyEvent(EC_ERRORABORT, hr, 0);
    }
    return hr;
}

STDMETHODIMP CDumpInputPin::EndOfStream()
{
    HRESULT hr;
    {
        CAutoLock lock(&m_pDump->m_csReceive);
        hr = CheckStreaming();
        // Pushes the data to the disk before the end of the stream is reported.
        if (hr == S_OK && m_pDump->m_hFile != INVALID_HANDLE_VALUE) FlushFileBuffers(m_pDump->m_hFile);
    }
    if (hr == S_OK) m_pDump->ReportEndOfStream();
    return hr;
}

STDMETHODIMP CDumpInputPin::BeginFlush() { return CBaseInputPin::BeginFlush(); }
STDMETHODIMP CDumpInputPin::EndFlush() { return CBaseInputPin::EndFlush(); }
STDMETHODIMP CDumpInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    return CBasePin::NewSegment(tStart, tStop, dRate);
}

CUnknown* CALLBACK CDumpFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CDumpFilter* p = new (std::nothrow) CDumpFilter(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CDumpFilter::CDumpFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CSinkFilter(TEXT("Norvane Dump Filter"), pUnk, CLSID_NorvaneDumpFilter),
      m_pPin(NULL), m_pszFileName(NULL), m_hFile(INVALID_HANDLE_VALUE), m_llEnd(0)
{
    HRESULT hr = S_OK;
    m_pPin = new (std::nothrow) CDumpInputPin(this, &m_csFilter, &hr);
    if (m_pPin == NULL) hr = E_OUTOFMEMORY;
    // Written only on failure, so an error the caller already holds in phr is not overwritten with
    // success.
    if (FAILED(hr) && phr) *phr = hr;
}

CDumpFilter::~CDumpFilter()
{
    __Close();
    delete m_pPin;
    delete[] m_pszFileName;
}

STDMETHODIMP CDumpFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IFileSinkFilter) return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    return CSinkFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CDumpFilter::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt)
{
    (void)pmt;
    if (pszFileName == NULL) return E_POINTER;
    size_t n = wcslen(pszFileName);
    if (n == 0 || n >= 32768) return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    // An open file means streaming is under way, and the stored name must go on matching that
    // file.
    if (m_hFile != INVALID_HANDLE_VALUE) return VFW_E_WRONG_STATE;
    // The copy is made before the old name is freed, so running out of memory leaves the earlier
    // name in place.
    WCHAR* copy = new (std::nothrow) WCHAR[n + 1];
    if (copy == NULL) return E_OUTOFMEMORY;
    memcpy(copy, pszFileName, (n + 1) * sizeof(WCHAR));
    delete[] m_pszFileName;
    m_pszFileName = copy;
    return S_OK;
}

// Returns a copy that the caller frees with CoTaskMemFree, or S_FALSE and a NULL name if none was
// set. The media type, if asked for, is filled with null types.
STDMETHODIMP CDumpFilter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt)
{
    if (ppszFileName == NULL) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    *ppszFileName = NULL;
    if (pmt) {
        ZeroMemory(pmt, sizeof(*pmt));
        pmt->majortype = MEDIATYPE_NULL;
        pmt->subtype = MEDIASUBTYPE_NULL;
    }
    if (m_pszFileName == NULL) return S_FALSE;
    size_t bytes = (wcslen(m_pszFileName) + 1) * sizeof(WCHAR);
    *ppszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (*ppszFileName == NULL) return E_OUTOFMEMORY;
    memcpy(*ppszFileName, m_pszFileName, bytes);
    return S_OK;
}

HRESULT CDumpFilter::__Open()
{
    // CREATE_ALWAYS empties an existing file, so a second call during the same run must not reach
    // it. After Stop, the next start does begin with an empty file.
    if (m_hFile != INVALID_HANDLE_VALUE) return S_OK;
    if (m_pszFileName == NULL) return VFW_E_NOT_CONNECTED;
    m_hFile = CreateFileW(m_pszFileName, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, NULL);
    if (m_hFile == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    m_llEnd = 0;
    return S_OK;
}

void CDumpFilter::__Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}

HRESULT CDumpFilter::__Write(IMediaSample* pSample)
{
    if (m_hFile == INVALID_HANDLE_VALUE) return VFW_E_WRONG_STATE;
    BYTE* p = NULL;
    if (FAILED(pSample->GetPointer(&p))) return E_POINTER;
    LONG n = pSample->GetActualDataLength();
    if (n <= 0) return S_OK;
    LONGLONG offset = m_llEnd;
    REFERENCE_TIME start = 0, stop = 0;
    // In a byte stream the sample's start time is its byte position in the file, which lets a
    // multiplexer go back and rewrite a header. Other types, and samples without a usable time,
    // are appended at m_llEnd.
    if (m_pPin->CurrentMediaType().majortype == MEDIATYPE_Stream && SUCCEEDED(pSample->GetTime(&start, &stop))
        && start >= 0)
        offset = start;
    LARGE_INTEGER li;
    li.QuadPart = offset;
    if (!SetFilePointerEx(m_hFile, li, NULL, FILE_BEGIN)) return HRESULT_FROM_WIN32(GetLastError());
    DWORD written = 0;
    if (!WriteFile(m_hFile, p, static_cast<DWORD>(n), &written, NULL)) return HRESULT_FROM_WIN32(GetLastError());
    // A short write that reports no error is treated as a full disk.
    if (written != static_cast<DWORD>(n)) return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    // m_llEnd is the furthest end reached. With m_llEnd at 5000, rewriting 100 bytes at 0 leaves
    // it alone, while 100 bytes at 5200 move it to 5300.
    if (offset + n > m_llEnd) m_llEnd = offset + n;
    return S_OK;
}

HRESULT CDumpFilter::PrepareToStream()
{
    CAutoLock rl(&m_csReceive);
    return __Open();
}

STDMETHODIMP CDumpFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    HRESULT hr = CSinkFilter::Stop();
    // Waits for a Receive in progress to finish its write before the handle is closed. A later
    // __Write finds no open file and returns VFW_E_WRONG_STATE.
    CAutoLock rl(&m_csReceive);
    __Close();
    return hr;
}
