// "Save for the Web..." as a user meets it on a private X server, every
// input by XTest: the picture opened from a file, PNG chosen in the
// requester, Ok, a name typed into the file requester. The file written is
// the picture, pixel for pixel, and it is made as any new file of the user
// is: the requester compresses into a temporary file that only its owner
// may read, and a page's picture is for a web server to read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"
#include "scenarios_files/files_scenario.h"

namespace {

using namespace scenario;
using namespace scenario::quadrants;

// File > "Save for the Web..." is the eighth row, with no separator above.
constexpr int kSaveForWebRow = 7;
// The requester's "PNG" choice, the second of the file formats below the
// two pictures, from the requester's top left.
constexpr Point kPngChoice{23, 225};
// The format's options below the choices: the quality slider for JPEG, the
// compression slider for PNG.
constexpr Box kFormatOptions{12, 272, 640, 40};
// The mode a user's new file gets under the umask the program is given.
constexpr mode_t kUmask = 022, kNewFileMode = 0644;

class SaveForWeb : public files_scenario::FilesScenario {
 protected:
  void SetUp() override {
    FilesScenario::SetUp();
    oldUmask_ = umask(kUmask);  // inherited by the program
  }
  void TearDown() override {
    FilesScenario::TearDown();
    umask(oldUmask_);
  }

 private:
  mode_t oldUmask_ = 0;
};

TEST_F(SaveForWeb, APictureSavedAsPngIsThePictureAndReadableAsAnyNewFile) {
  WindowInfo view;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&view));
  Box req;
  {
    Step step("File > Save for the Web..., PNG");
    ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kSaveForWebRow)) << "no File menu, or it stayed";
    const auto found = windows.WaitFor("Save for Web");
    ASSERT_TRUE(found) << "no requester";
    req = found->box;
    ASSERT_TRUE(pixels.WaitFor({req.x + 4, req.y + 8}, look::kActiveCaption)) << "the requester is not drawn";
    ASSERT_TRUE(pixels.WaitSettled(req));
    const Box options{req.x + kFormatOptions.x, req.y + kFormatOptions.y, kFormatOptions.w, kFormatOptions.h};
    const Picture jpegOptions = pixels.Grab(options);
    input.Click(req.x + kPngChoice.x, req.y + kPngChoice.y);
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(options) != jpegOptions; })) << "PNG's options did not show";
    ASSERT_TRUE(pixels.WaitSettled(req));
    Screenshot("1-png-chosen");
    input.Click(req.x + req.w / 4, req.Bottom() - 22);  // Ok
  }
  const std::string path = folder.Path("web.png");
  {
    Step step("name the file");
    const auto saveReq = windows.WaitFor("Save Image");
    ASSERT_TRUE(saveReq) << "no file requester";
    AnswerFileRequester(saveReq->box, 54, path, "2-named");
    EXPECT_TRUE(windows.WaitGone("Save Image")) << "the file requester stayed";
  }
  {
    Step step("the file written");
    Picture saved;
    ASSERT_TRUE(WaitUntil([&] { return !(saved = ReadImageFile(path)).Empty(); })) << "cannot read " << path;
    EXPECT_TRUE(SamePixels(saved, files_scenario::FixturePicture()));
    // The mode is given once the file is in place: waited for.
    mode_t mode = 0;
    EXPECT_TRUE(WaitUntil([&] {
      struct stat status {};
      mode = stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
      return mode == kNewFileMode;
    })) << "mode " << std::oct << mode << ", not " << kNewFileMode;
  }
}

}  // namespace
