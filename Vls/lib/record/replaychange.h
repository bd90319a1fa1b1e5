// What a layer's rebuild from its history changed (imagehistory.cpp,
// Qv__RedoUndoneLayerActions).
//
// An undone stroke is taken back by rebuilding the whole layer, yet only
// the pixels under that stroke come out different. Qv_ReplayChange keeps,
// before the rebuild, the coverage under the layer's painted spans (the
// compositor treats every pixel outside them as empty) and the words that
// colour the layer as a whole; after it, Changed() gives the box of the
// pixels that differ, so that only that box is recomposited and redrawn.
//
// It answers "everything may have changed" whenever it cannot tell: a
// record that is not a paint layer's coverage, no memory for the copy,
// pending colour or mode changes, a smear that edited the owner's pixels,
// a changed colour, mode, opacity or placement.
//
// The copy and the comparison run in row bands on the worker pool. The
// caller holds the image's lock for the rebuild, as for the rebuild itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Vls/lib/record/image.h"

class Qv_ReplayChange {
 public:
  // Keeps what the record shows before its rebuild; null keeps nothing
  // (everything may change).
  explicit Qv_ReplayChange(Qv_Image *record);
  ~Qv_ReplayChange();
  Qv_ReplayChange(const Qv_ReplayChange &) = delete;
  Qv_ReplayChange &operator=(const Qv_ReplayChange &) = delete;

  enum Answer { kNothing, kBox, kEverything };
  // After the rebuild: kBox with box = x1, y1, x2, y2 (the record's
  // columns and rows) of the pixels that differ, kNothing when none does,
  // kEverything when the change cannot be told.
  Answer Changed(LONG box[4]) const;

 private:
  static std::vector<UBYTE> LookOf(const Qv_Image *record);

  Qv_Image *record_;
  bool tellable_ = false;
  size_t element_ = 1;                 // bytes per coverage value
  std::vector<LONG> first_, last_;     // the spans before the rebuild
  std::vector<size_t> offset_;         // where each row's kept span starts in kept_
  UBYTE *kept_ = nullptr;              // the coverage under the spans
  std::unique_ptr<UBYTE[]> own_;       // its block when the shared one is in use
  bool leased_ = false;                // it is in the shared block
  std::vector<UBYTE> look_;            // the whole-layer words before
  ULONG owner_edits_ = 0;
};
