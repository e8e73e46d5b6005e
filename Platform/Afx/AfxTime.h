// A point in time in whole seconds, in the manner of the class library's CTime.
#pragma once

#include <windows.h>

#include <time.h>

class CTime
{
public:
    CTime() : m_time(0) {}
    explicit CTime(__time64_t t) : m_time(t) {}
    // From a file time (UTC, 100-ns units since 1601); times before 1970 give 0.
    explicit CTime(const FILETIME& ft)
    {
        ULONGLONG v = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
        const ULONGLONG kEpoch = 116444736000000000ULL;
        m_time = v > kEpoch ? (__time64_t)((v - kEpoch) / 10000000ULL) : 0;
    }

    __time64_t GetTime() const { return m_time; }
    bool operator==(const CTime& o) const { return m_time == o.m_time; }
    bool operator!=(const CTime& o) const { return m_time != o.m_time; }
    bool operator<(const CTime& o) const { return m_time < o.m_time; }
    bool operator>(const CTime& o) const { return m_time > o.m_time; }

private:
    __time64_t m_time;
};
