// The pixel locks of image records (pixellock.h): one two-sided lock per
// record, found by the record's address in a table made on first use.
//
// A record's lock stays in the table when the record is freed: a record
// made later at the same address takes it over, idle, so the table grows
// only with the addresses records have had, which the allocator reuses.
#include "Vls/lib/record/pixellock.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Readers and writers each share the lock with their own side only. The
// side whose turn it is goes first when both wait: a side that finds the
// other inside takes the turn, and a side that enters while the other waits
// hands it over, so neither keeps the other out for longer than its
// current holds last.
class TwoSidedLock {
 public:
  void Enter(int side) {
    std::unique_lock<std::mutex> hold(mutex_);
    const int other = 1 - side;
    if (!MayEnter(side)) {
      if (inside_[other]) turn_ = side;
      ++waiting_[side];
      ready_.wait(hold, [&] { return MayEnter(side); });
      --waiting_[side];
    }
    ++inside_[side];
    if (waiting_[other]) turn_ = other;
  }
  void Leave(int side) {
    std::lock_guard<std::mutex> hold(mutex_);
    const int other = 1 - side;
    if (--inside_[side] == 0 && (waiting_[other] || waiting_[side])) {
      if (waiting_[other]) turn_ = other;
      ready_.notify_all();
    }
  }

 private:
  bool MayEnter(int side) const {
    const int other = 1 - side;
    return inside_[other] == 0 && (waiting_[other] == 0 || turn_ == side);
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  unsigned inside_[2] = {0, 0};
  unsigned waiting_[2] = {0, 0};
  int turn_ = 0;
};

// The table of every record's lock; kept past the end of main, since a
// worker may still end a hold while the program exits.
struct LockTable {
  std::mutex mutex;
  std::unordered_map<const Qv_Image *, std::unique_ptr<TwoSidedLock>> locks;
};

LockTable &Table() {
  static LockTable *table = new LockTable;
  return *table;
}

TwoSidedLock &LockOf(const Qv_Image *image) {
  LockTable &table = Table();
  std::lock_guard<std::mutex> hold(table.mutex);
  std::unique_ptr<TwoSidedLock> &lock = table.locks[image];
  if (!lock) lock = std::make_unique<TwoSidedLock>();
  return *lock;
}

// The pixel locks the calling thread holds, with how often it took each.
struct Held {
  const Qv_Image *image;
  TwoSidedLock *lock;  // the image's, left by the outermost hold
  int side;            // of the outermost hold, the one the lock was entered on
  int depth;
};
thread_local std::vector<Held> tHeld;

Held *HeldBy(const Qv_Image *image) {
  for (Held &h : tHeld)
    if (h.image == image) return &h;
  return nullptr;
}

int SideOf(Qv_PixelAccess access) { return access == Qv_PixelAccess::Write ? 1 : 0; }

}  // namespace

bool Qv_HoldsPixels(const Qv_Image *image) { return HeldBy(image) != nullptr; }

void Qv_LockPixels(const Qv_Image *image, Qv_PixelAccess access) {
  // A hold within a hold of the same thread (a composite band whose mode
  // restores undo rows) passes: waiting there could only wait for itself.
  if (Held *h = HeldBy(image)) {
    ++h->depth;
    return;
  }
  const int side = SideOf(access);
  TwoSidedLock &lock = LockOf(image);
  lock.Enter(side);
  tHeld.push_back({image, &lock, side, 1});
}

void Qv_UnlockPixels(const Qv_Image *image) {
  Held *h = HeldBy(image);
  if (!h || --h->depth > 0) return;
  const int side = h->side;
  TwoSidedLock *lock = h->lock;
  tHeld.erase(tHeld.begin() + (h - tHeld.data()));
  lock->Leave(side);
}
