// The exposure time from Exif: a JPEG written by Pillow, TIFF files of both
// byte orders, the ".THM" companion of a ".crw" file.
#include <gtest/gtest.h>

#include <fstream>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/exec/types.h"
#include "qvio/exif.h"

namespace {

// Checks that Qv_GetShutterSpeedFromFile returns 1 and fills a two-element array with numerator
// and denominator, or returns 0 when it finds no exposure time. The input is either a stored
// fixture or a TIFF that ExifTiff assembles in memory. Files made by a test go into a temporary
// folder of its own, which is removed afterwards.
class ExposureTime : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvioexif-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// VC_TEST_DATA must be set, since a std::string cannot be built from a null pointer.
std::string Fixture(const char *name) { return std::string(std::getenv("VC_TEST_DATA")) + "/qvio/webfmt/" + name; }

// A one-pixel grey TIFF whose Exif directory holds the exposure time
// numerator / denominator, in either byte order, built byte by byte.
std::string ExifTiff(bool bigEndian, ULONG numerator, ULONG denominator) {
  std::string out;
  auto put = [&](ULONG v, int bytes) {
    // Emits the low bytes of v in the chosen order: put(42, 2) gives 00 2A for big endian and 2A
    // 00 for little endian.
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * (bigEndian ? bytes - 1 - i : i))) & 0xFF);
  };
  auto entry = [&](ULONG tag, ULONG type, ULONG count, ULONG value) {
    put(tag, 2), put(type, 2), put(count, 4);
    // A two-byte value sits at the start of the four-byte field in both byte orders, so the
    // padding always follows it.
    if (type == 3) put(value, 2), put(0, 2);
    else put(value, 4);
  };
  out += bigEndian ? "MM" : "II";
  put(42, 2), put(8, 4);
  const ULONG ifd0Entries = 8, ifd0Size = 2 + 12 * ifd0Entries + 4;
  // The offsets follow from the sizes: ifd0Size is 102, so exifAt is 110, rationalAt 128 and
  // pixelAt 136. Adding an entry means raising ifd0Entries too, or they all point wrong.
  const ULONG exifAt = 8 + ifd0Size, exifSize = 2 + 12 + 4, rationalAt = exifAt + exifSize, pixelAt = rationalAt + 8;
  put(ifd0Entries, 2);
  entry(256, 3, 1, 1);
  entry(257, 3, 1, 1);
  entry(258, 3, 1, 8);
  entry(262, 3, 1, 1);
  entry(273, 4, 1, pixelAt);
  entry(277, 3, 1, 1);
  entry(279, 4, 1, 1);
  entry(34665, 4, 1, exifAt);
  put(0, 4);
  put(1, 2);
  // A rational takes eight bytes and does not fit the value field, so the entry holds its offset.
  entry(33434, 5, 1, rationalAt);
  put(0, 4);
  put(numerator, 4), put(denominator, 4);
  out += char(0x80);
  return out;
}

TEST_F(ExposureTime, JPEGGivesTheRationalAsStored) {
  ULONG e[2] = {0, 0};
  ASSERT_EQ(Qv_GetShutterSpeedFromFile(Fixture("pil_exif.jpg").c_str(), e), 1u);
  EXPECT_EQ(e[0], 1u);
  EXPECT_EQ(e[1], 250u);
}

TEST_F(ExposureTime, TIFFOfEitherByteOrder) {
  for (bool bigEndian : {false, true}) {
    const std::string path = dir_ + "/exif.tif";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(path, std::ios::binary) << ExifTiff(bigEndian, 1, 60);
    ULONG e[2] = {0, 0};
    ASSERT_EQ(Qv_GetShutterSpeedFromFile(path.c_str(), e), 1u) << bigEndian;
    EXPECT_EQ(e[0], 1u);
    EXPECT_EQ(e[1], 60u);
  }
}

TEST_F(ExposureTime, RawFileIsAnsweredByItsThumbnailFile) {
  const std::string raw = dir_ + "/IMG_0001.CRW", thm = dir_ + "/IMG_0001.THM";
  std::FILE *f = std::fopen(raw.c_str(), "wb");
  std::fputs("not a picture", f);
  std::fclose(f);
  ULONG e[2] = {7, 7};
  EXPECT_EQ(Qv_GetShutterSpeedFromFile(raw.c_str(), e), 0u) << "no companion yet";
  EXPECT_EQ(e[0], 7u) << "nothing written on failure";
  std::filesystem::copy_file(Fixture("pil_exif.jpg"), thm);
  ASSERT_EQ(Qv_GetShutterSpeedFromFile(raw.c_str(), e), 1u);
  EXPECT_EQ(e[1], 250u);
  EXPECT_EQ(Qv_GetShutterSpeedFromFile((dir_ + "/missing.jpg").c_str(), e), 0u);
  EXPECT_EQ(Qv_GetShutterSpeedFromFile(Fixture("cjpeg.jpg").c_str(), e), 0u);
}

}  // namespace
