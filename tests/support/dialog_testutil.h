// What tests that answer the toolkit's dialogs share: the window a dialog
// opened (the one that took the keys), and the rows of a file requester's
// list.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "host/exec/types.h"

struct Window;
struct Qv_FileEntryList;

namespace dialogtest {

// Waits for a window other than `before` to become the active one and
// returns it; null when `stop` (if given) is set first or after timeoutMs.
Window *NewActiveWindow(Window *before, const std::atomic<bool> *stop = nullptr, int timeoutMs = 3000);

// The object system on the headless window system with one open Screen,
// for tests that open dialogs.
class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ULONG screen = 0;
};

// The rows of the file list inside a file requester (or any object tree
// holding one); null when there is none.
Qv_FileEntryList *FileRowsOf(ULONG requester);

}  // namespace dialogtest
