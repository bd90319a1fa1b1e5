// A fixture for the tests of HDR assembly and the thumbnail codec: the
// object system, the Image and ImageView classes on a headless screen, and
// the I/O library with every format class. Images left in the image list
// are disposed at the end.
#pragma once

#include <gtest/gtest.h>

#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace filestest {

class ImageFilesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_GlobalData *gd = Qv_Init();
    ASSERT_EQ(Qv_InitImageClass(gd), 1u);
    ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    screen_ = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
    ASSERT_NE(screen_, 0u);
    Qv_DoMethod(screen_, Qv_OpenObject);
    Qv_ImageBase->Screen = screen_;
    Qv_ImageBase->Convert8To32 = 0;
    QVIO_InitLibraryClasses(gd);
    ASSERT_NE(QVIO_Init(gd), nullptr);
  }
  void TearDown() override {
    while (Qv_Image *image = first_image(Qv_ImageBase)) Qv_DisposeImageObject(image);
    QVIO_Cleanup(Qv_GetGlobalData());
    QVIO_CleanupLibraryClasses();
    Qv_ImageBase->Screen = 0;
    Qv_DisposeObject(screen_);
    cleanup_graphics();
    Qv_CleanupImageViewClass();
    Qv_CleanupImageClass();
    Qv_CleanUp();
  }
  static bool IsListed(const Qv_Image *image) {
    for (Qv_Image *i = first_image(Qv_ImageBase); i; i = next_image(i))
      if (i == image) return true;
    return false;
  }
  ULONG screen_ = 0;
};

}  // namespace filestest
