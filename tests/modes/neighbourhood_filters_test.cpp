// The convolution and sharpen filters with their matrix files, the
// maximum, minimum and median filters, the bloom blur and the cross and
// plus blurs, against values computed here in plain arithmetic (edges
// repeated outward), at 8-bit and float depths.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "modes/BloomBlurMode.h"
#include "modes/ConvolveMode.h"
#include "modes/CrossBlurMode.h"
#include "modes/MaxMode.h"
#include "modes/MedianMode.h"
#include "modes/modes_testutil.h"
#include "modes/mtrx.h"

namespace modetest {
namespace {

using namespace qv::modes;
using Picture3 = std::function<int(int, int, int)>;

// A pattern that varies by channel, column and row but is never 77, the poison value, which
// becomes 78. A filter that uses a pixel it did not ask for thus cannot mistake poison for picture
// data.
int NeighbourPattern(int c, int x, int y) {
  const int v = (c * 67 + x * 43 + y * 31 + (x ^ y) * 11 + (x * y) % 23) % 256;
  return v == FakeRows::kPoison ? v + 1 : v;
}

// The reference for edge handling: coordinates outside the picture read the nearest edge pixel, so
// x = -2 gives column 0 and x = w + 1 gives column w - 1.
int Clamped(const Picture3 &p, int c, int x, int y, int w, int h) {
  return p(c, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
}

class NeighbourhoodFilters : public ModeFixture {
 protected:
  std::string TempFolder() {
    // mkdtemp writes the unique name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/vc_mtrx_XXXXXX";
    const char *made = mkdtemp(name);
    EXPECT_NE(made, nullptr);
    folders_.push_back(made ? made : "");
    return folders_.back();
  }
  // The folders are removed before the base fixture disposes of the modes that loaded from or
  // saved to them.
  void TearDown() override {
    for (const std::string &f : folders_) std::system(("rm -rf '" + f + "'").c_str());
    ModeFixture::TearDown();
  }
  std::vector<std::string> folders_;
};

// Copies the characters without a terminating zero, so the parser has to rely on the length it is
// given.
std::vector<unsigned char> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

TEST(MatrixFiles, ReadingAcceptsOnlySquareMatricesOfOneToFive) {
  struct Case {
    const char *what, *text;
    bool accepted;
    LONG size, divisor;
    std::vector<WORD> first;  // the first elements, row by row
  };
  // The numbers in the text are the two sizes, the divisor, one more number that is not compared
  // here, then the elements row by row. An element keeps its low 16 bits: 70000 - 65536 = 4464.
  // Refused cases leave size and divisor out because they are not compared.
  const Case cases[] = {
      {"identity", "MTRX\n\t3\t3\n\t1\t0\n\t0\t0\t0\n\t0\t1\t0\n\t0\t0\t0\n", true, 3, 1,
       {0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"6 x 6", "MTRX\n\t6\t6\n\t1\t0\n\t1\n", false},
      {"2 x 3", "MTRX\n\t2\t3\n\t1\t0\n\t1\t2\t3\n\t4\t5\t6\n", false},
      {"0 x 0", "MTRX\n\t0\t0\n\t1\t0\n", false},
      {"negative", "MTRX\n\t-3\t-3\n\t1\t0\n", false},
      {"not MTRX", "MTRY\n\t3\t3\n\t1\t0\n", false},
      {"sizes cut off", "MTRX\n\t3", false},
      {"elements missing at the end are 0", "MTRX\n\t2\t2\n\t7\t0\n\t-4\t9", true, 2, 7,
       {-4, 9, 0, 0}},
      {"divisor below 1 is 1; low 16 bits", "MTRX\n 1 1\n -5 0\n 70000", true, 1, 1, {4464}},
      {"a huge divisor stops at the largest", "MTRX\n1 1 99999999999999999999999 0 3", true, 1,
       0x7FFFFFFF, {3}},
  };
  for (const Case &c : cases) {
    ConvolveMatrix m;
    m.size = 9;  // untouched when refused
    const std::vector<unsigned char> b = Bytes(c.text);
    EXPECT_EQ(ParseMtrx(b.data(), b.size(), &m), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(m.size, 9) << c.what;
      continue;
    }
    EXPECT_EQ(m.size, c.size) << c.what;
    EXPECT_EQ(m.divisor, c.divisor) << c.what;
    for (size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(m.e[i / size_t(c.size)][i % size_t(c.size)], c.first[i]) << c.what << " " << i;
  }
}

TEST(MatrixFiles, WritingGivesTheTextThatReadsBack) {
  ConvolveMatrix m;
  // The elements include both ends of the 16-bit range, so a sign or width error in writing or
  // reading shows up in the comparison.
  m.size = 2, m.divisor = 3, m.e[0][0] = -1, m.e[0][1] = 2, m.e[1][0] = 32767, m.e[1][1] = -32768;
  const std::string text = FormatMtrx(m);
  EXPECT_EQ(text, "MTRX\n\t2\t2\n\t3\t0\n\t-1\t2\n\t32767\t-32768\n");
  ConvolveMatrix back;
  const std::vector<unsigned char> b = Bytes(text);
  ASSERT_TRUE(ParseMtrx(b.data(), b.size(), &back));
  EXPECT_EQ(back, m);
  // Every prefix of the text is read without going past its end.
  for (size_t n = 0; n < b.size(); ++n) {
    // The copy is exactly n bytes long, so a read past the cut also leaves the vector, where a
    // memory checker can catch it. What the parser answers for a cut text is not compared.
    std::vector<unsigned char> cut(b.begin(), b.begin() + long(n));
    ParseMtrx(cut.data(), cut.size(), &back);
  }
}

TEST_F(NeighbourhoodFilters, ConvolutionIsTheTruncatedWeightedSum) {
  const int w = 13, h = 9;
  const ULONG mode = Mode("ConvolveMode");
  // A 4 x 4 matrix: its centre is element [1][1], so it reaches 1 up and
  // left, 2 down and right.
  Qv_DoMethod(mode, Qv_SetConvolveSize, 4);
  // Rows and columns all differ, so swapping the two indices or mirroring the kernel changes the
  // result. The negative weights make some sums fall below zero.
  const LONG weights[4][4] = {{1, -2, 0, 3}, {2, 5, -1, 0}, {0, 4, 1, -3}, {1, 0, 2, 1}};
  for (LONG r = 0; r < 4; ++r)
    for (LONG c = 0; c < 4; ++c)
      Qv_DoMethod(mode, Qv_SetConvolveElement, r, c, qv::ToWord(weights[r][c]));
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetConvolveElement, 2, 3), qv::ToWord(-3));
  // No divisor is sent to the mode, so the comparison also requires it to work out 14 from the
  // elements by itself.
  const LONG divisor = 14;  // the sum of the weights
  for (ULONG depth : {24u, 96u}) {
    const std::vector<double> got = Filtered(mode, depth, w, h, NeighbourPattern);
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          LONG sum = 0;
          // i and j run from 0 to 3 and are shifted by -1, giving offsets -1 to 2 around the
          // pixel, which matches a centre at element [1][1].
          for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
              sum += weights[i][j] * Clamped(NeighbourPattern, c, x - 1 + j, y - 1 + i, w, h);
          const double got_v = got[size_t((c * h + y) * w + x)];
          // At 8 bits the quotient is cut toward zero and limited to 0..255, so a sum of 41 gives
          // 2 and one of -41 gives 0. Float depth keeps the fraction and is limited only from
          // below, so values above 255 are expected to survive.
          if (depth == 24)
            ASSERT_EQ(got_v, std::clamp<LONG>(sum / divisor, 0, 255)) << x << "," << y;
          else
            ASSERT_NEAR(got_v, std::max(0.0, double(sum) / divisor), 1e-3) << x << "," << y;
        }
  }
}

TEST_F(NeighbourhoodFilters, MatrixFilesLoadAndSaveThroughTheMode) {
  const std::string folder = TempFolder();
  const int w = 9, h = 7;
  const ULONG mode = Mode("ConvolveMode");
  // The identity file gives the input.
  const std::string identity = folder + "/identity.mtrx";
  // The stream is a temporary, closed at the end of the statement, so the file is complete on disk
  // before the mode loads it.
  std::ofstream(identity) << "MTRX\n\t3\t3\n\t1\t0\n\t0\t0\t0\n\t0\t1\t0\n\t0\t0\t0\n";
  Qv_DoMethod(mode, Qv_LoadConvolveMatrix, reinterpret_cast<IPTR>(identity.c_str()));
  const std::vector<double> same = Filtered(mode, 24, w, h, NeighbourPattern);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(same[size_t((c * h + y) * w + x)], NeighbourPattern(c, x, y));
  // A refused file leaves the matrix.
  const std::string wrong = folder + "/wrong.mtrx";
  std::ofstream(wrong) << "MTRX\n\t6\t6\n\t1\t0\n";
  Qv_DoMethod(mode, Qv_LoadConvolveMatrix, reinterpret_cast<IPTR>(wrong.c_str()));
  // The size and the centre element are still those of the identity file, which shows that the
  // refused 6 x 6 changed neither.
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetConvolveSize), 3u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetConvolveElement, 1, 1), 1u);
  // A 5 x 5 saved under a long path (beyond 260 characters) and loaded
  // into another mode comes back the same, divisor included.
  Qv_DoMethod(mode, Qv_SetConvolveSize, 5);
  // The elements run from -7 to 17 and add up to 125. The divisor is therefore not 1, and losing
  // it on the way through the file would change the filtered picture.
  for (LONG i = 0; i < 25; ++i) Qv_DoMethod(mode, Qv_SetConvolveElement, i / 5, i % 5, qv::ToWord(i - 7));
  std::string deep = folder;
  // Each round adds 51 characters, 306 in all, so the path passes 260 while each folder name stays
  // short enough for the file system.
  for (int i = 0; i < 6; ++i) deep += "/a_folder_name_of_fifty_characters_to_make_it_long" + std::to_string(i);
  ASSERT_EQ(std::system(("mkdir -p '" + deep + "'").c_str()), 0);
  const std::string saved = deep + "/five.mtrx";
  ASSERT_GT(saved.size(), 260u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_SaveConvolveMatrix, reinterpret_cast<IPTR>(saved.c_str())), 5u);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(mode, Qv_GetConvolvePath)), saved.c_str());
  const ULONG other = Mode("ConvolveMode");
  Qv_DoMethod(other, Qv_LoadConvolveMatrix, reinterpret_cast<IPTR>(saved.c_str()));
  // Comparing the filtered pictures checks elements and divisor by their effect; the comparison of
  // the matrix texts that follows checks them as written.
  EXPECT_EQ(Filtered(other, 24, w, h, NeighbourPattern), Filtered(mode, 24, w, h, NeighbourPattern));
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(other, Qv_GetConvolveMatrixText)),
               reinterpret_cast<const char *>(Qv_DoMethod(mode, Qv_GetConvolveMatrixText)));
  // A save that cannot be written answers 0 and leaves no file.
  const std::string nowhere = folder + "/missing/x.mtrx";
  // The folder named missing is not created, so the file cannot be opened for writing.
  EXPECT_EQ(Qv_DoMethod(mode, Qv_SaveConvolveMatrix, reinterpret_cast<IPTR>(nowhere.c_str())), 0u);
  EXPECT_NE(access(nowhere.c_str(), F_OK), 0);
}

TEST_F(NeighbourhoodFilters, EditingTheCellsKeepsTheElementsWithoutACell) {
  const ULONG mode = Mode("ConvolveMode");
  // The panel is requested first so that there are cells to read back; the later message depends
  // on them.
  ASSERT_NE(Qv_DoMethod(mode, Qv_GetModePanel), 0u);
  Qv_DoMethod(mode, Qv_SetConvolveSize, 5);
  Qv_DoMethod(mode, Qv_SetConvolveAll, 2);
  // 9 and 6 both differ from the fill value 2, so an element that was reset, or overwritten by its
  // neighbour's value, can be told apart from one that was kept.
  Qv_DoMethod(mode, Qv_SetConvolveElement, 4, 4, 9);
  Qv_DoMethod(mode, Qv_SetConvolveElement, 0, 1, 6);
  // What a cell's change sends: the cells are read back into their elements.
  Qv_DoMethod(mode, Qv_ReadConvolveCells);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetConvolveElement, 4, 4), 9u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetConvolveElement, 3, 0), 2u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetConvolveElement, 0, 1), 6u);
}

TEST_F(NeighbourhoodFilters, SharpenKeepsUniformAreasAndWorksTheNeighbours) {
  const int w = 7, h = 7;
  // 100 amid 90: 9 x 100 - 8 x 90 = 180 at amount 100.
  const Picture3 spot = [](int, int x, int y) { return x == 3 && y == 3 ? 100 : 90; };
  const Picture3 flat = [](int c, int, int) { return 40 + 70 * c; };
  struct Case {
    LONG amount, radius;
    const Picture3 *picture;
    double centre;
  };
  // A centre of -1 marks a uniform picture that must come back unchanged, and -2 a wide kernel
  // checked only by inequality. At amount 25 the expected centre is 180 - 80 x 191 / 255, about
  // 120.08.
  const Case cases[] = {
      {100, 1, &spot, 180}, {0, 1, &spot, 100},  {25, 1, &spot, 180 - 80 * 191 / 255.0},  // the pixel weighs (100 - 25) 255 / 100 = 191 / 255
      {100, 1, &flat, -1},  {25, 2, &flat, -1}, {100, 3, &flat, -1}, {60, 2, &spot, -2},
  };
  for (const Case &c : cases) {
    const ULONG mode = Mode("SharpenMode");
    Qv_DoMethod(mode, Qv_SetSharpenAmount, c.amount);
    Qv_DoMethod(mode, Qv_SetSharpenRadius, c.radius);
    for (ULONG depth : {24u, 96u}) {
      const std::vector<double> got = Filtered(mode, depth, w, h, *c.picture);
      const double tolerance = depth == 24 ? 1.0 : 1e-3;
      if (c.centre == -1) {  // a uniform area keeps its value
        // The values come plane by plane, so dividing the index by the plane's 49 pixels gives the
        // channel: i = 100 falls in channel 2, whose flat value is 180.
        for (size_t i = 0; i < got.size(); ++i)
          ASSERT_NEAR(got[i], (*c.picture)(int(i) / (w * h), 0, 0), depth == 24 ? 0 : 1e-3)
              << c.amount << " " << c.radius << " depth " << depth;
      } else if (c.centre == -2) {  // the wide kernel lifts the spot above its surround
        // The spot is at the centre of the 7 x 7 picture. The corner is three pixels away in both
        // directions, beyond radius 2, so it has to stay at 90.
        EXPECT_GT(got[3 * w + 3], 100.0);
        EXPECT_NEAR(got[0], 90.0, tolerance);
      } else {
        EXPECT_NEAR(got[3 * w + 3], c.centre, tolerance) << c.amount << " depth " << depth;
      }
    }
  }
}

// The k-th smallest value of each window, edges repeated.
double Ranked(const Picture3 &p, int c, int x, int y, int w, int h, int rx, int ry, int k) {
  std::vector<int> v;
  for (int dy = -ry; dy <= ry; ++dy)
    for (int dx = -rx; dx <= rx; ++dx) v.push_back(Clamped(p, c, x + dx, y + dy, w, h));
  std::sort(v.begin(), v.end());
  // A negative k counts from the end: with 9 values, -1 becomes index 8, the largest.
  return v[size_t(k < 0 ? int(v.size()) + k : k)];
}

TEST_F(NeighbourhoodFilters, MaxMinAndMedianAreTheRanksOfTheirWindows) {
  const int w = 23, h = 17;
  struct Case {
    const char *mode;
    LONG rx, ry;
    int rank;  // 0 smallest, -1 largest, 1 the middle
  };
  // Radius 0 must return the picture itself, and 5 by 0 is a window of a single row. At radius 16
  // the 33 x 33 window is larger than the 23 x 17 picture, so repeated edges dominate it. Median
  // radius 1 is left to its own test because it keeps near pixels.
  const Case cases[] = {{"MaxMode", 2, 1, -1}, {"MaxMode", 5, 0, -1}, {"MinMode", 3, 4, 0},
                        {"MinMode", 0, 0, 0},  {"MedianMode", 2, 2, 1}, {"MedianMode", 4, 4, 1},
                        {"MedianMode", 16, 16, 1}};
  for (const Case &c : cases) {
    const ULONG mode = Mode(c.mode);
    // The median takes one radius for both directions, while the extremes take one for each.
    if (c.rank == 1) {
      Qv_DoMethod(mode, Qv_SetModeRadius, c.rx);
    } else {
      Qv_DoMethod(mode, Qv_SetExtremeXRadius, c.rx);
      Qv_DoMethod(mode, Qv_SetExtremeYRadius, c.ry);
    }
    // Rank 1 is only a marker for the median and is turned into the middle index here: a 5 x 5
    // window has 25 values, so k = 12. The other ranks go to Ranked as they are.
    const int k = c.rank == 1 ? ((2 * c.rx + 1) * (2 * c.ry + 1) - 1) / 2 : c.rank;
    for (ULONG depth : {24u, 8u, 96u}) {
      const std::vector<double> got = Filtered(mode, depth, w, h, NeighbourPattern);
      const int planes = depth == 8 ? 1 : 3;
      for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            ASSERT_NEAR(got[size_t((p * h + y) * w + x)],
                        Ranked(NeighbourPattern, p, x, y, w, h, int(c.rx), int(c.ry), k), 1e-3)
                << c.mode << " " << c.rx << "x" << c.ry << " depth " << depth << " at " << x
                << "," << y;
    }
  }
}

TEST_F(NeighbourhoodFilters, MedianWorkedCases) {
  // 0..24 once each in a 5 x 5 area: the median is 12.
  const Picture3 ramp = [](int, int x, int y) { return std::clamp(y, 0, 4) * 5 + std::clamp(x, 0, 4); };
  const ULONG mode = Mode("MedianMode");
  Qv_DoMethod(mode, Qv_SetModeRadius, 2);
  EXPECT_EQ(Filtered(mode, 8, 5, 5, ramp)[2 * 5 + 2], 12.0);
  // Radius 1 replaces a speckle that differs by more than 40 and keeps a
  // gradient of steps of 40 exactly.
  Qv_DoMethod(mode, Qv_SetModeRadius, 1);
  // The window around the speckle holds 101, 102 and 103 three times each, except that 200
  // replaces the middle 102. The fifth of the nine is 102, and 200 is 98 away from it, so the
  // pixel is replaced.
  const Picture3 speckle = [](int, int x, int y) { return x == 2 && y == 2 ? 200 : 100 + x; };
  // A plain median would alter the edges: at the top left corner the repeated window has median 1
  // where the pixel is 0. The difference is below the limit of 40, so the pixel has to stay 0.
  const Picture3 gradient = [](int, int x, int y) { return std::min(255, 40 * x + y); };
  for (ULONG depth : {8u, 32u}) {
    EXPECT_NEAR(Filtered(mode, depth, 5, 5, speckle)[2 * 5 + 2], 102, 1e-3);
    const std::vector<double> g = Filtered(mode, depth, 7, 5, gradient);
    for (int i = 0; i < 35; ++i) ASSERT_NEAR(g[size_t(i)], gradient(0, i % 7, i / 7), 1e-3) << i;
  }
}

// Radius 1 over rows longer than the blocks of eight the float median
// takes at a time: the middle of each 3 x 3 window where it differs from
// the pixel by more than 40, else the pixel.
TEST_F(NeighbourhoodFilters, RadiusOneMedianKeepsNearPixels) {
  // 23 columns are not a multiple of eight, so a row cannot be covered by full blocks alone and
  // the leftover pixels are tested as well.
  const int w = 23, h = 9;
  const ULONG mode = Mode("MedianMode");
  Qv_DoMethod(mode, Qv_SetModeRadius, 1);
  for (ULONG depth : {24u, 96u}) {
    const std::vector<double> got = Filtered(mode, depth, w, h, NeighbourPattern);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Index 4 is the middle of the nine sorted values of a 3 x 3 window.
          const double middle = Ranked(NeighbourPattern, p, x, y, w, h, 1, 1, 4);
          const double own = NeighbourPattern(p, x, y);
          if (std::abs(middle - own) == 40) continue;  // the limit itself, rounded either way
          ASSERT_NEAR(got[size_t((p * h + y) * w + x)], std::abs(middle - own) > 40 ? middle : own,
                      1e-3)
              << "depth " << depth << " at " << x << "," << y;
        }
  }
}

TEST_F(NeighbourhoodFilters, ABrightPixelGrowsIntoTheWindowUnderMaxAndVanishesUnderMin) {
  const int w = 15, h = 11;
  const Picture3 dot = [](int, int x, int y) { return x == 7 && y == 5 ? 250 : 0; };
  for (const char *name : {"MaxMode", "MinMode"}) {
    const ULONG mode = Mode(name);
    Qv_DoMethod(mode, Qv_SetExtremeXRadius, 3);
    Qv_DoMethod(mode, Qv_SetExtremeYRadius, 1);
    const std::vector<double> got = Filtered(mode, 8, w, h, dot);
    const bool max = std::strcmp(name, "MaxMode") == 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(got[size_t(y * w + x)], max && std::abs(x - 7) <= 3 && std::abs(y - 5) <= 1 ? 250 : 0)
            << name << " " << x << "," << y;
  }
}

TEST_F(NeighbourhoodFilters, BloomWeighsBrightValuesMore) {
  const int w = 17, h = 11;
  const Picture3 flat255 = [](int, int, int) { return 255; };
  // Scaled to at most 200, this picture stays out of the bright branch of the weighting, so the
  // expected result is a plain mean.
  const Picture3 dim = [](int c, int x, int y) { return NeighbourPattern(c, x, y) * 200 / 255; };
  struct Case {
    LONG rx, ry, spread;
    const Picture3 *picture;
  };
  const Case cases[] = {{3, 3, 100, &flat255}, {3, 3, 100, &dim},   {0, 0, 100, &dim},
                        {3, 3, 100, nullptr},  {0, 0, 100, nullptr}, {4, 2, 40, nullptr},
                        {6, 5, 0, nullptr}};
  for (const Case &c : cases) {
    // The two choices differ in type, so the expression makes a temporary function object; binding
    // it to a const reference keeps it alive for the rest of the loop body.
    const Picture3 &p = c.picture ? *c.picture : NeighbourPattern;
    const ULONG mode = Mode("BloomBlurMode");
    Qv_DoMethod(mode, Qv_SetBloomXRadius, c.rx);
    Qv_DoMethod(mode, Qv_SetBloomYRadius, c.ry);
    Qv_DoMethod(mode, Qv_SetBloomSpread, c.spread);
    // The step between samples grows as the spread falls. Radius 4 at spread 40 gives 8 x 60 / 100
    // = 4, so columns 0, 4 and 8 are sampled. At spread 100 or radius 0 the quotient is 0 and is
    // raised to 1, without which the loops below would not advance.
    const LONG cs = std::max<LONG>(1, 2 * c.rx * (100 - c.spread) / 100);
    const LONG rs = std::max<LONG>(1, 2 * c.ry * (100 - c.spread) / 100);
    const std::vector<double> got = Filtered(mode, 24, w, h, p);
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          LONG sum = 0, count = 0;
          for (LONG i = 0; i <= 2 * c.ry; i += rs)
            for (LONG j = 0; j <= 2 * c.rx; j += cs) {
              const int v = Clamped(p, k, x - int(c.rx) + int(j), y - int(c.ry) + int(i), w, h);
              // Values above 200 are stretched: 200 stays 200, while 255 counts as 1355. The two
              // branches meet at 200, so there is no jump. The count is not weighted.
              sum += v <= 200 ? v : 21 * v - 4000, ++count;
            }
          // Stretched values can push the mean over the byte range, so it is capped: a white
          // picture averages 1355 and has to come out as 255.
          ASSERT_EQ(got[size_t((k * h + y) * w + x)], std::min<LONG>(255, sum / count))
              << c.rx << "x" << c.ry << " spread " << c.spread << " at " << x << "," << y;
        }
  }
}

TEST(CrossSpacing, PercentSetsTheStepAndTheCount) {
  struct Case {
    LONG length, percent, step, steps, count;
  };
  // In each row step times steps equals the length, and count is 4 x steps + 1, for the four arms
  // and the centre: 5 steps give 21 samples. Percent 34 still gives a step of 2, while 30 leaves
  // one sample per arm at the full length.
  const Case cases[] = {{10, 100, 1, 10, 41}, {10, 50, 2, 5, 21}, {10, 34, 2, 5, 21},
                        {10, 30, 10, 1, 5},   {10, 1, 10, 1, 5},  {10, 60, 1, 10, 41},
                        {1, 1, 1, 1, 5},      {255, 100, 1, 255, 1021}};
  for (const Case &c : cases) {
    const CrossSpacing s = CrossSpacingOf(c.length, c.percent);
    EXPECT_EQ(s.step, c.step) << c.length << " " << c.percent;
    EXPECT_EQ(s.steps, c.steps) << c.length << " " << c.percent;
    EXPECT_EQ(s.count, c.count) << c.length << " " << c.percent;
  }
}

TEST_F(NeighbourhoodFilters, CrossBlursKeepUniformAreasAndPlusSamplesStraight) {
  const int w = 15, h = 13;
  // The planes hold 255, 101 and 201. White exposes an overflow of the sum or the range, and the
  // odd values expose a mean that is not exact.
  const Picture3 flat = [](int c, int, int) { return c == 0 ? 255 : 1 + 100 * c; };
  for (const char *name : {"CrossBlurMode", "PlusBlurMode"})
    for (LONG length : {1, 4, 10, 40})
      for (LONG percent : {1, 30, 34, 60, 100}) {
        const ULONG mode = Mode(name);
        Qv_DoMethod(mode, Qv_SetCrossBlurLength, length);
        Qv_DoMethod(mode, Qv_SetCrossBlurPercent, percent);
        for (ULONG depth : {24u, 96u}) {
          const std::vector<double> got = Filtered(mode, depth, w, h, flat);
          for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], flat(int(i) / (w * h), 0, 0), 1e-3)
                << name << " " << length << " " << percent << " depth " << depth;
        }
      }
  // Plus, percent 100: the pixel and three samples each way along the row
  // and the column, the mean truncated.
  // Its own length setter reaches the part, clamped as the part's is.
  const ULONG plus = Mode("PlusBlurMode");
  Qv_DoMethod(plus, Qv_SetPlusBlurLength, 999);
  // The length set through the plus message is read back through the cross message, and 999 has to
  // arrive as 255, the largest length.
  EXPECT_EQ(Qv_DoMethod(plus, Qv_GetCrossBlurLength), 255u);
  Qv_DoMethod(plus, Qv_SetPlusBlurLength, 3);
  EXPECT_EQ(Qv_DoMethod(plus, Qv_GetPlusBlurLength), 3u);
  Qv_DoMethod(plus, Qv_SetCrossBlurPercent, 100);
  const std::vector<double> got = Filtered(plus, 8, w, h, NeighbourPattern);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The centre is counted once and each of the four directions adds three samples, which gives
      // the divisor 1 + 4 x 3 = 13.
      int sum = NeighbourPattern(0, x, y);
      for (int d = 1; d <= 3; ++d)
        sum += Clamped(NeighbourPattern, 0, x - d, y, w, h) + Clamped(NeighbourPattern, 0, x + d, y, w, h) +
               Clamped(NeighbourPattern, 0, x, y - d, w, h) + Clamped(NeighbourPattern, 0, x, y + d, w, h);
      ASSERT_EQ(got[size_t(y * w + x)], sum / 13) << x << "," << y;
    }
}

TEST_F(NeighbourhoodFilters, BlurMapBlursEachPixelByItsMap) {
  // Without a secondary image the map is the picture itself: r = 32 - v / 8,
  // the mean of the window cut to the picture (white: 3 x 3).
  const int w = 40, h = 30;
  // Channel 0 is white throughout, which fixes its radius at 32 - 31 = 1; the other two channels
  // vary, so their radius changes from pixel to pixel.
  const Picture3 p = [](int c, int x, int y) { return c == 0 ? 255 : (NeighbourPattern(c, x, y) * 3 + x * 5) % 256; };
  const ULONG mode = Mode("BlurMapMode");
  const std::vector<double> got = Filtered(mode, 24, w, h, p);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Each channel takes the radius from its own value: 0 gives 32, 128 gives 16 and 255 gives
        // 1, so dark pixels are blurred most.
        const int r = 32 - p(c, x, y) / 8;
        long sum = 0, n = 0;
        // The window is cut at the border instead of repeating edge pixels, so n changes with the
        // position: at radius 1 a corner averages 4 pixels, not 9. The mean is cut to an integer.
        for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
          for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) sum += p(c, xx, yy), ++n;
        ASSERT_EQ(got[size_t((c * h + y) * w + x)], double(sum / n)) << c << " " << x << "," << y;
      }
  // A grey picture passes through.
  const std::vector<double> grey = Filtered(mode, 8, 6, 5, NeighbourPattern);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(grey[size_t(i)], NeighbourPattern(0, i % 6, i / 6));
}

}  // namespace
}  // namespace modetest
