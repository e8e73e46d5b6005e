// Test double of the system WM ASF Writer: configured with an IWMProfile (through
// IConfigAsfWriter), it offers one input pin per profile stream and writes a real ASF file with
// the profile's streams, sizes and rates. Video is stored as uncompressed RGB24 frames at the
// profile's size and audio as the PCM it receives (the Windows Media codecs are not available
// here), so any ASF reader can decode what the caller delivered.
#pragma once

#include "TestSupport/Doubles/AsfWriter/AsfWriterSeeking.h"

#include <windows.h>
#include <servprov.h>
#include <map>
#include <string>
#include <vector>

#include "Outside/MediaKit/PixelFormats.h"
#include "Platform/DShow/Streams.h"
#include "Tapewell/OutsideInterfaces/WMAsfWriter.h"
#include "TestSupport/Doubles/AsfWriter/AsfFile.h"

class CAsfWriterFilter;

class CAsfInputPin : public CBaseInputPin
{
public:
    CAsfInputPin(CAsfWriterFilter* pOwner, HRESULT* phr, LPCWSTR pName, size_t index, bool video);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    const CMediaType& Type() const { return m_mt; }
    bool IsVideo() const { return m_bVideo; }
    size_t Index() const { return m_index; }
    bool m_bEos;
    LONGLONG m_llCount;   // frames or audio bytes received

private:
    CAsfWriterFilter* m_pOwner;
    size_t m_index;
    bool m_bVideo;
};

// The writer's advanced interface (input settings are kept; the rest has nothing to do here).
class CAsfWriterAdvanced : public IWMWriterAdvanced2
{
public:
    explicit CAsfWriterAdvanced(CAsfWriterFilter* pOwner) : m_pOwner(pOwner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetSinkCount(DWORD* pcSinks) override;
    STDMETHODIMP GetSink(DWORD dwSinkNum, IWMWriterSink** ppSink) override;
    STDMETHODIMP AddSink(IWMWriterSink* pSink) override;
    STDMETHODIMP RemoveSink(IWMWriterSink* pSink) override;
    STDMETHODIMP WriteStreamSample(WORD wStreamNum, QWORD cnsSampleTime, DWORD msSampleSendTime,
                                   QWORD cnsSampleDuration, DWORD dwFlags, INSSBuffer* pSample) override;
    STDMETHODIMP SetLiveSource(WINBOOL fIsLiveSource) override;
    STDMETHODIMP IsRealTime(WINBOOL* pfRealTime) override;
    STDMETHODIMP GetWriterTime(QWORD* pCurrentTime) override;
    STDMETHODIMP GetStatistics(WORD wStreamNum, WM_WRITER_STATISTICS* pStats) override;
    STDMETHODIMP SetSyncTolerance(DWORD msWindow) override;
    STDMETHODIMP GetSyncTolerance(DWORD* pmsWindow) override;
    STDMETHODIMP GetInputSetting(DWORD dwInputNum, LPCWSTR pszName, WMT_ATTR_DATATYPE* pType, BYTE* pValue,
                                 WORD* pcbLength) override;
    STDMETHODIMP SetInputSetting(DWORD dwInputNum, LPCWSTR pszName, WMT_ATTR_DATATYPE Type, const BYTE* pValue,
                                 WORD cbLength) override;

private:
    CAsfWriterFilter* m_pOwner;
};

class CAsfWriterFilter : public CSinkFilter, public IConfigAsfWriter, public IFileSinkFilter2, public IServiceProvider
{
    friend class CAsfInputPin;
    friend class CAsfWriterAdvanced;
    friend class CAsfWriterSeeking;

public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CAsfWriterFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    // Closes the file.
    STDMETHODIMP Stop() override;

    // IConfigAsfWriter
    STDMETHODIMP ConfigureFilterUsingProfileId(DWORD dwProfileId) override;
    STDMETHODIMP GetCurrentProfileId(DWORD* pdwProfileId) override;
    STDMETHODIMP ConfigureFilterUsingProfileGuid(REFGUID guidProfile) override;
    STDMETHODIMP GetCurrentProfileGuid(GUID* pProfileGuid) override;
    STDMETHODIMP ConfigureFilterUsingProfile(IWMProfile* pProfile) override;
    STDMETHODIMP GetCurrentProfile(IWMProfile** ppProfile) override;
    STDMETHODIMP SetIndexMode(BOOL bIndexFile) override;
    STDMETHODIMP GetIndexMode(BOOL* pbIndexFile) override;

    // IFileSinkFilter2
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP SetMode(DWORD dwFlags) override;
    STDMETHODIMP GetMode(DWORD* pdwFlags) override;

    // IServiceProvider: IID_IWMWriterAdvanced2 (and IWMWriterAdvanced).
    STDMETHODIMP QueryService(REFGUID guidService, REFIID riid, void** ppv) override;

    // What the profile asked for, per stream (for tests).
    struct ProfileStream
    {
        WORD number;
        bool video;
        DWORD bitrate;
        LONG width, height;          // video
        REFERENCE_TIME frameTime;    // video
        DWORD rate;                  // audio
        WORD channels;               // audio
        WORD formatTag;              // audio
    };

private:
    CAsfWriterFilter(LPUNKNOWN pUnk, HRESULT* phr);
    // Opens the file with the connected pins' streams.
    HRESULT PrepareToStream() override;
    HRESULT __Receive(CAsfInputPin* pPin, IMediaSample* pSample);
    HRESULT __EndOfStream();
    void __DeletePins();

    // End time of the last sample written (IMediaSeeking's current position).
    LONGLONG WrittenPosition();

    CCritSec m_csWrite;
    CAsfWriterAdvanced m_advanced;
    CAsfWriterSeeking m_seeking;
    LONGLONG m_llWritten = 0;  // under m_csWrite
    IWMProfile* m_pProfile;
    std::vector<ProfileStream> m_profile;
    std::vector<CAsfInputPin*> m_pins;
    std::wstring m_path;
    DWORD m_dwMode;
    BOOL m_bIndex;
    std::map<std::wstring, std::vector<BYTE>> m_settings;
    CAsfFile m_file;
    CPictureConverter m_conv;
    std::vector<BYTE> m_frame;
    bool m_bComplete;   // under m_csEos: the end of stream was reported
};
