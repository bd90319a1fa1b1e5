// Frame numbers in file names: reading the digit run before the extension
// and writing another frame's number into it.
#include <gtest/gtest.h>

#include <string>

#include "Vls/Actions/framesequence.h"

namespace {

TEST(FrameNames, NumberIsTheRunOfThreeDigitsBeforeTheLastDot) {
  struct Case {
    const char *name;
    LONG frame;
  };
  const Case cases[] = {
      {"frame0001.tif", 1},
      {"shot0042.tif", 42},
      {"ab12.tif", -1},              // two digits are no frame number
      {"shot42.tif", -1},
      {"0042.tif", 42},              // the whole part before the dot
      {"frame00007", 7},             // no dot: the end of the name
      {"a.001.b02.png", -1},         // the run must end at the last dot
      {"render.1234.exr", 1234},
      {"", -1},
      {"/renders/2024.06/take", -1}, // a folder's digits never count
      {"/renders/v001/frame0100.png", 100},
      {"big99999999999.tif", -1},    // beyond a 32-bit frame number
      {"frame2147483647.tif", 2147483647},
      // A run longer than the work buffer is refused, not read in part.
      {"f00000000000000000000000000000042.tif", -1},  // 32 digits
      {"f0000000000000000000000000000042.tif", -1},   // 31 digits
      {"f000000000000000000000000000042.tif", 42},    // 30 digits
  };
  for (const Case &c : cases) EXPECT_EQ(Qv_GetFrameNumberFromFileName(c.name), c.frame) << c.name;
  EXPECT_EQ(Qv_GetFrameNumberFromFileName(nullptr), -1);
}

TEST(FrameNames, ChangingTheNumberKeepsTheDigitCount) {
  struct Case {
    const char *name;
    LONG frame;
    const char *expect;
    ULONG written;
  };
  const Case cases[] = {
      {"frame0009.tif", 10, "frame0010.tif", 4},
      {"shot0042.tif", 7, "shot0007.tif", 4},
      {"shot0042.tif", 12345, "shot12345.tif", 5},  // a longer number is written whole
      {"frame00007", 8, "frame00008", 5},
      {"dir.d/x99.png", 3, "dir.d/x03.png", 2},     // any run is rewritten
      {"plain.tif", 5, "plain.tif", 0},             // no run: unchanged
      {"frame0001.tif", -1, "frame0001.tif", 0},    // no negative frames
      {"f0000000000000000000000000000042.tif", 5, "f0000000000000000000000000000042.tif", 0},  // 31 digits  // refused
  };
  for (const Case &c : cases) {
    char out[64];
    EXPECT_EQ(Qv_ChangeFileNameFrameNumber(c.name, out, sizeof(out), c.frame), c.written) << c.name;
    EXPECT_STREQ(out, c.expect) << c.name;
  }
}

TEST(FrameNames, ChangesInPlaceAndRefusesATooSmallBuffer) {
  char name[32] = "seq/take0099.jpg";
  EXPECT_EQ(Qv_ChangeFileNameFrameNumber(name, name, sizeof(name), 100), 4u);
  EXPECT_STREQ(name, "seq/take0100.jpg");
  char small[8];
  EXPECT_EQ(Qv_ChangeFileNameFrameNumber("take0099.jpg", small, sizeof(small), 1), 0u);
  EXPECT_STREQ(small, "take009");  // cut to fit, never past the buffer
}

}  // namespace
