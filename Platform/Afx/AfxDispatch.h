// Driving an automation object through IDispatch by dispatch id.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "Platform/Afx/AfxString.h"

class COleDispatchDriver
{
public:
    COleDispatchDriver();
    explicit COleDispatchDriver(IDispatch* dispatch, BOOL autoRelease = TRUE);
    ~COleDispatchDriver();

    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Creates the object of a ProgID (in-process or local server) and keeps its IDispatch.
    BOOL CreateDispatch(LPCWSTR progId, HRESULT* error = NULL);
    void AttachDispatch(IDispatch* dispatch, BOOL autoRelease = TRUE);
    IDispatch* DetachDispatch();
    void ReleaseDispatch();

    // Calls member id with args in their natural order (first argument first).
    // With result, the returned value is converted to vtResult; a returned
    // VT_EMPTY for VT_DISPATCH gives a NULL dispatch. A failure of the call (an
    // error HRESULT or an exception raised by the object) is returned, and the
    // object's description of the exception is kept in GetLastErrorText.
    HRESULT InvokeHelper(DISPID id, WORD flags, VARTYPE vtResult, VARIANT* result, const VARIANT* args = NULL,
                         UINT argCount = 0);
    // The dispatch id of a member name.
    HRESULT GetIdOfName(LPCWSTR name, DISPID* id);

    const CString& GetLastErrorText() const { return m_strLastError; }

    IDispatch* m_lpDispatch;
    BOOL m_bAutoRelease;

private:
    CString m_strLastError;
};
