// The clipboard and the screen grab on a real X server (run under Xvfb):
// an image we copy is pasted by another X client (xclip) as PNG and BMP,
// an image xclip offers pastes into ours - both large enough to travel by
// incremental transfer - and a window we know is grabbed with and without
// the frame its window manager properties give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Qv/LinkedList.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Qv/main.h"
#include "format_testutil.h"
#include "host/exec/kernel.h"
#include "host/windows/windows.h"
#include "qvio/classes.h"
#include "known_window.h"

namespace {

using namespace formattest;

class X11Sources : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Qv_InitHostKernel());
    ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
    Qv_GlobalData *gd = Qv_Init();
    QVIO_InitLibraryClasses(gd);
    QVIO_Init(gd);
    char tmpl[] = "/tmp/x11qvio-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    QVIO_Cleanup(nullptr);
    QVIO_CleanupLibraryClasses();
    Qv_CleanUp();
    cleanup_graphics();
    Qv_CleanupHostKernel();
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// Noise: a PNG of it is larger than one X request.
RGB Noise(int x, int y) {
  const unsigned h = unsigned(x) * 2654435761u ^ unsigned(y) * 40503u;
  return {int(h >> 8 & 255), int(h >> 16 & 255), int(h >> 24 & 255)};
}

BufferPtr Paste(ULONG *rc) {
  const ULONG object = ULONG(Qv_CreateObject("ClipboardQVIO"));
  BufferPtr b(QVIO_LoadBufferFromQVIOA(object, QVIO_LOAD_QUIET, rc, nullptr));
  Qv_DisposeObject(object);
  return b;
}

TEST_F(X11Sources, ImagesGoToAndComeFromAnotherClient) {
  constexpr int W = 400, H = 300;
  BufferPtr image = MakeImage(W, H, Noise);
  ULONG flags = QVIO_LOAD_QUIET;
  ASSERT_EQ(QVIO_SaveBufferA(image->header, nullptr, "Clipboard", 0, &flags), QVIO_OK);
  for (const char *type : {"image/png", "image/bmp"}) {
    const std::string out = Path("out");
    ASSERT_EQ(std::system(("xclip -selection clipboard -t " + std::string(type) + " -o > " + out).c_str()), 0);
    const Picture seen = ReadWithTool("convert-im6.q16 " + out + " ppm:-");
    ASSERT_EQ(seen.width, W) << type;
    ASSERT_EQ(seen.height, H) << type;
    for (int y = 0; y < H; y += 7)
      for (int x = 0; x < W; x += 5) ASSERT_EQ(seen.At(x, y), Noise(x, y)) << type << " " << x << "," << y;
  }

  // xclip offers a PNG ImageMagick made; we paste it, twice: the clipboard
  // keeps it.
  const std::string png = Path("theirs.png");
  ASSERT_EQ(std::system(("convert-im6.q16 -size 500x400 xc: +noise Random -depth 8 " + png).c_str()), 0);
  const Picture theirs = ReadWithTool("convert-im6.q16 " + png + " ppm:-");
  ASSERT_EQ(theirs.width, 500);
  ASSERT_EQ(std::system(("xclip -selection clipboard -t image/png -i " + png).c_str()), 0);
  for (int paste = 0; paste < 2; ++paste) {
    ULONG rc = 0;
    BufferPtr b;
    // xclip takes the selection from its background process some time after
    // it returns; until then the paste still finds our own 400 x 300 image.
    for (int i = 0; i < 100 && (!b || b->width != 500); ++i) {
      b = Paste(&rc);
      if (!b || b->width != 500) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(b, nullptr) << rc;
    ExpectPixels(b.get(), 500, 400, [&](int x, int y) { return theirs.At(x, y); }, 0, "pasted");
  }
  // Taking the clipboard back lets xclip go.
  ASSERT_EQ(QVIO_SaveBufferA(image->header, nullptr, "Clipboard", 0, &flags), QVIO_OK);
}

// Grabs the area (0 desktop, 1 window with frame, 2 client) at once.
BufferPtr Grab(ULONG area, ULONG *rc) {
  const ULONG grabber = ULONG(Qv_CreateObject("ScreenGrabQVIO"));
  const ULONG panel = ULONG(Qv_DoMethod(grabber, Qv_GetQVIOLoadOptions));
  for (ULONG item = ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)); item;
       item = ULONG(Qv_DoMethod(panel, Qv_GetNextItem, item))) {
    if (Qv_DoMethod(item, Qv_GetItemCount) == 3) Qv_DoMethod(item, Qv_SetMutualExcludeActive, area);
    if (ULONG inner = ULONG(Qv_DoMethod(item, Qv_GetFirstItem)))
      if (ULONG field = ULONG(Qv_DoMethod(item, Qv_GetNextItem, inner))) Qv_DoMethod(field, Qv_SetNumericValue, 0);
  }
  BufferPtr b(QVIO_LoadBufferFromQVIOA(grabber, QVIO_LOAD_QUIET, rc, nullptr));
  Qv_DisposeObject(grabber);
  return b;
}

TEST_F(X11Sources, AKnownWindowIsGrabbedWithAndWithoutItsFrame) {
  // 120 x 80 at (100, 120), with a frame 4 pixels wide and a 20-pixel title.
  const long extents[4] = {4, 4, 20, 4};
  ASSERT_TRUE(knownwindow::Show(100, 120, 120, 80, 0x3080C0, extents));
  const RGB blue{0x30, 0x80, 0xC0};
  ULONG rc = 0;
  BufferPtr client = Grab(2, &rc);
  ASSERT_NE(client, nullptr) << rc;
  ExpectPixels(client.get(), 120, 80, [&](int, int) { return blue; }, 0, "client");
  BufferPtr framed = Grab(1, &rc);
  ASSERT_NE(framed, nullptr) << rc;
  ASSERT_EQ(framed->width, 128u);
  ASSERT_EQ(framed->height, 104u);
  EXPECT_EQ(PixelAt(framed.get(), 4, 20), blue);
  EXPECT_EQ(PixelAt(framed.get(), 123, 99), blue);
  EXPECT_NE(PixelAt(framed.get(), 1, 1), blue);  // the frame's place, outside the window
  BufferPtr desktop = Grab(0, &rc);
  ASSERT_NE(desktop, nullptr) << rc;
  EXPECT_EQ(int(desktop->width), knownwindow::ScreenWidth());
  EXPECT_EQ(PixelAt(desktop.get(), 100, 120), blue);
  EXPECT_EQ(PixelAt(desktop.get(), 219, 199), blue);

  // Without an active window there is nothing to grab.
  knownwindow::Deactivate();
  EXPECT_EQ(Grab(1, &rc), nullptr);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
  knownwindow::Close();
}

}  // namespace
