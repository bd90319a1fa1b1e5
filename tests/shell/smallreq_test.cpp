// The small requesters: the snap grid's fields stored in pixels, the
// start-up requester's buttons, and the out-of-memory message.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <string>
#include <thread>

#include "Qv/MeasurementEdit.h"
#include "Vls/lib/record/image.h"
#include "host/windows/windows_inject.h"
#include "shell/SmallRequesters.h"
#include "shell/hooks.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/dialog_testutil.h"
#include "tests/support/thread_mark.h"

namespace {

// The method call carries its argument as a ULONG word, so the float is packed here; reading a
// field back needs Qv_ULONGToFloat.
void SetValue(ULONG edit, float value) { Qv_DoMethod(edit, Qv_SetMeasurementValue, Qv_FloatToULONG(value)); }

class SmallRequesterTest : public shelltest::ProgramFixture {};

TEST_F(SmallRequesterTest, SnapGridStoresPixelsWithASizeOfAtLeastOne) {
  struct Case {
    float width, height, x, y;
    ULONG gridWidth, gridHeight;
    LONG gridX, gridY;
  };
  // In the first row width 0 and height -5 both come back as 1, while the offsets -3 and 7 are
  // kept: the lower limit holds for the size only, and offsets may be negative.
  const Case cases[] = {
      {0, -5, -3, 7, 1, 1, -3, 7},
      {32, 20, 0, -12, 32, 20, 0, -12},
  };
  for (const Case &c : cases) {
    Qv_SnapGridRequester r;
    ASSERT_TRUE(Qv__BuildSnapGridReq(&r));
    SetValue(r.width_edit, c.width);
    SetValue(r.height_edit, c.height);
    SetValue(r.x_edit, c.x);
    SetValue(r.y_edit, c.y);
    // Takes the four fields into Qv_ImageBase, so it has to run before the root that owns them is
    // disposed.
    Qv__ReadSnapGridReq(&r);
    EXPECT_EQ(Qv_ImageBase->GridWidth, c.gridWidth) << c.width;
    EXPECT_EQ(Qv_ImageBase->GridHeight, c.gridHeight) << c.height;
    EXPECT_EQ(Qv_ImageBase->GridOffsetX, c.gridX) << c.x;
    EXPECT_EQ(Qv_ImageBase->GridOffsetY, c.gridY) << c.y;
    Qv_DisposeObject(r.root);
  }
  // The fields start from the grid, and shown in inches they still hold
  // pixels.
  Qv_SnapGridRequester r;
  // Built after the loop, this requester finds the grid the last case stored, hence the 32
  // expected in its width field; a new last row in the table would change that number.
  ASSERT_TRUE(Qv__BuildSnapGridReq(&r));
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(Qv_DoMethod(r.width_edit, Qv_GetMeasurementValue)), 32.0f);
  Qv_DoMethod(r.resolution_edit, Qv_MeasurementUnitChanged, Qv_UnitInches);
  // With inches shown, 144 set here must be stored as 144, not multiplied by a resolution.
  SetValue(r.width_edit, 144.0f);
  Qv__ReadSnapGridReq(&r);
  EXPECT_EQ(Qv_ImageBase->GridWidth, 144u);
  Qv_DoMethod(r.resolution_edit, Qv_MeasurementUnitChanged, Qv_UnitPixels);
  Qv_DisposeObject(r.root);
}

// "Create a New Image" queues the new-image requester to the root image's
// thread; answered with Return it makes a 640 x 480 image.
TEST_F(SmallRequesterTest, StartUpNewImageButtonOpensTheNewImageRequester) {
  Forbid();
  // Remembered before the choice is queued, so that the wait below can tell the requester from a
  // window that was already active.
  Window *before = IntuitionBase->ActiveWindow;
  Permit();
  ASSERT_TRUE(Qv__QueueStartupChoice(Qv_StartupNewImage));
  Window *requester = dialogtest::NewActiveWindow(before, nullptr, 10000);
  ASSERT_NE(requester, nullptr);
  Qv_InjectKey(requester, XK_Return, 13, TRUE, 0);
  Qv_InjectKey(requester, XK_Return, 0, FALSE, 0);
  Qv_SyncWindow(requester);
  // The requester runs on the root image's thread, so the list is looked at only once that thread
  // has got through its work.
  ASSERT_TRUE(testutil::ImageThreadReached(Qv_ImageBase->RootImage, 10000));
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  Qv_Image *image = first_image(Qv_ImageBase);
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 640u);
  EXPECT_EQ(image->height, 480u);
  // A choice of 0 queues nothing and answers 0.
  EXPECT_EQ(Qv__QueueStartupChoice(0), 0u);
}

TEST(OutOfMemory, TellsTheTextUnderTheTitleError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Qv_OutOfMemory("No room for the layer."), 1u);
  // A null text falls back to the standard message, checked below.
  EXPECT_EQ(Qv_OutOfMemory(nullptr), 1u);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Error: No room for the layer."), std::string::npos) << said;
  EXPECT_NE(said.find("Error: Sorry, out of memory."), std::string::npos) << said;
}

}  // namespace
