// Modes on layers: composited with a layer and applied to a whole image
// alike; a setting change recomposites the layer's rows and tells the view
// just those; a layer's mode is chosen by registered class name only; the
// settings are clamped, kept through stored-object text, and shown in the
// mode's panel.
#include "modes/modes_testutil.h"
#include "support/wait_until.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "Qv/NumericEdit.h"
#include "Qv/StoredText.h"
#include "Vls/Actions/classes.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/compose/composelines.h"
#include "Vls/lib/record/imagebase.h"
#include "modes/ChannelFlipMode.h"
#include "modes/ChannelRandomizeMode.h"
#include "modes/ChannelThresholdMode.h"
#include "modes/CloneMode.h"
#include "modes/ColourToGreyMode.h"
#include "modes/ColouriseMode.h"
#include "modes/NegativeMode.h"
#include "modes/PosterizeMode.h"
#include "modes/SolarizeMode.h"
#include "modes/ThresholdMode.h"

namespace modetest {
namespace {

class ModeLayers : public ModeFixture {
 protected:
  // An image with one fully covered paint layer whose mode is the class
  // named, bound to the layer; the layer owns the mode.
  Qv_Image *Layered(ULONG depth, int w, int h, const char *mode_class, Qv_Image **layer_out,
                    const std::vector<std::pair<ULONG, LONG>> &settings = {}) {
    Qv_Image *image = Picture(depth, w, h, Pattern);
    if (!image) return nullptr;
    const UBYTE colour[3] = {200, 60, 130};
    Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, colour);
    if (!layer) return nullptr;
    const ULONG mode = Qv_CreateObject(mode_class);
    if (!mode) return nullptr;
    for (const auto &s : settings) Qv_DoMethod(mode, s.first, s.second);
    layer->mode = mode;
    std::snprintf(layer->mode_name, sizeof(layer->mode_name), "%s", mode_class);
    Qv_DoMethod(mode, Qv_SetModeImage, layer);
    *layer_out = layer;
    return image;
  }
};

TEST_F(ModeLayers, AWholeImageApplicationEqualsTheLayerComposited) {
  const struct {
    const char *mode;
    std::vector<std::pair<ULONG, LONG>> settings;
  } cases[] = {
      {"MultiplyMode", {}},
      {"DodgeMode", {}},
      {"PosterizeMode", {{Qv_SetPosterizeShift, 3}}},
      {"ColourToGreyMode", {{Qv_SetColourToGreyMethod, 2}}},
      {"ColouriseMode", {}},
      {"NegativeMode", {}},
      {"ChannelFlipMode", {}},
      {"ChannelRandomizeMode", {{Qv_SetChannelRandomRedX, 9}, {Qv_SetChannelRandomBlueY, 5}}},
      {"CloneMode", {{Qv_SetCloneXOffset, 7}, {Qv_SetCloneYOffset, -5}}},
      {"RollMode", {}},
  };
  const int w = 37, h = 29;
  for (ULONG depth : {24u, 96u}) {
    for (const auto &c : cases) {
      Qv_Image *layer = nullptr, *other_layer = nullptr;
      Qv_Image *composited = Layered(depth, w, h, c.mode, &layer, c.settings);
      Qv_Image *applied = Layered(depth, w, h, c.mode, &other_layer, c.settings);
      ASSERT_TRUE(composited && applied) << c.mode;
      Qv_FullProcessImage(composited);
      Qv_ProcessImageWithMode(applied, other_layer->mode);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (depth == 24) {
            ASSERT_EQ(composited->data_r[y][x], applied->data_r[y][x]) << c.mode << " " << x << "," << y;
            ASSERT_EQ(composited->data_b[y][x], applied->data_b[y][x]) << c.mode << " " << x << "," << y;
          } else {
            ASSERT_NEAR(composited->fdata_g[y][x], applied->fdata_g[y][x], 1e-5) << c.mode << " " << x << "," << y;
            ASSERT_NEAR(composited->fdata_b[y][x], applied->fdata_b[y][x], 1e-5) << c.mode << " " << x << "," << y;
          }
        }
    }
  }
}

TEST_F(ModeLayers, APartlyCoveredLayerMixesItsModeByItsCoverage) {
  // Runs of no, full and partial coverage, long enough for the widest
  // blocks and with a ragged tail; expected: the mode's value v of each
  // channel mixed as o + (((v - o) * c * 257 + 257) >> 16).
  const int w = 211, h = 6;
  auto coverage = [](int x, int y) {
    const int run = (x / 64 + y) % 3;
    return run == 0 ? 0 : run == 1 ? 255 : (x * 37 + y * 11) % 256;
  };
  const UBYTE paint[3] = {200, 60, 130};
  const struct {
    const char *mode;
    std::function<int(int b, int c, const int px[3])> value;  // below b of channel c
  } cases[] = {
      {"MultiplyMode", [&](int b, int c, const int *) { return ((b * paint[c] + 1) * 257) >> 16; }},
      {"ScreenMode", [&](int b, int c, const int *) { return 255 - (255 - b) * (255 - paint[c]) / 255; }},
      {"TintMode",
       [&](int, int c, const int *px) {
         const int m = std::max({px[0], px[1], px[2]});
         return ((paint[c] * m + 1) * 257) >> 16;
       }},
  };
  for (BOOL wide : {TRUE, FALSE}) {
    Qv__SetComposeWidePaths(wide);
    for (const auto &c : cases) {
      Qv_Image *image = Picture(24, w, h, Pattern);
      ASSERT_NE(image, nullptr);
      Qv_Image *layer = PaintLayer(image, coverage, paint);
      ASSERT_NE(layer, nullptr);
      layer->mode = Qv_CreateObject(c.mode);
      std::snprintf(layer->mode_name, sizeof(layer->mode_name), "%s", c.mode);
      Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
      Qv_FullProcessImage(image);
      UBYTE **out[3] = {image->data_r, image->data_g, image->data_b};
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int px[3] = {Pattern(0, x, y), Pattern(1, x, y), Pattern(2, x, y)};
          const int cv = coverage(x, y);
          for (int ch = 0; ch < 3; ++ch) {
            const int o = px[ch], d = c.value(o, ch, px) - o;
            const int expected = o + ((d * cv * 257 + 257) >> 16);
            ASSERT_EQ(out[ch][y][x], expected)
                << c.mode << (wide ? " wide " : " plain ") << x << "," << y << " channel " << ch;
          }
        }
    }
  }
  Qv__SetComposeWidePaths(TRUE);
}

TEST_F(ModeLayers, AFloatLayerMixesItsModeByItsCoverageAndAnUnhandledOnePassesThrough) {
  const int w = 75, h = 4;
  auto coverage = [](int x, int y) { return (x * 29 + y * 7) % 300 > 255 ? 255 : (x * 29 + y * 7) % 300; };
  const UBYTE paint[3] = {200, 60, 130};
  const struct {
    const char *mode;
    bool handled;  // Darken has no float form
  } cases[] = {{"MultiplyMode", true}, {"DarkenMode", false}};
  for (const auto &c : cases) {
    Qv_Image *image = Picture(96, w, h, Pattern);
    ASSERT_NE(image, nullptr);
    Qv_Image *layer = reinterpret_cast<Qv_Image *>(
        Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, w, h, 32));
    ASSERT_NE(layer, nullptr);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) layer->fdata_single[y][x] = float(coverage(x, y)) / 255.0f;
    Qv_ModifiedLayer(layer, 0, 0, w - 1, h - 1);
    for (int k = 0; k < 3; ++k) layer->colour[k] = paint[k], layer->fcolour[k] = float(paint[k]) / 255.0f;
    layer->mode = Qv_CreateObject(c.mode);
    std::snprintf(layer->mode_name, sizeof(layer->mode_name), "%s", c.mode);
    Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
    Qv_FullProcessImage(image);
    float **out[3] = {image->fdata_r, image->fdata_g, image->fdata_b};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const float o = float(Pattern(ch, x, y)) / 255.0f;
          const float cv = std::min(layer->fdata_single[y][x], 1.0f);
          const float expected = c.handled ? o + (o * layer->fcolour[ch] - o) * cv : o;
          ASSERT_FLOAT_EQ(out[ch][y][x], expected) << c.mode << " " << x << "," << y;
        }
  }
}

TEST_F(ModeLayers, TheSecondLayerReadsTheCompositeBelowIt) {
  // A flip above a negative: the flip mirrors the negative's result.
  const int w = 9, h = 5;
  Qv_Image *image = Picture(24, w, h, Pattern);
  ASSERT_NE(image, nullptr);
  const UBYTE colour[3] = {0, 0, 0};
  Qv_Image *first = PaintLayer(image, [](int, int) { return 255; }, colour);
  Qv_Image *second = PaintLayer(image, [](int x, int) { return x < 4 ? 255 : 0; }, colour);
  ASSERT_TRUE(first && second);
  first->mode = Qv_CreateObject("NegativeMode");
  second->mode = Qv_CreateObject("ChannelFlipMode");
  std::strcpy(first->mode_name, "Negative");
  std::strcpy(second->mode_name, "ChannelFlip");
  Qv_FullProcessImage(image);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Red mirrors left-right (where the second layer covers), green
      // top-bottom nowhere flipped in x.
      const int red = x < 4 ? 255 - Pattern(0, w - 1 - x, y) : 255 - Pattern(0, x, y);
      ASSERT_EQ(image->data_r[y][x], red) << x << "," << y;
      const int green = x < 4 ? 255 - Pattern(1, x, h - 1 - y) : 255 - Pattern(1, x, y);
      ASSERT_EQ(image->data_g[y][x], green) << x << "," << y;
    }
}

// The view's notices of an image.
struct Notices {
  std::mutex lock;
  std::vector<std::array<LONG, 5>> boxes;  // kind, x1, y1, x2, y2
  static void Hear(IPTR user, ULONG, ULONG, IPTR *values) {
    auto *self = reinterpret_cast<Notices *>(user);
    std::lock_guard<std::mutex> hold(self->lock);
    self->boxes.push_back({LONG(values[0]), Qv_WordToLONG(values[2]), Qv_WordToLONG(values[3]),
                           Qv_WordToLONG(values[4]), Qv_WordToLONG(values[5])});
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return boxes.size();
  }
};

TEST_F(ModeLayers, ASettingChangeRecompositesOnlyTheLayersRows) {
  const int w = 40, h = 30;
  Qv_Image *image = Picture(24, w, h, Pattern);
  ASSERT_NE(image, nullptr);
  const UBYTE colour[3] = {0, 0, 0};
  // Painted in rows 10..14, columns 5..20 only.
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, w, h, 8));
  ASSERT_NE(layer, nullptr);
  for (int y = 10; y <= 14; ++y)
    for (int x = 5; x <= 20; ++x) layer->data_single[y][x] = 255;
  Qv_ModifiedLayer(layer, 5, 10, 20, 14);
  (void)colour;
  layer->mode = Qv_CreateObject("PosterizeMode");
  std::strcpy(layer->mode_name, "Posterize");
  Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
  Qv_FullProcessImage(image);
  EXPECT_EQ(image->data_r[12][10], ((Pattern(0, 10, 12) >> 5) << 5) == 0
                                       ? 0
                                       : ((Pattern(0, 10, 12) >> 5) << 5) | 63);

  Notices notices;
  const IPTR entry = Qv_AddCallBackNotify(Qv_GetImageHandle(image), Qv_ImageDataModified,
                                          Qv_EveryValue, &Notices::Hear, IPTR(&notices));
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(Qv_DoMethod(layer->mode, Qv_SetPosterizeShift, 7), 7u);
  const int v = Pattern(0, 10, 12);
  const auto limit = std::chrono::seconds(30);  // far beyond a loaded machine's time
  ASSERT_TRUE(testsupport::WaitUntil([&] { return CompositedRedAt(image, 10, 12) == (v >= 128 ? 255 : 0); }, limit));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return notices.Count() > 0; }, limit));
  // Setting the same value again changes nothing.
  const size_t heard = notices.Count();
  Qv_DoMethod(layer->mode, Qv_SetPosterizeShift, 7);
  Qv_RemoveNotify(Qv_GetImageHandle(image), entry);
  std::lock_guard<std::mutex> hold(notices.lock);
  EXPECT_EQ(notices.boxes.size(), heard);
  for (const auto &b : notices.boxes) {
    EXPECT_EQ(b[0], LONG(QvModified_Rect));
    EXPECT_GE(b[1], 5);
    EXPECT_LE(b[3], 20);
    EXPECT_GE(b[2], 10);
    EXPECT_LE(b[4], 14);
  }
  EXPECT_EQ(CompositedRedAt(image, 2, 2), Pattern(0, 2, 2));  // outside the layer
}

// A setting change leaves the layer's pixels as they were: the layer tells
// of its mode's change only, so its owner recomposites and tells its views
// and thumbnails that its pixels changed, while a layer following the
// layer's pixels hears nothing, and the picture has no unsaved change it
// did not have before.
TEST_F(ModeLayers, ASettingChangeTellsOfTheModeNotOfTheLayersPixels) {
  const int w = 40, h = 30;
  Qv_Image *image = Picture(24, w, h, Pattern);
  Qv_Image *follower = Picture(24, w, h, Pattern);
  ASSERT_TRUE(image && follower);
  // Painted in rows 10..14, columns 5..20 only.
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, w, h, 8));
  ASSERT_NE(layer, nullptr);
  for (int y = 10; y <= 14; ++y)
    for (int x = 5; x <= 20; ++x) layer->data_single[y][x] = 255;
  Qv_ModifiedLayer(layer, 5, 10, 20, 14);
  layer->mode = Qv_CreateObject("PosterizeMode");
  std::strcpy(layer->mode_name, "Posterize");
  Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
  Qv_FullProcessImage(image);
  const IPTR follows = Qv_FollowImageChanges(follower, layer);
  ASSERT_NE(follows, 0u);
  const ULONG unsaved = image->change_count;

  Notices owner, own, following;
  const IPTR entries[3] = {
      Qv_AddCallBackNotify(Qv_GetImageHandle(image), Qv_ImageDataModified, Qv_EveryValue, &Notices::Hear,
                           IPTR(&owner)),
      Qv_AddCallBackNotify(Qv_GetImageHandle(layer), Qv_ImageDataModified, Qv_EveryValue, &Notices::Hear,
                           IPTR(&own)),
      Qv_AddCallBackNotify(Qv_GetImageHandle(follower), Qv_ImageDataModified, Qv_EveryValue, &Notices::Hear,
                           IPTR(&following))};
  Qv_DoMethod(layer->mode, Qv_SetPosterizeShift, 7);
  const auto limit = std::chrono::seconds(30);  // far beyond a loaded machine's time
  const int v = Pattern(0, 10, 14);
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return CompositedRedAt(image, 10, 14) == (v >= 128 ? 255 : 0); }, limit));
  // The last band's notice reaches the owner after the layer's.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        std::lock_guard<std::mutex> hold(owner.lock);
        return !owner.boxes.empty() && owner.boxes.back()[4] == 14;
      },
      limit));
  Qv_RemoveNotify(Qv_GetImageHandle(image), entries[0]);
  Qv_RemoveNotify(Qv_GetImageHandle(layer), entries[1]);
  Qv_RemoveNotify(Qv_GetImageHandle(follower), entries[2]);
  Qv_RemoveNotify(Qv_GetImageHandle(layer), follows);
  std::lock_guard<std::mutex> hold_owner(owner.lock), hold_own(own.lock), hold_following(following.lock);
  for (const auto &b : owner.boxes) EXPECT_EQ(b[0], LONG(QvModified_Rect)) << "the owner's pixels changed";
  ASSERT_FALSE(own.boxes.empty());
  for (const auto &b : own.boxes) EXPECT_EQ(b[0], LONG(QvModified_Mode)) << "the layer's pixels did not";
  EXPECT_TRUE(following.boxes.empty()) << "a layer following the pixels has nothing to follow";
  EXPECT_EQ(image->change_count, unsaved);
}

// A change to the secondary image reaches the layer of every mode that
// reads it: a 4 x 4 change is passed on over its box (through the
// secondary image's placement); only while the secondary image is
// recomposited band by band are its bands merged into one redraw at its
// last row.
TEST_F(ModeLayers, SecondaryImageChangesReachTheLayer) {
  const int w = 30, h = 20;
  for (const char *mode_class : {"RubEmbossMode", "BlurMapMode", "RubThruMode"}) {
    SCOPED_TRACE(mode_class);
    Qv_Image *layer = nullptr;
    Qv_Image *image = Layered(24, w, h, mode_class, &layer);
    Qv_Image *secondary = Picture(24, w, h, Pattern);
    ASSERT_TRUE(image && layer && secondary);
    layer->secondary_image = secondary;
    layer->secondary_pos.x = 3, layer->secondary_pos.y = 2;
    Notices notices;
    const IPTR entry = Qv_AddCallBackNotify(Qv_GetImageHandle(layer), Qv_ImageDataModified, Qv_EveryValue,
                                            &Notices::Hear, IPTR(&notices));
    ASSERT_NE(entry, 0u);
    auto changed = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
      Qv_DoMethod(layer->mode, Qv_SecondaryImageModified, QvModified_Rect, secondary, x1, y1, x2, y2);
    };
    changed(4, 4, 7, 7);
    {
      std::lock_guard<std::mutex> hold(notices.lock);
      ASSERT_EQ(notices.boxes.size(), 1u);
      EXPECT_EQ(notices.boxes[0], (std::array<LONG, 5>{LONG(QvModified_Mode), 7, 6, 10, 9}));
      notices.boxes.clear();
    }
    secondary->abort_check = 1;  // a refix of the secondary image, in bands
    const bool merges = mode_class != std::string("RubThruMode");
    for (LONG y = 0; y < h; y += 5) changed(0, y, w - 1, y + 4);
    secondary->abort_check = 0;
    Qv_RemoveNotify(Qv_GetImageHandle(layer), entry);
    std::lock_guard<std::mutex> hold(notices.lock);
    if (merges) {
      ASSERT_EQ(notices.boxes.size(), 1u) << "one redraw after the last band";
      EXPECT_EQ(notices.boxes[0], (std::array<LONG, 5>{LONG(QvModified_Mode), 3, 2, 3 + w - 1, 2 + h - 1}));
    } else {
      EXPECT_EQ(notices.boxes.size(), 4u) << "each band over its own box";
    }
    layer->secondary_image = nullptr;
  }
}

TEST_F(ModeLayers, SettingsAreClampedAndKeptInStoredText) {
  const struct {
    const char *mode;
    ULONG setter, getter;
    LONG given, kept;
  } cases[] = {
      {"PosterizeMode", Qv_SetPosterizeShift, Qv_GetPosterizeShift, 32, 7},
      {"PosterizeMode", Qv_SetPosterizeShift, Qv_GetPosterizeShift, -4, 1},
      {"SolarizeMode", Qv_SetSolarizeThreshold, Qv_GetSolarizeThreshold, 999, 255},
      {"ThresholdMode", Qv_SetThresholdLevel, Qv_GetThresholdLevel, 300, 256},
      {"ThresholdMode", Qv_SetThresholdHigh, Qv_GetThresholdHigh, 17, 17},
      {"ColourToGreyMode", Qv_SetColourToGreyMethod, Qv_GetColourToGreyMethod, 11, 10},
      {"ColouriseMode", Qv_SetColouriseGreen, Qv_GetColouriseGreen, 400, 255},
      {"ChannelFlipMode", Qv_SetChannelFlipBlue, Qv_GetChannelFlipBlue, 9, 3},
      {"ChannelRandomizeMode", Qv_SetChannelRandomGreenY, Qv_GetChannelRandomGreenY, 0, 1},
      {"ChannelRandomizeMode", Qv_SetChannelRandomBlueX, Qv_GetChannelRandomBlueX, 5000, 1000},
      {"ChannelThresholdMode", Qv_SetChannelLowGreen, Qv_GetChannelLowGreen, -8, 0},
      {"CloneMode", Qv_SetCloneYOffset, Qv_GetCloneYOffset, -123, -123},
      {"CloneMode", Qv_SetCloneFrameOffset, Qv_GetCloneFrameOffset, 5, 5},
      {"MultiplyMode", Qv_SetModeAmount, Qv_GetModeAmount, 70000, 32767},
      {"MultiplyMode", Qv_SetModeRadius, Qv_GetModeRadius, -1, -1},
  };
  for (const auto &c : cases) {
    const ULONG mode = Mode(c.mode);
    ASSERT_NE(mode, 0u) << c.mode;
    Qv_DoMethod(mode, c.setter, c.given);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(mode, c.getter)), c.kept) << c.mode;
    ULONG size = 0;
    STRPTR text = Qv_StoreObjectToBuffer(mode, &size, 0);
    ASSERT_NE(text, nullptr);
    const std::string stored(text);
    Qv_FreeStoredObjectBuffer(text);
    EXPECT_EQ(stored.rfind(c.mode, 0), 0u) << stored;
    std::vector<char> copy(stored.begin(), stored.end());
    copy.push_back(0);
    const ULONG again = Qv_CreateObjectsFromString(copy.data());
    ASSERT_NE(again, 0u) << stored;
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(again, c.getter)), c.kept) << stored;
    Qv_DisposeObject(again);
  }
  // The white point is a float setting.
  const ULONG negative = Mode("NegativeMode");
  Qv_DoMethod(negative, Qv_SetNegativeWhitePoint, Qv_FloatToULONG(0.01f));
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(Qv_DoMethod(negative, Qv_GetNegativeWhitePoint)), 0.1f);
}

TEST_F(ModeLayers, EveryModeHasAPanelOfItsSettings) {
  // A mode without settings shows the default panel; one with settings its
  // own, whose controls drive the setters.
  for (const char *name : {"MultiplyMode", "PosterizeMode", "ThresholdMode", "CloneMode",
                           "ChannelFlipMode", "ChannelRandomizeMode", "ChannelThresholdMode",
                           "ColourToGreyMode", "BiColourMode", "SolarizeMode", "RollMode"}) {
    const ULONG mode = Mode(name);
    ASSERT_NE(mode, 0u) << name;
    EXPECT_NE(Qv_DoMethod(mode, Qv_GetModePanel), 0u) << name;
    EXPECT_EQ(Qv_DoMethod(mode, Qv_GetModePanel), Qv_DoMethod(mode, Qv_GetModePanel)) << name;
  }
}

// Binding a clone mode to a layer limits its panel's edits to the image,
// never its offsets: a source beyond the image (held at its edge, or
// wrapped) and one the panel had not shown yet stay as they were set.
TEST_F(ModeLayers, BindingACloneModeKeepsItsOffsets) {
  Qv_Image *layer = nullptr;
  ASSERT_NE(Layered(24, 200, 120, "CloneMode", &layer), nullptr);
  const struct {
    LONG x, y;
    bool quietly;  // set under quiet sets: the panel does not hear of them
  } cases[] = {{300, -150, false}, {-500, 40, false}, {100, -30, true}, {20, 0, false}};
  for (const auto &c : cases) {
    const ULONG mode = Mode("CloneMode");
    ASSERT_NE(mode, 0u);
    ASSERT_NE(Qv_DoMethod(mode, Qv_GetModePanel), 0u);
    Qv_DoMethod(mode, Qv_SetCloneXOffset, 900);  // what the panel shows first
    {
      std::optional<Qv_QuietSets> quiet;
      if (c.quietly) quiet.emplace();
      Qv_DoMethod(mode, Qv_SetCloneXOffset, c.x);
      Qv_DoMethod(mode, Qv_SetCloneYOffset, c.y);
    }
    Qv_DoMethod(mode, Qv_SetModeImage, layer);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneXOffset)), c.x) << c.x << ", " << c.y;
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneYOffset)), c.y) << c.x << ", " << c.y;
  }
}

// A clone mode chosen while its layer waited (pending, no panel yet) gets
// its panel when it is bound: the edits are limited to the bound image at
// once and show the offsets set while it waited.
TEST_F(ModeLayers, APendingCloneModeBoundLaterShowsTheImagesRangesAndItsOffsets) {
  Qv_Image *layer = nullptr;
  ASSERT_NE(Layered(24, 200, 120, "NegativeMode", &layer), nullptr);
  const ULONG mode = Mode("CloneMode");
  ASSERT_NE(mode, 0u);
  Qv_DoMethod(mode, Qv_SetCloneXOffset, 50);
  Qv_DoMethod(mode, Qv_SetCloneYOffset, -20);
  Qv_DoMethod(mode, Qv_SetModeImage, layer);
  const ULONG panel = ULONG(Qv_DoMethod(mode, Qv_GetModePanel));
  ASSERT_NE(panel, 0u);
  std::vector<ULONG> edits, open{panel};
  while (!open.empty()) {
    const ULONG group = open.back();
    open.erase(open.end() - 1);
    for (ULONG m = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(group, Qv_GetNextItem, m))) {
      if (Qv_GetObjectClassID(m) == 0x5A0000) edits.push_back(m);
      else open.insert(open.begin(), m);
    }
  }
  ASSERT_EQ(edits.size(), 3u);  // X, Y and the frame offset
  const struct { LONG limit, value; } expected[] = {{200, 50}, {120, -20}, {0, 0}};
  size_t matched = 0;
  for (ULONG edit : edits) {
    const LONG max = Qv_WordToLONG(Qv_DoMethod(edit, Qv_GetNumericMax));
    const LONG min = Qv_WordToLONG(Qv_DoMethod(edit, Qv_GetNumericMin));
    const LONG value = Qv_WordToLONG(Qv_DoMethod(edit, Qv_GetNumericValue));
    for (const auto &e : expected)
      if (max == e.limit && min == -e.limit && value == e.value) ++matched;
  }
  EXPECT_EQ(matched, 3u);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneXOffset)), 50);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneYOffset)), -20);
}

TEST_F(ModeLayers, RequesterModesNotifyInsteadOfRecompositing) {
  const ULONG mode = Mode("SolarizeMode");
  int fired = 0;
  const IPTR entry = Qv_AddCallBackNotify(
      mode, Qv_ModeChanged, Qv_EveryValue,
      [](IPTR user, ULONG, ULONG, IPTR *) { ++*reinterpret_cast<int *>(user); }, IPTR(&fired));
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_SetModeRequester, 1), 1u);
  Qv_DoMethod(mode, Qv_SetSolarizeThreshold, 10);
  Qv_DoMethod(mode, Qv_SetSolarizeThreshold, 10);
  EXPECT_EQ(fired, 1);
  Qv_RemoveNotify(mode, entry);
}

// The actions a layer's settings record.
#define MODETEST_ACTIONS(X) \
  X(RootAction) X(ModeAction) X(ColourAction) X(MediaSettingsAction) X(FillImageAction)

class LayerModeNames : public ModeFixture {
 protected:
  void SetUp() override {
    ModeFixture::SetUp();
    Qv_GlobalData *gd = Qv_GetGlobalData();
#define MODETEST_INIT_ACTION(Name) ASSERT_EQ(Qv_Init##Name##Class(gd), 1u);
    MODETEST_ACTIONS(MODETEST_INIT_ACTION)
#undef MODETEST_INIT_ACTION
  }
  void TearDown() override {
    ModeFixture::TearDown();
  }
  void CleanupActions() {
#define MODETEST_CLEANUP_ACTION(Name) Qv_Cleanup##Name##Class();
    MODETEST_ACTIONS(MODETEST_CLEANUP_ACTION)
#undef MODETEST_CLEANUP_ACTION
  }
};

TEST_F(LayerModeNames, ALayersModeIsMadeFromRegisteredClassesOnly) {
  Qv_Image *image = Picture(24, 8, 8, Pattern);
  ASSERT_NE(image, nullptr);
  const UBYTE colour[3] = {9, 9, 9};
  Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, colour);
  ASSERT_NE(layer, nullptr);
  Qv_DoImageMethod(layer, Qv_SetLayerMode, "NoSuch");
  Qv_DoImageMethod(layer, Qv_SetLayerMode, "../../lib/evil");
  EXPECT_EQ(layer->pending_mode, 0u);
  Qv_DoImageMethod(layer, Qv_SetLayerMode, "Posterize");
  Qv_DoLayerDoesntNeedsFixing(layer);
  ASSERT_NE(layer->mode, 0u);
  EXPECT_STREQ(layer->mode_name, "Posterize");
  EXPECT_EQ(Qv_DoMethod(layer->mode, Qv_GetPosterizeShift), 5u);
  // The committed mode knows its layer.
  EXPECT_EQ(Qv_DoMethod(layer->mode, Qv_GetModeImage), IPTR(layer));
  for (Qv_Image *im : images_) Qv_DisposeImageObject(im);
  images_.clear();
  CleanupActions();
}

}  // namespace
}  // namespace modetest
