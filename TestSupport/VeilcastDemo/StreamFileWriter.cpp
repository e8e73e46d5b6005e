/*
 * Writes a byte stream to one file, filled both by media samples pushed into the input pin and by
 * IStream calls made on that same pin. Both routes end at the one handle the filter owns and share
 * its file pointer, so reads, writes and moves of that pointer run under the filter's file lock. A
 * sample with a start time goes to that offset, while Read and Write go on from wherever the
 * pointer was left, so their callers seek first. Stop flushes but leaves the handle open, and the
 * destructor closes it.
 */
#include "TestSupport/VeilcastDemo/StreamFileWriter.h"

// {5E1C2F55-0B4C-4E8B-9F57-3C0A8B7D2E61}
static const CLSID CLSID_DemoStreamFileWriter = { 0x5e1c2f55, 0x0b4c, 0x4e8b,
                                                  { 0x9f, 0x57, 0x3c, 0x0a, 0x8b, 0x7d, 0x2e, 0x61 } };

CStreamWriterPin::CStreamWriterPin(CStreamFileWriter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(L"Stream Writer Input", filter, lock, phr, L"Input"), m_pWriter(filter)
{
}

STDMETHODIMP CStreamWriterPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // IStream derives from ISequentialStream, so one pointer answers for both. The cast picks the
    // IStream base of this pin, whose other base has its own vtable.
    if (riid == IID_IStream || riid == IID_ISequentialStream)
        return GetInterface(static_cast<IStream*>(this), ppv);
    return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CStreamWriterPin::CheckMediaType(const CMediaType* type)
{
    // Only the major type counts, so a stream of whatever subtype connects; a null type is refused
    // like a wrong one.
    return type != NULL && *type->Type() == MEDIATYPE_Stream ? S_OK : S_FALSE;
}

STDMETHODIMP CStreamWriterPin::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    // The base class answers S_FALSE while the pin is flushing, so the test is for S_OK and not
    // for success; such samples are not written.
    if (hr != S_OK)
        return hr;
    BYTE* data = NULL;
    if (FAILED(sample->GetPointer(&data)))
        return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    // Held over both the move and the write, or an IStream call on another thread could shift the
    // pointer between them.
    CAutoLock lock(&m_pWriter->m_csFile);
    // A start of 4096 puts the data at byte 4096, whatever was written before. A sample without a
    // time goes to the current position.
    if (SUCCEEDED(sample->GetTime(&start, &stop))) {
        LARGE_INTEGER at;
        at.QuadPart = start;
        SetFilePointerEx(m_pWriter->m_hFile, at, NULL, FILE_BEGIN);
    }
    DWORD written = 0;
    WriteFile(m_pWriter->m_hFile, data, static_cast<DWORD>(sample->GetActualDataLength()), &written, NULL);
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props)
{
    if (props == NULL)
        return E_POINTER;
    ZeroMemory(props, sizeof(*props));
    props->cbAlign = 1;
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::EndOfStream()
{
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::Read(void* data, ULONG size, ULONG* read)
{
    CAutoLock lock(&m_pWriter->m_csFile);
    DWORD n = 0;
    BOOL ok = ReadFile(m_pWriter->m_hFile, data, size, &n, NULL);
    if (read != NULL)
        *read = n;
    // A short read is no error: with 40 bytes left, a request for 100 returns S_FALSE and a count
    // of 40.
    return ok ? (n == size ? S_OK : S_FALSE) : STG_E_READFAULT;
}

STDMETHODIMP CStreamWriterPin::Write(const void* data, ULONG size, ULONG* written)
{
    CAutoLock lock(&m_pWriter->m_csFile);
    DWORD n = 0;
    BOOL ok = WriteFile(m_pWriter->m_hFile, data, size, &n, NULL);
    if (written != NULL)
        *written = n;
    return ok && n == size ? S_OK : STG_E_WRITEFAULT;
}

STDMETHODIMP CStreamWriterPin::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position)
{
    CAutoLock lock(&m_pWriter->m_csFile);
    LARGE_INTEGER now;
    // The origin passes straight through because STREAM_SEEK_SET, CUR and END have the values of
    // FILE_BEGIN, FILE_CURRENT and FILE_END.
    if (!SetFilePointerEx(m_pWriter->m_hFile, move, &now, origin))
        return STG_E_SEEKERROR;
    if (position != NULL)
        position->QuadPart = static_cast<ULONGLONG>(now.QuadPart);
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::SetSize(ULARGE_INTEGER size)
{
    CAutoLock lock(&m_pWriter->m_csFile);
    LARGE_INTEGER zero = {};
    LARGE_INTEGER here;
    // SetEndOfFile cuts or extends at the file pointer, while IStream::SetSize must not move the
    // stream's position. The position is therefore read with a zero move and put back afterwards:
    // at 300 with a new size of 100, the file ends at 100 and the pointer returns to 300.
    SetFilePointerEx(m_pWriter->m_hFile, zero, &here, FILE_CURRENT);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size.QuadPart);
    BOOL ok = SetFilePointerEx(m_pWriter->m_hFile, end, NULL, FILE_BEGIN) && SetEndOfFile(m_pWriter->m_hFile);
    SetFilePointerEx(m_pWriter->m_hFile, here, NULL, FILE_BEGIN);
    return ok ? S_OK : STG_E_MEDIUMFULL;
}

STDMETHODIMP CStreamWriterPin::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CStreamWriterPin::Commit(DWORD)
{
    CAutoLock lock(&m_pWriter->m_csFile);
    FlushFileBuffers(m_pWriter->m_hFile);
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::Revert()
{
    return E_NOTIMPL;
}

STDMETHODIMP CStreamWriterPin::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

STDMETHODIMP CStreamWriterPin::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

STDMETHODIMP CStreamWriterPin::Stat(STATSTG* stat, DWORD)
{
    if (stat == NULL)
        return E_POINTER;
    // Zeroing also leaves the name pointer null, so the caller gets no string to free.
    ZeroMemory(stat, sizeof(*stat));
    stat->type = STGTY_STREAM;
    LARGE_INTEGER size;
    CAutoLock lock(&m_pWriter->m_csFile);
    if (GetFileSizeEx(m_pWriter->m_hFile, &size))
        stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::Clone(IStream** stream)
{
    if (stream != NULL)
        *stream = NULL;
    return E_NOTIMPL;
}

CStreamFileWriter::CStreamFileWriter(const std::wstring& path, HRESULT* phr)
    : CBaseFilter(L"Stream File Writer", NULL, &m_csFilter, CLSID_DemoStreamFileWriter),
      m_hFile(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, NULL)),
      m_pin(this, &m_csFilter, phr)
{
    if (m_hFile == INVALID_HANDLE_VALUE && phr != NULL)
        *phr = HRESULT_FROM_WIN32(GetLastError());
}

CStreamFileWriter::~CStreamFileWriter()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
}

STDMETHODIMP CStreamFileWriter::Stop()
{
    // The base class stops the filter before the file lock is taken, so the two locks are not
    // nested here; the flush then waits for a write in progress.
    HRESULT hr = CBaseFilter::Stop();
    CAutoLock lock(&m_csFile);
    FlushFileBuffers(m_hFile);
    return hr;
}
