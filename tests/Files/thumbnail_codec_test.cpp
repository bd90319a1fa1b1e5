// The file requester's thumbnail codec through the I/O library: pictures
// of a JPEG and a PNG made by ImageMagick (tests/data/Files/make_hdr.sh)
// come out in the right size and colours, files that are no image say so,
// stored thumbnails are read whole, and a saved thumbnail is a JPEG that
// libjpeg's own djpeg reads back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Vls/Files/imagefiles.h"
#include "Vls/Files/thumbnailcodec.h"
#include "qvio/qvio_buffer.h"
#include "Files/files_testutil.h"
#include "qvio/JPEGQVIO.h"

namespace {

std::string Fixture(const std::string &name) { return filestest::DataFile(name); }

struct Rgb {
  int r, g, b;
};
Rgb Split(ULONG word) { return {int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF)}; }
Rgb ColourAt(const Qv_ThumbnailPicture &p, ULONG x, ULONG y) { return Split(p.pixels[size_t{y} * p.width + x]); }
::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " want " << want.r << ","
                                       << want.g << "," << want.b;
}

class ThumbnailCodec : public filestest::FilesFixture {
 protected:
  void TearDown() override {
    Qv_SetThumbnailDatabase(nullptr);
    FilesFixture::TearDown();
  }
  static ULONG JPEGQuality() {
    const ULONG jpeg = Qv_CreateObject("JPEGQVIO", QvTAG_Done);
    const ULONG quality = ULONG(Qv_DoMethod(jpeg, Qv_GetJPEGQVIOQuality));
    Qv_DisposeObject(jpeg);
    return quality;
  }
  Qv_ThumbnailCodec &codec_ = *Qv_GetImageFileThumbnailCodec();
};

TEST_F(ThumbnailCodec, LoadsPicturesOfImageFiles) {
  struct Case {
    const char *file;
    ULONG fullWidth, fullHeight;
    Rgb first, second;  // at a quarter and three quarters across (wide) or down (tall)
    bool across;
  };
  const Case cases[] = {
      {"thumb/wide.jpg", 200, 100, {220, 40, 30}, {30, 60, 210}, true},
      {"thumb/tall.png", 90, 120, {40, 180, 60}, {240, 220, 30}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Qv_LoadedPicture loaded;
    ASSERT_EQ(codec_.Load(Fixture(c.file), &loaded), Qv_LoadDone);
    ASSERT_TRUE(loaded.picture);
    const Qv_ThumbnailPicture &p = *loaded.picture;
    // The full size, whether the format gave a preview or the whole picture.
    const ULONG fullWidth = loaded.fullWidth ? loaded.fullWidth : p.width;
    const ULONG fullHeight = loaded.fullHeight ? loaded.fullHeight : p.height;
    EXPECT_EQ(fullWidth, c.fullWidth);
    EXPECT_EQ(fullHeight, c.fullHeight);
    ASSERT_GT(p.width, 1u);
    EXPECT_EQ(p.width * c.fullHeight / c.fullWidth, p.height);  // the shape is kept
    EXPECT_EQ(p.pixels.size(), size_t{p.width} * p.height);
    const ULONG x1 = c.across ? p.width / 4 : p.width / 2, y1 = c.across ? p.height / 2 : p.height / 4;
    const ULONG x2 = c.across ? p.width * 3 / 4 : x1, y2 = c.across ? y1 : p.height * 3 / 4;
    EXPECT_TRUE(Near(ColourAt(p, x1, y1), c.first, 8));
    EXPECT_TRUE(Near(ColourAt(p, x2, y2), c.second, 8));
  }
}

// A float file (every pixel 0.5, 2, 4; made by libvips) shows as the
// depth conversion would make it 8-bit: through the image's inverse gamma.
TEST_F(ThumbnailCodec, FloatPicturesGoThroughTheirGamma) {
  const std::string path = Fixture("float.tif");
  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, ULONG(Qv_LoadBare) | QVIO_LOAD_QUIET, nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->depth, 96u);
  const int red = int(std::pow(0.5, double(image->inv_gamma)) * 255.0);
  Qv_DisposeImageObject(image);
  Qv_LoadedPicture loaded;
  ASSERT_EQ(codec_.Load(path, &loaded), Qv_LoadDone);
  ASSERT_EQ(loaded.picture->width, 6u);
  ASSERT_EQ(loaded.picture->height, 4u);
  for (ULONG word : loaded.picture->pixels) ASSERT_TRUE(Near(Split(word), {red, 255, 255}, 1));
}

TEST_F(ThumbnailCodec, TellsFilesThatAreNoImageFromFailures) {
  const std::string text = dir_ + "/notes.txt";
  std::ofstream(text) << "not a picture, only words that no format class knows\n";
  const std::string cut = dir_ + "/cut.jpg";
  {
    std::ifstream in(Fixture("thumb/wide.jpg"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  }
  struct Case {
    std::string path;
    Qv_LoadOutcome outcome;
  };
  const Case cases[] = {{text, Qv_LoadNotImage}, {dir_ + "/missing.png", Qv_LoadFailed}};
  for (const Case &c : cases) {
    Qv_LoadedPicture loaded;
    EXPECT_EQ(codec_.Load(c.path, &loaded), c.outcome) << c.path;
    EXPECT_FALSE(loaded.picture) << c.path;
  }
  // A cut JPEG gives a picture or a failure, never a crash.
  Qv_LoadedPicture loaded;
  const Qv_LoadOutcome outcome = codec_.Load(cut, &loaded);
  EXPECT_TRUE(outcome == Qv_LoadDone ? bool(loaded.picture) : !loaded.picture);
}

TEST_F(ThumbnailCodec, ReadsStoredThumbnailsWhole) {
  Qv_ThumbnailDatabase db(dir_ + "/ImageDatabase");
  Qv_SetThumbnailDatabase(&db);
  std::filesystem::create_directories(db.FolderPath(1));
  const std::string stored = db.ThumbnailPath(1, "wide.jpg");
  std::filesystem::copy_file(Fixture("thumb/wide.jpg"), stored);
  Qv_LoadedPicture loaded;
  ASSERT_EQ(codec_.Load(stored, &loaded), Qv_LoadDone);
  EXPECT_EQ(loaded.picture->width, 200u);
  EXPECT_EQ(loaded.picture->height, 100u);
  EXPECT_FALSE(loaded.preview);
  EXPECT_EQ(loaded.fullWidth, 0u);
}

// Reads a binary PPM as djpeg writes it.
bool ReadPpm(const std::string &path, ULONG *w, ULONG *h, std::string *pixels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  if (!(in >> magic >> *w >> *h >> max) || magic != "P6" || max != 255) return false;
  in.get();
  pixels->assign(size_t{*w} * *h * 3, '\0');
  return bool(in.read(pixels->data(), std::streamsize(pixels->size())));
}

TEST_F(ThumbnailCodec, SavesAJPEGThatDjpegReads) {
  Qv_ThumbnailPicture picture;
  picture.width = 48, picture.height = 32;
  for (ULONG y = 0; y < 32; ++y)
    for (ULONG x = 0; x < 48; ++x) picture.pixels.push_back(x < 24 ? 0x0020B4F0u : 0x00A03C28u);  // orange, blue
  const ULONG qualityBefore = JPEGQuality();
  const std::string saved = dir_ + "/thumb.jpg", decoded = dir_ + "/thumb.ppm";
  ASSERT_TRUE(codec_.SaveJPEG(picture, saved, 42));
  EXPECT_EQ(JPEGQuality(), qualityBefore) << "the user's JPEG quality changed";
  ASSERT_EQ(std::system(("djpeg -pnm -outfile '" + decoded + "' '" + saved + "'").c_str()), 0);
  ULONG w = 0, h = 0;
  std::string px;
  ASSERT_TRUE(ReadPpm(decoded, &w, &h, &px));
  EXPECT_EQ(w, 48u);
  EXPECT_EQ(h, 32u);
  auto at = [&](ULONG x, ULONG y) {
    const size_t i = (size_t{y} * w + x) * 3;
    return Rgb{UBYTE(px[i]), UBYTE(px[i + 1]), UBYTE(px[i + 2])};
  };
  EXPECT_TRUE(Near(at(6, 16), {0xF0, 0xB4, 0x20}, 12));
  EXPECT_TRUE(Near(at(40, 16), {0x28, 0x3C, 0xA0}, 12));

  // Nothing is written for an empty picture or into a folder that is not there.
  EXPECT_FALSE(codec_.SaveJPEG(Qv_ThumbnailPicture{}, dir_ + "/empty.jpg", 42));
  EXPECT_FALSE(codec_.SaveJPEG(picture, dir_ + "/no/such/folder.jpg", 42));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/empty.jpg"));
}

}  // namespace
