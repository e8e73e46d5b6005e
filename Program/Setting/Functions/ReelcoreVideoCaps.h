// The capability side of the engine wrapper over the engine's interfaces: what the
// video-size handler calls, with the wrapper's retries and stops.
#pragma once

#include "Program/Setting/Functions/VideoCapSource.h"
#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"

class CReelcoreVideoCaps : public IVideoCapSource
{
public:
    // Neither pointer is owned; useStillPin is the wrapper's still-pin decision.
    CReelcoreVideoCaps(IReelcore* engine, IWebCamPropertyProxy* property, BOOL useStillPin)
        : m_pEngine(engine), m_pProperty(property), m_bUseStillPin(useStillPin) {}

    BOOL UseStillPin() override { return m_bUseStillPin; }
    HRESULT GetVideoCapCount(int* count) override { return m_pEngine->GetVideoCapCount(count); }
    HRESULT GetVideoCapInfo(int index, int infoId, int* out) override { return m_pEngine->GetVideoCapInfo(index, infoId, out); }
    HRESULT GetStillCapCount(int* count) override { return m_pEngine->GetStillCapCount(count); }
    HRESULT GetStillCapInfo(int index, int infoId, int* out) override { return m_pEngine->GetStillCapInfo(index, infoId, out); }
    HRESULT GetVideoCap(int* index) override;
    HRESULT GetStillCap(int* index) override;
    HRESULT SetVideoCap(int* index) override;
    HRESULT SetStillCap(int* index) override;

private:
    HRESULT __ReselectDevice();

    IReelcore* m_pEngine;
    IWebCamPropertyProxy* m_pProperty;
    BOOL m_bUseStillPin;
};
