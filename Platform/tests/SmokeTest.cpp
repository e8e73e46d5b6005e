/*
 * Checks that Windows calls work and that WCHAR holds 16-bit units.
 */
#include <gtest/gtest.h>
#include <windows.h>

TEST(Toolchain, RunsUnderWineWithWideText)
{
    WCHAR buf[64];
    ASSERT_GT(GetWindowsDirectoryW(buf, 64), 0u);
    EXPECT_EQ(sizeof(WCHAR), 2u);
}
