// IPersistStream with a version stamp and virtual stream contents.
#pragma once

#include <windows.h>
#include <objidl.h>

// Save writes the software version (GetSoftwareVersion) and then WriteToStream; Load reads the
// version (kept as the file version) and then ReadFromStream. GetClassID is left to the
// deriving class (usually CBaseFilter's). The IUnknown methods come from the deriving class
// (DECLARE_IUNKNOWN).
class CPersistStream : public IPersistStream
{
public:
    CPersistStream(IUnknown* punk, HRESULT* phr);
    virtual ~CPersistStream();

    HRESULT SetDirty(BOOL fDirty) { mPS_fDirty = fDirty; return NOERROR; }

    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(LPSTREAM pStm) override;
    STDMETHODIMP Save(LPSTREAM pStm, BOOL fClearDirty) override;
    // SizeMax() plus the version stamp.
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    virtual HRESULT WriteToStream(IStream* pStream);
    virtual HRESULT ReadFromStream(IStream* pStream);
    virtual int SizeMax() { return 0; }
    virtual DWORD GetSoftwareVersion();

    // The version read by the last Load.
    DWORD GetFileVersion() const { return mPS_dwFileVersion; }

protected:
    BOOL mPS_fDirty;

private:
    DWORD mPS_dwFileVersion;
};

// An integer as 12 wide characters of text ("%011d "); read back by ReadInt.
STDAPI WriteInt(IStream* pIStream, int n);
int ReadInt(IStream* pIStream, HRESULT& hr);
