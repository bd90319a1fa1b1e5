// A file handed to the program from outside (the hand-over of a second
// start, a drop) waits until the main window is drawn, then opens on the
// root image's thread into a listed image with a view, and the name handed
// over is freed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Qv/CreateObjects.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "shell/imagebase.h"
#include "shell/startup.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/thread_mark.h"

namespace {

constexpr int kWaitMs = 10000;

TEST(OpenFromOutside, TheOpenPathHookOpensAListedImageWithAView) {
  ULONG screen = 0;
  ASSERT_NO_FATAL_FAILURE(shelltest::StartOnHeadlessScreen(&screen));

  const std::string path = std::string(std::getenv("VC_TEST_DATA")) + "/qvio/identify/webfmt.png";
  const QvWindowHooks hooks = Qv_GetWindowHooks();
  ASSERT_NE(hooks.OpenPath, nullptr);
  hooks.OpenPath(strdup(path.c_str()));  // the hook owns the copy (LSan sees it freed)
  // Before the main window is drawn the name waits: the root image's thread
  // has nothing to open.
  ASSERT_TRUE(testutil::ImageThreadReached(Qv_ImageBase->RootImage, kWaitMs));
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  EXPECT_EQ(first_image(Qv_ImageBase), nullptr) << "opened before the main window was drawn";
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  // Then the open is queued on the root image's thread: once the thread
  // has run it, the image is listed, loaded and has its view.
  Qv_OpenStartFiles();
  ASSERT_TRUE(testutil::ImageThreadReached(Qv_ImageBase->RootImage, kWaitMs));
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  Qv_Image *image = first_image(Qv_ImageBase);
  Qv_Image *active = Qv_ImageBase->ActiveImage;
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  ASSERT_NE(image, nullptr) << "nothing was opened";
  EXPECT_EQ(path, image->path);
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 12u);
  EXPECT_NE(image->current_view, nullptr);
  EXPECT_EQ(active, image);

  shelltest::StopOnHeadlessScreen(screen);
}

}  // namespace
