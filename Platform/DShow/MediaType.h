// AM_MEDIA_TYPE with owned format block, and the media type helpers.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <uuids.h>

class CMediaType : public _AMMediaType
{
public:
    CMediaType();
    explicit CMediaType(const GUID* majortype);
    CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr = NULL);
    CMediaType(const CMediaType& rt, HRESULT* phr = NULL);
    ~CMediaType();

    CMediaType& operator=(const CMediaType& rt);
    CMediaType& operator=(const AM_MEDIA_TYPE& rt);

    // Equal major type, subtype, format type and format block.
    BOOL operator==(const CMediaType& rt) const;
    BOOL operator!=(const CMediaType& rt) const;

    // Deep copies; E_OUTOFMEMORY when the format block cannot be copied (the type is then reset).
    HRESULT Set(const CMediaType& rt);
    HRESULT Set(const AM_MEDIA_TYPE& rt);

    // A major type is set.
    BOOL IsValid() const;

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* ptype);
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* ptype);

    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    ULONG GetSampleSize() const;
    // A non-zero size makes the samples fixed-size; 0 makes them variable.
    void SetSampleSize(ULONG sz);
    void SetVariableSize();
    void SetTemporalCompression(BOOL bCompressed);

    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    void SetFormatType(const GUID* pformattype);
    const GUID* FormatType() const { return &formattype; }
    // Copies length bytes as the format block; FALSE when out of memory.
    BOOL SetFormat(BYTE* pFormat, ULONG length);
    // Frees the format block (format type kept).
    void ResetFormatBuffer();
    // A format block of length bytes (the old one kept when already that large); NULL when out of memory.
    BYTE* AllocFormatBuffer(ULONG length);
    // Resizes the format block keeping its contents; NULL (old block kept) when out of memory.
    BYTE* ReallocFormatBuffer(ULONG length);

    // Resets to an empty type: no major type, fixed-size samples of size 1, no format.
    void InitMediaType();

    // Every field that ppartial specifies (non-GUID_NULL types, a format block) equals this one.
    BOOL MatchesPartial(const CMediaType* ppartial) const;
    // Major type, subtype or format type is GUID_NULL.
    BOOL IsPartiallySpecified() const;
};

static_assert(sizeof(CMediaType) == sizeof(AM_MEDIA_TYPE), "CMediaType must stay an AM_MEDIA_TYPE");

// Frees a type allocated with CoTaskMemAlloc together with its format block.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt);
// A CoTaskMemAlloc copy of *pSrc; NULL when out of memory.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc);
// Deep copy into *pmtTarget (whose old contents are not freed); E_OUTOFMEMORY on failure.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
// Frees the format block and the held interface of a type, leaving it empty.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);
// A PCM/WAVEFORMATEX audio type.
HRESULT WINAPI CreateAudioMediaType(const WAVEFORMATEX* pwfx, AM_MEDIA_TYPE* pmt, BOOL bSetFormat);
