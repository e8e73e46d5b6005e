/*
 * Builds a client and a communicator from the rendezvous file, then passes requests out and images
 * in. Until __ParseIniFileInfo has created both objects, SendRequest and SendSyncRequest do
 * nothing and the two image readers return E_FAIL. Ordinary requests wait in the client's queue,
 * while a synchronous one is stored in the client and then sent by the communicator. Images are
 * checked in the shared view and reach the frame window as pointers into that view, not as copies.
 */
#include "Program/Channel/VideoEffect.h"

#include "Program/Channel/ChannelMessages.h"
#include "Program/Channel/ChannelText.h"
#include "Program/Channel/ShareMemoryCommunicator.h"
#include "Program/Channel/VideoEffectClient.h"
#include "Program/Channel/VideoEffectRequests.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"

namespace
{

// Reads exactly cb bytes.
BOOL ReadExact(HANDLE hFile, void* pBuffer, DWORD cb)
{
    DWORD dwRead = 0;
    // ReadFile also succeeds at the end of the file with fewer bytes, so the count is compared to
    // catch a truncated file.
    return ReadFile(hFile, pBuffer, cb, &dwRead, NULL) && dwRead == cb;
}


// Closes the handle on every return path of __ParseIniFileInfo; copying is deleted because two
// owners would close the same handle twice.
class CFileHandle
{
public:
    explicit CFileHandle(HANDLE h) : m_h(h) {}
    ~CFileHandle()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

}  // namespace

CVideoEffect::CVideoEffect() : m_hFrame(NULL), m_pClient(NULL), m_pCommunicator(NULL)
{
}

CVideoEffect::~CVideoEffect()
{
    Uninitialize();
}

BOOL CVideoEffect::Initialize(LPCWSTR pszInfoPath, HWND hFrame)
{
    m_hFrame = hFrame;
    if (pszInfoPath == NULL || GetFileAttributesW(pszInfoPath) == INVALID_FILE_ATTRIBUTES)
    {
        DUMP_MSG(L"Path:%s doesn't exist\n", pszInfoPath != NULL ? pszInfoPath : L"");
        return FALSE;
    }
    if (!__ParseIniFileInfo(pszInfoPath, hFrame))
        return FALSE;
    DUMP_MSG(L"CVideoEffect::Initialize : before SendRequest(E_RE_ENUM_CAPTURE_DEVICE)\n");
    SendRequest(E_RE_ENUM_CAPTURE_DEVICE, NULL);
    UINT cx = 0, cy = 0;
    if (!GetCustomizeAvatarSize(&cx, &cy))
    {
        // A local array will do: the request copies these 8 bytes before SendRequest returns.
        const UINT size[2] = { cx, cy };
        SendRequest(E_SET_SPEEDUP_AVATAR_SIZE, size);
        const BYTE enable = 1;
        SendRequest(E_ENABLE_SPEEDUP_AVATAR, &enable);
    }
    return TRUE;
}

// The communicator goes first because it was given m_pClient and may use it until it is closed.
// Both pointers end up NULL, so a repeated call does nothing.
void CVideoEffect::__Release()
{
    if (m_pCommunicator != NULL)
    {
        m_pCommunicator->Close();
        delete m_pCommunicator;
        m_pCommunicator = NULL;
    }
    delete m_pClient;
    m_pClient = NULL;
}

// File order: header, channel names, then for header words of at least 1 a pair {count, selected
// index}, count fixed-size names that are skipped, and count device records.
BOOL CVideoEffect::__ParseIniFileInfo(LPCWSTR pszInfoPath, HWND hFrame)
{
    DUMP_MSG(L"Ini file path:%s\n", pszInfoPath);
    CFileHandle file(CreateFileW(pszInfoPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return FALSE;
    ChannelInfoHeader header;
    ChannelNames names;
    if (!ReadExact(file.Get(), &header, sizeof(header)) || !ReadExact(file.Get(), &names, sizeof(names)))
        return FALSE;
    // Released only after header and names were read, so a file that fails earlier leaves the
    // existing client and channels in place.
    __Release();
    m_pClient = new CVideoEffectClient(hFrame);
    m_pCommunicator = new CShareMemoryCommunicator(names, m_pClient);
    if (header.word1 >= 1 && header.word2 >= 1)
    {
        int32_t pair[2] = { 0, -1 };
        if (!ReadExact(file.Get(), pair, sizeof(pair)))
            return FALSE;
        const int32_t nCount = pair[0] > 0 ? pair[0] : 0;
        LARGE_INTEGER skip;
        // Widened before multiplying, so a large count cannot overflow 32 bits.
        skip.QuadPart = (LONGLONG)nCount * WCS_INFO_DEVICE_NAME_BYTES;
        // Seeking past the end of the file succeeds; the first ReadExact then fails and ends the
        // loop, whatever the count says.
        if (SetFilePointerEx(file.Get(), skip, NULL, FILE_CURRENT))
        {
            for (int32_t i = 0; i < nCount; ++i)
            {
                CaptureDeviceRecord record;
                if (!ReadExact(file.Get(), &record, sizeof(record)))
                    break;
                CString strName = ChannelFieldText(record.friendlyName);
                m_pClient->AddDeviceName(strName, ChannelFieldText(record.devicePath));
                DUMP_MSG(L"CVideoEffect::__ParseIniFileInfo() : AddDeviceName(%s)\n", strName.GetString());
            }
        }
        // Only an index of the list read counts as a selection.
        int nListed = (int)m_pClient->GetDeviceNames().size();
        // With count 2 and selected index 1, but only one readable record, nListed is 1 and the
        // selection becomes -1.
        m_pClient->SetSelectedDevice(pair[1] >= 0 && pair[1] < nListed ? pair[1] : -1);
        DUMP_MSG(L"CVideoEffect::__ParseIniFileInfo() : nDefaultSelectItem(%d)\n", (int)pair[1]);
    }
    return TRUE;
}

void CVideoEffect::SendRequest(int nRequest, const void* pData)
{
    if (m_pClient != NULL && m_pCommunicator != NULL)
        m_pClient->SendRequest(nRequest, pData);
}

void CVideoEffect::SendSyncRequest(int nRequest, const void* pData)
{
    if (m_pClient != NULL && m_pCommunicator != NULL && m_pClient->PrepareSyncRequest(nRequest, pData))
        m_pCommunicator->SendSync();
}

// Accepts the image block only if its status and code are the expected ones, then checks the
// geometry. A 640 x 480 image needs a stride of at least 2560, which makes 1228800 bytes; the
// product is taken in 64 bits so that it cannot wrap.
HRESULT CVideoEffect::__SendImage(const BYTE* pView, uint32_t uStatus, uint32_t uCode, UINT uMsg)
{
    if (pView == NULL)
        return E_FAIL;
    const WcsImageBlockHeader* pHeader = reinterpret_cast<const WcsImageBlockHeader*>(pView + WCS_IMAGE_BLOCK_OFFSET);
    if (pHeader->status != uStatus || pHeader->code != uCode)
        return E_FAIL;
    // The handler reads stride x height pixel bytes: they must lie inside the section.
    if (!WcsImageFits(pHeader->width, pHeader->height) || pHeader->stride < pHeader->width * 4 ||
        (uint64_t)(uint32_t)pHeader->stride * (uint32_t)pHeader->height > WCS_MAX_IMAGE_BYTES)
        return E_FAIL;
    if (m_hFrame == NULL || !IsWindow(m_hFrame))
        return E_FAIL;
    // Sent, not posted: both parameters point into the shared view, and the call returns only
    // after the handler is done with them. LPARAM points at the header's width field, not at the
    // header's start.
    SendMessageW(m_hFrame, uMsg, (WPARAM)(pView + WCS_IMAGE_PIXELS_OFFSET),
                 (LPARAM)(pView + WCS_IMAGE_BLOCK_OFFSET + offsetof(WcsImageBlockHeader, width)));
    return S_OK;
}

HRESULT CVideoEffect::ReadSnapshotImage()
{
    if (m_pCommunicator == NULL)
        return E_FAIL;
    return __SendImage(m_pCommunicator->GetReadView(), WCS_SNAPSHOT_READY, WCS_MSG_SNAPSHOT_IMAGE, WM_SNAPSHOT_IMAGE);
}

HRESULT CVideoEffect::ReadOutputFrame()
{
    if (m_pCommunicator == NULL)
        return E_FAIL;
    return __SendImage(m_pCommunicator->GetOutputFrameView(), WCS_FRAME_READY, WCS_MSG_OUTPUT_FRAME, WM_OUTPUT_FRAME);
}

// Leaves both objects allocated, so GetClient and GetCommunicator keep returning them until
// Uninitialize.
void CVideoEffect::Stop()
{
    if (m_pCommunicator != NULL)
        m_pCommunicator->Stop(TRUE);
}

void CVideoEffect::Uninitialize()
{
    __Release();
}
