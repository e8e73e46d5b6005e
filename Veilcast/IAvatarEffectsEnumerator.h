// Lists the avatar models of a folder through the face-tracking host. The order is a binary
// contract shared with the main program.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include "Outside/Nightpaw/INightpawHost.h"

// {3958B91C-EE76-4F08-8B78-165066298842}
DEFINE_GUID(IID_IAvatarEffectsEnumerator,
    0x3958b91c, 0xee76, 0x4f08, 0x8b, 0x78, 0x16, 0x50, 0x66, 0x29, 0x88, 0x42);

struct IAvatarEffectsEnumerator : public IUnknown
{
    // The folder the next Reset lists. E_INVALIDARG for NULL, empty, too long or missing.
    virtual HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR folder) = 0;
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, AvatarModelInfo* records, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    // Lists the folder again from the start; S_OK (an empty list when nothing can be listed).
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IAvatarEffectsEnumerator,
    0x3958b91c, 0xee76, 0x4f08, 0x8b, 0x78, 0x16, 0x50, 0x66, 0x29, 0x88, 0x42)
#endif
