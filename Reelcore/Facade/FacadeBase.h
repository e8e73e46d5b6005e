// Base of the engine's facades: IUnknown goes to the engine object (its owner), every other
// method to the same method of the camera filter's interface the engine holds.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "Platform/Com/ComPtr.h"

template <class TProxy, class TTarget>
class CFacadeBase : public TProxy
{
public:
    CFacadeBase(LPUNKNOWN pOwner, const CComPtr<TTarget>& rTarget) : m_pOwner(pOwner), m_rTarget(rTarget) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_pOwner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_pOwner->Release(); }

protected:
    // The filter's interface, NULL before Init, after Uninit or when the filter lacks it.
    TTarget* Target() const { return m_rTarget; }

private:
    const LPUNKNOWN m_pOwner;
    const CComPtr<TTarget>& m_rTarget;
};

// Forwarders by result type: HRESULT (E_FAIL without the interface), a value (0), nothing.
#define FXR_FWD_HR(name, params, args) \
    STDMETHODIMP name params override { TTarget_* t = Target(); return t ? t->name args : E_FAIL; }
#define FXR_FWD_VAL(type, name, params, args) \
    type STDMETHODCALLTYPE name params override { TTarget_* t = Target(); return t ? t->name args : (type)0; }
#define FXR_FWD_VOID(name, params, args) \
    void STDMETHODCALLTYPE name params override { TTarget_* t = Target(); if (t) t->name args; }
