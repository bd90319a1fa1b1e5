// TextTool (class id 0x17780000, version 2, superclass RootTool): puts
// boxes of text on the current layer and edits them.
//
// New box mode: a press of the first button over the view starts a box at
// the pointer, moves size it (each side at least the font size, keeping
// its direction), the release records a TextAction (TextAction.h) on the
// layer with four points (top-left, top-right, bottom-right, bottom-left),
// makes it the layer's edited step and switches to editing. While it is
// dragged the box is the step's outline in the view's overlay.
//
// Edit mode (the layer's edited step is a TextAction: the one just made, or
// one picked in the history list): keys and timer ticks
// go to the step (typing, the caret's blinking, drawing the edits), a
// press inside its box places the caret. Round the box, within 15 window
// pixels at any zoom, its frame is dragged through the embedded
// action-point tool: a corner moves that corner, the middle of an edge
// that side alone, the rest of the band the whole box; the pointer's shape
// says which, and the position page's fields follow. A press farther out,
// Escape, or the tool being put away ends the editing (the edits are
// drawn) and a press outside starts a new box at once. The view window's timer ticks
// are asked for only while a box is edited, so an idle program uses no CPU.
//
//   id          name                      argument   result
//   0x1778000A  Qv_SetTextToolFontSize    pixels     the size new boxes get; the edited box takes it too
//   0x17780014  Qv_GetTextToolFontSize
//   0x1778001E  Qv_SetTextToolFontName    face name  (copied); the edited box takes it too
//   0x17780028  Qv_GetTextToolFontName
//   0x17780032  Qv_SetTextToolAntiAlias   1..4       as Qv_SetTextActionAntiAlias
//   0x1778003C  Qv_SetTextToolStyle       QvTextStyle_ bits
//   0x17780046  Qv_GetTextToolMode        0 new box, 1 editing
//   0x17780050  Qv_GetTextToolEdited     the TextAction being edited, or 0
//   0x1778005A  Qv_SetTextToolAlign       QvTextAlign_   as Qv_SetTextActionAlign
//   0x17780064  Qv_SetTextToolFontIndex   index      the installed family of that index (the
//                                                    options panel's font list) becomes the face
//   0x1778006E  Qv_SetTextToolMode        0 new, 1 edit  the "Tool Mode" selector's choice: New Text
//                                                    Box ends an editing; Edit Text Box with no box
//                                                    edited lets a press pick a box to edit
//
// Picking (Edit Text Box, no box edited): input goes to an embedded
// action-point tool (PositionActionTool.h) that takes only text steps; a
// press on a box selects it in the history, and the tool edits it. The
// options' second page holds that tool's fields: the edited box's left
// and top (a new box's too), typed to move it.
//
// Options panel: the "Tool Mode" selector (New Text Box, Edit Text Box,
// which follows the tool's own mode), then two pages: the text page - the
// font (every installed scalable family), the size with a pop-up of fixed
// sizes, bold and italic, the alignment and the anti-aliasing; each change
// is the tool's for new boxes and is applied to the edited box, which is
// drawn again - and the position page.
//
// RootTool ids handled: Qv_HandleToolInput, Qv_GetToolPointer (the text
// beam over the edited box, the frame's shapes round it, else the cross),
// Qv_SelectObject (back to new box mode), Qv_DeselectObject (the editing
// ends).
#pragma once

#include "Qv/main.h"

enum : ULONG {
  QvClassID_TextTool = 0x17780000,
  Qv_SetTextToolFontSize = 0x1778000A,
  Qv_GetTextToolFontSize = 0x17780014,
  Qv_SetTextToolFontName = 0x1778001E,
  Qv_GetTextToolFontName = 0x17780028,
  Qv_SetTextToolAntiAlias = 0x17780032,
  Qv_SetTextToolStyle = 0x1778003C,
  Qv_GetTextToolMode = 0x17780046,
  Qv_GetTextToolEdited = 0x17780050,
  Qv_SetTextToolAlign = 0x1778005A,
  Qv_SetTextToolFontIndex = 0x17780064,
  Qv_SetTextToolMode = 0x1778006E,
};

// Rows of the options' "Tool Mode" selector (Qv_SetTextToolMode).
enum : ULONG {
  QvTextToolMode_New = 0,
  QvTextToolMode_Edit = 1,
};
