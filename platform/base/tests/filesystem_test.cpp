/*
 * Runs the directory and file checks against a real tree under the temporary folder, removed
 * before and after.
 */
#include "base/FileSystem.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(ForceDirectories, CreatesMissingParentsButNotOverAFile) {
  // The process id keeps test runs going on at the same time apart.
  const fs::path root = fs::temp_directory_path() / ("fsys_" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(root);
  EXPECT_TRUE(base::ForceDirectories((root / "a" / "b" / "c").wstring() + L"\\"));
  EXPECT_TRUE(base::DirectoryExists((root / "a" / "b" / "c").wstring()));
  EXPECT_TRUE(base::ForceDirectories((root / "a").wstring()));  // already there

  // The temporary stream closes at the end of this statement, so the file exists for the checks
  // below.
  std::ofstream(root / "file").put('x');
  EXPECT_FALSE(base::ForceDirectories((root / "file").wstring()));
  // A file in the middle of the path blocks creation just as one at its end does.
  EXPECT_FALSE(base::ForceDirectories((root / "file" / "sub").wstring()));
  EXPECT_TRUE(base::FileExists((root / "file").wstring()));
  EXPECT_FALSE(base::FileExists((root / "a").wstring()));
  fs::remove_all(root);
}
