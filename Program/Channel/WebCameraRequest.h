// Requests to the virtual camera: each writes one channel-1 record {code, payload size, payload}.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Veilcast/Shared/ChannelProtocol.h"

class CWebCameraRequest
{
public:
    virtual ~CWebCameraRequest() {}
    virtual CWebCameraRequest* Clone() const = 0;
    // Writes the record at the start of a view of cbView bytes.
    virtual void Serialize(BYTE* pView, DWORD cbView) const = 0;

protected:
    // Head and payload; FALSE (nothing written) when they do not fit.
    static BOOL WriteRecord(BYTE* pView, DWORD cbView, uint32_t code, const void* pPayload, uint32_t cbPayload);
};

// A fixed command code and one fixed-size value (at most 1024 bytes).
class CSendSingleValueRequest : public CWebCameraRequest
{
public:
    static const DWORD kMaxValueBytes = 1024;
    // pszName: the class name logged in place of the family's line (NULL for the family).
    CSendSingleValueRequest(uint32_t code, const void* pValue, DWORD cbValue, LPCWSTR pszName = NULL);
    CWebCameraRequest* Clone() const override;
    void Serialize(BYTE* pView, DWORD cbView) const override;

    uint32_t GetCode() const { return m_uCode; }
    DWORD GetValueSize() const { return m_cbValue; }
    const BYTE* GetValue() const { return m_abValue; }

private:
    uint32_t m_uCode;
    DWORD m_cbValue;
    BYTE m_abValue[kMaxValueBytes];
    LPCWSTR m_pszName;
};

// A fixed command code without payload.
class CSendWithoutValueRequest : public CWebCameraRequest
{
public:
    explicit CSendWithoutValueRequest(uint32_t code, LPCWSTR pszName = NULL);
    CWebCameraRequest* Clone() const override;
    void Serialize(BYTE* pView, DWORD cbView) const override;

private:
    uint32_t m_uCode;
    LPCWSTR m_pszName;
};

// The named requests: a command code of their own and their caller's value.
#define DECLARE_NAMED_VALUE_REQUEST(Name, Code)                                                  \
    class Name : public CSendSingleValueRequest                                                  \
    {                                                                                            \
    public:                                                                                      \
        Name(const void* pValue, DWORD cbValue)                                                  \
            : CSendSingleValueRequest(Code, pValue, cbValue, L## #Name L"()\n") {}               \
        CWebCameraRequest* Clone() const override { return new Name(*this); }                   \
    };

DECLARE_NAMED_VALUE_REQUEST(CGetResolutionRequest, WCS_CMD_GET_RESOLUTION)
DECLARE_NAMED_VALUE_REQUEST(CGetBrightnessRequest, WCS_CMD_GET_PROCAMP_RANGE)
DECLARE_NAMED_VALUE_REQUEST(CGetContrastRequest, WCS_CMD_GET_PROCAMP_RANGE)
DECLARE_NAMED_VALUE_REQUEST(CSetPropertyRequest, WCS_CMD_SET_PROCAMP)
DECLARE_NAMED_VALUE_REQUEST(CShowPropertyPageRequest, WCS_CMD_SHOW_PROPERTY_PAGE)
DECLARE_NAMED_VALUE_REQUEST(CSendToFilterRequest, WCS_CMD_APPLY_EFFECT)
DECLARE_NAMED_VALUE_REQUEST(CSnapshotRequest, WCS_CMD_SNAPSHOT)
DECLARE_NAMED_VALUE_REQUEST(CSetCaptureDeviceRequest, WCS_CMD_SELECT_DEVICE)
DECLARE_NAMED_VALUE_REQUEST(CClearAllEffectRequest, WCS_CMD_REMOVE_EFFECTS)
DECLARE_NAMED_VALUE_REQUEST(CGetPathAndNameRequest, WCS_CMD_GET_DEVICE_INFO)

class CReEnumCaptureDeviceRequest : public CSendWithoutValueRequest
{
public:
    CReEnumCaptureDeviceRequest() : CSendWithoutValueRequest(WCS_CMD_RE_ENUM_DEVICES, L"CReEnumCaptureDeviceRequest()\n") {}
    CWebCameraRequest* Clone() const override { return new CReEnumCaptureDeviceRequest(*this); }
};

// The file-sharing picture: the image file is read and its pixels written when serialised.
class CSendFileSharingBufRequest : public CWebCameraRequest
{
public:
    explicit CSendFileSharingBufRequest(const CString& strPath) : m_strPath(strPath) {}
    CWebCameraRequest* Clone() const override { return new CSendFileSharingBufRequest(*this); }
    void Serialize(BYTE* pView, DWORD cbView) const override;

private:
    CString m_strPath;
};
