// The text and caret of an edit field: a UTF-8 buffer limited to a number
// of characters, a caret and a selection anchor (both byte offsets that
// always sit on a character boundary), and the editing steps a field
// performs on them (insert, delete, caret moves, selection).
//
// The record is plain data so that it can live inside an object instance;
// Qv_InitEditBuffer allocates the text and Qv_FreeEditBuffer releases it.
// It is used by one thread at a time (the field's window thread).
//
// The limit counts characters (code points), not bytes, so that a field of
// at most 3 characters takes 3 accented letters as well; the buffer holds
// 4 bytes per character plus 2, at least 32 bytes.
#pragma once

#include "host/exec/types.h"

struct Qv_EditBuffer {
  char *Text;          // zero-terminated UTF-8, owned
  ULONG Capacity;      // bytes of Text
  ULONG MaxChars;      // at least 1
  ULONG Length;        // bytes in use
  ULONG Caret;         // byte offset of the caret
  ULONG Anchor;        // other end of the selection; == Caret when none
  BOOL MultiLine;      // newlines are kept; otherwise they become blanks
};

// Allocates an empty text of at most maxChars characters (0 counts as 1).
// FALSE when memory fails (the record is then empty).
BOOL Qv_InitEditBuffer(Qv_EditBuffer *eb, ULONG maxChars);
void Qv_FreeEditBuffer(Qv_EditBuffer *eb);
// A new limit: the text is cut to it. FALSE (nothing changed) when memory
// fails.
BOOL Qv_SetEditMaxChars(Qv_EditBuffer *eb, ULONG maxChars);
// Replaces the whole text with at most MaxChars characters of `text` (NULL
// empties it); the caret and anchor are clamped to the new text.
void Qv_SetEditText(Qv_EditBuffer *eb, const char *text);

// Number of characters of the text.
ULONG Qv_EditCharCount(const Qv_EditBuffer *eb);
BOOL Qv_EditHasSelection(const Qv_EditBuffer *eb);
// The selection as [*start, *end) byte offsets (both the caret when none).
void Qv_EditSelection(const Qv_EditBuffer *eb, ULONG *start, ULONG *end);
// The selected text as a malloc'd string (caller frees); NULL when nothing
// is selected or memory fails.
char *Qv_EditCopySelection(const Qv_EditBuffer *eb);

// Inserts `length` bytes of UTF-8 at the caret, replacing the selection.
// Control characters are dropped (a newline is kept in multi-line texts,
// a single-line text gets a blank for it), malformed bytes are dropped,
// and only as many characters as the limit leaves room for are taken.
// TRUE when the text changed.
BOOL Qv_EditInsert(Qv_EditBuffer *eb, const char *text, ULONG length);
// Inserts one code point (see Qv_EditInsert).
BOOL Qv_EditInsertChar(Qv_EditBuffer *eb, ULONG codePoint);
// Deletes the selection, else the character before (Backspace) or after
// (Delete) the caret. TRUE when the text changed.
BOOL Qv_EditDeleteBackward(Qv_EditBuffer *eb);
BOOL Qv_EditDeleteForward(Qv_EditBuffer *eb);
BOOL Qv_EditDeleteSelection(Qv_EditBuffer *eb);

// Caret moves. With extend the anchor stays (the selection grows or
// shrinks); without it the selection is dropped. A plain left or right
// move with a selection goes to that end of the selection.
enum Qv_EditMove : ULONG {
  Qv_EditMoveLeft,
  Qv_EditMoveRight,
  Qv_EditMoveWordLeft,
  Qv_EditMoveWordRight,
  Qv_EditMoveLineStart,   // Home
  Qv_EditMoveLineEnd,     // End
  Qv_EditMoveUp,          // the line above, same character column
  Qv_EditMoveDown,
  Qv_EditMoveTextStart,
  Qv_EditMoveTextEnd,
};
void Qv_EditMoveCaret(Qv_EditBuffer *eb, Qv_EditMove move, BOOL extend);
// Puts the caret at a byte offset (moved back to a character boundary and
// clamped to the text).
void Qv_EditSetCaret(Qv_EditBuffer *eb, ULONG offset, BOOL extend);
void Qv_EditSelectAll(Qv_EditBuffer *eb);

// Line helpers over the text: the offset where the line holding `offset`
// starts, and where it ends (at its newline or the end of the text).
ULONG Qv_EditLineStart(const Qv_EditBuffer *eb, ULONG offset);
ULONG Qv_EditLineEnd(const Qv_EditBuffer *eb, ULONG offset);
// The 0-based line number of an offset.
ULONG Qv_EditLineOf(const Qv_EditBuffer *eb, ULONG offset);
// The offset of the start of line n (the last line's start when n is past it).
ULONG Qv_EditLineStartOf(const Qv_EditBuffer *eb, ULONG line);
ULONG Qv_EditLineCount(const Qv_EditBuffer *eb);
// Character boundaries next to an offset.
ULONG Qv_EditPrevChar(const Qv_EditBuffer *eb, ULONG offset);
ULONG Qv_EditNextChar(const Qv_EditBuffer *eb, ULONG offset);
