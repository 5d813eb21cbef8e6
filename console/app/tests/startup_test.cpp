// Start-up: the server-machine test, the instance mutex, and ServerConsole.exe itself when
// started a second time and when its login is cancelled.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <cstdio>

#include "ConsoleStartup.h"
#include "ConsoleTestSupport.h"
#include "TestSupport.h"

using console_test::BinDir;

namespace {

// Stands in for an install folder: a directory under the temp path with a Manager subfolder.
// RemoveDirectoryW removes only empty directories, so the destructor deletes the two program files
// first, then the subfolder, then the root.
class TempDir {
 public:
  TempDir() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static int n = 0;
    // The process id keeps parallel test runs apart and the counter keeps objects within one run
    // apart: the first object in process 4321 gets a folder ending in ks_install_4321_1.
    path_ = std::wstring(temp) + L"ks_install_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++n);
    CreateDirectoryW(path_.c_str(), nullptr);
    CreateDirectoryW((path_ + L"\\Manager").c_str(), nullptr);
  }
  ~TempDir() {
    DeleteFileW((path_ + L"\\Manager\\Manager.exe").c_str());
    DeleteFileW((path_ + L"\\Manager\\MerrowVirtualDisk.exe").c_str());
    RemoveDirectoryW((path_ + L"\\Manager").c_str());
    RemoveDirectoryW(path_.c_str());
  }
  void Touch(const wchar_t* name) const {
    if (FILE* f = _wfopen((path_ + L"\\Manager\\" + name).c_str(), L"wb")) fclose(f);
  }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

constexpr const wchar_t* kTestKey = L"Software\\KsConsoleTest\\velora";

// Deletes the key before anything else, so no value from an earlier case survives; a null pointer
// stops there and leaves the key absent. The delete may find nothing, which is why its result is
// not checked.
void WriteInstallDir(const std::wstring* value) {
  RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey);
  if (!value) return;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminator: the three-blank value is stored as (3 + 1) *
  // 2 = 8 bytes.
  RegSetValueExW(key, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                 static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace

TEST(ServerMachine, RefusesOnlyWhenTheRegistryNamesAFolderWithBothPrograms) {
  TempDir dir;
  enum Value { NoKey, Blanks, Missing, Folder, FolderPadded };
  struct Case {
    const char* name;
    Value value;
    bool manager;
    bool disk;
    bool expected;
  };
  // The first three rows have both programs on disk, so a false answer there can come only from
  // the registry value. The next three name the right folder and vary the files instead.
  const Case cases[] = {
      {"no key", NoKey, true, true, false},
      {"blank value", Blanks, true, true, false},
      {"folder missing", Missing, true, true, false},
      {"neither program", Folder, false, false, false},
      {"manager only", Folder, true, false, false},
      {"disk only", Folder, false, true, false},
      {"both programs", Folder, true, true, true},
      {"both, value padded with blanks", FolderPadded, true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All cases share one folder, so both files go before each case. Otherwise "disk only" would
    // still find the Manager.exe left by "manager only".
    DeleteFileW((dir.Path() + L"\\Manager\\Manager.exe").c_str());
    DeleteFileW((dir.Path() + L"\\Manager\\MerrowVirtualDisk.exe").c_str());
    if (k.manager) dir.Touch(L"Manager.exe");
    if (k.disk) dir.Touch(L"MerrowVirtualDisk.exe");
    std::wstring value;
    switch (k.value) {
      case NoKey: break;
      case Blanks: value = L"   "; break;
      case Missing: value = dir.Path() + L"\\gone"; break;
      case Folder: value = dir.Path(); break;
      // Adds two leading blanks, a trailing backslash and a trailing blank; the expected answer is
      // still true, so the lookup has to cope with all of them.
      case FolderPadded: value = L"  " + dir.Path() + L"\\ "; break;
    }
    WriteInstallDir(k.value == NoKey ? nullptr : &value);
    EXPECT_EQ(IsOnVeloraServer(HKEY_CURRENT_USER, kTestKey), k.expected);
  }
  RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey);
}

TEST(InstanceMutex, FirstHolderThenAlreadyExistsAndEveryoneMayOnlyWait) {
  const std::wstring name = L"~KsConsoleTest@" + std::to_wstring(GetCurrentProcessId());
  // Starts at the opposite of the expected value, so the check below proves that the call wrote
  // it.
  bool exists = true;
  HANDLE first = nullptr;
  ASSERT_TRUE(CreateMutexWithDALC(name, exists, first));
  EXPECT_FALSE(exists);
  HANDLE second = nullptr;
  // The second call reports false for a name already taken but still hands out a handle, which
  // this test has to close as well.
  EXPECT_FALSE(CreateMutexWithDALC(name, exists, second));
  EXPECT_TRUE(exists);
  EXPECT_NE(second, nullptr);

  // The access list is present (not null) and gives everyone waiting but no say over security.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  // The returned dacl points into the memory of sd, so sd may be freed only after the loop has
  // finished with the entries.
  ASSERT_EQ(GetSecurityInfo(first, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
            ERROR_SUCCESS);
  ASSERT_NE(dacl, nullptr);
  bool everyoneFound = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    // Only an allow entry has the layout of the cast below, in which SidStart is the first part of
    // the SID stored inside the entry.
    if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    if (EqualSid(everyone, &allowed->SidStart)) {
      everyoneFound = true;
      // SYNCHRONIZE is the right to wait on the mutex. The rights refused next would let a holder
      // change the access list or the owner.
      EXPECT_TRUE(allowed->Mask & SYNCHRONIZE);
      EXPECT_FALSE(allowed->Mask & (WRITE_DAC | WRITE_OWNER | GENERIC_ALL | GENERIC_WRITE));
    }
    FreeSid(everyone);
  }
  EXPECT_TRUE(everyoneFound);
  LocalFree(sd);
  CloseHandle(second);
  CloseHandle(first);
}

namespace {

// Owns one child process. The destructor ends a child that is still running, so a failed assertion
// does not leave a console behind that would disturb the next test.
struct Process {
  PROCESS_INFORMATION pi{};
  bool Start(const std::wstring& exe) {
    STARTUPINFOW si{sizeof(si)};
    // CreateProcessW may write into the command line, so it gets a buffer of its own; the quotes
    // keep a path with spaces together as one argument.
    std::wstring cmd = L"\"" + exe + L"\"";
    return CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, BinDir().c_str(), &si, &pi) !=
           0;
  }
  // Waits for the end while this thread keeps handling its messages (the broadcast needs that).
  bool WaitExit(DWORD ms, DWORD& code) {
    const DWORD until = GetTickCount() + ms;
    while (GetTickCount() < until) {
      // Returns when the process ends, when a message arrives, or after 100 ms, so the deadline is
      // looked at again even if nothing happens.
      const DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 100, QS_ALLINPUT);
      if (r == WAIT_OBJECT_0) return GetExitCodeProcess(pi.hProcess, &code) != 0;
      ui::testing::Pump();
    }
    return false;
  }
  ~Process() {
    if (pi.hProcess) {
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 99);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
};

// A top-level window of the process with the caption (any window of it for an empty caption).
HWND WindowOf(DWORD pid, const std::wstring& caption) {
  struct Search {
    DWORD pid;
    const std::wstring* caption;
    HWND found;
  } s{pid, &caption, nullptr};
  // The callback has room for one pointer, so the search terms and the result travel together in
  // s. Returning FALSE ends the enumeration at the first match; without a match, found stays null.
  EnumWindows(
      [](HWND h, LPARAM lp) WINAPI -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == s->pid && (s->caption->empty() || console_test::WindowText(h) == *s->caption)) {
          s->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// A top-level window of this test that counts the wake messages it gets.
class WakeListener {
 public:
  WakeListener() {
    // Registering the same string gives the same message number in every process of the session,
    // which lets this window recognise what the other process broadcasts.
    message_ = RegisterWindowMessageW(kWakeMessageName);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KsWakeListener";
    RegisterClassW(&wc);
    // The window is never shown but has to be a real top-level one, because broadcasts do not
    // reach message-only windows.
    hwnd_ = CreateWindowExW(0, L"KsWakeListener", L"wake listener", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~WakeListener() {
    // Clears the pointer first, so messages sent during destruction no longer touch this object.
    // The class can be unregistered only once its window is gone.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    UnregisterClassW(L"KsWakeListener", GetModuleHandleW(nullptr));
  }
  int count = 0;

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) noexcept {
    auto* self = reinterpret_cast<WakeListener*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && m == self->message_) ++self->count;
    return DefWindowProcW(h, m, w, l);
  }
  UINT message_ = 0;
  HWND hwnd_ = nullptr;
};

}  // namespace

// The test takes the instance mutex itself and so plays the running console; the started program
// should find it taken, broadcast the wake message and leave.
TEST(ConsoleProcess, SecondStartWakesTheRunningConsoleAndExitsZero) {
  bool exists = false;
  HANDLE held = nullptr;
  ASSERT_TRUE(CreateMutexWithDALC(kInstanceMutexName, exists, held)) << "another console runs on this machine";
  WakeListener listener;
  Process second;
  ASSERT_TRUE(second.Start(BinDir() + L"ServerConsole.exe"));
  DWORD code = 1234;
  ASSERT_TRUE(second.WaitExit(60000, code));
  EXPECT_EQ(code, 0u);
  // WaitExit returns as soon as the process has ended, without another pump, so a wake message may
  // still be waiting in the queue.
  ui::testing::Pump();
  EXPECT_EQ(listener.count, 1);
  EXPECT_EQ(WindowOf(second.pi.dwProcessId, L""), nullptr);
  // The mutex disappears with its last handle, which leaves the name free for the console that the
  // next test starts.
  CloseHandle(held);
}

TEST(ConsoleProcess, CancellingTheLoginExitsZeroWithNoWindowLeft) {
  Process console;
  ASSERT_TRUE(console.Start(BinDir() + L"ServerConsole.exe"));
  HWND login = nullptr;
  ASSERT_TRUE(ui::testing::PumpUntil(
      [&] {
        login = WindowOf(console.pi.dwProcessId, L"Velora资源管理助手 - 登录");
        return login && IsWindowVisible(login);
      },
      60000));
  // The main window exists but stays hidden during the login.
  HWND main = WindowOf(console.pi.dwProcessId, L"Velora服务控制台");
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(IsWindowVisible(main));
  HWND cancel = console_test::FindChildByText(login, L"取消");
  ASSERT_NE(cancel, nullptr);
  // Posted rather than sent, so this thread does not wait on the other process while the click
  // closes the login.
  PostMessageW(cancel, BM_CLICK, 0, 0);
  DWORD code = 1234;
  ASSERT_TRUE(console.WaitExit(30000, code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(WindowOf(console.pi.dwProcessId, L""), nullptr);
}
