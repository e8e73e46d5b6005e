// COM class "Norvane Avatar Effects Enumerator": the avatar models of a folder, listed by the
// face-tracking host.
#pragma once
#include <windows.h>

#include "Platform/Com/CritSec.h"
#include "Platform/Com/Unknown.h"
#include "Veilcast/FaceTracker.h"
#include "Veilcast/IAvatarEffectsEnumerator.h"

class CAvatarEffectsEnumerator : public CUnknown, public IAvatarEffectsEnumerator
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN owner, HRESULT* phr);

    CAvatarEffectsEnumerator(LPUNKNOWN owner, HRESULT* phr);
    ~CAvatarEffectsEnumerator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetPath(LPCWSTR folder) override;
    STDMETHODIMP Next(ULONG count, AvatarModelInfo* records, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;

    // Where the host library is looked for (tests); the default is beside this module.
    void SetLibraryFolder(LPCWSTR folder) { m_library.SetLibraryFolder(folder); }

private:
    void __FreeRecords();

    CHostLibrary m_library;
    AvatarModelInfo* m_pRecords;
    ULONG m_nCount;
    ULONG m_nPosition;
    WCHAR m_szFolder[MAX_PATH];
    CCritSec m_csList;
};
