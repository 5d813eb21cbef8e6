// The test environment must look like the suite's machines: 32-bit Windows, ANSI code page 936.
#include <windows.h>

#include <gtest/gtest.h>

TEST(Environment, Is32BitWindowsWithChineseCodePage) {
  EXPECT_EQ(sizeof(void*), 4u);
  EXPECT_EQ(GetACP(), 936u);
}
