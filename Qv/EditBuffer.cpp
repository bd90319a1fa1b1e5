// Text and caret of an edit field (see EditBuffer.h).
#include "Qv/EditBuffer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps the UTF-8 text of an edit field together with a caret and an anchor, all addressed by byte
// offset. Text from outside passes through Filter, which drops what the field may not hold and
// stops at the character limit. Removals go through RemoveRange, which closes the gap and
// collapses the selection, so an insertion is a removal followed by opening a new gap. Caret moves
// compute a target offset from the character, word and line helpers and hand it to
// Qv_EditSetCaret. The buffer must be set up with Qv_InitEditBuffer first, and its text stays
// zero-terminated between calls.
constexpr ULONG kMinCapacity = 32;
constexpr ULONG kBytesPerChar = 4;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Three characters want 3 x 4 + 2 = 14 bytes and get the minimum of 32; ten want 42 and get 42.
ULONG CapacityFor(ULONG maxChars) {
  const unsigned long long wanted = static_cast<unsigned long long>(maxChars) * kBytesPerChar + 2;
  return static_cast<ULONG>(std::max<unsigned long long>(wanted, kMinCapacity));
}

// Length of the well-formed UTF-8 sequence at text[i] (1 to 4), 0 when the
// bytes there are malformed or cut off.
ULONG SequenceLength(const char *text, ULONG i, ULONG length) {
  const auto c = static_cast<unsigned char>(text[i]);
  ULONG n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // Lead bytes 0xC0 and 0xC1 could only encode ASCII in two bytes, so they count as malformed.
  if (n == 0 || (n == 2 && c < 0xC2) || i + n > length) return 0;
  for (ULONG k = 1; k < n; ++k) {
    if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
  }
  return n;
}

ULONG CountChars(const char *text, ULONG from, ULONG to) {
  ULONG count = 0;
  // Each character has exactly one byte that is no continuation byte, so counting those counts
  // characters. Both ends must lie on character boundaries.
  for (ULONG i = from; i < to; ++i) count += !IsContinuation(static_cast<unsigned char>(text[i]));
  return count;
}

// Copies what `text` may give into `out`: well-formed characters, no
// control characters (a newline kept or made a blank), at most `room`
// characters. Returns the bytes written (out must hold room x 4 bytes).
ULONG Filter(const char *text, ULONG length, bool multiLine, ULONG room, char *out) {
  // No terminator is written: callers either pass a zeroed buffer or use the returned byte count.
  ULONG written = 0, taken = 0;
  for (ULONG i = 0; i < length && taken < room;) {
    ULONG n = SequenceLength(text, i, length);
    if (n == 0) {
      // Only one byte is skipped, so a good character right after a broken one is still found.
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (n == 1 && (c < 0x20 || c == 0x7F)) {
      if (c == '\n' || c == '\t') {
        out[written++] = (c == '\n' && multiLine) ? '\n' : ' ';
        // The carriage return of a CR LF pair falls through unwritten and the newline after it is
        // taken on the next turn, so the pair yields one line end and uses up one character of
        // room.
        ++taken;
      } else if (c == '\r' && !(i + 1 < length && text[i + 1] == '\n')) {
        out[written++] = multiLine ? '\n' : ' ';  // a lone carriage return ends a line too
        ++taken;
      }
      ++i;
      continue;
    }
    std::memcpy(out + written, text + i, n);
    written += n;
    ++taken;
    i += n;
  }
  return written;
}

void ClampPositions(Qv_EditBuffer *eb) {
  // An offset that was valid in the old text may lie past the end of the new one or inside one of
  // its characters. Clamping comes first, so that the steps back to a boundary read within the
  // text; at Length they meet the terminator and stop.
  eb->Caret = std::min(eb->Caret, eb->Length);
  eb->Anchor = std::min(eb->Anchor, eb->Length);
  while (eb->Caret > 0 && IsContinuation(static_cast<unsigned char>(eb->Text[eb->Caret]))) --eb->Caret;
  while (eb->Anchor > 0 && IsContinuation(static_cast<unsigned char>(eb->Text[eb->Anchor]))) --eb->Anchor;
}

void RemoveRange(Qv_EditBuffer *eb, ULONG start, ULONG end) {
  // The extra byte carries the terminator along. With start equal to end the text stays as it is
  // and only the caret and anchor are set.
  std::memmove(eb->Text + start, eb->Text + end, eb->Length - end + 1);
  eb->Length -= end - start;
  eb->Caret = eb->Anchor = start;
}

// Bytes from 0x80 up count as word characters, so a word move cannot stop inside a multi-byte
// character and an accented letter does not split a word.
bool IsWordChar(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

// Skips separators first, then the word before them: in "ab, cd" offset 4 leads to 0.
ULONG WordLeft(const Qv_EditBuffer *eb, ULONG at) {
  while (at > 0 && !IsWordChar(static_cast<unsigned char>(eb->Text[at - 1]))) --at;
  while (at > 0 && IsWordChar(static_cast<unsigned char>(eb->Text[at - 1]))) --at;
  return at;
}

// Skips the rest of the word first, then the separators, and so lands on the next word's start: in
// "ab, cd" offset 0 leads to 4.
ULONG WordRight(const Qv_EditBuffer *eb, ULONG at) {
  while (at < eb->Length && IsWordChar(static_cast<unsigned char>(eb->Text[at]))) ++at;
  while (at < eb->Length && !IsWordChar(static_cast<unsigned char>(eb->Text[at]))) ++at;
  return at;
}

// The offset in the line starting at lineStart that is `column` characters
// in, or its end.
ULONG ColumnOffset(const Qv_EditBuffer *eb, ULONG lineStart, ULONG column) {
  const ULONG end = Qv_EditLineEnd(eb, lineStart);
  ULONG at = lineStart;
  for (ULONG c = 0; c < column && at < end; ++c) at = Qv_EditNextChar(eb, at);
  return at;
}

}  // namespace

// Overwrites the record without freeing a text it may hold, so it is meant for a new or freed
// record.
BOOL Qv_InitEditBuffer(Qv_EditBuffer *eb, ULONG maxChars) {
  *eb = Qv_EditBuffer{};
  if (maxChars == 0) maxChars = 1;
  const ULONG capacity = CapacityFor(maxChars);
  eb->Text = static_cast<char *>(std::calloc(capacity, 1));
  if (!eb->Text) return FALSE;
  eb->Capacity = capacity;
  eb->MaxChars = maxChars;
  return TRUE;
}

void Qv_FreeEditBuffer(Qv_EditBuffer *eb) {
  std::free(eb->Text);
  *eb = Qv_EditBuffer{};
}

BOOL Qv_SetEditMaxChars(Qv_EditBuffer *eb, ULONG maxChars) {
  if (maxChars == 0) maxChars = 1;
  const ULONG capacity = CapacityFor(maxChars);
  // The new block is obtained before any field changes, which is what leaves the record intact on
  // failure. Its zeroed bytes also supply the terminator that Filter does not write.
  char *text = static_cast<char *>(std::calloc(capacity, 1));
  if (!text) return FALSE;
  char *old = eb->Text;
  const ULONG oldLength = eb->Length;
  eb->Text = text;
  eb->Capacity = capacity;
  eb->MaxChars = maxChars;
  // The old text is filtered again under the present MultiLine, so newlines become blanks if that
  // flag has been cleared since.
  eb->Length = old ? Filter(old, oldLength, eb->MultiLine, maxChars, text) : 0;
  std::free(old);
  ClampPositions(eb);
  return TRUE;
}

void Qv_SetEditText(Qv_EditBuffer *eb, const char *text) {
  if (!eb->Text) return;
  // The buffer's own text (or a part of it) is copied out first.
  char *own = nullptr;
  if (text && text >= eb->Text && text < eb->Text + eb->Capacity) {
    own = ::strdup(text);
    // Without the copy the memset below would wipe the source, so the old text is kept instead.
    if (!own) return;
    text = own;
  }
  std::memset(eb->Text, 0, eb->Capacity);
  eb->Length = text ? Filter(text, static_cast<ULONG>(::strnlen(text, 0x7FFFFFFF)), eb->MultiLine, eb->MaxChars,
                             eb->Text)
                    : 0;
  std::free(own);
  // The caret keeps its old offset where the new text is long enough; it does not jump to either
  // end.
  ClampPositions(eb);
}

ULONG Qv_EditCharCount(const Qv_EditBuffer *eb) { return eb->Text ? CountChars(eb->Text, 0, eb->Length) : 0; }

BOOL Qv_EditHasSelection(const Qv_EditBuffer *eb) { return eb->Caret != eb->Anchor; }

void Qv_EditSelection(const Qv_EditBuffer *eb, ULONG *start, ULONG *end) {
  *start = std::min(eb->Caret, eb->Anchor);
  *end = std::max(eb->Caret, eb->Anchor);
}

char *Qv_EditCopySelection(const Qv_EditBuffer *eb) {
  ULONG start, end;
  Qv_EditSelection(eb, &start, &end);
  if (start == end) return nullptr;
  char *copy = static_cast<char *>(std::malloc(end - start + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, eb->Text + start, end - start);
  copy[end - start] = 0;
  return copy;
}

BOOL Qv_EditDeleteSelection(Qv_EditBuffer *eb) {
  ULONG start, end;
  Qv_EditSelection(eb, &start, &end);
  if (start == end) return FALSE;
  RemoveRange(eb, start, end);
  return TRUE;
}

BOOL Qv_EditInsert(Qv_EditBuffer *eb, const char *text, ULONG length) {
  if (!eb->Text || !text) return FALSE;
  ULONG start, end;
  Qv_EditSelection(eb, &start, &end);
  // Characters about to be replaced do not count against the limit. With a limit of 10, 9
  // characters present and 3 of them selected, 6 are kept and there is room for 4.
  const ULONG kept = CountChars(eb->Text, 0, eb->Length) - CountChars(eb->Text, start, end);
  const ULONG room = eb->MaxChars > kept ? eb->MaxChars - kept : 0;
  // Filtered into a scratch block first: the inserted text may not fit.
  const ULONG scratchSize = std::min<ULONG>(length, room) * kBytesPerChar + 1;
  char *scratch = static_cast<char *>(std::malloc(scratchSize));
  if (!scratch) return FALSE;
  const ULONG added = Filter(text, length, eb->MultiLine, room, scratch);
  // Text that filters down to nothing still deletes the selection, and that counts as a change.
  const bool changed = added > 0 || start != end;
  if (changed) {
    RemoveRange(eb, start, end);
    // Opens a gap of `added` bytes at the caret, terminator included. The ranges overlap, hence
    // memmove. Kept and added characters together stay within MaxChars unless the text was already
    // over it.
    std::memmove(eb->Text + start + added, eb->Text + start, eb->Length - start + 1);
    std::memcpy(eb->Text + start, scratch, added);
    eb->Length += added;
    eb->Caret = eb->Anchor = start + added;
  }
  std::free(scratch);
  return changed;
}

// Encodes the code point and leaves the filtering to Qv_EditInsert. 0xE9 gives 0xC0 | 3 = 0xC3 and
// 0x80 | 0x29 = 0xA9. A refused code point returns before the selection is touched.
BOOL Qv_EditInsertChar(Qv_EditBuffer *eb, ULONG cp) {
  char bytes[4];
  ULONG n = 0;
  if (cp < 0x80) {
    bytes[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp < 0xE000) return FALSE;  // half of a surrogate pair is no character
    bytes[n++] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    bytes[n++] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    return FALSE;
  }
  return Qv_EditInsert(eb, bytes, n);
}

BOOL Qv_EditDeleteBackward(Qv_EditBuffer *eb) {
  if (Qv_EditDeleteSelection(eb)) return TRUE;
  if (eb->Caret == 0) return FALSE;
  RemoveRange(eb, Qv_EditPrevChar(eb, eb->Caret), eb->Caret);
  return TRUE;
}

BOOL Qv_EditDeleteForward(Qv_EditBuffer *eb) {
  if (Qv_EditDeleteSelection(eb)) return TRUE;
  if (eb->Caret >= eb->Length) return FALSE;
  RemoveRange(eb, eb->Caret, Qv_EditNextChar(eb, eb->Caret));
  return TRUE;
}

// Unlike Qv_EditNextChar this does not clamp, so the offset must not exceed Length.
ULONG Qv_EditPrevChar(const Qv_EditBuffer *eb, ULONG at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && IsContinuation(static_cast<unsigned char>(eb->Text[at]))) --at;
  return at;
}

ULONG Qv_EditNextChar(const Qv_EditBuffer *eb, ULONG at) {
  if (at >= eb->Length) return eb->Length;
  ++at;
  while (at < eb->Length && IsContinuation(static_cast<unsigned char>(eb->Text[at]))) ++at;
  return at;
}

ULONG Qv_EditLineStart(const Qv_EditBuffer *eb, ULONG at) {
  at = std::min(at, eb->Length);
  while (at > 0 && eb->Text[at - 1] != '\n') --at;
  return at;
}

ULONG Qv_EditLineEnd(const Qv_EditBuffer *eb, ULONG at) {
  at = std::min(at, eb->Length);
  while (at < eb->Length && eb->Text[at] != '\n') ++at;
  return at;
}

ULONG Qv_EditLineOf(const Qv_EditBuffer *eb, ULONG at) {
  at = std::min(at, eb->Length);
  return static_cast<ULONG>(std::count(eb->Text, eb->Text + at, '\n'));
}

ULONG Qv_EditLineStartOf(const Qv_EditBuffer *eb, ULONG line) {
  ULONG at = 0;
  for (ULONG n = 0; n < line; ++n) {
    const ULONG end = Qv_EditLineEnd(eb, at);
    // No newline follows, so this is the last line and `at` stays on its start.
    if (end >= eb->Length) break;
    at = end + 1;
  }
  return at;
}

// An empty text has one line, and a trailing newline opens another, empty one.
ULONG Qv_EditLineCount(const Qv_EditBuffer *eb) { return Qv_EditLineOf(eb, eb->Length) + 1; }

void Qv_EditSetCaret(Qv_EditBuffer *eb, ULONG offset, BOOL extend) {
  eb->Caret = std::min(offset, eb->Length);
  while (eb->Caret > 0 && IsContinuation(static_cast<unsigned char>(eb->Text[eb->Caret]))) --eb->Caret;
  if (!extend) eb->Anchor = eb->Caret;
}

void Qv_EditSelectAll(Qv_EditBuffer *eb) {
  eb->Anchor = 0;
  eb->Caret = eb->Length;
}

void Qv_EditMoveCaret(Qv_EditBuffer *eb, Qv_EditMove move, BOOL extend) {
  ULONG start, end;
  Qv_EditSelection(eb, &start, &end);
  const ULONG at = eb->Caret;
  ULONG to = at;
  switch (move) {
    case Qv_EditMoveLeft: to = (!extend && start != end) ? start : Qv_EditPrevChar(eb, at); break;
    case Qv_EditMoveRight: to = (!extend && start != end) ? end : Qv_EditNextChar(eb, at); break;
    case Qv_EditMoveWordLeft: to = WordLeft(eb, at); break;
    case Qv_EditMoveWordRight: to = WordRight(eb, at); break;
    case Qv_EditMoveLineStart: to = Qv_EditLineStart(eb, at); break;
    case Qv_EditMoveLineEnd: to = Qv_EditLineEnd(eb, at); break;
    case Qv_EditMoveUp:
    case Qv_EditMoveDown: {
      const ULONG lineStart = Qv_EditLineStart(eb, at);
      // The column is counted anew from the caret on each move and not remembered, so passing
      // through a short line loses the former column.
      const ULONG column = CountChars(eb->Text, lineStart, at);
      const ULONG line = Qv_EditLineOf(eb, at);
      if (move == Qv_EditMoveUp) {
        // Up on the first line goes to the start of the text, as Down on the last goes to its end.
        // A target line shorter than the column gives its end.
        to = line == 0 ? 0 : ColumnOffset(eb, Qv_EditLineStartOf(eb, line - 1), column);
      } else {
        to = line + 1 >= Qv_EditLineCount(eb) ? eb->Length : ColumnOffset(eb, Qv_EditLineStartOf(eb, line + 1), column);
      }
      break;
    }
    case Qv_EditMoveTextStart: to = 0; break;
    case Qv_EditMoveTextEnd: to = eb->Length; break;
  }
  Qv_EditSetCaret(eb, to, extend);
}
