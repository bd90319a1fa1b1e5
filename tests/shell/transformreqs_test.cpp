// The add-space, rotate, crop and spell-check requesters: their fields
// read back as the steps they make, the steps' pixels, and each requester
// shown on the headless window system and answered with Return or Escape.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Qv/Angle.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/Root.h"
#include "Qv/StringEdit.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "shell/TransformReqs.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/dialog_testutil.h"

namespace {

// The sides differ, so a result with width and height swapped shows up in the size checks.
constexpr ULONG kW = 8, kH = 6;

// Gives every pixel a value that follows from its place and channel, so a shifted pixel or a
// swapped plane is noticed. The sum may pass 255 and wraps in the cast: (7, 5) in channel 2 is 1 +
// 91 + 145 + 80 = 317, stored as 61. No pixel of the 8 by 6 pattern comes out as 0 or 255, so an
// original pixel can't be taken for added space.
UBYTE Original(ULONG x, ULONG y, int channel) { return UBYTE(1 + x * 13 + y * 29 + channel * 40); }

class TransformRequesterTest : public shelltest::ProgramFixture {
 protected:
  // Returns null when the object or its planes can't be made, so callers check before use. The
  // caller owns the image and ends it with Qv_DisposeImageObject.
  Qv_Image *MakeImage() {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    if (!image || !Qv_AllocImage(image, kW, kH, 24, 0)) return nullptr;
    for (ULONG y = 0; y < kH; ++y)
      for (ULONG x = 0; x < kW; ++x) {
        image->data_r[y][x] = Original(x, y, 0);
        image->data_g[y][x] = Original(x, y, 1);
        image->data_b[y][x] = Original(x, y, 2);
      }
    // Fills the undo data with the pattern too, since the planes above were written directly and
    // not through a step.
    Qv_CopyImageToUndoData(image, 0, 0, kW - 1, kH - 1, 0, 0);
    return image;
  }

  // Runs ask here while another thread answers the window it opens with a
  // key (Return confirms, Escape cancels), after `meanwhile` ran.
  template <class Ask, class Meanwhile>
  ULONG Answer(Ask ask, ULONG keysym, ULONG character, Meanwhile meanwhile) {
    // The window active now is noted before the helper starts, so that the helper can tell the
    // requester's window from it. Forbid and Permit bracket the read of the shared pointer.
    Forbid();
    Window *before = IntuitionBase->ActiveWindow;
    Permit();
    std::atomic<bool> stop{false};
    // ask() returns only once its window is answered, so the key has to come from a second thread.
    std::thread helper([&] {
      Window *w = dialogtest::NewActiveWindow(before, &stop, 10000);
      // A failed ASSERT leaves only this lambda: no key is sent, and the test's own thread stays
      // in ask().
      ASSERT_NE(w, nullptr);
      // Runs on the helper thread with the window open and no key sent yet, so whatever it writes
      // for the test must bear access from two threads.
      meanwhile();
      Qv_InjectKey(w, keysym, character, TRUE, 0);
      Qv_InjectKey(w, keysym, 0, FALSE, 0);
      Qv_SyncWindow(w);
    });
    const ULONG result = ask();
    // Set before the join, so a helper still waiting for a window that never opened gets told to
    // give up. The join must come before the return, because the helper uses this function's
    // locals by reference.
    stop = true;
    helper.join();
    return result;
  }
  template <class Ask>
  ULONG Answer(Ask ask, ULONG keysym, ULONG character) {
    return Answer(ask, keysym, character, [] {});
  }
};

// Each canvas pixel is traced back to the original by taking off the left and top amounts;
// whatever falls outside the old 8 by 6 area must hold the fill. With amounts 0, 3, 2, 1 the
// canvas becomes 10 by 10, and its pixel (0, 3) is the original (0, 0).
TEST_F(TransformRequesterTest, AddSpaceGrowsTheCanvasWithZerosOrAWhiteStrip) {
  struct Case {
    LONG amounts[4];  // left, top, right, bottom
    ULONG fill;
    // Serves twice: as the value the call returns and as the number of history steps it adds.
    ULONG result;
  };
  const Case cases[] = {
      {{10, 0, 0, 0}, Qv_AddSpaceNoFill, 1},
      {{10, 0, 0, 0}, Qv_AddSpaceWhite, 1},
      {{0, 3, 2, 1}, Qv_AddSpaceWhite, 1},
      {{0, 0, 0, 0}, Qv_AddSpaceWhite, 0},  // nothing to add
  };
  for (const Case &c : cases) {
    const LONG *a = c.amounts;
    SCOPED_TRACE(std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(c.fill));
    Qv_Image *image = MakeImage();
    ASSERT_NE(image, nullptr);
    const ULONG historyBefore = shelltest::HistoryLength(image);
    EXPECT_EQ(Qv__AddSpace(image, a, c.fill), c.result);
    ASSERT_EQ(image->width, kW + a[0] + a[2]);
    ASSERT_EQ(image->height, kH + a[1] + a[3]);
    EXPECT_EQ(shelltest::HistoryLength(image), historyBefore + c.result);
    const UBYTE added = c.fill == Qv_AddSpaceWhite ? 255 : 0;
    for (ULONG y = 0; y < image->height; ++y)
      for (ULONG x = 0; x < image->width; ++x) {
        // Converted to signed before subtracting, so a pixel in the added strip goes negative: x =
        // 4 with 10 added on the left gives -6, which is outside.
        const LONG ox = LONG(x) - a[0], oy = LONG(y) - a[1];
        const bool inside = ox >= 0 && oy >= 0 && ox < LONG(kW) && oy < LONG(kH);
        UBYTE **planes[3] = {image->data_r, image->data_g, image->data_b};
        for (int ch = 0; ch < 3; ++ch) {
          const UBYTE want = inside ? Original(ULONG(ox), ULONG(oy), ch) : added;
          // Stops at the first wrong pixel, which keeps one shift from reporting hundreds of them.
          ASSERT_EQ(planes[ch][y][x], want) << x << "," << y << " channel " << ch;
        }
      }
    Qv_DisposeImageObject(image);
  }
}

TEST_F(TransformRequesterTest, AddSpaceFieldsReadAsAmountsAndFill) {
  Qv_AddSpaceRequester r;
  ASSERT_TRUE(Qv__BuildAddSpaceReq(&r));
  // Starting values that the untouched fields don't give, so the checks below prove that the read
  // wrote all five.
  LONG amounts[4] = {-1, -1, -1, -1};
  ULONG fill = 9;
  Qv__ReadAddSpaceReq(&r, amounts, &fill);
  // The OR of the four is 0 only if each of them is 0; a single leftover -1 would make it -1.
  EXPECT_EQ(amounts[0] | amounts[1] | amounts[2] | amounts[3], 0) << "the fields start at 0";
  EXPECT_EQ(fill, 0u);
  Qv_DoMethod(r.left, Qv_SetNumericValue, 10);
  Qv_DoMethod(r.top, Qv_SetNumericValue, 3);
  Qv_DoMethod(r.right, Qv_SetNumericValue, -5);  // no negative space: a crop is another command
  Qv_DoMethod(r.bottom, Qv_SetNumericValue, 7);
  Qv_DoMethod(r.fill, Qv_SetActivePage, 2);
  Qv__ReadAddSpaceReq(&r, amounts, &fill);
  EXPECT_EQ(amounts[0], 10);
  EXPECT_EQ(amounts[1], 3);
  EXPECT_EQ(amounts[2], 0);
  EXPECT_EQ(amounts[3], 7);
  EXPECT_EQ(fill, 2u);
  Qv_DisposeObject(r.root);

  // Shown and confirmed with every amount at 0, it does nothing.
  // (A new image may already hold a step: the medium it paints with.)
  Qv_Image *image = MakeImage();
  ASSERT_NE(image, nullptr);
  const ULONG steps = shelltest::HistoryLength(image);
  // Return on untouched fields asks for four zero amounts, which gives 0 like the last case of the
  // table in the test above.
  EXPECT_EQ(Answer([&] { return Qv_DoAddSpaceReq(image); }, XK_Return, 13), 0u);
  EXPECT_EQ(image->width, kW);
  EXPECT_EQ(shelltest::HistoryLength(image), steps);
  Qv_DisposeImageObject(image);
}

// The gadget's angle comes back with its sign turned. Each box sets or clears its own flags:
// smooth swaps Qv_TransformSmooth for Qv_TransformNotSmooth, and the layers box switches
// Qv_TransformAllLayers. A flag without a box, such as Qv_TransformLayerTarget in the third case,
// passes through.
TEST_F(TransformRequesterTest, RotateAnswersTheOppositeAngleAndTheBoxesInTheFlags) {
  struct Case {
    ULONG flagsIn;
    LONG gadget;
    bool smooth, layers;
    LONG angle;
    ULONG flagsOut;
  };
  const Case cases[] = {
      {Qv_TransformSmooth, 30, true, false, -30, Qv_TransformSmooth},
      {Qv_TransformSmooth | Qv_TransformAllLayers, 30, false, true, -30,
       Qv_TransformNotSmooth | Qv_TransformAllLayers},
      {Qv_TransformNotSmooth | Qv_TransformAllLayers | Qv_TransformLayerTarget, -45, true, false, 45,
       Qv_TransformSmooth | Qv_TransformLayerTarget},
  };
  for (const Case &c : cases) {
    Qv_RotateRequester r;
    ASSERT_TRUE(Qv__BuildRotateReq(&r, c.flagsIn));
    // The boxes start as the flags say; the angle at 0.
    EXPECT_EQ(Qv_DoMethod(r.smooth, Qv_GetCheckBoxState), (c.flagsIn & Qv_TransformSmooth) ? 1u : 0u);
    EXPECT_EQ(Qv_DoMethod(r.all_layers, Qv_GetCheckBoxState), (c.flagsIn & Qv_TransformAllLayers) ? 1u : 0u);
    EXPECT_EQ(Qv_DoMethod(r.angle, Qv_GetAngle), 0u);
    Qv_DoMethod(r.angle, Qv_SetAngle, c.gadget);
    Qv_DoMethod(r.smooth, Qv_SetCheckBoxState, c.smooth ? 1 : 0);
    Qv_DoMethod(r.all_layers, Qv_SetCheckBoxState, c.layers ? 1 : 0);
    LONG angle = 0;
    // Read and written by the call below, so it starts from the flags the requester was built
    // with.
    ULONG flags = c.flagsIn;
    Qv__ReadRotateReq(&r, &angle, &flags);
    EXPECT_EQ(angle, c.angle) << c.gadget;
    EXPECT_EQ(flags, c.flagsOut) << c.flagsIn;
    Qv_DisposeObject(r.root);
  }

  // Escape writes nothing; Return sets the size to 0 and writes the angle.
  LONG w = 5, h = 6, x = 1, y = 2, angle = 99, v1 = 3, v2 = 4;
  ULONG flags = Qv_TransformSmooth;
  const auto show = [&] { return Qv_ShowTransformRequestor(&w, &h, &x, &y, &angle, &v1, &v2, &flags); };
  EXPECT_EQ(Answer(show, XK_Escape, 27), 0u);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(angle, 99);
  EXPECT_EQ(Answer(show, XK_Return, 13), 1u);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  // The 99 passed in is replaced by 0: the gadget starts at 0, whatever angle the caller hands
  // over.
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(x + y + v1 + v2, 10) << "the other values stay";
  EXPECT_EQ(flags, ULONG(Qv_TransformSmooth));
}

// Rotating by the gadget's 30 turns the image by -30: the same pixels as
// a turn step of -30 made here, and not those of +30.
TEST_F(TransformRequesterTest, RotateBy30TurnsTheImageTheOtherWay) {
  // Turns a fresh image along one of two routes, a step built by hand or the requester's fields
  // handed to Qv__TransformImage, and returns the outcome in a form that can be compared.
  const auto turned = [this](LONG angle, bool direct) {
    Qv_Image *image = MakeImage();
    // ASSERT needs a function returning void, and this lambda returns the pixels.
    EXPECT_NE(image, nullptr);
    if (direct) {
      const ULONG a = Qv_CreateObject("TransformAction", Qv_SetActionImage, image);
      Qv_DoMethod(a, Qv_SetActionRotation, angle);
      Qv_DoMethod(a, Qv_SetTransformActionFlags, Qv_TransformNotSmooth);
      Qv_AddImageAction(image, a, 0);
      EXPECT_EQ(Qv_DoMethod(a, Qv_PerformAction), 1u);
    } else {
      Qv_RotateRequester r;
      EXPECT_TRUE(Qv__BuildRotateReq(&r, Qv_TransformSmooth));
      Qv_DoMethod(r.angle, Qv_SetAngle, angle);
      // Switched off although the requester was built smooth, because the direct route turns
      // unsmoothed and the pixels must match exactly.
      Qv_DoMethod(r.smooth, Qv_SetCheckBoxState, 0);
      LONG turn = 0;
      ULONG flags = Qv_TransformSmooth;
      Qv__ReadRotateReq(&r, &turn, &flags);
      Qv_DisposeObject(r.root);
      EXPECT_EQ(Qv__TransformImage(image, 0, 0, 0, 0, turn, 0, 0, flags), 1u);
      EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(Qv_NewestAction(image), Qv_GetActionName)), "Rotate");
    }
    std::vector<UBYTE> pixels;
    // The size goes in front of the red plane, so canvases of different shape can't compare equal
    // even if their bytes did.
    pixels.push_back(UBYTE(image->width));
    pixels.push_back(UBYTE(image->height));
    for (ULONG yy = 0; yy < image->height; ++yy)
      pixels.insert(pixels.end(), image->data_r[yy], image->data_r[yy] + image->width);
    Qv_DisposeImageObject(image);
    return pixels;
  };
  const std::vector<UBYTE> viaRequester = turned(30, false);
  // An 8 by 6 image turned by 30 degrees spans 8 cos 30 + 6 sin 30, about 9.9 pixels across.
  EXPECT_NE(viaRequester[0], kW) << "a turn of 30 degrees widens the canvas";
  EXPECT_EQ(viaRequester, turned(-30, true));
  EXPECT_NE(viaRequester, turned(30, true));
}

// Progress windows that go on for the first record turned and are stopped
// in the second's: the picture has turned and its layer is being turned
// when the user presses Stop. A lack of memory would be told through
// OutOfMemory, which counts.
struct StopInSecond {
  static inline char displays[8];  // one byte stands for each display
  static inline int begun = 0, toldOutOfMemory = 0;
  // The address alone identifies a display. It repeats after eight, so the ninth display begun
  // would count as the first again.
  static Qv_ProgressDisplay *Display(int i) { return reinterpret_cast<Qv_ProgressDisplay *>(&displays[i % 8]); }
  static Qv_ProgressDisplay *Begin(ULONG, CONST_STRPTR, CONST_STRPTR) { return Display(begun++); }
  // 1 lets the work go on and 0 stops it, so only the first display begun is allowed to finish.
  static LONG Set(Qv_ProgressDisplay *display, LONG, LONG, CONST_STRPTR) { return display == Display(0) ? 1 : 0; }
  static void End(Qv_ProgressDisplay *) {}
  static ULONG OutOfMemory(CONST_STRPTR) { return ++toldOutOfMemory, 0; }
};

// Image > Rotate stopped while a layer turns changes nothing, the picture
// nor any layer, says nothing and leaves no step: Edit > Undo takes back
// the step before it.
TEST_F(TransformRequesterTest, ARotateStoppedWhileALayerTurnsLeavesEveryLayerAndNoStep) {
  Qv_Image *image = MakeImage();
  ASSERT_NE(image, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, kW, kH, 8));
  ASSERT_NE(layer, nullptr);
  const ULONG flags = Qv_TransformNotSmooth | Qv_TransformAllLayers;
  // Done before the hooks are changed, so it completes and gives Undo a step to take back. A half
  // turn keeps the size at 8 by 6, while the quarter turn below would make it 6 by 8.
  ASSERT_EQ(Qv__TransformImage(image, 0, 0, 0, 0, 180, 0, 0, flags), 1u);
  const ULONG halfTurn = Qv_NewestAction(image);
  ASSERT_NE(halfTurn, 0u);
  // A copy and not a pointer, since the turn below may change or replace the plane.
  const std::vector<UBYTE> before(image->data_r[0], image->data_r[0] + kW);

  const Qv_ImageHooks saved = Qv_GetImageHooks();
  // Starts from the current hooks, so those not named below keep working.
  Qv_ImageHooks hooks = saved;
  hooks.BeginProgressDisplay = StopInSecond::Begin, hooks.SetProgressDisplay = StopInSecond::Set;
  hooks.EndProgressDisplay = StopInSecond::End, hooks.OutOfMemory = StopInSecond::OutOfMemory;
  Qv_SetImageHooks(&hooks);
  const ULONG turned = Qv__TransformImage(image, 0, 0, 0, 0, -90, 0, 0, flags);
  // Put back before the first check, so nothing after this line runs with the stopping hooks.
  Qv_SetImageHooks(&saved);
  EXPECT_EQ(turned, 0u);
  EXPECT_GE(StopInSecond::begun, 2) << "the layer's turn was never begun";
  EXPECT_EQ(StopInSecond::toldOutOfMemory, 0) << "a stop is no failure to tell of";
  EXPECT_EQ(image->width, kW) << "the picture turned without its layer";
  EXPECT_EQ(image->height, kH);
  EXPECT_EQ(layer->width, kW);
  EXPECT_EQ(layer->height, kH);
  EXPECT_EQ(std::vector<UBYTE>(image->data_r[0], image->data_r[0] + kW), before);
  EXPECT_EQ(Qv_NewestAction(image), halfTurn) << "the stopped turn stayed in the history";

  // The original row returns only if the half turn is still the newest step and its undo survived
  // the stopped turn.
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);  // Edit > Undo: the half turn
  for (ULONG x = 0; x < kW; ++x) EXPECT_EQ(image->data_r[0][x], Original(x, 0, 0)) << "at " << x;
  Qv_DisposeImageObject(image);
}

TEST_F(TransformRequesterTest, CropRequesterLeavesImageToolAndViewAsTheyWere) {
  for (ULONG key : {ULONG(XK_Escape), ULONG(XK_Return)}) {
    Qv_Image *image = MakeImage();
    ASSERT_NE(image, nullptr);
    const ULONG toolBefore = Qv_CurrentTool();
    // Atomic because the helper thread writes it while the requester runs.
    std::atomic<ULONG> toolDuring{0};
    const ULONG answer = Answer([&] { return Qv_DoCropRequester(image); }, key, key == XK_Return ? 13 : 27,
                               [&] { toolDuring = Qv_CurrentTool(); });
    // Return answers 1 even with no rectangle drawn, so the answer alone doesn't mean that the
    // image changed.
    EXPECT_EQ(answer, key == XK_Return ? 1u : 0u);
    EXPECT_NE(toolDuring.load(), toolBefore) << "the crop tool is current while the requester is open";
    EXPECT_EQ(Qv_CurrentTool(), toolBefore);
    EXPECT_EQ(image->current_view.load(), nullptr);
    // No rectangle was drawn: nothing is cropped.
    EXPECT_EQ(image->width, kW);
    EXPECT_EQ(image->data_g[kH - 1][kW - 1], Original(kW - 1, kH - 1, 1));
    Qv_DisposeImageObject(image);
  }
}

TEST_F(TransformRequesterTest, SpellCheckShowsACopyAndChangesNothing) {
  const ULONG caller = Qv_CreateObjects(0, Qv_TokenStringEdit, Qv_TokenEnd, 0);
  ASSERT_NE(caller, 0u);
  Qv_DoMethod(caller, Qv_SetStringEditText, "Teh caption");
  Qv_SpellCheckRequester r;
  ASSERT_TRUE(Qv__BuildSpellCheckReq(&r, caller, "Caption"));
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(r.text, Qv_GetStringEditText)), "Teh caption");
  // Edits the requester's field only. The caller's text is compared at the end, so that one check
  // covers both this edit and the Return below.
  Qv_DoMethod(r.text, Qv_SetStringEditText, "The caption");
  Qv_DisposeObject(r.root);
  EXPECT_EQ(Answer([&] { return Qv_ShowSpellCheckReq(0, caller, "Caption"); }, XK_Return, 13), 0u);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(caller, Qv_GetStringEditText)), "Teh caption");
  Qv_DisposeObject(caller);
}

}  // namespace
