/*
 * Runs one WMI query completely inside the constructor and keeps the last object it returned, from
 * which the derived classes read a single text property. The constructor cannot report failure; it
 * releases what it had obtained and leaves m_bFound FALSE, which makes later property reads answer
 * FALSE. Since COM is initialised per thread, an object must be destroyed on the thread that made
 * it.
 */
#include "Program/Common/WmiQuery.h"

#include <oleauto.h>

#include "Platform/Com/ComBSTR.h"
#include "Platform/Com/ComVariant.h"

namespace {

// Clearing the pointer keeps the destructor from releasing again what a failed constructor step
// already gave back.
template <class T>
void ReleaseAndForget(T*& p)
{
    if (p)
    {
        p->Release();
        p = NULL;
    }
}

} // namespace

CWmiQuery::CWmiQuery(LPCWSTR query, LPCWSTR wmiNamespace)
    : m_pObject(NULL), m_bFound(FALSE), m_pServices(NULL), m_pLocator(NULL), m_pEnumerator(NULL)
{
    m_hrCoInit = CoInitialize(NULL);
    // RPC_E_CHANGED_MODE means the thread already uses COM in another threading model. COM still
    // works then, but this call added no reference, so the destructor must not undo it.
    if (FAILED(m_hrCoInit) && m_hrCoInit != RPC_E_CHANGED_MODE)
        return;

    if (FAILED(CoCreateInstance(CLSID_WbemLocator, NULL, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                (void**)&m_pLocator)))
    {
        m_pLocator = NULL;
        return;
    }
    CComBSTR ns(wmiNamespace);
    if (FAILED(m_pLocator->ConnectServer(ns, NULL, NULL, NULL, 0, NULL, NULL, &m_pServices)) || !m_pServices)
    {
        m_pServices = NULL;
        ReleaseAndForget(m_pLocator);
        return;
    }
    // Lets the WMI service act with the caller's identity when it handles calls through this
    // proxy.
    if (FAILED(CoSetProxyBlanket(m_pServices, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, NULL, RPC_C_AUTHN_LEVEL_CALL,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, NULL, EOAC_NONE)))
    {
        ReleaseAndForget(m_pServices);
        ReleaseAndForget(m_pLocator);
        return;
    }
    CComBSTR language(L"WQL"), text(query);
    // Returning immediately means ExecQuery does not wait for results; errors in running the query
    // can first appear in Next.
    if (FAILED(m_pServices->ExecQuery(language, text, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, NULL,
                                      &m_pEnumerator)) || !m_pEnumerator)
    {
        m_pEnumerator = NULL;
        ReleaseAndForget(m_pServices);
        ReleaseAndForget(m_pLocator);
        return;
    }
    // Reads to the end, waiting without a time limit. Each object replaces the one before, so of
    // three results the third is kept.
    for (;;)
    {
        IWbemClassObject* object = NULL;
        ULONG returned = 0;
        HRESULT hr = m_pEnumerator->Next(WBEM_INFINITE, 1, &object, &returned);
        if (FAILED(hr) || returned == 0 || !object)
            break;
        ReleaseAndForget(m_pObject);
        m_pObject = object;
        m_bFound = TRUE;
    }
}

CWmiQuery::~CWmiQuery()
{
    // Interfaces must be released before CoUninitialize, which may unload the code behind them.
    ReleaseAndForget(m_pServices);
    ReleaseAndForget(m_pLocator);
    ReleaseAndForget(m_pObject);
    ReleaseAndForget(m_pEnumerator);
    if (SUCCEEDED(m_hrCoInit))
        CoUninitialize();
}

BOOL CWmiQuery::GetStringProperty(LPCWSTR name, CString& out) const
{
    if (!m_bFound || !m_pObject || !name)
        return FALSE;
    CComVariant value;
    // Only text is accepted: a numeric or null property answers FALSE and leaves out as it was.
    if (FAILED(m_pObject->Get(name, 0, &value, NULL, NULL)) || value.vt != VT_BSTR || !value.bstrVal)
        return FALSE;
    CString text(value.bstrVal);
    out = text.Trim();
    return TRUE;
}

BOOL CWmiBaseBoardQuery::GetProduct(CString& out) const
{
    // Stays in out as a recognisable marker when the read fails, because GetStringProperty writes
    // only on success. The two methods below work the same way.
    out = L"ZV_BASEBOARD_PRODUCT_WMI_QUERY_FAIL";
    return GetStringProperty(L"Product", out);
}

BOOL CWmiSystemProductQuery::GetName(CString& out) const
{
    out = L"ZV_SYSTEM_PRODUCT_WMI_QUERY_FAIL";
    return GetStringProperty(L"Name", out);
}

BOOL CWmiProcessorQuery::GetName(CString& out) const
{
    out = L"ZV_PROCESSOR_NAME_WMI_QUERY_FAIL";
    return GetStringProperty(L"Name", out);
}
