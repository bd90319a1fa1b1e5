// CineonQVIO and DPXQVIO: ImageMagick's Cineon and DPX files (both byte
// orders, RGB and RGBA) load through the density curve and as raw codes;
// what we save is read back by ImageMagick; unsupported layouts are left
// to others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <fstream>
#include <string>

#include "Qv/LinkedList.h"
#include "Qv/MutualExclude.h"
#include "Qv/main.h"
#include "format_testutil.h"

namespace {

using namespace formattest;

class Cineon : public FormatFixture {};

// ImageMagick's 10-bit code of an 8-bit value.
int Code(int value) { return int(std::lround(value * 1023.0 / 255)); }

// The default curve: black 95, white 685, film gamma 0.6, display gamma 1.7.
double Linear(int code) {
  const double gain = 0.002 * 1.7 / (0.6 * 1.7);
  return (std::pow(10.0, (code - 95) * gain) - 1) / (std::pow(10.0, (685 - 95) * gain) - 1);
}

// An object of the class whose options are set to a mode: 0 raw codes,
// 1 the curve.
ULONG ModeObject(const char *className, ULONG mode) {
  const ULONG object = ULONG(Qv_CreateObject(className));
  const ULONG panel = ULONG(Qv_DoMethod(object, Qv_GetQVIOLoadOptions));
  Qv_DoMethod(ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)), Qv_SetMutualExcludeActive, mode);
  return object;
}
ULONG RawObject(const char *className) { return ModeObject(className, 0); }

BufferPtr LoadInMode(const char *className, ULONG mode, const std::string &path) {
  const ULONG object = ModeObject(className, mode);
  ULONG rc = 0;
  BufferPtr b = LoadWith(object, path, &rc);
  Qv_DisposeObject(object);
  return b;
}

const struct {
  const char *name, *className, *loader;
} kFiles[] = {{"im.cin", "CineonQVIO", "Cineon"},
              {"im_msb.dpx", "DPXQVIO", "DPX"},
              {"im_lsb.dpx", "DPXQVIO", "DPX"},
              {"im_rgba.dpx", "DPXQVIO", "DPX"}};

// Raw, the codes are what ImageMagick sees in the file when it takes them
// as plain values (not as film density).
TEST_F(Cineon, RawCodesAreWhatImageMagickReads) {
  for (const auto &f : kFiles) {
    const ULONG object = RawObject(f.className);
    ULONG rc = 0;
    BufferPtr b = LoadWith(object, Fixture(f.name), &rc);
    Qv_DisposeObject(object);
    ASSERT_EQ(rc, QVIO_OK) << f.name;
    const Picture seen = ReadWithTool("convert-im6.q16 " + Fixture(f.name) + " -set colorspace sRGB -depth 8 ppm:-");
    ASSERT_EQ(seen.width, kWidth) << f.name;
    ASSERT_EQ(int(b->width), kWidth) << f.name;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int i = 0; i < 3; ++i)
          ASSERT_NEAR(FloatAt(b.get(), x, y)[i] * 255, seen.At(x, y)[i], 1.0) << f.name << " " << x << "," << y;
  }
}

// Through the curve (the default), every code becomes Linear(code); the
// two byte orders and the RGBA file give the same pixels.
TEST_F(Cineon, FilesOfImageMagickLoadThroughTheCurve) {
  for (const auto &f : kFiles) {
    ULONG rc = 0;
    BufferPtr curve = Load(Fixture(f.name), &rc);  // through the driver, with the last load's settings
    ASSERT_NE(curve, nullptr) << f.name << " result " << rc;
    EXPECT_STREQ(curve->header->loader_name, f.loader);
    EXPECT_EQ(curve->type, QVIO_BUF_RGBFLOAT);
    curve = LoadInMode(f.className, 1, Fixture(f.name));
    BufferPtr reference = LoadInMode(f.className, 1, Fixture(f.className[0] == 'D' ? "im_msb.dpx" : f.name));
    BufferPtr raw = LoadInMode(f.className, 0, Fixture(f.name));
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(raw, nullptr);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int i = 0; i < 3; ++i) {
          const int code = int(std::lround(FloatAt(raw.get(), x, y)[i] * 1023));
          ASSERT_NEAR(FloatAt(curve.get(), x, y)[i], Linear(code), 1e-5) << f.name << " " << x << "," << y;
          ASSERT_EQ(FloatAt(curve.get(), x, y)[i], FloatAt(reference.get(), x, y)[i]) << f.name;
        }
  }
  EXPECT_NEAR(Linear(95), 0.0, 1e-9);
  EXPECT_NEAR(Linear(685), 1.0, 1e-9);
  EXPECT_LT(Linear(0), 0.0);
}

int SavedCode(float v) {
  const double gain = 0.002 * 1.7 / (0.6 * 1.7);
  const double p = std::pow(10.0, (685 - 95) * gain);
  const double argument = (p - 1) * v + 1;
  if (argument <= 0) return 0;
  return int(std::trunc(std::clamp(95 + std::log10(argument) / gain, 0.0, 1023.0)));
}

// Saved as raw codes, our files read back in ImageMagick with the values
// the codes stand for.
TEST_F(Cineon, SavedFilesReadBackWithImageMagick) {
  BufferPtr image = MakeFloatImage(kWidth, kHeight, [](int x, int y) {
    const RGB c = Source(x, y);
    return std::array<float, 3>{Code(c[0]) / 1023.0f + 1e-4f, Code(c[1]) / 1023.0f + 1e-4f,
                                Code(c[2]) / 1023.0f + 1e-4f};
  });
  const struct {
    const char *className, *prefix, *theirs;
    long headerBytes;
  } formats[] = {{"CineonQVIO", "cin:", "im.cin", 2048}, {"DPXQVIO", "dpx:", "im_msb.dpx", 8192}};
  for (const auto &f : formats) {
    const std::string path = Path(std::string("saved.") + f.prefix);
    // The save uses the mode of the object's last load.
    const ULONG saver = RawObject(f.className);
    ULONG rc = 0;
    BufferPtr loaded = LoadWith(saver, Fixture(f.theirs), &rc);
    ULONG flags = QVIO_LOAD_QUIET;
    ASSERT_EQ(QVIO_SaveBufferA(image->header, path.c_str(), f.className, saver, &flags), QVIO_OK);
    Qv_DisposeObject(saver);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(long(in.tellg()), f.headerBytes + kWidth * kHeight * 4) << f.className;
    const Picture ours = ReadWithTool("convert-im6.q16 " + std::string(f.prefix) + path +
                                      " -set colorspace sRGB -depth 8 ppm:-");
    ASSERT_EQ(ours.width, kWidth) << f.className;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int i = 0; i < 3; ++i) ASSERT_NEAR(ours.At(x, y)[i], Source(x, y)[i], 1) << f.className << x << "," << y;
  }
}

// Values below 0 and above 1: the codes 0 and the curve's top.
TEST_F(Cineon, CurveSavesReloadWithinOneCodeStep) {
  BufferPtr image = MakeFloatImage(kWidth, 1, [](int x, int) {
    return x == 0 ? std::array<float, 3>{-1.0f, 2.0f, 0.5f} : std::array<float, 3>{x / 7.0f, 0.25f, 0.75f};
  });
  // The driver's loads and saves take the settings of the last load: a
  // load through the curve makes them the curve's, whatever ran before.
  ASSERT_NE(LoadInMode("CineonQVIO", 1, Fixture("im.cin")), nullptr);
  for (const char *format : {"Cineon", "DPX"}) {
    const std::string path = Path(std::string("curve.") + format);
    ASSERT_EQ(Save(image.get(), path, format), QVIO_OK) << format;
    ULONG rc = 0;
    BufferPtr back = Load(path, &rc);
    ASSERT_NE(back, nullptr) << rc;
    for (int x = 1; x < kWidth; ++x) {
      const float v = x / 7.0f;
      const double step = Linear(SavedCode(v) + 1) - Linear(SavedCode(v));
      EXPECT_NEAR(FloatAt(back.get(), x, 0)[0], v, step + 1e-6) << format << " " << x;
    }
    EXPECT_NEAR(FloatAt(back.get(), 0, 0)[0], Linear(0), 1e-5) << format;
    EXPECT_NEAR(FloatAt(back.get(), 0, 0)[1], Linear(SavedCode(2.0f)), 1e-5) << format;
  }
  BufferPtr bytes = MakeImage(2, 2, Source);
  EXPECT_EQ(Save(bytes.get(), Path("b.dpx"), "DPX"), QVIO_NOSAVER);
}

TEST_F(Cineon, LayoutsItDoesNotReadAreLeftToOthers) {
  std::ifstream in(Fixture("im_msb.dpx"), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const struct {
    const char *what;
    size_t at;
    char value;
  } cases[] = {{"12-bit samples", 803, 12}, {"two image elements", 771, 2}, {"packing 0", 805, 0},
               {"run-length encoding", 807, 1}, {"luma only", 800, 6}};
  for (const auto &c : cases) {
    std::string bad = good;
    bad[c.at] = c.value;
    std::ofstream(Path("bad.dpx"), std::ios::binary) << bad;
    ULONG rc = 0;
    EXPECT_EQ(Load(Path("bad.dpx"), &rc), nullptr) << c.what;
    EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT) << c.what;
  }
  // Pixels that would run past the end of the file.
  std::ofstream(Path("short.dpx"), std::ios::binary) << good.substr(0, good.size() - 8);
  ULONG rc = 0;
  EXPECT_EQ(Load(Path("short.dpx"), &rc), nullptr);
}

}  // namespace
