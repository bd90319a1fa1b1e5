// Rast-port set-up, pens, the colour table and damage bookkeeping.
#include <cstring>
#include <mutex>

#include "host/graphics/rastport.h"
#include "host/graphics/rastport_internal.h"

namespace {

// The button face of a light desktop theme: the neutral grey a Linux user
// sees behind controls (0x00BBGGRR of RGB 212, 208, 200).
constexpr ULONG kButtonFace = 0x00C8D0D4;

ULONG *BuildHostColorTable() {
  // Static storage starts zeroed, so pens 4 to 255 read as black until somebody writes to the
  // table.
  static ULONG table[256];
  table[0] = kButtonFace;
  table[1] = 0x00000000;
  table[2] = 0x00FFFFFF;
  table[3] = 0x00643C3C;
  return table;
}

}  // namespace

ULONG *Qv_HostColorTable() {
  // Built once, on the first call, even when threads race for it. The pointer is writable and
  // shared, so a colour stored through it reaches every rast port whose ColorTable is NULL.
  static ULONG *table = BuildHostColorTable();
  return table;
}

void InitRastPort(RastPort *rp) {
  // The zeroed BitMap pointer makes TargetOf return an empty target, so a bitmap must be set
  // before drawing has somewhere to go.
  std::memset(rp, 0, sizeof(*rp));
  rp->DrawMode = JAM2;
}

void SetAPen(RastPort *rp, ULONG pen) { rp->FgPen = pen; }
void SetBPen(RastPort *rp, ULONG pen) { rp->BgPen = pen; }
void SetDrMd(RastPort *rp, ULONG mode) { rp->DrawMode = static_cast<UBYTE>(mode); }

void SetABPenDrMd(RastPort *rp, ULONG aPen, ULONG bPen, ULONG mode) {
  rp->FgPen = aPen;
  rp->BgPen = bPen;
  rp->DrawMode = static_cast<UBYTE>(mode);
}

ULONG GetDrMd(const RastPort *rp) { return rp->DrawMode; }

void Move(RastPort *rp, WORD x, WORD y) {
  rp->cp_x = x;
  rp->cp_y = y;
}

// No pen is reserved: the pen is the direct colour itself, from the top
// byte of each 32-bit component.
LONG ObtainBestPenA(ColorMap *, ULONG red, ULONG green, ULONG blue, const TagItem *) {
  // Full red with green 0x80000000 and no blue gives 0x020080FF.
  return static_cast<LONG>(QvPEN_Direct | (blue >> 24) << 16 | (green >> 24) << 8 | (red >> 24));
}

void ReleasePen(ColorMap *, ULONG) {}

void GetRGB32(ColorMap *, ULONG pen, ULONG, ULONG *table) {
  ULONG colour = Qv_HostColorTable()[pen & 0xFF];
  table[0] = (colour & 0xFF) << 24;
  table[1] = ((colour >> 8) & 0xFF) << 24;
  table[2] = ((colour >> 16) & 0xFF) << 24;
}

ULONG Qv_PenColor(const RastPort *rp, ULONG pen) {
  // Tested before the range check below, which would turn a direct pen into black, its value being
  // far above 255.
  if (pen & QvPEN_Direct) return pen & 0x00FFFFFF;
  const ULONG *table = rp && rp->ColorTable ? rp->ColorTable : Qv_HostColorTable();
  return pen < 256 ? table[pen] & 0x00FFFFFF : 0;
}

BOOL Qv_TakeDamage(RastPort *rp, Rectangle *damage) {
  // On FALSE the caller's rectangle is left unwritten.
  if (!rp->Damaged) return FALSE;
  *damage = rp->Damage;
  // Clearing the flag is enough: AddDamage overwrites the old rectangle instead of joining it.
  rp->Damaged = 0;
  return TRUE;
}

void Qv_FlushRastPort(RastPort *rp) {
  // The damage stays pending here; it is cleared only when Qv_TakeDamage is called.
  if (rp && rp->Damaged && rp->Flush) rp->Flush(rp);
}

namespace qv::draw {

Target TargetOf(const RastPort *rp) {
  Target t;
  const BitMap *bm = rp ? rp->BitMap : nullptr;
  if (!bm || bm->Depth != 32 || !bm->Planes[0]) return t;
  // The lock travels with the returned target and lasts as long as it does. Being recursive, it
  // lets a thread that holds Qv_LockDirectPixels still call the fill functions.
  if (bm->PixelLock) t.hold = std::unique_lock(*static_cast<std::recursive_mutex *>(bm->PixelLock));
  t.base = bm->Planes[0];
  t.modulo = bm->Modulo;
  // Rast-port coordinates are 16-bit: nothing beyond 32767 is reachable,
  // and the damage rectangle always fits its 16-bit fields.
  t.maxX = std::min<LONG>(static_cast<LONG>(bm->Width), 32768);
  t.maxY = std::min<LONG>(bm->Rows, 32768);
  if (rp->Clipped) {
    t.minX = std::max(t.minX, rp->ClipMinX);
    t.minY = std::max(t.minY, rp->ClipMinY);
    t.maxX = std::min(t.maxX, rp->ClipMaxX);
    t.maxY = std::min(t.maxY, rp->ClipMaxY);
  }
  return t;
}

void AddDamage(RastPort *rp, LONG x0, LONG y0, LONG x1, LONG y1) {
  // Exclusive ends become inclusive corners: an end of 32768 is stored as 32767, which still fits
  // a WORD. An empty box must not be passed.
  Rectangle r{static_cast<WORD>(x0), static_cast<WORD>(y0), static_cast<WORD>(x1 - 1), static_cast<WORD>(y1 - 1)};
  // The first box replaces the stale rectangle; a union would stretch the damage to old corners.
  if (!rp->Damaged) {
    rp->Damage = r;
    rp->Damaged = 1;
    return;
  }
  rp->Damage.MinX = std::min(rp->Damage.MinX, r.MinX);
  rp->Damage.MinY = std::min(rp->Damage.MinY, r.MinY);
  rp->Damage.MaxX = std::max(rp->Damage.MaxX, r.MaxX);
  rp->Damage.MaxY = std::max(rp->Damage.MaxY, r.MaxY);
}

void FillBox(RastPort *rp, LONG x0, LONG y0, LONG x1, LONG y1, ULONG pixel) {
  Target t = TargetOf(rp);
  // The box is narrowed in place, so the loop and the damage both see the clipped corners.
  if (!ClipBox(t, x0, y0, x1, y1)) return;
  for (LONG y = y0; y < y1; ++y) std::fill(t.Row(y) + x0, t.Row(y) + x1, pixel);
  AddDamage(rp, x0, y0, x1, y1);
}

void InvertBox(RastPort *rp, LONG x0, LONG y0, LONG x1, LONG y1) {
  Target t = TargetOf(rp);
  if (!ClipBox(t, x0, y0, x1, y1)) return;
  for (LONG y = y0; y < y1; ++y) {
    ULONG *row = t.Row(y);
    // The mask keeps the pad byte zero: 0x00123456 becomes 0x00EDCBA9, and a second inversion
    // restores it.
    for (LONG x = x0; x < x1; ++x) row[x] = ~row[x] & kPixelMask;
  }
  AddDamage(rp, x0, y0, x1, y1);
}

}  // namespace qv::draw
