// The apply-mode requester over a real image: previews rendered on the
// image's thread while nothing holds the image, Cancel after several
// previews puts back every pixel, OK leaves exactly one "Apply Mode" step,
// and the undo planes an image lacked are lent for the call only.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <thread>

#include "Vls/Actions/ApplyModeAction.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/exec/semaphores.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "modes/PosterizeMode.h"
#include "shell/ApplyModeReq.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/dialog_testutil.h"

namespace {

constexpr ULONG kW = 37, kH = 23;

UBYTE Original(ULONG x, ULONG y, int channel) { return UBYTE((x * 7 + y * 11 + channel * 50) & 0xFF); }

// What the posterize effect makes of a value (computed here from its rule).
UBYTE Posterized(UBYTE v, int shift) {
  const int q = (v >> shift) << shift;
  return UBYTE(q == 0 ? 0 : q | ((1 << (shift + 1)) - 1));
}

// The first pixel whose three channels differ from `expect`, as "x,y"; ""
// when every one matches. Read under the image's exclusive lock and its
// `processing` semaphore, which a preview on the image's thread holds while
// it writes the pixels.
template <class Expect>
std::string FirstMismatch(Qv_Image *image, Expect expect) {
  Qv_ImageLockGuard hold(image, QvImageLock_Exclusive);
  if (!hold) return "the image could not be locked";
  ObtainSemaphore(&image->processing);
  std::string mismatch;
  for (ULONG y = 0; y < kH && mismatch.empty(); ++y)
    for (ULONG x = 0; x < kW && mismatch.empty(); ++x) {
      UBYTE **planes[3] = {image->data_r, image->data_g, image->data_b};
      for (int c = 0; c < 3; ++c)
        if (planes[c][y][x] != expect(x, y, c)) mismatch = std::to_string(x) + "," + std::to_string(y);
    }
  ReleaseSemaphore(&image->processing);
  return mismatch;
}

class ApplyModeRequesterTest : public shelltest::ProgramFixture {
 protected:
  Qv_Image *MakeImage(bool withUndo) {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    if (!image || !Qv_AllocImage(image, kW, kH, 24, withUndo ? 0u : ULONG(QvImageFlag_NoUndo))) return nullptr;
    for (ULONG y = 0; y < kH; ++y)
      for (ULONG x = 0; x < kW; ++x) {
        image->data_r[y][x] = Original(x, y, 0);
        image->data_g[y][x] = Original(x, y, 1);
        image->data_b[y][x] = Original(x, y, 2);
      }
    if (withUndo) Qv_CopyImageToUndoData(image, 0, 0, kW - 1, kH - 1, 0, 0);
    return image;
  }
};

TEST_F(ApplyModeRequesterTest, PreviewsThenCancelOrOk) {
  struct Case {
    bool withUndo;
    ULONG key, character;  // Return answers OK, Escape cancels
    ULONG answer;
  };
  const Case cases[] = {
      {true, XK_Escape, 27, 0},
      {true, XK_Return, 13, 1},
      {false, XK_Escape, 27, 0},
      {false, XK_Return, 13, 1},
  };
  const int shifts[] = {1, 6, 3};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.withUndo) + " " + std::to_string(c.key));
    Qv_Image *image = MakeImage(c.withUndo);
    ASSERT_NE(image, nullptr);
    const ULONG flagsBefore = image->flags;
    const ULONG historyBefore = shelltest::HistoryLength(image);
    Qv_ImageView *viewBefore = image->current_view;

    Forbid();
    Window *before = IntuitionBase->ActiveWindow;
    Permit();
    std::atomic<bool> stop{false};
    std::thread helper([&] {
      Window *requester = dialogtest::NewActiveWindow(before, &stop, 10000);
      ASSERT_NE(requester, nullptr);
      // The step is in the history while the requester is open, its view
      // is the image's current one, and nothing holds the image.
      const ULONG action = Qv_NewestAction(image);
      const ULONG mode = ULONG(Qv_DoMethod(action, Qv_GetActionOperand));
      EXPECT_NE(mode, 0u);
      EXPECT_NE(image->current_view.load(), viewBefore);
      ASSERT_TRUE(Qv_LockImage(image, QvImageLock_Exclusive));
      Qv_UnlockImage(image, QvImageLock_Exclusive);
      // Each setting is previewed over the whole image (the first with the
      // mode's own, 5). Nothing is posted to the image's thread here: a
      // newer call there would cut the render short, as it should.
      const auto previewed = [image](int shift) {
        return shelltest::WaitUntil([&] {
          return FirstMismatch(image, [shift](ULONG x, ULONG y, int ch) {
                   return Posterized(Original(x, y, ch), shift);
                 }).empty();
        });
      };
      EXPECT_TRUE(previewed(5));
      for (int shift : shifts) {
        Qv_DoMethod(mode, Qv_SetPosterizeShift, shift);
        EXPECT_TRUE(previewed(shift)) << "preview of shift " << shift;
      }
      Qv_InjectKey(requester, c.key, c.character, TRUE, 0);
      Qv_InjectKey(requester, c.key, 0, FALSE, 0);
      Qv_SyncWindow(requester);
    });
    const ULONG answer = Qv_DoApplyModeRequester(image, "PosterizeMode", "Posterize", 85);
    stop = true;
    helper.join();

    EXPECT_EQ(answer, c.answer);
    const int last = shifts[2];
    EXPECT_EQ(FirstMismatch(image, [&](ULONG x, ULONG y, int ch) {
                return c.answer ? Posterized(Original(x, y, ch), last) : Original(x, y, ch);
              }),
              "");
    EXPECT_EQ(shelltest::HistoryLength(image), historyBefore + c.answer);
    if (c.answer) {
      EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(Qv_NewestAction(image), Qv_GetActionName)), "Apply Mode");
    }
    EXPECT_EQ(image->flags, flagsBefore);
    EXPECT_EQ(image->undo_r == nullptr, !c.withUndo) << "undo planes lent for the call only";
    EXPECT_EQ(image->current_view.load(), viewBefore);
    Qv_DisposeImageObject(image);
  }
}

TEST_F(ApplyModeRequesterTest, UnknownModeShowsNothing) {
  Qv_Image *image = MakeImage(true);
  ASSERT_NE(image, nullptr);
  const ULONG historyBefore = shelltest::HistoryLength(image);
  EXPECT_EQ(Qv_DoApplyModeRequester(image, "NoSuchMode", "Nothing", 85), 0u);
  EXPECT_EQ(Qv_DoApplyModeRequester(nullptr, "PosterizeMode", "Nothing", 85), 0u);
  EXPECT_EQ(shelltest::HistoryLength(image), historyBefore);
  EXPECT_EQ(FirstMismatch(image, Original), "");
  Qv_DisposeImageObject(image);
}

}  // namespace
