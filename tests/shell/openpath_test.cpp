// A file handed to the program from outside (the hand-over of a second
// start, a drop) opens on the root image's thread into a listed image with
// a view, and the name handed over is freed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Qv/CreateObjects.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "shell/imagebase.h"
#include "shell/startup.h"

namespace {

// The first listed image, waited for at most 10 s.
Qv_Image *WaitForListedImage() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    ObtainSemaphore(&Qv_ImageBase->ListLock);
    Qv_Image *image = first_image(Qv_ImageBase);
    ReleaseSemaphore(&Qv_ImageBase->ListLock);
    if (image) return image;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

TEST(OpenFromOutside, TheOpenPathHookOpensAListedImageWithAView) {
  ASSERT_TRUE(Qv_StartProgram());
  ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
  const ULONG screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  Qv_DoMethod(screen, Qv_OpenObject);
  Qv_ImageBase->Screen = screen;

  const std::string path = std::string(std::getenv("VC_TEST_DATA")) + "/qvio/identify/webfmt.png";
  const QvWindowHooks hooks = Qv_GetWindowHooks();
  ASSERT_NE(hooks.OpenPath, nullptr);
  hooks.OpenPath(strdup(path.c_str()));  // the hook owns the copy (LSan sees it freed)
  Qv_Image *image = WaitForListedImage();
  ASSERT_NE(image, nullptr) << "nothing was opened";
  EXPECT_EQ(path, image->path);
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 12u);
  // The view opens just after the image is listed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!image->current_view && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NE(image->current_view, nullptr);
  EXPECT_EQ(Qv_ImageBase->ActiveImage, image);

  // As the program ends: the images while their screen is there.
  Qv_DisposeImageBaseObjects();
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  Qv_StopProgram();
  cleanup_graphics();
}

}  // namespace
