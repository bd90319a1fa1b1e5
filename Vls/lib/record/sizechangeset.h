// Size changes of a record and its layers that end all together or not at
// all. A whole-picture operation (a scale, a turn) begins a size change of
// each record it changes (Qv_BeginNewImageSize, the record before its
// layers), fills its new planes, and holds its notifications while its
// layers change; then every record ends, or, on a stop or a failure
// anywhere, every record is put back as it was and the newest step of its
// history withdrawn (Qv_AbortNewImageSize).
//
// Locks: each begun record's exclusive lock is held from its Begin until
// its end or abort, an owner's before its layers'. The records end in the
// reverse order, the layers before their owner, whose notifications stay
// held until its own end.
#pragma once

#include <functional>
#include <vector>

#include "host/exec/types.h"

struct Qv_Image;

// How a size change over a record and its layers ended. A stop the user
// asked for is no failure to tell about: the picture is left as it was.
enum class Qv_SizeChangeOutcome { Done, Stopped, Failed };

// One record's size change under way.
struct Qv_SizeChange {
  Qv_Image *record;
  ULONG width, height;          // the new size
  ULONG old_width, old_height;  // the size when the change began
  bool held;                    // its notifications held while its layers change
};

class Qv_SizeChangeSet {
 public:
  // Run on each record just before its end (e.g. to move its placement
  // with its size); when that end fails, the record's placement offset is
  // put back as it was before the step.
  using BeforeEnd = std::function<void(const Qv_SizeChange &)>;

  Qv_SizeChangeSet() = default;
  Qv_SizeChangeSet(const Qv_SizeChangeSet &) = delete;
  Qv_SizeChangeSet &operator=(const Qv_SizeChangeSet &) = delete;
  ~Qv_SizeChangeSet() { AbortAll(); }

  // Begins the record's size change and lists it; false (nothing listed)
  // when it cannot begin.
  bool Begin(Qv_Image *record, ULONG width, ULONG height);

  // The record begun last has its new planes filled: its notifications are
  // held until it ends, while its layers change.
  void HoldLast();

  // Ends every listed change when `outcome` is Done, else none; whatever is
  // not ended is aborted. Done only when every record ended; Failed when
  // an end failed (the records not ended yet keep their old size).
  Qv_SizeChangeOutcome Finish(Qv_SizeChangeOutcome outcome, const BeforeEnd &before_end = nullptr);

 private:
  bool EndAll(const BeforeEnd &before_end);
  void AbortAll();
  static void Release(Qv_SizeChange &change);

  std::vector<Qv_SizeChange> begun_;
};
