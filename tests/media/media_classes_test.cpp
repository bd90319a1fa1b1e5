// The media classes: the airbrush's scatter and the picture brush.
#include <cstring>
#include <vector>

#include "Vls/lib/record/imagehistory.h"
#include "media_testutil.h"

namespace {

using mediatest::MediaFixture;

class MediaClasses : public MediaFixture {
 protected:
  // One dab of a medium on a fresh 8-bit or float coverage layer; the
  // image word tells the depth of the picture painted.
  std::vector<double> DabOn(ULONG medium, Qv_Image *image, ULONG depth, LONG x, LONG y) {
    Qv_Image *layer = Coverage(80, 80, depth);
    Dab(medium, image, layer, QvMediaButton_Add, x, y);
    std::vector<double> out;
    for (LONG r = 0; r < 80; ++r)
      for (LONG c = 0; c < 80; ++c) out.push_back(depth == 8 ? layer->data_single[r][c] : layer->fdata_single[r][c]);
    return out;
  }
  ULONG Configured(const char *cls, LONG pressure) {
    const ULONG m = Medium(cls);
    Qv_DoMethod(m, Qv_SetMediaSize, 71);
    Qv_DoMethod(m, Qv_SetMediaPressure, pressure);
    return m;
  }
};

// Full pressure does not scatter; low pressure scatters by up to
// (2 x 71) / 20 / 2 = 3 pixels, to the same place every time for the same
// point; float pictures are painted exactly.
TEST_F(MediaClasses, AirbrushScattersByPressureAndRepeats) {
  const ULONG plain = Configured("RootMedia", 255), air = Configured("AirBrushMedia", 255);
  EXPECT_EQ(DabOn(air, nullptr, 8, 40, 40), DabOn(plain, nullptr, 8, 40, 40));

  const ULONG plain_low = Configured("RootMedia", 20), air_low = Configured("AirBrushMedia", 20);
  const std::vector<double> scattered = DabOn(air_low, nullptr, 8, 37, 41);
  EXPECT_EQ(DabOn(air_low, nullptr, 8, 37, 41), scattered);
  int matches = 0;
  for (LONG oy = -3; oy <= 3; ++oy)
    for (LONG ox = -3; ox <= 3; ++ox) matches += DabOn(plain_low, nullptr, 8, 37 + ox, 41 + oy) == scattered;
  EXPECT_EQ(matches, 1);

  Qv_Image *hdr = Keep(NewImage(QvImageKind_PaintLayer, 80, 80, 96));
  EXPECT_EQ(DabOn(air_low, hdr, 32, 37, 41), DabOn(plain_low, hdr, 32, 37, 41));
}

class PictureBrush : public MediaFixture {
 protected:
  // A picture whose left half is red and right half blue.
  Qv_Image *Picture(ULONG w, ULONG h, Qv_Image **layer) {
    Qv_Image *image = ImageWithLayer(w, h, 24, layer);
    for (ULONG y = 0; y < h; ++y) {
      for (ULONG x = 0; x < w; ++x) {
        const bool left = x < w / 2;
        image->data_r[y][x] = image->undo_r[y][x] = left ? 255 : 0;
        image->data_g[y][x] = image->undo_g[y][x] = 0;
        image->data_b[y][x] = image->undo_b[y][x] = left ? 0 : 255;
      }
    }
    return image;
  }
};

// The size is a percentage of the picture's width; the brush follows the
// picture painted, is rebuilt only when the picture changes, and keeps its
// share of the width when it does.
TEST_F(PictureBrush, SizeIsAShareOfThePicturesWidth) {
  Qv_Image *layer = nullptr, *layer2 = nullptr;
  Qv_Image *image = Picture(640, 200, &layer), *other = Picture(400, 400, &layer2);
  ASSERT_TRUE(image && layer && other && layer2);
  const ULONG m = Medium("ImageMedia");
  Qv_DoMethod(m, Qv_SetMediaPressure, 255);
  Dab(m, image, layer, QvMediaButton_Add, 10, 10, nullptr, QvMediaDraw_Preview);
  Qv_DoMethod(m, Qv_SetMediaSize, 50);
  const Qv_Image *brush = reinterpret_cast<const Qv_Image *>(Qv_DoMethod(m, Qv_GetMediaBrushImage));
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->width, 320u);
  EXPECT_EQ(brush->height, 100u);
  EXPECT_EQ(brush->depth, 24u);

  // The dab stamps the scaled picture: the brush's red left half lands on
  // the picture's blue right half.
  Dab(m, image, layer, QvMediaButton_Add, 500, 100);
  EXPECT_EQ(reinterpret_cast<const Qv_Image *>(Qv_DoMethod(m, Qv_GetMediaBrushImage)), brush) << "rebuilt again";
  EXPECT_EQ(image->data_r[100][345], 255);
  EXPECT_EQ(image->data_b[100][345], 0);
  EXPECT_EQ(image->data_b[100][335], 255);  // outside the dab

  Dab(m, other, layer2, QvMediaButton_Add, 200, 200);
  brush = reinterpret_cast<const Qv_Image *>(Qv_DoMethod(m, Qv_GetMediaBrushImage));
  EXPECT_EQ(brush->width, 200u);
  EXPECT_EQ(brush->height, 200u);  // the new picture's aspect
}

// A stroke's pixels are the picture's own: taking the stroke back (the
// layer rebuilt without it, as an undo does) gives back the picture before
// it, and painting it again after the medium's size is put back as it was
// read (as a replay does) paints the very same pixels. The size is first set
// before the brush has a picture, as a preset sets it; full pressure copies
// the brush rather than blending it.
TEST_F(PictureBrush, AStrokeTakenBackAndPaintedAgainIsExact) {
  Qv_Image *layer = nullptr;
  Qv_Image *image = Picture(640, 200, &layer);
  ASSERT_TRUE(image && layer && image->undo_r);
  for (ULONG y = 0; y < 200; ++y)
    for (ULONG x = 0; x < 640; ++x) image->data_g[y][x] = image->undo_g[y][x] = UBYTE(x * 7 + y * 3);
  const ULONG m = Medium("ImageMedia");
  Qv_DoMethod(m, Qv_SetMediaSize, 20);
  Qv_DoMethod(m, Qv_SetMediaPressure, 255);
  auto planes = [image] {
    std::vector<UBYTE> out;
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b})
      for (ULONG y = 0; y < image->height; ++y) out.insert(out.end(), plane[y], plane[y] + image->width);
    return out;
  };
  auto stroke = [&] {
    Dab(m, image, layer, QvMediaButton_Add, 300, 100);
    Line(m, image, layer, QvMediaButton_Add, 300, 100, 340, 110);
    EndStroke(m, image, layer);
  };
  const std::vector<UBYTE> before = planes();
  stroke();
  const std::vector<UBYTE> after = planes();
  ASSERT_NE(after, before) << "the stroke stamped nothing";
  const LONG width = LONG(Qv_DoMethod(m, Qv_GetMediaWidth));

  Qv__RedoUndoneLayerActions(layer);
  EXPECT_TRUE(planes() == before) << "the stroke taken back left pixels of its own";
  Qv_DoMethod(m, Qv_SetMediaSize, Qv_DoMethod(m, Qv_GetMediaSize));
  EXPECT_EQ(LONG(Qv_DoMethod(m, Qv_GetMediaWidth)), width) << "putting the size back changed the brush";
  stroke();
  EXPECT_TRUE(planes() == after) << "the stroke painted again differs";
}

// Only 8-bit colour pictures take the stamp.
TEST_F(PictureBrush, FloatPicturesAreLeftAlone) {
  Qv_Image *layer = nullptr;
  Qv_Image *image = ImageWithLayer(64, 64, 96, &layer);
  ASSERT_TRUE(image && layer);
  image->fdata_r[32][32] = 0.25f;
  const ULONG m = Medium("ImageMedia");
  Qv_DoMethod(m, Qv_SetMediaPressure, 255);
  Qv_DoMethod(m, Qv_SetMediaSize, 16);
  Dab(m, image, layer, QvMediaButton_Add, 32, 32);
  EXPECT_EQ(image->fdata_r[32][32], 0.25f);
}

}  // namespace

#include "Qv/StoredText.h"

namespace {

// A preset is outside input: its values are clamped on the way in, and a
// medium writes back the stored settings it holds.
TEST_F(MediaClasses, PresetTextIsClampedAndWrittenBack) {
  char text[] =
      "AirBrushMedia\n{\n\tQv_SetMediaSize,\t100000,\n\tQv_SetMediaPressure,\t900,\n\tQv_SetMediaJitter,\t-5,\n"
      "\tQv_SetMediaFreehandMode,\t1,\n\tQv_SetMediaFlags,\t2a,\n\tQv_SetMediaModeName,\tPaint,\n}\n";
  const ULONG m = Qv_CreateObjectsFromString(text);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(Qv_DoMethod(m, Qv_GetMediaSize), IPTR(QvMediaMaxSize));
  EXPECT_EQ(Qv_DoMethod(m, Qv_GetMediaPressure), 255u);
  EXPECT_EQ(Qv_DoMethod(m, Qv_GetMediaJitter), 0u);
  EXPECT_EQ(Qv_DoMethod(m, Qv_GetMediaFreehandMode), 1u);
  EXPECT_EQ(Qv_DoMethod(m, Qv_GetMediaFlags), 0x2Au);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(m, Qv_GetMediaModeName)), "Paint");

  Qv_DoMethod(m, Qv_SetMediaSize, 40);
  std::string written;
  Qv_StoreObjectData out{nullptr, 0, 1, &written, 0};
  ASSERT_EQ(Qv__InternalStoreObject(m, &out), 1u);
  for (const char *line : {"Qv_SetMediaSize", "Qv_SetMediaPressure", "Qv_SetMediaFreehandMode", "Qv_SetMediaModeName"})
    EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
  EXPECT_NE(written.find("40"), std::string::npos) << written;
  Qv_DisposeObject(m);
}

}  // namespace
