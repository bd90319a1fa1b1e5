// The levels gadget hooks (levelsgadgets.h).
#include "modes/levelsgadgets.h"

#include <atomic>

namespace {

// Keeps the installed gadget calls in separate atomics, which the setter writes one by one and the
// getter gathers into a struct. Each pointer is read whole, but the table is not swapped as a
// unit: a copy taken during a change can mix old and new entries.
std::atomic<ULONG (*)(float, float, float, float)> gNewRangeSlider{nullptr};
std::atomic<void (*)(ULONG, float, float, float, float)> gSetRange{nullptr};
std::atomic<void (*)(ULONG, ULONG, const ULONG *)> gWireRange{nullptr};
std::atomic<ULONG (*)()> gNewHistogram{nullptr};
std::atomic<void (*)(ULONG, const ULONG *)> gShowCounts{nullptr};

}  // namespace

void Qv_SetLevelsGadgetHooks(const Qv_LevelsGadgetHooks *hooks) {
  gNewRangeSlider.store(hooks ? hooks->NewRangeSlider : nullptr);
  gSetRange.store(hooks ? hooks->SetRange : nullptr);
  gWireRange.store(hooks ? hooks->WireRange : nullptr);
  gNewHistogram.store(hooks ? hooks->NewHistogram : nullptr);
  gShowCounts.store(hooks ? hooks->ShowCounts : nullptr);
}

Qv_LevelsGadgetHooks Qv_GetLevelsGadgetHooks() {
  return {gNewRangeSlider.load(), gSetRange.load(), gWireRange.load(), gNewHistogram.load(), gShowCounts.load()};
}
