// Opening files into images: flat files of the common formats and float
// files (made by outside tools, tests/data/Files/make_files.sh), a layered
// image written through the native format, the load flags, the caption,
// files the user chooses in the requester, and loads that fail, are
// cancelled half way or lose their file - which leave nothing behind.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Files/files_testutil.h"
#include "Qv/Clipboard.h"
#include "Qv/main.h"
#include "Qv/FileListEntry.h"
#include "Qv/FileListModel.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Window.h"
#include "Vls/Files/imagefiles.h"
#include "host/exec/workers.h"
#include "host/windows/windows.h"
#include "support/large_jpeg.h"
#include "host/windows/windows_inject.h"
#include "support/wait_until.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "modes/PosterizeMode.h"
#include "qvio/native_testutil.h"
#include "qvio/RootQVIO.h"
#include "qvio/qvio.h"
#include "support/dialog_testutil.h"

namespace {

using filestest::DataFile;
using filestest::FilesFixture;
using filestest::ListedImages;
using filestest::PixelOf;

// Follows the image's own layer links from first_layer, so the vector keeps list order and the
// tests below can index it. It takes one level only: layers nested in an image layer come from a
// second call on that layer.
std::vector<Qv_Image *> Layers(const Qv_Image *image) {
  std::vector<Qv_Image *> layers;
  for (Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer)) layers.push_back(layer);
  return layers;
}

// Collects the action handles from first item to last. The front element is the one
// ExpectOneLoadedStateMarker treats as the newest step.
std::vector<ULONG> History(const Qv_Image *image) {
  std::vector<ULONG> actions;
  // A zero handle means the image has no history. The loop then starts at 0 and an empty vector
  // comes back, with no method called on a null list.
  const ULONG list = image->history;
  for (ULONG a = list ? ULONG(Qv_DoMethod(list, Qv_GetFirstItem)) : 0; a;
       a = ULONG(Qv_DoMethod(list, Qv_GetNextItem, a)))
    actions.push_back(a);
  return actions;
}

// The history holds exactly one loaded-state marker, the newest step, and
// it cannot be undone.
void ExpectOneLoadedStateMarker(const Qv_Image *image, const std::string &what) {
  const std::vector<ULONG> actions = History(image);
  // Guards the front() calls below. In a helper like this ASSERT returns from the helper alone, so
  // the calling test goes on after a failure.
  ASSERT_FALSE(actions.empty()) << what;
  int markers = 0;
  // The comparison adds 0 or 1, so markers counts the root actions anywhere in the history, while
  // the next check pins the newest step to be one of them.
  for (ULONG a : actions) markers += Qv_GetObjectClassID(a) == QvClassID_RootAction;
  EXPECT_EQ(markers, 1) << what;
  EXPECT_EQ(Qv_GetObjectClassID(actions.front()), QvClassID_RootAction) << what;
  EXPECT_TRUE(Qv_DoMethod(actions.front(), Qv_GetActionFlags) & QvActionFlag_NoUndo) << what;
}

class Load : public FilesFixture {};

// ---- flat files ----------------------------------------------------------------

struct Sample {
  // The pixel's place, counted from 0. The values beside it are in the file's own units: 0 to 255
  // for 8-bit files, plain floats for float files.
  ULONG x, y;
  float r, g, b;
};

struct FlatCase {
  const char *file, *label;
  ULONG width, height;
  // Bits per pixel of the image over its three channels, then bits of the layer's single coverage
  // plane: 24 goes with 8, and 96 with 32.
  ULONG depth, layerDepth;
  // Largest difference allowed per channel; 0 demands equality. For float.hdr the pixel's largest
  // value 4 is 0.5 x 2^3, so one mantissa step is 8 / 256 = 0.03125, and 0.04 lets one step pass
  // but not two.
  float tolerance;
  std::vector<Sample> samples;
};

// The quadrants of flat.* (make_files.sh), sampled inside 8 x 8 blocks that
// lie wholly in one quadrant so that JPEG's blocks do not blur them.
const std::vector<Sample> kQuadrants = {
    {3, 2, 200, 30, 40}, {28, 2, 10, 120, 250}, {3, 20, 0, 255, 0}, {28, 20, 255, 255, 255}};

// Runs each file through the same full check. The grey samples follow 8 * x + y, so (15, 11) is
// 131, and a grey or palette file must still arrive as three 8-bit channels, hence depth 24.
TEST_F(Load, FlatFilesOpenWithOneLayerAMarkerAndAView) {
  const std::vector<FlatCase> cases = {
      {"flat.png", "PNG", 32, 24, 24, 8, 0, kQuadrants},
      {"flat.jpg", "JPEG", 32, 24, 24, 8, 6, kQuadrants},
      {"flat.gif", "GIF", 32, 24, 24, 8, 0, kQuadrants},
      {"grey.png", "PNG", 16, 12, 24, 8, 0, {{0, 0, 0, 0, 0}, {15, 11, 131, 131, 131}, {5, 3, 43, 43, 43}}},
      {"palette.png", "PNG", 8, 6, 24, 8, 0,
       {{0, 0, 200, 30, 40}, {7, 0, 10, 120, 250}, {0, 5, 0, 255, 0}, {7, 5, 255, 255, 255}}},
      // RGBE keeps 8 bits of mantissa under the pixel's largest value (4).
      {"float.hdr", "Radiance", 6, 4, 96, 32, 0.04f, {{0, 0, 0.5f, 2, 4}, {5, 3, 0.5f, 2, 4}}},
      {"float.tif", "TIFF", 6, 4, 96, 32, 0, {{0, 0, 0.5f, 2, 4}, {5, 3, 0.5f, 2, 4}}},
  };
  for (const FlatCase &c : cases) {
    // Names the file in failure messages, because all cases share the same lines.
    SCOPED_TRACE(c.file);
    const std::string path = DataFile(c.file);
    Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->depth, c.depth);
    EXPECT_STREQ(image->path, path.c_str());
    EXPECT_STREQ(image->loaded_format_name, c.label);
    EXPECT_STREQ(image->format_name, c.label);
    // A file just opened counts as saved, unlike the clipboard picture further down, whose count
    // starts above zero.
    EXPECT_EQ(image->change_count, 0u);
    for (const Sample &s : c.samples) {
      const float want[3] = {s.r, s.g, s.b};
      for (int ch = 0; ch < 3; ++ch) {
        // The last argument of PixelOf is the one WrongPixels calls undo. True reads the pixels
        // beneath the layers, false the data planes composited with them.
        EXPECT_NEAR(PixelOf(image, ch, s.x, s.y, true), want[ch], c.tolerance)
            << s.x << "," << s.y << " channel " << ch;
        // The layer just added has nothing painted on it, so both readings must agree exactly,
        // even where the format itself needs a tolerance.
        EXPECT_EQ(PixelOf(image, ch, s.x, s.y, false), PixelOf(image, ch, s.x, s.y, true)) << "image data as loaded";
      }
    }
    const std::vector<Qv_Image *> layers = Layers(image);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]->kind, QvImageKind_PaintLayer);
    EXPECT_EQ(layers[0]->depth, c.layerDepth);
    EXPECT_EQ(layers[0]->width, c.width);
    EXPECT_EQ(layers[0]->height, c.height);
    // The new layer is also the current one.
    EXPECT_EQ(image->current_layer, layers[0]);
    ExpectOneLoadedStateMarker(image, c.file);
    // The list must hold this image and nothing else. That works in a loop only because each case
    // disposes of its image at the end.
    EXPECT_EQ(ListedImages(), std::vector<Qv_Image *>{image});
    EXPECT_NE(image->current_view, nullptr);
    EXPECT_EQ(Qv__GetActiveImage(), image);
    EXPECT_TRUE(Messages().empty());
    Qv_DisposeImageObject(image);
  }
}

TEST_F(Load, EightBitFilesOpenAsFloatWhenAskedUnlessBare) {
  // Asks for 8-bit files to be widened on opening: the image goes from 24 to 96 bits and its layer
  // from 8 to 32.
  Qv_ImageBase->Convert8To32 = 1;
  const std::string path = DataFile("flat.png");
  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->depth, 96u);
  ASSERT_NE(image->current_layer, nullptr);
  EXPECT_EQ(image->current_layer->depth, 32u);
  // The display gamma of 8-bit files (2.2) is undone: (v / 255) ^ 2.2.
  const float want[3] = {200, 30, 40};
  // For red, 200 / 255 = 0.784 and 0.784 ^ 2.2 is about 0.586; for green, 30 gives about 0.009. A
  // plain division by 255 would miss by far more than the 1e-4 allowed.
  for (int ch = 0; ch < 3; ++ch)
    EXPECT_NEAR(PixelOf(image, ch, 3, 2, true), std::pow(want[ch] / 255.0, 2.2), 1e-4) << ch;

  // The conversion switch is still on here, yet a bare load must keep the file's 24 bits.
  Qv_Image *bare = Qv__LoadImageA(path.c_str(), nullptr, 0, ULONG(Qv_LoadBare) | QVIO_LOAD_QUIET, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->depth, 24u);
  // A bare record is in no image list, as the next test shows, so whoever loaded it has to dispose
  // of it.
  Qv_DisposeImageObject(bare);
}

// Each row gives the flags and what must follow from them. The flags act separately: leaving out
// the view keeps the layer and undo planes, leaving out undo keeps the layer and view, and a bare
// load has none of these.
TEST_F(Load, FlagsSayWhetherTheImageIsListedGivenALayerAndShown) {
  struct Case {
    ULONG flags;
    bool listed, undo;
    size_t layers;
    bool view;
  };
  const Case cases[] = {
      {0, true, true, 1, true},
      {Qv_LoadNoView, true, true, 1, false},
      {Qv_LoadNoUndo, true, false, 1, true},
      {ULONG(Qv_LoadBare) | QVIO_LOAD_QUIET, false, false, 0, false},
  };
  const std::string path = DataFile("flat.png");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    // Clears what an earlier case left active, so the check on the active image below speaks of
    // this load alone.
    Qv__SetActiveImage(nullptr);
    Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, c.flags, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(!ListedImages().empty(), c.listed);
    // The undo planes are judged by the red one; a null pointer means that none were kept.
    EXPECT_EQ(image->undo_r != nullptr, c.undo);
    EXPECT_EQ(Layers(image).size(), c.layers);
    EXPECT_EQ(image->current_view != nullptr, c.view);
    // Shares the view column: an image becomes active on loading only if it is shown.
    EXPECT_EQ(Qv__GetActiveImage() == image, c.view);
    if (!c.listed) {
      EXPECT_NE(image->span_first, nullptr) << "a bare record keeps spans";
    }
    Qv_DisposeImageObject(image);
  }
  // With undo off for the program the first layer is a token one.
  Qv_ImageBase->NoUndo = 1;
  // The file is 32 x 24, so a layer of 4 x 4 cannot be one made to the image's size.
  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, Qv_LoadNoView, nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->current_layer, nullptr);
  EXPECT_EQ(image->current_layer->width, 4u);
  EXPECT_EQ(image->current_layer->height, 4u);
}

// A picture from a source without a file (here the clipboard) asks for no
// file, and counts as unsaved until it is saved.
TEST_F(Load, ASourceWithoutAFileAsksForNoneAndCountsAsUnsaved) {
  // Binary mode keeps the PNG bytes unchanged, as the clipboard must hold exactly what the file
  // holds.
  std::ifstream in(DataFile("flat.png"), std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char *types[] = {"image/png"};
  const void *data[] = {png.data()};
  const size_t sizes[] = {png.size()};
  ASSERT_TRUE(Qv_SetClipboardData(types, data, sizes, 1));
  // A null path together with a source object means the pixels come from that object. With no path
  // and no source the loader opens the requester instead, as the RequestedLoad tests use it.
  const ULONG clipboard = Qv_CreateObject("ClipboardQVIO");
  ASSERT_NE(clipboard, 0u);
  Qv_Image *image = Qv__LoadImageA(nullptr, nullptr, clipboard, 0, nullptr);
  // The source stays the caller's: the load does not dispose of it, and the image outlives it.
  Qv_DisposeObject(clipboard);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 32u);
  // The sample (28, 2) lies in the second quadrant of flat.png, whose green is 120.
  EXPECT_EQ(PixelOf(image, 1, 28, 2, true), 120);
  EXPECT_STREQ(image->path, "") << "never saved";
  EXPECT_NE(image->change_count, 0u) << "in no file until it is saved, so it counts as changed";
  EXPECT_EQ(Layers(image).size(), 1u);
  EXPECT_NE(image->current_view, nullptr);
  EXPECT_EQ(Qv_KeptFileRequester(), 0u) << "no requester was made";
}

// ---- the native layered format -------------------------------------------------

class LayeredLoad : public FilesFixture, public ::testing::WithParamInterface<bool> {};

// Every pixel of the record's plane equals the scene's pattern number `plane`.
int WrongPixels(const Qv_Image *r, int plane, int channels, bool undo) {
  // Depths 32 and 96 are float, for one plane and for three, so the same helper serves layers and
  // whole images. The pattern differs between the two kinds.
  const bool isFloat = r->depth == 32 || r->depth == 96;
  // Counting instead of checking each pixel gives one failure with a number in it rather than one
  // line per wrong pixel.
  int wrong = 0;
  for (int c = 0; c < channels; ++c)
    for (ULONG y = 0; y < r->height; ++y)
      for (ULONG x = 0; x < r->width; ++x)
        wrong += PixelOf(r, c, x, y, undo) != nativetest::Pattern(plane, c, x, y, isFloat);
  return wrong;
}

// Writes a scene, drops it and reads it back. Each plane was filled with a numbered pattern, so a
// plane restored to the wrong place shows up as wrong pixels. The parameter chooses the 8-bit or
// the float scene.
TEST_P(LayeredLoad, OpensWithLayersSettingsAndAttachedImages) {
  const bool isFloat = GetParam();
  nativetest::Scene scene = nativetest::BuildScene(isFloat, 37, 23);
  // All parts must exist before the save, or a missing one would look like a fault of the load.
  ASSERT_TRUE(scene.image && scene.paint && scene.imageLayer && scene.nested && scene.alpha && scene.secondary);
  const std::string path = Path("layered.vls");
  ASSERT_EQ(nativetest::SaveNative(scene.image, path), QVIO_OK);
  nativetest::DisposeScene(scene);
  // With the scene gone and the list empty, whatever is found below can only have come from the
  // file.
  ASSERT_TRUE(ListedImages().empty());

  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->depth, isFloat ? 96u : 24u);
  EXPECT_STREQ(image->loaded_format_name, "Vellichrome");
  // Read beneath the layers, because the data planes have the two layers composited over them and
  // no longer match the bare pattern.
  EXPECT_EQ(WrongPixels(image, 0, 3, true), 0) << "the pixels beneath the layers";

  const std::vector<Qv_Image *> layers = Layers(image);
  // Two, not three: the nested layer belongs to the image layer and is counted there.
  ASSERT_EQ(layers.size(), 2u);
  Qv_Image *paint = layers[0], *imageLayer = layers[1];
  EXPECT_EQ(paint->kind, QvImageKind_PaintLayer);
  EXPECT_EQ(paint->depth, isFloat ? 32u : 8u);
  // A paint layer has one plane of coverage, so one channel is compared, at the depth of the layer
  // itself.
  EXPECT_EQ(WrongPixels(paint, 2, 1, false), 0) << "paint layer coverage";
  // The scene's two colours differ: the layer paints with its depth's.
  if (isFloat) {
    EXPECT_EQ(paint->fcolour[0], 0.5f);
    EXPECT_EQ(paint->fcolour[1], 1.25f);
    EXPECT_EQ(paint->fcolour[2], -2.0f);
  } else {
    EXPECT_EQ(paint->colour[0], 10);
    EXPECT_EQ(paint->colour[1], 20);
    EXPECT_EQ(paint->colour[2], 30);
  }
  // 256 is fully opaque; the smaller values belong to single channels and tone ranges and must
  // come back in their own slots.
  EXPECT_EQ(paint->opacity[QvOpacity_Overall], 256);
  EXPECT_EQ(paint->opacity[QvOpacity_Red], 100);
  EXPECT_EQ(paint->opacity[QvOpacity_Shadow], 7);
  EXPECT_EQ(paint->vignette_mode, 2u);
  EXPECT_EQ(paint->vignette_size, 40u);
  EXPECT_EQ(paint->vignette_softness, 9u);
  EXPECT_EQ(paint->vignette_invert, 1u);
  EXPECT_EQ(paint->pos.x, 5);
  // A layer may start above or left of the image, so the sign has to survive the file.
  EXPECT_EQ(paint->pos.y, -3);
  EXPECT_EQ(paint->span_first[0], 0);
  // Spans hold the first and last column used in a row, both included: in a scene 37 wide and 23
  // high, row 22 is the last row and column 36 the last column.
  EXPECT_EQ(paint->span_last[22], 36);
  EXPECT_STREQ(paint->mode_name, "Posterize");
  // The mode is an object handle; stop here if it is zero, since the next line calls a method on
  // it.
  ASSERT_NE(paint->mode, 0u);
  EXPECT_EQ(Qv_DoMethod(paint->mode, Qv_GetPosterizeShift), ULONG(nativetest::kSceneShift))
      << "the mode's stored setting";

  EXPECT_EQ(imageLayer->kind, QvImageKind_ImageLayer);
  // The image layer has a size of its own, 19 x 13, apart from the image's 37 x 23.
  EXPECT_EQ(imageLayer->width, 19u);
  EXPECT_EQ(imageLayer->height, 13u);
  // The pixels beneath its nested layer; its data planes are composited
  // anew with the nested layer, which paints in the default Paint mode.
  EXPECT_EQ(WrongPixels(imageLayer, 3, 3, true), 0) << "image layer pixels";
  // On an image layer inner_layer is the mask, a one-plane record.
  ASSERT_NE(imageLayer->inner_layer, nullptr);
  EXPECT_EQ(WrongPixels(imageLayer->inner_layer, 4, 1, false), 0) << "image layer mask";
  const std::vector<Qv_Image *> nested = Layers(imageLayer);
  ASSERT_EQ(nested.size(), 1u);
  // The image layer points to its nested layer as the one to paint on.
  EXPECT_EQ(imageLayer->paint_layer, nested[0]);
  EXPECT_EQ(WrongPixels(nested[0], 5, 1, false), 0) << "nested paint layer";

  // The alpha and secondary images are images of their own, listed.
  ASSERT_NE(imageLayer->alpha_image, nullptr);
  EXPECT_EQ(WrongPixels(imageLayer->alpha_image, 6, 3, false), 0) << "the image layer's alpha image";
  ASSERT_NE(nested[0]->secondary_image, nullptr);
  EXPECT_EQ(WrongPixels(nested[0]->secondary_image, 7, 3, false), 0) << "the nested layer's secondary image";
  const std::vector<Qv_Image *> listed = ListedImages();
  // The image, the alpha image and the secondary image. Layers are not entries of the image list.
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed.back(), image) << "the file's image is listed after its attached images";

  ExpectOneLoadedStateMarker(image, "layered");
  // Of the two layers the last one becomes current.
  EXPECT_EQ(image->current_layer, imageLayer);
  EXPECT_EQ(image->composite_enable, 1u);
  EXPECT_EQ(imageLayer->composite_enable, 1u);
  EXPECT_EQ(Qv__GetActiveImage(), image);
}

// The parameter also names the two runs, EightBit and Float, so a failure tells which depth broke.
INSTANTIATE_TEST_SUITE_P(Depths, LayeredLoad, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Float" : "EightBit"; });

TEST_F(Load, CaptionAndFileGammaAreTakenOver) {
  Qv_Image *image = Qv__LoadImageA(DataFile("caption.jpg").c_str(), nullptr, 0, Qv_LoadNoView, nullptr);
  ASSERT_NE(image, nullptr);
  // The text record is a separate allocation that may be absent, so it is checked before its
  // fields are read.
  ASSERT_NE(image->iptc, nullptr);
  EXPECT_STREQ(image->iptc->caption, "Harbour at dawn");
  EXPECT_STREQ(image->iptc->byline, "Ada Lovelace");
  EXPECT_STREQ(image->iptc->object_name, "harbour");
  // A file that names no gamma keeps the image's own.
  EXPECT_FLOAT_EQ(image->inv_gamma, 1.0f / Qv_ImageBase->DisplayGamma[2]);
}

// ---- failures --------------------------------------------------------------------

TEST_F(Load, FilesThatCannotBeReadLeaveNothingAndSayWhy) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load starts.
  std::ofstream(Path("notes.txt")) << "These are not the pixels you are looking for.\n";
  // Opening the stream is enough to create a file of zero bytes.
  std::ofstream(Path("empty.png"));
  struct Case {
    std::string path;
    ULONG result;
  };
  const Case cases[] = {
      {Path("missing.png"), QVIO_CANTOPEN},
      {DataFile("truncated.png"), QVIO_READERROR},
      {Path("notes.txt"), QVIO_UNKNOWNFORMAT},
      {Path("empty.png"), QVIO_READERROR},
  };
  // Taken before the loads, so an image that is made and then dropped on failure has to bring the
  // count back to this number.
  const LONG live = LiveImages();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // Both rounds must fail alike; only the message may differ.
    for (ULONG quiet : {0u, ULONG(QVIO_LOAD_QUIET)}) {
      Messages().clear();
      ULONG result = 0;
      // The form without the final A takes its tags inline. The loader writes the reason to the
      // address given with QVIOA_Result, also when it returns null.
      EXPECT_EQ(Qv__LoadImage(c.path.c_str(), nullptr, 0, quiet, QVIOA_Result, &result), nullptr);
      EXPECT_NE(result, QVIO_OK);
      // For files that are found but break while being read, the exact code is left open, and only
      // the check above applies: not QVIO_OK.
      if (c.result != QVIO_READERROR) {
        EXPECT_EQ(result, c.result);
      }
      // A quiet load shows nothing, but the caller still learns the reason from result.
      EXPECT_EQ(Messages().size(), quiet ? 0u : 1u);
      EXPECT_TRUE(ListedImages().empty());
      EXPECT_EQ(LiveImages(), live) << "the new image went again";
      EXPECT_EQ(Qv__GetActiveImage(), nullptr);
    }
  }
}

// A progress window of our own: it counts polls and answers "stop" from the
// poll given on, and can do something to the file when it opens (which is
// after the file was identified, before its pixels are read).
struct ProgressScript {
  int polls = 0;
  // Large enough that the script does not stop a load unless a test lowers it.
  int stopAt = 1 << 30;
  std::function<void()> onBegin;
};
// Global because the hooks are plain functions with no argument through which a test could pass
// its own state.
ProgressScript gProgress;
Qv_ProgressDisplay *BeginProgress(ULONG, CONST_STRPTR, CONST_STRPTR) {
  if (gProgress.onBegin) gProgress.onBegin();
  // The loader needs a non-null display to work with. The two hooks below ignore the pointer, so
  // the cast value serves only as a token.
  return reinterpret_cast<Qv_ProgressDisplay *>(&gProgress);
}
// Nonzero means go on. With stopAt 2 the first poll gives 1 < 2 and continues; the second gives 2
// < 2 and stops.
LONG SetProgress(Qv_ProgressDisplay *, LONG, LONG, CONST_STRPTR) { return ++gProgress.polls < gProgress.stopAt; }
void EndProgress(Qv_ProgressDisplay *) {}

class ProgressLoad : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    // Reset before the hooks go in, so that no poll count or onBegin from an earlier test reaches
    // this one.
    gProgress = ProgressScript{};
    PutProgress(true);
  }
  void TearDown() override {
    // Taken out first, in the reverse order of SetUp.
    PutProgress(false);
    FilesFixture::TearDown();
  }
  // Installing and removing name the same three pairs, so both stay in step when a hook is added
  // here.
  static void PutProgress(bool put) {
    Qv_PutImageHooks(put, QvHook{&Qv_ImageHooks::BeginProgressDisplay, &BeginProgress},
                     QvHook{&Qv_ImageHooks::SetProgressDisplay, &SetProgress},
                     QvHook{&Qv_ImageHooks::EndProgressDisplay, &EndProgress});
  }
};

TEST_F(ProgressLoad, CancelledHalfWayLeavesNothing) {
  nativetest::Scene scene = nativetest::BuildScene(false, 300, 200);
  ASSERT_TRUE(scene.image);
  const std::string path = Path("big.vls");
  ASSERT_EQ(nativetest::SaveNative(scene.image, path), QVIO_OK);
  nativetest::DisposeScene(scene);
  // Starts the count afresh after the save, so that only polls of the load are counted towards
  // stopAt.
  gProgress = ProgressScript{};
  gProgress.stopAt = 2;
  const LONG live = LiveImages();
  ULONG result = 0;
  EXPECT_EQ(Qv__LoadImage(path.c_str(), nullptr, 0, 0, QVIOA_Result, &result), nullptr);
  EXPECT_EQ(result, QVIO_CANCELLED);
  // Without this, a load that gave up before reading pixels would pass as a cancel half way.
  EXPECT_GE(gProgress.polls, 2) << "the load had begun";
  EXPECT_TRUE(Messages().empty()) << "a cancel is never shown";
  EXPECT_TRUE(ListedImages().empty());
  EXPECT_EQ(LiveImages(), live);
}

// Uses onBegin as the gap between the two steps: the format is already known from the intact file
// when the file is emptied or removed.
TEST_F(ProgressLoad, AFileThatGoesBetweenIdentifyAndLoad) {
  struct Case {
    const char *fixture;
    bool cutShort;  // else removed
  };
  const Case cases[] = {{"flat.png", true}, {"flat.png", false}, {"float.tif", true}, {"float.tif", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.cutShort ? " cut short" : " removed"));
    const std::string path = Path(std::string("going-") + c.fixture);
    // The two cases of a fixture share one target name, and the first leaves a file of zero bytes
    // there, which must be replaced by a whole copy.
    std::filesystem::copy_file(DataFile(c.fixture), path, std::filesystem::copy_options::overwrite_existing);
    gProgress = ProgressScript{};
    // The lambda refers to c and path of this turn of the loop. The next turn resets the script
    // before it loads.
    gProgress.onBegin = [&] {
      // Both calls return 0 on success, so one check covers either way of losing the file.
      const int done = c.cutShort ? ::truncate(path.c_str(), 0) : ::unlink(path.c_str());
      EXPECT_EQ(done, 0);
    };
    Messages().clear();
    const LONG live = LiveImages();
    // These classes read the file by its name: it is gone or empty when
    // they come to it.
    EXPECT_EQ(Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(ListedImages().empty());
    EXPECT_EQ(LiveImages(), live);
  }
}

// ---- buffers no file format makes: a source whose buffer a test writes ----------

// What the source "LoadProbeQVIO" delivers: an 8 x 6 planar RGB image
// whose pixels and layers `fill` writes.
struct SourceScript {
  ULONG width = 8, height = 6;
  ULONG type = QVIO_BUF_RGB8PLANAR;
  // Runs when the pixels are asked for, not at identification. Left empty, the source reports
  // success with the buffer as it was handed in.
  std::function<void(QVIO_Header *)> fill;
};
// Global because the class below is reached through its name and its method function, neither of
// which carries a test's state.
SourceScript gSource;

// Answers the two methods a load needs, with the header as first argument in both, and hands the
// others to the superclass object.
IPTR DoLoadProbe(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOIdentify:
      // Size, depth and type are told at this step, before pixels are requested, so fill finds
      // them already set.
      header->buffer->width = gSource.width;
      header->buffer->height = gSource.height;
      header->buffer->depth = 24;
      header->buffer->type = gSource.type;
      return QVIO_OK;
    case Qv_QVIOLoad:
      if (gSource.fill) gSource.fill(header);
      return QVIO_OK;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

// Makes the RootQVIO part on which DoLoadProbe falls back, with both load and save capabilities.
ULONG MakeLoadProbeSuper(struct TagItem *) {
  return Qv_CreateObject("RootQVIO", Qv_SetQVIOCapabilities, QVIO_CAPS_LOADSAVE, Qv_SetQVIOFlags, 0);
}

constexpr qv::ClassInfo kLoadProbeInfo{.Name = "LoadProbeQVIO",
                                       .Super = "RootQVIO",
                                       .ClassID = 7998,
                                       .InstanceSize = sizeof(Qv_Object),
                                       .Do = DoLoadProbe,
                                       .MakeSuper = MakeLoadProbeSuper};
using LoadProbeClass = qv::ClassOf<kLoadProbeInfo>;

class SourceLoad : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    gSource = SourceScript{};
    // The class is created by name, so it has to be registered first, and that in turn needs the
    // object system set up by the base fixture.
    ASSERT_EQ(LoadProbeClass::Init(), 1u);
  }
  void TearDown() override {
    // Removed while the base fixture's set-up still stands.
    LoadProbeClass::Cleanup();
    FilesFixture::TearDown();
  }
  // The default skips the view, since most of these tests look only at pixels. A refused buffer
  // gives null, and a returned image is the caller's.
  static Qv_Image *LoadFromSource(ULONG flags = Qv_LoadNoView) {
    const ULONG source = Qv_CreateObject("LoadProbeQVIO");
    Qv_Image *image = Qv__LoadImageA(nullptr, nullptr, source, flags, nullptr);
    // Disposed of on success and failure alike; the image does not depend on it any more.
    Qv_DisposeObject(source);
    return image;
  }
};

void FillPlane(UBYTE *row0, ULONG bytesPerRow, ULONG width, ULONG height, UBYTE value) {
  // Steps by the row's stride but writes only width bytes, so padding at the row ends stays as it
  // was. The offset is widened to 64 bits before it is multiplied.
  for (ULONG y = 0; y < height; ++y) std::memset(row0 + uint64_t(y) * bytesPerRow, value, width);
}

TEST_F(SourceLoad, FileGammaAndThePhotoshopMaskMultiply) {
  gSource.fill = [](QVIO_Header *h) {
    QVIO_ImageBuffer *b = h->buffer;
    // The image keeps the inverse: 1 / 2.0 = 0.5.
    b->file_gamma = 2.0f;
    std::snprintf(h->loader_name, sizeof h->loader_name, "PSD");
    QVIO_ImageBuffer *layer = QVIO_AddLayer(b, 4, 3, 24, QVIO_BUF_RGB8PLANAR, 2, 0);
    // An ASSERT in a lambda leaves only the lambda, so the load would still go on; the layer count
    // checked below then catches it.
    ASSERT_NE(layer, nullptr);
    layer->layer_kind = 2;
    for (UBYTE *plane : {layer->red, layer->green, layer->blue}) FillPlane(plane, layer->bytes_per_row, 4, 3, 200);
    // 200 x 128 / 255 is 100.4, and the layer must hold 100 in both sets of planes, while the mask
    // itself keeps its 128.
    FillPlane(layer->mask->grey, layer->mask->bytes_per_row, 4, 3, 128);
  };
  Qv_Image *image = LoadFromSource();
  ASSERT_NE(image, nullptr);
  EXPECT_FLOAT_EQ(image->inv_gamma, 0.5f);
  const std::vector<Qv_Image *> layers = Layers(image);
  ASSERT_EQ(layers.size(), 1u);
  // Photoshop keeps a layer's pixels unmultiplied by its mask: 200 x 128 / 255.
  for (bool undo : {false, true}) EXPECT_EQ(PixelOf(layers[0], 1, 3, 2, undo), 100) << undo;
  ASSERT_NE(layers[0]->inner_layer, nullptr);
  EXPECT_EQ(PixelOf(layers[0]->inner_layer, 0, 3, 2), 128);
}

TEST_F(SourceLoad, ABufferOfAKindNoImageTakesIsRefusedWithAMessage) {
  gSource.type = QVIO_BUF_RGBA8;  // chunky: never converted to planes
  const LONG live = LiveImages();
  // Flags 0 ask for messages and a view, so both a missing message and a leftover image would
  // show.
  EXPECT_EQ(LoadFromSource(0), nullptr);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(ListedImages().empty());
  EXPECT_EQ(LiveImages(), live);
}

// Feeds values that a damaged file could carry. The load must succeed, and each odd part must fall
// back alone without spoiling the rest of its layer or the next layer.
TEST_F(SourceLoad, OddLayerBuffersAreReadOnlyWhereTheyFit) {
  // Declared outside the lambda so that the handle can be looked up again after the load.
  ULONG notAMode = 0;
  gSource.fill = [&](QVIO_Header *h) {
    QVIO_ImageBuffer *b = h->buffer;
    // A float coverage in an 8-bit image, larger than the image, of a kind
    // no format gives: a paint layer with nothing copied.
    QVIO_ImageBuffer *odd = QVIO_AddLayer(b, 50, 40, 32, QVIO_BUF_FLOAT, 1, 0);
    ASSERT_NE(odd, nullptr);
    odd->layer_kind = 7;
    // Damaged settings: opacities beyond opaque, a placement that is not a
    // number, and a stored "mode" that is no mode.
    ULONG *w = odd->descriptor.words;
    w[QVIO_LD_Opacities] = 5;
    // One word, two outcomes below: the overall opacity comes out as 64, which is the low half
    // 0x0040, while red is limited to 256.
    for (ULONG i = 0; i < 5; ++i) w[QVIO_LD_OpacityData + i] = 0xFFFF0040;
    w[QVIO_LD_Placements] = 4;
    for (ULONG i = QVIO_LD_Placements + 2; i < QVIO_LD_Opacities; ++i) w[i] = 0x7FF80000;  // NaN as float and as double
    // A live object of a class that is no mode, so a test for a nonzero handle would not be enough
    // to turn it away.
    notAMode = Qv_CreateObject("Text");
    w[QVIO_LD_Mode] = 3;
    w[QVIO_LD_ModeObject] = notAMode;
    // An image layer whose mask is smaller than itself.
    QVIO_ImageBuffer *masked = QVIO_AddLayer(b, 6, 5, 24, QVIO_BUF_RGB8PLANAR, 1, 0);
    ASSERT_NE(masked, nullptr);
    masked->layer_kind = 2;
    // The mask is 2 x 2 under a layer of 6 x 5, so most of the layer has no mask data to read.
    masked->mask = QVIO_AllocBuffer(2, 2, 8, 0, QVIO_BUF_GREY8, 0);
    ASSERT_NE(masked->mask, nullptr);
    FillPlane(masked->mask->grey, masked->mask->bytes_per_row, 2, 2, 77);
  };
  Qv_Image *image = LoadFromSource();
  ASSERT_NE(image, nullptr);
  const std::vector<Qv_Image *> layers = Layers(image);
  ASSERT_EQ(layers.size(), 2u);
  Qv_Image *odd = layers[0];
  EXPECT_EQ(odd->kind, QvImageKind_PaintLayer);
  EXPECT_EQ(odd->width, 50u);
  // The last pixel of a 50 x 40 layer in an 8 x 6 image: the layer keeps its own size, and its
  // plane is cleared to the end.
  EXPECT_EQ(PixelOf(odd, 0, 49, 39), 0) << "a float coverage is not read into 8 bits";
  EXPECT_EQ(odd->opacity[QvOpacity_Overall], 64);
  EXPECT_EQ(odd->opacity[QvOpacity_Red], 256) << "beyond opaque reads as opaque";
  EXPECT_EQ(odd->pos.x, 0);
  EXPECT_EQ(odd->pos.width, 50) << "a damaged placement leaves the layer's own";
  // The load takes over the stored object, so one it cannot use as a mode must be disposed of and
  // its handle no longer resolve.
  EXPECT_EQ(Qv_GetObjectInstance(notAMode), nullptr) << "the stored object went";
  Qv_Image *masked = layers[1];
  ASSERT_NE(masked->inner_layer, nullptr);
  // (1, 1) is the last pixel the small mask covers. One step right and one step down lie outside
  // it and must read 0, not bytes of a neighbouring row.
  EXPECT_EQ(PixelOf(masked->inner_layer, 0, 1, 1), 77);
  EXPECT_EQ(PixelOf(masked->inner_layer, 0, 2, 1), 0);
  EXPECT_EQ(PixelOf(masked->inner_layer, 0, 1, 2), 0);
}

// ---- numbered sequences ---------------------------------------------------------------


TEST_F(Load, ANumberedFileAsksAboutItsSequenceWhenANeighbourExists) {
  // The question comes only when the number just below or just above exists. For 5 with 3 and 7
  // there is none, so nothing is asked, though the frame number is still taken. The two digits of
  // shot12 are not read as a frame at all.
  struct Case {
    const char *open;
    std::vector<const char *> others;
    bool asked;
    ULONG frame, first, last;  // first and last when the sequence is chosen
  };
  const Case cases[] = {
      {"frame0001.png", {"frame0002.png"}, true, 1, 1, 2},
      {"frame0001.png", {"frame0000.png"}, true, 1, 0, 1},
      {"frame0000.png", {"frame0001.png"}, true, 0, 0, 1},
      {"frame0005.png", {"frame0003.png", "frame0007.png"}, false, 5, 0, 0},
      {"shot12.png", {"shot13.png"}, false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.open);
    // Starts each case with an empty folder, since a frame left by an earlier case would count as
    // a neighbour.
    std::filesystem::remove_all(Path("seq"));
    std::filesystem::create_directory(Path("seq"));
    for (const char *name : c.others) std::filesystem::copy_file(DataFile("flat.png"), Path("seq/") + name);
    const std::string path = Path("seq/") + c.open;
    std::filesystem::copy_file(DataFile("flat.png"), path);

    // The active window is changed by other threads, so it is read with task switching held off.
    Forbid();
    Window *before = IntuitionBase->ActiveWindow;
    Permit();
    // Atomic because the user thread reads it while this thread is still loading. The plain bool
    // beside it is read here only after the join.
    std::atomic<bool> loaded{false};
    bool asked = false;
    // The load blocks this thread while the requester is open, so the answer has to come from
    // another one.
    std::thread user([&] {
      if (Window *requester = dialogtest::NewActiveWindow(before, &loaded, 10000)) {
        asked = true;
        // A key press and its release, as a real keyboard would send them.
        Qv_InjectKey(requester, XK_Return, '\r', TRUE, 0);  // Ok: the sequence
        Qv_InjectKey(requester, XK_Return, 0, FALSE, 0);
      }
    });
    Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, ULONG(Qv_LoadSequence) | Qv_LoadNoView, nullptr);
    // Set before the join: when no question was asked, this tells the waiting thread that no
    // requester will come.
    loaded = true;
    user.join();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(image->frame, c.frame);
    // Range fields stay 0 unless the sequence was chosen, even where the frame itself is known.
    EXPECT_EQ(image->first_frame, c.first);
    EXPECT_EQ(image->last_frame, c.last);
    Qv_DisposeImageObject(image);
  }
}

// ---- the file requester ------------------------------------------------------------


class RequestedLoad : public FilesFixture {
 protected:
  // The kept requester once its window is open and its drawer listed. The
  // folder tree lists every folder above the drawer (all of /tmp), which
  // on a busy machine takes seconds: the limit is generous.
  static ULONG OpenRequester() {
    // Stays 0 if the time runs out, which the callers check for.
    ULONG open = 0;
    testsupport::WaitUntil(
        [&] {
          // Looked up again at each poll, because the loading thread makes the requester some time
          // after this wait begins.
          const ULONG requester = Qv_KeptFileRequester();
          const ULONG window = requester ? Qv_SearchHierachyForClassId(requester, Qv_WindowClassID) : 0;
          // The window is tested first, so the requester is asked about its state only once it is
          // on screen. It must be idle as well as done with its scan, or a choice could meet a
          // half-filled list.
          if (window && Qv_WindowHostWindow(window) && Qv_DoMethod(requester, Qv_FileRequesterIdle) &&
              Qv_DoMethod(requester, Qv_GetFileRequesterScanState) == 2)
            open = requester;
          return open != 0;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(10));
    return open;
  }
  static void Choose(ULONG requester, ULONG choice) {
    const ULONG window = Qv_SearchHierachyForClassId(requester, Qv_WindowClassID);
    // Posted to the window instead of called directly, because the requester is being served by
    // the thread that runs the load.
    Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, requester, Qv_FileRequesterChoice, choice, 0);
  }
};

TEST_F(RequestedLoad, EveryChosenFileOpensAndCancelOpensNone) {
  for (const char *name : {"a.png", "b.png", "c.png"})
    std::filesystem::copy_file(DataFile("flat.png"), Path(name));
  // The requester starts in this folder, which holds just the three copies.
  std::snprintf(Qv_ImageBase->LoadPath, sizeof(Qv_ImageBase->LoadPath), "%s", dir_.c_str());
  Qv_ImageBase->LoadSetsSave = 1;
  Qv_Image *last = nullptr;
  // The load waits for the user, so it runs in its own thread; last is read only after the join.
  std::thread user([&] { last = Qv__LoadImageA(nullptr, nullptr, 0, 0, nullptr); });
  const ULONG requester = OpenRequester();
  ASSERT_NE(requester, 0u);
  Qv_FileEntryList *entries = dialogtest::FileRowsOf(requester);
  ASSERT_NE(entries, nullptr);
  {
    // The rows are shared with the requester's threads. The block ends before the choice is
    // posted, so the lock is free again when the requester acts on it.
    std::lock_guard<std::mutex> guard(entries->lock);
    ASSERT_EQ(entries->rows.size(), 3u);
    for (auto &row : entries->rows) row->selected = true;
  }
  Choose(requester, Qv_ChoiceOk);
  user.join();
  const std::vector<Qv_Image *> listed = ListedImages();
  ASSERT_EQ(listed.size(), 3u);
  // Several files are opened by one call, which returns the image opened last. The files open in
  // name order, so that is c.png.
  EXPECT_EQ(last, listed.back());
  EXPECT_STREQ(last->path, Path("c.png").c_str());
  for (Qv_Image *image : listed) EXPECT_NE(image->current_view, nullptr) << image->path;
  // (Which image is active at the end is left to the views: each window's
  // thread makes its image active when the window is activated, in no
  // order between windows.)
  EXPECT_STREQ(Qv_ImageBase->SavePath, dir_.c_str()) << "the load folder is the save folder too";

  std::thread again([&] { last = Qv__LoadImageA(nullptr, nullptr, 0, 0, nullptr); });
  // The same handle must come back: the requester is kept and shown again, not made anew.
  ASSERT_EQ(OpenRequester(), requester);
  Choose(requester, Qv_ChoiceCancel);
  again.join();
  EXPECT_EQ(last, nullptr);
  // A cancel opens nothing and leaves the three images from before alone.
  EXPECT_EQ(ListedImages().size(), 3u);
}

// ---- the hooks ----------------------------------------------------------------------

TEST_F(Load, TheImageClassesReachLoaderAndSaverThroughTheirHooks) {
  // A copy of the table, so the calls below still have their pointers whatever happens to the
  // table itself.
  const Qv_ImageHooks hooks = Qv_GetImageHooks();
  ASSERT_NE(hooks.FillImage, nullptr);
  ASSERT_NE(hooks.LoadImage, nullptr);
  ASSERT_NE(hooks.SaveImage, nullptr);
  auto *record = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_ImageLayer, QvTAG_Done));
  ASSERT_NE(record, nullptr);
  // Fills a record that already exists instead of making one, and returns 1 on success. The record
  // still belongs to the test.
  EXPECT_EQ(hooks.FillImage(record, DataFile("flat.gif").c_str(), nullptr, 0, QVIO_LOAD_QUIET, nullptr), 1u);
  EXPECT_EQ(record->width, 32u);
  EXPECT_EQ(PixelOf(record, 2, 28, 2), 250);
  Qv_DisposeImageObject(record);
  // Removing must clear all three entries, so that no caller can reach the loader through a stale
  // pointer.
  Qv_RemoveImageFileHooks();
  EXPECT_EQ(Qv_GetImageHooks().LoadImage, nullptr);
  EXPECT_EQ(Qv_GetImageHooks().FillImage, nullptr);
  EXPECT_EQ(Qv_GetImageHooks().SaveImage, nullptr);
}

// A large JPEG is decoded on several processors at once (in bands of rows,
// each band's decoder reading over the rows above it). The image opened
// must be the one the decode in one pass gives, shown in its view; a file
// damaged or cut short late in its data is reported as the one pass reports
// it, with the same rows; a cancel half way leaves nothing.
std::string WriteLargeJpeg(const std::string &path) {
  // The leading colons reach the support function that this one hides. Neither side is a multiple
  // of 8 (1283 = 160 x 8 + 3, 1031 = 128 x 8 + 7), so the blocks at the right and bottom edges are
  // only partly used.
  return ::WriteLargeJpeg(path, {2, 2, 0, false}, 1283, 1031);
}

// What an open shows: the image's pixels and the messages, or nothing.
struct Opened {
  // Kept apart from the pixels, so that a failed open differs from an image without data.
  bool image = false, view = false;
  std::vector<UBYTE> pixels;
  std::vector<std::string> messages;
};

Opened OpenWith(const std::string &path, ULONG workers) {
  Qv_SetWorkerLimit(workers);
  FilesFixture::Messages().clear();
  Opened out;
  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr);
  // Put back straight after the load and before the early return, so a failed open does not leave
  // the limit set for later tests.
  Qv_SetWorkerLimit(0);
  out.messages = FilesFixture::Messages();
  if (!image) return out;
  out.image = true;
  out.view = image->current_view != nullptr;
  // Copies row by row through the row pointers and stops at the width, so padding, whose content
  // may differ between runs, stays out of the comparison. It reads bytes, so it fits 8-bit images
  // only.
  for (UBYTE **plane : {image->data_r, image->data_g, image->data_b})
    for (ULONG y = 0; y < image->height; ++y) out.pixels.insert(out.pixels.end(), plane[y], plane[y] + image->width);
  Qv_DisposeImageObject(image);
  return out;
}

void ExpectOpensAsInOnePass(const std::string &path, const std::string &what) {
  // The limit of 1 gives the reference result; 4 allows the decode in bands.
  const Opened bands = OpenWith(path, 4), one = OpenWith(path, 1);
  EXPECT_EQ(bands.image, one.image) << what;
  EXPECT_EQ(bands.view, one.view) << what;
  // A plain truth check, because the whole image is 1283 x 1031 x 3 = 3968319 bytes and printing
  // them would help no one.
  EXPECT_TRUE(bands.pixels == one.pixels) << what;
  EXPECT_EQ(bands.messages, one.messages) << what;
}

TEST_F(Load, ALargeJpegOpensAsTheDecodeInOnePassGivesIt) {
  const std::string path = Path("large.jpg");
  const std::string good = WriteLargeJpeg(path);
  const Opened whole = OpenWith(path, 4);
  EXPECT_TRUE(whole.image && whole.view);
  EXPECT_TRUE(whole.messages.empty());
  ExpectOpensAsInOnePass(path, "whole");
  // FF DA is the JPEG marker that starts the scan. Cutting behind it keeps the headers whole, so
  // the size and format are still known.
  const size_t scan = good.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  for (const double at : {0.3, 0.95}) {
    // The share is taken of the scan data, not of the file: with the marker at 600 in a file of
    // 100600 bytes, 0.3 keeps 600 + 30000 = 30600.
    const size_t keep = scan + size_t(double(good.size() - scan) * at);
    std::ofstream(path, std::ios::binary) << good.substr(0, keep);
    ExpectOpensAsInOnePass(path, "cut at " + std::to_string(keep));
    EXPECT_EQ(OpenWith(path, 4).messages.size(), 1u) << "a file cut short is reported";
  }
}

TEST_F(ProgressLoad, ALargeJpegCancelledHalfWayLeavesNothing) {
  const std::string path = Path("large.jpg");
  WriteLargeJpeg(path);
  gProgress = ProgressScript{};
  // The first two polls let the load go on and the third stops it, so the cancel arrives with the
  // work under way.
  gProgress.stopAt = 3;
  const LONG live = LiveImages();
  ULONG result = 0;
  // Allows the decode in bands, where a cancel has to end the work of several threads before the
  // image can go.
  Qv_SetWorkerLimit(4);
  EXPECT_EQ(Qv__LoadImage(path.c_str(), nullptr, 0, 0, QVIOA_Result, &result), nullptr);
  Qv_SetWorkerLimit(0);
  EXPECT_EQ(result, QVIO_CANCELLED);
  EXPECT_TRUE(Messages().empty()) << "a cancel is never shown";
  EXPECT_TRUE(ListedImages().empty());
  EXPECT_EQ(LiveImages(), live);
}

}  // namespace
