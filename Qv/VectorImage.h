// VectorImage (class id 0x50000, superclass Root): one small glyph drawn
// to scale in its box: arrows of scroll bars, number fields and pop-ups,
// the check mark, radio buttons, tree expanders, first/last arrows, the
// question mark. Qv__RenderVectorImage draws a glyph anywhere;
// Qv_FillTriangle fills the arrow triangles (and the levels slider's
// handles).
//
// Qv_SetVectorImageType (stored) chooses the glyph; it does not redraw.
// Root ids answered: Qv_SetObjectWidth / Qv_SetObjectHeight (0x1012C,
// 0x10136: a fixed size), Qv_AskObjectSize (3 x 3 up to 2400 x 2400 unless
// fixed), Qv_DrawObject (the glyph in the box inset by one pixel),
// Qv_SelectObject / Qv_DeselectObject (flag only, no redraw; 0) and their
// ...At forms (only when the point is inside).
//
// Glyphs are drawn in pen 2 when selected, else in the disabled-text colour
// when disabled, else in pen 1. With aw x ah the arrow's size and x0 =
// x + (w - aw) / 2, y0 = y + (h - ah) / 2 (integer division), the arrows
// are the triangles listed beside their ids below; corners are inclusive.
#pragma once

#include "Qv/Space.h"  // the size setters a fixed-size object answers
#include "Qv/main.h"

struct Qv_DrawInfo;
struct RastPort;

constexpr ULONG Qv_VectorImageClassID = 0x50000;

// The class's methods (Qv/main_class.h).
#define QV_VECTORIMAGE_METHODS(M, A) \
  A(Qv_SetVectorImageType, 0x50032, Qv_MethodSetter, 0, Qv_FormatHex, QV_ANY)

QV_DECLARE_METHODS(QV_VECTORIMAGE_METHODS);
QV_METHOD_TABLE(Qv_VectorImageMethods, Qv_VectorImageClassID, QV_VECTORIMAGE_METHODS);

// Glyph ids.
enum : ULONG {
  Qv_VectorArrowLeft = 0x5000A,        // aw = min(w, 4), ah = min(h, 8): (x0+aw, y0) (x0, y0+ah/2) (x0+aw, y0+ah)
  Qv_VectorArrowRight = 0x50014,       // same size: (x0, y0) (x0+aw, y0+ah/2) (x0, y0+ah)
  Qv_VectorArrowUp = 0x5001E,          // aw = min(w, 8), ah = min(h, 4): (x0+aw/2, y0) (x0+aw, y0+ah) (x0, y0+ah)
  Qv_VectorArrowDown = 0x50028,        // same size: (x0, y0) (x0+aw, y0) (x0+aw/2, y0+ah)
  Qv_VectorCheckMark = 0x50032,        // two parallel polylines
  Qv_VectorBlank = 0x5003C,            // nothing
  Qv_VectorFilledBox = 0x50046,        // (x+2, y+2) to (x+w-4, y+h-4)
  Qv_VectorArrowRightSmall = 0x50050,  // right arrow, aw = min(w, 9), ah = min(h, 10)
  Qv_VectorRadioOff = 0x5005A,         // frame style 21 over the box
  Qv_VectorRadioOn = 0x50064,          // frame style 22
  Qv_VectorQuestion = 0x5006E,         // "?" centred
  Qv_VectorFrame = 0x50078,            // frame style 2 (1 when selected) inset by 2
  Qv_VectorBoxesA = 0x50082,           // two overlapping boxes in pens 1 and 2
  Qv_VectorBoxesB = 0x5008C,           // the same, pens swapped
  Qv_VectorCollapse = 0x50096,         // outlined minus; plus when selected
  Qv_VectorExpand = 0x500A0,           // outlined plus
  Qv_VectorFirst = 0x500AA,            // bar and left-pointing triangle
  Qv_VectorLast = 0x500B4,             // right-pointing triangle and bar
};

// A fixed gap n pixels across, for object-tree lists: a VectorImage without
// a glyph (the room between a check box's square and its label, around a
// menu's title).
#define QV_TOKENS_HGAP(n) \
  Qv_TokenChild, "VectorImage", Qv_SetObjectWidth, (n), Qv_SetObjectHeight, 1, Qv_TokenEnd

// Draws a glyph into (x, y, w, h) of the drawing context's rast port (the
// caller holds the drawing lock).
void Qv__RenderVectorImage(Qv_DrawInfo *drawInfo, LONG x, LONG y, LONG w, LONG h, ULONG glyph, BOOL selected,
                           BOOL disabled);

// Fills the convex polygon of `count` points (callers pass 3), outline
// included, in the rast port's foreground pen; in the complement draw mode
// every pixel of it is inverted exactly once, so filling twice restores
// what was there.
void Qv_FillTriangle(RastPort *rp, ULONG count, LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3);
void Qv_FillPolygon(RastPort *rp, const LONG *xy, ULONG count);

ULONG Qv_InitVectorImageClass(Qv_GlobalData *gd);
void Qv_CleanupVectorImageClass();
