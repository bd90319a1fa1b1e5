// The HDR assembly and batch convert windows: rows listed once, exposures
// read from the files, the usable range handed over and kept, outputs that
// never write over a source, a batch with an unreadable file, and the
// report the user sees.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "Vls/Qv/AssembleHDR.h"
#include "Vls/Qv/BatchProcess.h"
#include "Vls/Qv/QVIOOptions.h"
#include "Vls/Qv/filelistwindow.h"
#include "host/windows/windows_inject.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/dialog_testutil.h"
#include "tests/support/stoppable_thread.h"

namespace {

std::string DataFile(const std::string &name) {
  const char *root = std::getenv("VC_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/Files/" + name;
}

std::string Text(ULONG edit) { return Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText)); }

std::string TempFolder() {
  char name[] = "/tmp/vc_batch_XXXXXX";
  return mkdtemp(name);
}

class FileDialogTest : public shelltest::ProgramFixture {};

// What a row's Text shows.
std::string RowLabel(ULONG row) {
  for (ULONG m = ULONG(Qv_DoMethod(row, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(row, Qv_GetNextItem, m))) {
    if (Qv_GetObjectClassID(m) != Qv_TextClassID) continue;
    const char *label = Qv_WordToPtr<const char>(Qv_DoMethod(m, Qv_GetLabel));
    return label ? label : "";
  }
  return "<no Text>";
}

TEST_F(FileDialogTest, AssemblyRowsShowExposuresOnceAndHandOverTheRangeInListOrder) {
  const ULONG window = Qv_CreateObject("AssembleHDR");
  ASSERT_NE(window, 0u);
  // exposure_1 was shot at 1/15 s, exposure_3 at 2/500 s; flat.png has no Exif.
  const std::string third = DataFile("hdr/exposure_3.jpg"), first = DataFile("hdr/exposure_1.jpg"),
                    plain = DataFile("flat.png");
  const ULONG rowThird = Qv__AddAssembleHDRFile(window, third.c_str());
  const ULONG rowFirst = Qv__AddAssembleHDRFile(window, first.c_str());
  const ULONG rowPlain = Qv__AddAssembleHDRFile(window, plain.c_str());
  ASSERT_NE(rowThird, 0u);
  ASSERT_NE(rowFirst, 0u);
  ASSERT_NE(rowPlain, 0u);
  EXPECT_EQ(Qv__AddAssembleHDRFile(window, first.c_str()), 0u) << "a file is listed once";
  EXPECT_EQ(Text(Qv__AssembleHDRRowEdit(rowThird)), "250.000000");
  EXPECT_EQ(Text(Qv__AssembleHDRRowEdit(rowFirst)), "15.000000");
  EXPECT_EQ(Text(Qv__AssembleHDRRowEdit(rowPlain)), "");
  Qv_DoMethod(Qv__AssembleHDRRowEdit(rowPlain), Qv_SetStringEditText, "0.5");

  Qv_HDRAssemblyRequest request = Qv__GatherAssembleHDR(window);
  EXPECT_EQ(request.names, (std::vector<std::string>{third, first, plain}));
  EXPECT_EQ(request.values, (std::vector<double>{250.0, 15.0, 0.5}));
  EXPECT_FLOAT_EQ(request.low, 0.10f);
  EXPECT_FLOAT_EQ(request.high, 0.95f);
  Qv_DisposeObject(window);
}

TEST_F(FileDialogTest, TheUsableRangeIsHandedOverAsFractionsAndKeptForTheNextWindow) {
  const ULONG window = Qv_CreateObject("AssembleHDR");
  ASSERT_NE(window, 0u);
  ULONG low = 0, high = 0;
  Qv__AssembleHDRRangeEdits(window, &low, &high);
  ASSERT_NE(low, 0u);
  Qv_DoMethod(low, Qv_SetStringEditText, "5");
  Qv_DoMethod(high, Qv_SetStringEditText, "98");
  const Qv_HDRAssemblyRequest request = Qv__GatherAssembleHDR(window);
  EXPECT_TRUE(request.names.empty()) << "an empty list assembles nothing";
  EXPECT_FLOAT_EQ(request.low, 0.05f);
  EXPECT_FLOAT_EQ(request.high, 0.98f);
  Qv_DisposeObject(window);

  const ULONG next = Qv_CreateObject("AssembleHDR");
  ASSERT_NE(next, 0u);
  Qv__AssembleHDRRangeEdits(next, &low, &high);
  EXPECT_EQ(Text(low), "5");
  EXPECT_EQ(Text(high), "98");
  Qv_DisposeObject(next);
}

TEST_F(FileDialogTest, OutputsNeverTakeASourcesNameOrAnEarlierOutputs) {
  const std::string folder = TempFolder();
  const std::vector<std::string> sources = {folder + "/photo.tif", "/elsewhere/photo.png", "/other/photo.jpg",
                                            folder + "/pic.bmp"};
  const std::vector<std::string> outputs = Qv__PlanBatchOutputs(sources, folder, "JPEG");
  ASSERT_EQ(outputs.size(), 4u);
  EXPECT_EQ(outputs[0], folder + "/photo.jpg");
  EXPECT_EQ(outputs[1], folder + "/photo-2.jpg");
  EXPECT_EQ(outputs[2], folder + "/photo-3.jpg");
  EXPECT_EQ(outputs[3], folder + "/pic.jpg");

  // Converting into the sources' own folder in their own format.
  const std::vector<std::string> same = Qv__PlanBatchOutputs({folder + "/pic.jpg"}, folder, "JPEG");
  EXPECT_EQ(same[0], folder + "/pic-2.jpg");
}

TEST_F(FileDialogTest, ABatchWithAnUnreadableFileConvertsTheOthersAndSaysWhy) {
  const std::string folder = TempFolder();
  const std::vector<std::string> sources = {DataFile("flat.png"), DataFile("truncated.png"), DataFile("grey.png")};
  static ULONG asked = 0;
  asked = 0;
  const Qv_BatchReport report =
      Qv__ConvertBatch(sources, folder, "JPEG", [](ULONG existing) { return ++asked, existing == 0; });
  EXPECT_EQ(asked, 0u) << "nothing existed, so nothing was asked";
  EXPECT_EQ(report.converted, 2u);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0], "truncated.png: could not be read");
  EXPECT_TRUE(std::filesystem::exists(folder + "/flat.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/grey.jpg"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/truncated.jpg"));
  EXPECT_EQ(Qv__BatchReportText(report, 3), "Converted 2 of 3 files.\n\nNot converted:\ntruncated.png: could not be read");

  // Again: both outputs exist; one question for the run, answered No.
  const auto before = std::filesystem::last_write_time(folder + "/flat.jpg");
  const Qv_BatchReport again = Qv__ConvertBatch(sources, folder, "JPEG", [](ULONG existing) {
    ++asked;
    return existing == 0;
  });
  EXPECT_EQ(asked, 1u);
  EXPECT_EQ(again.converted, 0u);
  EXPECT_EQ(again.failures.size(), 3u);
  EXPECT_EQ(std::filesystem::last_write_time(folder + "/flat.jpg"), before);
}

TEST_F(FileDialogTest, TheBatchWindowStartsFromTheSavePathAndListsEachFileOnce) {
  // With no save yet, the home folder: an empty path would be the program's
  // working folder.
  const char *home = std::getenv("HOME");
  const struct {
    const char *savePath, *shown;
  } starts[] = {{"", home && *home ? home : "/"}, {"/tmp/out", "/tmp/out"}};
  for (const auto &start : starts) {
    std::snprintf(Qv_ImageBase->SavePath, sizeof Qv_ImageBase->SavePath, "%s", start.savePath);
    const ULONG window = Qv_CreateObject("BatchProcess");
    ASSERT_NE(window, 0u);
    EXPECT_EQ(Text(Qv__BatchProcessOutputEdit(window)), start.shown) << "save path \"" << start.savePath << '"';
    Qv_DisposeObject(window);
  }
  std::snprintf(Qv_ImageBase->DefaultSaveFormat, sizeof Qv_ImageBase->DefaultSaveFormat, "%s", "PNG");
  const ULONG window = Qv_CreateObject("BatchProcess");
  ASSERT_NE(window, 0u);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(Qv__BatchProcessFormatChooser(window), Qv_GetSaveFormat)), "PNG");
  EXPECT_NE(Qv__AddBatchProcessFile(window, "/a/one.tif"), 0u);
  EXPECT_NE(Qv__AddBatchProcessFile(window, "/a/two.tif"), 0u);
  EXPECT_EQ(Qv__AddBatchProcessFile(window, "/a/one.tif"), 0u);
  EXPECT_EQ(Qv__BatchProcessFiles(window), (std::vector<std::string>{"/a/one.tif", "/a/two.tif"}));
  Qv_DoMethod(window, Qv_ClearBatchProcessFiles);
  EXPECT_TRUE(Qv__BatchProcessFiles(window).empty());
  Qv_DisposeObject(window);
}

// OK with an output folder that is not there is told over the window,
// which stays with its list and path: once the folder is made, OK again
// converts the file into it.
TEST_F(FileDialogTest, AnOutputFolderThatIsNotThereIsToldAndTheWindowStays) {
  const std::string folder = TempFolder() + "/later";
  const ULONG window = Qv_CreateObject("BatchProcess");
  ASSERT_NE(window, 0u);
  // Disposed after the user's thread has ended, however the test ends.
  struct Disposed {
    ULONG object;
    ~Disposed() { Qv_DisposeObject(object); }
  } disposed{window};
  ASSERT_NE(Qv__AddBatchProcessFile(window, DataFile("flat.png").c_str()), 0u);
  Qv_DoMethod(Qv__BatchProcessOutputEdit(window), Qv_SetStringEditText, folder.c_str());
  Qv_DoMethod(Qv__BatchProcessFormatChooser(window), Qv_SetSaveFormat, "PNG");
  Forbid();
  Window *before = IntuitionBase->ActiveWindow;
  Permit();
  std::atomic<bool> done{false};
  testsupport::StoppableThread user([&] {
    Qv_DoMethod(window, Qv_DoBatchProcess);
    done = true;
  });
  const auto answer = [](Window *shown) {
    Qv_InjectKey(shown, XK_Return, 13, TRUE, 0);
    Qv_InjectKey(shown, XK_Return, 0, FALSE, 0);
  };
  Window *batch = dialogtest::NewActiveWindow(before, nullptr, 10000);
  ASSERT_NE(batch, nullptr);
  answer(batch);
  Window *message = dialogtest::NewActiveWindow(batch, nullptr, 10000);
  ASSERT_NE(message, nullptr) << "the missing folder was not told";
  answer(message);
  ASSERT_EQ(dialogtest::NewActiveWindow(message, nullptr, 10000), batch) << "the window went with the message";
  EXPECT_EQ(Qv__BatchProcessFiles(window).size(), 1u);
  std::filesystem::create_directories(folder);
  answer(batch);
  // The report, after the progress window of the conversion.
  Window *report = nullptr;
  ASSERT_TRUE(shelltest::WaitUntil([&] {
    Forbid();
    Window *active = IntuitionBase->ActiveWindow;
    if (active && active != batch && active->Title && std::string(active->Title) == "Batch Convert") report = active;
    Permit();
    return report != nullptr;
  })) << "no report";
  answer(report);
  ASSERT_TRUE(user.Join(std::chrono::seconds(30))) << "the batch did not end: stopped";
  EXPECT_TRUE(done);
  EXPECT_TRUE(std::filesystem::exists(folder + "/flat.png"));
  std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
}

// The add button names each chosen file in one buffer, in turn: every row
// still shows its own file afterwards.
TEST_F(FileDialogTest, EachRowShowsItsOwnFile) {
  const struct {
    const char *dialog;
    ULONG (*add)(ULONG, CONST_STRPTR);
  } dialogs[] = {{"AssembleHDR", Qv__AddAssembleHDRFile}, {"BatchProcess", Qv__AddBatchProcessFile}};
  for (const auto &d : dialogs) {
    SCOPED_TRACE(d.dialog);
    const ULONG window = Qv_CreateObject(d.dialog);
    ASSERT_NE(window, 0u);
    char path[64];
    std::vector<ULONG> rows;
    for (const char *name : {"/a/one.tif", "/a/two.tif"}) {
      std::snprintf(path, sizeof path, "%s", name);
      rows.push_back(d.add(window, path));
      ASSERT_NE(rows.back(), 0u);
    }
    std::snprintf(path, sizeof path, "%s", "/what/the/buffer/holds/next");
    EXPECT_EQ(RowLabel(rows[0]), "/a/one.tif");
    EXPECT_EQ(RowLabel(rows[1]), "/a/two.tif");
    Qv_DisposeObject(window);
  }
}

// A path too wide for its row keeps its start and, larger, its end (the
// file's name) with "..." between, as much as fits; a path that fits is
// shown whole. Measured here one unit per character.
TEST_F(FileDialogTest, ALongPathIsShortenedInTheMiddle) {
  const auto characters = [](const std::string &text) {
    LONG count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
  };
  EXPECT_EQ(Qv__ShortenPathInTheMiddle("/a/b.png", 8, characters), "/a/b.png");
  std::string deep = "/home";
  while (deep.size() < 160) deep += "/a_rather_long_folder";
  deep += "/exposure_1.jpg";
  // 30 units: "..." and 27 characters, 9 from the start and 18 from the end.
  EXPECT_EQ(Qv__ShortenPathInTheMiddle(deep, 30, characters),
            deep.substr(0, 9) + "..." + deep.substr(deep.size() - 18));
  // Two-byte characters are never cut in half.
  std::string accented;
  for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";  // e acute
  const std::string shown = Qv__ShortenPathInTheMiddle("/" + accented + ".png", 12, characters);
  EXPECT_EQ(characters(shown), 12);
  EXPECT_EQ(shown, "/\xC3\xA9\xC3\xA9...\xC3\xA9\xC3\xA9.png");
}

// Files with no exposure value (none in their Exif data, none typed) are
// named to the user, and such a request is not assembled.
TEST_F(FileDialogTest, FilesWithoutAnExposureAreNamed) {
  Qv_HDRAssemblyRequest request;
  request.names = {"/x/exposure_1.jpg", "/x/flat.png", "/x/dark.png"};
  request.values = {15.0, 0.0, -1.0};
  const std::string text = Qv__MissingExposuresText(request);
  EXPECT_NE(text.find("\nflat.png"), std::string::npos) << text;
  EXPECT_NE(text.find("\ndark.png"), std::string::npos) << text;
  EXPECT_EQ(text.find("exposure_1.jpg"), std::string::npos) << text;
  request.values = {15.0, 0.5, 2.0};
  EXPECT_EQ(Qv__MissingExposuresText(request), "");
}

}  // namespace
