// Message boxes and requesters: answers by Return, Escape and the close
// box on the headless window system, the standard-error fallback before a
// screen exists, what happens to the shown object, and opening documents
// with the desktop's opener without a shell.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Requester.h"
#include "Qv/Screen.h"
#include "Qv/Space.h"
#include "Qv/Window.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "support/dialog_testutil.h"

namespace {

TEST(MessageBoxFallback, BeforeTheScreenTheTextGoesToStandardError) {
  Qv_Init();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Qv_MessageBoxA("Serious Error", "No memory", Qv_MessageWarning), 1u);
  EXPECT_EQ(Qv_MessageBoxA("Question", "Replace it?", Qv_MessageYesNo), 0u);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Serious Error: No memory"), std::string::npos);
  EXPECT_NE(said.find("Question: Replace it?"), std::string::npos);
  Qv_CleanUp();
}


class RequesterTest : public dialogtest::ScreenFixture {
 protected:
  // Runs `ask` on this thread while another thread answers the dialog
  // window that opens with `answer`.
  template <class Ask, class Answer>
  ULONG Dialog(Ask ask, Answer answer) {
    std::atomic<bool> answered{false};
    std::thread helper([&] {
      if (Window *w = dialogtest::NewActiveWindow(nullptr)) answer(w);
      answered = true;
    });
    const ULONG result = ask();
    helper.join();
    EXPECT_TRUE(answered);
    return result;
  }

  static void Press(Window *w, ULONG keysym, ULONG character) {
    Qv_InjectKey(w, keysym, character, TRUE, 0);
    Qv_InjectKey(w, keysym, 0, FALSE, 0);
    Qv_SyncWindow(w);
  }

};

TEST_F(RequesterTest, ReturnConfirmsEscapeAndCloseCancel) {
  struct Case {
    ULONG keysym, character;  // 0: the close box
    ULONG expected;
  };
  const Case cases[] = {{XK_Return, '\r', 1}, {XK_Escape, 27, 0}, {0, 0, 0}};
  for (const Case &c : cases) {
    const ULONG object = Qv_CreateObject("Text", Qv_SetLabel, "Options");
    const ULONG result = Dialog(
        [&] { return Qv_ShowRequester("Resize", object, 0, screen, 0, QvTAG_Done); },
        [&](Window *w) {
          if (c.keysym) Press(w, c.keysym, c.character);
          else Qv_InjectCloseRequest(w);
        });
    EXPECT_EQ(result, c.expected) << c.keysym;
    // The object was lent and comes back without a parent.
    ASSERT_NE(Qv_GetObjectInstance(object), nullptr);
    EXPECT_EQ(Qv_GetParentObject(object), 0u);
    Qv_DisposeObject(object);
  }
}

TEST_F(RequesterTest, DisposeFlagsDecideTheObjectsFate) {
  const ULONG kept = Qv_CreateObject("Text", Qv_SetLabel, "Kept");
  EXPECT_EQ(Dialog([&] { return Qv_ShowRequester("A", kept, 0, screen, Qv_RequesterDisposeOnCancel, QvTAG_Done); },
                   [](Window *w) { Press(w, XK_Return, '\r'); }),
            1u);
  EXPECT_NE(Qv_GetObjectInstance(kept), nullptr);
  Qv_DisposeObject(kept);

  const ULONG cancelled = Qv_CreateObject("Text", Qv_SetLabel, "Gone");
  EXPECT_EQ(Dialog([&] { return Qv_ShowRequester("B", cancelled, 0, screen, Qv_RequesterDisposeOnCancel, QvTAG_Done); },
                   [](Window *w) { Press(w, XK_Escape, 27); }),
            0u);
  EXPECT_EQ(Qv_GetObjectInstance(cancelled), nullptr);

  // Ok only: Escape closes it as Ok does (as Escape closes every
  // requester), the close box answers 0, and the object goes afterwards
  // whatever the answer.
  const struct {
    bool escape;
    ULONG answer;
  } endings[] = {{true, 1u}, {false, 0u}};
  for (const auto &ending : endings) {
    const ULONG after = Qv_CreateObject("Text", Qv_SetLabel, "After");
    EXPECT_EQ(Dialog([&] {
                       return Qv_ShowRequester("C", after, Qv_RequesterOkOnly, screen, Qv_RequesterDisposeAfter,
                                               QvTAG_Done);
                     },
                     [&](Window *w) {
                       if (ending.escape) Press(w, XK_Escape, 27);
                       else Qv_InjectCloseRequest(w);
                     }),
              ending.answer)
        << (ending.escape ? "Escape" : "the close box");
    EXPECT_EQ(Qv_GetObjectInstance(after), nullptr);
  }
}

TEST_F(RequesterTest, MessageBoxAnswersYesAndNo) {
  EXPECT_EQ(Dialog([] { return Qv_MessageBoxA("Save", "Save the changes?", Qv_MessageYesNo); },
                   [](Window *w) { Press(w, XK_Return, '\r'); }),
            1u);
  EXPECT_EQ(Dialog([] { return Qv_MessageBoxA("Save", "Save the changes?", Qv_MessageYesNo); },
                   [](Window *w) { Press(w, XK_Escape, 27); }),
            0u);
  EXPECT_EQ(Dialog([] { return Qv_MessageBoxA("Print", "Go on?", Qv_MessageOkCancel); },
                   [](Window *w) { Qv_InjectCloseRequest(w); }),
            0u);
}

// A message box keeps its text's lines as they are and is as wide as the
// longest (a file's name on a line of its own); a box sized to a wrapped
// text asked for no width and showed a letter a line.
TEST_F(RequesterTest, AMessageBoxIsAsWideAsItsLongestLine) {
  auto widthOf = [this](const char *text) {
    WORD width = 0;
    Dialog([&] { return Qv_MessageBoxA("Image File Error", text, Qv_MessageWarning); },
           [&](Window *w) {
             Qv_SyncWindow(w);
             width = w->Width;
             Press(w, XK_Return, '\r');
           });
    return width;
  };
  const WORD narrow = widthOf("Gone.\nNo.");
  const WORD wide = widthOf("/home/someone/Pictures/a rather long folder name/holiday picture.jpg\nThe file does not exist.");
  EXPECT_GT(wide, narrow + 200) << "narrow " << narrow << ", wide " << wide;
}

// However long the path a message names (a checkout deep in folders), the
// box stays inside the smallest screen: long lines fold, at a blank, else
// after a folder's '/', else at the limit.
TEST(MessageText, LongLinesFoldAtABlankAFolderOrTheLimit) {
  const std::string sixty(60, 'a');
  const struct {
    std::string text, folded;
  } cases[] = {
      {"Short.\nLines stay.", "Short.\nLines stay."},
      {sixty, sixty},
      {sixty + " tail", sixty + "\ntail"},
      {std::string(50, 'b') + " " + std::string(20, 'c'), std::string(50, 'b') + "\n" + std::string(20, 'c')},
      {"/" + std::string(40, 'd') + "/" + std::string(40, 'e') + "/f.png",
       "/" + std::string(40, 'd') + "/\n" + std::string(40, 'e') + "/f.png"},
      {std::string(130, 'g'), std::string(60, 'g') + "\n" + std::string(60, 'g') + "\n" + std::string(10, 'g')},
  };
  for (const auto &c : cases) EXPECT_EQ(Qv__FoldMessageText(c.text), c.folded) << c.text;
  std::string deep = "The file is damaged:\n";
  for (int i = 0; i < 8; ++i) deep += "/a-rather-long-folder-name-for-checking-paths";
  std::istringstream lines(Qv__FoldMessageText(deep));
  std::string line, joined;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 60u) << line;
    joined += line;
  }
  EXPECT_EQ(joined, "The file is damaged:" + deep.substr(deep.find('\n') + 1));
}

// One group lent to a requester and then to another, as the save-format
// chooser is: the first window clips it (a member added while it is open
// needs more room than the window has), then the window goes with its
// clip region. In the second, roomy window the group is drawn with no clip.
TEST_F(RequesterTest, AGroupLentTwiceIsDrawnWithoutTheFirstWindowsClip) {
  const ULONG lent = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel, "Options", Qv_TokenEnd, 0);
  ASSERT_NE(lent, 0u);
  auto clipOf = [](ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox))->ClipRegion; };
  struct Case {
    const char *what;
    LONG size;        // the window's default width and height
    ULONG addedSide;  // a square Space added while the window is open, 0 for none
    bool clipped;
  };
  const Case cases[] = {
      {"a small window, outgrown while open", 120, 600, true},
      {"a roomy window", 800, 0, false},
  };
  for (const Case &c : cases) {
    const ULONG result = Dialog(
        [&] {
          return Qv_ShowRequester("Format", lent, 0, screen, 0, Qv_SetWindowDefaultW, c.size, Qv_SetWindowDefaultH,
                                  c.size, QvTAG_Done);
        },
        [&](Window *w) {
          // Laid out and drawn first (the draw is queued on the window's
          // thread), so that a member added re-lays the window out.
          const ULONG window = w->WindowObject;
          Qv_DoMethod(window, Qv_DrawObject);
          ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
          if (c.addedSide) {
            const ULONG space = Qv_CreateObject("Space", Qv_SetObjectWidth, c.addedSide, Qv_SetObjectHeight,
                                                c.addedSide);
            Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, lent, Qv_AddTail, space, 0);
            ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
          }
          EXPECT_EQ(clipOf(lent) != nullptr, c.clipped) << c.what;
          Press(w, XK_Return, '\r');
        });
    EXPECT_EQ(result, 1u) << c.what;
    EXPECT_EQ(Qv_GetParentObject(lent), 0u) << c.what;
    EXPECT_EQ(clipOf(lent), nullptr) << c.what << ": nothing of the window stays with the group";
  }
  Qv_DisposeObject(lent);
}

// A stand-in opener in a folder of its own put first on PATH records its
// arguments, so the test sees exactly what was started.
TEST(ExecuteCommand, StartsTheOpenerWithTheTargetAsItsOneArgument) {
  char folder[] = "/tmp/vc_opener_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string script = std::string(folder) + "/xdg-open";
  const std::string record = std::string(folder) + "/record";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record << "'\n"
        << "case \"$1\" in fail*) exit 3;; esac\nexit 0\n";
  }
  chmod(script.c_str(), 0700);
  const char *oldPath = std::getenv("PATH");
  const std::string keptPath = oldPath ? oldPath : "";
  setenv("PATH", (std::string(folder) + ":" + keptPath).c_str(), 1);

  const char *target = "/home/me/My Pictures/a;b $(touch x).png";
  EXPECT_EQ(Qv_ExecuteCommand(target, 0), 1u);
  std::ifstream in(record);
  std::string count, argument;
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, target);
  in.close();

  unlink(record.c_str());
  EXPECT_EQ(Qv_ExecuteCommand("-e rm", 0), 0u);
  EXPECT_EQ(Qv_ExecuteCommand("", 0), 0u);
  EXPECT_NE(access(record.c_str(), F_OK), 0) << "a leading '-' must not reach the opener";
  EXPECT_EQ(Qv_ExecuteCommand("failing.png", 0), 0u);

  setenv("PATH", keptPath.c_str(), 1);
  unlink(record.c_str());
  unlink(script.c_str());
  rmdir(folder);
}

}  // namespace
