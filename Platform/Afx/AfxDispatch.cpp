/*
 * Wraps an IDispatch pointer, with optional ownership, and makes late-bound calls through it. The
 * pointer comes from CreateDispatch or AttachDispatch, and both release the previous one first.
 * InvokeHelper reorders the arguments, makes the call, turns a raised exception into an HRESULT
 * plus text, and converts the returned value to the requested type.
 */
#include "Platform/Afx/AfxDispatch.h"

#include <vector>

COleDispatchDriver::COleDispatchDriver() : m_lpDispatch(NULL), m_bAutoRelease(TRUE) {}

COleDispatchDriver::COleDispatchDriver(IDispatch* dispatch, BOOL autoRelease)
    : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease)
{
}

COleDispatchDriver::~COleDispatchDriver()
{
    ReleaseDispatch();
}

BOOL COleDispatchDriver::CreateDispatch(LPCWSTR progId, HRESULT* error)
{
    // Released up front, so a failed creation leaves the driver empty and not on the old object.
    ReleaseDispatch();
    CLSID clsid;
    HRESULT hr = progId ? ::CLSIDFromProgID(progId, &clsid) : E_INVALIDARG;
    IDispatch* dispatch = NULL;
    if (SUCCEEDED(hr))
        hr = ::CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&dispatch));
    if (SUCCEEDED(hr) && !dispatch)
        hr = E_NOINTERFACE;
    if (error)
        *error = hr;
    if (FAILED(hr))
        return FALSE;
    AttachDispatch(dispatch, TRUE);
    return TRUE;
}

// Takes over the caller's reference without AddRef; with autoRelease FALSE the caller stays
// responsible for it.
void COleDispatchDriver::AttachDispatch(IDispatch* dispatch, BOOL autoRelease)
{
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = autoRelease;
}

// The reference passes to the caller, and a later ReleaseDispatch finds nothing to release.
IDispatch* COleDispatchDriver::DetachDispatch()
{
    IDispatch* dispatch = m_lpDispatch;
    m_lpDispatch = NULL;
    return dispatch;
}

void COleDispatchDriver::ReleaseDispatch()
{
    IDispatch* dispatch = m_lpDispatch;
    // Cleared before Release, so code that runs during the release and comes back here cannot
    // release twice.
    m_lpDispatch = NULL;
    if (dispatch && m_bAutoRelease)
        dispatch->Release();
}

HRESULT COleDispatchDriver::GetIdOfName(LPCWSTR name, DISPID* id)
{
    if (!m_lpDispatch || !name || !id)
        return E_POINTER;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    return m_lpDispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

HRESULT COleDispatchDriver::InvokeHelper(DISPID id, WORD flags, VARTYPE vtResult, VARIANT* result,
                                         const VARIANT* args, UINT argCount)
{
    m_strLastError.Empty();
    // Initialized, not cleared: a value the caller still holds in result must be freed beforehand.
    if (result)
        ::VariantInit(result);
    if (!m_lpDispatch)
        return E_POINTER;
    if (argCount && !args)
        return E_INVALIDARG;

    // IDispatch takes the arguments last first.
    std::vector<VARIANTARG> reversed(argCount);
    // Arguments (a, b, c) become c, b, a. The copies are shallow, so the caller still owns strings
    // and objects in args.
    for (UINT i = 0; i < argCount; ++i)
        reversed[i] = args[argCount - 1 - i];
    DISPPARAMS params = {argCount ? reversed.data() : NULL, NULL, argCount, 0};
    DISPID putId = DISPID_PROPERTYPUT;
    // A property put must name its new value with DISPID_PROPERTYPUT. The name applies to the
    // first reversed entry, so the caller passes the new value last.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
    {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }

    VARIANT value;
    ::VariantInit(&value);
    EXCEPINFO exception = {};
    UINT badArg = 0;
    HRESULT hr = m_lpDispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? &value : NULL,
                                      &exception, &badArg);
    if (hr == DISP_E_EXCEPTION)
    {
        // The object may postpone filling in the details, so this must run before any field is
        // read.
        if (exception.pfnDeferredFillIn)
            exception.pfnDeferredFillIn(&exception);
        if (exception.bstrDescription)
            m_strLastError = exception.bstrDescription;
        // An scode that is an error wins; otherwise wCode is wrapped, for example 1001 (0x3E9)
        // becomes 0x800203E9.
        if (FAILED(exception.scode))
            hr = exception.scode;
        else if (exception.wCode)
            hr = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_DISPATCH, exception.wCode);
        else
            hr = DISP_E_EXCEPTION;
        // An object that raised with a success code still failed the call.
        if (SUCCEEDED(hr))
            hr = DISP_E_EXCEPTION;
    }
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr))
    {
        ::VariantClear(&value);
        return hr;
    }
    if (!result)
        return hr;
    if (vtResult == VT_DISPATCH && value.vt == VT_EMPTY)
    {
        result->vt = VT_DISPATCH;
        result->pdispVal = NULL;
        return hr;
    }
    // VT_EMPTY and VT_VARIANT ask for the value as it came, without conversion.
    if (vtResult != VT_EMPTY && vtResult != VT_VARIANT && value.vt != vtResult)
    {
        HRESULT hrChange = ::VariantChangeType(result, &value, 0, vtResult);
        ::VariantClear(&value);
        // A conversion error is returned even though the call itself has already taken effect.
        return FAILED(hrChange) ? hrChange : hr;
    }
    *result = value;
    // The contents of value now belong to result, so it is not cleared here; the caller frees it
    // with VariantClear.
    return hr;
}
