// Text (class id 0x40000, superclass Root): the toolkit's label.
//
// Shows its Root label (Qv_SetLabel; the text is kept by pointer, not
// copied): one line, several lines separated by '\n', a word-wrapped
// paragraph (text mode 4), a number formatted through the label as printf
// format (Qv_SetTextNumber; an empty label means "%ld"), or the first line
// turned on its side (Qv_SetTextRotation 270). It never consumes input.
//
// Root ids answered: Qv_SetLabel (forgets the measured width),
// Qv_AskObjectSize, Qv_DrawObject, Qv_SelectObject / Qv_DeselectObject
// (the handle, 0 when nothing changed) and their ...At forms (x, y: only
// when the point is inside).
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_TextClassID = 0x40000;

// The class's methods (Qv/main_class.h): name, id, access, paired id,
// value format, range.
//   Qv_SetTextNumber   shows the number through the label as format
//   Qv_SetTextMode     Qv_Text* bits (stored)
//   Qv_SetTextRotation degrees, a multiple of 90 (rounded down)
// Setters answer the value now held.
#define QV_TEXT_METHODS(M, A)                                                                      \
  A(Qv_SetTextNumber, 0x4000A, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetTextNumber, Qv_FormatLong, \
    QV_ANY)                                                                                        \
  A(Qv_GetTextNumber, 0x40014, Qv_MethodGetter, Qv_SetTextNumber, Qv_FormatLong, QV_ANY)            \
  A(Qv_SetTextMode, 0x4001E, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetTextMode, Qv_FormatLong, 0,  \
    31)                                                                                            \
  A(Qv_GetTextMode, 0x40028, Qv_MethodStoredGetter, Qv_SetTextMode, Qv_FormatLong, QV_ANY)          \
  A(Qv_SetTextRotation, 0x40032, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetTextRotation,            \
    Qv_FormatLong, 0, 270)                                                                         \
  A(Qv_GetTextRotation, 0x4003C, Qv_MethodGetter, Qv_SetTextRotation, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_TEXT_METHODS);
QV_METHOD_TABLE(Qv_TextMethods, Qv_TextClassID, QV_TEXT_METHODS);

// Text modes (Qv_SetTextMode).
enum : ULONG {
  Qv_TextOpaque = 1,       // erase the background; a selected Text is filled
  Qv_TextMenuEntry = 2,    // used by menu entries; no effect here
  Qv_TextWrapped = 4,      // word-wrapped paragraph
  Qv_TextLeft = 8,         // one line, left-aligned (otherwise centred)
  Qv_TextRight = 16,       // one line, right-aligned
};

// The widest text a Text or a field asks for, and the tallest.
constexpr LONG Qv_TextMaxSize = 1280;

ULONG Qv_InitTextClass(Qv_GlobalData *gd);
void Qv_CleanupTextClass();

// Shared by the text-showing classes.
struct Qv_DrawInfo;
struct RastPort;
// Height of one text line in the drawing context's font: its fontHeight,
// else the rast port's text height, else the default font's; 0 without one.
LONG Qv_TextLineHeight(const Qv_DrawInfo *drawInfo);
// Narrows the rast port's clip rectangle to [x, x + width) x [y, y +
// height) within what it was; the saved state is put back by the
// restorer's destructor.
class Qv_ClipNarrower {
 public:
  Qv_ClipNarrower(RastPort *rp, LONG x, LONG y, LONG width, LONG height);
  ~Qv_ClipNarrower();
  Qv_ClipNarrower(const Qv_ClipNarrower &) = delete;
  Qv_ClipNarrower &operator=(const Qv_ClipNarrower &) = delete;

 private:
  RastPort *rp_;
  LONG minX_, minY_, maxX_, maxY_;
  UBYTE clipped_;
};
