// The colour-management set-up: the display transform for each flags word
// (off, monitor profile, soft proof through a target), the printer
// transform, and profiles that are refused with the old matching kept.
// Expected colours come from lcms2 run step by step in 16 bits, apart from
// the one transform the code under test builds.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/graphics/rastport.h"
#include "tests/support/icc_testutil.h"

namespace coloursetup {

namespace fs = std::filesystem;
using icctest::LinearProfile;
using icctest::NarrowProfile;
using icctest::Rgb8;
using icctest::Through;

// Sends one pixel through the screen transform now in place. The colour is packed with red in bits
// 16 to 23, so {200, 100, 30} becomes 0x00C8641E, is converted in place and is unpacked again; the
// top byte is ignored on the way back.
Rgb8 OnScreen(Rgb8 in) {
  ULONG word = ULONG(in[0]) << 16 | ULONG(in[1]) << 8 | ULONG(in[2]);
  Qv_ColorMatchPixels(&word, 1);
  return {int(word >> 16 & 0xFF), int(word >> 8 & 0xFF), int(word & 0xFF)};
}

// The printer counterpart of OnScreen. It works on separate bytes in the order red, green, blue
// instead of a packed word, and the 1 counts pixels, not bytes.
Rgb8 OnPaper(Rgb8 in) {
  UBYTE rgb[3] = {UBYTE(in[0]), UBYTE(in[1]), UBYTE(in[2])};
  Qv_ColorMatchToPrinter(rgb, 1);
  return {rgb[0], rgb[1], rgb[2]};
}

void ExpectNear(Rgb8 got, Rgb8 want, int tolerance, const std::string &what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << " channel " << c;
}

// Writes the profiles to disk because a set-up names them by path. The set-up applied last stays
// in force for the whole process, so OnScreen and OnPaper need no handle to it, and TearDown has
// to put the neutral one back.
class ColourSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("vc_colour_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    linear_ = Save("linear.icc", LinearProfile());
    narrow_ = Save("narrow.icc", NarrowProfile());
    // A genuine profile of the wrong colour space: it can be opened and is refused only for not
    // being RGB, whereas the junk file already fails to open.
    lab_ = Save("lab.icc", cmsCreateLab4Profile(nullptr));
    junk_ = (dir_ / "junk.icm").string();
    std::ofstream(junk_) << "not a profile at all, just words";
  }
  void TearDown() override {
    Apply(0, "", "", "");  // sRGB everywhere again for the other tests
    fs::remove_all(dir_);
  }
  std::string Save(const char *name, cmsHPROFILE profile) {
    const std::string path = (dir_ / name).string();
    icctest::SaveProfile(profile, path);
    return path;
  }
  // An empty path stands for no profile. The set-up only borrows the strings' characters, which
  // outlive the call.
  bool Apply(ULONG flags, const std::string &monitor, const std::string &printer, const std::string &target,
             std::string *reason = nullptr) {
    Qv_ColourSetup setup;
    setup.flags = flags, setup.monitor = monitor.c_str(), setup.printer = printer.c_str();
    setup.target = target.c_str();
    // Text to start from, so that a refusal which writes no reason fails the searches for file
    // name and wording.
    char text[512] = "unset";
    const bool applied = Qv_ApplyColourSetup(setup, text, sizeof text);
    if (reason) *reason = text;
    return applied;
  }
  fs::path dir_;
  std::string linear_, narrow_, lab_, junk_;
};

TEST_F(ColourSetup, TheFlagsChooseBetweenNoMatchingTheMonitorAndASoftProof) {
  enum Expect { kUntouched, kMonitor, kProof, kSrgbProof };
  struct Case {
    const char *what;
    ULONG flags;
    bool monitor, target;
    Expect expect;
  };
  // Off wins over both profiles, a target counts only with the proofing flag, and proofing without
  // a target falls back to plain monitor matching.
  const Case cases[] = {
      {"no profiles", 0, false, false, kUntouched},
      {"proofing without profiles", QvICM_Proofing, false, false, kUntouched},
      {"monitor", 0, true, false, kMonitor},
      {"monitor, target unused", 0, true, true, kMonitor},
      {"matching off", QvICM_Off, true, true, kUntouched},
      {"proofing without a target", QvICM_Proofing, true, false, kMonitor},
      {"proofing", QvICM_Proofing, true, true, kProof},
      {"proofing on an sRGB monitor", QvICM_Proofing, false, true, kSrgbProof},
  };
  const Rgb8 pixels[] = {{255, 0, 0}, {200, 100, 30}, {128, 128, 128}, {20, 240, 250}};
  for (const Case &c : cases) {
    ASSERT_TRUE(Apply(c.flags, c.monitor ? linear_ : "", "", c.target ? narrow_ : "")) << c.what;
    EXPECT_EQ(bool(Qv_ColorMatchingActive()), c.expect != kUntouched) << c.what;
    for (const Rgb8 &p : pixels) {
      const std::string what = std::string(c.what) + " at " + std::to_string(p[0]) + "," + std::to_string(p[1]) +
                               "," + std::to_string(p[2]);
      switch (c.expect) {
        case kUntouched: EXPECT_EQ(OnScreen(p), p) << what; break;
        case kMonitor: ExpectNear(OnScreen(p), Through({LinearProfile()}, p), 1, what); break;
        // The proof goes through the target first and then the display. This two-profile path is
        // allowed 3 levels per channel, the single monitor step only 1.
        case kProof: ExpectNear(OnScreen(p), Through({NarrowProfile(), LinearProfile()}, p), 3, what); break;
        case kSrgbProof:
          ExpectNear(OnScreen(p), Through({NarrowProfile(), cmsCreate_sRGBProfile()}, p), 3, what);
          break;
      }
    }
  }
  // The proof shows what the target loses: pure red is far duller.
  const Rgb8 plain = Through({LinearProfile()}, {255, 0, 0});
  const Rgb8 proofed = Through({NarrowProfile(), LinearProfile()}, {255, 0, 0});
  // Adds the red lost to the green gained. A sum above 40 means one of the two channels moved by
  // more than 20, far beyond the tolerance of 3, so plain monitor matching could not pass for the
  // proof on pure red.
  EXPECT_GT(plain[0] - proofed[0] + proofed[1] - plain[1], 40);
}

TEST_F(ColourSetup, PagesGoToThePrinterProfileOnlyWhileMatchingIsOn) {
  struct Case {
    ULONG flags;
    bool printer, converted;
  };
  // Proofing leaves the printer transform alone; only the off flag or a missing printer profile
  // stops it.
  const Case cases[] = {{0, true, true}, {QvICM_Proofing, true, true}, {QvICM_Off, true, false}, {0, false, false}};
  for (const Case &c : cases) {
    ASSERT_TRUE(Apply(c.flags, "", c.printer ? linear_ : "", ""));
    EXPECT_EQ(bool(Qv_PrinterMatchingActive()), c.converted) << c.flags;
    EXPECT_FALSE(Qv_ColorMatchingActive()) << "the screen stays sRGB without a monitor profile";
    for (const Rgb8 &p : {Rgb8{200, 100, 30}, Rgb8{0, 0, 255}}) {
      if (c.converted) ExpectNear(OnPaper(p), Through({LinearProfile()}, p), 1, "printer");
      else EXPECT_EQ(OnPaper(p), p) << c.flags << " printer " << c.printer;
    }
  }
}

TEST_F(ColourSetup, ARefusedProfileKeepsTheMatchingInPlace) {
  ASSERT_TRUE(Apply(0, linear_, linear_, ""));
  const Rgb8 pixel{200, 100, 30};
  const Rgb8 matched = OnScreen(pixel), printed = OnPaper(pixel);
  // If matching left this pixel as it was, the comparisons below could not tell a kept transform
  // from a dropped one.
  ASSERT_NE(matched, pixel);
  struct Case {
    ULONG flags;
    std::string monitor, printer, target, file, words;
  };
  const std::string missing = (dir_ / "missing.icc").string();
  // Each row has one bad profile, whose path and fault the reason must name. The printer profile
  // is checked even with matching off. The last row is refused for its target, and the same set-up
  // without the proofing flag is accepted at the end.
  const Case cases[] = {
      {0, missing, "", "", missing, "cannot be opened"},
      {0, junk_, "", "", junk_, "cannot be opened"},
      {0, lab_, "", "", lab_, "not an RGB profile"},
      {0, linear_, lab_, "", lab_, "not an RGB profile"},
      {QvICM_Off, linear_, junk_, "", junk_, "cannot be opened"},
      {QvICM_Proofing, linear_, "", junk_, junk_, "cannot be opened"},
  };
  for (const Case &c : cases) {
    std::string reason;
    EXPECT_FALSE(Apply(c.flags, c.monitor, c.printer, c.target, &reason)) << c.file;
    EXPECT_NE(reason.find(c.file), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.words), std::string::npos) << reason;
    // A refused set-up is dropped whole: the off flag in one row does not take effect, and the
    // rows with an empty printer path do not clear the printer transform.
    EXPECT_TRUE(Qv_ColorMatchingActive()) << c.file;
    EXPECT_EQ(OnScreen(pixel), matched) << c.file;
    EXPECT_EQ(OnPaper(pixel), printed) << c.file;
  }
  // A target left in the set-up while proofing is off is not read.
  EXPECT_TRUE(Apply(0, linear_, "", junk_));
}

}  // namespace coloursetup
