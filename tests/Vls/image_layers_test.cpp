// The Image class's layer commands on a real image: the composite they
// leave, how often they recomposite, which history steps they record, and
// the bands of a refix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "Qv/FloatColour.h"
#include "Qv/LinkedList.h"
#include "Vls/Actions/classes.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagehistory.h"
#include "image_testutil.h"
#include "tests/support/standin_mode.h"

namespace {

// The action classes the image core makes by name.
#define QV_LAYER_TEST_ACTIONS(X)                                                                   \
  X(RootAction) X(ModeAction) X(ColourAction) X(MediaSettingsAction) X(CollapseAction)            \
  X(FillImageAction) X(InvertImageAction) X(DisposeImageAction) X(FrameAction)

constexpr ULONG kRed = 0x0000FF, kBlue = 0xFF0000;  // 0x00BBGGRR
constexpr UBYTE kGrey = 100;

struct Rgb {
  int r, g, b;
};

// Every change notice an image fires, with its rectangle.
struct Notices {
  std::vector<std::vector<LONG>> boxes;
  IPTR entry = 0;
  ULONG source = 0;
  static void On(IPTR user, ULONG, ULONG, IPTR *v) {
    if (v[0] > QvModified_Format) return;
    reinterpret_cast<Notices *>(user)->boxes.push_back(
        {Qv_WordToLONG(v[2]), Qv_WordToLONG(v[3]), Qv_WordToLONG(v[4]), Qv_WordToLONG(v[5])});
  }
  void Listen(Qv_Image *image) {
    source = Qv_GetImageHandle(image);
    entry = Qv_AddCallBackNotify(source, Qv_ImageDataModified, Qv_EveryValue, On, reinterpret_cast<IPTR>(this));
  }
  ~Notices() {
    if (entry) Qv_RemoveNotify(source, entry);
  }
  size_t Count() const { return boxes.size(); }
};

class Layers : public imgtest::ImageClassFixture {
 protected:
  void SetUp() override {
    ImageClassFixture::SetUp();
    Qv_GlobalData *gd = Qv_GetGlobalData();
#define QV_INIT_ACTION(Name) ASSERT_EQ(Qv_Init##Name##Class(gd), 1u);
    QV_LAYER_TEST_ACTIONS(QV_INIT_ACTION)
#undef QV_INIT_ACTION
    ASSERT_EQ(standin::RegisterPaintMode(), 1u);
    std::strcpy(Qv_ImageBase->DefaultModeName, "StandinPaint");
    image = NewImage(QvImageKind_Image, 16, 12, 24);
    ASSERT_NE(image, nullptr);
    for (ULONG y = 0; y < 12; ++y)
      for (ULONG x = 0; x < 16; ++x)
        image->data_r[y][x] = image->data_g[y][x] = image->data_b[y][x] = image->undo_r[y][x] =
            image->undo_g[y][x] = image->undo_b[y][x] = kGrey;
  }
  void TearDown() override {
    Qv_DisposeImageObject(image);
    standin::UnregisterPaintMode();
#define QV_CLEANUP_ACTION(Name) Qv_Cleanup##Name##Class();
    QV_LAYER_TEST_ACTIONS(QV_CLEANUP_ACTION)
#undef QV_CLEANUP_ACTION
    ImageClassFixture::TearDown();
  }

  // A paint layer filled with the colour, on top.
  Qv_Image *FilledLayer(ULONG colour) {
    auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, 16, 12, 8));
    if (!layer) return nullptr;
    Qv_DoImageMethod(layer, Qv_SetLayerColourRGB, colour);
    Qv_DoImageMethod(image, Qv_FillLayer, layer);
    return layer;
  }
  Rgb At(LONG x, LONG y) const { return {image->data_r[y][x], image->data_g[y][x], image->data_b[y][x]}; }
  IPTR HistoryCount() const { return Qv_DoMethod(image->history, Qv_GetItemCount); }

  Qv_Image *image = nullptr;
};

void ExpectRgb(Rgb got, Rgb want, int tolerance = 0, const char *what = "") {
  EXPECT_LE(std::abs(got.r - want.r), tolerance) << what;
  EXPECT_LE(std::abs(got.g - want.g), tolerance) << what;
  EXPECT_LE(std::abs(got.b - want.b), tolerance) << what;
}

TEST_F(Layers, OrderDecidesTheCompositeAndEndsAreNoOps) {
  Qv_Image *red = FilledLayer(kRed);
  Qv_Image *blue = FilledLayer(kBlue);
  ASSERT_TRUE(red && blue);
  EXPECT_EQ(first_layer(image), red);
  EXPECT_EQ(image->current_layer, blue);
  ExpectRgb(At(5, 5), {0, 0, 255}, 0, "blue on top");

  Notices notices;
  notices.Listen(image);
  // The ends change nothing and recomposite nothing.
  EXPECT_EQ(Qv_DoImageMethod(blue, Qv_RaiseLayer), 0u);
  EXPECT_EQ(Qv_DoImageMethod(red, Qv_LowerLayer), 0u);
  EXPECT_EQ(Qv_DoImageMethod(blue, Qv_LayerToTop), 0u);
  EXPECT_EQ(Qv_DoImageMethod(red, Qv_LayerToBottom), 0u);
  EXPECT_EQ(notices.Count(), 0u);
  EXPECT_EQ(first_layer(image), red);

  // One move: one recomposite of the layer's area, red now on top.
  Qv_DoImageMethod(blue, Qv_LowerLayer);
  EXPECT_EQ(first_layer(image), blue);
  EXPECT_EQ(notices.Count(), 1u);
  EXPECT_EQ(notices.boxes[0], (std::vector<LONG>{0, 0, 15, 11}));
  ExpectRgb(At(5, 5), {255, 0, 0}, 0, "red on top");
  Qv_DoImageMethod(blue, Qv_LayerToTop);
  ExpectRgb(At(5, 5), {0, 0, 255}, 0, "blue back on top");
}

TEST_F(Layers, TransparencyMixesAndAnUnchangedValueDoesNotRecomposite) {
  Qv_Image *red = FilledLayer(kRed);
  Qv_Image *blue = FilledLayer(kBlue);
  ASSERT_TRUE(red && blue);
  Notices notices;
  notices.Listen(image);
  struct Case {
    LONG percent;
    UWORD opacity;
  };
  // Blue over red: each channel = blue x a + red x (1 - a), a = opacity / 256.
  for (const Case &c : {Case{50, 128}, Case{25, 192}, Case{100, 0}, Case{0, 256}}) {
    Qv_DoImageMethod(blue, Qv_SetLayerTransparency, c.percent);
    EXPECT_EQ(blue->opacity[QvOpacity_Overall], c.opacity);
    const double a = c.opacity / 256.0;
    ExpectRgb(At(3, 3), {int(255 * (1 - a) + 0.5), 0, int(255 * a + 0.5)}, 2, "mix");
  }
  const size_t after = notices.Count();
  EXPECT_GT(after, 0u);
  Qv_DoImageMethod(blue, Qv_SetLayerTransparency, 0);  // unchanged
  EXPECT_EQ(notices.Count(), after);
  // Vignette settings: an equal value answers the value and recomposites
  // nothing; a new one recomposites.
  EXPECT_EQ(Qv_DoImageMethod(blue, Qv_SetLayerVignetteMode, 0), 0u);
  EXPECT_EQ(notices.Count(), after);
  EXPECT_EQ(Qv_DoImageMethod(blue, Qv_SetLayerVignetteSize, 40), 40u);
  EXPECT_GT(notices.Count(), after);
  EXPECT_EQ(Qv_DoImageMethod(blue, Qv_GetLayerVignetteSize), 40u);
}

TEST_F(Layers, RepeatedSettingsReuseTheNewestAction) {
  Qv_Image *layer = FilledLayer(kRed);
  ASSERT_NE(layer, nullptr);
  const IPTR steps = HistoryCount();
  // The mode in force records nothing.
  Qv_DoImageMethod(layer, Qv_SetLayerMode, "StandinPaint");
  EXPECT_EQ(HistoryCount(), steps);
  // Two colours in a row: one ColourAction, given the second colour.
  Qv_DoImageMethod(layer, Qv_SetLayerColourRGB, 0x00FF00);
  Qv_DoImageMethod(layer, Qv_SetLayerColourRGB, 0x808080);
  EXPECT_EQ(HistoryCount(), steps + 1);
  EXPECT_EQ(Qv_GetObjectClassID(Qv_NewestAction(image)), QvClassID_ColourAction);
  ExpectRgb(At(0, 0), {128, 128, 128}, 0, "second colour");
  // A component changes only that component.
  Qv_DoImageMethod(layer, Qv_SetLayerColourR, 0x10);
  ExpectRgb(At(0, 0), {0x10, 128, 128}, 0, "red component");
  // The float form: red, spare, green, spare, blue.
  const Qv_FloatColourWords w = Qv_PackFloatColour(1.0f, 0.5f, 0.0f);
  Qv_DoMethodA(Qv_GetImageHandle(layer), Qv_SetLayerColourFloat, const_cast<IPTR *>(w.word));
  EXPECT_FLOAT_EQ(layer->fcolour[1], 0.5f);
  ExpectRgb(At(0, 0), {255, 128, 0}, 1, "float colour");
  EXPECT_EQ(HistoryCount(), steps + 1);
}

// Taking a layer out leaves nothing of it on the image.
TEST_F(Layers, RemovingAndDeletingRecompositeWhatTheLayerCovered) {
  Qv_Image *red = FilledLayer(kRed);
  Qv_Image *blue = FilledLayer(kBlue);
  ASSERT_TRUE(red && blue);
  Qv_DoImageMethod(image, Qv_RemoveLayer, blue);
  EXPECT_EQ(image->current_layer, nullptr);
  ExpectRgb(At(7, 7), {255, 0, 0}, 0, "blue removed");
  Qv_DisposeImageObject(blue);
  const IPTR steps = HistoryCount();
  Qv_DoImageMethod(image, Qv_DisposeLayer, red);
  EXPECT_EQ(HistoryCount(), steps + 1);
  EXPECT_EQ(first_layer(image), nullptr);
  ExpectRgb(At(7, 7), {kGrey, kGrey, kGrey}, 0, "back to the committed pixels");
}

// Undo gives a deleted layer back as it was: a hidden one stays hidden.
TEST_F(Layers, UndoGivesADeletedLayerBackShownOrHiddenAsItWas) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    Qv_Image *red = FilledLayer(kRed);
    ASSERT_NE(red, nullptr);
    if (hidden) Qv_DoImageMethod(red, Qv_HideLayer);
    const Rgb before = At(7, 7);
    Qv_DoImageMethod(image, Qv_DisposeLayer, red);
    ExpectRgb(At(7, 7), {kGrey, kGrey, kGrey}, 0, "deleted");
    Qv__UndoHistoryAction(image, 0, 0);
    ASSERT_EQ(first_layer(image), red);
    EXPECT_EQ(red->visible, hidden ? 0u : 1u);
    ExpectRgb(At(7, 7), before, 0, "back");
    Qv_DoImageMethod(image, Qv_RemoveLayer, red);
    Qv_DisposeImageObject(red);
  }
}

// A duplicate shows what the image shows: each layer's coverage in its own
// colour and mode, whatever colour is current when it is made.
TEST_F(Layers, ADuplicateShowsItsLayersInTheirOwnColourAndMode) {
  Qv_Image *red = FilledLayer(kRed);
  ASSERT_NE(red, nullptr);
  for (ULONG y = 0; y < 12; ++y)
    for (ULONG x = 0; x < 16; ++x) red->data_single[y][x] = x < 4 ? 255 : 0;
  Qv_FullProcessImage(image);
  ExpectRgb(At(1, 1), {255, 0, 0}, 0, "the layer's colour");
  Qv_SetGlobalColourWord(Qv_ImageBase, kBlue);

  Qv_Image *copy = Qv__CopyImage(image, 0);
  ASSERT_NE(copy, nullptr);
  Qv_Image *layer = first_layer(copy);
  ASSERT_NE(layer, nullptr);
  EXPECT_STREQ(layer->mode_name, "StandinPaint");
  EXPECT_NE(layer->mode, 0u);
  EXPECT_EQ(layer->colour[0], 255);
  EXPECT_EQ(layer->colour[2], 0);
  const auto copied = [copy](ULONG x, ULONG y) {
    return Rgb{copy->data_r[y][x], copy->data_g[y][x], copy->data_b[y][x]};
  };
  ExpectRgb(copied(1, 5), {255, 0, 0}, 0, "the duplicate where the layer is painted");
  ExpectRgb(copied(9, 5), {kGrey, kGrey, kGrey}, 0, "the duplicate beside it");
  Qv_DisposeImageObject(copy);
}

// A moved layer leaves nothing behind: its old place shows what lies below.
TEST_F(Layers, MovingALayerRestoresWhereItWas) {
  Qv_Image *red = FilledLayer(kRed);
  ASSERT_NE(red, nullptr);
  // Coverage only in the top left 4 x 4.
  for (ULONG y = 0; y < 12; ++y)
    for (ULONG x = 0; x < 16; ++x) red->data_single[y][x] = x < 4 && y < 4 ? 255 : 0;
  Qv_FullProcessImage(image);
  ExpectRgb(At(1, 1), {255, 0, 0}, 0, "before");
  Notices notices;
  notices.Listen(image);
  Qv_DoImageMethod(red, Qv_MoveLayer, 8, 6);
  EXPECT_EQ(red->pos.x, 8);
  ExpectRgb(At(1, 1), {kGrey, kGrey, kGrey}, 0, "old place");
  ExpectRgb(At(9, 7), {255, 0, 0}, 0, "new place");
  ExpectRgb(At(12, 7), {kGrey, kGrey, kGrey}, 0, "beside it");
  ASSERT_EQ(notices.Count(), 1u);  // one notice over old and new places
  EXPECT_EQ(notices.boxes[0], (std::vector<LONG>{0, 0, 15, 11}));
}

TEST_F(Layers, FixCommitsAndFlattenTakesTheLayersOut) {
  Qv_Image *red = FilledLayer(kRed);
  ASSERT_NE(red, nullptr);
  Qv_DoImageMethod(image, Qv_FixLayer, 0);
  EXPECT_EQ(image->undo_r[4][4], 255);  // the composite is committed
  EXPECT_EQ(red->data_single[4][4], 0);  // and the layer emptied
  ExpectRgb(At(4, 4), {255, 0, 0}, 0, "fixed");
  FilledLayer(kBlue);
  Qv_DoImageMethod(image, Qv_FlattenImage);
  EXPECT_EQ(first_layer(image), nullptr);
  EXPECT_EQ(image->undo_b[4][4], 255);
  ExpectRgb(At(4, 4), {0, 0, 255}, 0, "flattened");
}

TEST_F(Layers, NewImageLayerOfAFloatImage) {
  Qv_Image *hdr = NewImage(QvImageKind_Image, 8, 8, 96);
  ASSERT_NE(hdr, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(hdr, Qv_NewLayer, 2, 8, 8, 24));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, 96u);
  ASSERT_NE(layer->paint_layer, nullptr);
  EXPECT_EQ(layer->paint_layer->depth, 32u);
  Qv_DisposeImageObject(hdr);
}

TEST_F(Layers, RefixRunsInBandsOfATenthAtLeastTenRows) {
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, 16, 25, 8));
  ASSERT_NE(layer, nullptr);
  Notices bands;
  bands.Listen(layer);
  Qv_DoImageMethod(image, Qv_RefixLayer);
  ASSERT_EQ(bands.Count(), 3u);
  EXPECT_EQ(bands.boxes[0], (std::vector<LONG>{0, 0, 15, 9}));
  EXPECT_EQ(bands.boxes[1], (std::vector<LONG>{0, 10, 15, 19}));
  EXPECT_EQ(bands.boxes[2], (std::vector<LONG>{0, 20, 15, 24}));
}

}  // namespace

// Hiding a layer takes it out of the picture at once, showing brings it
// back; a layer below a hidden one still shows. Each, and a new order, is a
// finished edit the thumbnails are told of.
TEST_F(Layers, HidingShowingAndReorderingRecompositeAndTellTheThumbnails) {
  Qv_Image *root = NewImage(QvImageKind_Image, 4, 4, 24);
  ASSERT_NE(root, nullptr);
  Qv_ImageBase->RootImage = root;
  std::vector<IPTR> told;
  const IPTR entry = Qv_AddCallBackNotify(
      Qv_GetImageHandle(root), Qv_LayerEdited, Qv_EveryValue,
      [](IPTR user, ULONG, ULONG, IPTR *values) { reinterpret_cast<std::vector<IPTR> *>(user)->push_back(values[0]); },
      IPTR(&told));
  Qv_Image *red = FilledLayer(kRed);
  Qv_Image *blue = FilledLayer(kBlue);
  ASSERT_TRUE(red && blue);
  ExpectRgb(At(7, 7), {0, 0, 255}, 0, "blue on top");
  struct Step {
    const char *what;
    Qv_Image *layer;
    ULONG method;
    Rgb shown;
  } steps[] = {
      {"blue hidden: the red one below shows", blue, Qv_HideLayer, {255, 0, 0}},
      {"red hidden too", red, Qv_HideLayer, {kGrey, kGrey, kGrey}},
      {"red shown", red, Qv_ShowLayer, {255, 0, 0}},
      {"blue shown", blue, Qv_ShowLayer, {0, 0, 255}},
      {"blue lowered under red", blue, Qv_LowerLayer, {255, 0, 0}},
      {"blue raised again", blue, Qv_RaiseLayer, {0, 0, 255}},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    told.clear();
    Qv_DoImageMethod(s.layer, s.method);
    ExpectRgb(At(7, 7), s.shown, 0, s.what);
    EXPECT_FALSE(told.empty()) << "the thumbnails are not told";
  }
  EXPECT_EQ(red->visible, 1u);
  Qv_RemoveNotify(Qv_GetImageHandle(root), entry);
  Qv_ImageBase->RootImage = nullptr;
  Qv_DisposeImageObject(root);
}
