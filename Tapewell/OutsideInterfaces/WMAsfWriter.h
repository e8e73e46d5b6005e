// The system Windows Media ASF writer ("WM Asf Writer", CLSID_WMAsfWriter in uuids.h) and the
// Windows Media Format declarations that mingw-w64's headers lack: IConfigAsfWriter,
// IWMVideoMediaProps and the format, script and mutual-exclusion ids.
//
// The writer is configured with an IWMProfile (ConfigureFilterUsingProfile) before its pins
// connect; it then offers one input pin per profile stream ("Video Input 01", "Audio Input 01",
// in stream-number order, audio first when the profile lists it first), each answering
// QueryAccept for the uncompressed types it can encode. It also answers IFileSinkFilter,
// IFileSinkFilter2 and IServiceProvider (QueryService(IID_IWMWriterAdvanced2,
// IID_IWMWriterAdvanced2) gives the writer's advanced interface).
#pragma once

#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <uuids.h>
#include <wmsdkidl.h>

DEFINE_GUID(IID_IConfigAsfWriter, 0x45086030, 0xF7E4, 0x486A, 0xB5, 0x04, 0x82, 0x6B, 0xB5, 0x79, 0x2A, 0x3B);
DEFINE_GUID(IID_IWMVideoMediaProps, 0x96406BCF, 0x2B2B, 0x11D3, 0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF);

// Format types of WM_MEDIA_TYPE (the same values as DirectShow's FORMAT_ ids).
DEFINE_GUID(WMFORMAT_VideoInfo, 0x05589F80, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
DEFINE_GUID(WMFORMAT_WaveFormatEx, 0x05589F81, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
DEFINE_GUID(WMFORMAT_Script, 0x5C8510F2, 0xDEBE, 0x4CA7, 0xBB, 0xA5, 0xF0, 0x7A, 0x10, 0x4F, 0x8D, 0xFF);
DEFINE_GUID(WMMEDIATYPE_Script, 0x73636D64, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
DEFINE_GUID(WMSCRIPTTYPE_TwoStrings, 0x82F38A70, 0xC29F, 0x11D1, 0x97, 0xAD, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50);
// Mutual exclusion of streams that differ only in bit rate.
DEFINE_GUID(CLSID_WMMUTEX_Bitrate, 0xD6E22A01, 0x35DA, 0x11D1, 0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE);

// Format block of a WMFORMAT_Script stream.
struct WMSCRIPTFORMAT
{
    GUID scriptType;
};

// Video stream properties on IWMStreamConfig (IWMMediaProps plus key-frame spacing and quality).
struct IWMVideoMediaProps : public IWMMediaProps
{
    virtual HRESULT STDMETHODCALLTYPE GetMaxKeyFrameSpacing(LONGLONG* pllTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaxKeyFrameSpacing(LONGLONG llTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQuality(DWORD* pdwQuality) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetQuality(DWORD dwQuality) = 0;
};

// Profile set-up of the ASF writer filter.
struct IConfigAsfWriter : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfileId(DWORD dwProfileId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProfileId(DWORD* pdwProfileId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfileGuid(REFGUID guidProfile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProfileGuid(GUID* pProfileGuid) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfile(IWMProfile* pProfile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProfile(IWMProfile** ppProfile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIndexMode(BOOL bIndexFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIndexMode(BOOL* pbIndexFile) = 0;
};

// The Windows Media Format runtime's entry point, exported by "wmvcore.dll" and loaded by
// name at run time (mingw-w64 has no import library for it).
typedef HRESULT(STDAPICALLTYPE* PFN_WMCreateProfileManager)(IWMProfileManager** ppProfileManager);
#define WMVCORE_DLL_NAME L"wmvcore.dll"
#define WMCREATEPROFILEMANAGER_NAME "WMCreateProfileManager"
