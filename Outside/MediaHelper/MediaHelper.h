// The media thumbnail component stand-in: thumbnails of pictures (GDI+) and
// of AVI videos (their first frame through the AVI file library), kept by path.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "Outside/MediaHelper/IMediaThumbnailHelper.h"
#include "Platform/Com/CritSec.h"
#include "Platform/Com/Unknown.h"
#include "Program/Definition/MediaPlayerIds.h"

// The first video frame of an AVI file scaled into a new cx x cy 32-bit DIB section; NULL
// when the file has no video stream that the system's decompressors can decode.
HBITMAP MakeAviThumbnail(LPCWSTR path, int cx, int cy);

class CMediaHelper : public CUnknown, public IMediaThumbnailHelper
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CMediaHelper() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    BOOL STDMETHODCALLTYPE GetThumbnail(LPCWSTR path, int reserved1, int reserved2, HBITMAP* out) override;
    HRESULT STDMETHODCALLTYPE Method4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Method5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Method6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Method7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Method8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Method9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Method10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Method11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Method12() override { return E_NOTIMPL; }
    BOOL STDMETHODCALLTYPE SetThumbnail(LPCWSTR path, int reserved1, int reserved2, HBITMAP* bitmap) override;

    static const int kWidth = 80;
    static const int kHeight = 60;
    static const size_t kMaxKept = 512;

private:
    explicit CMediaHelper(LPUNKNOWN outer);
    struct Kept
    {
        HBITMAP hBitmap;   // owned
        ULONGLONG written; // the file's last write time when kept (0: no file)
    };
    void __Keep(const std::wstring& key, HBITMAP copy, ULONGLONG written);

    CCritSec m_lock;
    std::map<std::wstring, Kept> m_kept; // by upper-cased path
    ULONG_PTR m_gdiplusToken;
};
