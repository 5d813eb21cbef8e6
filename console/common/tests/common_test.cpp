// The small shared units: string lists, the version rule, the remote-control library binding
// against stand-in libraries, and the optional style switch.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

#include "StringListEx.h"
#include "StringListHelper.h"
#include "VNCUIDef.h"
#include "VclStyleEx.h"
#include "WinSysVer.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "ui/TesselVclStyle.h"
#include "ui/ThemeStyle.h"

namespace {

// The house-style unit runs before these units in every module.
class StyleUnitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { TesselVclStyleUnit::Initialize(); }
  void TearDown() override { TesselVclStyleUnit::Finalize(); }
};
// AddGlobalTestEnvironment takes ownership of the object, so nothing here deletes it. The variable
// exists so that the registration runs during static initialisation, before the tests are started.
[[maybe_unused]] ::testing::Environment* const gStyleUnit =
    ::testing::AddGlobalTestEnvironment(new StyleUnitEnvironment);

// The folder of the running executable. The tests append file and folder names to it directly, so
// it has to end with a backslash.
std::wstring ProgramFolder() { return base::ExtractFilePath(base::ModuleFileName(nullptr)); }

// Counts living instances in an int of the test: the constructor adds one, the destructor takes
// one away. That lets a test tell a freed object from one handed over. The counter must outlive
// the instances.
struct Tracked : TListObject {
  explicit Tracked(int* alive) : alive_(alive) { ++*alive_; }
  ~Tracked() override { --*alive_; }
  int* alive_;
};

}  // namespace

// With strict delimiting "a b,c" is two items, "a b" and "c"; splitting at blanks as well would
// make three. Login replies need this, because an error message may contain blanks.
TEST(StringsHelper, StrictDelimitingKeepsBlanksInsideItems) {
  auto list = TStringsHelper::Create();
  list->SetDelimitedText(L"result=false,err=密码 错误");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ((*list)[1], L"err=密码 错误");
  // The name is found without regard to case: RESULT finds the item "result=false".
  EXPECT_EQ(list->Values(L"RESULT"), L"false");
  list->SetDelimitedText(L"a b,c");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ((*list)[0], L"a b");
}

TEST(StringListEx, DeleteFreesRemoveHandsTheObjectBack) {
  int alive = 0;
  {
    TStringListEx list;
    list.AddObject(L"a", std::make_unique<Tracked>(&alive));
    list.AddObject(L"b", std::make_unique<Tracked>(&alive));
    list.AddObject(L"c", std::make_unique<Tracked>(&alive));
    ASSERT_EQ(alive, 3);
    list.Delete(0);
    EXPECT_EQ(alive, 2);
    // Remove takes "b" out of the list but its object lives on in kept, so the count stays at 2
    // until kept is reset.
    auto kept = list.Remove(0);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], L"c");
    kept.reset();
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);  // destruction clears
}

TEST(StringListEx, FreeNotifyIsCalledInsteadOfFreeingAndAFailingHandlerStillRemovesTheItem) {
  int alive = 0;
  std::vector<std::unique_ptr<TListObject>> pool;  // where the handler keeps what it is given
  std::vector<std::wstring> seen;
  {
    TStringListEx list;
    // The object arrives by value, so the handler owns it and dropping it would free it. The item
    // is still in the list during the call, which is why its text can be read by index.
    list.OnFreeNotify = [&](TStringListEx& l, int index, std::unique_ptr<TListObject> object) {
      seen.push_back(l[index]);
      if (l[index] == L"bad") {
        // The object goes into the pool before the throw; otherwise unwinding would free it and
        // the final count would be 2 instead of 3.
        pool.push_back(std::move(object));
        throw std::runtime_error("handler failed");
      }
      // The handler also runs for "none", which was added without an object, so the pointer may be
      // null here.
      if (object) pool.push_back(std::move(object));
    };
    list.AddObject(L"a", std::make_unique<Tracked>(&alive));
    list.Add(L"none");
    list.AddObject(L"bad", std::make_unique<Tracked>(&alive));
    list.AddObject(L"d", std::make_unique<Tracked>(&alive));
    list.Delete(0);
    EXPECT_EQ(alive, 3) << "Delete freed an object the handler took";
    EXPECT_EQ(list.Count(), 3);
    // Clear hands over "d", "bad" and "none" in that order. The exception thrown for "bad" must
    // not leave Clear or stop it from reaching "none".
    list.Clear();  // last first
    EXPECT_EQ(list.Count(), 0);
  }
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"a", L"d", L"bad", L"none"}));
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(pool.size(), 3u);
  pool.clear();
  EXPECT_EQ(alive, 0);
}

TEST(WindowsVersion, RealNumbersAreAskedForOnlyBehindTheCappedAnswer) {
  struct Case {
    unsigned major, minor;
    bool rtlOk;
    unsigned rtlMajor, rtlMinor;
    unsigned wantMajor, wantMinor;
  } cases[] = {
      {6, 2, true, 10, 0, 10, 0},                              // capped answer: the real one wins
      {6, 2, false, 0, 0, 6, 2},                               // the real one could not be read
      {6, 1, true, 10, 0, 6, 1},                               // Windows 7 is not capped
      {5, 2, true, 10, 0, 5, 2},  {10, 0, true, 6, 2, 10, 0},  // a declared program gets the truth at once
  };
  for (const auto& c : cases) {
    const auto v = WinSysVer::ResolveVersion(c.major, c.minor, c.rtlOk, c.rtlMajor, c.rtlMinor);
    EXPECT_EQ(v.major, c.wantMajor) << c.major << "." << c.minor;
    EXPECT_EQ(v.minor, c.wantMinor) << c.major << "." << c.minor;
  }
  // The test cannot know which system it runs on, so it checks just that a version was determined
  // and that IsWin10 agrees with it.
  EXPECT_TRUE(WinSysVer::WindowsVersion().determined);
  EXPECT_EQ(WinSysVer::IsWin10(), WinSysVer::WindowsVersion().major == 10);
}

TEST(RemoteLib, BindsACompleteLibraryAndCallsTheDialogOnlyWhenPresent) {
  EXPECT_FALSE(VNCUIDef::LoadRemoteLib(ProgramFolder() + L"no_such_folder"));
  EXPECT_FALSE(VNCUIDef::TryQueryVncInfoAndShowDlg().has_value());

  ASSERT_TRUE(VNCUIDef::LoadRemoteLib(ProgramFolder() + L"common_vnc_full"));
  // 42 is what QueryVncInfoAndShowDlg of the test library returns, so this value proves that the
  // call reached the library.
  EXPECT_EQ(VNCUIDef::TryQueryVncInfoAndShowDlg(), 42);
  EXPECT_NE(VNCUIDef::Routines().ConnectToCode, nullptr);

  // Complete without the optional entry points: loaded, and the dialog call is skipped.
  ASSERT_TRUE(VNCUIDef::LoadRemoteLib(ProgramFolder() + L"common_vnc_nodlg"));
  EXPECT_TRUE(VNCUIDef::Loaded());
  EXPECT_FALSE(VNCUIDef::TryQueryVncInfoAndShowDlg().has_value());

  // A library is still loaded at this point. The failed load must not leave the earlier one in
  // use, so Loaded is false afterwards.
  EXPECT_FALSE(VNCUIDef::LoadRemoteLib(ProgramFolder() + L"common_vnc_broken"));
  EXPECT_FALSE(VNCUIDef::Loaded());
  // Freeing with nothing loaded has to be harmless, and it leaves the routine pointers null.
  VNCUIDef::FreeRemoteLib();
  EXPECT_EQ(VNCUIDef::Routines().StartupUIEngine, nullptr);
}

// The style is on by default: a missing file, section or number counts as enabled, and of these
// cases just Enabled=0 turns it off.
TEST(OptionalStyle, SettingsSwitch) {
  const std::wstring dir = ProgramFolder() + L"common_style_settings\\";
  base::ForceDirectories(dir);
  const std::wstring file = dir + L"ConsoleOptions.ini";
  struct Case {
    const char* content;  // nullptr: no file
    bool enabled;
  } cases[] = {
      {nullptr, true},
      {"[UIStyle]\r\nEnabled=0\r\n", false},
      {"[UIStyle]\r\nEnabled=1\r\n", true},
      {"[Other]\r\nX=1\r\n", true},
      {"[UIStyle]\r\nEnabled=abc\r\n", true},
  };
  for (const auto& c : cases) {
    // Each case starts without the file, so no case reads what the one before it wrote.
    DeleteFileW(file.c_str());
    // Binary mode keeps the line ends as written. The temporary stream closes at the end of the
    // statement, so the content is in the file before GetEnabled reads it.
    if (c.content) std::ofstream(base::WideToAnsi(file), std::ios::binary) << c.content;
    EXPECT_EQ(TTesselStyle::GetEnabled(file), c.enabled) << (c.content ? c.content : "(no file)");
  }
  DeleteFileW(file.c_str());
}

TEST(OptionalStyle, TheLibrarysStyleBecomesActiveUntilFinal) {
  // The applied style is state of the whole process, so this test needs to run before anything
  // else has applied one.
  ASSERT_FALSE(TTesselStyle::Applied());
  ASSERT_TRUE(TTesselStyle::StyleInit(ProgramFolder() + L"common_style\\dstyle.dll"));
  EXPECT_TRUE(TTesselStyle::Applied());
  // The test library sets this colour itself on a copy of the house style, so seeing it shows that
  // the active style came from the library.
  EXPECT_EQ(ui::ActiveStyle().WindowColor, RGB(1, 2, 3));
  // Once per process: a second call answers the first result without loading again.
  EXPECT_TRUE(TTesselStyle::StyleInit(L"Z:\\nowhere\\dstyle.dll"));
  TTesselStyle::StyleFinal();
  EXPECT_FALSE(TTesselStyle::Applied());
  EXPECT_EQ(ui::ActiveStyle().WindowColor, ui::HouseStyle().WindowColor);
}
