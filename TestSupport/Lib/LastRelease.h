// The end of a COM object a test made: the test lets go of its last reference, and that Release
// must return 0; any other count is a reference the object, or something it was handed to, kept.
// Release a graph the object sits in first (CGrabberGraph::Close), then the test's other
// interfaces on it, and this last.
//
//   EXPECT_TRUE(TestSupport::ReleaseLast(filter, "the virtual camera filter"));
#pragma once

#include <gtest/gtest.h>

#include "Platform/Com/ComPtr.h"

namespace TestSupport
{

template <class T>
::testing::AssertionResult ReleaseLast(T*& object, const char* what)
{
    T* held = object;
    object = NULL;
    if (held == NULL)
        return ::testing::AssertionFailure() << what << ": the test held no reference to release";
    ULONG left = held->Release();
    if (left == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " leaked: " << left
                                         << " reference(s) still held after the test's last Release";
}

template <class T>
::testing::AssertionResult ReleaseLast(CComPtr<T>& object, const char* what)
{
    T* held = object.Detach();
    return ReleaseLast(held, what);
}

// Checks the last Release of object when its scope ends, however the test leaves it (a failed
// ASSERT, a return or a continue); a pointer already released or never filled is passed over.
// Declare it right after the pointer, so that what is made later goes first.
template <class T>
class CReleaseLastAtExit
{
public:
    CReleaseLastAtExit(CComPtr<T>& object, const char* what) : m_object(object), m_what(what) {}
    ~CReleaseLastAtExit()
    {
        if (m_object != NULL) {
            EXPECT_TRUE(ReleaseLast(m_object, m_what));
        }
    }
    CReleaseLastAtExit(const CReleaseLastAtExit&) = delete;
    CReleaseLastAtExit& operator=(const CReleaseLastAtExit&) = delete;

private:
    CComPtr<T>& m_object;
    const char* m_what;
};

} // namespace TestSupport
