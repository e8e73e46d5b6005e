/*
 * Reads and sets the video and still capability indexes of m_pEngine, reselecting the current
 * device when no video index is set and stopping seamless recording and preview before a change.
 */
#include "Program/Setting/Functions/ReelcoreVideoCaps.h"

#include "Program/Common/Preference.h"

HRESULT CReelcoreVideoCaps::__ReselectDevice()
{
    int device = -1;
    if (!m_pProperty || FAILED(m_pProperty->GetCurrentDevice(&device)))
        return E_FAIL;
    HRESULT hr = m_pProperty->SelectVideoDevice(device);
    // S_FALSE counts as success but skips the enumeration below; every other result except S_OK
    // becomes E_FAIL.
    if (hr == S_FALSE)
        return S_OK;
    if (hr != S_OK)
        return E_FAIL;
    m_pEngine->EnumVideoCap();
    if (FAILED(m_pEngine->EnumStillCap()))
        SetDeviceStillResolution(CString());
    return S_OK;
}

HRESULT CReelcoreVideoCaps::GetVideoCap(int* index)
{
    HRESULT hr = m_pEngine->GetVideoCap(index);
    // If the reselection fails, the caller still gets the success code together with -1.
    if (SUCCEEDED(hr) && *index == -1 && SUCCEEDED(__ReselectDevice()))
        hr = m_pEngine->GetVideoCap(index);
    return hr;
}

HRESULT CReelcoreVideoCaps::GetStillCap(int* index)
{
    HRESULT hr = m_pEngine->GetStillCap(index);
    if (SUCCEEDED(hr) && *index == -1)
        hr = m_pEngine->GetStillCap(index);
    return hr;
}

HRESULT CReelcoreVideoCaps::SetVideoCap(int* index)
{
    m_pEngine->StopSeamlessRecord();
    m_pEngine->StopSeamlessPreview();
    return m_pEngine->SetVideoCap(*index);
}

HRESULT CReelcoreVideoCaps::SetStillCap(int* index)
{
    m_pEngine->StopSeamlessRecord();
    m_pEngine->StopSeamlessPreview();
    return m_pEngine->SetStillCap(*index);
}
