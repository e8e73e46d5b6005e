/*
 * Keeps requests in a binary heap inside a vector, smallest priority number at the front and equal
 * numbers in order of arrival. Each entry owns its request: copying an entry clones the request,
 * moving it passes the pointer on, so the swaps in Push and Pop allocate nothing. The queue does
 * no locking of its own.
 */
#include "Program/Channel/RequestQueue.h"

#include <utility>

#include "Program/Channel/WebCameraRequest.h"

CRequestEntry::CRequestEntry(const CRequestEntry& other)
    : m_pRequest(other.m_pRequest != NULL ? other.m_pRequest->Clone() : NULL),
      m_nPriority(other.m_nPriority),
      m_uSequence(other.m_uSequence)
{
}

CRequestEntry& CRequestEntry::operator=(const CRequestEntry& other)
{
    if (this != &other)
    {
        // The clone is made before Reset deletes the old request.
        Reset(other.m_pRequest != NULL ? other.m_pRequest->Clone() : NULL, other.m_nPriority);
        m_uSequence = other.m_uSequence;
    }
    return *this;
}

CRequestEntry::CRequestEntry(CRequestEntry&& other) noexcept
    : m_pRequest(other.m_pRequest), m_nPriority(other.m_nPriority), m_uSequence(other.m_uSequence)
{
    // Leaves one owner; otherwise both destructors would delete the same request.
    other.m_pRequest = NULL;
}

CRequestEntry& CRequestEntry::operator=(CRequestEntry&& other) noexcept
{
    if (this != &other)
    {
        delete m_pRequest;
        m_pRequest = other.m_pRequest;
        m_nPriority = other.m_nPriority;
        m_uSequence = other.m_uSequence;
        other.m_pRequest = NULL;
    }
    return *this;
}

CRequestEntry::~CRequestEntry()
{
    delete m_pRequest;
}

void CRequestEntry::Reset(CWebCameraRequest* pRequest, int nPriority)
{
    if (pRequest != m_pRequest)
        delete m_pRequest;
    m_pRequest = pRequest;
    m_nPriority = nPriority;
}

bool CRequestEntry::GoesBefore(const CRequestEntry& other) const
{
    // For equal priorities, sequence 0xFFFFFFFF still goes before 0 after the wrap: the difference
    // is -1 as a 32-bit long.
    if (m_nPriority != other.m_nPriority)
        return m_nPriority < other.m_nPriority;
    // Sequence numbers wrap: compare by distance.
    return (long)(m_uSequence - other.m_uSequence) < 0;
}

void CRequestQueue::Push(CWebCameraRequest* pRequest, int nPriority)
{
    m_entries.push_back(CRequestEntry(pRequest, nPriority, m_uNextSequence++));
    size_t i = m_entries.size() - 1;
    while (i > 0)
    {
        // The entry in slot 4 is compared with slot 1, then slot 0, until its parent goes first.
        size_t parent = (i - 1) / 2;
        if (!m_entries[i].GoesBefore(m_entries[parent]))
            break;
        std::swap(m_entries[i], m_entries[parent]);
        i = parent;
    }
}

CWebCameraRequest* CRequestQueue::Pop()
{
    if (m_entries.empty())
        return NULL;
    // Push must have been given a request, not NULL, since Clone is called on it; the queued
    // original is deleted by pop_back below.
    CWebCameraRequest* pTop = m_entries.front().GetRequest()->Clone();
    std::swap(m_entries.front(), m_entries.back());
    m_entries.pop_back();
    size_t i = 0;
    const size_t n = m_entries.size();
    for (;;)
    {
        size_t best = i;
        size_t left = 2 * i + 1, right = left + 1;
        if (left < n && m_entries[left].GoesBefore(m_entries[best]))
            best = left;
        if (right < n && m_entries[right].GoesBefore(m_entries[best]))
            best = right;
        if (best == i)
            break;
        std::swap(m_entries[i], m_entries[best]);
        i = best;
    }
    return pTop;
}
