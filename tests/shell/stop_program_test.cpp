// A program that runs the image side in its own process (a benchmark, a
// test) stops it whatever it let go of first: an image whose view's screen
// went before it still goes with the image side, and so does the view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Qv/CreateObjects.h"
#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "shell/startup.h"
#include "tests/shell/shell_testutil.h"

namespace {

TEST(StopProgram, AnImageWhoseViewsScreenWentFirstStillGoes) {
  ULONG screen = 0;
  ASSERT_NO_FATAL_FAILURE(shelltest::StartOnHeadlessScreen(&screen));
  const std::string path = std::string(std::getenv("VC_TEST_DATA")) + "/qvio/identify/webfmt.png";
  Qv_Image *image = Qv__LoadImage(path.c_str(), nullptr, 0, 0, QvTAG_Done);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return image->current_view.load() != nullptr; }));

  // The screen goes first, and its windows with it: the image's view among
  // them. The image is still listed.
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  EXPECT_EQ(image->current_view.load(), nullptr);
  EXPECT_EQ(image->views.lh_Head->ln_Succ, nullptr) << "a view that went is still in its image's list";
  // Stopping disposes the image, which must not reach its view again.
  Qv_StopProgram();
  EXPECT_EQ(Qv_ImageBase, nullptr);
  cleanup_graphics();
}

}  // namespace
