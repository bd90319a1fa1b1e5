// The grid drawn over image views while Image > Show Grid is on: lines
// through the image pixels the tools snap to, drawn into each display line
// as the selection's ants are, so that they follow every zoom and scroll
// and never touch the image.
//
// A vertical line stands on image column p when p + offset x is a
// multiple of the grid width (the positions Qv_ToolWindowToImageX snaps
// to); a horizontal one likewise with the rows, the height and offset y.
// Zoomed column zx shows a line when such a column lies in the image
// columns it starts (those read by no zoomed column before it): at a zoom
// above 1:1 a line is one zoomed pixel wide, on the first zoomed column of
// its image column; below it, a line whose column is skipped is drawn on
// the zoomed column after. Lines closer than Qv_GridMinGap zoomed pixels
// are not drawn (they would hide the picture); each axis is judged alone.
//
// Line pixels are white or black in runs of two along the line ((zx + zy)
// / 2 odd: white), so they show on any picture.
#pragma once

#include "Vls/lib/display/selectionoutline.h"
#include "host/exec/types.h"

struct Qv_ImageBaseData;

constexpr LONG Qv_GridMinGap = 4;

struct Qv_GridLines {
  LONG width = 1, height = 1;      // image pixels between lines (at least 1)
  LONG offset_x = 0, offset_y = 0;
  Qv_OutlineMapping mapping{0x10000, 1};  // how the view maps zoomed pixels to image pixels
  ULONG image_height = 1;
  bool columns = false, rows = false;  // which lines are drawn
};

// The grid of the image base for a view of an image of width x height
// shown zoomedWidth x zoomedHeight; false (nothing to draw) when the grid
// is off or neither axis has lines far enough apart.
bool Qv_ShownGrid(const Qv_ImageBaseData *base, ULONG width, ULONG height, ULONG zoomedWidth, ULONG zoomedHeight,
                  Qv_GridLines *grid);

// Whether zoomed column zx (row zy) carries a line of the grid.
bool Qv_GridColumnAt(const Qv_GridLines &grid, LONG zx);
bool Qv_GridRowAt(const Qv_GridLines &grid, LONG zy);

// Draws the grid's pixels of zoomed row zy, zoomed columns zx1 ... zx2 into
// a display line (3 bytes a pixel; the line starts at zx1).
void Qv__RenderGridLine(const Qv_GridLines &grid, UBYTE *line, LONG zx1, LONG zx2, LONG zy);
