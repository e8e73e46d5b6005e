// A reference clock for test graphs, in place of Wine's system clock. Wine 8's clock can lose
// the wake-up that ends its advise thread when its last reference goes while that thread is
// between its stop check and its sleep (for instance right after a renderer's last Unadvise at
// Stop); the release then waits for the thread forever and the test hangs. This clock keeps its
// requests under one lock and wakes its thread through an event, so a stop is never missed.
#pragma once

#include <windows.h>
#include <strmif.h>

namespace TestSupport
{

// A new clock with one reference (NULL when out of memory): the performance counter in 100-ns
// units, with one-shot and periodic advises.
IReferenceClock* CreateTestClock();

// Makes a new test clock the graph's clock (and that of every filter in it at this moment);
// call it once the filters are in, before the graph first pauses or runs.
HRESULT UseTestClock(IUnknown* graph);

} // namespace TestSupport
