// A test's own class removed after the object system has stopped, as a
// fixture's tear-down after the clean-up removes it.
#include <gtest/gtest.h>

#include "Actions/action_testutil.h"
#include "Qv/main.h"

namespace {

// Removing it makes no global lock again: one made then would be dropped
// unfreed by the next start, a leak that only a later test of the same
// process shows (each CTest run holds a single test, so none showed it).
TEST(ClassAfterCleanUp, RemovingItMakesNoGlobalLockAgain) {
  Qv_Init();
  ASSERT_EQ(actiontest::RegisterRecordingMedia(), 1u);
  Qv_CleanUp();
  ASSERT_EQ(Qv_GetGlobalData()->InitCount, 0u) << "the system has stopped";
  ASSERT_EQ(Qv_GetGlobalData()->Lock.ss_Lock.load(), nullptr) << "the clean-up freed the lock";
  actiontest::UnregisterRecordingMedia();
  EXPECT_EQ(Qv_GetGlobalData()->Lock.ss_Lock.load(), nullptr);
  // The next start takes it as a new class.
  Qv_Init();
  EXPECT_EQ(actiontest::RegisterRecordingMedia(), 1u);
  EXPECT_NE(Qv_FindClassFromName("RecordingMedia"), nullptr);
  actiontest::UnregisterRecordingMedia();
  Qv_CleanUp();
}

}  // namespace
