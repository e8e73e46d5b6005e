// What the upload tests share: a recording observer, a scripted clock, test
// files and the body the server must have received, built independently.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Platform/Com/CritSec.h"
#include "Program/Sharing/UploadClock.h"
#include "Program/Sharing/UploadObserver.h"
#include "TestSupport/HttpServer/LoopbackHttpServer.h"

struct ProgressReport
{
    std::wstring path;
    DWORD v[7];  // file sent, file size, file ticks left, all sent, all total, all ticks left, rate
};

// Records every notification with the thread it came on; cancels from the
// n-th cancel query on (0: never).
class CRecordingObserver : public CUploadObserverBase
{
public:
    explicit CRecordingObserver(int cancelAtQuery = 0) : m_nCancelAt(cancelAtQuery) {}

    void OnConnected(LPCWSTR text) override { Note(L"connected", text); }
    void OnSendingRequest() override { Note(L"sending"); }
    void OnRequestSent(DWORD) override { Note(L"sent"); }
    void OnResponseReceived(DWORD) override { Note(L"received"); }
    void OnFileBegin(LPCWSTR path) override { Note(L"begin", path); }
    void OnProgress(LPCWSTR path, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g) override
    {
        CAutoLock lock(&m_cs);
        ProgressReport r = {path, {a, b, c, d, e, f, g}};
        m_progress.push_back(r);
        m_events.push_back(L"progress");
        m_threads.push_back(GetCurrentThreadId());
    }
    void OnFileEnd(LPCWSTR path, HRESULT hr) override
    {
        Note(L"end", path);
        CAutoLock lock(&m_cs);
        m_fileEnds.push_back(hr);
    }
    bool IsCancelled() override
    {
        CAutoLock lock(&m_cs);
        m_cancelThreads.push_back(GetCurrentThreadId());
        return m_nCancelAt > 0 && (int)m_cancelThreads.size() >= m_nCancelAt;
    }
    void OnComplete(HRESULT hr) override
    {
        Note(L"complete");
        CAutoLock lock(&m_cs);
        m_hrComplete = hr;
    }

    void Note(LPCWSTR what, LPCWSTR text = NULL)
    {
        CAutoLock lock(&m_cs);
        m_events.push_back(text ? std::wstring(what) + L":" + text : std::wstring(what));
        m_threads.push_back(GetCurrentThreadId());
    }
    bool Saw(LPCWSTR what) const
    {
        for (const std::wstring& e : m_events)
            if (e.compare(0, wcslen(what), what) == 0)
                return true;
        return false;
    }

    CCritSec m_cs;
    int m_nCancelAt;
    std::vector<std::wstring> m_events;
    std::vector<DWORD> m_threads;
    std::vector<ProgressReport> m_progress;
    std::vector<HRESULT> m_fileEnds;
    std::vector<DWORD> m_cancelThreads;
    HRESULT m_hrComplete = S_FALSE;
};

// Time passes only in pauses and in writes, which take the scripted times.
class CScriptedClock : public IUploadClock
{
public:
    explicit CScriptedClock(std::vector<DWORD> writeMs = {}) : m_now(0), m_writes(writeMs), m_next(0) {}
    DWORD Now() override { return m_now; }
    void Pause(DWORD ms) override { m_now += ms; }
    DWORD TimeWrite(const std::function<BOOL()>& write, BOOL* pbOk) override
    {
        *pbOk = write();
        DWORD ms = m_next < m_writes.size() ? m_writes[m_next++] : 0;
        m_now += ms;
        return ms;
    }
    DWORD m_now;
    std::vector<DWORD> m_writes;
    size_t m_next;
};

// Bytes that differ from position to position, so a misplaced chunk shows.
inline std::string PatternBytes(size_t size, unsigned seed)
{
    std::string out(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1103515245u + 12345u;
        out[i] = (char)(x >> 16);
    }
    return out;
}

// The boundary of a request, from its Content-Type header.
inline std::string BoundaryOf(const CHttpRecord& record)
{
    std::string type = record.Header("Content-Type");
    size_t at = type.find("boundary=");
    return at == std::string::npos ? std::string() : type.substr(at + 9);
}

struct ExpectedFile
{
    std::string contentType;
    std::string bytes;
};

inline std::string ExpectedBody(const std::string& boundary, const std::string& atom, const std::vector<ExpectedFile>& files)
{
    std::string body = "--" + boundary + "\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n" + atom + "\r\n";
    for (const ExpectedFile& f : files)
        body += "--" + boundary + "\r\nContent-Type: " + f.contentType + "\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                f.bytes + "\r\n";
    return body + "--" + boundary + "--";
}
