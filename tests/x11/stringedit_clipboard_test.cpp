// The text fields' clipboard on a real X server (run under Xvfb): text we
// put on the clipboard is read by another X client through the CLIPBOARD
// selection, and text another client owns comes back to us.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Qv/Clipboard.h"
#include "host/exec/kernel.h"
#include "host/windows/windows.h"
#include "stringedit_clipboard_client.h"
#include "support/wait_until.h"

namespace {

TEST(X11Clipboard, TextGoesToAndComesFromOtherPrograms) {
  ASSERT_TRUE(Qv_InitHostKernel());
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(clipclient::Open());

  ASSERT_TRUE(Qv_SetClipboardText("from the field \xC3\xA9"));
  EXPECT_EQ(clipclient::Read(), "from the field \xC3\xA9");

  // The other program takes the clipboard and serves its text.
  const std::string theirs = "from another program";
  clipclient::Own(theirs);
  std::string got;
  testsupport::WaitUntil(  // until our side has seen the change of owner
      [&] {
        char *text = Qv_GetClipboardText();
        got = text ? text : "<none>";
        std::free(text);
        return got == theirs;
      },
      std::chrono::seconds(20));
  EXPECT_EQ(got, theirs);
  clipclient::Close();
  cleanup_graphics();
  Qv_CleanupHostKernel();
}

}  // namespace
