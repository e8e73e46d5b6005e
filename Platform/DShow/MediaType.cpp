/*
 * Manages AM_MEDIA_TYPE structures whose format block comes from the COM task allocator and whose
 * pUnk is a counted reference. The free functions copy and release these two resources; CMediaType
 * builds on them, so that assignment copies deeply and destruction frees. It adds no data of its
 * own, which lets the pins cast a plain AM_MEDIA_TYPE pointer to it. Lengths and pointers move
 * together: an empty format is cbFormat 0 with pbFormat NULL.
 */
#include "Platform/DShow/MediaType.h"

#include <mmreg.h>
#include <string.h>

CMediaType::CMediaType()
{
    InitMediaType();
}

CMediaType::CMediaType(const GUID* type)
{
    InitMediaType();
    majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr)
{
    // Needed before Set, which frees the current contents: on raw memory it would release garbage
    // pointers.
    InitMediaType();
    HRESULT hr = Set(rt);
    // *phr is written on failure only, so the caller must initialise it. Without phr a failed copy
    // shows only as an empty type.
    if (FAILED(hr) && phr != NULL)
        *phr = hr;
}

CMediaType::CMediaType(const CMediaType& rt, HRESULT* phr) : _AMMediaType()
{
    InitMediaType();
    HRESULT hr = Set(rt);
    if (FAILED(hr) && phr != NULL)
        *phr = hr;
}

CMediaType::~CMediaType()
{
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const CMediaType& rt)
{
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt)
{
    Set(rt);
    return *this;
}

BOOL CMediaType::operator==(const CMediaType& rt) const
{
    // Sample size, the fixed-size and compression flags and pUnk take no part, so types that
    // differ only there are equal.
    return IsEqualGUID(majortype, rt.majortype) && IsEqualGUID(subtype, rt.subtype)
        && IsEqualGUID(formattype, rt.formattype) && cbFormat == rt.cbFormat
        && (cbFormat == 0 || memcmp(pbFormat, rt.pbFormat, cbFormat) == 0);
}

BOOL CMediaType::operator!=(const CMediaType& rt) const
{
    return !(*this == rt);
}

HRESULT CMediaType::Set(const CMediaType& rt)
{
    return Set(static_cast<const AM_MEDIA_TYPE&>(rt));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt)
{
    // Self-assignment must leave early, since the next step would free the very block that is to
    // be copied.
    if (&rt == static_cast<const AM_MEDIA_TYPE*>(this))
        return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    if (FAILED(hr)) {
        // CopyMediaType has already copied the source's GUIDs and flags by the time it fails. The
        // reset drops them and leaks nothing, because the failed copy left both pointers NULL.
        InitMediaType();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

BOOL CMediaType::IsValid() const
{
    return !IsEqualGUID(majortype, GUID_NULL);
}

void CMediaType::SetType(const GUID* ptype)
{
    majortype = *ptype;
}

void CMediaType::SetSubtype(const GUID* ptype)
{
    subtype = *ptype;
}

ULONG CMediaType::GetSampleSize() const
{
    return IsFixedSize() ? lSampleSize : 0;
}

void CMediaType::SetSampleSize(ULONG sz)
{
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

void CMediaType::SetVariableSize()
{
    // lSampleSize keeps its old value; GetSampleSize hides it by returning 0 for variable-size
    // samples.
    bFixedSizeSamples = FALSE;
}

void CMediaType::SetTemporalCompression(BOOL bCompressed)
{
    bTemporalCompression = bCompressed;
}

void CMediaType::SetFormatType(const GUID* pformattype)
{
    formattype = *pformattype;
}

BOOL CMediaType::SetFormat(BYTE* pformat, ULONG cb)
{
    if (cb == 0) {
        ResetFormatBuffer();
        return TRUE;
    }
    // A different length frees the old block before the copy below, so pformat must not point into
    // this type's own format. On failure the old format is still in place.
    if (AllocFormatBuffer(cb) == NULL)
        return FALSE;
    if (cb)
        memcpy(pbFormat, pformat, cb);
    cbFormat = cb;
    return TRUE;
}

void CMediaType::ResetFormatBuffer()
{
    if (cbFormat || pbFormat)
        CoTaskMemFree(pbFormat);
    cbFormat = 0;
    pbFormat = NULL;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length)
{
    if (length == 0) {
        ResetFormatBuffer();
        return NULL;
    }
    // Reused as it is, old bytes included; a new block is not zeroed either, so the caller has to
    // fill it.
    if (cbFormat == length && pbFormat != NULL)
        return pbFormat;
    // Allocated before the old block goes, so that running out of memory loses nothing.
    BYTE* pNew = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (pNew == NULL) {
        // The old block is kept.
        return NULL;
    }
    ResetFormatBuffer();
    pbFormat = pNew;
    cbFormat = length;
    return pbFormat;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length)
{
    if (length == 0) {
        ResetFormatBuffer();
        return NULL;
    }
    BYTE* pNew = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (pNew == NULL)
        return NULL;
    // Growing from 40 to 88 bytes copies 40 and zeroes the other 48; shrinking from 40 to 24
    // copies 24 and zeroes nothing.
    if (pbFormat != NULL && cbFormat != 0)
        memcpy(pNew, pbFormat, cbFormat < length ? cbFormat : length);
    if (length > cbFormat)
        memset(pNew + cbFormat, 0, length - cbFormat);
    if (pbFormat != NULL)
        CoTaskMemFree(pbFormat);
    pbFormat = pNew;
    cbFormat = length;
    return pbFormat;
}

void CMediaType::InitMediaType()
{
    // Overwrites the pointers without freeing them. Call it only on a type that owns nothing, or
    // after FreeMediaType, else the format block and pUnk leak.
    ZeroMemory(static_cast<AM_MEDIA_TYPE*>(this), sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const
{
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(subtype, GUID_NULL)
        || IsEqualGUID(formattype, GUID_NULL);
}

BOOL CMediaType::MatchesPartial(const CMediaType* pPartial) const
{
    if (!IsEqualGUID(pPartial->majortype, GUID_NULL) && !IsEqualGUID(majortype, pPartial->majortype))
        return FALSE;
    if (!IsEqualGUID(pPartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, pPartial->subtype))
        return FALSE;
    // The format block counts only when the partial type names a format type. One with just a
    // major type matches every subtype and format of it, while one with a format type but no block
    // matches only types that have no block either.
    if (!IsEqualGUID(pPartial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, pPartial->formattype))
            return FALSE;
        if (cbFormat != pPartial->cbFormat)
            return FALSE;
        if (cbFormat != 0 && memcmp(pbFormat, pPartial->pbFormat, cbFormat) != 0)
            return FALSE;
    }
    return TRUE;
}

void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt)
{
    if (mt.cbFormat != 0 || mt.pbFormat != NULL) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = NULL;
    }
    if (mt.pUnk != NULL) {
        mt.pUnk->Release();
        mt.pUnk = NULL;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt)
{
    if (pmt == NULL)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

// The structure is copied bitwise first, so until the lines below replace them the target holds
// the source's own pointers. The two must be different objects.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource)
{
    *pmtTarget = *pmtSource;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat != NULL) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (pmtTarget->pbFormat == NULL) {
            pmtTarget->cbFormat = 0;
            // No reference was taken yet. Left in place, the pointer would make a later
            // FreeMediaType release one that belongs to the source.
            pmtTarget->pUnk = NULL;
            return E_OUTOFMEMORY;
        }
        memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
    } else {
        pmtTarget->cbFormat = 0;
        pmtTarget->pbFormat = NULL;
    }
    if (pmtTarget->pUnk != NULL)
        pmtTarget->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc)
{
    AM_MEDIA_TYPE* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (pmt == NULL)
        return NULL;
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        // Freeing the structure alone is enough, as a failed copy owns neither a block nor an
        // interface.
        CoTaskMemFree(pmt);
        return NULL;
    }
    return pmt;
}

HRESULT WINAPI CreateAudioMediaType(const WAVEFORMATEX* pwfx, AM_MEDIA_TYPE* pmt, BOOL bSetFormat)
{
    // Old contents are overwritten, not freed, so pmt should own nothing on entry.
    ZeroMemory(pmt, sizeof(*pmt));
    pmt->majortype = MEDIATYPE_Audio;
    // WAVEFORMATEXTENSIBLE adds 22 bytes to the 18 of WAVEFORMATEX. With a smaller cbSize the
    // SubFormat GUID would lie partly beyond the caller's data.
    if (pwfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE && pwfx->cbSize >= 22) {
        pmt->subtype = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(pwfx)->SubFormat;
    } else {
        // The FOURCC-based subtype of the format tag.
        pmt->subtype = MEDIASUBTYPE_PCM;
        // Wave subtypes differ only in Data1, which holds the tag: tag 0x55 gives a GUID starting
        // 00000055, and tag 1 gives PCM itself.
        pmt->subtype.Data1 = pwfx->wFormatTag;
    }
    pmt->formattype = FORMAT_WaveFormatEx;
    pmt->bFixedSizeSamples = TRUE;
    pmt->bTemporalCompression = FALSE;
    pmt->lSampleSize = pwfx->nBlockAlign;
    pmt->pUnk = NULL;
    if (bSetFormat) {
        const bool bPcm = pwfx->wFormatTag == WAVE_FORMAT_PCM;
        // A PCM format may come as a bare PCMWAVEFORMAT: its cbSize is not read.
        const ULONG cbCopy = bPcm ? sizeof(PCMWAVEFORMAT) : sizeof(WAVEFORMATEX) + pwfx->cbSize;
        // PCM allocates 18 bytes but copies 16, and the zeroing leaves cbSize at 0. Another format
        // with cbSize 12 allocates and copies 30.
        const ULONG cb = bPcm ? sizeof(WAVEFORMATEX) : cbCopy;
        pmt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(cb));
        if (pmt->pbFormat == NULL)
            return E_OUTOFMEMORY;
        memset(pmt->pbFormat, 0, cb);
        memcpy(pmt->pbFormat, pwfx, cbCopy);
        pmt->cbFormat = cb;
    }
    return S_OK;
}
