// Hardware identification through WMI (ROOT\cimv2, WQL).
#pragma once

#include <windows.h>
#include <wbemidl.h>

#include "Platform/Afx/AfxString.h"

class CWmiQuery
{
public:
    // Runs the query at once; the last object it returns is kept.
    explicit CWmiQuery(LPCWSTR query, LPCWSTR wmiNamespace = L"ROOT\\cimv2");
    virtual ~CWmiQuery();

    CWmiQuery(const CWmiQuery&) = delete;
    CWmiQuery& operator=(const CWmiQuery&) = delete;

    BOOL IsFound() const { return m_bFound; }
    // The kept object's string property, blanks trimmed at both ends.
    BOOL GetStringProperty(LPCWSTR name, CString& out) const;

protected:
    IWbemClassObject* m_pObject;
    BOOL m_bFound;
    IWbemServices* m_pServices;
    IWbemLocator* m_pLocator;
    IEnumWbemClassObject* m_pEnumerator;

private:
    HRESULT m_hrCoInit;
};

class CWmiBaseBoardQuery : public CWmiQuery
{
public:
    explicit CWmiBaseBoardQuery(LPCWSTR wmiNamespace = L"ROOT\\cimv2")
        : CWmiQuery(L"SELECT * FROM Win32_BaseBoard", wmiNamespace) {}
    // out = Win32_BaseBoard.Product, or "ZV_BASEBOARD_PRODUCT_WMI_QUERY_FAIL" and FALSE.
    BOOL GetProduct(CString& out) const;
};

class CWmiSystemProductQuery : public CWmiQuery
{
public:
    explicit CWmiSystemProductQuery(LPCWSTR wmiNamespace = L"ROOT\\cimv2")
        : CWmiQuery(L"SELECT * FROM Win32_ComputerSystemProduct", wmiNamespace) {}
    // out = Win32_ComputerSystemProduct.Name, or "ZV_SYSTEM_PRODUCT_WMI_QUERY_FAIL" and FALSE.
    BOOL GetName(CString& out) const;
};

class CWmiProcessorQuery : public CWmiQuery
{
public:
    explicit CWmiProcessorQuery(LPCWSTR wmiNamespace = L"ROOT\\cimv2")
        : CWmiQuery(L"SELECT * FROM Win32_Processor", wmiNamespace) {}
    // out = Win32_Processor.Name, or "ZV_PROCESSOR_NAME_WMI_QUERY_FAIL" and FALSE.
    BOOL GetName(CString& out) const;
};
