// The video-size handler's view of the engine wrapper: the engine's capabilities and
// the wrapper's choice of them (which stops recording and preview first).
#pragma once

#include "Program/Core/FxRecWrapper.h"
#include "Program/Setting/Functions/VideoCapSource.h"

// Lets the size handler query and choose capture formats without knowing the wrapper. Counts and
// details are read straight from the engine, while the current choice is read and changed through
// the wrapper, so that the wrapper takes part in each change. Without a wrapper, or without an
// engine for the direct reads, the methods return E_FAIL and leave the output untouched.
class CWrapperVideoCaps : public IVideoCapSource
{
public:
    explicit CWrapperVideoCaps(CFxRecWrapper* wrapper) : m_pWrapper(wrapper) {}

    // A missing wrapper counts as no still pin.
    BOOL UseStillPin() override { return m_pWrapper && m_pWrapper->UseStillPin(); }
    HRESULT GetVideoCapCount(int* count) override
    {
        IReelcore* e = __Engine();
        return e ? e->GetVideoCapCount(count) : E_FAIL;
    }
    HRESULT GetVideoCapInfo(int index, int infoId, int* out) override
    {
        IReelcore* e = __Engine();
        return e ? e->GetVideoCapInfo(index, infoId, out) : E_FAIL;
    }
    HRESULT GetStillCapCount(int* count) override
    {
        IReelcore* e = __Engine();
        return e ? e->GetStillCapCount(count) : E_FAIL;
    }
    HRESULT GetStillCapInfo(int index, int infoId, int* out) override
    {
        IReelcore* e = __Engine();
        return e ? e->GetStillCapInfo(index, infoId, out) : E_FAIL;
    }
    HRESULT GetVideoCap(int* index) override { return m_pWrapper ? m_pWrapper->GetVideoCap(index) : E_FAIL; }
    HRESULT GetStillCap(int* index) override { return m_pWrapper ? m_pWrapper->GetStillCap(index) : E_FAIL; }
    HRESULT SetVideoCap(int* index) override { return m_pWrapper ? m_pWrapper->SetVideoCap(index) : E_FAIL; }
    HRESULT SetStillCap(int* index) override { return m_pWrapper ? m_pWrapper->SetStillCap(index) : E_FAIL; }

private:
    // Asked for on each call and not kept, so the adapter holds no engine pointer that could
    // outlive the wrapper's.
    IReelcore* __Engine() const { return m_pWrapper ? m_pWrapper->GetEngine() : NULL; }
    CFxRecWrapper* m_pWrapper; // not owned
};
