// Modal tracking of an open pop-up (PopUp.cpp and the menu classes): shows
// the pop-up windows, follows the pointer and the keys with the pointer
// grabbed, opens sub-menus, and returns the choice. Not for other classes.
//
// Runs on the owner window's thread and returns when a choice was made,
// a click landed outside, Escape was pressed, the pointer moved onto a
// sibling opener (menu bar), or the window thread was told to stop. While
// it runs, the window thread handles nothing else (as a menu tracked by
// the system would).
#pragma once

#include <vector>

#include "host/exec/types.h"

struct Window;

namespace qv::popup {

struct TrackRequest {
  ULONG ownerWindow = 0;     // the Window object the pop-up belongs to
  struct Window *ownerHost = nullptr;
  ULONG content = 0;         // the group shown
  bool native = false;       // drawn as a menu from the content's entries
  LONG x = 0, y = 0;         // top-left, owner window coordinates
  LONG buttonX = 0, buttonY = 0, buttonW = 0, buttonH = 0;  // the opener's box
  bool flipLeft = false;     // placed right of the opener: to its left when it does not fit
  bool flipUp = false;       // below the opener: above it when it does not fit
  ULONG anchorEntry = 0;     // native: put this entry under the pointer
  bool atPointer = false;    // at the pointer: above it when it does not fit below
  bool pressHeld = false;    // opened by a press that is still held
  ULONG opener = 0;          // the PopUp that opened
  std::vector<ULONG> siblings;  // every opener of its row, itself included (menus of a menu bar)
};

struct TrackResult {
  ULONG choice = 0;          // the chosen object, 0 for none
  ULONG sibling = 0;         // the sibling opener the pointer moved onto
  bool stopped = false;      // the window thread must stop
};

TrackResult Track(const TrackRequest &request);

}  // namespace qv::popup
