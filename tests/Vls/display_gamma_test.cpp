// Gamma table files: good files fill the display tables, malformed ones are
// refused and change nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Vls/lib/display/display.h"

namespace {

// Gamma files are loaded into three tables and the entries compared with an interpolation worked
// out here. Sample files come from the folder named by VC_TEST_DATA, or from tests/data under the
// working directory when it is unset; a few more are written to /tmp for one test. Tables start
// filled with a marker value, so a refused load shows as no change. The rebuild flag is shared by
// the whole process, so tests that check it raise it first.
std::string DataFile(const char *name) {
  const char *root = std::getenv("VC_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/gamma/" + name;
}

std::string DataFolder() {
  const char *root = std::getenv("VC_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/gamma";
}

struct Tables {
  std::vector<UBYTE> r, g, b;
  explicit Tables(UBYTE fill)
      : r(QV_DISPLAY_LUT_ENTRIES, fill), g(QV_DISPLAY_LUT_ENTRIES, fill), b(QV_DISPLAY_LUT_ENTRIES, fill) {}
  BOOL Load(const std::string &path) { return Qv__LoadGammaLUT(path.c_str(), r.data(), g.data(), b.data()); }
  bool All(UBYTE v) const {
    for (ULONG i = 0; i < QV_DISPLAY_LUT_ENTRIES; ++i)
      if (r[i] != v || g[i] != v || b[i] != v) return false;
    return true;
  }
};

// The entry of interval j, step k between two points, as the file form
// defines it.
UBYTE Between(float prev, float next, ULONG k) {
  // Sixteen steps run from 0 to 15 / 15, so step 15 already reaches the next point, and step 0 of
  // the following interval repeats it.
  double t = k * (1.0 / 15.0);
  double v = (t * next + (1.0 - t) * prev) * 255.0;
  return v <= 0.0 ? 0 : (v >= 255.0 ? 255 : UBYTE(v));
}

// A file written for one test and removed after it.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string &text) {
    char name[] = "/tmp/vc_gamma_XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    // The path is taken after mkstemp has filled in the name.
    path = name;
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
  }
  ~TempFile() { unlink(path.c_str()); }
};

TEST(GammaFile, RampOf256LinesFillsTheTables) {
  Tables t(9);
  // Without raising the flag first, the last check could pass even if the load had left it alone.
  Qv__InvalidateDisplayLUT();
  ASSERT_TRUE(t.Load(DataFile("ramp256.txt")));
  // The file's points are j / 255 printed with six decimals.
  for (ULONG j = 0; j < 255; ++j) {
    // Going through the six printed decimals gives the same float the loader reads, 0.003922 for 1
    // / 255. Entries are truncated, so a slightly different start could change a byte.
    float prev = std::strtof(std::to_string(j / 255.0).c_str(), nullptr);
    float next = std::strtof(std::to_string((j + 1) / 255.0).c_str(), nullptr);
    for (ULONG k = 0; k < 16; ++k) {
      ASSERT_EQ(t.r[16 * j + k], Between(prev, next, k)) << j << " " << k;
      ASSERT_EQ(t.g[16 * j + k], t.r[16 * j + k]);
      ASSERT_EQ(t.b[16 * j + k], t.r[16 * j + k]);
    }
  }
  EXPECT_EQ(t.r[0], 0);
  // 256 points bound 255 intervals of 16 entries, which fill 0 to 4079; the rest is white.
  for (ULONG i = 4080; i <= 4096; ++i) EXPECT_EQ(t.r[i], 255) << i;
  // Loading a table clears the rebuild flag.
  EXPECT_EQ(Qv__CheckDisplayLUT(Qv_DisplayTables.inv_gamma), 0);
}

TEST(GammaFile, ChannelsDifferAndLineEndsMayBeCrLf) {
  Tables t(9);
  ASSERT_TRUE(t.Load(DataFile("channels_crlf.txt")));
  for (ULONG k = 0; k < 16; ++k) {
    EXPECT_EQ(t.r[k], Between(0.0f, 1.0f, k));
    EXPECT_EQ(t.g[k], Between(0.0f, 0.5f, k));
    EXPECT_EQ(t.b[k], 0);
  }
  // Two points give a single interval, and everything after it is white. Green therefore ends at
  // 127 in entry 15 and jumps to 255 in entry 16.
  for (ULONG i = 16; i <= 4096; ++i) ASSERT_TRUE(t.r[i] == 255 && t.g[i] == 255 && t.b[i] == 255);
}

TEST(GammaFile, ADamagedNumberKeepsThePreviousValue) {
  Tables t(9);
  ASSERT_TRUE(t.Load(DataFile("damaged_number.txt")));
  // Line two reads "0.5 x 0.5": red parses, the scan stops at green.
  for (ULONG k = 0; k < 16; ++k) {
    EXPECT_EQ(t.r[k], Between(0.0f, 0.5f, k));
    EXPECT_EQ(t.g[k], 0);
    EXPECT_EQ(t.b[k], 0);
    EXPECT_EQ(t.r[16 + k], Between(0.5f, 1.0f, k));
    // Green and blue kept the zero of line one, so their second interval starts from 0 while red
    // starts from 0.5.
    EXPECT_EQ(t.g[16 + k], Between(0.0f, 1.0f, k));
    EXPECT_EQ(t.b[16 + k], Between(0.0f, 1.0f, k));
  }
}

TEST(GammaFile, ValuesOutsideTheRangeAreHeldToBytes) {
  Tables t(9);
  ASSERT_TRUE(t.Load(DataFile("out_of_range.txt")));
  // Entry 15 is the end of the first interval and shows the second point unmixed.
  EXPECT_EQ(t.r[15], 255);  // 2.0
  EXPECT_EQ(t.g[15], 0);    // -1.0
  EXPECT_EQ(t.b[15], 0);    // not a number
}

TEST(GammaFile, MalformedFilesAreRefusedAndChangeNothing) {
  const char *files[] = {"no_second_newline.txt", "binary.bin", "bad_first_line.txt",
                         "does_not_exist.txt"};
  for (const char *name : files) {
    Tables t(9);
    // Checking the flag also uses it up, so it is raised again for each file.
    Qv__InvalidateDisplayLUT();
    EXPECT_FALSE(t.Load(DataFile(name))) << name;
    EXPECT_TRUE(t.All(9)) << name;
    EXPECT_EQ(Qv__CheckDisplayLUT(1.0f), 1) << name << ": the rebuild flag was cleared";
  }
  Tables t(9);
  EXPECT_FALSE(t.Load(DataFolder()));      // a folder
  EXPECT_FALSE(t.Load("/dev/zero"));       // not a regular file
  EXPECT_FALSE(Qv__LoadGammaLUT(nullptr, t.r.data(), t.g.data(), t.b.data()));
  TempFile empty("");
  EXPECT_FALSE(t.Load(empty.path));
  // One byte over the limit, the smallest size that must be refused.
  TempFile oversized(std::string(QV_GAMMA_FILE_MAX_BYTES + 1, '0'));
  EXPECT_FALSE(t.Load(oversized.path));
  EXPECT_TRUE(t.All(9));
}

TEST(GammaFile, LinesBeyond256AreIgnored) {
  std::string text;
  for (int j = 0; j < 400; ++j) text += j < 256 ? "0.5 0.5 0.5\n" : "0 0 0\n";
  TempFile file(text);
  Tables t(9);
  ASSERT_TRUE(t.Load(file.path));
  // Point 255 is the last one used, so entry 4079 is 0.5 x 255, cut to 127. If later lines
  // counted, the entries from 4080 on would not be white.
  EXPECT_EQ(t.r[4079], 127);
  for (ULONG i = 4080; i <= 4096; ++i) EXPECT_EQ(t.r[i], 255);
}

TEST(GammaFile, NamesFromDataStayInsideTheirFolder) {
  Tables t(9);
  const std::string folder = DataFolder();
  EXPECT_TRUE(Qv__LoadGammaLUTInFolder(folder.c_str(), "channels_crlf.txt", t.r.data(), t.g.data(), t.b.data()));
  // The first name leads back to a file that exists, so it has to be refused for its form and not
  // because nothing is found.
  const char *bad[] = {"../gamma/ramp256.txt", "/etc/passwd", "sub/ramp256.txt", "..", ".", ""};
  for (const char *name : bad)
    EXPECT_FALSE(Qv__LoadGammaLUTInFolder(folder.c_str(), name, t.r.data(), t.g.data(), t.b.data())) << name;
  std::string longName(300, 'a');
  EXPECT_FALSE(Qv__LoadGammaLUTInFolder(folder.c_str(), longName.c_str(), t.r.data(), t.g.data(), t.b.data()));
}

}  // namespace
