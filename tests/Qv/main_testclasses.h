// Small classes for the object-system tests: a chain Leaf -> Middle -> Root,
// where Leaf and Middle each keep a value, count their calls and can run a
// hook inside a method (to block, to dispose, to fire notifications).
#pragma once

#include <atomic>
#include <functional>

#include "Qv/main.h"

namespace qvtest {

// Method ids of the test classes (class words 0x7F0 and 0x7F1).
enum : ULONG {
  kLeafClassID = 0x7F00000,
  kMiddleClassID = 0x7F10000,
  kSetLeafValue = 0x7F0000A,      // value -> 1; fires kSetLeafValue with the value
  kGetLeafValue = 0x7F00014,
  kRecordArgs = 0x7F0001E,        // words... -> 1; keeps the first 5 words
  kRunHook = 0x7F00028,           // - -> 1; runs the installed hook
  kSetMiddleValue = 0x7F1000A,
  kGetMiddleValue = 0x7F10014,
};

struct LeafObject {
  Qv_Object Header;
  LONG value;
  IPTR recorded[5];
  ULONG calls;
};

struct MiddleObject {
  Qv_Object Header;
  LONG value;
};

// Runs inside kRunHook with the object's handle.
extern std::function<void(ULONG)> gHook;
extern std::atomic<int> gDisposed;   // Leaf disposals

// Registers "TestLeaf" and "TestMiddle" (idempotent while the system runs).
void RegisterTestClasses();

}  // namespace qvtest
