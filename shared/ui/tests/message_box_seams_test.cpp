#include <gtest/gtest.h>

#include "ui/TesselMessageBox.h"
#include "ui/TestSeams.h"

// A page's questions go through the house box; a test answers them without a window of its own.
TEST(TesselMessageBoxSeams, ATestAnswersTheBoxByCaptionOrKindAndSeesItsText) {
  ui::TestSeams seams;
  seams.Answer(L"提示", IDYES);
  seams.Answer(L"TMessageForm", IDRETRY);
  EXPECT_EQ(TesselMessageBox(nullptr, L"要删除这个游戏吗？", L"提示", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(TesselMessageBox(nullptr, L"连接服务器失败！", L"错误提示", MB_RETRYCANCEL), IDRETRY);
  // Unanswered: the cancel key's answer, No for a question without Cancel.
  EXPECT_EQ(TesselMessageBox(nullptr, L"继续吗？", L"提示", MB_YESNO), IDNO);
  ASSERT_EQ(seams.Shown().size(), 3u);
  EXPECT_EQ(seams.Shown()[0].kind, L"TMessageForm");
  EXPECT_NE(seams.Shown()[0].text.find(L"要删除这个游戏吗？"), std::wstring::npos);
  EXPECT_EQ(seams.Shown()[1].caption, L"错误提示");
  EXPECT_FALSE(seams.Shown()[2].answered);
}
