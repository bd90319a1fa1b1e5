// The class registry and its tables, the usage report, attached memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Qv/classes.h"
#include "Qv/main.h"
#include "main_testclasses.h"
#include "shell/classes.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    qvtest::RegisterTestClasses();
  }
  void TearDown() override { Qv_CleanUp(); }
};

TEST_F(RegistryTest, BuiltInTableKeepsTheRegistrationOrder) {
  ULONG count = 0;
  const Qv_ClassRegistration *table = Qv_GetBuiltInClassTable(&count);
  ASSERT_EQ(count, 48u);
  EXPECT_STREQ(table[0].Name, "App");
  EXPECT_STREQ(table[1].Name, "Root");
  EXPECT_STREQ(table[2].Name, "Group");
  EXPECT_STREQ(table[count - 1].Name, "Screen");
  EXPECT_NE(table[1].Init, nullptr);   // Root is built in here
  ULONG appCount = 0;
  const Qv_ClassRegistration *app = Qv_GetApplicationClassTable(&appCount);
  ASSERT_EQ(appCount, 216u);
  // The application's order, group by group.
  const struct { ULONG index; const char *name; } seams[] = {
      {0, "VellichromePrefs"}, {1, "Image"},          {2, "ImageView"},   {3, "BatchProcess"},
      {10, "PageSetup"},       {11, "AddColourMode"}, {118, "MaxMode"},   {119, "RootMedia"},
      {122, "ButtonTool"},     {140, "ButtonAction"}, {158, "RootPlugin"}, {183, "RootQVIO"},
      {215, "ClipboardQVIO"}};
  for (const auto &seam : seams) EXPECT_STREQ(app[seam.index].Name, seam.name) << seam.index;
}

TEST_F(RegistryTest, ClassesAreFoundByExactNameAndRegisteredOnce) {
  EXPECT_NE(Qv_FindClassFromName("Root"), nullptr);
  EXPECT_EQ(Qv_FindClassFromName("root"), nullptr);
  EXPECT_EQ(Qv_FindClassFromName(nullptr), nullptr);
  Qv_Class *leaf = Qv_FindClassFromName("TestLeaf");
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(Qv_AddClass(leaf), 0u);   // already in the list
  EXPECT_EQ(Qv_RemoveClass(leaf), 1u);
  EXPECT_EQ(Qv_FindClassFromName("TestLeaf"), nullptr);
  EXPECT_EQ(Qv_AddClass(leaf), 1u);
  EXPECT_EQ(Qv_FindClassFromName("TestLeaf"), leaf);
}

std::string gReport;
void KeepReport(CONST_STRPTR, CONST_STRPTR text) { gReport = text; }

// A class id with a class word names one class: a second class with a
// registered class's id is refused and reported, naming both, until the
// holder leaves.
TEST_F(RegistryTest, ClassWhoseIdIsTakenIsRefusedAndReported) {
  Qv_SetDebugReportHook(KeepReport);
  static constexpr qv::ClassInfo kTwinInfo{.Name = "TestLeafTwin",
                                           .Super = "Root",
                                           .ClassID = qvtest::kLeafClassID,
                                           .InstanceSize = sizeof(Qv_Object),
                                           .Do = Qv_DoPassThroughMethod};
  using Twin = qv::ClassOf<kTwinInfo>;
  gReport.clear();
  EXPECT_EQ(Twin::Init(), 0u);
  EXPECT_EQ(Qv_FindClassFromName("TestLeafTwin"), nullptr);
  EXPECT_EQ(Qv_CreateObject("TestLeafTwin"), 0u);
  EXPECT_NE(gReport.find("TestLeafTwin"), std::string::npos) << gReport;
  EXPECT_NE(gReport.find("TestLeaf's"), std::string::npos) << gReport;
  EXPECT_NE(gReport.find("0x7F00000"), std::string::npos) << gReport;

  // The holder keeps its id and its objects.
  Qv_Class *leaf = Qv_FindClassFromName("TestLeaf");
  ASSERT_NE(leaf, nullptr);
  const ULONG object = Qv_CreateObject("TestLeaf");
  EXPECT_EQ(Qv_GetObjectClassID(object), qvtest::kLeafClassID);
  Qv_DisposeObject(object);

  // Once the holder is gone the id is free; then the holder is refused.
  ASSERT_EQ(Qv_RemoveClass(leaf), 1u);
  EXPECT_EQ(Twin::Init(), 1u);
  EXPECT_EQ(Qv_AddClass(leaf), 0u);
  Twin::Cleanup();
  EXPECT_EQ(Qv_AddClass(leaf), 1u);

  // Small ids without a class word (the mode and format numbers) are shared.
  static constexpr qv::ClassInfo kFirstFormat{.Name = "TestFormatA", .Super = "Root", .ClassID = 7004,
                                              .InstanceSize = sizeof(Qv_Object),
                                              .Do = Qv_DoPassThroughMethod};
  static constexpr qv::ClassInfo kSecondFormat{.Name = "TestFormatB", .Super = "Root", .ClassID = 7004,
                                               .InstanceSize = sizeof(Qv_Object),
                                               .Do = Qv_DoPassThroughMethod};
  gReport.clear();
  EXPECT_EQ(qv::ClassOf<kFirstFormat>::Init(), 1u);
  EXPECT_EQ(qv::ClassOf<kSecondFormat>::Init(), 1u);
  EXPECT_EQ(gReport, "");
  qv::ClassOf<kSecondFormat>::Cleanup();
  qv::ClassOf<kFirstFormat>::Cleanup();
  Qv_SetDebugReportHook(nullptr);
}

// The application registers most modes before RootMode: a class whose
// superclass comes later is linked to it then, so stored-object text sees
// the superclass's attributes, and unlinked again when it goes.
TEST_F(RegistryTest, ASuperclassRegisteredLaterIsLinkedToItsSubclasses) {
  static constexpr qv::ClassInfo kEarly{.Name = "TestEarlySub", .Super = "TestLateSuper", .ClassID = 0x7C10000,
                                        .InstanceSize = sizeof(Qv_Object), .Do = Qv_DoPassThroughMethod};
  static constexpr qv::ClassInfo kLate{.Name = "TestLateSuper", .Super = "Root", .ClassID = 0x7C20000,
                                       .InstanceSize = sizeof(Qv_Object), .Do = Qv_DoPassThroughMethod};
  using Early = qv::ClassOf<kEarly>;
  using Late = qv::ClassOf<kLate>;
  ASSERT_EQ(Early::Init(), 1u);
  Qv_Class *early = Qv_FindClassFromName("TestEarlySub");
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->SuperClass, nullptr);
  ASSERT_EQ(Late::Init(), 1u);
  EXPECT_EQ(early->SuperClass, Qv_FindClassFromName("TestLateSuper"));
  Late::Cleanup();
  EXPECT_EQ(early->SuperClass, nullptr);
  Early::Cleanup();
}

TEST_F(RegistryTest, UsageReportCountsLiveObjectsAndTheirBytes) {
  const ULONG a = Qv_CreateObject("TestLeaf");
  const ULONG b = Qv_CreateObject("TestLeaf");
  // The report goes to the cache folder, not to the current folder.
  char cache[] = "/tmp/objcacheXXXXXX", work[] = "/tmp/objworkXXXXXX";
  ASSERT_NE(mkdtemp(cache), nullptr);
  ASSERT_NE(mkdtemp(work), nullptr);
  const char *oldCache = std::getenv("XDG_CACHE_HOME");
  const std::string savedCache = oldCache ? oldCache : "";
  setenv("XDG_CACHE_HOME", cache, 1);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(work), 0);
  Qv__ReportObjectUsage();
  ASSERT_EQ(chdir(previous), 0);
  if (oldCache) setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
  EXPECT_NE(access((std::string(work) + "/objects.txt").c_str(), F_OK), 0);
  const std::string product = std::string(cache) + "/Ostrel/Vellichrome";
  const std::string path = product + "/objects.txt";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  rmdir(product.c_str());
  rmdir((std::string(cache) + "/Ostrel").c_str());
  rmdir(cache);
  rmdir(work);
  const unsigned long leafBytes = 2 * sizeof(qvtest::LeafObject);
  EXPECT_NE(text.str().find("Class TestLeaf has 2 Objects, total size " + std::to_string(leafBytes) + "\n"),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("Total of "), std::string::npos);
  Qv_DisposeObject(a);
  Qv_DisposeObject(b);
}

TEST_F(RegistryTest, AttachedMemoryGoesWithTheObject) {
  const ULONG obj = Qv_CreateObject("TestLeaf");
  // The leak checker of the test build reports the block if it stays.
  EXPECT_EQ(Qv_DoMethod(obj, Qv_AttachMemory, std::malloc(64)), 1u);
  Qv_DisposeObject(obj);
}

}  // namespace
