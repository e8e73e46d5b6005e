// A thread owned by an object: Start runs the object's Run on a new thread.
#pragma once

#include <windows.h>

class CThreadBase
{
public:
    CThreadBase() : m_hThread(NULL), m_dwThreadId(0) {}
    virtual ~CThreadBase();
    virtual DWORD Run() = 0;

    // Creates the thread suspended, keeps handle and id, resumes it.
    bool Start();
    // Waits for the thread, reads its exit code, closes the handle.
    DWORD Wait();
    HANDLE GetHandle() const { return m_hThread; }
    DWORD GetThreadId() const { return m_dwThreadId; }

    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

protected:
    HANDLE m_hThread;
    DWORD m_dwThreadId;

private:
    static DWORD WINAPI __ThreadProc(LPVOID param);
};
