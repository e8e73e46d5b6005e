/*
 * Implements the profile objects of the Windows Media Format runtime in memory. The manager makes
 * profiles, empty or parsed from a profile text, and hands out codec formats as stream
 * configurations. A profile stores copies of the configurations added to it but shares mutual
 * exclusion objects with the caller by reference. A configuration must have a stream number before
 * AddStream takes it, and changes to the caller's own object reach the profile through
 * ReconfigStream. Objects are reference counted, and what a Create, Load or Get call hands out is
 * the caller's to release.
 */
#include "TestSupport/Doubles/WmProfile/WmProfile.h"

#include <amvideo.h>
#include <mmreg.h>
#include <new>
#include <string.h>
#include <wchar.h>

namespace {

// The first field of this subtype is the wave format tag 0x161, which GetCodecFormat also writes
// to wFormatTag.
const GUID kWma = {0x00000161, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// The first field holds the characters WMV2 with the W in the lowest byte, the same value
// MAKEFOURCC gives in GetCodecFormat.
const GUID kWmv2 = {0x32564D57, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kVideo = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kWaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID kVideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID kProfileIid = {0x96406BDB, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
const GUID kStreamConfigIid = {0x96406BDC, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
const GUID kMediaPropsIid = {0x96406BCE, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
const GUID kVideoPropsIid = {0x96406BCF, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
const GUID kStreamListIid = {0x96406BDD, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
const GUID kMutexIid = {0x96406BDE, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
const GUID kManagerIid = {0xD16679F2, 0x6CA0, 0x472D, {0x8D, 0x31, 0x2F, 0x5D, 0x55, 0xAE, 0xE1, 0x55}};
const GUID kManager2Iid = {0x7A924E51, 0x73C1, 0x494D, {0x80, 0x19, 0x23, 0xD3, 0x7E, 0xD9, 0xB8, 0x9A}};
const GUID kCodecInfoIid = {0xA970F41E, 0x34DE, 0x4A98, {0xB3, 0xBA, 0xE4, 0xB3, 0xCA, 0x75, 0x28, 0xF0}};

const HRESULT kNotFound = static_cast<HRESULT>(0xC00D002BL);   // NS_E_NOT_FOUND-like: no such stream
// Returned by LoadProfileByData when a required element or value is absent or out of range.
const HRESULT kInvalidData = static_cast<HRESULT>(0xC00D002FL);

// Serves the usual two calls: with no buffer it reports the size, then it copies. Sizes count
// characters with the terminating zero, so "abc" needs 4. A short buffer is left untouched and the
// needed size is reported with the error.
HRESULT CopyText(const std::wstring& s, WCHAR* out, DWORD* pcch)
{
    if (!pcch) return E_POINTER;
    DWORD need = static_cast<DWORD>(s.size() + 1);
    if (!out) {
        *pcch = need;
        return S_OK;
    }
    if (*pcch < need) {
        *pcch = need;
        return static_cast<HRESULT>(0xC00D001AL);   // buffer too small
    }
    memcpy(out, s.c_str(), need * sizeof(WCHAR));
    *pcch = need;
    return S_OK;
}

// Attribute value of name inside [from, to) of a profile text, or empty.
std::wstring Attr(const std::wstring& t, size_t from, size_t to, const wchar_t* name)
{
    std::wstring key = std::wstring(name) + L"=\"";
    // A hit at or past the limit belongs to a later element and counts as absent. The name is
    // matched with its exact case.
    for (size_t p = from; p < to;) {
        size_t at = t.find(key, p);
        if (at == std::wstring::npos || at >= to) return L"";
        // The name must follow white space, or a longer attribute would match by its tail: looking
        // for bitrate also hits dwbitrate.
        bool start = at == 0 || t[at - 1] == L' ' || t[at - 1] == L'\t' || t[at - 1] == L'\n' || t[at - 1] == L'\r';
        size_t end = t.find(L'"', at + key.size());
        if (end == std::wstring::npos) return L"";
        if (start) return t.substr(at + key.size(), end - at - key.size());
        // Goes on from the closing quote of the value that was passed over. In dwbitrate="5"
        // bitrate="7" the first hit is rejected and the second gives 7.
        p = end;
    }
    return L"";
}

// An absent attribute reads as 0, which callers use to detect missing values. "0x10" gives 16; a
// plain leading zero does not mean octal, so "010" gives 10.
LONGLONG Num(const std::wstring& s)
{
    if (s.empty()) return 0;
    return _wcstoi64(s.c_str(), NULL, (s.size() > 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) ? 16 : 10);
}

// Takes the id with or without braces, since CLSIDFromString needs them.
bool ParseGuid(const std::wstring& s, GUID* g)
{
    std::wstring t = s;
    if (!t.empty() && t[0] != L'{') t = L"{" + t + L"}";
    return SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(t.c_str()), g));
}

}  // namespace

// The table is built on the first call and then shared; callers hold references into it, so it
// must not change later.
const std::vector<WmAudioFormat>& WmAudioFormats()
{
    static std::vector<WmAudioFormat> list;
    if (list.empty()) {
        static const DWORD rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
        static const DWORD bitrates[] = {16000, 20000, 22000, 32000, 40000, 48000, 64000, 80000, 96000,
                                         128000, 160000, 192000, 256000, 320000};
        // The nesting fixes the format index: 7 rates, 2 channel counts and 14 bit rates make 196
        // entries. 44100 Hz stereo at 128000 is 5 * 28 + 14 + 9 = 163. Reordering the arrays
        // changes what GetCodecFormat returns for an index.
        for (DWORD r : rates)
            for (WORD c = 1; c <= 2; ++c)
                for (DWORD b : bitrates) list.push_back(WmAudioFormat{r, c, b});
    }
    return list;
}

// Stream configuration -----------------------------------------------------------------------------

CWmStreamConfig::CWmStreamConfig(REFGUID streamType)
    : m_type(streamType), m_wNumber(0), m_dwBitrate(0), m_dwBufferWindow(3000), m_dwQuality(0), m_llKeySpacing(0),
      m_mt()
{
    // Set from the start because SetMediaType refuses a type whose major type differs from the
    // stream's.
    m_mt.majortype = streamType;
}

// Used by CWmProfile::AddStream to store its own version. The member-wise copy of m_mt still
// points at the other object's format bytes, so the pointer is set to this object's vector;
// without that it would dangle once the original goes.
CWmStreamConfig::CWmStreamConfig(const CWmStreamConfig& o)
    : CWmObject<IWMStreamConfig>(), IWMVideoMediaProps(), m_type(o.m_type), m_wNumber(o.m_wNumber), m_name(o.m_name),
      m_connection(o.m_connection), m_dwBitrate(o.m_dwBitrate), m_dwBufferWindow(o.m_dwBufferWindow),
      m_dwQuality(o.m_dwQuality), m_llKeySpacing(o.m_llKeySpacing), m_mt(o.m_mt), m_format(o.m_format)
{
    m_mt.pbFormat = m_format.empty() ? NULL : m_format.data();
    m_mt.pUnk = NULL;
}

// The video properties interface is offered for video streams alone, while the plain media
// properties are there for other types too. Both are served by the same base, so one cast covers
// them.
STDMETHODIMP CWmStreamConfig::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = NULL;
    if (riid == IID_IUnknown || riid == kStreamConfigIid) *ppv = static_cast<IWMStreamConfig*>(this);
    else if (riid == kMediaPropsIid || (riid == kVideoPropsIid && m_type == kVideo))
        *ppv = static_cast<IWMVideoMediaProps*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP CWmStreamConfig::GetStreamType(GUID* p) { if (!p) return E_POINTER; *p = m_type; return S_OK; }
STDMETHODIMP CWmStreamConfig::GetStreamNumber(WORD* p) { if (!p) return E_POINTER; *p = m_wNumber; return S_OK; }
STDMETHODIMP CWmStreamConfig::SetStreamNumber(WORD n)
{
    // Zero is the state of a new configuration and means no number yet, so it cannot be set.
    if (n < 1 || n > 63) return E_INVALIDARG;
    m_wNumber = n;
    return S_OK;
}
STDMETHODIMP CWmStreamConfig::GetStreamName(WCHAR* p, WORD* pcch)
{
    if (!pcch) return E_POINTER;
    // The interface counts in WORD and CopyText in DWORD, so the count passes through a local and
    // is written back even on failure, where it holds the needed size.
    DWORD n = *pcch;
    HRESULT hr = CopyText(m_name, p, &n);
    *pcch = static_cast<WORD>(n);
    return hr;
}
STDMETHODIMP CWmStreamConfig::SetStreamName(LPCWSTR_WMSDK_TYPE_SAFE p)
{
    if (!p) return E_POINTER;
    m_name = p;
    return S_OK;
}
STDMETHODIMP CWmStreamConfig::GetConnectionName(WCHAR* p, WORD* pcch)
{
    if (!pcch) return E_POINTER;
    DWORD n = *pcch;
    HRESULT hr = CopyText(m_connection, p, &n);
    *pcch = static_cast<WORD>(n);
    return hr;
}
STDMETHODIMP CWmStreamConfig::SetConnectionName(LPCWSTR_WMSDK_TYPE_SAFE p)
{
    if (!p) return E_POINTER;
    m_connection = p;
    return S_OK;
}
STDMETHODIMP CWmStreamConfig::GetBitrate(DWORD* p) { if (!p) return E_POINTER; *p = m_dwBitrate; return S_OK; }
STDMETHODIMP CWmStreamConfig::SetBitrate(DWORD b) { m_dwBitrate = b; return S_OK; }
STDMETHODIMP CWmStreamConfig::GetBufferWindow(DWORD* p) { if (!p) return E_POINTER; *p = m_dwBufferWindow; return S_OK; }
STDMETHODIMP CWmStreamConfig::SetBufferWindow(DWORD w) { m_dwBufferWindow = w; return S_OK; }
STDMETHODIMP CWmStreamConfig::GetType(GUID* p) { if (!p) return E_POINTER; *p = m_type; return S_OK; }

// Writes the structure and its format bytes as one block into the caller's buffer. Called without
// a buffer, it reports the size of both parts together.
STDMETHODIMP CWmStreamConfig::GetMediaType(WM_MEDIA_TYPE* pType, DWORD* pcb)
{
    if (!pcb) return E_POINTER;
    DWORD need = static_cast<DWORD>(sizeof(WM_MEDIA_TYPE) + m_format.size());
    if (!pType) {
        *pcb = need;
        return S_OK;
    }
    if (*pcb < need) {
        *pcb = need;
        return static_cast<HRESULT>(0xC00D001AL);
    }
    *pType = m_mt;
    pType->pUnk = NULL;
    pType->cbFormat = static_cast<ULONG>(m_format.size());
    // Points just behind the structure in the same buffer, so the pointer is good as long as that
    // buffer stays where it is.
    pType->pbFormat = m_format.empty() ? NULL : reinterpret_cast<BYTE*>(pType + 1);
    if (!m_format.empty()) memcpy(pType + 1, m_format.data(), m_format.size());
    *pcb = need;
    return S_OK;
}

// Checks come before the first assignment, so a refused type leaves the old one in place. The
// format bytes are copied, and the caller may free its own afterwards.
STDMETHODIMP CWmStreamConfig::SetMediaType(WM_MEDIA_TYPE* pType)
{
    if (!pType) return E_POINTER;
    if (pType->majortype != m_type) return E_INVALIDARG;
    if (pType->cbFormat && !pType->pbFormat) return E_INVALIDARG;
    m_mt = *pType;
    m_mt.pUnk = NULL;
    m_format.assign(pType->pbFormat, pType->pbFormat + pType->cbFormat);
    // Must follow the assign, which can move the vector's storage.
    m_mt.pbFormat = m_format.empty() ? NULL : m_format.data();
    return S_OK;
}

STDMETHODIMP CWmStreamConfig::GetMaxKeyFrameSpacing(LONGLONG* p) { if (!p) return E_POINTER; *p = m_llKeySpacing; return S_OK; }
STDMETHODIMP CWmStreamConfig::SetMaxKeyFrameSpacing(LONGLONG t)
{
    if (t < 0) return E_INVALIDARG;
    m_llKeySpacing = t;
    return S_OK;
}
STDMETHODIMP CWmStreamConfig::GetQuality(DWORD* p) { if (!p) return E_POINTER; *p = m_dwQuality; return S_OK; }
STDMETHODIMP CWmStreamConfig::SetQuality(DWORD q)
{
    // LoadProfileByData relies on this limit to reject a profile text with a bad quality.
    if (q > 100) return E_INVALIDARG;
    m_dwQuality = q;
    return S_OK;
}

// Mutual exclusion ----------------------------------------------------------------------------------

STDMETHODIMP CWmMutualExclusion::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = NULL;
    if (riid == IID_IUnknown || riid == kStreamListIid || riid == kMutexIid) *ppv = static_cast<IWMMutualExclusion*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}
// Follows the same two-call pattern as CopyText, but counts stream numbers.
STDMETHODIMP CWmMutualExclusion::GetStreams(WORD* arr, WORD* pc)
{
    if (!pc) return E_POINTER;
    if (!arr) {
        *pc = static_cast<WORD>(m_streams.size());
        return S_OK;
    }
    if (*pc < m_streams.size()) {
        *pc = static_cast<WORD>(m_streams.size());
        return static_cast<HRESULT>(0xC00D001AL);
    }
    for (size_t i = 0; i < m_streams.size(); ++i) arr[i] = m_streams[i];
    *pc = static_cast<WORD>(m_streams.size());
    return S_OK;
}
// Takes the same range as SetStreamNumber and refuses duplicates. It does not look at a profile,
// so a number may be listed before its stream exists.
STDMETHODIMP CWmMutualExclusion::AddStream(WORD n)
{
    if (n < 1 || n > 63) return E_INVALIDARG;
    for (WORD s : m_streams)
        if (s == n) return E_INVALIDARG;
    m_streams.push_back(n);
    return S_OK;
}
STDMETHODIMP CWmMutualExclusion::RemoveStream(WORD n)
{
    for (size_t i = 0; i < m_streams.size(); ++i)
        if (m_streams[i] == n) {
            // Returning right after the erase is enough, since AddStream lets a number in just
            // once.
            m_streams.erase(m_streams.begin() + i);
            return S_OK;
        }
    return kNotFound;
}
STDMETHODIMP CWmMutualExclusion::GetType(GUID* p) { if (!p) return E_POINTER; *p = m_type; return S_OK; }
STDMETHODIMP CWmMutualExclusion::SetType(REFGUID g) { m_type = g; return S_OK; }

// Profile --------------------------------------------------------------------------------------------

CWmProfile::~CWmProfile()
{
    // Gives back the profile's own references; an object that a caller still holds lives on.
    for (CWmStreamConfig* s : m_streams) s->Release();
    for (IWMMutualExclusion* m : m_exclusions) m->Release();
}

STDMETHODIMP CWmProfile::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = NULL;
    if (riid == IID_IUnknown || riid == kProfileIid) *ppv = static_cast<IWMProfile*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP CWmProfile::GetVersion(WMT_VERSION* p) { if (!p) return E_POINTER; *p = m_version; return S_OK; }
STDMETHODIMP CWmProfile::GetName(WCHAR* p, DWORD* pcch) { return CopyText(m_name, p, pcch); }
STDMETHODIMP CWmProfile::SetName(const WCHAR* p) { if (!p) return E_POINTER; m_name = p; return S_OK; }
STDMETHODIMP CWmProfile::GetDescription(WCHAR* p, DWORD* pcch) { return CopyText(m_description, p, pcch); }
STDMETHODIMP CWmProfile::SetDescription(const WCHAR* p) { if (!p) return E_POINTER; m_description = p; return S_OK; }
STDMETHODIMP CWmProfile::GetStreamCount(DWORD* p) { if (!p) return E_POINTER; *p = static_cast<DWORD>(m_streams.size()); return S_OK; }

// The index is a position in the list, not a stream number, and shifts when an earlier stream is
// removed. The stored object itself is returned, so a change made through it acts on the profile
// directly.
STDMETHODIMP CWmProfile::GetStream(DWORD i, IWMStreamConfig** pp)
{
    if (!pp) return E_POINTER;
    *pp = NULL;
    if (i >= m_streams.size()) return E_INVALIDARG;
    *pp = m_streams[i];
    (*pp)->AddRef();
    return S_OK;
}

STDMETHODIMP CWmProfile::GetStreamByNumber(WORD n, IWMStreamConfig** pp)
{
    if (!pp) return E_POINTER;
    *pp = NULL;
    for (CWmStreamConfig* s : m_streams) {
        WORD k = 0;
        s->GetStreamNumber(&k);
        if (k == n) {
            *pp = s;
            s->AddRef();
            return S_OK;
        }
    }
    return kNotFound;
}

// Matches by stream number, because the profile holds copies and the caller's pointer would
// usually not be in the list.
STDMETHODIMP CWmProfile::RemoveStream(IWMStreamConfig* p)
{
    if (!p) return E_POINTER;
    WORD n = 0;
    p->GetStreamNumber(&n);
    return RemoveStreamByNumber(n);
}

STDMETHODIMP CWmProfile::RemoveStreamByNumber(WORD n)
{
    for (size_t i = 0; i < m_streams.size(); ++i) {
        WORD k = 0;
        m_streams[i]->GetStreamNumber(&k);
        if (k == n) {
            // The reference is dropped before the erase, while the pointer is still in the list.
            m_streams[i]->Release();
            m_streams.erase(m_streams.begin() + i);
            return S_OK;
        }
    }
    return kNotFound;
}

// The profile keeps a copy of the configuration, as the runtime does.
STDMETHODIMP CWmProfile::AddStream(IWMStreamConfig* p)
{
    if (!p) return E_POINTER;
    IWMStreamConfig* iface = NULL;
    // Takes a reference that both exits below give back through mine.
    if (FAILED(p->QueryInterface(kStreamConfigIid, reinterpret_cast<void**>(&iface))) || !iface) return E_INVALIDARG;
    CWmStreamConfig* mine = static_cast<CWmStreamConfig*>(iface);   // only this runtime's configurations exist here
    WORD n = 0;
    mine->GetStreamNumber(&n);
    IWMStreamConfig* existing = NULL;
    // With number 0 the lookup is skipped and existing stays NULL, hence the test before its
    // release.
    if (n == 0 || SUCCEEDED(GetStreamByNumber(n, &existing))) {
        if (existing) existing->Release();
        mine->Release();
        return E_INVALIDARG;   // no number, or the number is taken
    }
    // From here on the caller can change or release its configuration without touching the
    // profile.
    CWmStreamConfig* copy = new (std::nothrow) CWmStreamConfig(*mine);
    mine->Release();
    if (!copy) return E_OUTOFMEMORY;
    m_streams.push_back(copy);
    return S_OK;
}

// Replaces the stream that has the same number. The new copy goes to the end of the list, so
// positions seen by GetStream can change. An unknown number returns kNotFound and adds nothing.
STDMETHODIMP CWmProfile::ReconfigStream(IWMStreamConfig* p)
{
    if (!p) return E_POINTER;
    WORD n = 0;
    p->GetStreamNumber(&n);
    HRESULT hr = RemoveStreamByNumber(n);
    if (FAILED(hr)) return hr;
    return AddStream(p);
}

// The new configuration is not part of the profile yet: the caller fills it in, gives it a number
// and passes it to AddStream.
STDMETHODIMP CWmProfile::CreateNewStream(REFGUID type, IWMStreamConfig** pp)
{
    if (!pp) return E_POINTER;
    *pp = NULL;
    if (type != kAudio && type != kVideo && type != WMMEDIATYPE_Script) return E_INVALIDARG;
    CWmStreamConfig* s = new (std::nothrow) CWmStreamConfig(type);
    if (!s) return E_OUTOFMEMORY;
    *pp = s;
    return S_OK;
}

STDMETHODIMP CWmProfile::GetMutualExclusionCount(DWORD* p) { if (!p) return E_POINTER; *p = static_cast<DWORD>(m_exclusions.size()); return S_OK; }
STDMETHODIMP CWmProfile::GetMutualExclusion(DWORD i, IWMMutualExclusion** pp)
{
    if (!pp) return E_POINTER;
    *pp = NULL;
    if (i >= m_exclusions.size()) return E_INVALIDARG;
    *pp = m_exclusions[i];
    (*pp)->AddRef();
    return S_OK;
}
// Compares pointers, unlike RemoveStream, because the list holds the very objects that were added.
// NULL is not found, as AddMutualExclusion refuses it.
STDMETHODIMP CWmProfile::RemoveMutualExclusion(IWMMutualExclusion* p)
{
    for (size_t i = 0; i < m_exclusions.size(); ++i)
        if (m_exclusions[i] == p) {
            p->Release();
            m_exclusions.erase(m_exclusions.begin() + i);
            return S_OK;
        }
    return kNotFound;
}
// Shares the object instead of copying it, so streams the caller adds to it later count for the
// profile too.
STDMETHODIMP CWmProfile::AddMutualExclusion(IWMMutualExclusion* p)
{
    if (!p) return E_POINTER;
    p->AddRef();
    m_exclusions.push_back(p);
    return S_OK;
}
// Like a new stream, the object has to be handed to AddMutualExclusion to become part of the
// profile.
STDMETHODIMP CWmProfile::CreateNewMutualExclusion(IWMMutualExclusion** pp)
{
    if (!pp) return E_POINTER;
    *pp = new (std::nothrow) CWmMutualExclusion();
    return *pp ? S_OK : E_OUTOFMEMORY;
}

// Profile manager -------------------------------------------------------------------------------------

STDMETHODIMP CWmProfileManager::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = NULL;
    // The manager has two interface bases at different addresses, so the cast decides which
    // pointer goes out. IUnknown must come from the same base each time for identity comparisons
    // to work.
    if (riid == IID_IUnknown || riid == kManagerIid || riid == kManager2Iid) *ppv = static_cast<IWMProfileManager2*>(this);
    else if (riid == kCodecInfoIid) *ppv = static_cast<IWMCodecInfo*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP CWmProfileManager::CreateEmptyProfile(WMT_VERSION v, IWMProfile** pp)
{
    if (!pp) return E_POINTER;
    *pp = NULL;
    // Versions other than these four are refused; the accepted one is what the profile's
    // GetVersion returns.
    if (v != WMT_VER_4_0 && v != WMT_VER_7_0 && v != WMT_VER_8_0 && v != WMT_VER_9_0) return E_INVALIDARG;
    *pp = new (std::nothrow) CWmProfile(v);
    return *pp ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CWmProfileManager::LoadProfileByID(REFGUID, IWMProfile** pp)
{
    if (pp) *pp = NULL;
    return E_NOTIMPL;
}

// A profile text: <profile name= description=><streamconfig majortype= streamnumber= streamname=
// inputname= bitrate= bufferwindow=> with <wmmediatype subtype=> and <waveformatex .../> or
// <videomediaprops maxkeyframespacing= quality=/> and <videoinfoheader
// avgtimeperframe=><bitmapinfoheader biwidth= biheight= .../>.
STDMETHODIMP CWmProfileManager::LoadProfileByData(const WCHAR* text, IWMProfile** pp)
{
    if (!text || !pp) return E_POINTER;
    *pp = NULL;
    std::wstring t(text);
    // The text is searched for tags and not parsed as XML, so tag names need their exact case and
    // the elements inside a stream may come in any order.
    size_t prof = t.find(L"<profile");
    if (prof == std::wstring::npos) return kInvalidData;
    CWmProfile* profile = new (std::nothrow) CWmProfile(WMT_VER_8_0);
    if (!profile) return E_OUTOFMEMORY;
    // The search ends at the tag's closing bracket, so names that belong to the elements below are
    // not picked up.
    profile->SetName(Attr(t, prof, t.find(L'>', prof), L"name").c_str());
    profile->SetDescription(Attr(t, prof, t.find(L'>', prof), L"description").c_str());
    HRESULT hr = S_OK;
    // Starting one character further finds the next opening tag; a closing tag does not match
    // because of its slash. A failed AddStream ends the loop through the condition.
    for (size_t at = t.find(L"<streamconfig"); at != std::wstring::npos && SUCCEEDED(hr); at = t.find(L"<streamconfig", at + 1)) {
        size_t end = t.find(L"</streamconfig>", at);
        // An unclosed stream element extends to the end of the text.
        if (end == std::wstring::npos) end = t.size();
        GUID major;
        if (!ParseGuid(Attr(t, at, t.find(L'>', at), L"majortype"), &major)) { hr = kInvalidData; break; }
        // A local object is enough, since AddStream stores a heap copy and returns the reference
        // it took on this one.
        CWmStreamConfig sc(major);
        // An absent number reads as 0, which SetStreamNumber refuses, so the text is rejected.
        if (FAILED(sc.SetStreamNumber(static_cast<WORD>(Num(Attr(t, at, end, L"streamnumber")))))) { hr = kInvalidData; break; }
        sc.SetStreamName(Attr(t, at, end, L"streamname").c_str());
        sc.SetConnectionName(Attr(t, at, end, L"inputname").c_str());
        sc.SetBitrate(static_cast<DWORD>(Num(Attr(t, at, end, L"bitrate"))));
        const std::wstring window = Attr(t, at, t.find(L'>', at), L"bufferwindow");
        // Set just when the attribute is there, or an absent one would replace the default of 3000
        // with 0. An explicit "0" is kept.
        if (!window.empty()) sc.SetBufferWindow(static_cast<DWORD>(Num(window)));
        WM_MEDIA_TYPE mt = {};
        mt.majortype = major;
        size_t mtAt = t.find(L"<wmmediatype", at);
        // The comparison with end keeps a stream without this element from taking the next
        // stream's subtype.
        if (mtAt != std::wstring::npos && mtAt < end) ParseGuid(Attr(t, mtAt, t.find(L'>', mtAt), L"subtype"), &mt.subtype);
        std::vector<BYTE> fmt;
        if (major == kAudio) {
            size_t w = t.find(L"<waveformatex", at);
            if (w == std::wstring::npos || w > end) { hr = kInvalidData; break; }
            size_t we = t.find(L'>', w);
            WAVEFORMATEX wfx = {};
            // Num reads both notations, so the tag may be written as 0x161 or 353.
            wfx.wFormatTag = static_cast<WORD>(Num(Attr(t, w, we, L"wFormatTag")));
            wfx.nChannels = static_cast<WORD>(Num(Attr(t, w, we, L"nChannels")));
            wfx.nSamplesPerSec = static_cast<DWORD>(Num(Attr(t, w, we, L"nSamplesPerSec")));
            wfx.nAvgBytesPerSec = static_cast<DWORD>(Num(Attr(t, w, we, L"nAvgBytesPerSec")));
            wfx.nBlockAlign = static_cast<WORD>(Num(Attr(t, w, we, L"nBlockAlign")));
            wfx.wBitsPerSample = static_cast<WORD>(Num(Attr(t, w, we, L"wBitsPerSample")));
            // Channels and rate are required; the other fields may be absent and stay 0.
            if (!wfx.nChannels || !wfx.nSamplesPerSec) { hr = kInvalidData; break; }
            mt.formattype = kWaveFormatEx;
            // Copies the fixed header with cbSize 0; extra codec bytes are not read from the text.
            fmt.assign(reinterpret_cast<BYTE*>(&wfx), reinterpret_cast<BYTE*>(&wfx) + sizeof(wfx));
            mt.bFixedSizeSamples = TRUE;
            mt.lSampleSize = wfx.nBlockAlign;
        } else if (major == kVideo) {
            size_t v = t.find(L"<videoinfoheader", at), b = t.find(L"<bitmapinfoheader", at);
            if (v == std::wstring::npos || b == std::wstring::npos || b > end) { hr = kInvalidData; break; }
            VIDEOINFOHEADER vih = {};
            vih.dwBitRate = static_cast<DWORD>(Num(Attr(t, v, t.find(L'>', v), L"dwbitrate")));
            vih.AvgTimePerFrame = Num(Attr(t, v, t.find(L'>', v), L"avgtimeperframe"));
            size_t be = t.find(L'>', b);
            vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            vih.bmiHeader.biWidth = static_cast<LONG>(Num(Attr(t, b, be, L"biwidth")));
            vih.bmiHeader.biHeight = static_cast<LONG>(Num(Attr(t, b, be, L"biheight")));
            vih.bmiHeader.biPlanes = 1;
            vih.bmiHeader.biBitCount = static_cast<WORD>(Num(Attr(t, b, be, L"bibitcount")));
            std::wstring comp = Attr(t, b, be, L"bicompression");
            // "WMV2" becomes the matching four-character code. Text of another length, or none,
            // gives 0.
            vih.bmiHeader.biCompression = comp.size() == 4 ? MAKEFOURCC(comp[0], comp[1], comp[2], comp[3]) : 0;
            // A negative height is allowed, as it marks a top-down image; the rectangle below uses
            // its absolute value, so -240 gives 240 rows.
            if (vih.bmiHeader.biWidth <= 0 || vih.bmiHeader.biHeight == 0) { hr = kInvalidData; break; }
            SetRect(&vih.rcSource, 0, 0, vih.bmiHeader.biWidth, abs(vih.bmiHeader.biHeight));
            vih.rcTarget = vih.rcSource;
            mt.formattype = kVideoInfo;
            mt.bTemporalCompression = TRUE;
            fmt.assign(reinterpret_cast<BYTE*>(&vih), reinterpret_cast<BYTE*>(&vih) + sizeof(vih));
            size_t p = t.find(L"<videomediaprops", at);
            // The element is optional, and without it quality and key frame spacing stay 0.
            if (p != std::wstring::npos && p < end) {
                size_t pe = t.find(L'>', p);
                // The cast turns a negative quality into a huge number, so it fails the limit of
                // 100 as well.
                if (FAILED(sc.SetQuality(static_cast<DWORD>(Num(Attr(t, p, pe, L"quality")))))
                    || FAILED(sc.SetMaxKeyFrameSpacing(Num(Attr(t, p, pe, L"maxkeyframespacing"))))) {
                    hr = kInvalidData;
                    break;
                }
            }
        } else {
            // Other stream types are refused here, even the script type that CreateNewStream
            // accepts.
            hr = kInvalidData;
            break;
        }
        mt.cbFormat = static_cast<ULONG>(fmt.size());
        // Points into a local vector, which is fine because SetMediaType copies the bytes.
        mt.pbFormat = fmt.data();
        sc.SetMediaType(&mt);
        // A stream number used twice makes AddStream fail, and its E_INVALIDARG is what the caller
        // gets.
        hr = profile->AddStream(&sc);
    }
    DWORD count = 0;
    profile->GetStreamCount(&count);
    // A profile element without a stream counts as bad data.
    if (SUCCEEDED(hr) && count == 0) hr = kInvalidData;
    if (FAILED(hr)) {
        // Frees the profile with the streams added so far; the caller's pointer is still NULL.
        profile->Release();
        return hr;
    }
    *pp = profile;
    return S_OK;
}

STDMETHODIMP CWmProfileManager::SaveProfile(IWMProfile*, WCHAR*, DWORD*) { return E_NOTIMPL; }
STDMETHODIMP CWmProfileManager::GetSystemProfileCount(DWORD* p) { if (!p) return E_POINTER; *p = 0; return S_OK; }
// GetSystemProfileCount reports 0, so whatever index is asked for is out of range.
STDMETHODIMP CWmProfileManager::LoadSystemProfile(DWORD, IWMProfile** pp) { if (pp) *pp = NULL; return E_INVALIDARG; }
STDMETHODIMP CWmProfileManager::GetSystemProfileVersion(WMT_VERSION* p) { if (!p) return E_POINTER; *p = m_sysVersion; return S_OK; }
// The version is stored without a check and affects nothing but what GetSystemProfileVersion
// returns.
STDMETHODIMP CWmProfileManager::SetSystemProfileVersion(WMT_VERSION v) { m_sysVersion = v; return S_OK; }

// Audio and video have one codec apiece and other types none, so 0 is the one codec index the
// format methods accept.
STDMETHODIMP CWmProfileManager::GetCodecInfoCount(REFGUID guid, DWORD* count)
{
    if (!count) return E_POINTER;
    *count = (guid == kAudio || guid == kVideo) ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CWmProfileManager::GetCodecFormatCount(REFGUID guid, DWORD codec, DWORD* n)
{
    if (!n) return E_POINTER;
    if (codec != 0) return E_INVALIDARG;
    if (guid == kAudio) *n = static_cast<DWORD>(WmAudioFormats().size());
    else if (guid == kVideo) *n = 1;
    else return E_INVALIDARG;
    return S_OK;
}

// Builds a new configuration on each call, so the caller may change it without affecting the
// table. It has no stream number yet, and AddStream refuses it until one is set.
STDMETHODIMP CWmProfileManager::GetCodecFormat(REFGUID guid, DWORD codec, DWORD format, IWMStreamConfig** pp)
{
    if (!pp) return E_POINTER;
    *pp = NULL;
    if (codec != 0) return E_INVALIDARG;
    WM_MEDIA_TYPE mt = {};
    mt.majortype = guid;
    CWmStreamConfig* sc = NULL;
    if (guid == kAudio) {
        const std::vector<WmAudioFormat>& list = WmAudioFormats();
        if (format >= list.size()) return E_INVALIDARG;
        const WmAudioFormat& f = list[format];
        // The ten extra bytes follow the wave header directly and stay zero; their number must
        // agree with cbSize below.
        struct { WAVEFORMATEX wfx; BYTE extra[10]; } w = {};
        w.wfx.wFormatTag = 0x161;
        w.wfx.nChannels = f.channels;
        w.wfx.nSamplesPerSec = f.rate;
        w.wfx.nAvgBytesPerSec = f.bitsPerSecond / 8;
        // Bytes per 4096 samples, rounded down to a multiple of 8, plus 64. At 44100 Hz and 128000
        // bits: 16000 * 4096 / 44100 = 1486, rounded to 1480, gives 1544. The largest table entry
        // gives 20544, which fits a WORD.
        w.wfx.nBlockAlign = static_cast<WORD>(w.wfx.nAvgBytesPerSec * 4096 / f.rate / 8 * 8 + 64);   // whole packets
        w.wfx.wBitsPerSample = 16;
        w.wfx.cbSize = 10;
        mt.subtype = kWma;
        mt.formattype = kWaveFormatEx;
        mt.bFixedSizeSamples = TRUE;
        mt.lSampleSize = w.wfx.nBlockAlign;
        mt.cbFormat = sizeof(w);
        mt.pbFormat = reinterpret_cast<BYTE*>(&w);
        sc = new (std::nothrow) CWmStreamConfig(kAudio);
        if (!sc) return E_OUTOFMEMORY;
        // Copies the format out of the local structure, so nothing points to it after the return.
        sc->SetMediaType(&mt);
        sc->SetBitrate(f.bitsPerSecond);
    } else if (guid == kVideo) {
        if (format != 0) return E_INVALIDARG;
        VIDEOINFOHEADER vih = {};
        // In units of 100 ns, about 30 frames per second.
        vih.AvgTimePerFrame = 333333;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = 320;
        vih.bmiHeader.biHeight = 240;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biCompression = MAKEFOURCC('W', 'M', 'V', '2');
        SetRect(&vih.rcSource, 0, 0, 320, 240);
        vih.rcTarget = vih.rcSource;
        mt.subtype = kWmv2;
        mt.formattype = kVideoInfo;
        mt.bTemporalCompression = TRUE;
        mt.cbFormat = sizeof(vih);
        mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
        sc = new (std::nothrow) CWmStreamConfig(kVideo);
        if (!sc) return E_OUTOFMEMORY;
        // Unlike the audio branch, no bit rate is set, so it stays 0 along with quality and key
        // frame spacing until the caller sets them.
        sc->SetMediaType(&mt);
    } else {
        return E_INVALIDARG;
    }
    *pp = sc;
    return S_OK;
}

// Makes a new manager on each call; nothing is shared between two of them except the audio format
// table.
HRESULT CreateWmProfileManager(IWMProfileManager** pp)
{
    if (!pp) return E_POINTER;
    CWmProfileManager* m = new (std::nothrow) CWmProfileManager();
    if (!m) return E_OUTOFMEMORY;
    *pp = static_cast<IWMProfileManager2*>(m);
    return S_OK;
}

// The exported entry point, with C linkage so that importing modules find it by the runtime's
// function name.
extern "C" HRESULT STDAPICALLTYPE WMCreateProfileManager(IWMProfileManager** ppProfileManager)
{
    return CreateWmProfileManager(ppProfileManager);
}
