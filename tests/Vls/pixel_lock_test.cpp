// A view reading an image while another thread writes its pixels: each
// band the view reads is whole (all of one write or of the next), and a
// reader waiting beside writers that keep overlapping gets in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/pixellock.h"
#include "image_testutil.h"
#include "support/wait_until.h"

using imgtest::BareRecord;

namespace {

constexpr ULONG kWidth = 512, kHeight = 96;

// Two pictures that differ in every pixel of every channel.
UBYTE Picture(int which, ULONG x, ULONG y, int c) {
  const ULONG v = x * 3 + y * 5 + ULONG(c) * 71;
  return UBYTE(which == 0 ? v & 0x7F : 0x80 | (v & 0x7F));
}

void FillUndo(Qv_Image *image, int which) {
  UBYTE **undo[3] = {image->undo_r, image->undo_g, image->undo_b};
  for (int c = 0; c < 3; ++c)
    for (ULONG y = 0; y < kHeight; ++y)
      for (ULONG x = 0; x < kWidth; ++x) undo[c][y][x] = Picture(which, x, y, c);
}

// The view's display rows of the whole image at 1:1.
std::vector<UBYTE> Render(const Qv_Image *image) {
  std::vector<UBYTE> out(size_t(3) * kWidth * kHeight);
  EXPECT_TRUE(Qv_MakeImageDisplayRect(image, nullptr, out.data(), 3 * kWidth, 0, kWidth - 1, 0,
                                      kHeight - 1, kWidth, kHeight, 0));
  return out;
}

bool RowIs(const std::vector<UBYTE> &shown, const std::vector<UBYTE> &picture, ULONG y) {
  const size_t row = size_t(3) * kWidth;
  return std::equal(shown.begin() + y * row, shown.begin() + (y + 1) * row, picture.begin() + y * row);
}

TEST(PixelLock, ViewReadsWholeRowsWhileUndoRowsAreRestored) {
  BareRecord im(QvImageKind_ImageLayer);
  ASSERT_NE(Qv_AllocImage(im.get(), kWidth, kHeight, 24, 0), nullptr);
  // What the view shows of each picture, drawn with no writer about.
  std::vector<UBYTE> shown[2];
  for (int which : {0, 1}) {
    FillUndo(im.get(), which);
    Qv_CopyUndoToImageData(im.get(), 0, 0, kWidth - 1, kHeight - 1, 0, 0);
    shown[which] = Render(im.get());
  }

  // The writer restores one picture and then the other, each in one
  // copy; the view draws all the while.
  constexpr int kRestores = 60;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < kRestores; ++i) {
      FillUndo(im.get(), i % 2);
      Qv_CopyUndoToImageData(im.get(), 0, 0, kWidth - 1, kHeight - 1, 0, 0);
    }
    done = true;
  });
  ULONG torn = 0;
  int draws = 0;
  while (!done || draws == 0) {
    const std::vector<UBYTE> now = Render(im.get());
    for (ULONG y = 0; y < kHeight; ++y)
      if (!RowIs(now, shown[0], y) && !RowIs(now, shown[1], y)) ++torn;
    ++draws;
  }
  writer.join();
  EXPECT_EQ(torn, 0u) << "rows mixing two restores in " << draws << " draws";
  // The last restore (picture 1) is what the view shows in the end.
  EXPECT_EQ(Render(im.get()), shown[(kRestores - 1) % 2]);
}

TEST(PixelLock, ReaderGetsInBetweenOverlappingWriters) {
  BareRecord im(QvImageKind_ImageLayer);
  ASSERT_NE(Qv_AllocImage(im.get(), 8, 8, 24, 0), nullptr);
  // Two writers whose holds overlap: each lets go only once the other has
  // come in after it, so the writers' side never empties by itself (unless
  // one waits a second in vain: a reader held the other out).
  std::atomic<bool> stop{false};
  std::atomic<int> entries{0};
  auto writer = [&] {
    while (!stop) {
      Qv_PixelHold writing(im.get(), Qv_PixelAccess::Write);
      const int mine = ++entries;
      testsupport::WaitUntil([&] { return entries.load() > mine || stop.load(); }, std::chrono::seconds(1),
                             std::chrono::milliseconds(0));
    }
  };
  std::thread a(writer), b(writer);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return entries.load() > 2; }, std::chrono::seconds(10)));
  std::atomic<bool> read{false};
  std::thread reader([&] {
    Qv_PixelHold reading(im.get(), Qv_PixelAccess::Read);
    read = true;
  });
  EXPECT_TRUE(testsupport::WaitUntil([&] { return read.load(); }, std::chrono::seconds(10)));
  stop = true;
  a.join(), b.join(), reader.join();
}

TEST(PixelLock, HeldOnlyByItsThreadAndTakenAgainWithoutWaiting) {
  BareRecord im(QvImageKind_ImageLayer);
  ASSERT_NE(Qv_AllocImage(im.get(), 8, 8, 24, 0), nullptr);
  EXPECT_FALSE(Qv_HoldsPixels(im.get()));
  {
    Qv_PixelHold writing(im.get(), Qv_PixelAccess::Write);
    // A restore inside a composite band takes the lock again.
    Qv_CopyUndoToImageData(im.get(), 0, 0, 7, 7, 0, 0);
    EXPECT_TRUE(Qv_HoldsPixels(im.get()));
    bool elsewhere = true;
    std::thread([&] { elsewhere = Qv_HoldsPixels(im.get()); }).join();
    EXPECT_FALSE(elsewhere);
  }
  EXPECT_FALSE(Qv_HoldsPixels(im.get()));
  // Released: a reader on another thread gets in.
  std::atomic<bool> read{false};
  std::thread reader([&] {
    Qv_PixelHold reading(im.get(), Qv_PixelAccess::Read);
    read = true;
  });
  EXPECT_TRUE(testsupport::WaitUntil([&] { return read.load(); }, std::chrono::seconds(10)));
  reader.join();
}

}  // namespace
