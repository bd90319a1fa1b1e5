// Loading classes from class libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Qv/StoredText.h"

#include "Qv/main.h"

namespace {

const std::string kFolder = VC_CLASSLIB_DIR;

std::string ProgramFolder() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, length > 0 ? static_cast<size_t>(length) : 0);
  return path.substr(0, path.rfind('/') + 1);
}

bool Loaded(const char *name) {
  void *module = dlopen((kFolder + name + ".so").c_str(), RTLD_NOLOAD | RTLD_LAZY);
  if (module) dlclose(module);
  return module != nullptr;
}

class ClassLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { Qv_Init(); }
  void TearDown() override {
    Qv_RemoveExternalClassSearchPath(kFolder.c_str());
    Qv_CleanUp();
  }
};

TEST_F(ClassLibraryTest, LoadsOnlyFromClassFoldersNeverFromTheCurrentFolder) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(kFolder.c_str()), 0);
  EXPECT_EQ(Qv_CreateObject("TestExternal"), 0u);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_FALSE(Loaded("TestExternal"));

  ASSERT_EQ(Qv_AddExternalClassSearchPath(kFolder.c_str()), 1u);
  const ULONG obj = Qv_CreateObject("TestExternal");
  ASSERT_NE(obj, 0u);
  EXPECT_EQ(Qv_DoMethod(obj, 0x7E0000A), 4242u);
  EXPECT_EQ(Qv_DoMethod(obj, 0x7E00014), reinterpret_cast<IPTR>(Qv_GetGlobalData()));
  Qv_Class *cl = Qv_FindClassFromName("TestExternal");
  ASSERT_NE(cl, nullptr);
  EXPECT_NE(cl->Module, nullptr);
  EXPECT_TRUE(Loaded("TestExternal"));
  // Root is reached through the chain.
  EXPECT_NE(Qv_DoMethod(obj, Qv_GetObjectBox), 0u);
  Qv_DisposeObject(obj);
}

// A class library stays mapped when the object system is cleaned up; once
// the system starts again, its class is registered again on demand.
TEST_F(ClassLibraryTest, ALibraryIsEnteredAgainAfterTheObjectSystemRestarts) {
  for (int start = 0; start < 2; ++start) {
    if (start) {
      TearDown();
      SetUp();
    }
    ASSERT_EQ(Qv_AddExternalClassSearchPath(kFolder.c_str()), 1u);
    const ULONG obj = Qv_CreateObject("TestExternal");
    ASSERT_NE(obj, 0u) << "start " << start;
    EXPECT_EQ(Qv_DoMethod(obj, 0x7E0000A), 4242u);
    EXPECT_EQ(Qv_DoMethod(obj, 0x7E00014), reinterpret_cast<IPTR>(Qv_GetGlobalData()));
    Qv_DisposeObject(obj);
  }
}

TEST_F(ClassLibraryTest, ALibraryWhoseEntryFailsIsUnloadedWithItsClasses) {
  Qv_AddExternalClassSearchPath(kFolder.c_str());
  for (const char *name : {"FailingExternal", "WrongExternal"}) {
    EXPECT_EQ(Qv_CreateObject(name), 0u) << name;
    EXPECT_FALSE(Loaded(name)) << name;
    EXPECT_EQ(Qv_FindClassFromName(name), nullptr) << name;
  }
  // What the wrong library registered went with it.
  EXPECT_EQ(Qv_FindClassFromName("SomeOtherClass"), nullptr);
}

TEST_F(ClassLibraryTest, NamesThatAreNotPlainIdentifiersAreRefused) {
  Qv_AddExternalClassSearchPath(kFolder.c_str());
  const std::string absolute = kFolder + "TestExternal";
  for (const char *name : {"../TestExternal", "./TestExternal", absolute.c_str(), "classlib/TestExternal",
                           "Test External", "TestExternal.so", ""}) {
    EXPECT_EQ(Qv_CreateObject(name), 0u) << name;
  }
  // A search folder must be absolute.
  EXPECT_EQ(Qv_AddExternalClassSearchPath("relative/folder/"), 0u);
}

// The program's own shared objects lie beside the executable. A class name
// that matches one of them is never entered as a class library, not even when
// a search folder points there, and the built-in classes stay registered.
TEST_F(ClassLibraryTest, TheProgramsOwnLibrariesAreNeverClassLibraries) {
  const std::string program = ProgramFolder();
  for (bool withSearchPath : {false, true}) {
    if (withSearchPath) {
      ASSERT_EQ(Qv_AddExternalClassSearchPath(program.c_str()), 1u);
    }
    for (const char *name : {"libvellichrome", "libqvio", "CanonQVIO"}) {
      EXPECT_EQ(Qv_CreateObject(name), 0u) << name;
      for (const char *builtIn : {"Root", "Group", "Window", "App"}) {
        ASSERT_NE(Qv_FindClassFromName(builtIn), nullptr) << builtIn << " lost after asking for " << name;
      }
    }
    Qv_RemoveExternalClassSearchPath(program.c_str());
  }
  // The same through stored-object text: nothing is made, nothing is lost.
  std::string text = "libvellichrome\n{\n}\nGroup\n{\n}\n";
  Qv_StoredTextResult result = Qv_CreateObjectsFromStringResult(text.data());
  ASSERT_NE(Qv_FindClassFromName("Group"), nullptr);
  for (ULONG made : result.Unowned) Qv_DisposeObject(made);
}

}  // namespace
