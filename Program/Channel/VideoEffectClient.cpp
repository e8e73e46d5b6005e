/*
 * Carries traffic both ways between the program and the virtual camera. Outgoing requests are
 * built by the factory and kept in a priority queue, or in a single slot for synchronous drawing
 * moves; m_csQueue guards both. Incoming messages pass through OnReceive, which bounds the payload
 * size before a handler updates the device list and posts a notice to the frame. The handlers and
 * the device getters share the process-wide device lock, so a getter waits until a running update
 * is complete.
 */
#include "Program/Channel/VideoEffectClient.h"

#include "Program/Channel/ChannelMessages.h"
#include "Program/Channel/ChannelText.h"
#include "Program/Channel/VideoEffectRequests.h"
#include "Program/Channel/WebCameraRequestFactory.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Common/SharedLocks.h"
#include "Program/Helper/IniSection.h"

namespace
{

// Drawing moves of the whole run; every second one goes to the filter.
LONG g_lFreeHandMoves = 0;

// The process-wide device lock, referenced and held for one scope.
class CDeviceLockScope
{
public:
    // The pointer stays referenced for as long as the lock is held, so the destructor unlocks
    // first and gives the reference back last.
    CDeviceLockScope() : m_pLock(AcquireDeviceLock()) { m_pLock->Lock(); }
    ~CDeviceLockScope()
    {
        m_pLock->Unlock();
        ReleaseDeviceLock();
    }
    CDeviceLockScope(const CDeviceLockScope&) = delete;
    CDeviceLockScope& operator=(const CDeviceLockScope&) = delete;

private:
    CCriticalSection* m_pLock;
};


}  // namespace

CVideoEffectClient::CVideoEffectClient(HWND hFrame) : m_hFrame(hFrame), m_nSelectedDevice(-1)
{
}

CVideoEffectClient::~CVideoEffectClient()
{
}

// A request the factory refuses, such as one that needs data but got NULL, is dropped without
// being queued.
void CVideoEffectClient::SendRequest(int nRequest, const void* pData)
{
    CSingleLock lock(&m_csQueue, TRUE);
    DUMP_MSG(L"Request enum%d\n", nRequest);
    if (nRequest < 0 || nRequest >= E_VIDEO_EFFECT_REQUEST_COUNT)
    {
        DUMP_MSG(L"Unhandle event\n");
        return;
    }
    int nPriority = 2;
    CWebCameraRequest* pRequest = CreateWebCameraRequest(nRequest, pData, &nPriority);
    if (pRequest != NULL)
        m_queue.Push(pRequest, nPriority);
}

// True means that a new move is in m_syncEntry and the caller should trigger the send; false means
// there is nothing new to send.
bool CVideoEffectClient::PrepareSyncRequest(int nRequest, const void* pData)
{
    if (nRequest != E_FREEHAND_MOVE || pData == NULL)
    {
        DUMP_MSG(L"Unhandle event\n");
        return false;
    }
    // The counter runs on across strokes: moves 1 and 3 are dropped, 2 and 4 pass, and the first
    // move of a new stroke may fall either way.
    if ((InterlockedIncrement(&g_lFreeHandMoves) & 1) != 0)
        return false;
    int nPriority = 1;
    CWebCameraRequest* pRequest = CreateWebCameraRequest(nRequest, pData, &nPriority);
    if (pRequest == NULL)
        return false;
    // The request is already built here, so the lock covers only the exchange. A move not yet
    // written is replaced by the newer one.
    CSingleLock lock(&m_csQueue, TRUE);
    m_syncEntry.Reset(pRequest, nPriority);
    return true;
}

// Looks at the queue only; a waiting synchronous move is not reported.
bool CVideoEffectClient::HasPendingRequest()
{
    CSingleLock lock(&m_csQueue, TRUE);
    return !m_queue.IsEmpty();
}

CWebCameraRequest* CVideoEffectClient::PopRequest()
{
    CSingleLock lock(&m_csQueue, TRUE);
    return m_queue.Pop();
}

// Serialises under the lock so that PrepareSyncRequest cannot replace the request halfway through.
// The entry is not cleared, so another call writes the same move again.
void CVideoEffectClient::WriteSyncRequest(BYTE* pView)
{
    CSingleLock lock(&m_csQueue, TRUE);
    if (m_syncEntry.GetRequest() != NULL)
        m_syncEntry.GetRequest()->Serialize(pView, WCS_CHANNEL_SIZE);
}

// The name is added even when no camera id is found, which keeps list indices in step with the
// device records. Takes no device lock itself; __OnDeviceInfo already holds it.
void CVideoEffectClient::AddDeviceName(const CString& strFriendlyName, const CString& strDevicePath)
{
    m_vecDeviceNames.push_back(strFriendlyName);
    CString strId = ExtractCameraId(strDevicePath);
    strId.MakeUpper();
    if (strId.IsEmpty())
        return;
    const CString& strDisplay = GetDevicePidIni().GetValue(strId);
    // An id with an entry in the ini marks the built-in camera. If several devices match, the last
    // one wins; if none does, the earlier names stay.
    if (!strDisplay.IsEmpty())
    {
        m_strBuiltInDeviceName = strFriendlyName;
        m_strBuiltInDisplayName = strDisplay;
    }
}

// Posting matters because the handlers call this with the device lock held: a sent message would
// wait for the frame, whose handler could itself wait for that lock in a getter.
void CVideoEffectClient::__Post(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (m_hFrame != NULL)
        PostMessageW(m_hFrame, uMsg, wParam, lParam);
}

// Returns 1 for a NULL view, an unknown code or a snapshot notice without a live frame window,
// otherwise 0.
int CVideoEffectClient::OnReceive(const BYTE* pView)
{
    if (pView == NULL)
        return 1;
    WcsRecordHead head;
    // Works on a copy, so the size that is checked is also the size that is used.
    memcpy(&head, pView, sizeof(head));
    const BYTE* pPayload = pView + sizeof(head);
    // A message never reaches into the image block behind it.
    uint32_t cbPayload = head.size <= WCS_MESSAGE_LIMIT - sizeof(head) ? head.size : 0;
    switch (head.code)
    {
    case WCS_MSG_SNAPSHOT_DONE:
        DUMP_MSG(L"Receive Snapshot finish message\r\n");
        if (m_hFrame == NULL || !IsWindow(m_hFrame))
            return 1;
        __Post(WM_SNAPSHOT_FINISHED);
        return 0;
    case WCS_MSG_SELECT_DEVICE:
        DUMP_MSG(L"Receive select device message\r\n");
        // A wrong size is passed on as 0, which makes the handler leave the selection alone.
        return __OnSelectDevice(pPayload, head.size == sizeof(WcsMsgSelectDevice) ? cbPayload : 0);
    case WCS_MSG_DEVICE_INFO:
        DUMP_MSG(L"Receive GETDEVICEINFO message\r\n");
        // An oversized payload arrives as 0 here too, but this handler then treats it as an empty
        // device list.
        return __OnDeviceInfo(pPayload, head.size == cbPayload ? cbPayload : 0);
    default:
        DUMP_MSG(L"Unhandle message\r\n");
        return 1;
    }
}

int CVideoEffectClient::__OnSelectDevice(const BYTE* pPayload, uint32_t cbPayload)
{
    CDeviceLockScope lock;
    if (cbPayload != sizeof(WcsMsgSelectDevice))
        return 0;
    WcsMsgSelectDevice msg;
    memcpy(&msg, pPayload, sizeof(msg));
    // An index outside the list counts as no selection.
    int nIndex = msg.index >= 0 && msg.index < (int)m_vecDeviceNames.size() ? msg.index : -1;
    m_nSelectedDevice = nIndex;
    DUMP_MSG(L"SELECTDEVICE : before Post WM_IM_MODE_DEVICE_ARRIVAL (%d)\n", nIndex);
    // The frame may react before this method ends, but its getters wait for the lock and so see
    // the lost name already updated.
    __Post(WM_IM_MODE_DEVICE_ARRIVAL);
    if (nIndex != -1)
        m_strLostDeviceName.Empty();
    SetDeviceResolution(CString(L""));
    return 0;
}

// Replaces the device list and tries to return to the camera remembered as lost. With "B"
// remembered, a new list {A, B} and selected index 0, the match moves the selection to 1 and LIST,
// SELECT are posted. With the list {A} there is no match: LIST, LOST, SELECT are posted and the
// selection stays 0.
int CVideoEffectClient::__OnDeviceInfo(const BYTE* pPayload, uint32_t cbPayload)
{
    CDeviceLockScope lock;
    WcsMsgDeviceInfoHead info = { 0, -1 };
    if (cbPayload >= sizeof(info))
        memcpy(&info, pPayload, sizeof(info));
    // Only the records the payload holds.
    int nCount = info.count;
    // A count of 5 in a payload with room for two records is cut to 2.
    int nRoom = cbPayload >= sizeof(info) ? (int)((cbPayload - sizeof(info)) / sizeof(CaptureDeviceRecord)) : 0;
    if (nCount < 0)
        nCount = 0;
    if (nCount > nRoom)
        nCount = nRoom;
    // Must run before the list is cleared, since the index refers to the old list. A name already
    // remembered is kept until a valid selection message empties it.
    if (m_strLostDeviceName.IsEmpty() && m_nSelectedDevice >= 0 && m_nSelectedDevice < (int)m_vecDeviceNames.size())
    {
        m_strLostDeviceName = m_vecDeviceNames[m_nSelectedDevice];
        DUMP_MSG(L"GETDEVICEINFO : LostDeviceName(%s)\n", m_strLostDeviceName.GetString());
    }
    m_vecDeviceNames.clear();
    m_nSelectedDevice = nCount >= 1 && info.selectedIndex >= 0 && info.selectedIndex < nCount ? info.selectedIndex : -1;
    CString strMoniker;
    GetCaptureDeviceMonikerName(strMoniker);
    int nFound = -1;
    const BYTE* pRecords = pPayload + sizeof(info);
    for (int i = 0; i < nCount; ++i)
    {
        CaptureDeviceRecord record;
        memcpy(&record, pRecords + (size_t)i * sizeof(record), sizeof(record));
        CString strName = ChannelFieldText(record.friendlyName);
        AddDeviceName(strName, ChannelFieldText(record.devicePath));
        DUMP_MSG(L"GETDEVICEINFO : AddDeviceName(%s)\n", strName.GetString());
        // Both the name and the moniker must match, ignoring case, so another camera of the same
        // name is not taken for the lost one.
        if (!m_strLostDeviceName.IsEmpty() && strName.CompareNoCase(m_strLostDeviceName) == 0 &&
            ChannelFieldText(record.monikerName).CompareNoCase(strMoniker) == 0)
        {
            nFound = i;
            m_nSelectedDevice = i;
        }
    }
    __Post(WM_IM_MODE_DEVICE_LIST);
    if (nFound >= 0)
    {
        DUMP_MSG(L"GETDEVICEINFO : (HasLostDeviceName)before Post WM_IM_MODE_DEVICE_SELECT (%d)\n", m_nSelectedDevice);
        __Post(WM_IM_MODE_DEVICE_SELECT);
    }
    else
    {
        DUMP_MSG(L"GETDEVICEINFO : before Post WM_IM_MODE_DEVICE_LOST (%d)\n", m_nSelectedDevice);
        __Post(WM_IM_MODE_DEVICE_LOST);
        if (m_nSelectedDevice != -1)
        {
            DUMP_MSG(L"GETDEVICEINFO : before Post WM_IM_MODE_DEVICE_SELECT (%d)\n", m_nSelectedDevice);
            __Post(WM_IM_MODE_DEVICE_SELECT);
        }
    }
    return 0;
}

// The copy is made before the lock is released, so callers can walk it while the reader thread
// replaces the list.
std::vector<CString> CVideoEffectClient::GetDeviceNames() const
{
    CDeviceLockScope lock;
    return m_vecDeviceNames;
}

int CVideoEffectClient::GetSelectedDevice() const
{
    CDeviceLockScope lock;
    return m_nSelectedDevice;
}

// Stores the index unchecked; the caller passes a valid list index or -1.
void CVideoEffectClient::SetSelectedDevice(int nIndex)
{
    CDeviceLockScope lock;
    m_nSelectedDevice = nIndex;
}

CString CVideoEffectClient::GetBuiltInDeviceName() const
{
    CDeviceLockScope lock;
    return m_strBuiltInDeviceName;
}

CString CVideoEffectClient::GetBuiltInDisplayName() const
{
    CDeviceLockScope lock;
    return m_strBuiltInDisplayName;
}

CString CVideoEffectClient::GetLostDeviceName() const
{
    CDeviceLockScope lock;
    return m_strLostDeviceName;
}
