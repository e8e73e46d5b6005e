// A file writer whose input pin is also an IStream, as a multiplexer that seeks and rewrites its
// headers expects of the file writer. Wine 8's File Writer lacks the IStream, so that its AVI mux
// cannot start; the demo puts this one in its place there.
#pragma once
#include <windows.h>

#include <string>

#include "Platform/DShow/Streams.h"

class CStreamFileWriter;

class CStreamWriterPin : public CBaseInputPin, public IStream
{
public:
    CStreamWriterPin(CStreamFileWriter* filter, CCritSec* lock, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    // Samples carry their byte offset in the file as start time.
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    // Byte alignment only: the writer takes buffers of any size.
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;

    // ISequentialStream, IStream over the open file.
    STDMETHODIMP Read(void* data, ULONG size, ULONG* read) override;
    STDMETHODIMP Write(const void* data, ULONG size, ULONG* written) override;
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override;
    STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
    STDMETHODIMP Commit(DWORD flags) override;
    STDMETHODIMP Revert() override;
    STDMETHODIMP LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
    STDMETHODIMP Stat(STATSTG* stat, DWORD flags) override;
    STDMETHODIMP Clone(IStream** stream) override;

private:
    CStreamFileWriter* m_pWriter;
};

class CStreamFileWriter : public CBaseFilter
{
    friend class CStreamWriterPin;

public:
    // A filter writing to path (created anew); phr tells a file that cannot be made.
    CStreamFileWriter(const std::wstring& path, HRESULT* phr);
    ~CStreamFileWriter() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : NULL; }

    STDMETHODIMP Stop() override;

private:
    CCritSec m_csFilter;
    CCritSec m_csFile;
    HANDLE m_hFile;
    CStreamWriterPin m_pin;
};
