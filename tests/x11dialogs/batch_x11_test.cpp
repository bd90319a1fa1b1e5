// The batch convert window on a real X server: the output folder typed
// into its edit is where the listed file is converted to.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Qv/StringEdit.h"
#include "Vls/Qv/BatchProcess.h"
#include "dialog_window.h"
#include "heard_text.h"

namespace {

std::string BatchDataFile(const std::string &name) {
  const char *root = std::getenv("VC_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/Files/" + name;
}

TEST(X11Dialogs, BatchConvertWritesIntoTheTypedFolder) {
  x11dialog::Program program;
  ASSERT_TRUE(program.Start()) << "no X display";
  // Typed with unshifted keys only: lower-case letters, digits and '/'.
  const std::string folder = "/tmp/vcbatchx11" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const ULONG window = Qv_CreateObject("BatchProcess");
  ASSERT_NE(window, 0u);
  const std::string source = BatchDataFile("flat.png");
  ASSERT_NE(Qv__AddBatchProcessFile(window, source.c_str()), 0u);
  const ULONG output = Qv__BatchProcessOutputEdit(window);
  ASSERT_NE(output, 0u);
  x11dialog::HeardText outputText(output);
  {
    x11dialog::Shown shown(program.screen(), window);
    ASSERT_TRUE(shown.Ready());
    shown.Click(output);
    shown.Sync();
    x11dialog::Shown::Retype(folder, 300);
    ASSERT_TRUE(shelltest::WaitUntil([&] { return outputText() == folder; })) << outputText();
    shown.Screenshot("batch");
  }
  const Qv_BatchReport report =
      Qv__ConvertBatch(Qv__BatchProcessFiles(window), outputText(), "JPEG", [](ULONG) { return true; });
  EXPECT_EQ(report.converted, 1u);
  EXPECT_TRUE(std::filesystem::exists(folder + "/flat.jpg"));
  Qv_DisposeObject(window);
  std::filesystem::remove_all(folder);
}

}  // namespace
