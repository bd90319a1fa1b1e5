// Creating, composing, calling and disposing objects.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Qv/main.h"
#include "main_testclasses.h"
#include "support/thread_sleep.h"

namespace {

using namespace qvtest;
using namespace std::chrono_literals;

// Checks the life of an object from creation to disposal: how its parts are linked and receive
// their tags, what happens with unknown tags and classes, and how disposal behaves while a method
// is still running. The fixture raises the init count and registers the test classes before each
// test, then undoes its hooks and lowers the count. Reports from the library collect in one shared
// vector. Tests that need code to run inside a method put a lambda in gHook and call kRunHook,
// which passes it the object's handle.
std::vector<std::string> gReports;
void Capture(CONST_STRPTR title, CONST_STRPTR text) { gReports.push_back(std::string(title) + "|" + text); }

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    RegisterTestClasses();
    gReports.clear();
    Qv_SetDebugReportHook(Capture);
    // The hook is a global shared between tests, and its lambdas capture test locals by reference,
    // so one left over would reach into a finished test's stack.
    gHook = nullptr;
  }
  void TearDown() override {
    gHook = nullptr;
    Qv_GetGlobalData()->Debug = 0;
    Qv_SetDebugReportHook(nullptr);
    Qv_CleanUp();
  }
};

// Waits up to two seconds for a condition.
template <class F>
bool Eventually(F condition) {
  // 400 tries of 5 ms give the two seconds; the check after the loop covers a condition that came
  // true during the last sleep.
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

TEST_F(ObjectTest, CompositionForwardsAndLinksItsParts) {
  const ULONG leaf = Qv_CreateObject("TestLeaf", kSetLeafValue, 3, kSetMiddleValue, -4, Qv_SetUserData, 9);
  ASSERT_NE(leaf, 0u);
  Qv_Object *outer = Qv_GetObjectInstance(leaf);
  // SuperHandle leads one level inward, from leaf to middle to root. Both handles are fetched now
  // because the disposed leaf can no longer be asked for them below.
  const ULONG middle = outer->SuperHandle;
  const ULONG root = Qv_GetObjectInstance(middle)->SuperHandle;
  // Tags went to each level of the chain.
  EXPECT_EQ(Qv_DoMethod(leaf, kGetLeafValue), 3u);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(leaf, kGetMiddleValue)), -4);
  EXPECT_EQ(Qv_DoMethod(leaf, Qv_GetUserData), 9u);
  // Links outward and inward.
  EXPECT_EQ(Qv_GetTopMostObject(root), leaf);
  EXPECT_EQ(Qv_GetTopMostObject(middle), leaf);
  EXPECT_EQ(Qv_GetTopMostObject(leaf), leaf);
  EXPECT_EQ(Qv_GetRootPart(leaf), root);
  EXPECT_EQ(Qv_GetObjectClassID(leaf), kLeafClassID);
  EXPECT_EQ(Qv_GetObjectClassID(root), Qv_RootClassID);
  // Each part is an object of its own class, counted while alive.
  Qv_Class *leafClass = Qv_FindClassFromName("TestLeaf");
  Qv_Class *middleClass = Qv_FindClassFromName("TestMiddle");
  EXPECT_EQ(leafClass->SuperClass, middleClass);
  // Compared relatively, so other live leaves would not upset the check.
  const ULONG liveBefore = leafClass->LiveObjects;
  Qv_DisposeObject(leaf);
  EXPECT_EQ(leafClass->LiveObjects, liveBefore - 1);
  EXPECT_EQ(Qv_GetObjectInstance(middle), nullptr);
  EXPECT_EQ(Qv_GetObjectInstance(root), nullptr);
}

TEST_F(ObjectTest, UnknownTagStillCreatesTheObjectAndEndsInRoot) {
  Qv_GetGlobalData()->Debug = 1;
  // The unknown tag stands before a known one, so reading back 5 shows that the tags after it are
  // still applied.
  const ULONG leaf = Qv_CreateObject("TestLeaf", 0x7F00999, 1, kSetLeafValue, 5);
  ASSERT_NE(leaf, 0u);
  EXPECT_EQ(Qv_DoMethod(leaf, kGetLeafValue), 5u);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_NE(gReports[0].find("Qv.library Internal Error|"), std::string::npos);
  // Class word 0x7F0 = 2032, number 0x999 = 2457.
  EXPECT_NE(gReports[0].find("Unknown Method Class 2032 Number 2457  at Root Level"), std::string::npos);
  Qv_DisposeObject(leaf);
}

TEST_F(ObjectTest, UnknownClassFailsRepeatablyWithoutRegisteringAnything) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Qv_CreateObject("NoSuchClassAnywhere"), 0u);
    EXPECT_EQ(Qv_FindClassFromName("NoSuchClassAnywhere"), nullptr);
  }
  EXPECT_EQ(Qv_NewObjectA(nullptr, nullptr), 0u);
}

TEST_F(ObjectTest, InitAndCleanUpNest) {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  // SetUp has already raised the count, so the test compares with the depth it finds instead of a
  // fixed number.
  const ULONG depth = gd->InitCount;
  EXPECT_EQ(Qv_Init(), gd);
  EXPECT_EQ(gd->InitCount, depth + 1);
  Qv_CleanUp();
  EXPECT_EQ(gd->InitCount, depth);
  EXPECT_NE(Qv_FindClassFromName("Root"), nullptr);
}

TEST_F(ObjectTest, DisposeWaitsForACallRunningOnAnotherThread) {
  const ULONG leaf = Qv_CreateObject("TestLeaf");
  std::atomic<bool> inside{false}, release{false}, callEnded{false}, disposed{false};
  gHook = [&](ULONG) {
    inside = true;
    while (!release) std::this_thread::sleep_for(1ms);
  };
  std::thread caller([&] {
    Qv_DoMethod(leaf, kRunHook);
    callEnded = true;
  });
  // The call must be inside the hook before the disposer starts; otherwise it could find no object
  // and never run the hook.
  ASSERT_TRUE(Eventually([&] { return inside.load(); }));
  std::atomic<pid_t> disposerId{0};
  std::thread disposer([&] {
    // Stored before the disposal blocks, so that the main thread can ask whether this thread
    // sleeps.
    disposerId = testsupport::ThisThreadId();
    Qv_DisposeObject(leaf);
    disposed = true;
  });
  // Once the disposal has begun, new calls from other threads find no object.
  ASSERT_TRUE(Eventually([&] { return Qv_GetObjectInstance(leaf) == nullptr; }));
  // The disposer sleeps until the call ends (a disposal that did not wait
  // would end instead).
  EXPECT_TRUE(Eventually([&] { return disposed || testsupport::Sleeps(disposerId); }));
  EXPECT_FALSE(disposed);
  // Release comes before the joins: the disposer waits for the call, and the call waits for this
  // flag.
  release = true;
  disposer.join();
  caller.join();
  EXPECT_TRUE(callEnded);
  EXPECT_TRUE(disposed);
  EXPECT_EQ(Qv_DoMethod(leaf, kGetLeafValue), 0u);
}

TEST_F(ObjectTest, AMethodMayDisposeItsOwnObject) {
  // Directly, and through Root's Qv_DisposeSelf from the innermost part.
  for (int viaRoot = 0; viaRoot < 2; ++viaRoot) {
    const ULONG leaf = Qv_CreateObject("TestLeaf");
    const ULONG root = Qv_GetRootPart(leaf);
    // The counter runs on across rounds, so each round checks for a rise of exactly one.
    const int before = gDisposed;
    gHook = [&](ULONG self) {
      if (viaRoot) {
        EXPECT_EQ(Qv_DoMethod(root, Qv_DisposeSelf), 1u);
      } else {
        Qv_DisposeObject(self);
      }
      // Gone for every later call, also on this thread.
      EXPECT_EQ(Qv_DoMethod(self, kGetLeafValue), 0u);
    };
    // The running call still returns its result although its object was disposed inside it.
    EXPECT_EQ(Qv_DoMethod(leaf, kRunHook), 1u);
    EXPECT_EQ(gDisposed, before + 1);
    EXPECT_EQ(Qv_GetObjectInstance(leaf), nullptr);
    EXPECT_EQ(Qv_GetObjectInstance(root), nullptr);
  }
}

TEST_F(ObjectTest, SearchHierarchyFindsTheAncestorByOwnOrSuperclassId) {
  // window (a Leaf) contains group (a Root) contains gadget (a Root).
  const ULONG window = Qv_CreateObject("TestLeaf");
  const ULONG group = Qv_CreateObject("Root");
  const ULONG gadget = Qv_CreateObject("Root");
  const ULONG loose = Qv_CreateObject("Root");
  // Parents are written straight into the boxes, giving the chain gadget, group, window without
  // any container method.
  Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(group, Qv_GetObjectBox))->Parent = window;
  Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(gadget, Qv_GetObjectBox))->Parent = group;
  EXPECT_EQ(Qv_GetParentObject(gadget), group);
  EXPECT_EQ(Qv_SearchHierachyForClassId(gadget, kLeafClassID), window);
  EXPECT_EQ(Qv_SearchHierachyForClassId(gadget, kMiddleClassID), window);   // a superclass part
  // The gadget is itself a Root, yet the group is found: the search begins at the parent.
  EXPECT_EQ(Qv_SearchHierachyForClassId(gadget, Qv_RootClassID), group);
  EXPECT_EQ(Qv_SearchHierachyForClassId(loose, kLeafClassID), 0u);
  for (ULONG h : {gadget, group, window, loose}) Qv_DisposeObject(h);
}

TEST_F(ObjectTest, CoordinateTestUsesTheHalfOpenBoxAndHiding) {
  const ULONG obj = Qv_CreateObject("Root");
  auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(obj, Qv_GetObjectBox));
  // The box pointer reaches the object's own box, so these writes set what the test below
  // measures: X 10 to 14 and Y 20 to 23 are inside, while 10 + 5 = 15 and 20 + 4 = 24 are just
  // outside.
  box->X = 10;
  box->Y = 20;
  box->Width = 5;
  box->Height = 4;
  EXPECT_TRUE(Qv_IsCoordOverObject(obj, 10, 20));
  EXPECT_TRUE(Qv_IsCoordOverObject(obj, 14, 23));
  EXPECT_FALSE(Qv_IsCoordOverObject(obj, 15, 20));
  EXPECT_FALSE(Qv_IsCoordOverObject(obj, 10, 24));
  Qv_DoMethod(obj, Qv_HideObject);
  EXPECT_FALSE(Qv_IsCoordOverObject(obj, 10, 20));
  EXPECT_FALSE(Qv_IsCoordOverObject(0, 10, 20));
  Qv_DisposeObject(obj);
}

}  // namespace
