// The main program's end of a virtual camera's three shared-memory channels: opens the objects
// named in the rendezvous file and runs a writer thread (requests to channel 1) and a reader
// thread (messages of channel 2).
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxSync.h"
#include "Veilcast/Shared/ChannelProtocol.h"

class IShareMemoryClient;

class CShareMemoryCommunicator
{
public:
    // Opens the channels and starts the reader and writer threads, also when Open failed.
    CShareMemoryCommunicator(const ChannelNames& names, IShareMemoryClient* pClient);
    ~CShareMemoryCommunicator();

    CShareMemoryCommunicator(const CShareMemoryCommunicator&) = delete;
    CShareMemoryCommunicator& operator=(const CShareMemoryCommunicator&) = delete;

    BOOL Open(const ChannelNames& names);
    // Writes the client's synchronous request on the calling thread once the queued requests
    // were written, and waits until the filter has taken it; kSyncReplyMs in all at most.
    void SendSync();
    // With bWait, gives the queue up to 1000 ms to empty; then tells both threads to end.
    void Stop(BOOL bWait);
    // Drains up to 1000 ms, ends and joins both threads, releases every object.
    void Close();
    void CloseHandles();

    const BYTE* GetReadView() const { return m_pReadView; }
    const BYTE* GetOutputFrameView() const { return m_pOutputFrameView; }
    BOOL IsOpen() const { return m_bOpen; }

    // How long SendSync waits for the filter to take its record.
    static const DWORD kSyncReplyMs = 1000;

private:
    static DWORD WINAPI __ReaderThread(LPVOID p);
    static DWORD WINAPI __WriterThread(LPVOID p);
    void __ReaderLoop();
    void __WriterLoop();
    void __Drain();
    void __SetStop();
    BOOL __Stopped() const { return *(volatile const LONG*)&m_lStop != 0; }
    // Waits for h or the quit event; TRUE when h was signalled (or abandoned, see *pAbandoned).
    BOOL __WaitOrQuit(HANDLE h, DWORD dwTimeout, BOOL* pAbandoned = NULL);
    void __JoinThread(HANDLE& hThread);

    IShareMemoryClient* m_pClient;
    LONG m_lStop;
    DWORD m_dwReaderPause;
    HANDLE m_hReaderThread;
    HANDLE m_hWriterThread;
    HANDLE m_hWriteMutex;
    HANDLE m_hWriteMapping;
    HANDLE m_hWriteEvent;
    BYTE* m_pWriteView;
    HANDLE m_hReadMutex;
    HANDLE m_hReadMapping;
    HANDLE m_hReadEvent;
    BYTE* m_pReadView;
    HANDLE m_hProcessMsgEvent;
    HANDLE m_hOutputFrameMutex;
    HANDLE m_hOutputFrameMapping;
    HANDLE m_hOutputFrameEvent;
    BYTE* m_pOutputFrameView;
    // Set with the stop flag: wakes the threads out of their waits on the filter.
    HANDLE m_hQuitEvent;
    // One writer of channel 1 at a time in this process, from the write until the filter took it.
    CCriticalSection m_csChannelOne;
    BOOL m_bOpen;
};
