// Helpers of the tool tests: the action fixture with the tool classes, a
// root image that counts the current-tool notifications, and the tool-options
// container.
#pragma once

#include <gtest/gtest.h>

#include "Actions/action_testutil.h"
#include "Vls/Tools/RootTool.h"

namespace tooltest {

class ToolFixture : public actiontest::ActionFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes an object and keeps it for disposal at the end (tools first).
  ULONG Keep(ULONG object);
  // The tools the root image announced as current, in order.
  std::vector<IPTR> announced;
  ULONG container = 0;
  std::vector<ULONG> kept;
};

}  // namespace tooltest
