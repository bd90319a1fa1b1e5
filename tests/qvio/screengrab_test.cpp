// ScreenGrabQVIO on the headless backend: the desktop as the frame buffers
// show it, the focused window, and no grab without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qv/LinkedList.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Qv/main.h"
#include "format_testutil.h"
#include "platform/backend.h"
#include "platform/headless.h"

namespace {

using namespace formattest;
namespace platform = qv::platform;

// Runs the screen grabber against a headless 320 x 240 desktop. The fixture opens the platform and
// then a connection; the test draws plain coloured surfaces through that connection, moves the
// focus and compares the grabbed pixels. The focus matters because the window grabs, unlike the
// desktop grab, fail without it.
class ScreenGrab : public FormatFixture {
 protected:
  void SetUp() override {
    FormatFixture::SetUp();
    qv::headless::SetDesktop(320, 240, false);
    std::string error;
    // A failure here leaves SetUp before the connection exists; TearDown still runs, and resetting
    // the empty pointer does nothing.
    ASSERT_TRUE(platform::Open("headless", &error)) << error;
    connection_ = platform::Current()->connect();
  }
  void TearDown() override {
    // The connection came from the open platform, so it is released before that platform is
    // closed.
    connection_.reset();
    platform::Close();
    FormatFixture::TearDown();
  }
  // A surface filled with one colour (0x00RRGGBB).
  platform::SurfaceId Surface(platform::SurfaceRole role, platform::SurfaceId parent, int x, int y, int w, int h,
                              uint32_t colour) {
    platform::SurfaceSpec spec;
    spec.role = role, spec.parent = parent, spec.x = x, spec.y = y, spec.width = w, spec.height = h;
    const platform::SurfaceId id = connection_->createSurface(spec);
    // Rows have no padding, so the stride handed to put is exactly four bytes times the width.
    std::vector<uint32_t> pixels(size_t(w) * h, colour);
    connection_->put(id, platform::PixelBuffer{pixels.data(), size_t(w) * 4, w, h}, platform::PixelRect{0, 0, w, h});
    return id;
  }
  // Grabs the area (0 desktop, 1 window, 2 client) at once.
  BufferPtr Grab(ULONG area, ULONG *rc) {
    const ULONG grabber = ULONG(Qv_CreateObject("ScreenGrabQVIO"));
    const ULONG panel = ULONG(Qv_DoMethod(grabber, Qv_GetQVIOLoadOptions));
    ULONG choice = 0, delay = 0;
    for (ULONG item = ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)); item;
         item = ULONG(Qv_DoMethod(panel, Qv_GetNextItem, item))) {
      // The panel's controls are found by their shape, not by name: the first item with three
      // children and an active entry from 0 to 2 is taken as the area choice.
      if (!choice && Qv_DoMethod(item, Qv_GetMutualExcludeActive) <= 2 && Qv_DoMethod(item, Qv_GetItemCount) == 3)
        choice = item;
      // The second child of an item is taken as the delay field. Later items overwrite earlier
      // ones, so the row with the delay must come after any other item that has two or more
      // children.
      if (ULONG inner = ULONG(Qv_DoMethod(item, Qv_GetFirstItem)))
        if (ULONG field = ULONG(Qv_DoMethod(item, Qv_GetNextItem, inner))) delay = field;
    }
    Qv_DoMethod(choice, Qv_SetMutualExcludeActive, area);
    Qv_DoMethod(delay, Qv_SetNumericValue, 0);
    BufferPtr b(QVIO_LoadBufferFromQVIOA(grabber, QVIO_LOAD_QUIET, rc, nullptr));
    // The buffer is held by its own pointer and is still read by the caller after the grabber is
    // gone.
    Qv_DisposeObject(grabber);
    return b;
  }
  std::unique_ptr<platform::Connection> connection_;
};

TEST_F(ScreenGrab, TheDesktopAndTheFocusedWindow) {
  const auto frame = Surface(platform::SurfaceRole::Frame, 0, 10, 20, 200, 150, 0x102030);
  // A child's position counts from its parent: 10 + 5 and 20 + 6 put its first pixel at (15, 26)
  // on the desktop.
  const auto child = Surface(platform::SurfaceRole::Child, frame, 5, 6, 50, 40, 0xC08040);
  // This one sticks out over the right and bottom edges. Only 320 - 300 = 20 columns and 240 - 230
  // = 10 rows are visible, which is the size the last grab expects.
  const auto top = Surface(platform::SurfaceRole::TopLevel, 0, 300, 230, 30, 20, 0x00FF00);
  ULONG rc = 0;
  EXPECT_EQ(Grab(1, &rc), nullptr);  // nothing has the focus yet
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);

  BufferPtr desktop = Grab(0, &rc);
  ASSERT_NE(desktop, nullptr) << rc;
  EXPECT_EQ(desktop->width, 320u);
  EXPECT_EQ(desktop->height, 240u);
  EXPECT_EQ(PixelAt(desktop.get(), 0, 0), (RGB{0, 0, 0}));
  EXPECT_EQ(PixelAt(desktop.get(), 10, 20), (RGB{0x10, 0x20, 0x30}));
  EXPECT_EQ(PixelAt(desktop.get(), 15, 26), (RGB{0xC0, 0x80, 0x40}));  // the child, inside its frame
  EXPECT_EQ(PixelAt(desktop.get(), 319, 239), (RGB{0, 255, 0}));       // cut at the desktop's edge

  connection_->focus(child);
  BufferPtr window = Grab(2, &rc);
  ExpectPixels(window.get(), 50, 40, [](int, int) { return RGB{0xC0, 0x80, 0x40}; });
  connection_->focus(top);
  BufferPtr cut = Grab(1, &rc);
  ExpectPixels(cut.get(), 20, 10, [](int, int) { return RGB{0, 255, 0}; });
}

}  // namespace
