// TextAction (class id 0x138C0000, version 2, superclass RootAction): a box
// of text drawn into a paint layer's coverage, the layer's mode giving it
// colour. The box is its four points (top-left, top-right, bottom-right,
// bottom-left); the text is UTF-8, wrapped to the box width, one font size
// per line, laid out and drawn by textlayout.h (FreeType and fontconfig).
//
// While it is edited it takes the keyboard and the pointer from the text
// tool (Qv_HandleActionInput): a click places the caret, the cursor keys
// move it, characters are inserted (Return makes a line end), backspace
// and delete remove one character (with Shift everything before or after
// the caret), Ctrl+V pastes the clipboard's text. An edit is drawn on the
// next timer tick (the layer is replayed over the text's area) or when the
// editing ends; ticks in between blink the caret, which the view paints
// over the picture with the action's outline (never into the layer).
//
//   id          name                            argument      result
//   0x138C0032  Qv_SetTextActionFontSize        pixels 1..4000 (stored)
//   0x138C003C  Qv_GetTextActionFontSize
//   0x138C0046  Qv_SetTextActionFontName        face name, at most 127 bytes (stored); null ignored
//   0x138C0050  Qv_GetTextActionFontName
//   0x138C005A  Qv_SetTextActionString          text, at most 8195 bytes, cut at a character (stored)
//   0x138C0064  Qv_GetTextActionString
//   0x138C006E  Qv_SetTextActionTrans           0..255, kept and stored, not drawn
//   0x138C0078  Qv_GetTextActionTrans
//   0x138C0082  Qv_SetTextActionAntiAlias       1 no smoothing, 2..4 smooth (stored)
//   0x138C008C  Qv_GetTextActionAntiAlias
//   0x138C0096  Qv_DrawTextCursor               toggles the caret
//   0x138C00A0  Qv_EraseTextCursor              hides the caret
//   0x138C00AA  Qv_SetTextActionStyle           QvTextStyle_ bits (stored)
//   0x138C00B4  Qv_GetTextActionStyle
//   0x138C00BE  Qv_SetTextActionFontExtra       spare word of the font key
//   0x138C00C8  Qv_GetTextActionFontExtra
//   0x138C00D2  Qv_GetTextActionBackground      always 0: edits replay the layer
//   0x138C00DC  Qv_SetTextActionAlign           QvTextAlign_ (stored)
//   0x138C00E6  Qv_GetTextActionAlign
//   0x138C00F0  Qv_GetTextActionCursor          the caret's byte index
//   0x138C00FA  Qv_SetTextActionCursor          byte index (put on a character boundary)
//   0x138C0104  Qv_GetTextActionDirty           edits not drawn yet
//
// RootAction ids handled: Qv_GetActionName ("Text"), Qv_PerformAction /
// Preview / Redo (draws; 0 without a layer), Qv_SetActionLayer (an image
// with a current layer stands for that layer), Qv_EndActionEdit (pending
// edits drawn, caret hidden), Qv_DrawActionOutline (outline and caret),
// Qv_HandleActionInput (arguments: the image's handle and the
// Qv_InputEvent; 2 when the image has no current layer, else 1),
// Qv_ComputeActionBox and Qv_SetActionBox (the box from the points).
// Undo is RootAction's: the layer is replayed without the step.
#pragma once

#include "Qv/main.h"
#include "Vls/Actions/textlayout.h"

enum : ULONG {
  QvClassID_TextAction = 0x138C0000,
  Qv_SetTextActionFontSize = 0x138C0032,
  Qv_GetTextActionFontSize = 0x138C003C,
  Qv_SetTextActionFontName = 0x138C0046,
  Qv_GetTextActionFontName = 0x138C0050,
  Qv_SetTextActionString = 0x138C005A,
  Qv_GetTextActionString = 0x138C0064,
  Qv_SetTextActionTrans = 0x138C006E,
  Qv_GetTextActionTrans = 0x138C0078,
  Qv_SetTextActionAntiAlias = 0x138C0082,
  Qv_GetTextActionAntiAlias = 0x138C008C,
  Qv_DrawTextCursor = 0x138C0096,
  Qv_EraseTextCursor = 0x138C00A0,
  Qv_SetTextActionStyle = 0x138C00AA,
  Qv_GetTextActionStyle = 0x138C00B4,
  Qv_SetTextActionFontExtra = 0x138C00BE,
  Qv_GetTextActionFontExtra = 0x138C00C8,
  Qv_GetTextActionBackground = 0x138C00D2,
  Qv_SetTextActionAlign = 0x138C00DC,
  Qv_GetTextActionAlign = 0x138C00E6,
  Qv_GetTextActionCursor = 0x138C00F0,
  Qv_SetTextActionCursor = 0x138C00FA,
  Qv_GetTextActionDirty = 0x138C0104,
};

// The text buffer's size: at most this less one bytes of text.
constexpr size_t kQvTextActionCapacity = 8196;
