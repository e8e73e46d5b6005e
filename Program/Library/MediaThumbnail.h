// Thumbnails of captured files: the maker's thumbnail component when it is
// installed (its cache by path), pictures decoded through GDI+, and the skin's
// picture for a file that cannot be shown.
#pragma once

#include <windows.h>
#include <unknwn.h>

// The thumbnail component as the library calls it (methods by position).
struct IMediaThumbnailHelper : public IUnknown
{
    // Non-zero with a new bitmap (the caller's) when one is known for the path.
    virtual BOOL STDMETHODCALLTYPE GetThumbnail(LPCWSTR path, int reserved1, int reserved2, HBITMAP* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE Method4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method12() = 0;
    // Keeps a copy of *bitmap for the path; the caller keeps its bitmap.
    virtual BOOL STDMETHODCALLTYPE SetThumbnail(LPCWSTR path, int reserved1, int reserved2, HBITMAP* bitmap) = 0;
};

// A new cx x cy 32-bit bitmap for the file, or NULL.
HBITMAP MakeMediaThumbnail(LPCWSTR path, int type, int cx, int cy);
// The skin picture "MainFrame\UnsupportVideo.PNG" of the resolution folder; empty when missing.
BOOL GetUnsupportedThumbnailPath(LPWSTR out);
