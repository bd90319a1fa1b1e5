// The outline of an edited step is an overlay: the view's redraw paints it
// over the pixels, a second redraw keeps it (nothing is XORed into the
// window), and ending the edit leaves the pixels as they were.
#include <gtest/gtest.h>

#include <algorithm>

#include "Actions/action_testutil.h"
#include "Qv/CreateObjects.h"
#include "Qv/Window.h"
#include "Vls/ImageView.h"
#include "Vls/lib/display/coords.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "support/wait_until.h"

namespace {

constexpr ULONG kWait = 3000;
constexpr ULONG kOutlineGrey = 0x808080, kBlack = 0x000000, kWhite = 0xFFFFFF;

class Outline : public actiontest::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    ASSERT_EQ(Qv_InitImageViewClass(Qv_GetGlobalData()), 1u);
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    Qv_DoMethod(screen, Qv_OpenObject);
  }
  void TearDown() override {
    for (ULONG action : actions) Qv_DisposeObject(action);
    actions.clear();
    for (Qv_Image *image : images) Qv_DisposeImageObject(image);  // its views go with it
    images.clear();
    WaitForPendingWork();
    Qv_DisposeObject(screen);
    cleanup_graphics();
    Qv_CleanupImageViewClass();
    ActionFixture::TearDown();
  }
  // Everything posted to the view's window is done and on the surface.
  void Settle() {
    ASSERT_TRUE(Qv_SyncWindowObject(view->head.window, kWait));
    ASSERT_TRUE(Qv_SyncWindowObject(view->head.window, kWait));
    Qv_SyncWindow(Host());
  }
  Window *Host() const { return Qv_WindowHostWindow(view->head.window); }
  ULONG Shown(LONG x, LONG y) const {
    return Qv_ShownPixel(Host(), WORD(ImageToImageViewX(view, x)), WORD(ImageToImageViewY(view, y)));
  }

  ULONG screen = 0;
  Qv_ImageView *view = nullptr;
};

TEST_F(Outline, IsPaintedOverTheViewAndLeavesNoMark) {
  Qv_Image *image = NewImageWithLayer(40, 30, 24);
  ASSERT_NE(image, nullptr);
  for (ULONG y = 0; y < 30; ++y)
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g, image->undo_b})
      std::fill_n(plane[y], 40, UBYTE(0x80));
  view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_TRUE(view && view->head.window);
  // The window thread opens the host window on its own time.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Host() != nullptr; }, std::chrono::seconds(10)));
  Settle();
  ASSERT_EQ(Shown(20, 5), kOutlineGrey);

  const ULONG action = NewStroke(image->current_layer, QvActionStyle_Line, 1, {{5, 5}, {30, 5}, {30, 20}});
  Qv_DoMethod(action, Qv_ComputeActionBox);
  Qv_DoMethod(action, Qv_BeginActionEdit);
  Settle();
  EXPECT_EQ(image->current_layer->edited_action, action);
  EXPECT_EQ(Shown(18, 5), kBlack);   // on the line
  EXPECT_EQ(Shown(30, 12), kBlack);  // on the second segment
  EXPECT_EQ(Shown(5, 5), kWhite);    // a handle's middle
  EXPECT_EQ(Shown(18, 15), kOutlineGrey);   // the open side: not closed

  // A redraw of other rows paints the whole outline again: the part it did
  // not redraw stays (an XORed mark would be taken away).
  Qv_RedrawImage(image, 0, 10, 39, 29);
  Settle();
  EXPECT_EQ(Shown(18, 5), kBlack);
  EXPECT_EQ(Shown(30, 12), kBlack);

  Qv_DoMethod(action, Qv_EndActionEdit);
  Settle();
  EXPECT_EQ(image->current_layer->edited_action, 0u);
  for (auto [x, y] : {std::pair{18, 5}, {30, 12}, {5, 5}, {30, 20}}) EXPECT_EQ(Shown(x, y), kOutlineGrey) << x << "," << y;
}

}  // namespace
