/*
 * Saves and loads a filter's settings as a version stamp followed by contents that a deriving
 * class supplies through WriteToStream and ReadFromStream. The stamp is text written by WriteInt
 * and parsed by ReadInt, so the two must agree on the format. The base contents are empty.
 */
#include "Platform/DShow/PersistStream.h"

#include <wchar.h>

CPersistStream::CPersistStream(IUnknown* punk, HRESULT* phr) : mPS_fDirty(FALSE), mPS_dwFileVersion(0)
{
    (void)punk;
    (void)phr;
}

CPersistStream::~CPersistStream()
{
}

STDMETHODIMP CPersistStream::IsDirty()
{
    return mPS_fDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CPersistStream::Load(LPSTREAM pStm)
{
    if (pStm == NULL)
        return E_POINTER;
    HRESULT hr = S_OK;
    mPS_dwFileVersion = static_cast<DWORD>(ReadInt(pStm, hr));
    if (FAILED(hr))
        return hr;
    return ReadFromStream(pStm);
}

STDMETHODIMP CPersistStream::Save(LPSTREAM pStm, BOOL fClearDirty)
{
    if (pStm == NULL)
        return E_POINTER;
    HRESULT hr = WriteInt(pStm, static_cast<int>(GetSoftwareVersion()));
    if (FAILED(hr))
        return hr;
    hr = WriteToStream(pStm);
    if (FAILED(hr))
        return hr;
    // Reached only when the stamp and the contents were both written, so a failed save leaves the
    // object dirty.
    if (fClearDirty)
        mPS_fDirty = FALSE;
    return hr;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* pcbSize)
{
    if (pcbSize == NULL)
        return E_POINTER;
    // The stamp takes 12 characters of 2 bytes, so a SizeMax() of 100 gives 124.
    pcbSize->QuadPart = 12 * sizeof(WCHAR) + static_cast<ULONGLONG>(SizeMax());
    return NOERROR;
}

HRESULT CPersistStream::WriteToStream(IStream* pStream)
{
    (void)pStream;
    return NOERROR;
}

HRESULT CPersistStream::ReadFromStream(IStream* pStream)
{
    (void)pStream;
    return NOERROR;
}

DWORD CPersistStream::GetSoftwareVersion()
{
    return 0;
}

// Eleven characters and a space: 42 becomes "00000000042 " and -1 becomes "-0000000001 ". The
// thirteenth element of buf holds only the terminator, which is not written.
STDAPI WriteInt(IStream* pIStream, int n)
{
    if (pIStream == NULL)
        return E_POINTER;
    WCHAR buf[13];
    _snwprintf(buf, 13, L"%011d ", n);
    buf[12] = 0;
    ULONG cbWritten = 0;
    HRESULT hr = pIStream->Write(buf, 12 * sizeof(WCHAR), &cbWritten);
    if (SUCCEEDED(hr) && cbWritten != 12 * sizeof(WCHAR))
        hr = STG_E_MEDIUMFULL;
    return hr;
}

// Reads one character at a time, so the stream is left just past the character that ended the
// number. End of stream also ends it, provided a digit was seen; without digits hr is E_FAIL and
// the result 0.
int ReadInt(IStream* pIStream, HRESULT& hr)
{
    int sign = 1;
    unsigned int n = 0;
    bool bDigits = false;
    for (;;) {
        WCHAR wch = 0;
        ULONG cbRead = 0;
        hr = pIStream->Read(&wch, sizeof(WCHAR), &cbRead);
        if (FAILED(hr))
            return 0;
        if (cbRead != sizeof(WCHAR)) {
            hr = bDigits ? S_OK : E_FAIL;
            break;
        }
        if (wch == L'-' && !bDigits && sign == 1) {
            sign = -1;
        } else if (wch >= L'0' && wch <= L'9') {
            n = n * 10 + static_cast<unsigned int>(wch - L'0');
            bDigits = true;
        } else {
            // The trailing space (or anything else) ends the number.
            hr = bDigits ? S_OK : E_FAIL;
            break;
        }
    }
    return sign * static_cast<int>(n);
}
