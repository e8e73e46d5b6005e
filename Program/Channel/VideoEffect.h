// The IM mode's one entry point to the virtual camera: reads the rendezvous file, owns the
// client and the channels, queues requests and hands the camera's images to the main frame.
#pragma once

#include <windows.h>
#include <stdint.h>

class CVideoEffectClient;
class CShareMemoryCommunicator;

class CVideoEffect
{
public:
    CVideoEffect();
    virtual ~CVideoEffect();

    CVideoEffect(const CVideoEffect&) = delete;
    CVideoEffect& operator=(const CVideoEffect&) = delete;

    // hFrame: the main frame's window. FALSE when the file is missing or unreadable.
    BOOL Initialize(LPCWSTR pszInfoPath, HWND hFrame);
    void SendRequest(int nRequest, const void* pData);
    void SendSyncRequest(int nRequest, const void* pData);
    // Send WM_SNAPSHOT_IMAGE / WM_OUTPUT_FRAME to the frame; E_FAIL when there is no image.
    HRESULT ReadSnapshotImage();
    HRESULT ReadOutputFrame();
    // Up to 1000 ms for the queue to empty, then the channel threads are told to end.
    void Stop();
    void Uninitialize();

    CVideoEffectClient* GetClient() const { return m_pClient; }
    CShareMemoryCommunicator* GetCommunicator() const { return m_pCommunicator; }

private:
    BOOL __ParseIniFileInfo(LPCWSTR pszInfoPath, HWND hFrame);
    HRESULT __SendImage(const BYTE* pView, uint32_t uStatus, uint32_t uCode, UINT uMsg);
    void __Release();

    HWND m_hFrame;
    CVideoEffectClient* m_pClient;
    CShareMemoryCommunicator* m_pCommunicator;
};
