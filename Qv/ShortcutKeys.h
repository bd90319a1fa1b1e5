// Global shortcut keys: a key bound to a method call on an object, in every
// window of the program.
//
// Shortcuts are registered once and kept for the rest of the run in the
// global shortcut list of Qv_GlobalData (guarded by its global lock; the
// method of a shortcut runs after the lock is released). Every window thread
// offers a key that its window's objects did not use (result 2) to
// Qv_DoGlobalShortcutKey: with Ctrl held any key, and F1 (0x70) on its own
// when it goes down.
#pragma once

#include <array>

#include "host/exec/exec.h"
#include "host/exec/types.h"

// Key code of F1 (Windows virtual-key numbering, as every key code of the
// toolkit).
constexpr ULONG Qv_KeyF1 = 0x70;

// One shortcut: a zero-filled block with room for its words.
struct Qv_ShortcutKey {
  Node Link;
  Qv_ShortcutKey *Self;
  ULONG Target;      // the object the method goes to
  ULONG Key;         // the key code that runs it
  IPTR SecondKey;    // a second key word, kept (not read by the look-up)
  ULONG WordCount;   // n: the method id and n - 1 argument words
  IPTR Words[1];     // n words, followed by zero padding
};

// Appends a shortcut: on `key`, run words[0] with words[1..n-1] as argument
// words on `target`. The node, or null when out of memory. There is no call
// to remove a shortcut.
Qv_ShortcutKey *Qv_AddGlobalShortcutKeyA(ULONG key, IPTR secondKey, IPTR ignored, ULONG target,
                                         ULONG n, const IPTR *words);

// Qv_AddGlobalShortcutKey(key, second word, ignored word, target, n,
// method id, argument 1, ..., argument n-1).
template <class... Args>
inline Qv_ShortcutKey *Qv_AddGlobalShortcutKey(ULONG key, IPTR secondKey, IPTR ignored, ULONG target,
                                               ULONG n, ULONG methodId, Args... args) {
  std::array<IPTR, sizeof...(Args) + 1> words{static_cast<IPTR>(methodId), qv::ToWord(args)...};
  if (n > words.size()) n = static_cast<ULONG>(words.size());
  return Qv_AddGlobalShortcutKeyA(key, secondKey, ignored, target, n, words.data());
}

// The first shortcut registered for the key code runs (its method on its
// target; a disposed target makes it do nothing). 1 when a shortcut was
// found, 0 when none is registered for the key.
ULONG Qv_RunGlobalShortcutKey(ULONG keyCode);

// The window thread's rule for a key event its objects did not use: a key
// pressed with Ctrl held, or F1 going down, runs its shortcut. 1 when a
// shortcut was found and run.
ULONG Qv_DoGlobalShortcutKey(ULONG keyCode, BOOL ctrlHeld, BOOL keyDown);

// Frees every shortcut; for the end of the run (after every window thread
// has stopped).
void Qv_FreeGlobalShortcutKeys();
