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
  ASSERT_EQ(appCount, 218u);
  // The folders' lists meet in the application's order.
  const struct { ULONG index; const char *name; } seams[] = {
      {0, "VellichromePrefs"}, {1, "Image"},        {2, "ImageView"},     {3, "ImageIcon"},
      {4, "ImagePopUp"},       {5, "BatchProcess"},
      {12, "PageSetup"},       {13, "AddColourMode"}, {120, "MaxMode"},   {121, "RootMedia"},
      {124, "ButtonTool"},     {142, "ButtonAction"}, {160, "RootPlugin"}, {185, "RootQVIO"},
      {217, "ClipboardQVIO"}};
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
