// Qv_SizeChangeSet: size changes of a record and its layers, all or none.
#include "Vls/lib/record/sizechangeset.h"

#include "Vls/lib/record/image.h"

bool Qv_SizeChangeSet::Begin(Qv_Image *record, ULONG width, ULONG height) {
  const ULONG old_width = record->width, old_height = record->height;
  if (!Qv_BeginNewImageSize(record, width, height)) return false;
  begun_.push_back({record, width, height, old_width, old_height, false});
  return true;
}

// Needs a successful Begin before it, and one call per record: held is a flag, so Release takes
// back a single count.
void Qv_SizeChangeSet::HoldLast() {
  Qv_SizeChange &last = begun_.back();
  last.record->notify_hold.fetch_add(1);
  last.held = true;
}

Qv_SizeChangeOutcome Qv_SizeChangeSet::Finish(Qv_SizeChangeOutcome outcome, const BeforeEnd &before_end) {
  // A failed EndAll leaves the records it did not reach in the list for AbortAll; after full
  // success the list is empty and AbortAll does nothing.
  if (outcome == Qv_SizeChangeOutcome::Done && !EndAll(before_end)) outcome = Qv_SizeChangeOutcome::Failed;
  AbortAll();
  return outcome;
}

void Qv_SizeChangeSet::Release(Qv_SizeChange &change) {
  if (change.held) change.record->notify_hold.fetch_sub(1);
  change.held = false;
}

// The last begun ends first, so an owner ends after its layers.
bool Qv_SizeChangeSet::EndAll(const BeforeEnd &before_end) {
  while (!begun_.empty()) {
    Qv_SizeChange change = begun_.back();
    // Taken off the list before its end, so the AbortAll that follows a failure cannot abort this
    // record a second time.
    begun_.pop_back();
    Release(change);
    Qv_Image *record = change.record;
    const LONG was_x = record->pos.x, was_y = record->pos.y;
    if (before_end) before_end(change);
    if (!Qv_EndNewImageSize(record, change.width, change.height)) {
      // before_end may already have moved the placement to suit the new size, which this record
      // will not get.
      record->pos.x = was_x, record->pos.y = was_y;
      Qv_AbortNewImageSize(record);
      return false;
    }
  }
  return true;
}

void Qv_SizeChangeSet::AbortAll() {
  for (auto change = begun_.rbegin(); change != begun_.rend(); ++change) {
    Release(*change);
    Qv_AbortNewImageSize(change->record);
  }
  begun_.clear();
}
