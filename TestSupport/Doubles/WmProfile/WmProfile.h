// Test double of the Windows Media Format runtime's profile side ("wmvcore.dll" in the test
// folder, loaded before Wine's builtin, whose CreateEmptyProfile is not implemented): the
// profile manager with its codec list, profiles, stream configurations and mutual exclusions.
// The profile holds what the caller puts in; the ASF writer double reads it back.
#pragma once

#include <windows.h>
#include <string>
#include <vector>

#include "Tapewell/OutsideInterfaces/WMAsfWriter.h"

// Formats of the codec list: one audio codec (WMA, tag 0x161) and one video codec (WMV2).
struct WmAudioFormat { DWORD rate; WORD channels; DWORD bitsPerSecond; };
const std::vector<WmAudioFormat>& WmAudioFormats();

// Creates the profile manager (the export WMCreateProfileManager).
HRESULT CreateWmProfileManager(IWMProfileManager** pp);

// A reference-counted object answering the given interfaces.
template <class Base>
class CWmObject : public Base
{
public:
    // InterlockedIncrement returns the value it has just stored, so the result is right even when
    // two threads add references at once.
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_cRef); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because m_cRef goes away with the object: after delete
        // this, only n may still be read. The last reference makes n 0, and no member may be
        // touched from there on.
        LONG n = InterlockedDecrement(&m_cRef);
        if (n == 0) delete this;
        return n;
    }
    // Virtual so that delete this in Release, which runs with the static type CWmObject, reaches
    // the destructor of the derived class, such as the one of CWmProfile.
    virtual ~CWmObject() {}

protected:
    // A new object already counts one reference, owned by whoever called new. Taking another one
    // makes 2, and two Release calls are then needed to destroy it.
    LONG m_cRef = 1;
};

// Two COM bases mean two vtables and two IUnknown subobjects in one object. QueryInterface
// therefore has to cast to the base that matches the interface asked for, and both sides must
// share a single reference count.
class CWmStreamConfig : public CWmObject<IWMStreamConfig>, public IWMVideoMediaProps
{
public:
    explicit CWmStreamConfig(REFGUID streamType);
    // Declared because a memberwise copy would be wrong here: it would take over the reference
    // count of the source, and m_mt.pbFormat would still point at the format block the source
    // uses.
    CWmStreamConfig(const CWmStreamConfig& other);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    // CWmObject overrides AddRef and Release for IWMStreamConfig only. Without these two forwards
    // the pair inherited through IWMVideoMediaProps would stay pure virtual and the class could
    // not be instantiated.
    STDMETHODIMP_(ULONG) AddRef() override { return CWmObject<IWMStreamConfig>::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWmObject<IWMStreamConfig>::Release(); }

    // IWMStreamConfig
    STDMETHODIMP GetStreamType(GUID* pguidStreamType) override;
    STDMETHODIMP GetStreamNumber(WORD* pwStreamNum) override;
    STDMETHODIMP SetStreamNumber(WORD wStreamNum) override;
    STDMETHODIMP GetStreamName(WCHAR* pwszStreamName, WORD* pcchStreamName) override;
    STDMETHODIMP SetStreamName(LPCWSTR_WMSDK_TYPE_SAFE pwszStreamName) override;
    STDMETHODIMP GetConnectionName(WCHAR* pwszInputName, WORD* pcchInputName) override;
    STDMETHODIMP SetConnectionName(LPCWSTR_WMSDK_TYPE_SAFE pwszInputName) override;
    STDMETHODIMP GetBitrate(DWORD* pdwBitrate) override;
    STDMETHODIMP SetBitrate(DWORD pdwBitrate) override;
    STDMETHODIMP GetBufferWindow(DWORD* pmsBufferWindow) override;
    STDMETHODIMP SetBufferWindow(DWORD msBufferWindow) override;
    // IWMMediaProps / IWMVideoMediaProps
    STDMETHODIMP GetType(GUID* pguidType) override;
    // Called twice by users: with a null pType to learn the size, then with a buffer of that size.
    STDMETHODIMP GetMediaType(WM_MEDIA_TYPE* pType, DWORD* pcbType) override;
    STDMETHODIMP SetMediaType(WM_MEDIA_TYPE* pType) override;
    STDMETHODIMP GetMaxKeyFrameSpacing(LONGLONG* pllTime) override;
    STDMETHODIMP SetMaxKeyFrameSpacing(LONGLONG llTime) override;
    STDMETHODIMP GetQuality(DWORD* pdwQuality) override;
    STDMETHODIMP SetQuality(DWORD dwQuality) override;

private:
    GUID m_type;
    WORD m_wNumber;
    std::wstring m_name, m_connection;
    DWORD m_dwBitrate, m_dwBufferWindow, m_dwQuality;
    LONGLONG m_llKeySpacing;
    // WM_MEDIA_TYPE carries its format block only as a pointer and a length, so the bytes need
    // storage that lives at least as long as this member.
    WM_MEDIA_TYPE m_mt;
    std::vector<BYTE> m_format;
};

// With a single COM base, the counting inherited from CWmObject is enough and no forwards are
// needed.
class CWmMutualExclusion : public CWmObject<IWMMutualExclusion>
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP GetStreams(WORD* pwStreamNumArray, WORD* pcStreams) override;
    STDMETHODIMP AddStream(WORD wStreamNum) override;
    STDMETHODIMP RemoveStream(WORD wStreamNum) override;
    STDMETHODIMP GetType(GUID* pguidType) override;
    STDMETHODIMP SetType(REFGUID guidType) override;

private:
    GUID m_type = GUID_NULL;
    // Stream numbers, not pointers, so an exclusion keeps no stream alive.
    std::vector<WORD> m_streams;
};

class CWmProfile : public CWmObject<IWMProfile>
{
public:
    // The version is fixed at construction; the class declares no setter for it.
    explicit CWmProfile(WMT_VERSION version) : m_version(version) {}
    // The vectors below hold raw pointers, which are not released when a vector is destroyed.
    ~CWmProfile() override;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP GetVersion(WMT_VERSION* pdwVersion) override;
    STDMETHODIMP GetName(WCHAR* pwszName, DWORD* pcchName) override;
    STDMETHODIMP SetName(const WCHAR* pwszName) override;
    STDMETHODIMP GetDescription(WCHAR* pwszDescription, DWORD* pcchDescription) override;
    STDMETHODIMP SetDescription(const WCHAR* pwszDescription) override;
    STDMETHODIMP GetStreamCount(DWORD* pcStreams) override;
    // Takes a position, while GetStreamByNumber takes the number set on the stream. The two
    // differ: a profile whose only stream has number 2 has it at index 0.
    STDMETHODIMP GetStream(DWORD dwStreamIndex, IWMStreamConfig** ppConfig) override;
    STDMETHODIMP GetStreamByNumber(WORD wStreamNum, IWMStreamConfig** ppConfig) override;
    STDMETHODIMP RemoveStream(IWMStreamConfig* pConfig) override;
    STDMETHODIMP RemoveStreamByNumber(WORD wStreamNum) override;
    STDMETHODIMP AddStream(IWMStreamConfig* pConfig) override;
    STDMETHODIMP ReconfigStream(IWMStreamConfig* pConfig) override;
    // Creating a stream does not put it in the profile; the caller fills it in and hands it to
    // AddStream.
    STDMETHODIMP CreateNewStream(REFGUID guidStreamType, IWMStreamConfig** ppConfig) override;
    STDMETHODIMP GetMutualExclusionCount(DWORD* pcME) override;
    STDMETHODIMP GetMutualExclusion(DWORD dwMEIndex, IWMMutualExclusion** ppME) override;
    STDMETHODIMP RemoveMutualExclusion(IWMMutualExclusion* pME) override;
    STDMETHODIMP AddMutualExclusion(IWMMutualExclusion* pME) override;
    STDMETHODIMP CreateNewMutualExclusion(IWMMutualExclusion** ppME) override;

private:
    WMT_VERSION m_version;
    std::wstring m_name, m_description;
    // Typed as the concrete class although AddStream receives an interface pointer, and that
    // direction has no implicit conversion.
    std::vector<CWmStreamConfig*> m_streams;   // held
    std::vector<IWMMutualExclusion*> m_exclusions;   // held
};

// The codec list is a second interface of the same object, so a caller gets it by querying the
// profile manager for IWMCodecInfo. The two bases need the same AddRef and Release forwards as
// CWmStreamConfig.
class CWmProfileManager : public CWmObject<IWMProfileManager2>, public IWMCodecInfo
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWmObject<IWMProfileManager2>::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWmObject<IWMProfileManager2>::Release(); }

    STDMETHODIMP CreateEmptyProfile(WMT_VERSION dwVersion, IWMProfile** ppProfile) override;
    STDMETHODIMP LoadProfileByID(REFGUID guidProfile, IWMProfile** ppProfile) override;
    STDMETHODIMP LoadProfileByData(const WCHAR* pwszProfile, IWMProfile** ppProfile) override;
    STDMETHODIMP SaveProfile(IWMProfile* pIWMProfile, WCHAR* pwszProfile, DWORD* pdwLength) override;
    STDMETHODIMP GetSystemProfileCount(DWORD* pcProfiles) override;
    STDMETHODIMP LoadSystemProfile(DWORD dwProfileIndex, IWMProfile** ppProfile) override;
    STDMETHODIMP GetSystemProfileVersion(WMT_VERSION* version) override;
    STDMETHODIMP SetSystemProfileVersion(WMT_VERSION version) override;

    STDMETHODIMP GetCodecInfoCount(REFGUID guid, DWORD* count) override;
    STDMETHODIMP GetCodecFormatCount(REFGUID guid, DWORD codecindex, DWORD* formatcount) override;
    STDMETHODIMP GetCodecFormat(REFGUID guid, DWORD codecindex, DWORD formatindex, IWMStreamConfig** streamconfig) override;

private:
    // Separate from the version given to CreateEmptyProfile, which each profile keeps for itself.
    WMT_VERSION m_sysVersion = WMT_VER_8_0;
};
