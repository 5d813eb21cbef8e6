/*
 * Runs the threshold dialog with scripted input and checks what it displays when it opens and what
 * it hands to its save callback when it closes. Each test goes through Open, which builds the
 * dialog over two lambdas in place of the service calls and returns what was seen in a DialogRun.
 * The answers have to be queued before Execute, because they supply the typing and the button
 * press while the dialog is up.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

#include "ui/TestSeams.h"
#include "untSet.h"

namespace {

constexpr const wchar_t* kCaption = L"温度警戒值设置";

// Follows the parameter order of the save callback, disk before board, in thousandths of a degree.
struct Saved {
  int32_t cpu, gpu, hdd, mbd;
  bool operator==(const Saved&) const = default;
};

struct DialogRun {
  // Stays empty when save was not called, which is how the cancel test sees that nothing was sent.
  std::optional<Saved> saved;
  int shownCpu = 0, shownGpu = 0, shownMbd = 0, shownHdd = 0;
  std::vector<ui::ShownModal> shown;
};

// Opens the dialog over a service whose read and save behave as given; the operator types the
// four texts (CPU, graphics, board, disk, as the rows are laid out) and presses `button`.
DialogRun Open(std::optional<TTemperatureSetRecord> stored, std::function<bool()> saveResult,
         std::array<const wchar_t*, 4> typed, int button) {
  DialogRun run;
  ui::TestSeams seams;
  seams.Answer(kCaption, [&](ui::Form& form) {
    auto& dialog = dynamic_cast<TFrm_Set&>(form);
    // Read before the SetText calls below, which would replace the values the dialog opened with.
    run.shownCpu = dialog.edtCpu.Value();
    run.shownGpu = dialog.edtGpu.Value();
    run.shownMbd = dialog.edtMbd.Value();
    run.shownHdd = dialog.edtHdd.Value();
    dialog.edtCpu.SetText(typed[0]);
    dialog.edtGpu.SetText(typed[1]);
    dialog.edtMbd.SetText(typed[2]);
    dialog.edtHdd.SetText(typed[3]);
  });
  seams.Answer(kCaption, button);
  seams.Answer(L"错误", ui::mrOk);
  TTemperatureSetRecord set;
  TFrm_Set dialog(set, {.read = [&](TTemperatureSetRecord& s) {
                          // With nothing stored the record is left alone and the read reports
                          // failure, so the dialog has to show its defaults.
                          if (stored) s = *stored;
                          return stored.has_value();
                        },
                        .save = [&](int32_t cpu, int32_t gpu, int32_t hdd, int32_t mbd) {
                          // Recorded before saveResult runs, so a save that throws still leaves
                          // its arguments behind.
                          run.saved = Saved{cpu, gpu, hdd, mbd};
                          return saveResult();
                        }});
  dialog.Execute();
  run.shown = seams.Shown();
  return run;
}

bool ShowedSaveError(const DialogRun& run) {
  for (const auto& m : run.shown)
    if (m.caption == L"错误" && m.text.find(L"保存配置失败") != std::wstring::npos) return true;
  return false;
}

TEST(ThresholdDialog, ShowsStoredThresholdsAndSavesInTheServiceOrder) {
  const DialogRun run = Open(TTemperatureSetRecord{81500, 86000, 56000, 71000}, [] { return true; },
                       {L"70", L"90", L"75", L"66"}, ui::mrOk);
  // 81500 is cut to 81 by integer division; the list's rounding would show 82.
  EXPECT_EQ(run.shownCpu, 81);
  EXPECT_EQ(run.shownGpu, 86);
  EXPECT_EQ(run.shownMbd, 71);
  EXPECT_EQ(run.shownHdd, 65);  // 56 lies below the edit's range
  ASSERT_TRUE(run.saved);
  // CPU, graphics, disk, board: the disk row is the last one on screen.
  EXPECT_EQ(*run.saved, (Saved{70000, 90000, 66000, 75000}));
  EXPECT_FALSE(ShowedSaveError(run));
}

TEST(ThresholdDialog, TypedValuesOutsideTheRangeAreCorrected) {
  const DialogRun run = Open(std::nullopt, [] { return true; }, {L"64", L"101", L"", L"100"}, ui::mrOk);
  EXPECT_EQ(run.shownCpu, 80);  // read failed: the defaults stay
  EXPECT_EQ(run.shownHdd, 80);
  ASSERT_TRUE(run.saved);
  // Typed as 64, 101, empty and 100, the rows become 65, 100, 65 and 100 degrees; in save order
  // the disk's 100000 comes before the board's 65000.
  EXPECT_EQ(*run.saved, (Saved{65000, 100000, 100000, 65000}));
}

TEST(ThresholdDialog, CancelSavesNothing) {
  const DialogRun run = Open(TTemperatureSetRecord{80000, 80000, 80000, 80000}, [] { return true; },
                       {L"90", L"90", L"90", L"90"}, ui::mrCancel);
  EXPECT_FALSE(run.saved);
  EXPECT_FALSE(ShowedSaveError(run));
}

TEST(ThresholdDialog, AFailedOrRaisingSaveIsReported) {
  // A save that returns false and one that throws must end in the same message, so the exception
  // may not escape Execute.
  for (auto result : std::vector<std::function<bool()>>{[] { return false; },
                                                        []() -> bool { throw std::runtime_error("lost"); }}) {
    const DialogRun run = Open(std::nullopt, result, {L"80", L"80", L"80", L"80"}, ui::mrOk);
    EXPECT_TRUE(run.saved);
    EXPECT_TRUE(ShowedSaveError(run));
  }
}

}  // namespace
