// "Batch Convert..." as a new user meets it on a private X server, every
// input by XTest: before anything was saved, the output path shows the
// home folder, not an empty field that would put the files wherever the
// program was started; a picture listed with Add Files and converted to
// PNG there is the picture. A whole path typed as the name in Add Files'
// requester lists that file, whatever folder the requester was showing. A
// click on the format pop-up opens its list, also where the list opens
// over the pop-up. A list of more files than it shows has a scroll bar.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <string>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"
#include "scenarios_files/files_scenario.h"

namespace {

using namespace scenario;
using namespace scenario::quadrants;

// File > "Batch Convert..." is the fifteenth row, four separators above it.
constexpr int kBatchRow = 14, kBatchSeparators = 4, kSeparatorHeight = 7;
// In the batch window, from its top left: the Add Files button, the output
// path's field and the format pop-up (where they stay with a file listed
// and the first format's options); OK at its foot.
constexpr Point kAddFiles{90, 250}, kFormatPopUp{152, 396};
constexpr int kOkFromLeft = 83, kOkAboveBottom = 22;
constexpr Box kPathField{60, 345, 320, 12};
// The file requester's name field, above its bottom.
constexpr int kNameFieldFromBottom = 54;
// PNG, the third format of the pop-up's list.
constexpr int kPngRow = 2;

// The file requester's folder field, above its bottom.
constexpr int kFolderFieldFromBottom = 78;
// The batch window's file list: the strip at its right where its scroll
// bar is, from the window's top left.
constexpr Box kListBar{419, 60, 12, 130};

class BatchConvert : public ProgramTest {
 protected:
  // A picture in a folder of its own, and the program started.
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(std::filesystem::create_directories(folder.Path("pictures")));
    ASSERT_TRUE(std::filesystem::create_directories(folder.Path("elsewhere")));
    ASSERT_TRUE(files_scenario::FixturePicture().Save(source));
    ASSERT_TRUE(StartAgreed());
  }
  void OpenBatch() {
    Step step("File > Batch Convert...");
    input.Click(look::kFileMenuX, look::kMenuRowY);
    const auto file = menus.WaitFor(0);
    ASSERT_TRUE(file) << "no File menu";
    input.Click(file->x + 40, Menus::RowY(*file, kBatchRow) + kSeparatorHeight * kBatchSeparators);
    const auto found = windows.WaitFor("Batch Convert");
    ASSERT_TRUE(found) << "no batch window";
    batch = found->box;
    ASSERT_TRUE(pixels.WaitFor({batch.x + 4, batch.y + 8}, look::kActiveCaption)) << "not drawn";
    ASSERT_TRUE(pixels.WaitSettled(batch));
    Screenshot("1-opened");
  }
  // Add Files..., with the requester first shown `shownFolder` when one is
  // given (typed into its folder field), then the picture's whole path
  // typed as the name, Ok.
  void AddPicture(const std::string &shownFolder = "") {
    Step step("list the picture");
    input.Click(batch.x + kAddFiles.x, batch.y + kAddFiles.y);
    const auto requester = windows.WaitFor("Open Image");
    ASSERT_TRUE(requester) << "no file requester";
    ASSERT_TRUE(pixels.WaitSettled(requester->box));
    if (!shownFolder.empty()) {
      const Box &req = requester->box;
      input.Click(req.Right() - 100, req.Bottom() - kFolderFieldFromBottom);
      input.Tap(XK_End);
      for (int i = 0; i < 64; ++i) input.Tap(XK_BackSpace);
      EXPECT_TRUE(input.Type(shownFolder + "\n"));
      EXPECT_TRUE(pixels.WaitSettled(req));
    }
    AnswerFileRequester(requester->box, kNameFieldFromBottom, source, "2-named");
    ASSERT_TRUE(windows.WaitGone("Open Image")) << "the file requester stayed";
    ASSERT_TRUE(pixels.WaitSettled(batch));
  }
  // PNG chosen in the format pop-up, then OK: by a press on the pop-up held
  // while the pointer moves to PNG in its list and let go there, or by a
  // click on the pop-up and a click on PNG.
  enum class Choosing { kDrag, kClicks };
  void ConvertToPng(Choosing how) {
    Step step("choose PNG, OK");
    const Point popUp{batch.x + kFormatPopUp.x, batch.y + kFormatPopUp.y};
    if (how == Choosing::kDrag) {
      input.MoveTo(popUp);
      input.Press();
    } else {
      input.Click(popUp);
    }
    const auto formats = menus.WaitFor(0);
    ASSERT_TRUE(formats) << "no list of formats";
    Screenshot("3-formats");
    const Point png{formats->x + 30, Menus::RowY(*formats, kPngRow)};
    if (how == Choosing::kDrag) {
      input.MoveTo(png);
      input.Release();
    } else {
      input.Click(png);
    }
    ASSERT_TRUE(menus.WaitClosed()) << "the list stayed";
    ASSERT_TRUE(pixels.WaitSettled(batch));
    Screenshot("4-ready");
    // OK at the window's foot, wherever the format's options put the rows.
    input.Click(batch.x + kOkFromLeft, batch.Bottom() - kOkAboveBottom);
  }
  // The picture written into the home folder, and the run's report closed.
  void ExpectConvertedIntoHome() {
    Step step("the picture converted into the home folder");
    const std::string converted = folder.Path("photo.png");
    Picture written;
    ASSERT_TRUE(WaitUntil([&] { return !(written = ReadImageFile(converted)).Empty(); })) << "no " << converted;
    EXPECT_TRUE(SamePixels(written, ReadImageFile(source)));
    // The report of the run, under the window's title.
    const auto report = windows.WaitFor("Batch Convert");
    ASSERT_TRUE(report) << "no report";
    ASSERT_TRUE(pixels.WaitSettled(report->box));
    Screenshot("5-report");
    input.Click(report->box.x + report->box.w / 2, report->box.Bottom() - 22);
    EXPECT_TRUE(windows.WaitGone("Batch Convert")) << "the report stayed";
  }

  const std::string source = folder.Path("pictures/photo.png");
  Box batch;
};

TEST_F(BatchConvert, ANewUsersOutputFolderIsTheHomeFolder) {
  ASSERT_NO_FATAL_FAILURE(OpenBatch());
  // The field shows a path: its letters, dark on its white. A redraw of
  // the field may be under way when the window has just settled, so its
  // letters are waited for.
  const Box field{batch.x + kPathField.x, batch.y + kPathField.y, kPathField.w, kPathField.h};
  EXPECT_TRUE(WaitUntil([&] { return pixels.Count(field, look::kBlack) > 10; })) << "the output path is empty";
  ASSERT_NO_FATAL_FAILURE(AddPicture());
  ASSERT_NO_FATAL_FAILURE(ConvertToPng(Choosing::kDrag));
  ExpectConvertedIntoHome();
}

// A whole path typed as the name stands for that file, whatever folder the
// requester was showing.
TEST_F(BatchConvert, AWholePathTypedAsTheNameListsThatFile) {
  ASSERT_NO_FATAL_FAILURE(OpenBatch());
  ASSERT_NO_FATAL_FAILURE(AddPicture(folder.Path("elsewhere")));
  ASSERT_NO_FATAL_FAILURE(ConvertToPng(Choosing::kDrag));
  ExpectConvertedIntoHome();
}

// The list of formats is longer than the room below its pop-up on this
// screen and opens over it, under the pointer: the click that opened it
// leaves it open, and PNG is chosen with a second click, as where the list
// opens below.
TEST_F(BatchConvert, AClickOnTheFormatPopUpOpensItsListOverIt) {
  ASSERT_NO_FATAL_FAILURE(OpenBatch());
  ASSERT_NO_FATAL_FAILURE(AddPicture());
  ASSERT_NO_FATAL_FAILURE(ConvertToPng(Choosing::kClicks));
  ExpectConvertedIntoHome();
}

// Twenty files listed: the list shows ten rows and a part of the next, and
// a scroll bar at its right says that there are more; the wheel over the
// list moves the bar's knob with the rows.
TEST_F(BatchConvert, AListOfMoreFilesThanItShowsHasAScrollBar) {
  const std::string many = folder.Path("many");
  ASSERT_TRUE(std::filesystem::create_directories(many));
  for (int i = 0; i < 20; ++i) {
    const std::string name = many + "/picture" + std::to_string(10 + i) + ".png";
    ASSERT_TRUE(std::filesystem::copy_file(source, name));
  }
  ASSERT_NO_FATAL_FAILURE(OpenBatch());
  for (int i = 0; i < 20; ++i) {
    Step step("Add Files..., picture " + std::to_string(10 + i));
    input.Click(batch.x + kAddFiles.x, batch.y + kAddFiles.y);
    const auto requester = windows.WaitFor("Open Image");
    ASSERT_TRUE(requester) << "no file requester";
    ASSERT_TRUE(pixels.WaitSettled(requester->box));
    AnswerFileRequester(requester->box, kNameFieldFromBottom, many + "/picture" + std::to_string(10 + i) + ".png");
    ASSERT_TRUE(windows.WaitGone("Open Image")) << "the file requester stayed";
  }
  ASSERT_TRUE(pixels.WaitSettled(batch));
  Screenshot("3-listed");
  Step step("the scroll bar at the list's right, moved by the wheel");
  const Box bar{batch.x + kListBar.x, batch.y + kListBar.y, kListBar.w, kListBar.h};
  // A list without a bar is white to its frame; a bar is drawn in the
  // window's face with its knob.
  EXPECT_LT(pixels.Count(bar, look::kWhite), bar.w * bar.h / 4) << "no scroll bar";
  const Picture before = pixels.Grab(bar);
  input.MoveTo(batch.x + kListBar.x - 100, batch.y + kListBar.y + kListBar.h / 2);
  input.Click(batch.x + kListBar.x - 100, batch.y + kListBar.y + kListBar.h / 2, 5);
  input.Click(batch.x + kListBar.x - 100, batch.y + kListBar.y + kListBar.h / 2, 5);
  EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(bar) != before; })) << "the bar does not follow the list";
  Screenshot("4-scrolled");
}

}  // namespace
