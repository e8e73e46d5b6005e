// The shared-memory server of one filter instance: the instance suffix, the three channels, the
// rendezvous file and the command, snapshot-image and output-frame threads.
#pragma once
#include <windows.h>

#include <memory>

#include "Veilcast/CommandDispatcher.h"
#include "Veilcast/SharedChannel.h"
#include "Veilcast/Shared/ChannelProtocol.h"

// The three channels while the server runs. Threads hold it until they end, so a thread that
// outlives the stop's wait never touches a closed channel.
class CChannelSet
{
public:
    CChannelSet();
    ~CChannelSet();

    CChannelSet(const CChannelSet&) = delete;
    CChannelSet& operator=(const CChannelSet&) = delete;

    // Makes channel 1 (filter view read-only) and channels 2 and 3 (filter view writable).
    HRESULT Create(const ChannelNames& names);

    CSharedChannel* Channel(int number) const;   // 1, 2 or 3; NULL otherwise or when not made

    // One channel-2 message under its mutex, then its event. The record must end below the image
    // block. FALSE when the mutex was not had within timeoutMs (the message is dropped).
    BOOL PostMessageRecord(DWORD code, const void* payload, DWORD size, DWORD timeoutMs);
    // WCS_MSG_DEVICE_INFO with at most five devices (what fits below the image block).
    BOOL PostDeviceList(const CaptureDeviceRecord* devices, int count, int selectedIndex, DWORD timeoutMs);

    // Starts an image in the block at 0x2000 of channel 2 or 3: status 0 first, then the header
    // (stride width x 4, byte count stride x height). Returns where the pixels go, or NULL when
    // the image does not fit the view (the block is then left as it was).
    BYTE* BeginImage(int channel, uint32_t code, int32_t width, int32_t height, uint32_t formatB,
                     uint32_t formatC, int64_t frameTime);
    // Replaces the frame time of an image begun but not yet committed (a renderer that gives the
    // time with the pixels).
    void SetImageFrameTime(int channel, int64_t frameTime);
    // Marks the block complete.
    void CommitImage(int channel, uint32_t readyStatus);

    volatile LONG* StopFlag() { return &m_nStop; }
    HANDLE StopEvent() const { return m_hStopEvent; }
    BOOL IsStopping() const { return m_nStop != 0; }
    void SignalStop();

private:
    CSharedChannel* m_pChannel[3];
    volatile LONG m_nStop;
    HANDLE m_hStopEvent;
};

// What the image threads call, one turn at a time. Implemented by the filter.
class IChannelPublisher
{
public:
    // Every 200 ms: may write the snapshot image into channel 2.
    virtual void PublishSnapshotImage(CChannelSet& channels) = 0;
    // Every OutputFrameInterval() ms: may write the output frame into channel 3.
    virtual void PublishOutputFrame(CChannelSet& channels) = 0;
    virtual DWORD OutputFrameInterval() = 0;

protected:
    ~IChannelPublisher() {}
};

struct ChannelServerSetup
{
    LPCWSTR filterFolder;        // with a trailing backslash
    LPCWSTR hostExeName;         // without folder and extension
    const CaptureDeviceRecord* devices;
    int deviceCount;
    int selectedIndex;
};

class CChannelServer
{
public:
    // Each thread is waited for this long at the stop.
    static const DWORD kJoinTimeoutMs = 5000;
    static const DWORD kSnapshotImagePeriodMs = 200;

    CChannelServer();
    // Stops the server and deletes the suffix file.
    ~CChannelServer();

    CChannelServer(const CChannelServer&) = delete;
    CChannelServer& operator=(const CChannelServer&) = delete;

    // Reserves the suffix, makes the channels, writes the rendezvous file and starts the threads.
    // A channel that cannot be made fails the start and nothing runs. A rendezvous file that
    // cannot be written is reported by the result while the channels and threads still run.
    // Only the first call does anything. dispatcher serves channel 1 (NULL: no command thread);
    // publisher feeds the image threads (NULL: no image threads).
    HRESULT Start(const ChannelServerSetup& setup, std::shared_ptr<CCommandDispatcher> dispatcher,
                  IChannelPublisher* publisher);
    // Sets the stop flag and event, waits for each thread (5000 ms), closes the channels and
    // deletes the rendezvous file. S_FALSE before any start, S_OK after (also a second time).
    HRESULT Stop();

    BOOL IsStarted() const { return m_bStarted; }
    BOOL IsRunning() const { return m_pChannels != nullptr; }
    LPCWSTR InstanceSuffix() const { return m_szInstanceSuffix; }
    LPCWSTR SuffixFile() const { return m_szSuffixFile; }
    LPCWSTR ChannelInfoPath() const { return m_szChannelInfoPath; }
    const ChannelNames& Names() const { return m_names; }

    // Channel-2 messages while running; FALSE when stopped or the mutex was not had in time.
    BOOL PostMessageRecord(DWORD code, const void* payload, DWORD size, DWORD timeoutMs);
    BOOL PostDeviceList(const CaptureDeviceRecord* devices, int count, int selectedIndex, DWORD timeoutMs);
    // The running channel set (empty when stopped), for callers that publish images themselves.
    std::shared_ptr<CChannelSet> Channels() const;

    // Threads still running after the last stop's waits ran out.
    int LingeringThreads() const { return m_nLingering; }
    // Waits up to timeoutMs more for the threads the stop left running; TRUE when none is left.
    BOOL WaitForLingeringThreads(DWORD timeoutMs);

private:
    static DWORD WINAPI __ThreadProc(LPVOID arg);
    HANDLE __StartThread(int kind, IChannelPublisher* publisher);

    BOOL m_bStarted;
    CRITICAL_SECTION m_cs;   // guards m_pChannels between the owner and message posters
    std::shared_ptr<CChannelSet> m_pChannels;
    std::shared_ptr<CCommandDispatcher> m_pDispatcher;
    HANDLE m_hThread[3];     // command, snapshot image, output frame
    HANDLE m_hLingering[3];  // threads that outlived the stop's waits
    int m_nLingering;
    ChannelNames m_names;
    WCHAR m_szInstanceSuffix[MAX_PATH];
    WCHAR m_szSuffixFile[MAX_PATH];
    WCHAR m_szChannelInfoPath[MAX_PATH];
};
