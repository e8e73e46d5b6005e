// The client's requests waiting for the writer thread: a heap by priority number (1 before 2),
// first come first served between requests of the same number.
#pragma once

#include <stddef.h>

#include <vector>

class CWebCameraRequest;

class CRequestEntry
{
public:
    CRequestEntry() : m_pRequest(NULL), m_nPriority(0), m_uSequence(0) {}
    // Takes ownership of pRequest.
    CRequestEntry(CWebCameraRequest* pRequest, int nPriority, unsigned long uSequence = 0)
        : m_pRequest(pRequest), m_nPriority(nPriority), m_uSequence(uSequence) {}
    CRequestEntry(const CRequestEntry& other);
    CRequestEntry& operator=(const CRequestEntry& other);
    // Moving hands the request over without a clone.
    CRequestEntry(CRequestEntry&& other) noexcept;
    CRequestEntry& operator=(CRequestEntry&& other) noexcept;
    ~CRequestEntry();

    // Replaces the request (owned from now on).
    void Reset(CWebCameraRequest* pRequest, int nPriority);
    CWebCameraRequest* GetRequest() const { return m_pRequest; }
    int GetPriority() const { return m_nPriority; }
    // Comes out of the queue before other.
    bool GoesBefore(const CRequestEntry& other) const;

private:
    CWebCameraRequest* m_pRequest;
    int m_nPriority;
    unsigned long m_uSequence;
};

class CRequestQueue
{
public:
    CRequestQueue() : m_uNextSequence(0) {}
    void Push(CWebCameraRequest* pRequest, int nPriority);
    // A copy of the top request (the caller deletes it), removed from the queue; NULL when empty.
    CWebCameraRequest* Pop();
    bool IsEmpty() const { return m_entries.empty(); }
    size_t GetSize() const { return m_entries.size(); }

private:
    std::vector<CRequestEntry> m_entries;
    unsigned long m_uNextSequence;
};
