// Save for the web on a real X server: both previews show the image, a
// click on the PNG choice shows its options and previews a PNG, and the
// preview shows the compressed version's pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Vls/lib/record/image.h"
#include "dialog_window.h"
#include "host/exec/semaphores.h"
#include "shell/SaveForWeb.h"

namespace {

std::string FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

ULONG Member(ULONG group, int index) {
  ULONG m = ULONG(Qv_DoMethod(group, Qv_GetFirstItem));
  while (m && index-- > 0) m = ULONG(Qv_DoMethod(group, Qv_GetNextItem, m));
  return m;
}

// Left half red, right half blue.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

TEST(X11Dialogs, SaveForTheWebShowsBothPreviewsAndSwitchesFormatByPointer) {
  x11dialog::Program program;
  ASSERT_TRUE(program.Start()) << "no X display";
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 96, 64, 24, 0));
  for (ULONG y = 0; y < 64; ++y)
    for (ULONG x = 0; x < 96; ++x) {
      image->data_r[y][x] = x < 48 ? 255 : 0;
      image->data_g[y][x] = 0;
      image->data_b[y][x] = x < 48 ? 0 : 255;
    }
  Qv_WebSaveState state{};
  ASSERT_TRUE(Qv__BuildWebSaveReq(&state, image));
  // The rows of the format choice, found before the window draws the tree.
  const ULONG pngRow = Member(state.format_choice, Qv_WebPNG);
  ASSERT_NE(pngRow, 0u);
  {
    x11dialog::Shown shown(program.screen(), state.root, "Save for Web", 500, 460);
    ASSERT_TRUE(shown.Ready());
    ASSERT_TRUE(Qv__StartWebSaveWorker(&state));
    ASSERT_TRUE(shelltest::WaitUntil([&] { return state.runs.load() >= 1; }));
    int ix, iy, px, py;
    shown.RootPlace(state.image_view, &ix, &iy);
    shown.RootPlace(state.preview_view, &px, &py);
    EXPECT_GT(px, ix + 96) << "the preview lies right of the image";
    EXPECT_TRUE(probe::WaitForPixel(ix + 10, iy + 10, kRed, 5000));
    EXPECT_TRUE(probe::WaitForPixel(ix + 80, iy + 50, kBlue, 5000));

    int rx, ry;
    shown.RootPlace(pngRow, &rx, &ry);
    probe::Click(rx + 6, ry + BoxOf(pngRow)->Height / 2, 1);
    ASSERT_TRUE(shelltest::WaitUntil([&] { return Qv_DoMethod(state.option_pages, Qv_GetActivePage) == Qv_WebPNG; }));
    EXPECT_EQ(Qv_DoMethod(state.format_choice, Qv_GetMutualExcludeActive), IPTR(Qv_WebPNG));
    // A run holds the lock from start to end: once a run has named PNG,
    // the lock is free only after it has written and previewed its file.
    bool previewed = false;
    ASSERT_TRUE(shelltest::WaitUntil(
        [&] {
          ObtainSemaphore(&state.lock);
          const bool png = state.format_name && std::string(state.format_name) == "PNG";
          previewed = png && state.preview != nullptr;
          ReleaseSemaphore(&state.lock);
          return png;
        },
        60000));
    ASSERT_TRUE(previewed);
    ASSERT_EQ(FileBytes(state.temp_path).rfind("\x89PNG", 0), 0u);
    // The size reaches the label on the window's thread, after the run.
    const std::string expected = "Compressed Size: " + Qv__FormatFileSizeKB(FileBytes(state.temp_path).size());
    std::string size;
    EXPECT_TRUE(shelltest::WaitUntil([&] {
      std::lock_guard<std::mutex> hold(state.results_lock);
      size = state.size_label;
      return size == expected;
    })) << size;
    // PNG keeps the pixels: the preview shows them exactly.
    EXPECT_TRUE(probe::WaitForPixel(px + 10, py + 10, kRed, 5000));
    EXPECT_TRUE(probe::WaitForPixel(px + 80, py + 50, kBlue, 5000));
    shown.Screenshot("saveforweb");
    Qv_DisposeObject(state.thread);  // no run while the window goes
    state.thread = 0;
  }
  Qv__DisposeWebSaveReq(&state);
  Qv_DisposeImageObject(image);
}

}  // namespace
