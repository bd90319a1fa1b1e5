// Tethered bracketed capture with the simulated camera: the shutter
// schedule and camera codes, what is sent to the camera, which files leave
// the card and where they land, the faults a camera can show, and a whole
// capture through the plug-in's class ending as a shown HDR image.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/files_testutil.h"
#include "Qv/main.h"
#include "canon/capture.h"
#include "canon/exposures.h"
#include "canon/simcamera.h"
#include "qvio/qvio.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> CardNames(const canon::SimulatedCamera &camera) {
  std::vector<std::string> names;
  for (const auto &stored : camera.Card()) names.push_back(stored.file.name);
  return names;
}

std::vector<std::string> Numbered(int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "IMG_%04d.JPG", i);
    names.push_back(text);
  }
  return names;
}

TEST(CaptureSchedule, ShotsStepFromTheLongestTimeAndBadSeriesAreRefused) {
  struct Case {
    int longest, shortest, count;
    std::vector<int> indices;
  };
  const Case cases[] = {
      {23, 44, 3, {23, 30, 37}},        // 1/8, 1/40, 1/200: divided by the count, short of the shortest
      {23, 44, 1, {23}},                // one shot at the longest time
      {30, 30, 4, {30, 30, 30, 30}},    // the same time throughout
      {0, 44, 2, {0, 22}},
      {44, 23, 3, {}},                  // the shortest time longer than the longest
      {23, 44, 0, {}},
      {23, 44, 65, {}},                 // more than a series holds
      {23, 45, 3, {}},
      {-1, 44, 3, {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(canon::ShutterSchedule(c.longest, c.shortest, c.count), c.indices)
        << c.longest << ".." << c.shortest << " x" << c.count;
  EXPECT_EQ(canon::ShutterSchedule(0, 44, 64).size(), 64u);

  struct Code {
    int index;
    uint8_t shutter;
  };
  for (const Code &c : {Code{0, 0x10}, Code{1, 0x13}, Code{2, 0x15}, Code{3, 0x18}, Code{23, 0x4d}, Code{30, 0x60},
                        Code{37, 0x73}, Code{44, 0x85}}) {
    EXPECT_EQ(canon::ShutterCode(c.index), c.shutter) << c.index;
    EXPECT_EQ(canon::ShutterIndexOfCode(c.shutter), c.index);
  }
  EXPECT_EQ(canon::ShutterIndexOfCode(0x11), -1);
  EXPECT_EQ(canon::ApertureCode(0), 0x18);
  EXPECT_EQ(canon::ApertureCode(12), 0x38);
  EXPECT_STREQ(canon::ApertureText(12), "8.0");
  EXPECT_STREQ(canon::ShutterTimeAt(9).text, "3\"2");
  EXPECT_EQ(canon::ShutterTimeAt(9).numerator, 16u);
  EXPECT_EQ(canon::ShutterTimeAt(9).denominator, 5u);
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vc_capture_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const char *old = std::getenv("TMPDIR");
    oldTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_)
      ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }
  // The folders the captures left in the temporary folder.
  std::vector<fs::path> Leftovers() const {
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(dir_)) found.push_back(entry.path());
    return found;
  }
  fs::path dir_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(Capture, TheSettingsReachTheCameraAndOnlyTheShotsLeaveTheCard) {
  canon::SimulatedCamera camera(10);
  canon::CaptureSettings settings;  // 1/8 to 1/1000, 3 shots, f/8
  settings.best = true;
  settings.zoom = 50;
  const canon::CaptureResult result = canon::RunCapture(camera, settings);
  ASSERT_EQ(result.stop, canon::CaptureStop::Done);
  EXPECT_TRUE(camera.best);
  EXPECT_EQ(camera.aperture, 0x38);
  EXPECT_EQ(camera.zoom, 3u) << "50 % of optical position 7, truncated";
  EXPECT_EQ(camera.shutterCodesShot, (std::vector<uint8_t>{0x4d, 0x60, 0x73}));

  // The ten older photos stay; the three shots were downloaded and deleted.
  EXPECT_EQ(CardNames(camera), Numbered(1, 10));
  ASSERT_EQ(result.pictures.size(), 3u);
  const std::vector<std::string> shot = Numbered(11, 13);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fs::path(result.pictures[i]).filename(), shot[i]);
    EXPECT_EQ(fs::path(result.pictures[i]).parent_path(), fs::path(result.folder));
  }
  // The values come from each picture's Exif time.
  EXPECT_EQ(result.values, (std::vector<double>{8.0, 40.0, 200.0}));
  // A private folder of its own in the temporary folder.
  struct stat st {};
  ASSERT_EQ(::stat(result.folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(fs::path(result.folder).parent_path(), dir_);

  canon::RemoveCaptureFiles(result);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Capture, CameraFaultsStopEarlyOrLeaveTheFilesOnTheCard) {
  using Faults = canon::SimulatedCamera::Faults;
  struct Case {
    const char *what;
    void (*fault)(Faults &);
    canon::CaptureStop stop;
    size_t pictures;    // downloaded
    size_t leftOnCard;  // besides the 10 older photos
    size_t codesShot;
  };
  const Case cases[] = {
      {"refused aperture", [](Faults &f) { f.refuseAperture = true; }, canon::CaptureStop::SettingFailed, 0, 0, 0},
      {"refused quality", [](Faults &f) { f.refuseQuality = true; }, canon::CaptureStop::SettingFailed, 0, 0, 0},
      {"refused zoom", [](Faults &f) { f.refuseZoom = true; }, canon::CaptureStop::SettingFailed, 0, 0, 0},
      {"second shot fails", [](Faults &f) { f.failedShots = {1}; }, canon::CaptureStop::Done, 2, 0, 2},
      {"every shot fails", [](Faults &f) { f.failedShots = {0, 1, 2}; }, canon::CaptureStop::NothingShot, 0, 0, 0},
      {"download breaks off", [](Faults &f) { f.brokenDownloads = {2}; }, canon::CaptureStop::Done, 2, 1, 3},
      {"every download breaks", [](Faults &f) { f.brokenDownloads = {0, 1, 2}; },
       canon::CaptureStop::NothingDownloaded, 0, 3, 3},
  };

  for (const Case &c : cases) {
    canon::SimulatedCamera camera(10);
    c.fault(camera.faults);
    const canon::CaptureResult result = canon::RunCapture(camera, {});
    EXPECT_EQ(result.stop, c.stop) << c.what;
    EXPECT_EQ(result.pictures.size(), c.pictures) << c.what;
    EXPECT_EQ(result.values.size(), c.pictures) << c.what;
    EXPECT_EQ(camera.Card().size(), 10 + c.leftOnCard) << c.what;
    EXPECT_EQ(camera.shutterCodesShot.size(), c.codesShot) << c.what;
    // Every copy is whole: it holds the bytes the card held.
    for (const std::string &picture : result.pictures) EXPECT_GT(fs::file_size(picture), 200u) << c.what;
    EXPECT_EQ(result.local.size(), c.pictures) << c.what << ": no partial copy is kept";
    canon::RemoveCaptureFiles(result);
    EXPECT_TRUE(Leftovers().empty()) << c.what;
  }
  // A series that cannot be scheduled sends nothing at all.
  canon::SimulatedCamera camera(10);
  canon::CaptureSettings backwards;
  backwards.longest = 44, backwards.shortest = 23;
  EXPECT_EQ(canon::RunCapture(camera, backwards).stop, canon::CaptureStop::BadSettings);
  EXPECT_EQ(camera.aperture, 0);
  EXPECT_TRUE(camera.shutterCodesShot.empty());
}

TEST_F(Capture, NamesFromTheCameraNeverLeaveThePrivateFolder) {
  struct Case {
    std::string name;
    bool keptAsItIs;
  };
  const Case cases[] = {{"../escape.jpg", false}, {"/tmp/abs.jpg", false}, {"..", false},
                        {".", false},            {"bad\x01name.jpg", false}, {"", false},
                        {std::string(300, 'a'), false}, {"plain name.JPG", true}};
  for (const Case &c : cases) EXPECT_EQ(canon::IsPlainBaseName(c.name), c.keptAsItIs) << c.name;

  canon::SimulatedCamera camera(0);
  for (const Case &c : cases) camera.faults.names.push_back(c.name);
  camera.faults.names.push_back("same.jpg");
  camera.faults.names.push_back("same.jpg");
  canon::CaptureSettings settings;
  settings.count = int(camera.faults.names.size());
  const canon::CaptureResult result = canon::RunCapture(camera, settings);
  ASSERT_EQ(result.stop, canon::CaptureStop::Done);
  ASSERT_EQ(result.pictures.size(), size_t(settings.count));
  std::vector<std::string> inFolder;
  for (const auto &entry : fs::directory_iterator(result.folder)) inFolder.push_back(entry.path().string());
  EXPECT_EQ(inFolder.size(), result.pictures.size()) << "two pictures of one name are both kept";
  for (const std::string &picture : result.pictures)
    EXPECT_EQ(fs::path(picture).parent_path(), fs::path(result.folder)) << picture;
  EXPECT_EQ(fs::path(result.pictures[7]).filename(), "plain name.JPG");
  EXPECT_EQ(fs::path(result.pictures[8]).filename(), "same.jpg");
  EXPECT_TRUE(camera.Card().empty());
  canon::RemoveCaptureFiles(result);
  EXPECT_TRUE(Leftovers().empty()) << "nothing was written outside the folder";
}

// The whole capture as the program runs it: the plug-in's class, its
// panel's last values and the HDR assembly.
class CaptureClass : public filestest::FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    tmp_ = Path("tmp");
    fs::create_directories(tmp_);
    const char *old = std::getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    oldTmp_ = old ? old : "";
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    // A camera connected to the machine running the tests is left alone.
    ::setenv("VELLICHROME_CAMERA", "simulated", 1);
  }
  void TearDown() override {
    if (hadTmp_)
      ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    ::unsetenv("VELLICHROME_CAMERA");
    FilesFixture::TearDown();
  }
  std::string tmp_, oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(CaptureClass, ASimulatedCaptureEndsAsAShownHDRImage) {
  // The plug-in is loaded by the first object of its raw-file class.
  Qv_DisposeObject(Qv_CreateObject("CanonQVIO"));
  const ULONG capture = Qv_CreateObject("CanonCaptureQVIO");
  ASSERT_NE(capture, 0u) << "the camera plug-in loads";
  EXPECT_NE(Qv_DoMethod(capture, Qv_GetQVIOLoadOptions), 0u) << "the options panel is built";
  const size_t before = filestest::ListedImages().size();
  QVIO_Header header{};
  EXPECT_EQ(Qv_DoMethod(capture, Qv_QVIOIdentify, &header), ULONG(QVIO_SILENTSTOP));
  Qv_DisposeObject(capture);
  EXPECT_TRUE(Messages().empty()) << Messages().front();

  const std::vector<Qv_Image *> listed = filestest::ListedImages();
  ASSERT_EQ(listed.size(), before + 1);
  const Qv_Image *image = listed.back();
  EXPECT_EQ(image->depth, 96u);
  ASSERT_EQ(image->width, ULONG(canon::SimulatedCamera::kWidth));
  ASSERT_EQ(image->height, ULONG(canon::SimulatedCamera::kHeight));
  // The merged values follow the scene's light: two stops apart in the
  // scene are about four times apart in the image.
  const int x1 = 12, x2 = 24;
  const double expected = canon::SimulatedCamera::SceneLight(x2, 1) / canon::SimulatedCamera::SceneLight(x1, 1);
  const double got = filestest::PixelOf(image, 1, x2, 16) / filestest::PixelOf(image, 1, x1, 16);
  EXPECT_NEAR(got / expected, 1.0, 0.15) << got << " for " << expected;
  // The copies went once the image existed.
  EXPECT_TRUE(fs::is_empty(tmp_));
}

// Without a camera and without the simulated one asked for, the capture
// says so and shows nothing: no made-up scene passes for a picture.
TEST_F(CaptureClass, WithoutACameraTheCaptureSaysSoAndMakesNoImage) {
  ::unsetenv("VELLICHROME_CAMERA");
  // Camera drivers from an empty folder: no camera on any machine.
  const std::string none = Path("nodrivers");
  fs::create_directories(none);
  ::setenv("CAMLIBS", none.c_str(), 1);
  ::setenv("IOLIBS", none.c_str(), 1);
  Qv_DisposeObject(Qv_CreateObject("CanonQVIO"));
  const ULONG capture = Qv_CreateObject("CanonCaptureQVIO");
  ASSERT_NE(capture, 0u) << "the camera plug-in loads";
  const size_t before = filestest::ListedImages().size();
  QVIO_Header header{};
  EXPECT_EQ(Qv_DoMethod(capture, Qv_QVIOIdentify, &header), ULONG(QVIO_SILENTSTOP));
  Qv_DisposeObject(capture);
  ::unsetenv("CAMLIBS");
  ::unsetenv("IOLIBS");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages().front(), "Capture HDR Image: No camera is connected.");
  EXPECT_EQ(filestest::ListedImages().size(), before);
  EXPECT_TRUE(fs::is_empty(tmp_));
}

}  // namespace
