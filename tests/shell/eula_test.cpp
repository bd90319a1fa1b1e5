// The end-user agreement: its window answered with Return, Escape and the
// close box, the marker it leaves, and the cases that show no window.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "shell/EULA.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/dialog_testutil.h"

namespace {

enum class Answer { Return, Escape, Close };

class EULATest : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    text = shelltest::ConfigHome() + "/EULA.txt";
    marker = shelltest::ConfigHome() + "/Agreed";
    std::ofstream(text) << "Terms.\nMore terms.\n";
    std::remove(marker.c_str());
  }
  void TearDown() override {
    std::remove(marker.c_str());
    std::remove(text.c_str());
    ProgramFixture::TearDown();
  }

  // Shows the agreement here while another thread answers its window.
  ULONG ShowAndAnswer(Answer answer, LONG *shownWidth = nullptr) {
    Forbid();
    Window *before = IntuitionBase->ActiveWindow;
    Permit();
    std::atomic<bool> done{false};
    std::thread helper([&] {
      Window *w = dialogtest::NewActiveWindow(before, &done, 5000);
      if (!w) return;
      if (shownWidth) {
        Forbid();
        *shownWidth = w->Width;
        Permit();
      }
      if (answer == Answer::Close) {
        Qv_InjectCloseRequest(w);
      } else {
        const ULONG key = answer == Answer::Return ? XK_Return : XK_Escape;
        const ULONG character = answer == Answer::Return ? 13 : 27;
        Qv_InjectKey(w, key, character, TRUE, 0);
        Qv_InjectKey(w, key, 0, FALSE, 0);
      }
      Qv_SyncWindow(w);
    });
    const ULONG result = Qv__ShowEULA(text.c_str(), marker.c_str(), screen);
    done = true;
    helper.join();
    return result;
  }

  std::string text, marker;
};

TEST_F(EULATest, AnsweredByTheKeysAndTheCloseBox) {
  struct Case {
    Answer answer;
    ULONG expected;
  };
  const Case cases[] = {{Answer::Escape, 0}, {Answer::Close, 0}, {Answer::Return, 1}};
  for (const Case &c : cases) {
    EXPECT_EQ(ShowAndAnswer(c.answer), c.expected) << int(c.answer);
    EXPECT_EQ(Qv_DoesFileExist(marker.c_str()) != 0, c.expected == 1) << int(c.answer);
  }
  // The marker holds the three letters and a zero byte.
  std::ifstream in(marker, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), std::string("Yes\0", 4));
}

TEST_F(EULATest, AMarkerAnswersAtOnceAndAMissingTextRefuses) {
  // No text and no marker: no window, refused.
  EXPECT_EQ(Qv__ShowEULA("/nonexistent/EULA.txt", marker.c_str(), screen), 0u);
  std::ofstream(text, std::ios::trunc).close();  // empty
  EXPECT_EQ(Qv__ShowEULA(text.c_str(), marker.c_str(), screen), 0u);
  // With the marker the text is not even read.
  ASSERT_TRUE(Qv__WriteEULAMarker(marker.c_str()));
  EXPECT_EQ(Qv__ShowEULA("/nonexistent/EULA.txt", marker.c_str(), screen), 1u);
}

TEST_F(EULATest, TheWindowShowsTheTextsLinesWhole) {
  const std::string line = "Please read this agreement before you use the program. By choosing";
  std::ofstream(text, std::ios::trunc) << "Short.\n" << line << "\nEnd.\n";
  LONG width = 0;
  EXPECT_EQ(ShowAndAnswer(Answer::Escape, &width), 0u);
  const LONG lineWidth = Qv_FontTextLength(Qv_DefaultFont(), line.c_str(), ULONG(line.size()));
  ASSERT_GT(lineWidth, 300);
  EXPECT_GT(width, lineWidth);
}

TEST(EULAWindow, WidthFitsTheTextAndTheScreen) {
  struct Case {
    LONG lineWidth, screenWidth, width;
  };
  // The line plus 64 beside it, at least 360 + 64; at most the screen less
  // 100 on either side.
  const Case cases[] = {{420, 1024, 484}, {100, 1024, 424}, {900, 1024, 824}, {420, -1, 484}};
  for (const Case &c : cases)
    EXPECT_EQ(Qv__EULAWindowWidth(c.lineWidth, c.screenWidth), c.width) << c.lineWidth << " on " << c.screenWidth;
}

TEST(EULAWindow, HeightFollowsTheScreen) {
  struct Case {
    LONG screenHeight, height;
  };
  const Case cases[] = {{450, 300}, {51, 0}, {1080, 772}, {-1, 300}};
  for (const Case &c : cases) EXPECT_EQ(Qv__EULAWindowHeight(c.screenHeight), c.height) << c.screenHeight;
}

}  // namespace
