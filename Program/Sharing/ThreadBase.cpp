/*
 * Runs an object's Run on its own thread and keeps the handle until Wait or the destructor closes
 * it.
 */
#include "Program/Sharing/ThreadBase.h"

CThreadBase::~CThreadBase()
{
    // Closing the handle does not end the thread, so Wait must come first while Run still uses the
    // object.
    if (m_hThread)
        CloseHandle(m_hThread);
}

bool CThreadBase::Start()
{
    if (m_hThread)
        return false;
    DWORD id = 0;
    // Suspended, so that Run finds both fields set.
    HANDLE h = CreateThread(NULL, 0, &CThreadBase::__ThreadProc, this, CREATE_SUSPENDED, &id);
    if (!h)
        return false;
    m_hThread = h;
    m_dwThreadId = id;
    ResumeThread(h);
    return true;
}

DWORD CThreadBase::Wait()
{
    if (!m_hThread)
        return 0;
    WaitForSingleObject(m_hThread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(m_hThread, &code);
    CloseHandle(m_hThread);
    m_hThread = NULL;
    return code;
}

DWORD WINAPI CThreadBase::__ThreadProc(LPVOID param)
{
    return static_cast<CThreadBase*>(param)->Run();
}
