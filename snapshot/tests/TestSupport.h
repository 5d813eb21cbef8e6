/*
 * Gives tests a shared allocator, a temporary folder and small file helpers. WithAllocator
 * installs its root globally before the test body and takes it away afterwards, while
 * ScratchFolder clears its folder both when built and when destroyed. The file helpers raise no
 * test failure themselves, so callers must look at what they return.
 */
#pragma once
// Shared fixtures of the library's tests: a started allocator and a scratch folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Allocator.h"

namespace dth {

// The library-wide allocator, created for one test and checked for leaks at its end.
class WithAllocator : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = CreateAllocatorRoot();
    ASSERT_NE(root_, nullptr);
    SetGlobalAllocator(root_);
  }
  void TearDown() override {
    // Counted before DestroyAllocatorRoot, which waits for outstanding blocks, so a leak is
    // reported before that wait begins.
    const AllocatorStats s = RootStats(root_);
    EXPECT_EQ(s.poolBlocks + s.smallHeapBlocks + s.largeHeapBlocks + s.virtualBlocks, 0u) << "leaked blocks";
    SetGlobalAllocator(nullptr);
    DestroyAllocatorRoot(root_);
  }
  AllocatorRoot* root_ = nullptr;
};

// A fresh folder under the temp folder, removed with everything in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const wchar_t* tag) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes running side by side apart; two folders with one tag in
    // the same process share a path.
    path_ = std::wstring(temp) + L"dth_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    Remove(path_);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~ScratchFolder() { Remove(path_); }
  const std::wstring& path() const { return path_; }

  // folder must end in a backslash, since names are appended directly. Failed deletions are
  // ignored.
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring full = folder + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          // A junction or directory link is removed itself; going into it would delete the files
          // of its target.
          if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            RemoveDirectoryW(full.c_str());
          else
            Remove(full + L"\\");
        } else {
          // DeleteFileW refuses read-only files.
          SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(full.c_str());
        }
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryW(folder.c_str());
  }

 private:
  std::wstring path_;
};

// Sharing is wide open so that a file another handle still holds for writing can be read. A
// missing file and an empty one both give an empty string.
inline std::string ReadWholeFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string data;
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n) data.append(buffer, n);
  CloseHandle(h);
  return data;
}

inline bool WriteWholeFile(const std::wstring& path, const std::string& data) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool ok =
      data.empty() || (WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr) && n == data.size());
  CloseHandle(h);
  return ok;
}

inline bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace dth
