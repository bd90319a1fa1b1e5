// Start-up and shutdown of the image side: nesting, the failure when the
// catalog is missing, and the root image with its own thread.
#include <gtest/gtest.h>

#include <string>

#include "Qv/Catalog.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "host/exec/exec.h"
#include "host/exec/kernel.h"
#include "host/exec/ports.h"
#include "shell/imagebase.h"
#include "shell/startup.h"

namespace {

size_t CountOf(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The object system runs; the image side is up to each test.
class ImageBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Qv_InitHostKernel());
    ASSERT_NE(Qv_Init(), nullptr);
  }
  void TearDown() override {
    Qv_ImageBaseCatalogName = QvCATALOG_NAME;
    Qv_CleanUp();
    Qv_CleanupHostKernel();
  }
};

TEST_F(ImageBaseTest, ASecondStartOnlyCountsAndNeedsASecondCleanup) {
  Qv_ImageBaseData *base = Qv_InitImageBase();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->OpenCount, 1u);
  Qv_Image *root = base->RootImage;
  ASSERT_NE(root, nullptr);
  // Values the user changed since start-up stay as they are.
  base->GridWidth = 7;
  base->GlobalColour[0] = 1;
  EXPECT_EQ(Qv_InitImageBase(), base);
  EXPECT_EQ(base->OpenCount, 2u);
  EXPECT_EQ(base->RootImage, root);
  EXPECT_EQ(base->GridWidth, 7u);
  EXPECT_EQ(base->GlobalColour[0], 1u);

  Qv_CleanupImageBase();
  ASSERT_EQ(Qv_ImageBase, base);  // nothing stopped
  EXPECT_EQ(base->OpenCount, 1u);
  EXPECT_NE(Qv_FindClassFromName("Image"), nullptr);
  EXPECT_TRUE(Qv_ImageFromHandle(Qv_GetImageHandle(root)));

  Qv_DisposeImageBaseObjects();
  Qv_CleanupImageBase();
  EXPECT_EQ(Qv_ImageBase, nullptr);
  EXPECT_EQ(Qv_FindClassFromName("Image"), nullptr);
}

TEST_F(ImageBaseTest, AMissingCatalogIsToldOnceAndStartsNothing) {
  // The message names the file it looked for, where it looked: a data name
  // is found in the program's data folder.
  ASSERT_NE(Qv_GetProgramDataFolder(), nullptr);
  const struct {
    const char *name;
    std::string file;
  } cases[] = {{"/nonexistent/folder/Vellichrome.etf", "/nonexistent/folder/Vellichrome.etf"},
               {"Data\\Lingua\\Missing.etf", std::string(Qv_GetProgramDataFolder()) + "/Lingua/Missing.etf"}};
  for (const auto &c : cases) {
    Qv_ImageBaseCatalogName = c.name;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Qv_InitImageBase(), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOf(said, "Serious Error:"), 1u) << said;
    EXPECT_NE(said.find("Cant open language file " + c.file + "\n"), std::string::npos) << said;
    EXPECT_EQ(Qv_ImageBase, nullptr);
    // No root image: the Image class was never registered.
    EXPECT_EQ(Qv_FindClassFromName("Image"), nullptr);
  }

  // Nothing was left half started: the next start is a whole one.
  Qv_ImageBaseCatalogName = QvCATALOG_NAME;
  Qv_ImageBaseData *base = Qv_InitImageBase();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->OpenCount, 1u);
  EXPECT_NE(base->RootImage, nullptr);
  Qv_DisposeImageBaseObjects();
  Qv_CleanupImageBase();
}

// The program's own start-up.
TEST(ProgramStart, TheRootImageIsEightByEightRgbWithItsOwnThread) {
  ASSERT_TRUE(Qv_StartProgram());
  Qv_ImageBaseData *base = Qv_ImageBase;
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->OpenCount, 1u);
  Qv_Image *root = base->RootImage;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, QvImageKind_Image);
  EXPECT_EQ(root->width, 8u);
  EXPECT_EQ(root->height, 8u);
  EXPECT_EQ(root->depth, 24u);
  MsgPort *port = root->port.load();
  ASSERT_NE(port, nullptr);
  EXPECT_NE(port->mp_SigTask, nullptr);
  EXPECT_NE(port->mp_SigTask, FindTask(nullptr));  // not the main thread's
  // The root image is the application's worker, not one of the user's images.
  EXPECT_EQ(first_image(base), nullptr);

  EXPECT_NE(base->MediaList, 0u);
  EXPECT_NE(base->QVIOGlobal, nullptr);
  EXPECT_NE(base->LocaleStrings, nullptr);
  EXPECT_EQ(base->QvGlobal, static_cast<APTR>(Qv_GetGlobalData()));
  EXPECT_STREQ(base->NativeFormatName, "Vellichrome");
  Qv_StopProgram();
  EXPECT_EQ(Qv_ImageBase, nullptr);
}

}  // namespace
