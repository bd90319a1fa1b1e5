// Telling what a layer's rebuild changed (replaychange.h).
#include "Vls/lib/record/replaychange.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "Vls/lib/record/imageids.h"
#include "host/exec/workers.h"

namespace {

constexpr ULONG kBandRows = 32;

// A row's span, or none (first past last, as the empty span is written).
struct Span {
  LONG first, last;
  bool empty() const { return first > last; }
};

// A fresh row's span, (width - 1, 0), is empty as any other with first
// past last (for a width of one it is the one column, as the compositor
// reads it too).
Span SpanOf(const LONG *first, const LONG *last, LONG width, ULONG row) {
  const LONG f = first[row], l = last[row];
  if (f > l) return {1, 0};
  return {std::max<LONG>(f, 0), std::min<LONG>(l, width - 1)};
}

const UBYTE *RowBytes(const Qv_Image *record, ULONG row) {
  return record->depth == 32 ? reinterpret_cast<const UBYTE *>(record->fdata_single[row]) : record->data_single[row];
}

constexpr size_t kBlock = 256;

// The first and last of the n bytes where same(at, count) (bytes at ...
// at + count - 1 alike; count a block or one) is false; false when it
// never is. Whole blocks find the way fast over the alike stretches.
template <class Same>
bool Outermost(size_t n, Same same, size_t *first, size_t *last) {
  size_t lo = 0;
  while (lo + kBlock <= n && same(lo, kBlock)) lo += kBlock;
  while (lo < n && same(lo, 1)) ++lo;
  if (lo == n) return false;
  size_t hi = n;
  while (hi - lo >= kBlock && same(hi - kBlock, kBlock)) hi -= kBlock;
  while (same(hi - 1, 1)) --hi;
  *first = lo, *last = hi - 1;
  return true;
}

// The first and last byte index in [0, n) where a and b differ.
bool DifferingBytes(const UBYTE *a, const UBYTE *b, size_t n, size_t *first, size_t *last) {
  return Outermost(n, [a, b](size_t at, size_t count) { return std::memcmp(a + at, b + at, count) == 0; }, first, last);
}

// The same of a against nothing (all zero).
bool NonZeroBytes(const UBYTE *a, size_t n, size_t *first, size_t *last) {
  static const UBYTE kZero[kBlock] = {};
  return Outermost(n, [a](size_t at, size_t count) { return std::memcmp(a + at, kZero, count) == 0; }, first, last);
}

// The block the coverage is kept in, kept from one undo to the next: the
// fresh pages of a new block cost a fault each, more than the copy itself.
// It only grows, to the painted part of the largest layer undone.
struct SharedBlock {
  std::atomic<bool> busy{false};
  std::unique_ptr<UBYTE[]> bytes;
  size_t size = 0;
};

SharedBlock &TheBlock() {
  static SharedBlock block;
  return block;
}

// A growing box of changed pixels.
struct Box {
  LONG x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool empty() const { return x1 > x2; }
  void Add(LONG xa, LONG xb, LONG y) {
    if (empty()) {
      *this = {xa, y, xb, y};
      return;
    }
    x1 = std::min(x1, xa), x2 = std::max(x2, xb), y1 = std::min(y1, y), y2 = std::max(y2, y);
  }
  void Add(const Box &other) {
    if (other.empty()) return;
    Add(other.x1, other.x2, other.y1);
    Add(other.x1, other.x2, other.y2);
  }
};

}  // namespace

std::vector<UBYTE> Qv_ReplayChange::LookOf(const Qv_Image *r) {
  std::vector<UBYTE> out;
  auto put = [&out](const void *p, size_t n) {
    const auto *b = static_cast<const UBYTE *>(p);
    out.insert(out.end(), b, b + n);
  };
  put(r->colour, sizeof r->colour);
  put(r->pending_colour, sizeof r->pending_colour);
  put(r->fcolour, sizeof r->fcolour);
  put(r->pending_fcolour, sizeof r->pending_fcolour);
  put(r->mode_name, sizeof r->mode_name);
  put(r->pending_mode_name, sizeof r->pending_mode_name);
  put(&r->mode, sizeof r->mode);
  put(&r->pending_mode, sizeof r->pending_mode);
  put(&r->pos, sizeof r->pos);
  put(&r->visible, sizeof r->visible);
  put(r->opacity, sizeof r->opacity);
  put(&r->texture_image, sizeof r->texture_image);
  put(&r->alpha_image, sizeof r->alpha_image);
  put(&r->secondary_image, sizeof r->secondary_image);
  return out;
}

Qv_ReplayChange::Qv_ReplayChange(Qv_Image *record) : record_(record) {
  const Qv_Image *owner = record ? record->owner : nullptr;
  if (!record || !owner || record->kind != QvImageKind_PaintLayer || !record->span_first || !record->span_last)
    return;
  if (record->depth == 32 ? !record->fdata_single : (record->depth != 8 || !record->data_single)) return;
  // Pending colour or mode changes are brought in by the rebuild's clear
  // (the owner's refix of its paint layer): then more than pixels change.
  auto pending = [](const Qv_Image *layer) { return layer && layer->needs_fixing; };
  if (pending(record) || pending(owner) || pending(owner->paint_layer) || pending(owner->current_layer) ||
      owner->restore_pending)
    return;
  element_ = record->depth == 32 ? sizeof(float) : 1;
  const ULONG height = record->height;
  const LONG width = LONG(record->width);
  try {
    first_.assign(record->span_first, record->span_first + height);
    last_.assign(record->span_last, record->span_last + height);
    offset_.resize(size_t(height) + 1);
    size_t at = 0;
    for (ULONG y = 0; y < height; ++y) {
      offset_[y] = at;
      const Span s = SpanOf(first_.data(), last_.data(), width, y);
      if (!s.empty()) at += size_t(s.last - s.first + 1) * element_;
    }
    offset_[height] = at;
    look_ = LookOf(record);
    // Not cleared: every byte is copied in below. A second undo meanwhile
    // (another image's) has a block of its own.
    SharedBlock &block = TheBlock();
    if (!block.busy.exchange(true)) {
      leased_ = true;
      if (block.size < at) {
        block.bytes.reset();
        block.size = 0;
        block.bytes.reset(new UBYTE[at]);
        block.size = at;
      }
      kept_ = block.bytes.get();
    } else {
      own_.reset(new UBYTE[std::max<size_t>(at, 1)]);
      kept_ = own_.get();
    }
  } catch (const std::bad_alloc &) {
    return;
  }
  auto copy = [&](ULONG band, ULONG) {
    const ULONG end = std::min(height, (band + 1) * kBandRows);
    for (ULONG y = band * kBandRows; y < end; ++y) {
      const Span s = SpanOf(first_.data(), last_.data(), width, y);
      if (s.empty()) continue;
      std::memcpy(kept_ + offset_[y], RowBytes(record, y) + size_t(s.first) * element_, offset_[y + 1] - offset_[y]);
    }
  };
  Qv_RunBandsWith((height + kBandRows - 1) / kBandRows, copy);
  owner_edits_ = owner->direct_edit;
  tellable_ = true;
}

Qv_ReplayChange::~Qv_ReplayChange() {
  if (leased_) TheBlock().busy.store(false);
}

Qv_ReplayChange::Answer Qv_ReplayChange::Changed(LONG out[4]) const {
  const Qv_Image *record = record_;
  if (!tellable_ || record->owner->direct_edit != owner_edits_ || record->needs_fixing || LookOf(record) != look_)
    return kEverything;
  const ULONG height = record->height;
  const LONG width = LONG(record->width);
  const size_t e = element_;
  std::mutex hold;
  Box changed;
  // Per row, each column as the compositor reads it: under its span the
  // bytes, outside it nothing. Under both spans the kept bytes are compared
  // with the new ones; under one span alone, its bytes with nothing.
  auto compare = [&](ULONG band, ULONG) {
    Box mine;
    const ULONG end = std::min(height, (band + 1) * kBandRows);
    for (ULONG y = band * kBandRows; y < end; ++y) {
      const Span was = SpanOf(first_.data(), last_.data(), width, y);
      const Span now = SpanOf(record->span_first, record->span_last, width, y);
      const UBYTE *kept = was.empty() ? nullptr : kept_ + offset_[y];
      const UBYTE *row = RowBytes(record, y);
      auto old_at = [&](LONG x) { return kept + size_t(x - was.first) * e; };
      auto new_at = [&](LONG x) { return row + size_t(x) * e; };
      size_t f, l;
      auto add = [&](LONG from) { mine.Add(from + LONG(f / e), from + LONG(l / e), LONG(y)); };
      // The columns [a, b] of the old or the new span outside the other.
      auto against_nothing = [&](LONG a, LONG b, bool old) {
        if (a <= b && NonZeroBytes(old ? old_at(a) : new_at(a), size_t(b - a + 1) * e, &f, &l)) add(a);
      };
      // The columns under both spans (none where either is empty: {1, 0}
      // puts both_first above 0 and both_last below 1).
      const LONG both_first = std::max(was.first, now.first), both_last = std::min(was.last, now.last);
      if (both_first <= both_last &&
          DifferingBytes(old_at(both_first), new_at(both_first), size_t(both_last - both_first + 1) * e, &f, &l))
        add(both_first);
      // A span's columns left and right of those; where the other span is
      // empty or apart from it, the two pieces make the whole span.
      auto outside = [&](const Span &s, bool old) {
        if (s.empty()) return;
        against_nothing(s.first, std::min(s.last, both_first - 1), old);
        against_nothing(std::max(s.first, both_last + 1), s.last, old);
      };
      outside(was, true);
      outside(now, false);
    }
    std::lock_guard<std::mutex> locked(hold);
    changed.Add(mine);
  };
  Qv_RunBandsWith((height + kBandRows - 1) / kBandRows, compare);
  if (changed.empty()) return kNothing;
  out[0] = changed.x1, out[1] = changed.y1, out[2] = changed.x2, out[3] = changed.y2;
  return kBox;
}
