// The maker's media thumbnail component as the main program calls it: a
// cache of 80 x 60 thumbnails by file path (methods by position).
#pragma once

#include <windows.h>
#include <unknwn.h>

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
