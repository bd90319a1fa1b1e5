// The program's start-up sets every hook that a lower layer calls upward
// through, and those calls arrive.
#include <gtest/gtest.h>

#include <string>

#include "Qv/classes.h"
#include "Qv/main.h"
#include "Vls/Actions/framecache.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/Image.h"
#include "Vls/PasswordRequester.h"
#include "Vls/ProgressDisplay.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/dos/httpdownload.h"
#include "host/windows/windows.h"
#include "shell/FileOpener.h"
#include "shell/startup.h"

namespace {


class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Qv_StartProgram()); }
  void TearDown() override {
    Qv_StopProgram();
  }
};

// Each table is checked whole: an entry that the program sets must be set,
// and an entry that no part of the program answers yet must still be empty,
// so that this list is brought up to date when that part is written.
TEST_F(StartUpTest, EveryHookTheProgramAnswersIsSet) {
  // Named by the toolkit while the library loaded (its rows: class_ids_test).
  EXPECT_NE(Qv_GetBuiltInClassTable(nullptr), nullptr);

  const QvWindowHooks window = Qv_GetWindowHooks();
  EXPECT_NE(window.WindowType, nullptr);        // the Window class
  EXPECT_NE(window.PopUpOwnerType, nullptr);    // the Window class
  EXPECT_NE(window.MainHostWindow, nullptr);    // the Window class (Qv_SetMainWindow)
  EXPECT_EQ(window.OpenPath, Qv_OpenPathOnceStarted);  // start-up, then the file opener
  EXPECT_EQ(window.OpenFolder, Qv_QueueOpenFolder);  // the file opener

  const Qv_ImageHooks image = Qv_GetImageHooks();
  EXPECT_NE(image.OutOfMemory, nullptr);        // the shell
  EXPECT_NE(image.FullRedrawImage, nullptr);    // the ImageView class
  EXPECT_EQ(image.ObtainCachedFrame, Qv__ObtainCachedFrame);  // the frame cache (FrameAction class)
  EXPECT_EQ(image.ReleaseCachedFrame, Qv__ReleaseCachedFrame);
  EXPECT_NE(image.PlayFrameSequence, nullptr);
  EXPECT_EQ(image.RefreshSaveFormats, nullptr);  // the save panel is made anew for each save
  EXPECT_NE(image.FreeIPTC, nullptr);           // the I/O library (its base class)
  EXPECT_EQ(image.BeginProgressDisplay, Qv_BeginProgressDisplay);  // the progress window
  EXPECT_EQ(image.SetProgressDisplay, Qv_SetProgressDisplay);
  EXPECT_EQ(image.EndProgressDisplay, Qv_EndProgressDisplay);
  EXPECT_NE(image.AddImageAction, nullptr);     // the Image class (its history list)
  EXPECT_EQ(image.LoadImage, Qv__LoadImageA);   // opening and saving files
  EXPECT_EQ(image.FillImage, Qv___LoadImageA);
  EXPECT_EQ(image.SaveImage, Qv__SaveImageA);

  const QvDownloadHooks download = Qv_GetDownloadHooks();
  EXPECT_NE(download.BeginProgress, nullptr);   // the progress window
  EXPECT_NE(download.SetProgress, nullptr);
  EXPECT_EQ(download.EndProgress, Qv_EndProgressDisplay);
  EXPECT_EQ(download.AskCredentials, Qv_AskForPassword);  // the password requester

  // The Image class named itself: a handle finds its record.
  auto *record = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Qv_ImageFromHandle(Qv_GetImageHandle(record)), record);
  Qv_DisposeImageObject(record);
}

// A scale that cannot get its memory tells the user, unless it is quiet.
TEST_F(StartUpTest, FailedScaleShowsTheOutOfMemoryMessage) {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 4, 4, 24, 0));
  const ULONG huge = 0x7FFFFFFF;
  // Without a screen the message box's text goes to standard error.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Qv__ScaleImage(image, huge, huge, QvScale_Quiet));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Qv__ScaleImage(image, huge, huge, 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Sorry, out of memory.\n");
  EXPECT_EQ(image->width, 4u);  // the image is as it was
  Qv_DisposeImageObject(image);
}

}  // namespace
