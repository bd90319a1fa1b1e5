// Histogram: a bar chart of a table of counts (see Histogram.h).
#include "Vls/Qv/Histogram.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Space.h"
#include "Vls/Qv/appclasses.h"
#include "host/graphics/rastport.h"

namespace {

// Keeps a lazily made array of counts and paints it as a bar chart inside a framed box. The
// dispatcher stores the range and level settings, hands out or edits the array, and sends a draw
// request to Draw. Draw measures the box less its frame, then has Qv__HistogramBars turn counts
// into column heights against the scale from Qv__HistogramScale. A caller requests the table
// first, fills it, then asks for a draw, since neither the entry methods nor Draw make one.
constexpr LONG kFrameStyle = 2;
constexpr LONG kMinWidth = 64, kMinHeight = 32;

// Header must stay the first member, because HistogramOf casts the object pointer straight to this
// type.
struct Qv_HistogramObject {
  Qv_Object Header;  // Header.SuperHandle: the outer vertical group (the drawing area)
  // First and last value fix the bin count when the table is made; the two levels are stored and
  // returned without touching the drawing.
  LONG FirstValue, MinLevel, LastValue, MaxLevel;
  ULONG *Table;      // made on the first request
  ULONG Bins;        // its entries
};

using HistogramAttributes = qv::Attributes<Qv_HistogramMethods>;

Qv_HistogramObject *HistogramOf(Qv_Object *obj) { return reinterpret_cast<Qv_HistogramObject *>(obj); }

// The bins run from the first to the last value; a reversed or too wide
// range makes no table.
ULONG *Table(Qv_HistogramObject *self) {
  if (self->Table) return self->Table;
  // Computed in 64 bits so extreme ranges cannot overflow: 0 to 255 gives 256 bins, while 10 to 5
  // gives -4 and is refused.
  const int64_t bins = int64_t(self->LastValue) - self->FirstValue + 1;
  if (bins < 1 || bins > Qv_HistogramMaxBins) return nullptr;
  self->Table = static_cast<ULONG *>(std::calloc(size_t(bins), sizeof(ULONG)));
  // Bins is set only after the allocation succeeds, so a failed request leaves no table and the
  // next one tries again.
  if (self->Table) self->Bins = ULONG(bins);
  return self->Table;
}

bool InTable(const Qv_HistogramObject *self, IPTR index) { return self->Table && index < self->Bins; }

// Without a table this still clears the box and draws the frame, leaving the inside empty.
IPTR Draw(Qv_HistogramObject *self) {
  const ULONG handle = self->Header.Handle;
  auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(handle, Qv_GetObjectBox));
  // Both early returns come before or at a failed lock; past it, control must reach the unlock at
  // the end.
  if (!box || box->Width <= 0 || box->Height <= 0) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  RastPort *rp = di->rp;
  SetAPen(rp, 0);
  RectFill(rp, WORD(box->X), WORD(box->Y), WORD(box->X + box->Width - 1), WORD(box->Y + box->Height - 1));
  Qv_DrawFrame(handle, di, box->X, box->Y, box->Width, box->Height, nullptr, 0, kFrameStyle);
  const LONG fw = LONG(di->frameWidth), fh = LONG(di->frameHeight);
  // The bottom row is inclusive. With Y 10, height 50 and frame height 2, bottom is 57 and h is
  // 46, so a full bar starts at 57 - 46 + 1 = 12, just below the frame.
  const LONG x = box->X + fw, bottom = box->Y + box->Height - 1 - fh;
  const LONG w = box->Width - 2 * fw, h = box->Height - 2 * fh;
  if (self->Table && w > 0 && h > 0) {
    const std::vector<LONG> bars = Qv__HistogramBars(self->Table, self->Bins, w, h);
    SetAPen(rp, 1);
    for (LONG column = 0; column < w; ++column) {
      // A zero bar is skipped because its top would lie one row below its bottom.
      if (bars[size_t(column)] > 0)
        RectFill(rp, WORD(x + column), WORD(bottom - bars[size_t(column)] + 1), WORD(x + column), WORD(bottom));
    }
  }
  Qv_UnlockDrawInfo(handle);
  return 0;
}

ULONG MakeGroup(struct TagItem *) {
  return Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenVGroup, Qv_SetGroupFrame, kFrameStyle,
          Qv_TokenChild, "Space", Qv_SetSpaceMinWidth, kMinWidth, Qv_SetSpaceMinHeight, kMinHeight, Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

// Table must already be null here, since Table() takes any other value for a finished table.
bool Histogram_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_HistogramObject *self = HistogramOf(obj);
  self->LastValue = self->MaxLevel = 255;
  return true;
}

void Histogram_Release(Qv_Object *obj) {
  Qv_HistogramObject *self = HistogramOf(obj);
  std::free(self->Table);
  self->Table = nullptr;
}

IPTR Qv_DoHistogramClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_HistogramObject *self = HistogramOf(obj);
  // Stands in for a null argument list; two entries suffice because Qv_SetHistogramEntry reads the
  // most, args[0] and args[1].
  static IPTR zeros[2] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetHistogramFirstValue:
      HistogramAttributes::Set<Qv_SetHistogramFirstValue>(obj, self->FirstValue, args[0], Qv_SetQuiet);
      return 0;
    case Qv_GetHistogramFirstValue: return qv::ToWord(self->FirstValue);
    case Qv_SetHistogramLastValue:
      HistogramAttributes::Set<Qv_SetHistogramLastValue>(obj, self->LastValue, args[0], Qv_SetQuiet);
      return 0;
    case Qv_GetHistogramLastValue: return qv::ToWord(self->LastValue);
    case Qv_SetHistogramMinLevel:
      HistogramAttributes::Set<Qv_SetHistogramMinLevel>(obj, self->MinLevel, args[0], Qv_SetQuiet);
      return 0;
    case Qv_GetHistogramMinLevel: return qv::ToWord(self->MinLevel);
    case Qv_SetHistogramMaxLevel:
      HistogramAttributes::Set<Qv_SetHistogramMaxLevel>(obj, self->MaxLevel, args[0], Qv_SetQuiet);
      return 0;
    case Qv_GetHistogramMaxLevel: return qv::ToWord(self->MaxLevel);
    // The object keeps ownership: the pointer stays the same until Histogram_Release frees it, and
    // callers may write counts through it.
    case Qv_GetHistogramTable: return reinterpret_cast<IPTR>(Table(self));
    case Qv_SetHistogramEntry:
      if (!InTable(self, args[0])) return qv::ToWord(LONG(-1));
      self->Table[args[0]] = ULONG(args[1]);
      return 1;
    case Qv_GetHistogramEntry:
      return InTable(self, args[0]) ? IPTR(self->Table[args[0]]) : qv::ToWord(LONG(-1));
    case Qv_DrawObject: return Draw(self);
    case Qv_HandleIDCMP: return 2;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kHistogramInfo{.Name = "Histogram",
                                       .Super = "Group",
                                       .ClassID = Qv_HistogramClassID,
                                       .InstanceSize = sizeof(Qv_HistogramObject),
                                       .Do = Qv_DoHistogramClassMethod,
                                       .Methods = Qv_HistogramMethods,
                                       .Setup = Histogram_Setup,
                                       .Release = Histogram_Release,
                                       .MakeSuper = MakeGroup};
using HistogramClass = qv::ClassOf<kHistogramInfo>;

}  // namespace

ULONG Qv__HistogramScale(const ULONG *counts, ULONG n) {
  if (!counts || n == 0) return 1;
  std::vector<ULONG> sorted(counts, counts + n);
  // Always a valid index, as n * 95 / 100 is below n: 256 bins give 243, one bin gives 0.
  const size_t at = size_t(uint64_t(n) * 95 / 100);
  // Places just the wanted element in sorted position, without a full sort; it reorders its input,
  // hence the copy.
  std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(at), sorted.end());
  return sorted[at] < 2 ? 1 : sorted[at];
}

std::vector<LONG> Qv__HistogramBars(const ULONG *counts, ULONG n, LONG width, LONG height) {
  std::vector<LONG> bars(size_t(std::max<LONG>(width, 0)), 0);
  if (!counts || n == 0 || width <= 0 || height <= 0) return bars;
  const uint64_t scale = Qv__HistogramScale(counts, n);
  for (LONG x = 0; x < width; ++x) {
    // x stays below width, so the index stays below n. With 256 bins, 128 columns show every
    // second bin (column 3 shows bin 6), and 512 columns show each bin twice.
    const ULONG count = counts[uint64_t(n) * uint64_t(x) / uint64_t(width)];
    // With scale 100 and height 40, a count of 50 gives 20 rows, and 300 gives 120, cut to 40. The
    // scale is at least 1, so the division is defined.
    bars[size_t(x)] = LONG(std::min<uint64_t>(uint64_t(height), uint64_t(count) * uint64_t(height) / scale));
  }
  return bars;
}

ULONG Qv_InitHistogramClass(Qv_GlobalData *gd) { return HistogramClass::Init(gd); }
void Qv_CleanupHistogramClass() { HistogramClass::Cleanup(); }
