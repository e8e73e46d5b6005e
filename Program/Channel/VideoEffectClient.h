// The virtual camera's client in IM mode: builds and queues the requests, hands them to the
// communicator, and turns the filter's channel-2 messages into messages to the main frame.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Platform/Afx/AfxSync.h"
#include "Program/Channel/RequestQueue.h"
#include "Program/Channel/ShareMemoryClient.h"

class CVideoEffectClient : public IShareMemoryClient
{
public:
    // hFrame: the main frame's window, target of the posted messages (may be NULL).
    explicit CVideoEffectClient(HWND hFrame);
    ~CVideoEffectClient() override;

    CVideoEffectClient(const CVideoEffectClient&) = delete;
    CVideoEffectClient& operator=(const CVideoEffectClient&) = delete;

    void SendRequest(int nRequest, const void* pData);
    bool PrepareSyncRequest(int nRequest, const void* pData);
    void AddDeviceName(const CString& strFriendlyName, const CString& strDevicePath);

    bool HasPendingRequest() override;
    CWebCameraRequest* PopRequest() override;
    void WriteSyncRequest(BYTE* pView) override;
    int OnReceive(const BYTE* pView) override;

    // Readers; the device fields change on the reader thread under the device lock.
    std::vector<CString> GetDeviceNames() const;
    int GetSelectedDevice() const;
    void SetSelectedDevice(int nIndex);
    CString GetBuiltInDeviceName() const;
    CString GetBuiltInDisplayName() const;
    CString GetLostDeviceName() const;
    HWND GetFrameWindow() const { return m_hFrame; }

private:
    int __OnSelectDevice(const BYTE* pPayload, uint32_t cbPayload);
    int __OnDeviceInfo(const BYTE* pPayload, uint32_t cbPayload);
    void __Post(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

    HWND m_hFrame;
    int m_nSelectedDevice;
    std::vector<CString> m_vecDeviceNames;
    CString m_strBuiltInDeviceName;
    CString m_strBuiltInDisplayName;
    mutable CCriticalSection m_csQueue;
    CRequestQueue m_queue;
    CRequestEntry m_syncEntry;
    CString m_strLostDeviceName;
};
