// Every class the program registers at start-up is registered, every class
// written in the program's sources has its row in a class table, and a class
// id with a class word names one class: a search by class id, a method's
// class word and the debug report find the class meant.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "Qv/classes.h"
#include "Qv/main.h"
#include "shell/classes.h"
#include "shell/startup.h"

namespace {

class ClassIdTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Qv_StartProgram()); }
  void TearDown() override { Qv_StopProgram(); }
};

void ExpectAllRegistered(const Qv_ClassRegistration *table, ULONG count) {
  for (ULONG i = 0; i < count; ++i) {
    if (!table[i].Init) continue;  // not written yet
    EXPECT_NE(Qv_FindClassFromName(table[i].Name), nullptr) << table[i].Name;
  }
}

TEST_F(ClassIdTest, EveryClassIsRegisteredAndNoTwoShareAClassWord) {
  ULONG count = 0;
  const Qv_ClassRegistration *builtIn = Qv_GetBuiltInClassTable(&count);
  ASSERT_NE(builtIn, nullptr);
  ExpectAllRegistered(builtIn, count);
  const Qv_ClassRegistration *application = Qv_GetApplicationClassTable(&count);
  ASSERT_NE(application, nullptr);
  ExpectAllRegistered(application, count);

  Qv_GlobalData *gd = Qv_GetGlobalData();
  std::map<ULONG, std::string> holders;
  ObtainSemaphore(&gd->Lock);
  for (const Qv_Class *cl = gd->FirstClass; cl; cl = cl->Succ) {
    if ((cl->ClassID >> 16) == 0) continue;  // a mode's or format's number: shared
    const auto [held, fresh] = holders.emplace(cl->ClassID, cl->Name);
    EXPECT_TRUE(fresh) << cl->Name << " has the class id of " << held->second;
  }
  ReleaseSemaphore(&gd->Lock);
}

// The classes whose Init function a source file defines (any signature),
// below the program's source folder; the tests' stand-ins do not count.
std::set<std::string> ClassesWithASourceFile() {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(std::getenv("VC_TEST_DATA")).parent_path().parent_path();
  // A definition: its body opens on the line, or the line ends inside or
  // after the parameter list (no ";" of a declaration).
  const std::regex definition(R"(^[A-Za-z_][\w \*]*\bQv_Init(\w+)Class\s*\(([^)]*\)\s*\{|[^;]*$))");
  std::set<std::string> names;
  for (const char *folder : {"Qv", "Vls", "shell", "modes", "media", "qvio", "canon"}) {
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root / folder)) {
      if (entry.path().extension() != ".cpp") continue;
      std::ifstream in(entry.path());
      std::smatch match;
      for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, match, definition)) names.insert(match[1]);
      }
    }
  }
  return names;
}

// A class table refers to its classes' Init and Cleanup weakly, so a class
// whose functions do not have the signatures the table declares would be
// left out without a word. Every class written must have a filled row.
TEST(ClassTables, EveryClassWithASourceFileHasAFilledRow) {
  std::map<std::string, const Qv_ClassRegistration *> rows;
  for (auto table : {Qv_GetBuiltInClassTable, Qv_GetApplicationClassTable, Qv_GetStartUpClassTable}) {
    ULONG count = 0;
    const Qv_ClassRegistration *rowsOf = table(&count);
    ASSERT_NE(rowsOf, nullptr);
    for (ULONG i = 0; i < count; ++i) rows.emplace(rowsOf[i].Name, &rowsOf[i]);
  }
  // Registered outside the tables: the camera plug-in's library entry, and
  // the work area, which the start-up registers once the image side runs,
  // and the action group, which a class library registers for itself. The
  // history and keying panels and the transparency step are written but
  // never registered at start-up.
  const std::set<std::string> outside = {"External",        "WorkArea",     "ActionGroup",
                                         "ImageTreePlugin", "KeyingPlugin", "TransparencyAction"};
  const std::set<std::string> written = ClassesWithASourceFile();
  EXPECT_GT(written.size(), 50u) << "the source folder was not read";
  for (const std::string &name : written) {
    if (outside.count(name)) continue;
    const auto row = rows.find(name);
    if (row == rows.end()) {
      ADD_FAILURE() << name << " has no row in a class table";
      continue;
    }
    EXPECT_NE(row->second->Init, nullptr) << name << ": Qv_Init" << name << "Class is not the table's";
    EXPECT_NE(row->second->Cleanup, nullptr) << name << ": Qv_Cleanup" << name << "Class is not the table's";
  }
}

}  // namespace
