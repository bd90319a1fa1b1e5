// The save-for-the-web requester: size and time texts, the worker's runs
// (the preview is the compressed file loaded back, a switch of format shows
// its options at once), the saved file equal to the previewed one, the
// format options read and set with each class's own ids, and the temporary
// file gone when the requester goes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/Slider.h"
#include "Vls/lib/record/image.h"
#include "host/dos/dos.h"
#include "host/exec/signals.h"
#include "qvio/GIFQVIO.h"
#include "qvio/JPEGQVIO.h"
#include "qvio/PNGQVIO.h"
#include "shell/SaveForWeb.h"
#include "tests/shell/shell_testutil.h"

namespace {

std::string FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WebSaveTexts, SizesAndDownloadTimes) {
  struct Case {
    std::uint64_t bytes;
    const char *size;
    const char *times[3];
  };
  const Case cases[] = {
      {100, "1KB", {"1s", "1s", "1s"}},
      {0, "1KB", {"1s", "1s", "1s"}},
      {26000, "25KB", {"10s", "5s", "1s"}},
      {640 * 480 * 3, "900KB", {"355s", "174s", "31s"}},
      {1048576, "1024KB", {"404s", "198s", "35s"}},
      {1572864, "1,536KB", {"605s", "297s", "53s"}},
      {3000000, "2,929KB", {"1154s", "567s", "100s"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Qv__FormatFileSizeKB(c.bytes), c.size);
    std::uint64_t seconds[3];
    Qv__WebDownloadSeconds(c.bytes, seconds);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Qv__FormatSeconds(seconds[i]), c.times[i]);
  }
}

class WebSaveTest : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    shelltest::ProgramFixture::SetUp();
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(Qv_AllocImage(image, 64, 48, 24, 0));
    // A gradient, so the formats' sizes differ.
    for (ULONG y = 0; y < 48; ++y)
      for (ULONG x = 0; x < 64; ++x) {
        image->data_r[y][x] = UBYTE(x * 4);
        image->data_g[y][x] = UBYTE(y * 5);
        image->data_b[y][x] = UBYTE((x * y) & 0xFF);
      }
  }
  void TearDown() override {
    Qv__DisposeWebSaveReq(&state);
    Qv_DisposeImageObject(image);
    shelltest::ProgramFixture::TearDown();
  }
  bool WaitForRuns(ULONG count) {
    return shelltest::WaitUntil([&] { return state.runs.load() >= count; });
  }
  std::string ShownSize() { return state.size_label; }
  Qv_Image *image = nullptr;
  Qv_WebSaveState state{};
};

TEST_F(WebSaveTest, FirstRunPreviewsTheJPEGAndShowsItsTrueSize) {
  ASSERT_TRUE(Qv__BuildWebSaveReq(&state, image));
  EXPECT_STREQ(state.uncompressed_label, "Uncompressed Size: 9KB");  // 64 x 48 x 3 = 9216
  EXPECT_STREQ(state.time_labels[0], "????");
  ASSERT_TRUE(Qv__StartWebSaveWorker(&state));
  ASSERT_TRUE(WaitForRuns(1));
  EXPECT_STREQ(state.format_name, "JPEG");
  const std::string file = FileBytes(state.temp_path);
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(file[1]), 0xD8);
  ASSERT_NE(state.preview, nullptr);
  EXPECT_EQ(state.preview->width, 64u);
  EXPECT_EQ(state.preview->height, 48u);
  std::uint64_t seconds[3];
  Qv__WebDownloadSeconds(file.size(), seconds);
  EXPECT_EQ(ShownSize(), "Compressed Size: " + Qv__FormatFileSizeKB(file.size()));
  EXPECT_EQ(std::string(state.time_labels[0]), Qv__FormatSeconds(seconds[0]));
}

TEST_F(WebSaveTest, ChoosingGIFShowsItsOptionsAtOnceAndThenPreviewsAGIF) {
  ASSERT_TRUE(Qv__BuildWebSaveReq(&state, image));
  ASSERT_TRUE(Qv__StartWebSaveWorker(&state));
  // Hold the worker, so the page must switch before any GIF run.
  ObtainSemaphore(&state.lock);
  Qv_DoMethod(state.format_choice, Qv_SetMutualExcludeActive, Qv_WebGIF);
  EXPECT_EQ(Qv_DoMethod(state.option_pages, Qv_GetActivePage), IPTR(Qv_WebGIF));
  ReleaseSemaphore(&state.lock);
  // A run holds the lock from start to end: once a run has named GIF, the
  // lock is free only after it has written and read back its file.
  const auto ranAsGIF = [&] {
    ObtainSemaphore(&state.lock);
    const bool gif = state.format_name && std::strcmp(state.format_name, "GIF") == 0;
    ReleaseSemaphore(&state.lock);
    return gif;
  };
  ASSERT_TRUE(shelltest::WaitUntil(ranAsGIF, 60000)) << "no GIF run within a minute";
  ObtainSemaphore(&state.lock);
  EXPECT_EQ(FileBytes(state.temp_path).rfind("GIF89a", 0), 0u);
  ASSERT_NE(state.preview, nullptr);
  EXPECT_EQ(state.preview->width, 64u);
  EXPECT_EQ(ShownSize(), "Compressed Size: " + Qv__FormatFileSizeKB(FileBytes(state.temp_path).size()));
  ReleaseSemaphore(&state.lock);
}

// A change that comes while a run saves stops that run. The file, its
// preview and the format Ok names it by stay the last written run's.
TEST_F(WebSaveTest, ARunStoppedByANewerChangeLeavesTheLastFileAndItsFormat) {
  ASSERT_TRUE(Qv__BuildWebSaveReq(&state, image));
  Qv__WebSaveWorker(&state);  // runs on this thread: no worker to race
  ASSERT_STREQ(state.format_name, "JPEG");
  const std::string jpeg = FileBytes(state.temp_path);
  Qv_DoMethod(state.format_choice, Qv_SetMutualExcludeActive, Qv_WebGIF);
  SetSignal(Qv_WebSaveRunSignal, Qv_WebSaveRunSignal);  // the newer change
  Qv__WebSaveWorker(&state);
  SetSignal(0, Qv_WebSaveRunSignal);
  EXPECT_STREQ(state.format_name, "JPEG");
  EXPECT_EQ(FileBytes(state.temp_path), jpeg);
  EXPECT_NE(state.preview, nullptr);
  EXPECT_EQ(state.runs.load(), 1u);
  Qv__WebSaveWorker(&state);  // the run the change asked for
  EXPECT_STREQ(state.format_name, "GIF");
  EXPECT_EQ(FileBytes(state.temp_path).rfind("GIF89a", 0), 0u);
  EXPECT_EQ(state.runs.load(), 2u);
}

// Ok right after a change, the worker not yet done with it: the file
// saved (and the format it is named by) is the one the change makes.
TEST_F(WebSaveTest, OkRightAfterAChangeTakesTheFileOfTheChange) {
  ASSERT_TRUE(Qv__BuildWebSaveReq(&state, image));
  ASSERT_TRUE(Qv__StartWebSaveWorker(&state));
  ASSERT_TRUE(WaitForRuns(1));
  ObtainSemaphore(&state.lock);  // the worker cannot start the run the change asks for
  Qv_DoMethod(state.format_choice, Qv_SetMutualExcludeActive, Qv_WebPNG);
  ReleaseSemaphore(&state.lock);
  Qv__WebSaveFinishRuns(&state);
  EXPECT_STREQ(state.format_name, "PNG");
  EXPECT_EQ(FileBytes(state.temp_path).rfind("\x89PNG", 0), 0u);
  Qv__WebSaveFinishRuns(&state);  // nothing more asked: the file stays
  EXPECT_EQ(state.runs.load(), 2u);
}

TEST_F(WebSaveTest, OptionsGoToEachFormatWithItsOwnIds) {
  ASSERT_TRUE(Qv__BuildWebSaveReq(&state, image));
  // Each control starts at its format object's value.
  EXPECT_EQ(Qv_DoMethod(state.options[Qv_WebJPEGQuality], Qv_GetSliderValue),
            Qv_DoMethod(state.formats[Qv_WebJPEG], Qv_GetJPEGQVIOQuality));
  EXPECT_EQ(Qv_DoMethod(state.options[Qv_WebPNGCompression], Qv_GetSliderValue),
            Qv_DoMethod(state.formats[Qv_WebPNG], Qv_GetPNGQVIOCompression));
  EXPECT_EQ(Qv_DoMethod(state.options[Qv_WebGIFColours], Qv_GetSliderValue),
            Qv_DoMethod(state.formats[Qv_WebGIF], Qv_GetGIFQVIOColours));
  ASSERT_TRUE(Qv__StartWebSaveWorker(&state));
  ASSERT_TRUE(WaitForRuns(1));
  struct Case {
    ULONG format, control, value, getter;
  };
  const Case cases[] = {
      {Qv_WebJPEG, Qv_WebJPEGQuality, 37, Qv_GetJPEGQVIOQuality},
      {Qv_WebPNG, Qv_WebPNGCompression, 2, Qv_GetPNGQVIOCompression},
      {Qv_WebPNG, Qv_WebPNGEncoding, 1, Qv_GetPNGQVIOInterlaced},
      {Qv_WebGIF, Qv_WebGIFColours, 16, Qv_GetGIFQVIOColours},
      {Qv_WebGIF, Qv_WebGIFDither, 0, Qv_GetGIFQVIODither},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.control);
    const ULONG before = state.runs.load();
    const bool choice = c.control == Qv_WebPNGEncoding;
    Qv_DoMethod(state.format_choice, Qv_SetMutualExcludeActive, c.format);
    Qv_DoMethod(state.options[c.control], choice ? ULONG(Qv_SetMutualExcludeActive) : ULONG(Qv_SetSliderValue), c.value);
    ASSERT_TRUE(WaitForRuns(before + 1));
    ASSERT_TRUE(shelltest::WaitUntil([&] {
      return Qv_DoMethod(state.formats[c.format], c.getter) == IPTR(c.value);
    }));
  }
}

TEST_F(WebSaveTest, SavedFileEqualsThePreviewAndTheTemporaryFileGoesWithTheRequester) {
  ASSERT_TRUE(Qv__BuildWebSaveReq(&state, image));
  const std::string temp = state.temp_path;
  ASSERT_TRUE(Qv_DoesFileExist(temp.c_str()));
  ASSERT_TRUE(Qv__StartWebSaveWorker(&state));
  ASSERT_TRUE(WaitForRuns(1));
  const std::string destination = shelltest::ConfigHome() + "/web.jpg";
  std::remove(destination.c_str());
  ASSERT_TRUE(Qv__WebSaveCopyTo(&state, destination.c_str()));
  EXPECT_EQ(FileBytes(destination), FileBytes(temp));
  EXPECT_FALSE(FileBytes(destination).empty());
  // The temporary file is the user's alone; the saved one is made as any
  // other new file, and a file replaced later keeps the mode it was given.
  struct stat saved {};
  ASSERT_EQ(stat(destination.c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 0777, Qv_NewFileMode());
  ASSERT_EQ(chmod(destination.c_str(), 0640), 0);
  ASSERT_TRUE(Qv__WebSaveCopyTo(&state, destination.c_str()));
  ASSERT_EQ(stat(destination.c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 0777, mode_t(0640));
  Qv__DisposeWebSaveReq(&state);
  EXPECT_FALSE(Qv_DoesFileExist(temp.c_str()));
  EXPECT_EQ(state.root, 0u);
}

// The requester starts in the image's folder with its name in the chosen
// format; an image without a file starts in the last save folder as
// "Untitled".
TEST_F(WebSaveTest, TheSaveRequesterStartsBesideTheImageWithItsNameInTheFormat) {
  std::snprintf(image->path, sizeof image->path, "%s", "/srv/photos/Beach Day.tif");
  std::snprintf(Qv_ImageBase->SavePath, sizeof Qv_ImageBase->SavePath, "%s", "/srv/last");
  const struct {
    const char *format, *name;
  } cases[] = {{"JPEG", "Beach Day.jpg"}, {"PNG", "Beach Day.png"}, {"GIF", "Beach Day.gif"}};
  std::string drawer, file;
  for (const auto &c : cases) {
    Qv__WebSaveStartPaths(image, c.format, &drawer, &file);
    EXPECT_EQ(drawer, "/srv/photos") << c.format;
    EXPECT_EQ(file, c.name);
  }
  image->path[0] = '\0';
  Qv__WebSaveStartPaths(image, "PNG", &drawer, &file);
  EXPECT_EQ(drawer, "/srv/last");
  EXPECT_EQ(file, "Untitled.png");
  Qv_ImageBase->SavePath[0] = '\0';
}

TEST_F(WebSaveTest, NoImageBuildsNothing) {
  EXPECT_EQ(Qv__BuildWebSaveReq(&state, nullptr), 0u);
  EXPECT_EQ(Qv__SaveImageForTheWeb(nullptr), 0u);
}

}  // namespace
