/*
 * Turns requests into channel records, a head with code and payload size followed by the payload.
 * The value classes copy their data when constructed, so a request can be serialised long after
 * the caller's buffer is gone.
 */
#include "Program/Channel/WebCameraRequest.h"

#include "Program/Common/DumpMsg.h"

BOOL CWebCameraRequest::WriteRecord(BYTE* pView, DWORD cbView, uint32_t code, const void* pPayload, uint32_t cbPayload)
{
    // The head size is tested first; otherwise the unsigned subtraction would wrap for a tiny view
    // and let any payload through.
    if (pView == NULL || cbView < sizeof(WcsRecordHead) || cbPayload > cbView - sizeof(WcsRecordHead))
        return FALSE;
    WcsRecordHead head = { code, cbPayload };
    memcpy(pView, &head, sizeof(head));
    if (cbPayload != 0)
        memcpy(pView + sizeof(head), pPayload, cbPayload);
    return TRUE;
}

// Values over 1024 bytes are cut to 1024, and a NULL value is sent as cbValue zero bytes. Only the
// pointer pszName is kept, so the text must outlive the request and its clones.
CSendSingleValueRequest::CSendSingleValueRequest(uint32_t code, const void* pValue, DWORD cbValue, LPCWSTR pszName)
    : m_uCode(code), m_cbValue(cbValue > kMaxValueBytes ? kMaxValueBytes : cbValue), m_pszName(pszName)
{
    memset(m_abValue, 0, sizeof(m_abValue));
    if (pValue != NULL)
        memcpy(m_abValue, pValue, m_cbValue);
}

CWebCameraRequest* CSendSingleValueRequest::Clone() const
{
    return new CSendSingleValueRequest(*this);
}

void CSendSingleValueRequest::Serialize(BYTE* pView, DWORD cbView) const
{
    WriteRecord(pView, cbView, m_uCode, m_abValue, m_cbValue);
    if (m_pszName != NULL)
        DUMP_MSG(L"%s", m_pszName);
    else
        DUMP_MSG(L"CSendSingleValueRequest() %d\n", (int)m_uCode);
}

CSendWithoutValueRequest::CSendWithoutValueRequest(uint32_t code, LPCWSTR pszName)
    : m_uCode(code), m_pszName(pszName)
{
}

CWebCameraRequest* CSendWithoutValueRequest::Clone() const
{
    return new CSendWithoutValueRequest(*this);
}

void CSendWithoutValueRequest::Serialize(BYTE* pView, DWORD cbView) const
{
    WriteRecord(pView, cbView, m_uCode, NULL, 0);
    DUMP_MSG(L"%s", m_pszName != NULL ? m_pszName : L"CSendWithoutValueRequest()\n");
}
