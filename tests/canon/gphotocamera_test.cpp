// The libgphoto2 camera without hardware: detection on a library that finds
// no camera, and the card side (download, delete, refusals) on the
// library's own folder camera ("Directory Browse"), which lists a folder as
// a card and cannot shoot or be set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "canon/capture.h"
#include "canon/exposures.h"
#include "canon/gphotocamera.h"
#include "canon/simcamera.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const std::string &value) : name_(name) {
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char *name_;
  std::string old_;
  bool had_ = false;
};

std::vector<char> Bytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class GPhotoCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vc_gphoto_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "card");
    fs::create_directories(dir_ / "local");
    const std::vector<uint8_t> jpeg = canon::RenderSceneJPEG(1, 60);
    ASSERT_FALSE(jpeg.empty());
    for (const char *name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
      std::ofstream out(dir_ / "card" / name, std::ios::binary);
      out.write(reinterpret_cast<const char *>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    // Only the folder camera's drivers: no USB scan, and the same camera
    // on every machine.
    fs::create_directories(dir_ / "camlibs");
    fs::create_directories(dir_ / "iolibs");
    fs::create_symlink(fs::path(VC_GPHOTO2_CAMLIBS) / "directory.so", dir_ / "camlibs" / "directory.so");
    fs::create_symlink(fs::path(VC_GPHOTO2_IOLIBS) / "disk.so", dir_ / "iolibs" / "disk.so");
    camlibs_.emplace("CAMLIBS", (dir_ / "camlibs").string());
    iolibs_.emplace("IOLIBS", (dir_ / "iolibs").string());
  }
  void TearDown() override {
    camlibs_.reset();
    iolibs_.reset();
    fs::remove_all(dir_);
  }

  std::unique_ptr<canon::GPhotoCamera> OpenFolderCamera() {
    std::string error;
    std::unique_ptr<canon::GPhotoCamera> camera =
        canon::GPhotoCamera::Open("Directory Browse", "disk:" + (dir_ / "card").string(), &error);
    EXPECT_NE(camera, nullptr) << error;
    return camera;
  }

  fs::path dir_;
  std::optional<ScopedEnv> camlibs_, iolibs_;
};

TEST_F(GPhotoCameraTest, NoCameraIsFoundCleanlyAndTheSimulatedOneCanBeForced) {
  // Only drivers that detect nothing, as on a machine where no camera is
  // connected: nothing found, and no reason to complain; and the same
  // without any drivers at all.
  std::string error;
  EXPECT_EQ(canon::OpenTetheredCamera(&error), nullptr);
  EXPECT_EQ(error, "");
  {
    ScopedEnv io("IOLIBS", (dir_ / "local").string());
    ScopedEnv cams("CAMLIBS", (dir_ / "local").string());
    EXPECT_EQ(canon::OpenTetheredCamera(&error), nullptr);
    EXPECT_EQ(error, "");
  }
  ScopedEnv forced("VELLICHROME_CAMERA", "simulated");
  EXPECT_TRUE(canon::SimulatedCameraForced());
  const std::unique_ptr<canon::Camera> camera = canon::OpenCamera(&error);
  EXPECT_NE(dynamic_cast<canon::SimulatedCamera *>(camera.get()), nullptr) << error;

  // A model or port the library does not know is a reason, not a crash.
  EXPECT_EQ(canon::GPhotoCamera::Open("No Such Camera 9000", "usb:", &error), nullptr);
  EXPECT_NE(error, "");
}

TEST_F(GPhotoCameraTest, OnlyAWholeDownloadCountsAndOnlyTheKnownFileIsDeleted) {
  std::unique_ptr<canon::GPhotoCamera> camera = OpenFolderCamera();
  ASSERT_NE(camera, nullptr);
  const canon::CardFile first = camera->Track("/", "IMG_0001.JPG");
  const canon::CardFile missing = camera->Track("/", "IMG_0009.JPG");
  EXPECT_EQ(first.name, "IMG_0001.JPG");
  EXPECT_NE(first.id, missing.id);

  const fs::path copy = dir_ / "local" / "copy.jpg";
  int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(camera->Download(first, fd));
  EXPECT_EQ(::close(fd), 0) << "the caller's descriptor stays the caller's";
  EXPECT_EQ(Bytes(copy), Bytes(dir_ / "card" / "IMG_0001.JPG"));

  fd = ::open((dir_ / "local" / "none.jpg").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(camera->Download(missing, fd)) << "a file the card does not hold";
  EXPECT_FALSE(camera->Download(canon::CardFile{"IMG_0002.JPG", 999, false}, fd)) << "a key never given";
  ::close(fd);

  EXPECT_FALSE(camera->Delete(canon::CardFile{"IMG_0002.JPG", 999, false}));
  EXPECT_TRUE(camera->Delete(first));
  EXPECT_FALSE(fs::exists(dir_ / "card" / "IMG_0001.JPG"));
  EXPECT_TRUE(fs::exists(dir_ / "card" / "IMG_0002.JPG"));
}

TEST_F(GPhotoCameraTest, ACameraThatCannotShootEndsTheCaptureWithTheCardUntouched) {
  std::unique_ptr<canon::GPhotoCamera> camera = OpenFolderCamera();
  ASSERT_NE(camera, nullptr);
  // Settings it does not offer are left to the camera; a shutter time it
  // cannot take is refused, and so is a shot.
  EXPECT_TRUE(camera->SetQuality(true));
  EXPECT_TRUE(camera->SetAperture(canon::ApertureCode(12)));
  uint32_t most = 0;
  EXPECT_FALSE(camera->MaximumOpticalZoom(&most));
  EXPECT_FALSE(camera->SetShutter(canon::ShutterCode(23)));
  EXPECT_FALSE(camera->SetShutter(0x11)) << "not a shutter code";
  std::vector<canon::CardFile> made{canon::CardFile{"stale", 1, false}};
  EXPECT_FALSE(camera->Shoot(&made));
  EXPECT_TRUE(made.empty());

  ScopedEnv tmp("TMPDIR", (dir_ / "local").string());
  const canon::CaptureResult result = canon::RunCapture(*camera, {});
  EXPECT_EQ(result.stop, canon::CaptureStop::NothingShot);
  EXPECT_TRUE(result.folder.empty());
  EXPECT_TRUE(fs::exists(dir_ / "card" / "IMG_0001.JPG"));
  EXPECT_TRUE(fs::exists(dir_ / "card" / "IMG_0002.JPG"));
}

}  // namespace
