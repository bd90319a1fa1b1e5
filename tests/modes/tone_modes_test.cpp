// The adjust mode and its colour matrices, the automatic tone modes and the
// colour-cast removal, on 8-bit and float pictures.
#include <cmath>
#include <cstring>
#include <string>

#include "Qv/StoredText.h"
#include "modes/AdjustMode.h"
#include "modes/RemoveColourCastMode.h"
#include "modes/colourmatrix.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

using qv::modes::AdjustSettings;
using qv::modes::AdjustTables;

class ToneModes : public ModeFixture {
 protected:
  // One pixel (r, g, b) of an 8-bit picture through the tables.
  std::array<int, 3> Adjust8(const AdjustSettings &s, int r, int g, int b) {
    const int in[3] = {r, g, b};
    Qv_Image *image = Picture(24, 1, 1, [&](int c, int, int) { return in[c]; });
    AdjustTables t;
    qv::modes::BuildAdjust(s, &t);
    BandOut<UBYTE> out(0, 0, 0, 0, 9);
    BandMsg<UBYTE> msg(image, nullptr, out);
    EXPECT_TRUE(qv::modes::AdjustBand(msg.msg, t));
    return {out.At(0, 0, 0), out.At(1, 0, 0), out.At(2, 0, 0)};
  }
  std::array<float, 3> AdjustFloat(const AdjustSettings &s, float r, float g, float b) {
    const float in[3] = {r, g, b};
    Qv_Image *image = Picture(96, 1, 1, [](int, int, int) { return 0; });
    const Qv_PlaneSet<float> undo = Qv_UndoPlanes<float>(*image);
    undo.r[0][0] = in[0], undo.g[0][0] = in[1], undo.b[0][0] = in[2];
    AdjustTables t;
    qv::modes::BuildAdjust(s, &t);
    BandOut<float> out(0, 0, 0, 0, 9.0f);
    BandMsg<float> msg(image, nullptr, out);
    EXPECT_TRUE(qv::modes::AdjustBand(msg.msg, t));
    return {out.At(0, 0, 0), out.At(1, 0, 0), out.At(2, 0, 0)};
  }
  // A w x h picture of pixel(c, x, y), a mode bound to its layer, and the
  // whole picture through it; the composite's pixel (x, y).
  Qv_Image *Applied(const char *mode_name, ULONG depth, int w, int h,
                    const std::function<int(int, int, int)> &pixel, ULONG *mode_out = nullptr) {
    Qv_Image *image = Picture(depth, w, h, pixel);
    const UBYTE none[3] = {};
    if (!image || !PaintLayer(image, [](int, int) { return 255; }, none)) return nullptr;
    const ULONG mode = Mode(mode_name);
    if (!mode) return nullptr;
    if (mode_out) *mode_out = mode;
    // Driven as the apply-mode requester drives it: a setting changed later
    // does not recomposite the layer behind the test's back.
    Qv_DoMethod(mode, Qv_SetModeRequester, 1);
    Qv_ProcessImageWithMode(image, mode);
    return image;
  }
};

TEST_F(ToneModes, AdjustTablesAndHsvOnEightBits) {
  const struct Row {
    AdjustSettings s;
    std::array<int, 3> in, out;
  } rows[] = {
      {{}, {12, 130, 250}, {12, 130, 250}},
      {{.brightness = 100}, {0, 100, 255}, {255, 255, 255}},
      {{.contrast = -100}, {0, 100, 255}, {127, 127, 127}},
      {{.exposure = 100}, {10, 100, 200}, {20, 200, 255}},
      {{.exposure = -100}, {10, 100, 200}, {0, 0, 0}},
      // Gamma 100: trunc((64 / 255)^0.5 x 255) = 127.
      {{.gamma = 100}, {64, 64, 64}, {127, 127, 127}},
      // Saturation -100 gives an even grey of the value.
      {{.saturation = -100}, {200, 100, 50}, {200, 200, 200}},
      {{.saturation = -100}, {1, 0, 0}, {1, 1, 1}},
      {{.hue = 120}, {255, 0, 0}, {0, 255, 0}},
      // A turn back past 0 degrees comes round: green to red.
      {{.hue = -120}, {0, 255, 0}, {255, 0, 0}},
      {{.red = 20}, {10, 10, 10}, {61, 10, 10}},
  };
  for (const Row &r : rows)
    EXPECT_EQ(Adjust8(r.s, r.in[0], r.in[1], r.in[2]), r.out)
        << r.in[0] << "," << r.in[1] << "," << r.in[2];
}

// Every mode that works through the integer HSV conversion keeps a grey
// grey: a picture of all 256 greys, one per column, through each.
TEST_F(ToneModes, HsvModesKeepEveryGreyGrey) {
  const struct {
    const char *mode;
    std::function<int(int)> grey;  // what grey g becomes
    std::function<void(ULONG)> set;
  } cases[] = {
      {"InvertBrightnessMode", [](int g) { return 255 - g; }, [](ULONG) {}},
      {"AdjustMode", [](int g) { return g; }, [](ULONG m) { Qv_DoMethod(m, Qv_SetAdjustHue, 90); }},
      {"AdjustMode", [](int g) { return g; }, [](ULONG m) { Qv_DoMethod(m, Qv_SetAdjustSaturation, 150); }},
      {"HSVBlurMode", [](int g) { return g; },
       [](ULONG m) {
         Qv_DoMethod(m, Qv_SetModeXRadius, 0);
         Qv_DoMethod(m, Qv_SetModeYRadius, 2);
       }},
      {"SwapSVMode", [](int) { return 0; }, [](ULONG) {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    const ULONG mode = Mode(c.mode);
    ASSERT_NE(mode, 0u);
    Qv_DoMethod(mode, Qv_SetModeRequester, 1);
    c.set(mode);
    // One grey per column; the blur runs down the columns, whose rows are
    // all alike.
    Qv_Image *image = Picture(24, 256, 3, [](int, int x, int) { return x; });
    ASSERT_NE(image, nullptr);
    Qv_ProcessImageWithMode(image, mode);
    for (int g = 0; g < 256; ++g) {
      const int want = c.grey(g);
      ASSERT_EQ(image->data_r[1][g], want) << "grey " << g;
      ASSERT_EQ(image->data_g[1][g], want) << "grey " << g;
      ASSERT_EQ(image->data_b[1][g], want) << "grey " << g;
    }
  }
}

TEST_F(ToneModes, AdjustOnFloat) {
  auto near = [](std::array<float, 3> got, std::array<float, 3> want) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 1e-5) << c;
  };
  near(AdjustFloat({}, 0.2f, -0.5f, 3.0f), {0.2f, -0.5f, 3.0f});
  near(AdjustFloat({.brightness = 100}, 0.2f, 0.2f, 0.2f), {1.2f, 1.2f, 1.2f});
  near(AdjustFloat({.contrast = -100}, 0.1f, 0.7f, 2.0f), {0.5f, 0.5f, 0.5f});
  near(AdjustFloat({.exposure = 100}, 0.25f, 0.5f, 1.0f), {0.5f, 1.0f, 2.0f});
  // Gamma 100: exponent 1/2, odd about zero.
  near(AdjustFloat({.gamma = 100}, 0.25f, -0.25f, 4.0f), {0.5f, -0.5f, 2.0f});
  // Saturation -100: the luminance in all three channels.
  const float lum = 0.3086f * 0.8f + 0.6094f * 0.4f + 0.0820f * 0.2f;
  near(AdjustFloat({.saturation = -100}, 0.8f, 0.4f, 0.2f), {lum, lum, lum});
}

TEST_F(ToneModes, ColourMatrixProducts) {
  Qv_ColourMatrix a, b, out;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = float(i * 4 + j + 1), b[i][j] = float((i + 2 * j) % 5 - 2);
  // out = b x a, by hand for two entries: row 0 of b is (-2, 0, 2, -1),
  // column 0 of a is (1, 5, 9, 13), column 3 (4, 8, 12, 16).
  Qv_ColourMatrixMultiply(a, b, out);
  EXPECT_FLOAT_EQ(out[0][0], -2 * 1 + 0 * 5 + 2 * 9 - 1 * 13);
  EXPECT_FLOAT_EQ(out[0][3], -2 * 4 + 0 * 8 + 2 * 12 - 1 * 16);
  Qv_ColourMatrix into_a;
  std::memcpy(into_a, a, sizeof a);
  Qv_ColourMatrixMultiply(into_a, b, into_a);
  EXPECT_EQ(std::memcmp(into_a, out, sizeof out), 0);

  Qv_ColourMatrix m;
  Qv_ColourMatrixIdentity(m);
  Qv_ColourMatrixRotateHue(m, 0.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], i == j ? 1.0f : 0.0f, 1e-6) << i << j;
  // A hue turn keeps grey grey and a full turn of 120 degrees thrice is the
  // identity; saturation 0 gives the luminance weights in every column.
  Qv_ColourMatrixIdentity(m);
  Qv_ColourMatrixRotateHue(m, 120.0f);
  float grey[3] = {0.4f, 0.4f, 0.4f};
  Qv_ColourMatrixApply(m, grey);
  for (float v : grey) EXPECT_NEAR(v, 0.4f, 1e-5);
  Qv_ColourMatrixRotateHue(m, 120.0f);
  Qv_ColourMatrixRotateHue(m, 120.0f);
  float red[3] = {1.0f, 0.0f, 0.0f};
  Qv_ColourMatrixApply(m, red);
  EXPECT_NEAR(red[0], 1.0f, 1e-5);
  EXPECT_NEAR(red[1], 0.0f, 1e-5);
  Qv_ColourMatrixIdentity(m);
  Qv_ColourMatrixSaturate(m, 0.0f);
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(m[0][c], 0.3086f);
    EXPECT_FLOAT_EQ(m[1][c], 0.6094f);
    EXPECT_FLOAT_EQ(m[2][c], 0.0820f);
  }
}

TEST_F(ToneModes, AdjustClassClampsAndStores) {
  const ULONG mode = Mode("AdjustMode");
  ASSERT_NE(mode, 0u);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(mode, Qv_SetAdjustGamma, ULONG(-100))), -99);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_SetAdjustHue, 500), 180u);
  Qv_DoMethod(mode, Qv_ResetAdjust);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetAdjustHue), 0u);
  // Through the class on a picture: brightness takes effect at the next pass.
  Qv_DoMethod(mode, Qv_SetAdjustBrightness, 10);
  Qv_Image *image = Picture(24, 3, 2, [](int, int x, int) { return 10 * x; });
  Qv_ProcessImageWithMode(image, mode);
  EXPECT_EQ(image->data_r[1][2], 20 + 25);
}

// Exposure travels in as the field's float and is kept as an integer
// percent, answered as a float both by the setter and the getter: -100..1000,
// and 500 at most once the mode is bound to an 8-bit image (as its field
// there).
TEST_F(ToneModes, AdjustExposureIsAnIntegerPercent) {
  const ULONG mode = Mode("AdjustMode");
  ASSERT_NE(mode, 0u);
  Qv_DoMethod(mode, Qv_SetModeRequester, 1);
  auto percent = [](IPTR word) { return LONG(Qv_ULONGToFloat(ULONG(word))); };
  auto set = [&](float v) { return percent(Qv_DoMethod(mode, Qv_SetAdjustExposure, Qv_FloatToULONG(v))); };
  auto get = [&] { return percent(Qv_DoMethod(mode, Qv_GetAdjustExposure)); };
  const struct {
    float asked;
    LONG kept;
  } unbound[] = {{12.7f, 12}, {-12.7f, -12}, {1000.0f, 1000}, {4000.0f, 1000}, {-250.0f, -100}, {0.0f, 0}};
  for (const auto &c : unbound) {
    EXPECT_EQ(set(c.asked), c.kept) << c.asked;
    EXPECT_EQ(get(), c.kept) << c.asked;
  }
  EXPECT_EQ(set(std::nanf("")), 0) << "not a number changes nothing";

  // Stored text writes the percent, and it comes back as it was.
  set(250.0f);
  ULONG size = 0;
  STRPTR text = Qv_StoreObjectToBuffer(mode, &size, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("Qv_SetAdjustExposure,\t\t\t250.000000,"), std::string::npos) << text;
  const ULONG copy = Qv_CreateObjectsFromString(text);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(percent(Qv_DoMethod(copy, Qv_GetAdjustExposure)), 250);
  Qv_DisposeObject(copy);
  Qv_FreeStoredObjectBuffer(text);
  // Files whose text holds the bare percent read the same.
  std::string older = "AdjustMode\n{\nQv_SetAdjustExposure,\t\t\t30,\n}\n";
  const ULONG read = Qv_CreateObjectsFromString(older.data());
  ASSERT_NE(read, 0u);
  EXPECT_EQ(percent(Qv_DoMethod(read, Qv_GetAdjustExposure)), 30);
  Qv_DisposeObject(read);

  // Bound to an 8-bit picture, 1000 becomes 500; a float one takes 1000.
  set(1000.0f);
  Qv_Image *eight = Picture(24, 2, 2, [](int, int, int) { return 100; });
  Qv_DoMethod(mode, Qv_SetModeImage, eight);
  EXPECT_EQ(get(), 500);
  EXPECT_EQ(set(800.0f), 500);
  Qv_Image *floats = Picture(96, 2, 2, [](int, int, int) { return 100; });
  Qv_DoMethod(mode, Qv_SetModeImage, floats);
  EXPECT_EQ(set(800.0f), 800);
  // Exposure 100 doubles an 8-bit value.
  Qv_DoMethod(mode, Qv_SetModeImage, eight);
  set(100.0f);
  Qv_ProcessImageWithMode(eight, mode);
  EXPECT_EQ(eight->data_g[1][1], 200);
}

// The automatic modes on tiny, flat, one-colour and 1 x 1 pictures pass
// them through; a ramp is stretched so its high level reaches 255.
TEST_F(ToneModes, AutomaticModesOnSmallAndFlatPictures) {
  const char *names[] = {"AutoContrastMode", "AutoEnhanceMode", "AutoEqualizeMode",
                         "RemoveColourCastMode"};
  const struct {
    int w, h;
    std::function<int(int, int, int)> pixel;
  } pictures[] = {
      {1, 1, [](int c, int, int) { return 40 + 50 * c; }},
      {2, 1, [](int, int x, int) { return 30 + 100 * x; }},
      {9, 7, [](int, int, int) { return 128; }},
      {9, 7, [](int c, int, int) { return c == 0 ? 200 : 60; }},
  };
  for (const char *name : names)
    for (const auto &p : pictures) {
      Qv_Image *image = Applied(name, 24, p.w, p.h, p.pixel);
      ASSERT_NE(image, nullptr) << name;
      const UBYTE *const *data[3] = {image->data_r, image->data_g, image->data_b};
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
          for (int c = 0; c < 3; ++c) {
            if (std::strcmp(name, "AutoEqualizeMode") == 0 && p.w == 2) continue;  // stretched
            ASSERT_EQ(data[c][y][x], p.pixel(c, x, y)) << name << " " << p.w << "x" << p.h;
          }
    }
  // A 100 x 100 ramp of greys 0..99 along x: 2500 samples, threshold 12;
  // the samples at even columns give low 0 and high 98.
  ULONG contrast = 0;
  Qv_Image *ramp = Applied("AutoContrastMode", 24, 100, 100, [](int, int x, int) { return x; },
                           &contrast);
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->data_g[5][98], 255);
  EXPECT_EQ(ramp->data_g[5][49], 49 * 255 / 98);
  EXPECT_EQ(ramp->data_g[5][99], 255);
  // Equalize: sums 30..600 give lo 10, hi 200; 105 becomes 127.
  Qv_Image *eq = Applied("AutoEqualizeMode", 24, 3, 1, [](int, int x, int) {
    return x == 0 ? 10 : x == 1 ? 105 : 200;
  });
  ASSERT_NE(eq, nullptr);
  EXPECT_EQ(eq->data_b[0][1], 127);
  EXPECT_EQ(eq->data_b[0][2], 255);
  // Float pictures pass through.
  Qv_Image *fl = Applied("AutoContrastMode", 96, 4, 4, [](int, int x, int) { return 60 * x; });
  ASSERT_NE(fl, nullptr);
  EXPECT_FLOAT_EQ(fl->fdata_r[2][3], 180.0f / 255.0f);
}

TEST_F(ToneModes, AutoEnhanceIsTheSameWhenBoundAgain) {
  auto pixel = [](int c, int x, int y) { return 60 + (c == 0 ? 40 : 0) + (x + y) % 50; };
  ULONG mode = 0;
  Qv_Image *image = Applied("AutoEnhanceMode", 24, 40, 30, pixel, &mode);
  ASSERT_NE(image, nullptr);
  std::vector<UBYTE> first(image->data_r[7], image->data_r[7] + 40);
  for (int again = 0; again < 2; ++again) {
    Qv_ProcessImageWithMode(image, mode);
    EXPECT_EQ(std::vector<UBYTE>(image->data_r[7], image->data_r[7] + 40), first);
  }
}

TEST_F(ToneModes, RemoveColourCastScalesToTheWhitePoint) {
  // 500 samples give a white-level threshold of 1: the four bluish
  // columns at the right end (two of them sampled) set the white point.
  auto pixel = [](int c, int x, int) {
    if (x >= 996) return c == 0 ? 200 : c == 1 ? 220 : 250;
    return 100;
  };
  Qv_Image *image = Applied("RemoveColourCastMode", 24, 1000, 2, pixel);
  ASSERT_NE(image, nullptr);
  // M = 250, d = (50, 30, 0): 100 becomes (120, 112, 100).
  EXPECT_EQ(image->data_r[0][10], 120);
  EXPECT_EQ(image->data_g[0][10], 112);
  EXPECT_EQ(image->data_b[0][10], 100);
  // Manual mode takes the layer's paint colour as the white point; black
  // leaves the picture as it is.
  ULONG mode = 0;
  Qv_Image *manual = Applied("RemoveColourCastMode", 24, 4, 4, pixel, &mode);
  ASSERT_NE(manual, nullptr);
  ASSERT_NE(manual->current_layer, nullptr);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_SetRemoveColourCastManual, 1), 1u);
  const UBYTE white[3] = {200, 220, 250};
  std::memcpy(manual->current_layer->colour, white, 3);
  Qv_ProcessImageWithMode(manual, mode);
  EXPECT_EQ(manual->data_g[1][1], 112);
  std::memset(manual->current_layer->colour, 0, 3);
  Qv_ProcessImageWithMode(manual, mode);
  EXPECT_EQ(manual->data_g[1][1], 100);
}

}  // namespace
}  // namespace modetest
