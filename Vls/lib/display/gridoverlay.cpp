// The grid over image views (see gridoverlay.h).
#include "Vls/lib/display/gridoverlay.h"

#include <algorithm>
#include <cstring>

#include "Vls/lib/record/imagebase.h"

namespace {

// Works out where grid lines fall on a zoomed view and paints them into one display row at a time.
// Qv_ShownGrid fills a Qv_GridLines first, and the column and row tests and the painter then work
// from it. Each test maps a zoomed position and the one before it to image positions and looks for
// a line between them.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The image column a zoomed column reads (-1 before the first).
int64_t Column(const Qv_GridLines &g, LONG zx) {
  return zx < 0 ? -1 : int64_t((uint64_t(ULONG(zx)) * g.mapping.step) >> 16);
}
int64_t Row(const Qv_GridLines &g, LONG zy) {
  return zy < 0 ? -1 : int64_t(zy) * g.image_height / std::max<ULONG>(g.mapping.zoomed_height, 1);
}

// Whether a line position (p + offset a multiple of spacing) lies in
// (before, at].
bool LineIn(int64_t before, int64_t at, LONG spacing, LONG offset) {
  // The floored quotients differ once a multiple is crossed: spacing 8, offset 0, before 7 and at
  // 9 give 0 and 1. Before the first column, -1 floors to -1, so position 0 gets its line.
  return at > before && FloorDiv(at + offset, spacing) != FloorDiv(before + offset, spacing);
}

}  // namespace

bool Qv_ShownGrid(const Qv_ImageBaseData *base, ULONG width, ULONG height, ULONG zoomedWidth, ULONG zoomedHeight,
                  Qv_GridLines *grid) {
  if (!base || !base->ShowGrid || !width || !height || !zoomedWidth || !zoomedHeight) return false;
  Qv_GridLines g;
  g.width = LONG(std::max<ULONG>(base->GridWidth, 1));
  g.height = LONG(std::max<ULONG>(base->GridHeight, 1));
  g.offset_x = base->GridOffsetX;
  g.offset_y = base->GridOffsetY;
  g.mapping = Qv_OutlineMappingFor(width, height, zoomedWidth, zoomedHeight);
  g.image_height = height;
  // Cross-multiplied so that no division rounds: spacing 8 with 1000 columns shown as 500 gives
  // 4000 >= 4000, just far enough apart.
  g.columns = int64_t(g.width) * zoomedWidth >= int64_t(Qv_GridMinGap) * width;
  g.rows = int64_t(g.height) * zoomedHeight >= int64_t(Qv_GridMinGap) * height;
  *grid = g;
  return g.columns || g.rows;
}

bool Qv_GridColumnAt(const Qv_GridLines &grid, LONG zx) {
  return grid.columns && LineIn(Column(grid, zx - 1), Column(grid, zx), grid.width, grid.offset_x);
}

bool Qv_GridRowAt(const Qv_GridLines &grid, LONG zy) {
  return grid.rows && LineIn(Row(grid, zy - 1), Row(grid, zy), grid.height, grid.offset_y);
}

void Qv__RenderGridLine(const Qv_GridLines &grid, UBYTE *line, LONG zx1, LONG zx2, LONG zy) {
  if (!line) return;
  // Tested once for the row; when it holds, the column test is skipped.
  const bool across = Qv_GridRowAt(grid, zy);
  for (LONG zx = zx1; zx <= zx2; ++zx) {
    if (!across && !Qv_GridColumnAt(grid, zx)) continue;
    std::memset(line + 3 * size_t(zx - zx1), ((ULONG(zx) + ULONG(zy)) >> 1) & 1 ? 255 : 0, 3);
  }
}
