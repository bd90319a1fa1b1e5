// Library start-up: the reference count, the class lists and the plug-in
// folder with the camera plug-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "Qv/LinkedList.h"
#include "Qv/main.h"
#include "qvio/qvio_testutil.h"

namespace {

using qviotest::Labels;
using qviotest::LibraryFixture;
using Startup = LibraryFixture;

TEST_F(Startup, ListsLiveUntilTheLastCleanup) {
  // The handle is kept in a local because the field is set to 0 by the last cleanup, and the test
  // still has to ask whether the object is gone.
  const ULONG list = global_->qvio_list;
  EXPECT_EQ(QVIO_Init(nullptr), global_);
  EXPECT_EQ(global_->ref_count, 2u);
  // The fixture holds one reference and the call above took a second. This cleanup gives one back,
  // so the list must survive it; the next one drops the last.
  QVIO_Cleanup(nullptr);
  EXPECT_NE(Qv_GetObjectInstance(list), nullptr);
  QVIO_Cleanup(nullptr);
  EXPECT_EQ(Qv_GetObjectInstance(list), nullptr);
  EXPECT_EQ(global_->qvio_list, 0u);
  QVIO_Init(nullptr);  // for the fixture's own cleanup
}

TEST_F(Startup, ShippedListsPutTheNativeFormatFirstAndTheCameraLast) {
  const std::vector<std::string> all = Labels(global_->qvio_list);
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0], "Probe");  // the fixture's own
  EXPECT_EQ(all[1], "Vellichrome");
  const auto tiff = std::find(all.begin(), all.end(), "TIFF");
  EXPECT_NE(tiff, all.end());
  // The plug-in classes come after the shipped ones.
  EXPECT_EQ(all.back(), "Canon");
  EXPECT_EQ(Labels(global_->savers_list).front(), "Vellichrome");
  EXPECT_FALSE(Labels(global_->loaders_list).empty());
  EXPECT_EQ(Labels(global_->printers_list), std::vector<std::string>{"PS"});
  // The camera plug-in loads from the plug-in folder by its full path and
  // registers both of its classes.
  const ULONG canon = Qv_CreateObject("CanonQVIO");
  ASSERT_NE(canon, 0u);
  EXPECT_EQ(Qv_DoMethod(canon, Qv_GetQVIOCapabilities), 5u);
  EXPECT_EQ(Qv_DoMethod(canon, Qv_GetQVIOFlags), 259u);
  QVIO_Header header{};
  EXPECT_EQ(Qv_DoMethod(canon, Qv_QVIOIdentify, &header), QVIO_UNKNOWNFORMAT);
  Qv_DisposeObject(canon);
  const ULONG capture = Qv_CreateObject("CanonCaptureQVIO");
  EXPECT_EQ(Qv_DoMethod(capture, Qv_GetQVIOCapabilities), 513u);
  Qv_DisposeObject(capture);
}

TEST_F(Startup, PluginScanListsOnlyQVIOLibraries) {
  const std::string plugins = Path("plugins");
  std::filesystem::create_directory(plugins);
  // The files are empty, so the scan can go by name only. Listed are names with a label ahead of
  // the QVIO.so ending, in either case; an empty label, a hyphen in the name, another ending and a
  // directory are passed over.
  for (const char *name : {"CanonQVIO.so", "QVIO.so", "Other.so", "SHOUTQVIO.SO", "bad-nameQVIO.so", "notes.txt"})
    WriteFile(plugins + "/" + name, "");
  std::filesystem::create_directory(plugins + "/DirQVIO.so");
  const ULONG list = Qv_CreateObject("LinkedList");
  // The 1 means that the folder was scanned and is no count, as two labels are found. A missing
  // folder gives 0.
  EXPECT_EQ(Qv_ScanPluginDir(plugins.c_str(), list), 1u);
  std::vector<std::string> found = Labels(list);
  // Directory entries come in no fixed order.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Canon", "SHOUT"}));
  EXPECT_EQ(Qv_ScanPluginDir(Path("missing").c_str(), list), 0u);
  Qv_DisposeObject(list);
  char folder[4096];
  ASSERT_EQ(QVIO_GetPluginFolder(folder, sizeof folder), 1u);
  EXPECT_TRUE(std::filesystem::exists(std::string(folder) + "/CanonQVIO.so"));
}

}  // namespace
