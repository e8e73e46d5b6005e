// One observer notification packed for the UI thread: the proxy window runs
// it there against its target.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Program/Sharing/UploadObserver.h"

// Packs a call to an IUploadObserver method as an object: the constructor stores target and
// arguments, and Execute makes the call later. Texts are copied into the object, so the caller's
// buffers may be gone by then. The target is held as a plain pointer and not released here, so it
// must still exist when Execute runs. The virtual destructor lets a packed call be deleted through
// the base class, freeing its texts.
class CProxyCall
{
public:
    explicit CProxyCall(IUploadObserver* pTarget) : m_pTarget(pTarget) {}
    virtual ~CProxyCall() {}
    virtual void Execute() = 0;

protected:
    IUploadObserver* m_pTarget;
};

class CProxyCallVoid : public CProxyCall
{
public:
    typedef void (IUploadObserver::*Slot)();
    CProxyCallVoid(IUploadObserver* pTarget, Slot slot) : CProxyCall(pTarget), m_slot(slot) {}
    void Execute() override { (m_pTarget->*m_slot)(); }

private:
    Slot m_slot;
};

class CProxyCallDword : public CProxyCall
{
public:
    typedef void (IUploadObserver::*Slot)(DWORD);
    CProxyCallDword(IUploadObserver* pTarget, Slot slot, DWORD value)
        : CProxyCall(pTarget), m_slot(slot), m_dwValue(value)
    {
    }
    void Execute() override { (m_pTarget->*m_slot)(m_dwValue); }

private:
    Slot m_slot;
    DWORD m_dwValue;
};

// Keeps a null text apart from an empty one: m_strText is empty for both, and m_bNull makes
// Execute pass NULL again for the first.
class CProxyCallText : public CProxyCall
{
public:
    typedef void (IUploadObserver::*Slot)(LPCWSTR);
    CProxyCallText(IUploadObserver* pTarget, Slot slot, LPCWSTR text)
        : CProxyCall(pTarget), m_slot(slot), m_strText(text ? text : L""), m_bNull(text == NULL)
    {
    }
    void Execute() override { (m_pTarget->*m_slot)(m_bNull ? NULL : m_strText.GetString()); }

private:
    Slot m_slot;
    CString m_strText;
    bool m_bNull;
};

class CProxyCallProgress : public CProxyCall
{
public:
    // The array reference lets the compiler accept exactly seven values. Execute passes them on in
    // index order, so the caller must fill them in the parameter order of OnProgress. A null path
    // arrives as an empty text.
    CProxyCallProgress(IUploadObserver* pTarget, LPCWSTR path, const DWORD (&values)[7])
        : CProxyCall(pTarget), m_strPath(path ? path : L"")
    {
        for (int i = 0; i < 7; ++i)
            m_values[i] = values[i];
    }
    void Execute() override
    {
        m_pTarget->OnProgress(m_strPath.GetString(), m_values[0], m_values[1], m_values[2], m_values[3], m_values[4],
                              m_values[5], m_values[6]);
    }

private:
    CString m_strPath;
    DWORD m_values[7];
};

// Carries the result of one file with its path, where CProxyCallComplete carries only the result
// of the whole upload.
class CProxyCallFileEnd : public CProxyCall
{
public:
    CProxyCallFileEnd(IUploadObserver* pTarget, LPCWSTR path, HRESULT hr)
        : CProxyCall(pTarget), m_strPath(path ? path : L""), m_hr(hr)
    {
    }
    void Execute() override { m_pTarget->OnFileEnd(m_strPath.GetString(), m_hr); }

private:
    CString m_strPath;
    HRESULT m_hr;
};

class CProxyCallComplete : public CProxyCall
{
public:
    CProxyCallComplete(IUploadObserver* pTarget, HRESULT hr) : CProxyCall(pTarget), m_hr(hr) {}
    void Execute() override { m_pTarget->OnComplete(m_hr); }

private:
    HRESULT m_hr;
};
