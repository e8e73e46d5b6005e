// The IUnknown part of a COM object that lives on a test's stack or in its fixture and is
// handed to a component for as long as the test runs (grabber and client callbacks): it
// answers its one interface and IUnknown, and its reference count has no effect.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace TestSupport
{

template <class Interface, const IID* kIid>
class CStackCom : public Interface
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == NULL)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == *kIid) {
            *ppv = static_cast<Interface*>(this);
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

} // namespace TestSupport
