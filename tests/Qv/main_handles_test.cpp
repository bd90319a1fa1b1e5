// Handles: numbering, table growth, invalid and disposed handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qv/main.h"
#include "Qv/MeasurementEdit.h"
#include "main_testclasses.h"

namespace {

ULONG gFirstHandle = 0;

// The whole test program runs inside one started system; the first object
// the process makes is recorded before any test runs.
class ObjectSystemEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Qv_Init();
    gFirstHandle = Qv_CreateObject("Root");
    Qv_DisposeObject(gFirstHandle);
  }
  void TearDown() override { Qv_CleanUp(); }
};

const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectSystemEnvironment);

std::vector<std::string> gReports;
void Capture(CONST_STRPTR title, CONST_STRPTR text) { gReports.push_back(std::string(title) + ": " + text); }

class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    qvtest::RegisterTestClasses();
    gReports.clear();
    Qv_SetDebugReportHook(Capture);
  }
  void TearDown() override {
    Qv_GetGlobalData()->Debug = 0;
    Qv_SetDebugReportHook(nullptr);
    Qv_CleanUp();
  }
};

TEST_F(HandleTest, FirstObjectOfTheProcessGetsHandle1024AndHandlesGrow) {
  // Start-up makes one object of its own (the measurement unit's broadcast
  // object); it takes the first handle.
  const ULONG startUpObject = Qv_GetMeasurementBroadcast();
  EXPECT_EQ(startUpObject ? startUpObject : gFirstHandle, 1024u);
  const ULONG a = Qv_CreateObject("Root");
  const ULONG b = Qv_CreateObject("Root");
  EXPECT_GT(a, gFirstHandle);
  EXPECT_EQ(b, a + 1);
  Qv_DisposeObject(a);
  // A disposed handle is never given again.
  const ULONG c = Qv_CreateObject("Root");
  EXPECT_EQ(c, b + 1);
  Qv_DisposeObject(b);
  Qv_DisposeObject(c);
}

TEST_F(HandleTest, TableGrowsPastItsFirstSizeAndEarlierObjectsKeepWorking) {
  const ULONG first = Qv_CreateObject("TestLeaf");
  ASSERT_NE(first, 0u);
  Qv_DoMethod(first, qvtest::kSetLeafValue, 77);
  // Root objects until a handle beyond the first 16000 slots is given.
  std::vector<ULONG> made;
  while (made.empty() || made.back() < 16000 + 10) {
    const ULONG h = Qv_CreateObject("Root");
    ASSERT_NE(h, 0u);
    made.push_back(h);
  }
  EXPECT_GE(Qv_GetGlobalData()->HandleTableSize, 24000u);
  EXPECT_EQ(Qv_DoMethod(first, qvtest::kGetLeafValue), 77u);
  EXPECT_EQ(Qv_GetObjectClassID(made.back()), Qv_RootClassID);
  Qv_DoMethod(made.back(), Qv_SetUserData, 5);
  EXPECT_EQ(Qv_DoMethod(made.back(), Qv_GetUserData), 5u);
  for (ULONG h : made) Qv_DisposeObject(h);
  Qv_DisposeObject(first);
}

TEST_F(HandleTest, InvalidHandlesYieldNothingAndAreReportedInDebugMode) {
  const ULONG live = Qv_CreateObject("Root");
  const ULONG dead = Qv_CreateObject("Root");
  Qv_DisposeObject(dead);
  Qv_GetGlobalData()->Debug = 1;

  struct Case {
    ULONG handle;
    const char *report;   // null: nothing reported
  };
  const Case cases[] = {
      {0, nullptr},
      {1, "Warning: Tried to access illegal object"},
      {2, "Warning: Tried to access illegal object"},
      {live + 1000000, "Warning: Tried to access illegal object"},
      {dead, "Warning: Tried to access freed object"},
  };
  for (const Case &c : cases) {
    gReports.clear();
    EXPECT_EQ(Qv_DoMethod(c.handle, Qv_GetObjectBox), 0u) << c.handle;
    EXPECT_EQ(Qv_GetObjectInstance(c.handle), nullptr) << c.handle;
    if (c.report) {
      ASSERT_EQ(gReports.size(), 2u) << c.handle;   // once per call
      EXPECT_EQ(gReports[0], c.report);
    } else {
      EXPECT_TRUE(gReports.empty());
    }
  }
  // Disposing an invalid handle does nothing.
  Qv_DisposeObject(dead);
  Qv_DisposeObject(0);
  EXPECT_NE(Qv_DoMethod(live, Qv_GetObjectBox), 0u);
  Qv_GetGlobalData()->Debug = 0;
  Qv_DisposeObject(live);
}

}  // namespace
