// HDR assembly from files: three JPEG exposures of one scene written by
// Pillow with known Exif exposure times (tests/data/Files/make_hdr.sh). The
// merged pixels are worked out again here from the bytes of each file, the
// reference is a listed, shown and active float image whose undo data is
// its image data, and files that cannot be used are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Files/files_testutil.h"
#include "Vls/Files/hdrassembly.h"
#include "Vls/Image.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/ProgressDisplay.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/qvio_buffer.h"

namespace {

std::string Fixture(const std::string &name) { return filestest::DataFile(name); }
const std::string kShot1 = Fixture("hdr/exposure_1.jpg"), kShot2 = Fixture("hdr/exposure_2.jpg"),
                  kShot3 = Fixture("hdr/exposure_3.jpg");

// The weight of the blend, from its definition.
double Weight(double v, double threshold) {
  double w = 0.7278967263847732 * std::exp(-11.082527089448334 * (0.5 - v) * (0.5 - v));
  if (v < threshold) w *= v / threshold;
  return w;
}

// One exposure as the assembly sees it: its bytes and their linear values.
struct Shot {
  ULONG width = 0, height = 0;
  std::vector<double> linear[3];  // (b / 255) ^ (1 / inverse gamma), row after row
  double At(int c, ULONG x, ULONG y) const { return linear[c][size_t{y} * width + x]; }
};

Shot ReadShot(const std::string &path) {
  Shot shot;
  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, ULONG(Qv_LoadBare) | QVIO_LOAD_QUIET, nullptr);
  if (!image) return shot;
  shot.width = image->width, shot.height = image->height;
  UBYTE **planes[3] = {image->data_r, image->data_g, image->data_b};
  for (int c = 0; c < 3; ++c)
    for (ULONG y = 0; y < shot.height; ++y)
      for (ULONG x = 0; x < shot.width; ++x)
        shot.linear[c].push_back(std::pow(planes[c][y][x] / 255.0, 1.0 / image->inv_gamma));
  Qv_DisposeImageObject(image);
  return shot;
}

class HDRAssembly : public filestest::FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    Qv_ImageBase->Convert8To32 = 0;  // the reference is made float with its own gamma
  }
  static bool IsListed(const Qv_Image *image) {
    for (const Qv_Image *listed : filestest::ListedImages())
      if (listed == image) return true;
    return false;
  }
  // Runs the assembly over the files with their values.
  Qv_Image *Assemble(std::vector<std::string> files, std::vector<double> values, float threshold = 0.1f) {
    std::vector<char *> names;
    for (std::string &f : files) names.push_back(f.data());
    return Qv_CreateHDRImageFromSequence(names.data(), values.data(), ULONG(names.size()), threshold, 0.95f);
  }
  static std::vector<float> Channel(const Qv_Image *image, int c, bool undo) {
    float **const undoPlanes[3] = {image->fundo_r, image->fundo_g, image->fundo_b};
    float **const dataPlanes[3] = {image->fdata_r, image->fdata_g, image->fdata_b};
    float **plane = undo ? undoPlanes[c] : dataPlanes[c];
    std::vector<float> out;
    for (ULONG y = 0; y < image->height; ++y) out.insert(out.end(), plane[y], plane[y] + image->width);
    return out;
  }
};

TEST_F(HDRAssembly, TheExposureTimesComeFromTheFiles) {
  struct Case {
    std::string path;
    double value;
  };
  const Case cases[] = {{kShot1, 15.0}, {kShot2, 60.0}, {kShot3, 250.0},  // 2/500 s: 500 / 2
                        {Fixture("thumb/tall.png"), 0.0}, {Fixture("hdr/none.jpg"), 0.0}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(Qv_GetExposureValueFromFile(c.path.c_str()), c.value) << c.path;
  std::vector<std::string> files = {kShot1, kShot2, kShot3};
  std::vector<char *> names;
  for (std::string &f : files) names.push_back(f.data());
  double values[3];
  Qv_GetExposureValuesFromFiles(names.data(), 3, values);
  EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{15.0, 60.0, 250.0}));
}

TEST_F(HDRAssembly, ThreeExposuresMergeByTheirWeightsIntoAShownFloatImage) {
  const Shot shots[3] = {ReadShot(kShot1), ReadShot(kShot2), ReadShot(kShot3)};
  for (const Shot &s : shots) ASSERT_EQ(s.width, 24u);
  const double values[3] = {Qv_GetExposureValueFromFile(kShot1.c_str()), Qv_GetExposureValueFromFile(kShot2.c_str()),
                            Qv_GetExposureValueFromFile(kShot3.c_str())};
  const float threshold = 0.1f;

  Qv_Image *image = Assemble({kShot1, kShot2, kShot3}, {values[0], values[1], values[2]}, threshold);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->depth, 96u);
  EXPECT_EQ(image->width, 24u);
  EXPECT_EQ(Qv__GetActiveImage(), image);
  EXPECT_NE(image->current_view, nullptr);
  EXPECT_TRUE(IsListed(image));

  // Dark, mid and bright pixels of the scene, where the weights differ.
  const ULONG xs[] = {0, 4, 7, 11, 15, 23}, ys[] = {0, 6, 15};
  for (ULONG y : ys) {
    for (ULONG x : xs) {
      for (int c = 0; c < 3; ++c) {
        double a = shots[0].At(c, x, y);
        for (int i = 1; i < 3; ++i) {
          const double v = shots[i].At(c, x, y), w = Weight(v, threshold);
          a = float((1.0 - w) * a + w * (v * values[i] / values[0]));
        }
        const float got = Channel(image, c, false)[size_t{y} * image->width + x];
        EXPECT_NEAR(got, a, 1e-5 * std::max(1.0, a)) << "x " << x << " y " << y << " channel " << c;
      }
    }
  }
  // The merged pixels are the committed base.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Channel(image, c, true), Channel(image, c, false)) << "channel " << c;
}

TEST_F(HDRAssembly, OneFileBecomesItsFloatCopy) {
  const Shot shot = ReadShot(kShot2);
  Qv_Image *image = Assemble({kShot2}, {60.0});
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->depth, 96u);
  for (int c = 0; c < 3; ++c) {
    const std::vector<float> data = Channel(image, c, false);
    EXPECT_EQ(Channel(image, c, true), data);
    for (size_t i = 0; i < data.size(); i += 7) EXPECT_NEAR(data[i], shot.linear[c][i], 1e-5) << i;
  }
  EXPECT_EQ(Qv__GetActiveImage(), image);
}

// A file that cannot be used leaves the result as if it were not listed.
TEST_F(HDRAssembly, UnusableFurtherFilesAreSkipped) {
  struct Case {
    const char *what;
    std::vector<std::string> files;
    std::vector<double> values;
  };
  const std::string missing = Fixture("hdr/missing.jpg"), notImage = Fixture("make_hdr.sh");
  const Case cases[] = {
      {"missing file", {kShot1, missing, kShot3}, {15.0, 60.0, 250.0}},
      {"not an image", {kShot1, notImage, kShot3}, {15.0, 60.0, 250.0}},
      {"unknown exposure time", {kShot1, kShot2, kShot3}, {15.0, 0.0, 250.0}},
  };
  Qv_Image *expected = Assemble({kShot1, kShot3}, {15.0, 250.0});
  ASSERT_NE(expected, nullptr);
  for (const Case &c : cases) {
    Qv_Image *image = Assemble(c.files, c.values);
    ASSERT_NE(image, nullptr) << c.what;
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(Channel(image, ch, false), Channel(expected, ch, false)) << c.what;
  }
}

// What the progress hooks were asked: the windows opened (title, label),
// the steps of each, and which were closed. The assembly's window (the
// first opened) answers Cancel from its step cancelAt on.
struct ProgressLog {
  Qv_ProgressDisplay displays[8];
  std::vector<std::string> titles, labels;
  std::vector<std::vector<std::pair<LONG, LONG>>> steps;
  std::vector<bool> closed;
  size_t cancelAt = size_t(-1);
  // Every window but the loads' answers Cancel from its step cancelAt on.
  bool cancelAnywhere = false;
  // The load window of this number (0 the first) answers Cancel at once.
  int cancelLoad = -1;
  int IndexOf(const Qv_ProgressDisplay *d) const { return int(d - displays); }
};
ProgressLog *gProgress = nullptr;

Qv_ProgressDisplay *BeginLogged(ULONG, CONST_STRPTR title, CONST_STRPTR label) {
  if (gProgress->titles.size() == 8) return nullptr;
  gProgress->titles.push_back(title), gProgress->labels.push_back(label);
  gProgress->steps.emplace_back(), gProgress->closed.push_back(false);
  return &gProgress->displays[gProgress->titles.size() - 1];
}
LONG StepLogged(Qv_ProgressDisplay *d, LONG done, LONG total, CONST_STRPTR) {
  if (!d) return 1;
  auto &steps = gProgress->steps[gProgress->IndexOf(d)];
  steps.emplace_back(done, total);
  const int index = gProgress->IndexOf(d);
  const std::vector<std::string> &titles = gProgress->titles;
  if (titles[size_t(index)] == "Loading")
    return std::count(titles.begin(), titles.begin() + index, "Loading") == gProgress->cancelLoad ? 0 : 1;
  const bool answers = index == 0 || gProgress->cancelAnywhere;
  return answers && steps.size() > gProgress->cancelAt ? 0 : 1;
}
void EndLogged(Qv_ProgressDisplay *d) {
  if (d) gProgress->closed[gProgress->IndexOf(d)] = true;
}

// The assembly with the logging progress hooks in place.
class HDRProgress : public HDRAssembly {
 protected:
  void SetUp() override {
    HDRAssembly::SetUp();
    gProgress = &log;
    saved = Qv_GetImageHooks();
    Qv_ImageHooks hooks = saved;
    hooks.BeginProgressDisplay = BeginLogged, hooks.SetProgressDisplay = StepLogged;
    hooks.EndProgressDisplay = EndLogged;
    Qv_SetImageHooks(&hooks);
  }
  void TearDown() override {
    Qv_SetImageHooks(&saved);
    gProgress = nullptr;
    HDRAssembly::TearDown();
  }
  ProgressLog log;
  Qv_ImageHooks saved{};
};

// A step before every further file (a skipped one too) and one at the end,
// and the window closed at the end.
TEST_F(HDRProgress, StepsOverEveryFurtherFile) {
  Qv_Image *image = Assemble({kShot1, Fixture("hdr/missing.jpg"), kShot3}, {15.0, 60.0, 250.0});
  ASSERT_NE(image, nullptr);
  ASSERT_FALSE(log.titles.empty());
  EXPECT_EQ(log.titles[0], "Assemble HDR Image from Multiple Exposures...") << "the window opens first";
  EXPECT_EQ(log.labels[0], "Assembling HDR Image");
  EXPECT_EQ(log.steps[0], (std::vector<std::pair<LONG, LONG>>{{0, 2}, {1, 2}, {2, 2}}));
  EXPECT_TRUE(log.closed[0]);
}

// Cancel before the first further file, between two, or after the last:
// the assembly stops there, no picture is left (the half-made one is
// closed) and the window is closed.
TEST_F(HDRProgress, CancelStopsAndLeavesNoPicture) {
  for (size_t cancelAt : {0u, 1u, 2u}) {
    SCOPED_TRACE("cancelled at step " + std::to_string(cancelAt));
    log = ProgressLog{};
    log.cancelAt = cancelAt;
    const std::vector<Qv_Image *> before = filestest::ListedImages();
    EXPECT_EQ(Assemble({kShot1, kShot2, kShot3}, {15.0, 60.0, 250.0}), nullptr);
    EXPECT_EQ(filestest::ListedImages(), before) << "a picture was left";
    ASSERT_FALSE(log.steps.empty());
    EXPECT_EQ(log.steps[0].size(), cancelAt + 1) << "went on after the cancel";
    EXPECT_TRUE(log.closed[0]);
  }
}

// Cancel while the first exposure is being made float, in whichever
// window the assembly shows then: it stops with no picture left - not
// with the first exposure open as it was loaded, 8-bit and unmerged.
TEST_F(HDRProgress, CancelWhileTheFirstExposureIsMadeFloatLeavesNoPicture) {
  log.cancelAt = 0;
  log.cancelAnywhere = true;
  const std::vector<Qv_Image *> before = filestest::ListedImages();
  Qv_Image *image = Assemble({kShot1, kShot2, kShot3}, {15.0, 60.0, 250.0});
  EXPECT_EQ(image, nullptr) << "left " << (image ? image->depth : 0) << "-bit";
  EXPECT_EQ(filestest::ListedImages(), before) << "a picture was left";
  for (size_t i = 0; i < log.closed.size(); ++i) EXPECT_TRUE(log.closed[i]) << log.titles[i] << " stayed";
}

// Cancel in the window of a further exposure's load stops the assembly as
// Cancel in its own window does: no picture is left, rather than one
// assembled without that exposure.
TEST_F(HDRProgress, CancelInAnExposuresLoadLeavesNoPicture) {
  log.cancelLoad = 1;  // the second exposure's: the first is the first file's
  const std::vector<Qv_Image *> before = filestest::ListedImages();
  EXPECT_EQ(Assemble({kShot1, kShot2, kShot3}, {15.0, 60.0, 250.0}), nullptr);
  EXPECT_EQ(filestest::ListedImages(), before) << "a picture was left";
  ASSERT_FALSE(log.steps.empty());
  EXPECT_EQ(log.steps[0].size(), 1u) << "went on after the cancel";
  EXPECT_TRUE(log.closed[0]);
}

// The picture open before the assembly was the active one, and the panels
// showed it; the half-made picture took its place while it was built. Once
// a cancel has taken that away, the picture left open is the active one
// again (the panels follow the root image's notice of it), not none, also
// when no window of it is activated in turn.
TEST_F(HDRProgress, CancelMakesThePictureLeftOpenActiveAgain) {
  Qv_Image *rootImage =
      static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  ASSERT_NE(rootImage, nullptr);
  ASSERT_NE(Qv_AllocImage(rootImage, 8, 8, 24, 0), nullptr);
  Qv_ImageBase->RootImage = rootImage;
  // Its view hidden: no window of it is there to take the keys back (and
  // with them the active image) when the half-made picture's closes.
  Qv_Image *open = Qv__LoadImageA(kShot2.c_str(), nullptr, 0, Qv_LoadNoView, nullptr);
  // The opened pictures go before the root image they tell of themselves.
  const auto cleanUp = [&] {
    for (Qv_Image *image : filestest::ListedImages()) Qv_DisposeImageObject(image);
    Qv_ImageBase->RootImage = nullptr;
    Qv_DisposeImageObject(rootImage);
  };
  if (!open) cleanUp();
  ASSERT_NE(open, nullptr);
  Qv_DoImageMethod(rootImage, Qv_SetActiveImage, open);
  ASSERT_EQ(Qv__GetActiveImage(), open);
  std::vector<IPTR> told;
  const ULONG root = Qv_GetImageHandle(rootImage);
  const IPTR notify = Qv_AddCallBackNotify(
      root, Qv_SetActiveImage, Qv_EveryValue,
      [](IPTR user, ULONG, ULONG, IPTR *values) { reinterpret_cast<std::vector<IPTR> *>(user)->push_back(values[0]); },
      reinterpret_cast<IPTR>(&told));
  log = ProgressLog{};  // the assembly's window is the first from here
  log.cancelAt = 1;
  EXPECT_EQ(Assemble({kShot1, kShot2, kShot3}, {15.0, 60.0, 250.0}), nullptr);
  Qv_RemoveNotify(root, notify);
  EXPECT_EQ(Qv__GetActiveImage(), open);
  EXPECT_EQ(told.empty() ? 0 : told.back(), reinterpret_cast<IPTR>(open))
      << "the panels were last told of another picture";
  cleanUp();
}

TEST_F(HDRAssembly, NoImageWhenTheFirstFileCannotBeOpened) {
  EXPECT_EQ(Assemble({Fixture("hdr/missing.jpg"), kShot2}, {15.0, 60.0}), nullptr);
  EXPECT_EQ(Assemble({}, {}), nullptr);
}

}  // namespace
