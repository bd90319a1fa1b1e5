// StringEdit: the text field (see StringEdit.h).
//
// The field is always drawn by the toolkit: its text lives in an edit
// buffer (Qv/EditBuffer.h) and the field keeps a copy of the text that its
// listeners last heard of, so that confirming typed text notifies only
// when something changed.
#include "Qv/StringEdit.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "Qv/Clipboard.h"
#include "Qv/DrawInfo.h"
#include "Qv/EditBuffer.h"
#include "Qv/Group.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"
#include "host/windows/vkeys.h"
#include "host/graphics/rastport.h"

namespace {

// The editing keys (host/windows/vkeys.h).
enum : ULONG {
  kKeyBackspace = QvVK_Back,
  kKeyTab = QvVK_Tab,
  kKeyReturn = QvVK_Return,
  kKeyEscape = QvVK_Escape,
  kKeyEnd = QvVK_End,
  kKeyHome = QvVK_Home,
  kKeyLeft = QvVK_Left,
  kKeyUp = QvVK_Up,
  kKeyRight = QvVK_Right,
  kKeyDown = QvVK_Down,
  kKeyInsert = QvVK_Insert,
  kKeyDelete = QvVK_Delete,
};

constexpr ULONG kTextPen = 1;
// Selected text sits on a light blue, the usual look of selections on the
// desktop.
constexpr ULONG kSelectionPen = QvPEN_Direct | 0xF0D0A8;

struct Qv_StringEditObject {
  Qv_Object Header;
  Qv_EditBuffer Edit;   // the text, caret and selection
  char *Confirmed;      // the text listeners last heard of (malloc'd)
  // Guards Edit and Confirmed while they change, and their reading by a
  // thread other than the window's (a dialog confirming the field while
  // its window thread types into it). A leaf: nothing is called while it
  // is held.
  std::mutex *TextLock;
  ULONG Flags;          // Qv_StringEdit* bits
  ULONG FrameStyle;     // 11 by default, 6 none
  ULONG Hover;          // 4 while the pointer is over the field
  ULONG Focused;        // takes the keys; the caret is shown
  ULONG FocusedWhenLeft;  // had the keys when its window stopped being the active one
  ULONG Dragging;       // the left button went down inside and is held
  LONG ScrollX;         // pixels the text is moved left to show the caret
  ULONG FirstLine;      // first line shown in a multi-line field
  ULONG Notifying;      // listeners are being told; a text set by one of them is not told again
  ULONG ContinuousNotify;  // typed text is confirmed at each change, not only when the field is left
  struct Window *HostWindow;  // of the drawing context
};

using StringEditAttributes = qv::Attributes<Qv_StringEditMethods>;

// The focused field of each host window: taking the focus takes it from
// the window's other field. Guarded by gFocusLock (a leaf lock; no call is
// made while it is held).
struct FocusEntry {
  struct Window *window;
  ULONG field;
};
std::mutex gFocusLock;
std::vector<FocusEntry> gFocus;

// The field that had the focus in the window, replaced by `field` (0: none).
ULONG SwapFocus(struct Window *window, ULONG field) {
  std::lock_guard<std::mutex> guard(gFocusLock);
  for (auto it = gFocus.begin(); it != gFocus.end(); ++it) {
    if (it->window != window) continue;
    const ULONG previous = it->field;
    if (field) {
      it->field = field;
    } else {
      gFocus.erase(it);
    }
    return previous;
  }
  if (field) gFocus.push_back({window, field});
  return 0;
}

void ForgetFocus(ULONG field) {
  std::lock_guard<std::mutex> guard(gFocusLock);
  std::erase_if(gFocus, [field](const FocusEntry &e) { return e.field == field; });
}

Qv_StringEditObject *EditOf(Qv_Object *obj) { return reinterpret_cast<Qv_StringEditObject *>(obj); }

Qv_ObjectBox *BoxOf(Qv_Object *obj) {
  return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(obj->Handle, Qv_GetObjectBox));
}

bool Framed(const Qv_StringEditObject *self) { return self->FrameStyle != Qv_StringEditFrameNone; }
bool MultiLine(const Qv_StringEditObject *self) { return (self->Flags & Qv_StringEditMultiLine) != 0; }
bool Password(const Qv_StringEditObject *self) { return (self->Flags & Qv_StringEditPassword) != 0; }

LONG NumberOf(const char *text) {
  errno = 0;
  const long value = std::strtol(text, nullptr, 0);
  return static_cast<LONG>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Notification

// The text as it stands, read under the text lock.
std::string CopyOfText(Qv_StringEditObject *self) {
  std::lock_guard<std::mutex> guard(*self->TextLock);
  return std::string(self->Edit.Text ? self->Edit.Text : "");
}

// A step that changes the buffer (its result returned), under the text lock.
template <class Step>
auto Edited(Qv_StringEditObject *self, Step step) {
  std::lock_guard<std::mutex> guard(*self->TextLock);
  return step(&self->Edit);
}

// Two fields wired to each other would tell each other for ever: a text
// that arrives while the field's listeners are being told is kept without
// telling them again. The listeners hear a copy, which no typing changes
// while they read it.
void Notify(Qv_StringEditObject *self, const std::string &text) {
  if (self->Notifying) return;
  self->Notifying = 1;
  const ULONG handle = self->Header.Handle;
  if (self->Flags & Qv_StringEditNumeric) {
    Qv_DoNotify(handle, Qv_SetNumericValue, NumberOf(text.c_str()));
  } else {
    Qv_DoNotify(handle, Qv_SetStringEditText, text.c_str());
  }
  self->Notifying = 0;
}

// Remembers the text as heard (when memory fails it is simply heard again
// next time). Called under the text lock; the copy is cut at the buffer's
// end and always terminated.
void RememberConfirmed(Qv_StringEditObject *self) {
  const size_t length = ::strnlen(self->Edit.Text, self->Edit.Capacity);
  char *copy = static_cast<char *>(std::malloc(length + 1));
  if (!copy) return;
  std::memcpy(copy, self->Edit.Text, length);
  copy[length] = 0;
  std::free(self->Confirmed);
  self->Confirmed = copy;
}

// Typed text reaches the listeners: only when it differs from what they
// heard last. Any thread may ask.
IPTR Confirm(Qv_StringEditObject *self) {
  std::string heard;
  {
    std::lock_guard<std::mutex> guard(*self->TextLock);
    const char *heardText = self->Confirmed ? self->Confirmed : "";  // nothing heard yet: the empty text
    if (std::strcmp(heardText, self->Edit.Text) == 0) return 0;
    RememberConfirmed(self);
    heard = self->Edit.Text;
  }
  Notify(self, heard);
  return 0;
}

// ---------------------------------------------------------------------------
// Geometry of the text inside the box

struct TextArea {
  LONG x, y, width, height;  // where text may be drawn
  LONG textX, textY;         // the first line's cell corner (before scrolling)
  LONG lineHeight;
};

TextArea AreaOf(const Qv_StringEditObject *self, const Qv_ObjectBox *box, const Qv_DrawInfo *di) {
  TextArea a{};
  a.lineHeight = Qv_TextLineHeight(di);
  const LONG frameW = Framed(self) ? static_cast<LONG>(di->frameWidth) : 0;
  const LONG frameH = Framed(self) ? static_cast<LONG>(di->frameHeight) : 0;
  a.x = box->X + frameW;
  a.y = box->Y + frameH;
  a.width = std::max<LONG>(box->Width - 2 * frameW, 0);
  a.height = std::max<LONG>(box->Height - 2 * frameH, 0);
  a.textX = box->X + 1 + (Framed(self) ? 2 : 0);
  a.textY = box->Y + (Framed(self) ? 1 + frameH : 0);
  return a;
}

// Width of the shown form of text[from, to): one '*' per character in
// password fields.
LONG ShownWidth(const Qv_StringEditObject *self, RastPort *rp, ULONG from, ULONG to) {
  if (to <= from) return 0;
  const char *text = self->Edit.Text;
  if (Password(self)) {
    ULONG chars = 0;
    for (ULONG i = from; i < to; ++i) chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return static_cast<LONG>(chars) * TextLength(rp, "*", 1);
  }
  LONG width = 0;
  for (ULONG at = from; at < to;) {  // in runs a UWORD length can carry
    const ULONG run = std::min<ULONG>(to - at, 0x8000);
    width += TextLength(rp, text + at, static_cast<UWORD>(run));
    at += run;
  }
  return width;
}

// The character boundary of a line nearest to a pixel offset from its start.
ULONG OffsetAtX(const Qv_StringEditObject *self, RastPort *rp, ULONG lineStart, LONG x) {
  const Qv_EditBuffer *eb = &self->Edit;
  const ULONG lineEnd = Qv_EditLineEnd(eb, lineStart);
  LONG left = 0;
  for (ULONG at = lineStart; at < lineEnd;) {
    const ULONG next = Qv_EditNextChar(eb, at);
    const LONG right = left + ShownWidth(self, rp, at, next);
    if (x < (left + right + 1) / 2) return at;
    left = right;
    at = next;
  }
  return lineEnd;
}

// Scrolls so that the caret is inside the area; an unfocused one-line
// field shows its text from the start.
void KeepCaretVisible(Qv_StringEditObject *self, RastPort *rp, const TextArea &a) {
  const Qv_EditBuffer *eb = &self->Edit;
  if (!self->Focused && !MultiLine(self)) {
    self->ScrollX = 0;
    return;
  }
  const ULONG lineStart = Qv_EditLineStart(eb, eb->Caret);
  const LONG caretX = ShownWidth(self, rp, lineStart, eb->Caret);
  const LONG room = std::max<LONG>(a.x + a.width - a.textX - 2, 1);
  if (caretX - self->ScrollX > room) self->ScrollX = caretX - room;
  if (caretX < self->ScrollX) self->ScrollX = caretX;
  if (MultiLine(self) && a.lineHeight > 0) {
    const ULONG line = Qv_EditLineOf(eb, eb->Caret);
    const ULONG rows = static_cast<ULONG>(std::max<LONG>((a.y + a.height - a.textY) / a.lineHeight, 1));
    if (line < self->FirstLine) self->FirstLine = line;
    if (line >= self->FirstLine + rows) self->FirstLine = line - rows + 1;
  }
}

// ---------------------------------------------------------------------------
// Drawing

void DrawLine(Qv_StringEditObject *self, RastPort *rp, ULONG lineStart, ULONG lineEnd, LONG x, LONG y,
              LONG lineHeight) {
  const Qv_EditBuffer *eb = &self->Edit;
  ULONG selStart, selEnd;
  Qv_EditSelection(eb, &selStart, &selEnd);
  if (self->Focused && selStart < selEnd) {
    const ULONG from = std::max(selStart, lineStart), to = std::min(selEnd, lineEnd);
    if (from < to || (selStart <= lineEnd && selEnd > lineEnd)) {
      const LONG x0 = x + ShownWidth(self, rp, lineStart, std::min(from, lineEnd));
      LONG x1 = x + ShownWidth(self, rp, lineStart, std::max(to, from));
      if (selEnd > lineEnd) x1 += TextLength(rp, " ", 1);  // the newline is selected too
      SetAPen(rp, kSelectionPen);
      SetDrMd(rp, JAM2);
      if (x1 > x0) RectFill(rp, WORD(x0), WORD(y), WORD(x1 - 1), WORD(y + lineHeight - 1));
    }
  }
  SetABPenDrMd(rp, kTextPen, 2, JAM1);
  Move(rp, WORD(x), WORD(y));
  if (Password(self)) {
    char stars[64];
    std::memset(stars, '*', sizeof stars);
    ULONG chars = 0;
    for (ULONG i = lineStart; i < lineEnd; ++i) chars += (static_cast<unsigned char>(eb->Text[i]) & 0xC0) != 0x80;
    for (ULONG left = chars; left > 0;) {
      const ULONG n = std::min<ULONG>(left, sizeof stars);
      Text(rp, stars, static_cast<UWORD>(n));
      left -= n;
    }
  } else {
    for (ULONG at = lineStart; at < lineEnd;) {
      const ULONG run = std::min<ULONG>(lineEnd - at, 0x8000);
      Text(rp, eb->Text + at, static_cast<UWORD>(run));
      at += run;
    }
  }
  if (self->Focused && eb->Caret >= lineStart && eb->Caret <= lineEnd) {
    const LONG cx = x + ShownWidth(self, rp, lineStart, eb->Caret);
    SetAPen(rp, kTextPen);
    SetDrMd(rp, JAM2);
    RectFill(rp, WORD(cx), WORD(y), WORD(cx), WORD(y + lineHeight - 1));
  }
}

IPTR StringEdit_Draw(Qv_Object *obj) {
  Qv_StringEditObject *self = EditOf(obj);
  Qv_ObjectBox *box = BoxOf(obj);
  if (!box || box->Width <= 0 || box->Height <= 0) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(obj->Handle);
  if (!di) return 0;
  RastPort *rp = di->rp;
  Qv_EraseObjectBackground(obj->Handle, di);
  const TextArea a = AreaOf(self, box, di);
  {
    // The buffer is read under the text lock: another thread may set the
    // text or its size (which frees the old buffer) while this one draws.
    std::lock_guard<std::mutex> text(*self->TextLock);
    KeepCaretVisible(self, rp, a);
    // Text, caret and selection stay inside the frame.
    Qv_ClipNarrower clip(rp, a.x, a.y, a.width, a.height);
    const Qv_EditBuffer *eb = &self->Edit;
    ULONG line = MultiLine(self) ? self->FirstLine : 0;
    ULONG at = Qv_EditLineStartOf(eb, line);
    for (LONG y = a.textY; y < a.y + a.height; y += std::max<LONG>(a.lineHeight, 1)) {
      const ULONG end = MultiLine(self) ? Qv_EditLineEnd(eb, at) : eb->Length;
      DrawLine(self, rp, at, end, a.textX - self->ScrollX, y, a.lineHeight);
      if (!MultiLine(self) || end >= eb->Length) break;
      at = end + 1;
    }
  }
  if (Framed(self)) {
    Qv_DrawFrame(obj->Handle, di, box->X, box->Y, box->Width, box->Height, nullptr, 0, self->FrameStyle);
  }
  Qv_UnlockDrawInfo(obj->Handle);
  return 0;
}

// ---------------------------------------------------------------------------
// Size

IPTR StringEdit_AskObjectSize(Qv_Object *obj) {
  Qv_StringEditObject *self = EditOf(obj);
  Qv_ObjectBox *box = BoxOf(obj);
  Qv_DrawInfo *di = Qv_LockDrawInfoForInspection(obj->Handle);
  if (!box || !di) return 0;
  RastPort *rp = di->rp;
  LONG charWidth = 0;
  if (rp) {
    charWidth = (self->Flags & Qv_StringEditNumeric) ? TextLength(rp, "023456789", 9) / 9 : Qv_GetWidestCharWidth(di);
  }
  const LONG maxChars = static_cast<LONG>(std::min<ULONG>(self->Edit.MaxChars, 0x10000));
  const LONG frame = Framed(self) ? 3 * static_cast<LONG>(di->frameHeight) : 0;
  box->MinWidth = (maxChars < 30 ? maxChars * charWidth : charWidth) + frame;
  box->MinHeight = Qv_TextLineHeight(di) + frame;
  box->MaxHeight = MultiLine(self) ? Qv_TextMaxSize : box->MinHeight;
  const LONG textWidth = rp ? ShownWidth(self, rp, 0, self->Edit.Length) : 0;
  box->Width = std::max(textWidth, box->MinWidth);
  box->Height = box->MinHeight;
  box->MaxWidth = std::max(3 * static_cast<LONG>(di->frameHeight) + maxChars * charWidth, box->MinWidth);
  Qv_UnlockDrawInfoForInspection(obj->Handle);
  return 0;
}

// ---------------------------------------------------------------------------
// Focus

void Focus(Qv_StringEditObject *self) {
  self->FocusedWhenLeft = 0;
  if (self->Focused) return;
  self->Focused = 1;
  const ULONG previous = SwapFocus(self->HostWindow, self->Header.Handle);
  if (previous && previous != self->Header.Handle) Qv_DoMethod(previous, Qv__StringEditLoseFocus);
}

// The focus goes: the typed text is confirmed.
void Blur(Qv_StringEditObject *self, bool redraw) {
  if (!self->Focused) return;
  self->Focused = 0;
  self->Dragging = 0;
  ForgetFocus(self->Header.Handle);
  Edited(self, [](Qv_EditBuffer *eb) { eb->Anchor = eb->Caret; });
  if (redraw) StringEdit_Draw(&self->Header);
  Confirm(self);
}

// ---------------------------------------------------------------------------
// Moving the focus with Tab
//
// The fields of a window, in the order input reaches them, are found by
// handing the window's tree an event of a class of this file's own: it goes
// down the same way keys and presses do (only the shown page of stacked
// groups, no hidden member), every other object lets it pass, and each
// field that can take the keys adds itself to the list it carries.

constexpr IPTR kFieldWalkClass = 0x1E0000F0;

struct FieldWalk {
  std::vector<ULONG> fields;
};

IPTR JoinFieldWalk(Qv_StringEditObject *self, const Qv_InputEvent *event) {
  auto *walk = Qv_WordToPtr<FieldWalk>(event->Address);
  const Qv_ObjectBox *box = BoxOf(&self->Header);
  const bool shown = box && !(box->Flags & Qv_BoxHidden) && box->Width > 0 && box->Height > 0;
  if (walk && shown && box->DisableCount <= 0) walk->fields.push_back(self->Header.Handle);
  return 2;
}

// The window's fields that can take the keys, in input order.
std::vector<ULONG> FieldsOfWindow(ULONG window, struct Window *host) {
  FieldWalk walk;
  Qv_InputEvent event{};
  event.HostWindow = host;
  event.Class = kFieldWalkClass;
  event.Address = reinterpret_cast<IPTR>(&walk);
  event.MouseX = event.MouseY = -32768;  // over nothing, for any object that looks
  Qv_DoMethod(window, Qv_HandleIDCMP, &event);
  return walk.fields;
}

ULONG WindowObjectOf(ULONG object) {
  const Qv_DrawInfo *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(object, Qv_GetDrawInfo));
  return di ? static_cast<ULONG>(di->windowObject) : 0;
}

// The field takes the keys with its whole text selected, so that typing
// replaces it; the field that had them confirms what was typed there.
void TakeFocus(Qv_StringEditObject *self) {
  Focus(self);
  Edited(self, [](Qv_EditBuffer *eb) { Qv_EditSelectAll(eb); });
  StringEdit_Draw(&self->Header);
}

// Tab (step 1) and Shift+Tab (step -1): the next or previous field of the
// window takes the keys, round from the last to the first. The text typed
// here is confirmed as Return confirms it, also when this is the window's
// only field.
void MoveFocus(Qv_StringEditObject *self, int step) {
  const std::vector<ULONG> fields = FieldsOfWindow(WindowObjectOf(self->Header.Handle), self->HostWindow);
  const auto at = std::find(fields.begin(), fields.end(), self->Header.Handle);
  if (at == fields.end() || fields.size() < 2) {
    Confirm(self);
    return;
  }
  const auto count = static_cast<long>(fields.size());
  const long next = ((at - fields.begin()) + step + count) % count;
  Qv_DoMethod(fields[static_cast<size_t>(next)], Qv__StringEditTakeFocus);
}

// ---------------------------------------------------------------------------
// Input

bool Inside(const Qv_ObjectBox *box, LONG x, LONG y) {
  return x >= box->X && y >= box->Y && x < box->X + box->Width && y < box->Y + box->Height;
}

// The caret offset under a window point.
ULONG OffsetAt(Qv_StringEditObject *self, const Qv_ObjectBox *box, LONG x, LONG y) {
  Qv_DrawInfo *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(self->Header.Handle, Qv_GetDrawInfo));
  if (!di || !di->rp) return self->Edit.Caret;
  const TextArea a = AreaOf(self, box, di);
  ULONG lineStart = 0;
  if (MultiLine(self) && a.lineHeight > 0) {
    const LONG row = std::max<LONG>((y - a.textY) / a.lineHeight, 0);
    lineStart = Qv_EditLineStartOf(&self->Edit, self->FirstLine + static_cast<ULONG>(row));
  }
  return OffsetAtX(self, di->rp, lineStart, x - (a.textX - self->ScrollX));
}

void SetHover(Qv_StringEditObject *self, bool over) {
  const ULONG hover = over ? 4 : 0;
  if (self->Hover == hover) return;
  self->Hover = hover;
  Qv_DrawInfo *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(self->Header.Handle, Qv_GetDrawInfo));
  if (di && di->windowObject) {
    Qv_DoMethod(static_cast<ULONG>(di->windowObject), Qv_SetWindowCursor, over ? QvPOINTER_Text : QvPOINTER_Arrow);
  }
}

IPTR Mouse(Qv_StringEditObject *self, const Qv_InputEvent *event) {
  Qv_ObjectBox *box = BoxOf(&self->Header);
  const LONG x = event->MouseX, y = event->MouseY;
  const bool inside = box && !(box->Flags & Qv_BoxHidden) && Inside(box, x, y);
  switch (event->Class) {
    case QvIDCMP_MouseButtons:
      if (event->Code == QvCODE_LeftButtonDown) {
        if (!inside) {
          self->FocusedWhenLeft = 0;
          Blur(self, true);
          return 2;
        }
        const BOOL extend = self->Focused && (event->Qualifier & QvQUAL_Shift) ? TRUE : FALSE;
        Focus(self);
        const ULONG offset = OffsetAt(self, box, x, y);
        Edited(self, [&](Qv_EditBuffer *eb) { Qv_EditSetCaret(eb, offset, extend); });
        self->Dragging = 1;
        StringEdit_Draw(&self->Header);
      } else if (event->Code == QvCODE_LeftButtonUp) {
        self->Dragging = 0;
      }
      return 2;
    case QvIDCMP_MouseMove:
      SetHover(self, inside);
      if (self->Dragging && self->Focused && box) {
        const ULONG before = self->Edit.Caret;
        const ULONG offset = OffsetAt(self, box, x, y);
        Edited(self, [&](Qv_EditBuffer *eb) { Qv_EditSetCaret(eb, offset, TRUE); });
        if (self->Edit.Caret != before) StringEdit_Draw(&self->Header);
      }
      return 2;
    default: return 2;
  }
}

// Copy and Paste are called holding the text lock (`text`), which they
// give up while the clipboard is talked to.
void Copy(Qv_StringEditObject *self, std::unique_lock<std::mutex> &text) {
  if (Password(self)) return;  // a password never leaves its field
  char *selected = Qv_EditCopySelection(&self->Edit);
  text.unlock();
  if (selected) Qv_SetClipboardText(selected);
  std::free(selected);
  text.lock();
}

bool Paste(Qv_StringEditObject *self, std::unique_lock<std::mutex> &text) {
  text.unlock();
  char *pasted = Qv_GetClipboardText();
  text.lock();
  if (!pasted) return false;
  const bool changed = Qv_EditInsert(&self->Edit, pasted, static_cast<ULONG>(std::strlen(pasted)));
  std::free(pasted);
  return changed;
}

// Keys whose character the field takes (it comes as its own message):
// the space, letters and digits, the keypad's digits and signs, and the
// punctuation keys. Function keys and the like stay the window's.
bool TypesACharacter(ULONG key) {
  return key == QvVK_Space || (key >= '0' && key <= 'Z') || (key >= QvVK_Numpad0 && key <= QvVK_Divide) ||
         (key >= QvVK_Semicolon && key <= QvVK_Less);
}

// Whether a focused field uses the key (so that its release, which the
// window would otherwise try as a shortcut, is the field's as well).
bool OwnsKey(const Qv_StringEditObject *self, ULONG key, ULONG qualifier) {
  const bool ctrl = (qualifier & QvQUAL_Control) != 0, shift = (qualifier & QvQUAL_Shift) != 0;
  if (qualifier & QvQUAL_Alt) return false;
  switch (key) {
    case kKeyLeft:
    case kKeyRight:
    case kKeyHome:
    case kKeyEnd:
    case kKeyBackspace:
    case kKeyDelete: return true;
    case kKeyUp:
    case kKeyDown: return MultiLine(self);
    case kKeyReturn: return MultiLine(self);
    case kKeyTab: return !ctrl;
    case kKeyInsert: return ctrl || shift;
    case 'A':
    case 'C':
    case 'X':
    case 'V': return true;
    default: return !ctrl && TypesACharacter(key);
  }
}

// A field that tells as it is typed confirms each change at once; any
// field tells those who follow its typing what it holds now.
void Typed(Qv_StringEditObject *self) {
  if (self->ContinuousNotify) Confirm(self);
  const std::string typed = CopyOfText(self);
  Qv_DoNotify(self->Header.Handle, Qv_StringEditTyped, typed.c_str());
}

// A key of a focused field: 1 when the field used it, else 2.
IPTR Key(Qv_StringEditObject *self, ULONG key, ULONG qualifier) {
  Qv_EditBuffer *eb = &self->Edit;
  const BOOL shift = (qualifier & QvQUAL_Shift) ? TRUE : FALSE;
  const bool ctrl = (qualifier & QvQUAL_Control) != 0;
  const bool multi = MultiLine(self);
  std::unique_lock<std::mutex> text(*self->TextLock);
  switch (key) {
    case kKeyLeft: Qv_EditMoveCaret(eb, ctrl ? Qv_EditMoveWordLeft : Qv_EditMoveLeft, shift); break;
    case kKeyRight: Qv_EditMoveCaret(eb, ctrl ? Qv_EditMoveWordRight : Qv_EditMoveRight, shift); break;
    case kKeyHome: Qv_EditMoveCaret(eb, ctrl || !multi ? Qv_EditMoveTextStart : Qv_EditMoveLineStart, shift); break;
    case kKeyEnd: Qv_EditMoveCaret(eb, ctrl || !multi ? Qv_EditMoveTextEnd : Qv_EditMoveLineEnd, shift); break;
    case kKeyUp:
    case kKeyDown:
      if (!multi) return 2;
      Qv_EditMoveCaret(eb, key == kKeyUp ? Qv_EditMoveUp : Qv_EditMoveDown, shift);
      break;
    case kKeyBackspace: Qv_EditDeleteBackward(eb); break;
    case kKeyDelete:
      if (shift) Copy(self, text);  // Shift+Delete cuts
      Qv_EditDeleteForward(eb);
      break;
    case kKeyInsert:
      if (ctrl) {
        Copy(self, text);
      } else if (shift) {
        Paste(self, text);
      } else {
        return 2;
      }
      break;
    case kKeyReturn:
      if (!multi) {
        text.unlock();
        Confirm(self);
        return 2;  // a dialog's default button may still see it
      }
      Qv_EditInsert(eb, "\n", 1);
      break;
    case 'A':
    case 'C':
    case 'X':
    case 'V':
      if (!ctrl) return 1;  // the letter comes as a character
      if (key == 'A') Qv_EditSelectAll(eb);
      if (key == 'C' || key == 'X') Copy(self, text);
      if (key == 'X' && !Password(self)) Qv_EditDeleteSelection(eb);
      if (key == 'V') Paste(self, text);
      break;
    case kKeyTab:
      if (ctrl || (qualifier & QvQUAL_Alt)) return 2;
      text.unlock();
      MoveFocus(self, shift ? -1 : 1);
      return 1;
    case kKeyEscape: return 2;
    default: return OwnsKey(self, key, qualifier) ? 1 : 2;
  }
  text.unlock();
  StringEdit_Draw(&self->Header);
  Typed(self);
  return 1;
}

IPTR StringEdit_HandleInput(Qv_Object *obj, const Qv_InputEvent *event) {
  Qv_StringEditObject *self = EditOf(obj);
  if (!event) return 2;
  const ULONG qualifier = static_cast<ULONG>(event->Qualifier);
  switch (event->Class) {
    case kFieldWalkClass: return JoinFieldWalk(self, event);
    case QvIDCMP_MouseButtons:
    case QvIDCMP_MouseMove: return Mouse(self, event);
    case QvIDCMP_MouseLeave: SetHover(self, false); return 2;
    case QvIDCMP_InactiveWindow:
      // What was typed is confirmed; the keys come back to the field with
      // its window (after a message box, or the user's visit elsewhere).
      self->FocusedWhenLeft = self->Focused;
      Blur(self, true);
      return 2;
    case QvIDCMP_ActiveWindow:
      if (self->FocusedWhenLeft) {
        Focus(self);
        StringEdit_Draw(obj);
      }
      return 2;
    case QvIDCMP_KeyDown:
      return self->Focused ? Key(self, static_cast<ULONG>(event->Code), qualifier) : 2;
    case QvIDCMP_KeyUp:
      return self->Focused && OwnsKey(self, static_cast<ULONG>(event->Code), qualifier) ? 1 : 2;
    case QvIDCMP_Char: {
      const ULONG code = static_cast<ULONG>(event->Code);
      if (!self->Focused || code < 0x20 || code == 0x7F || (qualifier & QvQUAL_Control)) return 2;
      if (Edited(self, [code](Qv_EditBuffer *eb) { return Qv_EditInsertChar(eb, code); })) {
        StringEdit_Draw(obj);
        Typed(self);
      }
      return 1;
    }
    case QvIDCMP_VanillaKey: {
      // Typing must not fire the window's shortcut keys; Return, Escape and
      // Tab stay the dialog's - except Return in a multi-line field, which
      // has made a new line of it.
      const ULONG code = static_cast<ULONG>(event->Code);
      const bool dialogs = (code == 13 && !MultiLine(self)) || code == 27 || code == 9;
      return self->Focused && !dialogs && !(qualifier & QvQUAL_Alt) ? 1 : 2;
    }
    case QvIDCMP_RawKey: return self->Focused ? 1 : 2;
    default: return 2;
  }
}

// ---------------------------------------------------------------------------
// Text and value

IPTR StringEdit_SetText(Qv_Object *obj, const char *text) {
  Qv_StringEditObject *self = EditOf(obj);
  std::string heard;
  {
    std::lock_guard<std::mutex> guard(*self->TextLock);
    Qv_SetEditText(&self->Edit, text);
    RememberConfirmed(self);
    heard = self->Edit.Text;
  }
  StringEdit_Draw(obj);
  Notify(self, heard);
  return 0;
}

IPTR StringEdit_SetNumericValue(Qv_Object *obj, LONG value) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  return StringEdit_SetText(obj, text);
}

IPTR StringEdit_SetMaxChars(Qv_Object *obj, ULONG count) {
  Qv_StringEditObject *self = EditOf(obj);
  if (Edited(self, [count](Qv_EditBuffer *eb) { return Qv_SetEditMaxChars(eb, count); })) StringEdit_Draw(obj);
  return 0;
}

IPTR StringEdit_SetDrawInfo(Qv_Object *obj, IPTR *args) {
  Qv_StringEditObject *self = EditOf(obj);
  Qv_DrawInfo *di = Qv_WordToPtr<Qv_DrawInfo>(args[0]);
  if (!di) {
    Blur(self, false);  // the window closes: what was typed is kept
    self->Hover = 0;
  }
  self->HostWindow = di ? di->window : nullptr;
  return Qv_DoMethodA(obj->SuperHandle, Qv_SetDrawInfo, args);
}

// ---------------------------------------------------------------------------
// Class

bool StringEdit_Setup(Qv_Object *obj, TagItem *) {
  Qv_StringEditObject *self = EditOf(obj);
  self->TextLock = new (std::nothrow) std::mutex;
  if (!self->TextLock) return false;
  if (!Qv_InitEditBuffer(&self->Edit, Qv_StringEditDefaultMaxChars)) return false;
  const ULONG background = Qv_GlobalDataPtr ? Qv_GlobalDataPtr->WhiteColour1 : 0xFFFFFF;
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetBackgroundColour, background);
  self->FrameStyle = Qv_StringEditFrameRecessed;
  return true;
}

void StringEdit_Release(Qv_Object *obj) {
  Qv_StringEditObject *self = EditOf(obj);
  ForgetFocus(obj->Handle);
  Qv_FreeEditBuffer(&self->Edit);
  std::free(self->Confirmed);
  self->Confirmed = nullptr;
  delete self->TextLock;
  self->TextLock = nullptr;
}

IPTR Qv_DoStringEditClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_StringEditObject *self = EditOf(obj);
  switch (id) {
    case Qv_SetStringEditText: return StringEdit_SetText(obj, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetStringEditText: return reinterpret_cast<IPTR>(self->Edit.Text);
    case Qv_SetStringEditFlags:
      StringEditAttributes::Set<Qv_SetStringEditFlags>(obj, self->Flags, args[0], 0, [self] {
        self->Edit.MultiLine = MultiLine(self) ? TRUE : FALSE;
      });
      return 0;
    case Qv_SetStringEditMaxChars: return StringEdit_SetMaxChars(obj, static_cast<ULONG>(args[0]));
    case Qv__StringEditIgnored1:
    case Qv__StringEditIgnored2: return 0;
    case Qv_SyncStringEditText: return Confirm(self);
    case Qv_GetStringEditCursor: {
      std::lock_guard<std::mutex> guard(*self->TextLock);
      ULONG chars = 0;
      for (ULONG i = 0; i < self->Edit.Caret; ++i) chars += (static_cast<unsigned char>(self->Edit.Text[i]) & 0xC0) != 0x80;
      return chars;
    }
    case Qv__StringEditLoseFocus: Blur(self, true); return 0;
    case Qv__StringEditTakeFocus: TakeFocus(self); return 0;
    case Qv_GetStringEditFocused: return self->Focused;
    case Qv_SetContinuousNotify: self->ContinuousNotify = args[0] ? 1 : 0; return 0;
    case Qv_SetNumericValue: return StringEdit_SetNumericValue(obj, Qv_WordToLONG(args[0]));
    case Qv_GetNumericValue: return qv::ToWord(NumberOf(CopyOfText(self).c_str()));
    case Qv_SetGroupFrame: self->FrameStyle = static_cast<UBYTE>(args[0]); return 0;
    case Qv_AskObjectSize: return StringEdit_AskObjectSize(obj);
    case Qv_DrawObject: return StringEdit_Draw(obj);
    case Qv_HandleIDCMP: return StringEdit_HandleInput(obj, Qv_WordToPtr<const Qv_InputEvent>(args[0]));
    case Qv_SetDrawInfo: return StringEdit_SetDrawInfo(obj, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kStringEditInfo{.Name = "StringEdit",
                                        .Super = "Root",
                                        .ClassID = Qv_StringEditClassID,
                                        .InstanceSize = sizeof(Qv_StringEditObject),
                                        .Do = Qv_DoStringEditClassMethod,
                                        .Methods = Qv_StringEditMethods,
                                        .Setup = StringEdit_Setup,
                                        .Release = StringEdit_Release,
                                        .Credit = "Vellichrome toolkit"};
using StringEditClass = qv::ClassOf<kStringEditInfo>;

}  // namespace

ULONG Qv_InitStringEditClass(Qv_GlobalData *gd) { return StringEditClass::Init(gd); }
void Qv_CleanupStringEditClass() { StringEditClass::Cleanup(); }
