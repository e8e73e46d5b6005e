// Closes the message boxes a process shows and keeps their texts, so that a
// test can drive a handler that shows one without a person clicking OK.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CMessageBoxWatcher
{
public:
    explicit CMessageBoxWatcher(DWORD processId = ::GetCurrentProcessId());
    ~CMessageBoxWatcher();
    CMessageBoxWatcher(const CMessageBoxWatcher&) = delete;
    CMessageBoxWatcher& operator=(const CMessageBoxWatcher&) = delete;
    std::vector<std::wstring> Texts() const;

private:
    DWORD m_dwProcessId;
    volatile LONG m_bStop;
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_texts;
    std::thread m_thread;
};
