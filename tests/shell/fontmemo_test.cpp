// The default font's memo: what a start reads back is what a run wrote,
// and a memo that names nothing usable is read as no memo.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "shell/FontMemo.h"

namespace {

class FontMemo : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vc_fontmemo_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    memo_ = folder_ + "/DefaultFont";
    font_ = folder_ + "/face.ttf";
    std::ofstream(font_) << "not read here";
  }
  void TearDown() override {
    unlink(memo_.c_str());
    unlink((memo_ + ".new").c_str());
    unlink(font_.c_str());
    rmdir((folder_ + "/sub").c_str());
    rmdir(folder_.c_str());
  }
  void WriteRaw(const std::string &text) { std::ofstream(memo_) << text; }

  std::string folder_, memo_, font_;
};

TEST_F(FontMemo, WhatIsWrittenIsReadBackAndReplaced) {
  EXPECT_EQ(Qv_ReadFontMemo(memo_.c_str()), "");  // no memo yet
  ASSERT_TRUE(Qv_WriteFontMemo(memo_.c_str(), font_));
  EXPECT_EQ(Qv_ReadFontMemo(memo_.c_str()), font_);
  const std::string other = folder_ + "/other.ttf";
  std::ofstream(other) << "x";
  ASSERT_TRUE(Qv_WriteFontMemo(memo_.c_str(), other));
  EXPECT_EQ(Qv_ReadFontMemo(memo_.c_str()), other);
  EXPECT_NE(access((memo_ + ".new").c_str(), F_OK), 0);  // nothing half-written is left
  unlink(other.c_str());
  // The font went away: the memo is not taken.
  EXPECT_EQ(Qv_ReadFontMemo(memo_.c_str()), "");
}

TEST_F(FontMemo, AMemoNamingNothingUsableIsNoMemo) {
  ASSERT_EQ(mkdir((folder_ + "/sub").c_str(), 0700), 0);
  const std::string cases[] = {"", "face.ttf", folder_ + "/sub", folder_ + "/missing.ttf", "/dev/null",
                               std::string(5000, '/')};
  for (const std::string &named : cases) {
    WriteRaw(named + "\n");
    EXPECT_EQ(Qv_ReadFontMemo(memo_.c_str()), "") << named;
  }
  EXPECT_EQ(Qv_ReadFontMemo(nullptr), "");
  EXPECT_FALSE(Qv_WriteFontMemo((folder_ + "/no/such/folder/memo").c_str(), font_));
  EXPECT_FALSE(Qv_WriteFontMemo(memo_.c_str(), ""));
}

}  // namespace
