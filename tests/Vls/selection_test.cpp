// The selection of an image: made on demand, select all, none and invert,
// the target of an operation, brush lines limited by the selection, and
// the outline rule behind the marching ants at 1:1 and zoomed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vls/lib/display/selectionoutline.h"
#include "Vls/Actions/classes.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/selection.h"
#include "image_testutil.h"

namespace {

using imgtest::ImageClassFixture;

class SelectionTest : public ImageClassFixture {
 protected:
  void TearDown() override {
    for (Qv_Image *image : made) Qv_DisposeImageObject(image);
    made.clear();
    ImageClassFixture::TearDown();
  }
  Qv_Image *Make(ULONG w, ULONG h, ULONG depth) {
    Qv_Image *image = NewImage(QvImageKind_Image, w, h, depth);
    if (image) made.push_back(image);
    return image;
  }
  // Every selection value as 0 ... 255 (a float mask times 255).
  static std::vector<int> Values(const Qv_Image *selection) {
    std::vector<int> values;
    for (ULONG y = 0; y < selection->height; ++y) {
      for (ULONG x = 0; x < selection->width; ++x) {
        values.push_back(selection->depth == 32 ? int(selection->fdata_single[y][x] * 255.0f + 0.5f)
                                                : selection->data_single[y][x]);
      }
    }
    return values;
  }
  std::vector<Qv_Image *> made;
};

TEST_F(SelectionTest, LockMakesAnEmptySelectionUnlessModeTwo) {
  struct Case {
    ULONG depth, mask_depth;
  };
  for (const Case c : {Case{24, 8}, Case{8, 8}, Case{96, 32}, Case{32, 32}}) {
    Qv_Image *image = Make(6, 4, c.depth);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Qv_LockSelection(image, QvImageLock_SharedInner), nullptr);
    EXPECT_EQ(image->selection, nullptr);

    Qv_Image *selection = Qv_LockSelection(image, QvImageLock_Shared);
    ASSERT_NE(selection, nullptr) << c.depth;
    EXPECT_EQ(image->selection, selection);
    EXPECT_EQ(selection->width, 6u);
    EXPECT_EQ(selection->height, 4u);
    EXPECT_EQ(selection->depth, c.mask_depth);
    EXPECT_NE(selection->outline, nullptr);
    EXPECT_NE(image->selection_notify, 0u);
    EXPECT_EQ(Values(selection), std::vector<int>(24, 0));
    EXPECT_TRUE(Qv_UnlockSelection(image, QvImageLock_Shared));
    // Now there is one, mode 2 takes it.
    EXPECT_EQ(Qv_LockSelection(image, QvImageLock_SharedInner), selection);
    Qv_UnlockSelection(image, QvImageLock_SharedInner);
  }
  EXPECT_EQ(Qv_LockSelection(nullptr, QvImageLock_Shared), nullptr);
  EXPECT_FALSE(Qv_UnlockSelection(nullptr, QvImageLock_Shared));
}

TEST_F(SelectionTest, AllNoneAndInvert) {
  struct Case {
    ULONG depth;
    bool history;  // the history's InvertImageAction class is there
  };
  for (const Case c : {Case{24, false}, Case{96, false}, Case{24, true}, Case{96, true}}) {
    const ULONG depth = c.depth;
    if (c.history) {
      ASSERT_TRUE(Qv_InitRootActionClass(Qv_GetGlobalData()));
      ASSERT_TRUE(Qv_InitInvertImageActionClass(Qv_GetGlobalData()));
    }
    Qv_Image *image = Make(5, 3, depth);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Qv_HandleSelectionCommand(image, Qv_SelectAll, nullptr), 0u);
    ASSERT_NE(image->selection, nullptr);
    EXPECT_EQ(Values(image->selection), std::vector<int>(15, 255)) << depth;
    // The image rebuilt the outline: a 5 x 3 mask is all edge but its middle.
    EXPECT_EQ(image->selection->outline[0][0], 0x1F);
    EXPECT_EQ(image->selection->outline[1][0], 0x11);
    // With the history's action class the inversion is its step; without,
    // it is done in place. Either way the mask is inverted.
    EXPECT_EQ(Qv_HandleSelectionCommand(image, Qv_InvertSelection, nullptr), 0u);
    EXPECT_EQ(Values(image->selection), std::vector<int>(15, 0)) << depth;
    const ULONG newest = Qv_NewestAction(image);
    EXPECT_EQ(newest != 0 && Qv_GetObjectClassID(newest) == QvClassID_InvertImageAction, c.history);
    EXPECT_EQ(Qv_HandleSelectionCommand(image, Qv_SelectNone, nullptr), 1u);
    EXPECT_EQ(image->selection, nullptr);
    EXPECT_EQ(image->selection_notify, 0u);
    // Invert without a selection makes one and inverts "nothing selected".
    Qv_HandleSelectionCommand(image, Qv_InvertSelection, nullptr);
    ASSERT_NE(image->selection, nullptr);
    EXPECT_EQ(Values(image->selection), std::vector<int>(15, 255)) << depth;
    EXPECT_EQ(Qv_HandleSelectionCommand(image, Qv_SelectAll + 1, nullptr), 0u);  // not a command
    Qv_DisposeImageObject(image);
    made.pop_back();
    if (c.history) Qv_CleanupInvertImageActionClass(), Qv_CleanupRootActionClass();
  }
}

// A change of the mask reaches the image, which tells its views.
// Select None drops the mask an inversion was made on, which the step
// stays in the history for: undo and redo of the inversion work on the
// selection the image has then (made when it has none).
TEST_F(SelectionTest, AnInversionIsTakenBackAndDoneAgainAfterSelectNone) {
  ASSERT_TRUE(Qv_InitRootActionClass(Qv_GetGlobalData()));
  ASSERT_TRUE(Qv_InitInvertImageActionClass(Qv_GetGlobalData()));
  for (const ULONG depth : {24u, 96u}) {
    SCOPED_TRACE(depth);
    Qv_Image *image = Make(5, 3, depth);
    ASSERT_NE(image, nullptr);
    Qv_HandleSelectionCommand(image, Qv_SelectAll, nullptr);
    Qv_HandleSelectionCommand(image, Qv_InvertSelection, nullptr);
    const ULONG step = Qv_NewestAction(image);
    ASSERT_NE(step, 0u);
    EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(step, Qv_GetActionName)), "Invert Selection");
    Qv_HandleSelectionCommand(image, Qv_SelectNone, nullptr);
    ASSERT_EQ(image->selection, nullptr);
    ASSERT_EQ(Qv__UndoHistoryAction(image, step, 0), ULONG(QvHistoryStep_Done));
    ASSERT_NE(image->selection, nullptr);
    EXPECT_EQ(Values(image->selection), std::vector<int>(15, 255)) << "undone";
    ASSERT_EQ(Qv__RedoHistoryAction(image), ULONG(QvHistoryStep_Done));
    ASSERT_NE(image->selection, nullptr);
    EXPECT_EQ(Values(image->selection), std::vector<int>(15, 0)) << "redone";
  }
  for (Qv_Image *image : made) Qv_DisposeImageObject(image);
  made.clear();
  Qv_CleanupInvertImageActionClass(), Qv_CleanupRootActionClass();
}

TEST_F(SelectionTest, MaskChangesAreForwardedToTheImage) {
  Qv_Image *image = Make(7, 5, 24);
  ASSERT_NE(image, nullptr);
  std::vector<std::vector<LONG>> heard;
  const IPTR entry = Qv_AddCallBackNotify(Qv_GetImageHandle(image), Qv_ImageDataModified, Qv_EveryValue,
                       [](IPTR user, ULONG, ULONG, IPTR *v) {
                         reinterpret_cast<std::vector<std::vector<LONG>> *>(user)->push_back(
                             {LONG(v[0]), LONG(v[2]), LONG(v[3]), LONG(v[4]), LONG(v[5])});
                       },
                       reinterpret_cast<IPTR>(&heard));
  Qv_HandleSelectionCommand(image, Qv_SelectAll, nullptr);
  EXPECT_EQ(heard, (std::vector<std::vector<LONG>>{{LONG(QvModified_Rect), 0, 0, 6, 4}}));
  Qv_RemoveNotify(Qv_GetImageHandle(image), entry);
}

TEST_F(SelectionTest, TargetIsTheLayerOrTheLockedSelection) {
  Qv_Image *image = Make(4, 4, 24);
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 4, 4, 8));
  ASSERT_NE(layer, nullptr);
  Qv_Image *selection = Qv_LockSelection(image, QvImageLock_Shared);
  ASSERT_NE(selection, nullptr);
  const ULONG held = selection->lock_depth;

  struct Case {
    ULONG flags;
    Qv_Image *expected;
    ULONG extra_locks;
  };
  const Case cases[] = {{QvTarget_Layer, layer, 0},
                        {QvTarget_Layer | QvTarget_Selection, layer, 0},
                        {QvTarget_Selection, selection, 1},
                        {0, nullptr, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(Qv_LockTargetImage(image, c.flags, QvImageLock_Shared), c.expected) << c.flags;
    EXPECT_EQ(selection->lock_depth, held + c.extra_locks) << c.flags;
    EXPECT_TRUE(Qv_UnlockTargetImage(image, c.flags, QvImageLock_Shared));
    EXPECT_EQ(selection->lock_depth, held) << c.flags;
  }
  Qv_UnlockSelection(image, QvImageLock_Shared);
  EXPECT_EQ(Qv_LockTargetImage(nullptr, QvTarget_Layer, 1), nullptr);
  EXPECT_FALSE(Qv_UnlockTargetImage(nullptr, QvTarget_Layer, 1));
}

TEST(SelectionBrushLine, EightBitAddIsLimitedBySelection) {
  struct Case {
    UBYTE t, m, s;
    LONG strength;
    bool with_selection;
    UBYTE expected;
  };
  const Case cases[] = {
      {0, 255, 128, 255, true, 63},    // (128 x 255 x 128) >> 16
      {0, 255, 0, 255, false, 254},    // (255 x 255) >> 8
      {10, 200, 255, 100, true, 10 + (100 * 200 * 255 >> 16)},  // min(strength, s) = strength
      {250, 255, 255, 255, true, 255},  // clamped
      {100, 255, 0, 255, true, 100},    // not selected: nothing added
      {100, 255, 0, -400, false, 0},    // a negative strength takes away, down to 0
  };
  for (const Case &c : cases) {
    UBYTE t[3] = {0, c.t, 0};
    const UBYTE m[3] = {0, c.m, 0};
    UBYTE row0[8] = {}, row1[8] = {};
    row1[4] = c.s;
    UBYTE *rows[2] = {row0, row1};
    // The line starts at selection column 3 of row 1; its pixel 1 is column 4.
    Qv__AddLineToTransparency(nullptr, 3, 1, t, m, c.with_selection ? rows : nullptr, c.strength, 3);
    EXPECT_EQ(t[1], c.expected) << int(c.t) << " " << int(c.m) << " " << int(c.s);
    EXPECT_EQ(t[0], 0);
  }
  UBYTE t = 7;
  const UBYTE m = 255;
  Qv__AddLineToTransparency(nullptr, 0, 0, &t, &m, nullptr, 255, 0);  // count 0: nothing
  EXPECT_EQ(t, 7);
}

TEST(SelectionBrushLine, FloatAddStaysInRange) {
  struct Case {
    float t, m, s, strength;
    bool with_selection;
    float expected;
  };
  const Case cases[] = {{0.25f, 0.5f, 0.5f, 1.0f, true, 0.5f},
                        {0.25f, 0.5f, 0.0f, 1.0f, false, 0.75f},
                        {0.9f, 1.0f, 1.0f, 2.0f, true, 1.0f},
                        {0.1f, 1.0f, 1.0f, -3.0f, false, 0.0f}};
  for (const Case &c : cases) {
    float t = c.t, m = c.m, s = c.s;
    float *rows[1] = {&s};
    Qv__AddLineToTransparency(nullptr, 0, 0, &t, &m, c.with_selection ? rows : nullptr, c.strength, 1);
    EXPECT_FLOAT_EQ(t, c.expected);
  }
}

// ---- the outline rule --------------------------------------------------------

// A selection record of its own over a drawn mask: '#' selected, '.' not.
class OutlineTest : public ImageClassFixture {
 protected:
  void TearDown() override {
    Qv_DisposeImageObject(mask);
    ImageClassFixture::TearDown();
  }
  void Draw(const std::vector<std::string> &rows, ULONG depth = 8) {
    mask = NewImage(QvImageKind_PaintLayer, ULONG(rows[0].size()), ULONG(rows.size()), depth,
                    QvImageFlag_NoUndo);
    ASSERT_NE(mask, nullptr);
    for (ULONG y = 0; y < rows.size(); ++y) {
      for (ULONG x = 0; x < rows[y].size(); ++x) {
        const bool on = rows[y][x] == '#';
        if (depth == 32) mask->fdata_single[y][x] = on ? 1.0f : 0.0f;
        else mask->data_single[y][x] = on ? 255 : 0;
      }
    }
  }
  // The outline as rows of '#' and '.' for a view of zoomed size.
  std::vector<std::string> Outline(ULONG zw, ULONG zh) const {
    const Qv_OutlineMapping map = Qv_OutlineMappingFor(mask->width, mask->height, zw, zh);
    std::vector<std::string> rows(zh, std::string(zw, '.'));
    for (ULONG y = 0; y < zh; ++y) {
      for (ULONG x = 0; x < zw; ++x) {
        if (Qv__IsSelectionOutline(mask, map, LONG(x), LONG(y))) rows[y][x] = '#';
      }
    }
    return rows;
  }
  Qv_Image *mask = nullptr;
};

TEST_F(OutlineTest, BorderOfTheSelectedPixelsAtOneToOne) {
  for (ULONG depth : {8u, 32u}) {
    Draw({".....",
          ".###.",
          ".###.",
          ".###.",
          "....."}, depth);
    EXPECT_EQ(Outline(5, 5), (std::vector<std::string>{".....",
                                                       ".###.",
                                                       ".#.#.",
                                                       ".###.",
                                                       "....."}))
        << depth;
    Qv_DisposeImageObject(mask);
    mask = nullptr;
  }
  // A fully selected image has ants along its four edges.
  Draw({"####", "####", "####"});
  EXPECT_EQ(Outline(4, 3), (std::vector<std::string>{"####", "#..#", "####"}));
}

TEST_F(OutlineTest, ZoomedOutlineIsTakenAtViewResolution) {
  Draw({"####", "####", "####"});
  EXPECT_EQ(Outline(8, 6), (std::vector<std::string>{"########",
                                                     "#......#",
                                                     "#......#",
                                                     "#......#",
                                                     "#......#",
                                                     "########"}));
  // Zoomed out to half, zoomed pixel x reads image pixel 2x, and its
  // neighbours are two image pixels away; image column and row 7 are never
  // read, and the view's last column and row border the outside.
  Qv_DisposeImageObject(mask);
  Draw({"........",
        ".######.",
        ".######.",
        ".######.",
        ".######.",
        ".######.",
        ".######.",
        "........"});
  EXPECT_EQ(Outline(4, 4), (std::vector<std::string>{"....", ".###", ".#.#", ".###"}));
}

TEST_F(OutlineTest, SampleThresholds) {
  struct Case {
    UBYTE byte;
    float value;
    bool set;
  };
  for (const Case c : {Case{127, 127.0f / 255.0f, false}, Case{128, 128.0f / 255.0f, true}}) {
    for (ULONG depth : {8u, 32u}) {
      Draw({"#"}, depth);
      if (depth == 32) mask->fdata_single[0][0] = c.value;
      else mask->data_single[0][0] = c.byte;
      // A single pixel is on the outline exactly when it is set.
      EXPECT_EQ(Outline(1, 1)[0] == "#", c.set) << int(c.byte) << " depth " << depth;
      Qv_DisposeImageObject(mask);
      mask = nullptr;
    }
  }
}

TEST_F(OutlineTest, OutlinePlaneHoldsOneBitAPixelLowestFirst) {
  Draw({"##########", "##########", "....######"});
  ASSERT_TRUE(Qv__AllocSelectionOutline(mask));
  ASSERT_TRUE(Qv__RebuildSelectionOutline(mask));
  // Rows 0 and 2 are edges; row 1: columns 0 and 9 (image edges) and 0 ... 4
  // above the unselected run of row 2.
  EXPECT_EQ(mask->outline[0][0], 0xFF);
  EXPECT_EQ(mask->outline[0][1], 0x03);
  EXPECT_EQ(mask->outline[1][0], 0x1F);  // pixels 0 ... 4
  EXPECT_EQ(mask->outline[1][1], 0x02);  // pixel 9
  EXPECT_EQ(mask->outline[2][0], 0xF0);
  EXPECT_EQ(mask->outline[2][1], 0x03);

  // A part rebuild rounds x1 down to a whole byte and leaves other rows.
  mask->data_single[1][9] = 255;
  mask->outline[0][0] = 0;
  Qv__MakeSelectionOutline(mask, mask->data_single, 5, 1, 9, 1);
  EXPECT_EQ(mask->outline[0][0], 0);      // row 0 untouched
  EXPECT_EQ(mask->outline[1][0], 0x1F);   // the whole byte was redone, same bits
}

TEST_F(OutlineTest, AntsAlternateEveryFourPixels) {
  Draw({"########", "########"});
  mask->ants_counter = 0;
  const Qv_OutlineMapping map = Qv_OutlineMappingFor(8, 2, 8, 2);
  UBYTE line[8 * 3];
  std::fill(std::begin(line), std::end(line), UBYTE(77));
  Qv__RenderSelectionLine(mask, line, 0, 7, 0, map);
  // Phase (counter + x + y) mod 8 above 3 is white: columns 4 ... 7 of row 0.
  for (int x = 0; x < 8; ++x) {
    const UBYTE expected = x >= 4 ? 255 : 0;
    EXPECT_EQ(line[3 * x], expected) << x;
    EXPECT_EQ(line[3 * x + 2], expected) << x;
  }
  // The mask of the same row, shifted by the counter: pens 1 white, 2 black.
  mask->ants_counter = 1;
  UBYTE pens[2][8];
  EXPECT_EQ(Qv__SelectionOutlineMask(mask, map, 0, 0, 7, 1, &pens[0][0], 8), 16u);
  EXPECT_EQ(std::vector<UBYTE>(pens[0], pens[0] + 8), (std::vector<UBYTE>{2, 2, 2, 1, 1, 1, 1, 2}));
  // A pixel off the outline keeps its colour in a line.
  Draw({"###", "###", "###"});
  std::fill(std::begin(line), std::end(line), UBYTE(77));
  Qv__RenderSelectionLine(mask, line, 1, 1, 1, Qv_OutlineMappingFor(3, 3, 3, 3));
  EXPECT_EQ(line[0], 77);
}

// A size change that leaves the selection at the old size drops it, as
// Select None would: it would limit painting to its old extent. One that
// keeps the size keeps it.
TEST_F(SelectionTest, ASizeChangeDropsASelectionOfTheOldSize) {
  struct Case {
    ULONG width, height;
    bool kept;
  } const cases[] = {{12, 8, false}, {3, 4, false}, {6, 4, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    Qv_Image *image = Make(6, 4, 24);
    ASSERT_NE(image, nullptr);
    Qv_HandleSelectionCommand(image, Qv_SelectAll, nullptr);
    ASSERT_NE(image->selection, nullptr);
    ASSERT_TRUE(Qv_BeginNewImageSize(image, c.width, c.height));
    ASSERT_TRUE(Qv_EndNewImageSize(image, c.width, c.height));
    EXPECT_EQ(image->selection != nullptr, c.kept);
    EXPECT_EQ(image->selection_notify != 0, c.kept);
  }
}

TEST_F(SelectionTest, LockRebuildsAnOutlineASizeChangeFreed) {
  Qv_Image *image = Make(6, 6, 24);
  ASSERT_NE(image, nullptr);
  Qv_HandleSelectionCommand(image, Qv_SelectAll, nullptr);
  Qv_Image *selection = image->selection;
  ASSERT_NE(selection, nullptr);
  Qv_FreeImageData(selection->outline);
  selection->outline = nullptr;
  ASSERT_EQ(Qv_LockSelection(image, QvImageLock_SharedInner), selection);
  ASSERT_NE(selection->outline, nullptr);
  EXPECT_EQ(selection->outline[0][0], 0x3F);  // the top edge
  EXPECT_EQ(selection->outline[2][0], 0x21);  // columns 0 and 5
  Qv_UnlockSelection(image, QvImageLock_SharedInner);
}

}  // namespace
