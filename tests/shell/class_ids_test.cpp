// Every class the program registers at start-up is registered, and a class
// id with a class word names one class: a search by class id, a method's
// class word and the debug report find the class meant.
#include <gtest/gtest.h>

#include <map>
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

}  // namespace
