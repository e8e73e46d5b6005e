/*
 * Publishes three named shared-memory channels and serves them with up to three threads. Start
 * reserves a suffix, builds the object names from it, creates the channels, writes the rendezvous
 * file and starts the threads; Stop signals them, waits and drops its reference. The server, its
 * threads and its callers share one channel set through shared_ptr, so the channels close when the
 * last of them lets go. An image is written as BeginImage, pixels, CommitImage, with the status
 * word in the block telling a reader when it is complete.
 */
#include "Veilcast/ChannelServer.h"

#include <string.h>
#include <strsafe.h>

#include <vector>

#include "Veilcast/ChannelInfoFile.h"
#include "Veilcast/ImageFiles.h"

namespace {

enum ThreadKind { kCommandThread, kSnapshotImageThread, kOutputFrameThread };

// One is allocated for each thread, which deletes it at its end. The shared pointers keep the
// channels and the dispatcher alive for the thread; publisher is a plain pointer, so the object
// behind it must outlive the image threads.
struct ThreadArgs
{
    int kind;
    std::shared_ptr<CChannelSet> channels;
    std::shared_ptr<CCommandDispatcher> dispatcher;
    IChannelPublisher* publisher;
};

// Stores the word with one 32-bit write, so a reader in another process sees the old or the new
// value and no mix. The address must be aligned to four bytes.
inline void StoreWord(BYTE* at, uint32_t value)
{
    *reinterpret_cast<volatile uint32_t*>(at) = value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CChannelSet::CChannelSet() : m_nStop(0), m_hStopEvent(CreateEventW(NULL, TRUE, FALSE, NULL))
{
    m_pChannel[0] = m_pChannel[1] = m_pChannel[2] = NULL;
}

CChannelSet::~CChannelSet()
{
    for (int i = 0; i < 3; ++i) {
        if (m_pChannel[i] != NULL) {
            m_pChannel[i]->Close();
            delete m_pChannel[i];
            m_pChannel[i] = NULL;
        }
    }
    if (m_hStopEvent != NULL)
        CloseHandle(m_hStopEvent);
}

HRESULT CChannelSet::Create(const ChannelNames& n)
{
    if (m_hStopEvent == NULL)
        return E_OUTOFMEMORY;
    m_pChannel[0] = new CSharedChannel(n.wszWriteMutexName, n.wszWriteEventName, n.wszProcessMsgEventName,
                                       n.wszSharedWriteMemoryName, PAGE_READWRITE, FILE_MAP_READ, WCS_CHANNEL_SIZE);
    m_pChannel[1] = new CSharedChannel(n.wszReadMutexName, n.wszReadEventName, L"", n.wszSharedReadMemoryName,
                                       PAGE_READWRITE, FILE_MAP_WRITE, WCS_CHANNEL_SIZE);
    m_pChannel[2] = new CSharedChannel(n.wszOutputFrameReadMutexName, n.wszOutputFrameReadEventName, L"",
                                       n.wszOutputFrameSharedReadMemoryName, PAGE_READWRITE, FILE_MAP_WRITE,
                                       WCS_CHANNEL_SIZE);
    // After a failure the objects made so far stay in the array; the destructor closes them.
    for (int i = 0; i < 3; ++i) {
        if (!m_pChannel[i]->IsGood())
            return E_FAIL;
    }
    return S_OK;
}

CSharedChannel* CChannelSet::Channel(int number) const
{
    if (number < 1 || number > 3)
        return NULL;
    CSharedChannel* channel = m_pChannel[number - 1];
    return channel != NULL && channel->IsGood() ? channel : NULL;
}

void CChannelSet::SignalStop()
{
    // The flag goes first, so a thread woken by the event already finds IsStopping true. The event
    // is manual-reset: one SetEvent releases all waiting threads and later waits too.
    InterlockedExchange(&m_nStop, 1);
    if (m_hStopEvent != NULL)
        SetEvent(m_hStopEvent);
}

BOOL CChannelSet::PostMessageRecord(DWORD code, const void* payload, DWORD size, DWORD timeoutMs)
{
    CSharedChannel* channel = Channel(2);
    return channel != NULL && channel->PostRecord(code, payload, size, WCS_MESSAGE_LIMIT, timeoutMs);
}

BOOL CChannelSet::PostDeviceList(const CaptureDeviceRecord* devices, int count, int selectedIndex, DWORD timeoutMs)
{
    // A missing list or a negative count still posts a message, with no devices in it.
    if (devices == NULL || count < 0)
        count = 0;
    if (count > WCS_MAX_MESSAGE_DEVICES)
        count = WCS_MAX_MESSAGE_DEVICES;
    std::vector<BYTE> payload(sizeof(WcsMsgDeviceInfoHead) + (size_t)count * sizeof(CaptureDeviceRecord));
    WcsMsgDeviceInfoHead head = { count, WcsListedSelection(selectedIndex, count) };
    memcpy(payload.data(), &head, sizeof(head));
    if (count != 0)
        memcpy(payload.data() + sizeof(head), devices, (size_t)count * sizeof(CaptureDeviceRecord));
    return PostMessageRecord(WCS_MSG_DEVICE_INFO, payload.data(), (DWORD)payload.size(), timeoutMs);
}

BYTE* CChannelSet::BeginImage(int number, uint32_t code, int32_t width, int32_t height, uint32_t formatB,
                              uint32_t formatC, int64_t frameTime)
{
    if (number != 2 && number != 3)
        return NULL;
    CSharedChannel* channel = Channel(number);
    if (channel == NULL || !WcsImageFits(width, height))
        return NULL;
    BYTE* block = channel->pView + WCS_IMAGE_BLOCK_OFFSET;
    // The status goes to 0 before any other word changes, so a reader never pairs a ready status
    // with a header of another image.
    StoreWord(block + offsetof(WcsImageBlockHeader, status), 0);
    // Keeps the header and pixel writes from becoming visible ahead of the zero status.
    MemoryBarrier();
    WcsImageBlockHeader header;
    memset(&header, 0, sizeof(header));
    header.code = code;
    header.headerSize = WCS_IMAGE_HEADER_SIZE;
    header.formatB = formatB;
    header.formatC = formatC;
    header.width = width;
    header.height = height;
    // Four bytes a pixel: 640 x 480 gives a stride of 2560 and 2560 x 480 = 1228800 image bytes.
    header.stride = width * 4;
    header.frameTime = frameTime;
    header.imageBytes = (uint32_t)header.stride * (uint32_t)height;
    // Leaves out the first word, the status, which is written through StoreWord alone.
    memcpy(block + sizeof(uint32_t), reinterpret_cast<BYTE*>(&header) + sizeof(uint32_t),
           sizeof(header) - sizeof(uint32_t));
    return channel->pView + WCS_IMAGE_PIXELS_OFFSET;
}

void CChannelSet::SetImageFrameTime(int number, int64_t frameTime)
{
    // Channel 1 is refused because its view is mapped read-only and a write would fault.
    CSharedChannel* channel = (number == 2 || number == 3) ? Channel(number) : NULL;
    if (channel != NULL)
        memcpy(channel->pView + WCS_IMAGE_BLOCK_OFFSET + offsetof(WcsImageBlockHeader, frameTime), &frameTime,
               sizeof(frameTime));
}

void CChannelSet::CommitImage(int number, uint32_t readyStatus)
{
    CSharedChannel* channel = (number == 2 || number == 3) ? Channel(number) : NULL;
    if (channel == NULL)
        return;
    // Makes the header and the pixels visible before the ready status; otherwise a reader could
    // take a half-written image for a finished one.
    MemoryBarrier();
    StoreWord(channel->pView + WCS_IMAGE_BLOCK_OFFSET + offsetof(WcsImageBlockHeader, status), readyStatus);
}

// ---------------------------------------------------------------------------------------------

CChannelServer::CChannelServer() : m_bStarted(FALSE), m_nLingering(0)
{
    InitializeCriticalSection(&m_cs);
    m_hThread[0] = m_hThread[1] = m_hThread[2] = NULL;
    m_hLingering[0] = m_hLingering[1] = m_hLingering[2] = NULL;
    memset(&m_names, 0, sizeof(m_names));
    m_szInstanceSuffix[0] = m_szSuffixFile[0] = m_szChannelInfoPath[0] = L'\0';
}

CChannelServer::~CChannelServer()
{
    Stop();
    for (HANDLE& thread : m_hLingering) {
        if (thread != NULL)
            CloseHandle(thread);
        thread = NULL;
    }
    if (m_bStarted && m_szSuffixFile[0] != L'\0')
        DeleteFileW(m_szSuffixFile);
    DeleteCriticalSection(&m_cs);
}

HRESULT CChannelServer::Start(const ChannelServerSetup& setup, std::shared_ptr<CCommandDispatcher> dispatcher,
                              IChannelPublisher* publisher)
{
    if (m_bStarted)
        return S_FALSE;
    // Set before the steps that can fail, so a failed start is not tried again: the next call
    // returns S_FALSE.
    m_bStarted = TRUE;

    // The suffix is the title of a temp file kept for the server's life; without a temp folder
    // it stays empty and the names end with the hyphen.
    if (MakeTempFileName(WCS_SUFFIX_FILE_PREFIX, 0, m_szSuffixFile))
        GetFileTitleFromPath(m_szSuffixFile, m_szInstanceSuffix);
    else
        m_szSuffixFile[0] = m_szInstanceSuffix[0] = L'\0';
    if (!BuildChannelNames(m_szInstanceSuffix, &m_names))
        return E_FAIL;

    // Held locally until every channel exists, so that Channels() cannot hand out a partly made
    // set.
    std::shared_ptr<CChannelSet> channels = std::make_shared<CChannelSet>();
    HRESULT hr = channels->Create(m_names);
    if (FAILED(hr))
        return hr;

    // Stays E_FAIL when no temp name is to be had. The file is written after the channels, so a
    // client that finds it can open the objects it names.
    HRESULT written = E_FAIL;
    if (MakeTempFileName(WCS_INFO_FILE_PREFIX, 0, m_szChannelInfoPath))
        written = CChannelInfoFile::Write(m_szChannelInfoPath, setup.filterFolder, setup.hostExeName, m_names,
                                          setup.devices, setup.deviceCount, setup.selectedIndex);
    else
        m_szChannelInfoPath[0] = L'\0';

    EnterCriticalSection(&m_cs);
    m_pChannels = channels;
    LeaveCriticalSection(&m_cs);
    // Both members must be set before the first __StartThread, which copies them into the thread's
    // arguments.
    m_pDispatcher = dispatcher;
    if (dispatcher)
        m_hThread[0] = __StartThread(kCommandThread, NULL);
    if (publisher != NULL) {
        m_hThread[1] = __StartThread(kSnapshotImageThread, publisher);
        m_hThread[2] = __StartThread(kOutputFrameThread, publisher);
    }
    return written;
}

HANDLE CChannelServer::__StartThread(int kind, IChannelPublisher* publisher)
{
    ThreadArgs* args = new ThreadArgs;
    args->kind = kind;
    args->channels = m_pChannels;
    args->dispatcher = m_pDispatcher;
    args->publisher = publisher;
    HANDLE thread = CreateThread(NULL, 0, __ThreadProc, args, 0, NULL);
    // A started thread owns args; only when none was created are they deleted here.
    if (thread == NULL)
        delete args;
    return thread;
}

DWORD WINAPI CChannelServer::__ThreadProc(LPVOID arg)
{
    ThreadArgs* args = static_cast<ThreadArgs*>(arg);
    CChannelSet& channels = *args->channels;
    switch (args->kind) {
    case kCommandThread:
        if (CSharedChannel* channel = channels.Channel(1))
            args->dispatcher->Run(*channel, channels.StopEvent(), channels.StopFlag());
        break;
    case kSnapshotImageThread:
    case kOutputFrameThread:
        // Each turn starts one period after the one before: the time a turn spends waiting for
        // a frame is not added to the period.
        while (!channels.IsStopping()) {
            DWORD start = GetTickCount();
            if (args->kind == kSnapshotImageThread)
                args->publisher->PublishSnapshotImage(channels);
            else
                args->publisher->PublishOutputFrame(channels);
            if (channels.IsStopping())
                break;
            DWORD period = args->kind == kSnapshotImageThread ? kSnapshotImagePeriodMs
                                                              : args->publisher->OutputFrameInterval();
            // A publisher may answer 0; 100 ms then keeps the loop from running without a pause.
            if (period == 0)
                period = 100;
            // Tick counts are subtracted unsigned, which stays right when the counter wraps. With
            // a period of 200 and 50 ms spent the wait is 150 ms; with 260 spent it is 1 ms, and a
            // stop ends the wait early.
            DWORD spent = GetTickCount() - start;
            WaitForSingleObject(channels.StopEvent(), spent < period ? period - spent : 1);
        }
        break;
    }
    delete args;   // the last holder of the channel set closes the channels
    return 0;
}

HRESULT CChannelServer::Stop()
{
    if (!m_bStarted)
        return S_FALSE;
    std::shared_ptr<CChannelSet> channels;
    // Taking the set out of the member makes new posts fail at once, while a caller already
    // holding a reference can finish its post.
    EnterCriticalSection(&m_cs);
    channels.swap(m_pChannels);
    LeaveCriticalSection(&m_cs);
    if (channels)
        channels->SignalStop();
    // All threads have been signalled by now, so they wind down together. The waits run one after
    // another: three stuck threads cost up to 3 x 5000 = 15000 ms.
    for (int i = 0; i < 3; ++i) {
        if (m_hThread[i] == NULL)
            continue;
        if (WaitForSingleObject(m_hThread[i], kJoinTimeoutMs) != WAIT_OBJECT_0) {
            ++m_nLingering;
            // Kept so that an owner going away can wait for it further.
            if (m_hLingering[i] != NULL)
                CloseHandle(m_hLingering[i]);
            m_hLingering[i] = m_hThread[i];
        } else {
            CloseHandle(m_hThread[i]);
        }
        m_hThread[i] = NULL;
    }
    channels.reset();
    m_pDispatcher.reset();
    if (m_szChannelInfoPath[0] != L'\0' && CanonicalizeReadablePath(m_szChannelInfoPath))
        DeleteFileW(m_szChannelInfoPath);
    return S_OK;
}

BOOL CChannelServer::PostMessageRecord(DWORD code, const void* payload, DWORD size, DWORD timeoutMs)
{
    // The local reference keeps the channels open during the post even if Stop runs on another
    // thread.
    std::shared_ptr<CChannelSet> channels = Channels();
    return channels && channels->PostMessageRecord(code, payload, size, timeoutMs);
}

BOOL CChannelServer::PostDeviceList(const CaptureDeviceRecord* devices, int count, int selectedIndex,
                                    DWORD timeoutMs)
{
    std::shared_ptr<CChannelSet> channels = Channels();
    return channels && channels->PostDeviceList(devices, count, selectedIndex, timeoutMs);
}

std::shared_ptr<CChannelSet> CChannelServer::Channels() const
{
    // Copying a shared_ptr while Stop swaps it would be a data race, hence the lock; the cast is
    // needed because the method is const.
    EnterCriticalSection(const_cast<CRITICAL_SECTION*>(&m_cs));
    std::shared_ptr<CChannelSet> channels = m_pChannels;
    LeaveCriticalSection(const_cast<CRITICAL_SECTION*>(&m_cs));
    return channels;
}

BOOL CChannelServer::WaitForLingeringThreads(DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    BOOL none = TRUE;
    for (HANDLE& thread : m_hLingering) {
        if (thread == NULL)
            continue;
        // The time is shared by all threads: of 1000 ms, a first wait of 700 leaves 300 for the
        // next. Once it is used up, waits of 0 still collect threads that have ended.
        DWORD spent = GetTickCount() - start;
        if (WaitForSingleObject(thread, spent < timeoutMs ? timeoutMs - spent : 0) != WAIT_OBJECT_0) {
            none = FALSE;
            continue;
        }
        CloseHandle(thread);
        thread = NULL;
    }
    return none;
}
