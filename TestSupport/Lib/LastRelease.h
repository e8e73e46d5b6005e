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

} // namespace TestSupport
