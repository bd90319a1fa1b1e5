// Undo on pictures opened from files: strokes, a change of the layer's mode
// and Fill Layer go back step by step to the pixels of the file, through
// the undo step the menu and Ctrl+Z send (no replay asked) and the one the
// toolbar's button sends; the loaded-state marker itself stays. Fill Layer
// on a float paint layer covers it exactly once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/files_testutil.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "modes/PosterizeMode.h"
#include "qvio/native_testutil.h"

namespace {

using filestest::DataFile;
using filestest::FilesFixture;
using filestest::PixelOf;

// Every channel of every pixel, shown (data planes) then committed (undo
// planes).
std::vector<float> Picture(const Qv_Image *image) {
  std::vector<float> out;
  for (bool undo : {false, true})
    for (int c = 0; c < 3; ++c)
      for (ULONG y = 0; y < image->height; ++y)
        for (ULONG x = 0; x < image->width; ++x) out.push_back(PixelOf(image, c, x, y, undo));
  return out;
}

// A paint layer's coverage plane, 8-bit or float.
std::vector<float> Coverage(const Qv_Image *layer) {
  std::vector<float> out;
  for (ULONG y = 0; y < layer->height; ++y)
    for (ULONG x = 0; x < layer->width; ++x)
      out.push_back(layer->fdata_single ? layer->fdata_single[y][x] : float(layer->data_single[y][x]));
  return out;
}

bool HasLayer(Qv_Image *image, const Qv_Image *layer) {
  for (Qv_Image *l = first_layer(image); l; l = next_layer(l))
    if (l == layer) return true;
  return false;
}

ULONG HistoryLength(const Qv_Image *image) {
  return ULONG(Qv_DoMethod(image->history, Qv_GetItemCount));
}

class UndoAfterLoad : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    Qv_ImageBase->GlobalGradient.opacity = 255;
    Qv_ImageBase->AutoRedo = 1;
  }
  // Records and performs a filled rectangle on the image's current layer,
  // as the rectangle tool does.
  static void Rectangle(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2) {
    const ULONG a = Qv_CreateObject("RootAction", Qv_SetActionQualifier, 1, Qv_SetActionFlags,
                                    QvActionStyle_Filled, QvTAG_Done);
    const LONG corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (const auto &c : corners) {
      TagItem tags[] = {{Qv_SetActionX, qv::ToWord(c[0])}, {Qv_SetActionY, qv::ToWord(c[1])}, {QvTAG_Done, 0}};
      Qv_DoMethod(a, Qv_AddActionPoint, tags);
    }
    ASSERT_EQ(Qv_AddLayerAction(image->current_layer, a, 0), 1u);
    Qv_DoMethod(a, Qv_PerformAction);
  }
};

// Two strokes, a mode and a fill, taken back one at a time: each undo
// gives the picture as it was before that step, down to the file's pixels;
// one more undo changes nothing. A table of files (8-bit and float) and of
// the two ways the undo step is asked for.
TEST_F(UndoAfterLoad, StepsGoBackOneByOneToThePixelsOfTheFile) {
  const char *files[] = {"flat.png", "float.hdr"};
  const ULONG replays[] = {0, QvHistory_Replay};
  for (const char *file : files)
    for (ULONG replay : replays) {
      SCOPED_TRACE(std::string(file) + (replay ? " toolbar" : " menu"));
      Qv_Image *image = Qv__LoadImageA(DataFile(file).c_str(), nullptr, 0, 0, nullptr);
      ASSERT_NE(image, nullptr);
      ASSERT_NE(image->current_layer, nullptr);
      const ULONG marker_only = HistoryLength(image);
      const std::string opened_mode = image->current_layer->mode_name;
      std::vector<std::vector<float>> before;
      before.push_back(Picture(image));
      Rectangle(image, 1, 1, 4, 3);
      before.push_back(Picture(image));
      Rectangle(image, 2, 2, 5, 3);
      before.push_back(Picture(image));
      Qv_DoImageMethod(image->current_layer, Qv_SetLayerMode, "Negative");
      before.push_back(Picture(image));
      Qv_DoImageMethod(image, Qv_FillLayer, image->current_layer);
      ASSERT_NE(Picture(image), before.back()) << "the fill shows";
      ASSERT_NE(before[1], before[0]) << "the stroke shows";
      for (size_t step = before.size(); step-- > 0;) {
        SCOPED_TRACE("undo back to step " + std::to_string(step));
        Qv__UndoHistoryAction(image, 0, replay);
        EXPECT_EQ(Picture(image), before[step]);
      }
      EXPECT_EQ(HistoryLength(image), marker_only) << "the loaded-state marker stays";
      EXPECT_EQ(image->current_layer->mode_name, opened_mode) << "the mode goes back";
      Qv__UndoHistoryAction(image, 0, replay);
      EXPECT_EQ(Picture(image), before[0]);
      EXPECT_EQ(HistoryLength(image), marker_only);
      Qv_DisposeImageObject(image);
    }
}

// Fill Layer on the float paint layer of a Radiance picture covers it
// exactly once: every coverage value is 1 (never above, where strokes
// were), so the picture shows the mode evenly, strokes or not.
TEST_F(UndoAfterLoad, FillLayerOnAFloatLayerCoversItOnce) {
  Qv_Image *image = Qv__LoadImageA(DataFile("float.hdr").c_str(), nullptr, 0, 0, nullptr);
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = image->current_layer;
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->depth, 32u);
  Qv_DoImageMethod(layer, Qv_SetLayerMode, "Multiply");
  Rectangle(image, 0, 0, 4, 3);
  Rectangle(image, 1, 1, 5, 4);  // overlapping: coverage above 1 where both are
  Qv_DoImageMethod(image, Qv_FillLayer, layer);
  for (ULONG y = 0; y < layer->height; ++y)
    for (ULONG x = 0; x < layer->width; ++x) ASSERT_EQ(layer->fdata_single[y][x], 1.0f) << x << "," << y;
  // Multiply by the layer's colour, evenly: every pixel of the (uniform)
  // picture alike.
  for (int c = 0; c < 3; ++c)
    for (ULONG y = 0; y < image->height; ++y)
      for (ULONG x = 0; x < image->width; ++x)
        EXPECT_EQ(PixelOf(image, c, x, y), PixelOf(image, c, 0, 0)) << "channel " << c << " at " << x << "," << y;
  Qv_DisposeImageObject(image);
}

// A native file opened again: its layer's mode changed, then undone: the
// mode read from the file comes back with its setting.
TEST_F(UndoAfterLoad, AModeChangedOnAReopenedLayeredFileGoesBack) {
  nativetest::Scene scene = nativetest::BuildScene(false, 21, 13);
  ASSERT_NE(scene.image, nullptr);
  const std::string path = Path("layered.vls");
  ASSERT_EQ(nativetest::SaveNative(scene.image, path), QVIO_OK);
  nativetest::DisposeScene(scene);
  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr);
  ASSERT_NE(image, nullptr);
  Qv_Image *paint = first_layer(image);
  ASSERT_NE(paint, nullptr);
  ASSERT_STREQ(paint->mode_name, "Posterize");
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, paint);
  const std::vector<float> opened = Picture(image);
  Qv_DoImageMethod(paint, Qv_SetLayerMode, "Negative");
  ASSERT_STREQ(paint->mode_name, "Negative");
  ASSERT_NE(Picture(image), opened);
  Qv__UndoHistoryAction(image, 0, 0);
  EXPECT_STREQ(paint->mode_name, "Posterize");
  ASSERT_NE(paint->mode, 0u);
  EXPECT_EQ(Qv_DoMethod(paint->mode, Qv_GetPosterizeShift), ULONG(nativetest::kSceneShift))
      << "the mode comes back with the setting it had";
  Qv_FullProcessImage(image);
  EXPECT_EQ(Picture(image), opened);
  Qv_DisposeImageObject(image);
}

// A native file opened again holds painted layers but none of the steps
// that painted them: a stroke on its paint layer undone, and the layer
// deleted and brought back by undo, each give back the picture as opened,
// with the layer's coverage as the file held it.
TEST_F(UndoAfterLoad, AReopenedLayerKeepsItsPixelsThroughUndo) {
  for (bool isFloat : {false, true}) {
    SCOPED_TRACE(isFloat ? "float" : "8-bit");
    nativetest::Scene scene = nativetest::BuildScene(isFloat, 21, 13);
    ASSERT_NE(scene.image, nullptr);
    const std::string path = Path(isFloat ? "painted-float.vls" : "painted.vls");
    ASSERT_EQ(nativetest::SaveNative(scene.image, path), QVIO_OK);
    nativetest::DisposeScene(scene);
    Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr);
    ASSERT_NE(image, nullptr);
    Qv_Image *paint = first_layer(image);
    ASSERT_NE(paint, nullptr);
    Qv_DoImageMethod(image, Qv_SetCurrentLayer, paint);
    const std::vector<float> opened = Picture(image);
    const std::vector<float> coverage = Coverage(paint);
    ASSERT_NE(coverage, std::vector<float>(coverage.size(), 0.0f)) << "the file's layer is painted";

    Rectangle(image, 2, 2, 9, 6);
    ASSERT_NE(Coverage(paint), coverage) << "the stroke paints";
    Qv__UndoHistoryAction(image, 0, 0);
    EXPECT_EQ(Coverage(paint), coverage) << "the stroke undone";
    EXPECT_EQ(Picture(image), opened) << "the stroke undone";

    Qv_DoImageMethod(image, Qv_DisposeLayer, paint);
    ASSERT_FALSE(HasLayer(image, paint)) << "the layer is deleted";
    Qv__UndoHistoryAction(image, 0, 0);
    ASSERT_TRUE(HasLayer(image, paint)) << "the deletion undone";
    EXPECT_EQ(Coverage(paint), coverage) << "the deletion undone";
    Qv_FullProcessImage(image);
    EXPECT_EQ(Picture(image), opened) << "the deletion undone";
    Qv_DisposeImageObject(image);
  }
}

// A picture saved and then taken back a step (or given it again) is no
// longer the one in its file: it counts as changed, so that closing it
// asks first. A step that cannot be undone changes nothing and counts
// nothing.
TEST_F(UndoAfterLoad, UndoOrRedoAfterASaveCountsAsAChange) {
  std::filesystem::copy_file(DataFile("flat.png"), Path("saved.png"));
  Qv_Image *image = Qv__LoadImageA(Path("saved.png").c_str(), nullptr, 0, 0, nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->current_layer, nullptr);
  Qv__UndoHistoryAction(image, 0, 0);
  EXPECT_EQ(image->change_count, 0u) << "nothing to undo but the file's own state";
  Rectangle(image, 1, 1, 4, 3);
  const struct {
    const char *name;
    void (*step)(Qv_Image *);
  } steps[] = {{"undo", [](Qv_Image *i) { Qv__UndoHistoryAction(i, 0, 0); }},
               {"redo", [](Qv_Image *i) { Qv__RedoHistoryAction(i); }}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    char path[QvMAX_PATH];
    std::snprintf(path, sizeof path, "%s", Path("saved.png").c_str());
    Qv__SaveImageA(image, path, "PNG", 0, QVIO_LOAD_QUIET, nullptr);
    ASSERT_EQ(image->change_count, 0u) << "saved";
    s.step(image);
    EXPECT_NE(image->change_count, 0u) << "the picture is not the one saved";
  }
  Qv_DisposeImageObject(image);
}

}  // namespace
