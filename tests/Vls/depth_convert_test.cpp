// Depth conversion: lines, tables, whole images with their layers, and the
// palette reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Qv/Semaphore.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/selection.h"
#include "image_testutil.h"

namespace {

using imgtest::ImageClassFixture;

// Depth conversion is checked on three levels: single lines and lookup tables against formulas
// worked out here, whole image records with their layers, paint colours and selection, and the
// palette reader on byte strings built in memory. The image tests fill 8-bit planes, change the
// image to float and back, and hold on to the same layer and selection pointers throughout, so the
// conversion has to change records in place. Where bytes must return exactly, the way back uses
// the same gamma as the way out.
TEST(DepthLines, EightBitToFloatThroughGamma) {
  const float inv = 1.0f / 2.2f;
  std::vector<UBYTE> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = UBYTE(i);
  std::vector<float> direct(256), tabled(256);
  float table[QV_DEPTH_LUT8_ENTRIES];
  // The line is converted once with no table and once with a filled one, and both ways have to
  // give the same values.
  Qv__FillDepthLUT8(table, inv);
  Qv__Line8ToFloat(direct.data(), bytes.data(), 256, inv, nullptr);
  Qv__Line8ToFloat(tabled.data(), bytes.data(), 256, inv, table);
  for (int i = 0; i < 256; ++i) {
    // The converters take the inverse gamma, so going to float raises to 1 / inv, here 2.2. The
    // power is worked out in double and narrowed only at the end.
    float want = float(std::pow(i / 255.0, 1.0 / double(inv)));
    EXPECT_FLOAT_EQ(direct[i], want) << i;
    EXPECT_FLOAT_EQ(tabled[i], want) << i;
  }
  EXPECT_NEAR(direct[128], 0.2195, 1e-4);  // (128 / 255) ^ 2.2
}

// Input outside 0 to 1 must be held before it becomes a byte: 2.0 gives 255, -1.0 gives 0, and a
// NaN gives black.
TEST(DepthLines, FloatToEightBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  float values[] = {0.5f, 2.0f, -1.0f, nan, 1.0f, 0.0f, -0.5f};
  UBYTE out[7];
  Qv__LineFloatTo8(out, values, 7, 1.0f / 2.2f);
  EXPECT_EQ(out[0], 186);  // trunc(0.5 ^ (1 / 2.2) x 255)
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 255);
  EXPECT_EQ(out[5], 0);
  // A negative value stays black even with an even exponent.
  Qv__LineFloatTo8(out, values + 6, 1, 2.0f);
  // The square of -0.5 is 0.25, which would come out as 63, so the sign has to be dealt with
  // before the power is taken.
  EXPECT_EQ(out[0], 0);
}

// The way back truncates, so i / 255 times 255 must not fall below i through rounding, or a byte
// would lose one step. All 256 values are tried for that reason.
TEST(DepthLines, RoundTripIsExactAtGammaOne) {
  std::vector<UBYTE> bytes(256), back(256);
  for (int i = 0; i < 256; ++i) bytes[i] = UBYTE(i);
  std::vector<float> f(256);
  float table[QV_DEPTH_LUT8_ENTRIES];
  Qv__FillDepthLUT8(table, 1.0f);
  Qv__Line8ToFloat(f.data(), bytes.data(), 256, 1.0f, table);
  for (int i = 0; i < 256; ++i) EXPECT_FLOAT_EQ(f[i], i / 255.0f);
  Qv__LineFloatTo8(back.data(), f.data(), 256, 1.0f);
  EXPECT_EQ(back, bytes);
}

TEST(DepthLines, FloatTableFormula) {
  UBYTE table[QV_DEPTH_LUT32_ENTRIES];
  Qv__FillDepthLUT32(table, 1.0f / 2.2f);
  // Index 4096 is read, so the table needs at least 4097 entries. Its value is 256 x 1, held to
  // 255 because 256 would wrap to 0 in a byte. Entry 100 and the others between the ends check the
  // curve.
  for (ULONG i : {0u, 1u, 100u, 2048u, 4000u, 4096u}) {
    double v = std::min(256.0 * std::pow(i / 4096.0, 1.0 / 2.2), 255.0);
    EXPECT_EQ(table[i], UBYTE(v)) << i;
  }
}

// ---- whole images ----------------------------------------------------------

class DepthImage : public ImageClassFixture {
 protected:
  // The three factors differ, so swapped rows, columns or channels show: (1, 0) gives 17 where (0,
  // 1) gives 29. Sums wrap at 256.
  static UBYTE Pattern(ULONG x, ULONG y, ULONG c) { return UBYTE(x * 17 + y * 29 + c * 80); }
  static void Fill24(Qv_Image *im) {
    for (ULONG y = 0; y < im->height; ++y)
      for (ULONG x = 0; x < im->width; ++x) {
        im->data_r[y][x] = Pattern(x, y, 0);
        im->data_g[y][x] = Pattern(x, y, 1);
        im->data_b[y][x] = Pattern(x, y, 2);
        // Undo planes may be absent, and the red one is tested for all three. They get x and y
        // swapped, so undo pixels can be told from image pixels after a conversion.
        if (im->undo_r) {
          im->undo_r[y][x] = Pattern(y, x, 0);
          im->undo_g[y][x] = Pattern(y, x, 1);
          im->undo_b[y][x] = Pattern(y, x, 2);
        }
      }
  }
  // Channel 3 adds 240 to the position's value, which keeps layer bytes apart from those of the
  // image's channels 0 to 2.
  static void Fill8(Qv_Image *im) {
    for (ULONG y = 0; y < im->height; ++y)
      for (ULONG x = 0; x < im->width; ++x) im->data_single[y][x] = Pattern(x, y, 3);
  }
};

TEST_F(DepthImage, ColourImageAndLayerToFloatAndBack) {
  const ULONG w = 9, h = 5;
  Qv_Image *image = NewImage(QvImageKind_Image, w, h, 24);
  ASSERT_NE(image, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, w, h, 8));
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->depth, 8u);
  Fill24(image);
  Fill8(layer);
  image->inv_gamma = 1.0f;

  ASSERT_TRUE(Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f));
  // Three 8-bit channels become three 32-bit ones, so 24 turns into 96, and the layer's single
  // channel goes from 8 to 32. The old planes must be gone, as the null pointers below show.
  EXPECT_EQ(image->depth, 96u);
  EXPECT_EQ(layer->depth, 32u);
  EXPECT_EQ(image->data_r, nullptr);
  EXPECT_EQ(image->undo_r, nullptr);
  EXPECT_EQ(layer->data_single, nullptr);
  ASSERT_NE(image->fundo_r, nullptr);
  // The spare rows the record needs, and scratch lines pointed at them.
  EXPECT_GE(Qv_ImageDataRows(image->fdata_r), h + 4);
  // The red plane carries four spare rows and green and blue two each, so with h = 5 they need at
  // least 9 and 7 rows.
  EXPECT_GE(Qv_ImageDataRows(image->fdata_g), h + 2);
  EXPECT_GE(Qv_ImageDataRows(image->fdata_b), h + 2);
  EXPECT_GE(Qv_ImageDataRows(image->fundo_r), h);
  EXPECT_GE(Qv_ImageDataRows(layer->fdata_single), h + 4);
  // The scratch lines live in the spare rows of the red plane, from row h to row h + 3. They must
  // be set again after each change, because the planes they pointed into before are replaced.
  EXPECT_EQ(image->fline_a_r, image->fdata_r[h]);
  EXPECT_EQ(image->fline_d, image->fdata_r[h + 3]);
  EXPECT_EQ(layer->fline_a_single, layer->fdata_single[h]);
  // The image data is recomposited from the undo data and the layers when
  // the pipeline is linked in, so the committed pixels are checked.
  for (ULONG y = 0; y < h; ++y)
    for (ULONG x = 0; x < w; ++x) {
      // The arguments stand as (y, x) because Fill24 wrote the undo planes that way round.
      ASSERT_FLOAT_EQ(image->fundo_g[y][x], Pattern(y, x, 1) / 255.0f);
      ASSERT_FLOAT_EQ(image->fundo_b[y][x], Pattern(y, x, 2) / 255.0f);
      ASSERT_FLOAT_EQ(layer->fdata_single[y][x], Pattern(x, y, 3) / 255.0f);
    }
  EXPECT_NE(Qv_DepthLUT8(image), nullptr);

  // Float to float changes nothing and succeeds.
  float **before = image->fdata_r;
  EXPECT_TRUE(Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f));
  // The unchanged pointer shows that no new planes were made for a depth the image already had.
  EXPECT_EQ(image->fdata_r, before);

  // Back at gamma 1 every byte returns.
  ASSERT_TRUE(Qv_ChangeImageDepthFromFloatTo8Bit(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f));
  EXPECT_EQ(image->depth, 24u);
  EXPECT_EQ(layer->depth, 8u);
  EXPECT_EQ(image->fdata_r, nullptr);
  // The scratch lines now have to point into the new 8-bit plane, again at its first spare row.
  EXPECT_EQ(image->line_a_r, image->data_r[h]);
  for (ULONG y = 0; y < h; ++y)
    for (ULONG x = 0; x < w; ++x) {
      ASSERT_EQ(image->undo_r[y][x], Pattern(y, x, 0));
      ASSERT_EQ(image->undo_g[y][x], Pattern(y, x, 1));
      ASSERT_EQ(layer->data_single[y][x], Pattern(x, y, 3));
    }
  // An 8-bit image cannot become 8-bit again.
  EXPECT_FALSE(Qv_ChangeImageDepthFromFloatTo8Bit(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f));
  EXPECT_EQ(image->depth, 24u);
  // Only the image is disposed of; the layer was made through it and gets no call of its own.
  Qv_DisposeImageObject(image);
}

// A layer's paint colour goes through the gamma with the pixels, so what is
// painted keeps its colour on the screen, and comes back exactly.
TEST_F(DepthImage, ThePaintColourConvertsWithThePixels) {
  Qv_Image *image = NewImage(QvImageKind_Image, 4, 2, 24);
  ASSERT_NE(image, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 4, 2, 8));
  ASSERT_NE(layer, nullptr);
  // The values take in both ends of the byte range and the smallest step above black, where a
  // power of 2.2 leaves very little: 1 / 255 becomes about 0.000005.
  const UBYTE paint[3] = {100, 177, 255}, pending[3] = {0, 1, 128};
  std::copy(paint, paint + 3, layer->colour);
  std::copy(pending, pending + 3, layer->pending_colour);
  const float gamma = 2.2f;

  ASSERT_TRUE(Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f / gamma));
  for (int c = 0; c < 3; ++c) {
    // As an example, 100 / 255 is 0.392, which to the power 2.2 is about 0.1275.
    EXPECT_NEAR(layer->fcolour[c], std::pow(paint[c] / 255.0, gamma), 1e-6) << c;
    EXPECT_NEAR(layer->pending_fcolour[c], std::pow(pending[c] / 255.0, gamma), 1e-6) << c;
  }
  layer->colour[0] = layer->pending_colour[0] = 7;  // the float colour is the one that counts now
  ASSERT_TRUE(Qv_ChangeImageDepthFromFloatTo8Bit(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f / gamma));
  for (int c = 0; c < 3; ++c) {
    // In channel 0 a 7 would mean that the old byte was kept and not worked out from the float
    // colour. The return has to be exact, 100 and not 99, although both powers are rounded.
    EXPECT_EQ(layer->colour[c], paint[c]) << c;
    EXPECT_EQ(layer->pending_colour[c], pending[c]) << c;
  }
  Qv_DisposeImageObject(image);
}

// The selection takes the picture's depth with it: a float picture's
// painting reads a float mask, and an 8-bit one an 8-bit mask.
TEST_F(DepthImage, TheSelectionConvertsWithThePicture) {
  Qv_Image *image = NewImage(QvImageKind_Image, 4, 2, 24);
  ASSERT_NE(image, nullptr);
  Qv_HandleSelectionCommand(image, Qv_SelectAll, nullptr);
  ASSERT_NE(image->selection, nullptr);
  ASSERT_TRUE(Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f / 2.2f));
  // This pointer is used again after the way back, so the selection record itself must stay and
  // only its planes may change.
  Qv_Image *selection = image->selection;
  ASSERT_EQ(selection->depth, 32u);
  ASSERT_NE(selection->fdata_single, nullptr);
  EXPECT_EQ(selection->data_single, nullptr);
  // Full coverage is 1.0 at any gamma, since 1 to any power is 1, and it returns as 255.
  for (ULONG y = 0; y < 2; ++y)
    for (ULONG x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(selection->fdata_single[y][x], 1.0f) << x << "," << y;
  ASSERT_TRUE(Qv_ChangeImageDepthFromFloatTo8Bit(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f / 2.2f));
  ASSERT_EQ(selection->depth, 8u);
  ASSERT_NE(selection->data_single, nullptr);
  for (ULONG y = 0; y < 2; ++y)
    for (ULONG x = 0; x < 4; ++x) EXPECT_EQ(selection->data_single[y][x], 255) << x << "," << y;
  Qv_DisposeImageObject(image);
}

// The gamma handed to the call decides the result; the record's own inv_gamma is not set here. A
// single-channel image goes from 8 to 32 and back, with no layer involved.
TEST_F(DepthImage, GammaOfTheCallerIsUsed) {
  Qv_Image *image = NewImage(QvImageKind_Image, 4, 2, 8);
  ASSERT_NE(image, nullptr);
  image->data_single[1][3] = 128;
  ASSERT_TRUE(Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_Quiet, 1.0f / 2.2f));
  EXPECT_EQ(image->depth, 32u);
  EXPECT_NEAR(image->fdata_single[1][3], std::pow(128 / 255.0, 2.2), 1e-6);
  // Writing the float straight into the plane gives the way back a value that no byte produced:
  // 0.5 ^ (1 / 2.2) is 0.7297, times 255 is 186.08, cut to 186.
  image->fdata_single[0][0] = 0.5f;
  ASSERT_TRUE(Qv_ChangeImageDepthFromFloatTo8Bit(image, QvDepth_Quiet, 1.0f / 2.2f));
  EXPECT_EQ(image->data_single[0][0], 186);
  Qv_DisposeImageObject(image);
}

// A depth change is all or nothing. One layer that cannot be converted makes the whole call fail,
// and the image and the other layer keep their depth, their planes and their pixels.
TEST_F(DepthImage, AFailingLayerLeavesEveryRecordAsItWas) {
  Qv_Image *image = NewImage(QvImageKind_Image, 6, 3, 24);
  ASSERT_NE(image, nullptr);
  auto *good = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 6, 3, 8));
  auto *bad = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 6, 3, 8));
  ASSERT_TRUE(good && bad);
  Fill24(image);
  // The plane pointers are kept to show afterwards that the old planes are still in the records,
  // not copies of them.
  UBYTE **planeBefore = image->data_r;
  UBYTE **layerBefore = good->data_single;
  bad->depth = 16;  // a depth no converter knows
  EXPECT_FALSE(Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f));
  EXPECT_EQ(image->depth, 24u);
  EXPECT_EQ(good->depth, 8u);
  EXPECT_EQ(image->data_r, planeBefore);
  EXPECT_EQ(good->data_single, layerBefore);
  EXPECT_EQ(image->fdata_r, nullptr);
  EXPECT_EQ(image->data_r[2][5], Pattern(5, 2, 0));
  // The depth is put back so that it matches the 8-bit plane the layer still holds when it is
  // disposed of.
  bad->depth = 8;
  Qv_DisposeImageObject(image);
}

// A view's window draws the planes under the image's shared lock while the
// depth changes on another thread (the HDR assembly's worker, a menu
// command): the change waits for the drawing to end, so the planes it
// frees are never read. Both directions, with a layer.
TEST_F(DepthImage, TheChangeWaitsForAWindowDrawingThePlanes) {
  // The function pointer lets both directions run through the same steps.
  struct Case {
    ULONG depth, layer_depth, new_depth;
    BOOL (*change)(Qv_Image *, ULONG, float);
  };
  const Case cases[] = {{24, 8, 96, Qv_ChangeImageDepthFrom8BitToFloat},
                        {96, 32, 24, Qv_ChangeImageDepthFromFloatTo8Bit}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.depth);
    Qv_Image *image = NewImage(QvImageKind_Image, 16, 8, c.depth);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 16, 8, c.layer_depth), 0u);
    // This thread plays the drawing window: while it holds the shared lock, the worker cannot get
    // the exclusive one.
    ASSERT_TRUE(Qv_LockImageA(image, QvImageLock_Shared, nullptr));
    std::atomic<BOOL> changed{0};
    std::thread worker([&] { changed = c.change(image, QvDepth_Quiet | QvDepth_ConvertData, 1.0f); });
    // Until the change asks for the image's lock, or has been made without it.
    Qv_SemaphoreState state{};
    bool asked = false;
    // The wait ends after 2000 rounds of 5 ms, about ten seconds, so a change that never asks for
    // the lock fails the test and does not hang it. A depth that has already changed ends it at
    // once.
    for (int i = 0; i < 2000 && !asked && image->depth == c.depth; ++i) {
      Qv_GetSemaphoreState(image->image_lock, &state);
      asked = state.ExclusiveCount > 0;
      if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Read before the unlock, because the worker may change the depth as soon as the lock is free.
    const ULONG depth_while_drawn = image->depth;
    Qv_UnlockImageA(image, QvImageLock_Shared, nullptr);
    // The checks stand after the join because an early return would destroy a joinable
    // std::thread, which ends the program. The image may also be disposed of only once the worker
    // is done with it.
    worker.join();
    EXPECT_TRUE(asked);
    EXPECT_EQ(depth_while_drawn, c.depth);
    EXPECT_TRUE(changed);
    EXPECT_EQ(image->depth, c.new_depth);
    Qv_DisposeImageObject(image);
  }
}

TEST(DepthTables, InitAndRecalculateFollowTheRecord) {
  // The record's disposal takes the image base's list lock.
  Qv__InitImageBaseRecord();
  // Locals are destroyed in reverse order, so declaring this before the record makes the record go
  // first, while the image base still exists. It also runs when an ASSERT leaves the test early.
  struct Cleanup {
    ~Cleanup() { Qv__CleanupImageBaseRecord(); }
  } cleanup;
  imgtest::BareRecord rec(QvImageKind_PaintLayer);
  rec->depth = 24;
  rec->inv_gamma = 1.0f;
  EXPECT_TRUE(Qv_InitDepthConversionLUTs(rec.get()));
  ASSERT_NE(Qv_DepthLUT8(rec.get()), nullptr);
  // Entry 51 is 51 / 255 = 0.2 at gamma one. With an inverse gamma of 0.5 the exponent is 2, and
  // after the recalculation the same entry is 0.04.
  EXPECT_FLOAT_EQ(Qv_DepthLUT8(rec.get())[51], 0.2f);
  rec->inv_gamma = 0.5f;
  Qv_CalcDepthConversionLUTs(rec.get());
  EXPECT_FLOAT_EQ(Qv_DepthLUT8(rec.get())[51], 0.04f);
  rec->depth = 96;
  EXPECT_TRUE(Qv_InitDepthConversionLUTs(rec.get()));
  ASSERT_NE(Qv_DepthLUT32(rec.get()), nullptr);
  EXPECT_EQ(Qv_DepthLUT32(rec.get())[1024], 128);  // 256 x 0.25 ^ 0.5
  // A depth of 16 has no table, and the call refuses it just as it refuses a null record.
  rec->depth = 16;
  EXPECT_FALSE(Qv_InitDepthConversionLUTs(rec.get()));
  EXPECT_FALSE(Qv_InitDepthConversionLUTs(nullptr));
}

// ---- palettes --------------------------------------------------------------

struct Iff {
  // The FORM length stays zero even when chunks follow. Tests still expect colours from such
  // bytes, so the reader cannot take the end of the data from that field.
  std::vector<UBYTE> bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M'};
  // A chunk's header may claim another length than its body has. 0xFFFFFFFF stands for the true
  // size, so that one value cannot be declared. Returning the object lets calls be chained up to
  // Parse.
  Iff &Chunk(const char *id, std::vector<UBYTE> body, ULONG declared = 0xFFFFFFFF) {
    ULONG length = declared == 0xFFFFFFFF ? ULONG(body.size()) : declared;
    bytes.insert(bytes.end(), id, id + 4);
    // IFF lengths are big-endian: 300 is written as 0, 0, 1, 44.
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(UBYTE(length >> s));
    bytes.insert(bytes.end(), body.begin(), body.end());
    // A chunk with an odd body is followed by a pad byte that its length does not count.
    if (body.size() & 1) bytes.push_back(0);
    return *this;
  }
  static std::vector<UBYTE> Bmhd(UBYTE planes) {
    std::vector<UBYTE> b(20, 0);
    // Byte 8 of the header is the plane count, the only field these tests set.
    b[8] = planes;
    return b;
  }
  static std::vector<UBYTE> Cmap(ULONG colours) {
    std::vector<UBYTE> c;
    for (ULONG i = 0; i < colours; ++i) {
      c.push_back(UBYTE(i * 10 + 1));
      c.push_back(UBYTE(i * 10 + 2));
      c.push_back(UBYTE(i * 10 + 3));
    }
    return c;
  }
  LONG Parse(ULONG *palette) const { return Qv__ParsePalette(bytes.data(), ULONG(bytes.size()), palette); }
};

// Red goes in the low byte, then green, then blue, so Word(0) is 0x030201. Nothing is masked here,
// so it matches Cmap only up to colour 25, whose blue is 253.
ULONG Word(ULONG i) { return (i * 10 + 1) | ((i * 10 + 2) << 8) | ((i * 10 + 3) << 16); }

// The count is the smaller of 2 to the power of the planes and the colours in the CMAP: one plane
// with six colours gives 2, two planes with three give 3. Without a BMHD the CMAP alone decides.
TEST(Palette, ColourCountFromPlanesAndCmap) {
  ULONG palette[QV_PALETTE_MAX_COLOURS] = {};
  EXPECT_EQ(Iff().Chunk("BMHD", Iff::Bmhd(1)).Chunk("CMAP", Iff::Cmap(6)).Parse(palette), 2);
  EXPECT_EQ(palette[0], Word(0));
  EXPECT_EQ(palette[1], Word(1));
  EXPECT_EQ(Iff().Chunk("BMHD", Iff::Bmhd(2)).Chunk("CMAP", Iff::Cmap(3)).Parse(palette), 3);
  EXPECT_EQ(palette[2], Word(2));
  // An odd chunk before the CMAP is skipped with its pad byte.
  EXPECT_EQ(Iff().Chunk("ANNO", {1, 2, 3}).Chunk("CMAP", Iff::Cmap(4)).Parse(palette), 4);
  EXPECT_EQ(palette[3], Word(3));
  // Planes beyond eight still fill at most the caller's 256 words.
  EXPECT_EQ(Iff().Chunk("BMHD", Iff::Bmhd(24)).Chunk("CMAP", Iff::Cmap(300)).Parse(palette), 256);
}

TEST(Palette, MalformedFilesGiveNothingOrWhatIsThere) {
  ULONG palette[QV_PALETTE_MAX_COLOURS] = {};
  EXPECT_EQ(Iff().Chunk("BMHD", Iff::Bmhd(3)).Parse(palette), 0);  // no CMAP
  Iff notForm;
  notForm.bytes[0] = 'X';
  EXPECT_EQ(notForm.Chunk("CMAP", Iff::Cmap(2)).Parse(palette), 0);
  // A chunk claiming more than the file holds ends the walk.
  EXPECT_EQ(Iff().Chunk("ANNO", {1, 2}, 0x7FFFFFF0).Chunk("CMAP", Iff::Cmap(2)).Parse(palette), 0);
  // A cut-off CMAP gives the colours it holds.
  Iff cut = Iff().Chunk("CMAP", Iff::Cmap(5), 300);
  // The chunk claims 300 bytes but 15 are there, which makes five whole colours. Too large a
  // length ends the walk only on a chunk that has to be skipped.
  EXPECT_EQ(cut.Parse(palette), 5);
  EXPECT_EQ(Qv__ParsePalette(nullptr, 0, palette), 0);
  EXPECT_EQ(Qv_ReadPalette("/nonexistent/palette.iff", palette), 0);
}

TEST(Palette, ReadFromFile) {
  Iff iff = Iff().Chunk("BMHD", Iff::Bmhd(2)).Chunk("CMAP", Iff::Cmap(4));
  // mkstemp writes the final name over the X characters, so this has to be a writable array.
  char name[] = "/tmp/vc_palette_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, iff.bytes.data(), iff.bytes.size()), ssize_t(iff.bytes.size()));
  close(fd);
  ULONG palette[QV_PALETTE_MAX_COLOURS] = {};
  EXPECT_EQ(Qv_ReadPalette(name, palette), 4);
  EXPECT_EQ(palette[3], Word(3));
  unlink(name);
}

}  // namespace
