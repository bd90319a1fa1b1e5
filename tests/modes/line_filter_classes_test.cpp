// The line filter classes as the program uses them: applied to whole
// pictures of every depth (the depths each serves are filtered, float ones
// in their float rows; the others come through unchanged) and emboss's
// colour mode reading the layer's colour.
#include "modes/filter_bands.h"

#include "modes/RootMode.h"

namespace modetest {
namespace {

// One bit for each picture depth, so that a class's depths fit in one mask: 8 bits is 1, 24 is 2,
// 32 is 4, 96 is 8, and kAll is their sum, 15. The mask must be exact, as the test fails both for
// a served depth left out and for an unserved one put in.
constexpr ULONG kGrey8 = 1, kColour8 = 2, kGreyFloat = 4, kColourFloat = 8, kAll = 15;

const struct {
  const char *name;
  ULONG depths;
} kClasses[] = {
    {"MotionBlurMode", kAll},       {"PanBlurMode", kAll},
    {"EdgeDetectMode", kGrey8 | kColour8}, {"EmbossMode", kAll},
    {"BasReliefMode", kAll},        {"GlowEdgesMode", kAll},
    {"DoubleVisionMode", kGrey8 | kColour8}, {"TripleVisionMode", kGrey8 | kColour8},
    {"QuadVisionMode", kGrey8 | kColour8},   {"PentaVisionMode", kGrey8 | kColour8},
    {"OctaVisionMode", kGrey8 | kColour8},   {"NonaVisionMode", kGrey8 | kColour8},
};

class LineFilterClasses : public ModeFixture {};

TEST_F(LineFilterClasses, WholePicturesOfEveryDepth) {
  const int w = 24, h = 17;
  const struct {
    ULONG depth, bit;
  } depths[] = {{8, kGrey8}, {24, kColour8}, {32, kGreyFloat}, {96, kColourFloat}};
  for (const auto &k : kClasses)
    for (const auto &d : depths) {
      // A new picture for each class and depth, so that the undo rows compared below hold this
      // picture's input and not an earlier filter's result.
      Qv_Image *image = Picture(d.depth, w, h, Varied);
      ASSERT_NE(image, nullptr);
      const ULONG mode = Mode(k.name);
      ASSERT_NE(mode, 0u) << k.name;
      Qv_ProcessImageWithMode(image, mode);
      bool changed = false;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // A double holds both byte and float samples exactly, so the comparisons need no
          // tolerance.
          double out[3], in[3];
          // Grey depths fill element 0 alone and lower this to 1, which keeps the loop below from
          // reading unset elements.
          int planes = 3;
          if (d.depth == 8)
            out[0] = image->data_single[y][x], in[0] = image->undo_single[y][x], planes = 1;
          else if (d.depth == 32)
            out[0] = image->fdata_single[y][x], in[0] = image->fundo_single[y][x], planes = 1;
          else if (d.depth == 24) {
            out[0] = image->data_r[y][x], out[1] = image->data_g[y][x], out[2] = image->data_b[y][x];
            in[0] = image->undo_r[y][x], in[1] = image->undo_g[y][x], in[2] = image->undo_b[y][x];
          } else if (d.depth == 96) {
            out[0] = image->fdata_r[y][x], out[1] = image->fdata_g[y][x];
            out[2] = image->fdata_b[y][x];
            in[0] = image->fundo_r[y][x], in[1] = image->fundo_g[y][x], in[2] = image->fundo_b[y][x];
          }
          for (int c = 0; c < planes; ++c) {
            changed = changed || out[c] != in[c];
            // An unserved depth must match in each sample. EdgeDetectMode has mask 3, and 3 & 4 is
            // 0, so its 32-bit picture is held to this.
            if (!(k.depths & d.bit)) ASSERT_EQ(out[c], in[c]) << k.name << " depth " << d.depth;
          }
        }
      // One differing sample is enough for a served depth; the values themselves are not checked
      // here.
      EXPECT_EQ(changed, (k.depths & d.bit) != 0) << k.name << " depth " << d.depth;
    }
}

TEST_F(LineFilterClasses, EmbossInColourModeLiesOnTheLayersColour) {
  const int w = 10, h = 6;
  // A flat picture has no edges, so only the base level the relief lies on is left. 90 differs
  // from the expected 200, 40, 7 and 127, so a plain copy of the input would fail.
  auto flat = [](int, int, int) { return 90; };
  Qv_Image *image = Picture(24, w, h, flat);
  const UBYTE colour[3] = {200, 40, 7};
  Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, colour);
  ASSERT_NE(layer, nullptr);
  const ULONG mode = Mode("EmbossMode");
  Qv_DoMethod(mode, Qv_SetModeColourMode, 1);
  BandOut<UBYTE> out(0, 0, w - 1, h - 1, 0);
  BandMsg<UBYTE> msg(image, layer, out);
  msg.Run(mode);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(out.At(c, 4, 3), colour[c]);
  Qv_DoMethod(mode, Qv_SetModeColourMode, 0);
  // The same message and output serve again, so the green sample must go from 40 to 127.
  msg.Run(mode);
  EXPECT_EQ(out.At(1, 4, 3), 127);
}

}  // namespace
}  // namespace modetest
