// Reference time (100 ns units) helpers.
#pragma once

#include <windows.h>
#include <strmif.h>

const LONGLONG MILLISECONDS = 1000;
const LONGLONG NANOSECONDS = 1000000000;
// 10,000,000 per second, hence 10,000 per millisecond in the conversions below.
const LONGLONG UNITS = NANOSECONDS / 100;   // Reference time units per second.

// The product is 64-bit: 300,000 ms gives 3,000,000,000 units, which would not fit in a LONG.
#define MILLISECONDS_TO_100NS_UNITS(lMs) Int32x32To64((lMs), (UNITS / MILLISECONDS))

class CRefTime
{
public:
    REFERENCE_TIME m_time;

    CRefTime() : m_time(0) {}
    // The argument's type picks the unit: CRefTime(5L) is 5 ms (50,000 units), while CRefTime(5LL)
    // is 5 units.
    CRefTime(LONG msecs) : m_time(MILLISECONDS_TO_100NS_UNITS(msecs)) {}
    CRefTime(REFERENCE_TIME rt) : m_time(rt) {}

    operator REFERENCE_TIME() const { return m_time; }

    CRefTime& operator=(const CRefTime& rt) { m_time = rt.m_time; return *this; }
    // Takes units even for a LONG: t = 5L stores 5 units, whereas t += 5L converts through the
    // constructor and adds 5 ms.
    CRefTime& operator=(LONGLONG ll) { m_time = ll; return *this; }
    CRefTime& operator+=(const CRefTime& rt) { m_time += rt.m_time; return *this; }
    CRefTime& operator-=(const CRefTime& rt) { m_time -= rt.m_time; return *this; }

    LONG Millisecs() const { return static_cast<LONG>(m_time / (UNITS / MILLISECONDS)); }
    LONGLONG GetUnits() const { return m_time; }
};

const LONGLONG MAX_TIME = 0x7FFFFFFFFFFFFFFFLL;

// Converts between reference time and milliseconds, rounding towards zero.
inline LONG ConvertToMilliseconds(REFERENCE_TIME rt) { return static_cast<LONG>(rt / (UNITS / MILLISECONDS)); }
inline REFERENCE_TIME ConvertFromMilliseconds(LONG ms) { return MILLISECONDS_TO_100NS_UNITS(ms); }
