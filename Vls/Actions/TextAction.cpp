// TextAction: a box of text on a paint layer (see TextAction.h).
#include "Vls/Actions/TextAction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/Clipboard.h"
#include "Qv/DrawInfo.h"
#include "Qv/Text.h"  // Qv_ClipNarrower
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/Actions/textlayout.h"
#include "Vls/ImageView.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imagepos.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

// The ranges in the setter rows repeat the limits DoTextAction applies itself: smoothing 1 to 4,
// style 0 to 7, alignment 0 to 2. The two places are not tied together, so a limit changed in one
// must be changed in the other.
#define QV_TEXTACTION_METHODS(M, A)                                                                                  \
  A(Qv_SetTextActionFontSize, Qv_SetTextActionFontSize, Qv_MethodSetter, Qv_GetTextActionFontSize, Qv_FormatLong, 1,          \
    Qv_LargestTextSize)                                                                                                          \
  A(Qv_GetTextActionFontSize, Qv_GetTextActionFontSize, Qv_MethodStoredGetter, Qv_SetTextActionFontSize, Qv_FormatLong, QV_ANY)   \
  A(Qv_SetTextActionFontName, Qv_SetTextActionFontName, Qv_MethodSetter, Qv_GetTextActionFontName, Qv_FormatString, QV_ANY)       \
  A(Qv_GetTextActionFontName, Qv_GetTextActionFontName, Qv_MethodStoredGetter, Qv_SetTextActionFontName, Qv_FormatString, QV_ANY) \
  A(Qv_SetTextActionString, Qv_SetTextActionString, Qv_MethodSetter, Qv_GetTextActionString, Qv_FormatString, QV_ANY)           \
  A(Qv_GetTextActionString, Qv_GetTextActionString, Qv_MethodStoredGetter, Qv_SetTextActionString, Qv_FormatString, QV_ANY)     \
  A(Qv_SetTextActionTrans, Qv_SetTextActionTrans, Qv_MethodSetter, Qv_GetTextActionTrans, Qv_FormatLong, 0, 255)               \
  A(Qv_GetTextActionTrans, Qv_GetTextActionTrans, Qv_MethodStoredGetter, Qv_SetTextActionTrans, Qv_FormatLong, QV_ANY)         \
  A(Qv_SetTextActionAntiAlias, Qv_SetTextActionAntiAlias, Qv_MethodSetter, Qv_GetTextActionAntiAlias, Qv_FormatLong, 1, 4)         \
  A(Qv_GetTextActionAntiAlias, Qv_GetTextActionAntiAlias, Qv_MethodStoredGetter, Qv_SetTextActionAntiAlias, Qv_FormatLong, QV_ANY) \
  A(Qv_SetTextActionStyle, Qv_SetTextActionStyle, Qv_MethodSetter, Qv_GetTextActionStyle, Qv_FormatLong, 0, 7)                 \
  A(Qv_GetTextActionStyle, Qv_GetTextActionStyle, Qv_MethodStoredGetter, Qv_SetTextActionStyle, Qv_FormatLong, QV_ANY)         \
  A(Qv_SetTextActionAlign, Qv_SetTextActionAlign, Qv_MethodSetter, Qv_GetTextActionAlign, Qv_FormatLong, 0, 2)                 \
  A(Qv_GetTextActionAlign, Qv_GetTextActionAlign, Qv_MethodStoredGetter, Qv_SetTextActionAlign, Qv_FormatLong, QV_ANY)
QV_METHOD_TABLE(kTextActionMethods, QvClassID_TextAction, QV_TEXTACTION_METHODS);

// The layout last made, with everything it was made from. The image's
// thread lays out to draw and the window's thread to place the caret, so
// the cache is locked and hands out shared layouts that a later layout
// cannot free under a reader.
struct LayoutCache {
  // Guards more than this struct: the object's box and text are written under it too. It is not
  // recursive, so code holding it must not call BoxOf, Layout or Changed, which take it
  // themselves.
  std::mutex lock;
  Qv_TextFontKey key;
  std::string text;
  Qv_TextBox box;
  ULONG align = 0;
  // Null until the first layout succeeds and again after a failed one; Layout then ignores the
  // other fields and builds anew.
  std::shared_ptr<const Qv_TextLayout> layout;
};
using LayoutRef = std::shared_ptr<const Qv_TextLayout>;

struct Qv_TextActionObject {
  // Must stay the first member, because Self casts the toolkit's object pointer straight to this
  // struct.
  Qv_Object header;
  Qv_Image *layer;
  LONG font_size;
  char face[128];
  char text[kQvTextActionCapacity];  // every byte after the terminator is zero
  ULONG editable;
  UBYTE transparency;
  UBYTE factor;  // 1 no smoothing, 2..4 smooth
  LONG box[4];   // left, top, width, height in layer pixels; under the cache's lock
  ULONG cursor;  // byte index of the caret, on a character boundary
  ULONG style;
  ULONG extra;
  ULONG align;
  ULONG dirty;        // edits not yet drawn; atomic (edits count it, a replay clears it)
  ULONG caret_shown;  // the view paints the caret with the outline
  LONG drawn[4];      // the layer area the text was last drawn over (x1, y1, x2, y2); x2 < x1 none
  // Owned: made in TextAction_Setup and deleted in TextAction_Release. While it is null, Layout
  // gives no layout and the box is read without a lock.
  LayoutCache *cache;
};

Qv_TextActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_TextActionObject *>(object); }

size_t Length(const Qv_TextActionObject *self) { return std::strlen(self->text); }

// ---- box and layout ---------------------------------------------------------------------

// The box is set by whichever thread draws the step (a replay on the
// image's thread, an edit's redraw on the window's) and read by the other
// for the caret, so it is read and written under the cache's lock. The
// text is changed under it too, since a replay lays it out: the thread
// that edits reads its own text without it.
std::unique_lock<std::mutex> HoldBoxAndText(Qv_TextActionObject *self) {
  // Without a cache the returned lock holds no mutex, so callers need no special case. The lock
  // lasts as long as the returned object, which is why callers keep it in a named variable inside
  // a short block.
  return self->cache ? std::unique_lock<std::mutex>(self->cache->lock) : std::unique_lock<std::mutex>();
}

Qv_TextBox BoxOf(Qv_TextActionObject *self) {
  const auto hold = HoldBoxAndText(self);
  return Qv_TextBox{self->box[0], self->box[1], self->box[2], self->box[3]};
}

// Takes the box from the action's points, which may lie in any order. Point 1 is one corner and
// point 2 gives the other x; the other y comes from point 4 when there are four points, else from
// point 2. Points (30,50) and (10,20) give left 10, top 20, width 21, height 31, as both end
// pixels count. With fewer than two points the box stays as it was.
void BoxFromPoints(Qv_TextActionObject *self) {
  LONG xy[8];
  const ULONG n = Qv__ReadActionPoints(self->header.Handle, xy, 4);
  if (n < 2) return;
  const LONG x1 = xy[0], x2 = xy[2], y1 = xy[1], y4 = n >= 4 ? xy[7] : xy[3];
  const auto hold = HoldBoxAndText(self);
  self->box[0] = std::min(x1, x2), self->box[2] = std::abs(x2 - x1) + 1;
  self->box[1] = std::min(y1, y4), self->box[3] = std::abs(y4 - y1) + 1;
}

ULONG Dirty(const Qv_TextActionObject *self) { return __atomic_load_n(&self->dirty, __ATOMIC_ACQUIRE); }

// Sets the count to zero instead of lowering it, since one drawing covers all edits made so far.
// Callers clear it before they lay out the text, so an edit arriving during the drawing is counted
// again and drawn later.
void Drawn(Qv_TextActionObject *self) { __atomic_store_n(&self->dirty, 0, __ATOMIC_RELEASE); }

Qv_TextFontKey KeyOf(const Qv_TextActionObject *self) {
  Qv_TextFontKey key;
  key.face = self->face;
  key.size = self->font_size;
  key.style = self->style;
  // Only smooth or not smooth enters the key, so a change of factor from 2 to 4 finds the same
  // font and the same cached layout.
  key.smooth = self->factor > 1 ? 1 : 0;
  key.extra = self->extra;
  return key;
}

// The layout of the current text in the current box; null when no font
// can be had.
LayoutRef Layout(Qv_TextActionObject *self) {
  // Every input is compared with the cached one, so the setters need not tell the cache about a
  // change: the next call simply finds a mismatch and lays out again.
  const Qv_TextFontKey key = KeyOf(self);
  LayoutCache *c = self->cache;
  if (!c) return nullptr;
  std::lock_guard<std::mutex> hold(c->lock);
  const Qv_TextBox box{self->box[0], self->box[1], self->box[2], self->box[3]};
  if (c->layout && c->key == key && c->align == self->align && c->box.left == box.left && c->box.top == box.top &&
      c->box.width == box.width && c->box.height == box.height && c->text == self->text)
    return c->layout;
  Qv_TextFontRef font = Qv__FindTextFont(key);
  if (!font) return nullptr;
  try {
    // The inputs are stored before the layout is built, and the text is laid out from the cache's
    // own copy, not from the buffer that edits change in place.
    c->key = key, c->text = self->text, c->box = box, c->align = self->align;
    c->layout = std::make_shared<const Qv_TextLayout>(
        Qv__LayoutText(font, c->text.data(), c->text.size(), box, self->align));
  } catch (const std::bad_alloc &) {
    // The stored inputs may already be the new ones here. If the old layout were kept, the next
    // call would match them and return a layout of the old text.
    c->layout.reset();
    return nullptr;
  }
  return c->layout;
}

// ---- drawing into the layer -------------------------------------------------------------

Qv_Image *RecordOf(Qv_Image *layer) {
  // An image layer holds its pixels in its inner layer, so drawing goes there; any other layer, or
  // an image layer without an inner one, is used directly.
  return layer->kind == QvImageKind_ImageLayer && layer->inner_layer ? layer->inner_layer : layer;
}

// Grows an area to the smallest rectangle holding both, corners included. An area with x2 < x1 is
// empty: adding it changes nothing, and adding to it copies the other. (10,10,20,20) widened by
// (15,5,30,12) becomes (10,5,30,20).
void Widen(LONG area[4], const LONG add[4]) {
  if (add[2] < add[0]) return;
  if (area[2] < area[0]) {
    std::copy(add, add + 4, area);
    return;
  }
  area[0] = std::min(area[0], add[0]), area[1] = std::min(area[1], add[1]);
  area[2] = std::max(area[2], add[2]), area[3] = std::max(area[3], add[3]);
}

// Draws the text over whatever the layer holds and does not remove an earlier drawing; edits
// therefore go through Rerender, which has the layer rebuilt. Returns 0 only without a layer. A
// missing font or missing pixel data still gives 1, with nothing drawn.
IPTR Perform(Qv_TextActionObject *self) {
  if (!self->layer) return 0;
  BoxFromPoints(self);
  Drawn(self);
  const LayoutRef layout = Layout(self);
  Qv_Image *record = RecordOf(self->layer);
  if (!layout) return 1;
  const Qv_TextBox box = BoxOf(self);
  const LONG bottom = box.top + box.height;
  LONG changed[4];
  // A layer with float data is drawn in float and its byte data is left alone; bytes are used only
  // when there is no float data.
  if (record->fdata_single)
    Qv__DrawTextLayout<float>(*layout, record->fdata_single, LONG(record->width), LONG(record->height), 0, 0, bottom,
                              changed);
  else if (record->data_single)
    Qv__DrawTextLayout<UBYTE>(*layout, record->data_single, LONG(record->width), LONG(record->height), 0, 0, bottom,
                              changed);
  else
    return 1;
  // Nothing was touched, for instance with empty text, so the layer is not reported as modified
  // and the drawn area stays as it was.
  if (changed[2] < changed[0]) return 1;
  // Widened, not replaced: repeated performs add up until Rerender starts the area afresh, so it
  // covers every place where the text may still be standing.
  Widen(self->drawn, changed);
  Qv_ModifiedLayer(record, changed[0], changed[1], changed[2], changed[3]);
  Qv_ModifiedImageData(record, changed[0], changed[1], changed[2], changed[3]);
  return 1;
}

// Draws the edits: the layer is rebuilt from its history over the area the
// text covered before and the box it may cover now.
void Rerender(Qv_TextActionObject *self) {
  if (!self->layer) return;
  BoxFromPoints(self);
  const Qv_TextBox box = BoxOf(self);
  // Corners are inclusive, hence the - 1: left 10 and width 21 cover columns 10 to 30.
  LONG area[4] = {box.left, box.top, box.left + box.width - 1, box.top + box.height - 1};
  // The old area has to be in the rebuild, or text that was moved or shortened would leave its
  // former pixels behind.
  Widen(area, self->drawn);
  if (const LayoutRef layout = Layout(self)) Widen(area, layout->ink);
  // Emptied only after it was added to the area above. Performing the step during the rebuild then
  // records just the pixels of the new text.
  self->drawn[0] = 0, self->drawn[2] = -1;
  Drawn(self);
  // The area is cut to the layer, as a box may reach past its edges: a left of -5 becomes 0, and a
  // right of 700 in a layer 640 wide becomes 639.
  Qv_RedoLayerActions(self->layer, std::max<LONG>(area[0], 0), std::max<LONG>(area[1], 0),
                      std::min<LONG>(area[2], LONG(self->layer->width) - 1),
                      std::min<LONG>(area[3], LONG(self->layer->height) - 1));
}

// ---- the caret --------------------------------------------------------------------------

// The caret's layer rectangle (x1, y1, x2, y2).
bool CaretRect(Qv_TextActionObject *self, LONG rect[4]) {
  const LayoutRef layout = Layout(self);
  if (!layout) return false;
  LONG x, top;
  Qv__TextCaretPosition(*layout, self->cursor, &x, &top);
  const Qv_TextBox box = BoxOf(self);
  // The caret is as tall as the font size but stops at the box's last row. With size 24, top 100
  // and a box from 90 with height 20, it ends at min(124, 110) - 1 = 109. A caret line starting
  // below the box would come out negative in height, so the next line keeps at least one row.
  const LONG bottom = std::min(top + self->font_size, box.top + box.height) - 1;
  rect[0] = x, rect[1] = top, rect[2] = x + 1, rect[3] = std::max(bottom, top);
  return true;
}

// Has the view paint the caret's area again (pixels, then the outline and
// the caret when shown).
void RedrawCaret(Qv_TextActionObject *self) {
  LONG r[4];
  if (!self->layer || !CaretRect(self, r)) return;
  Qv_Image *root = Qv_RootImageOf(self->layer);
  // A margin around the caret is repainted as well, so that the two lines DrawCaret paints in
  // window pixels are fully covered after the rectangle is converted from layer coordinates.
  LONG x1 = r[0] - 1, y1 = r[1] - 1, x2 = r[2] + 2, y2 = r[3] + 2;
  Qv_TransformBoundingBox(&self->layer->pos, &x1, &y1, &x2, &y2);
  if (root) Qv_RedrawImage(root, x1, y1, x2, y2);
}

// Only flips the flag and asks for a repaint; the caret itself is painted by DrawCaret when the
// view draws the outline. Hiding must come before anything that moves the cursor or changes the
// text, because RedrawCaret works out the area from the current state and would otherwise miss the
// old caret.
void SetCaret(Qv_TextActionObject *self, bool shown) {
  if (self->caret_shown == ULONG(shown)) return;
  self->caret_shown = shown ? 1 : 0;
  RedrawCaret(self);
}

// Paints only for the layer's edited action, so a step whose editing has ended shows no caret even
// if its flag is still set. The handle compared is the outermost object's, as that is what the
// layer records.
void DrawCaret(Qv_TextActionObject *self) {
  LONG r[4];
  if (!self->caret_shown || !self->layer || self->layer->edited_action != Qv_GetTopMostObject(self->header.Handle) ||
      !CaretRect(self, r))
    return;
  Qv_Image *root = Qv_RootImageOf(self->layer);
  const Qv_ImageView *view = root ? root->current_view.load() : nullptr;
  if (!view) return;
  const Qv_ImageViewHead *head = Qv_ViewHead(view);
  if (!head->box) return;
  Qv_DrawInfo *di = Qv_LockDrawInfoAreaDebug(head->handle, 0, 0, 0, 0, "Vls/Actions/TextAction", __LINE__);
  if (!di) return;
  const LONG vx1 = head->box->X + head->scroll_x, vy1 = head->box->Y + head->scroll_y;
  if (di->rp && head->visible_width > 0 && head->visible_height > 0) {
    // The clip lives only inside this block, so it is gone before the draw info is unlocked below.
    Qv_ClipNarrower clip(di->rp, vx1, vy1, head->visible_width, head->visible_height);
    const LONG x = LayerToWindowX(self->layer, r[0], r[1]);
    // The lower end is taken from the row after the caret's last one, less one window pixel, so a
    // magnified last row is covered in full. When zoomed out both ends may meet, and the max keeps
    // one pixel visible.
    const LONG y1 = LayerToWindowY(self->layer, r[0], r[1]), y2 = LayerToWindowY(self->layer, r[0], r[3] + 1);
    // Dark with a light line beside it: it shows on any picture.
    DrawLine(di->rp, WORD(x), WORD(y1), WORD(x), WORD(std::max(y1, y2 - 1)), QvPEN_Direct | 0x000000);
    DrawLine(di->rp, WORD(x + 1), WORD(y1), WORD(x + 1), WORD(std::max(y1, y2 - 1)), QvPEN_Direct | 0xFFFFFF);
  }
  Qv_UnlockDrawInfoDebug(head->handle, "Vls/Actions/TextAction", __LINE__);
}

// ---- editing ------------------------------------------------------------------------------

void Changed(Qv_TextActionObject *self) {
  const size_t length = Length(self);
  {
    const auto hold = HoldBoxAndText(self);
    // Restores the rule that all bytes after the terminator are zero. Erasing bytes 1 and 2 of
    // "abcd" moves "d" and its terminator down but leaves the old "d" at byte 3, which is cleared
    // here.
    std::memset(self->text + length, 0, kQvTextActionCapacity - length);
  }
  // An edit that replaces the whole text may leave it shorter than the old cursor position.
  self->cursor = std::min<ULONG>(self->cursor, ULONG(length));
  __atomic_add_fetch(&self->dirty, 1, __ATOMIC_ACQ_REL);
  // The history row shows the text.
  Qv_DoMethod(self->header.SuperHandle, Qv_SetActionName,
              self->text[0] ? self->text : Qv_GetCatalogString(kTextText));
}

// The longest start of `bytes` (at most `count`) that fits in the buffer and
// ends on a character boundary.
size_t Fitting(const Qv_TextActionObject *self, const char *bytes, size_t count) {
  // Room leaves one byte for the terminator. When the input is too long it is walked by whole
  // characters: with room for 4, one single-byte character followed by two of two bytes ends at 3,
  // as the next would end at 5.
  const size_t room = kQvTextActionCapacity - 1 - Length(self);
  if (count <= room) return count;
  size_t cut = 0;
  for (size_t i = 0; i < room;) {
    const size_t next = Qv__NextCharacter(bytes, count, i);
    if (next > room) break;
    cut = i = next;
  }
  return cut;
}

void Insert(Qv_TextActionObject *self, const char *bytes, size_t count) {
  // The count is cut first; the move below trusts it and would otherwise push the tail past the
  // end of the buffer.
  count = Fitting(self, bytes, count);
  if (count == 0) return;
  const size_t length = Length(self);
  {
    const auto hold = HoldBoxAndText(self);
    // The + 1 takes the terminator along with the tail.
    std::memmove(self->text + self->cursor + count, self->text + self->cursor, length - self->cursor + 1);
    std::memcpy(self->text + self->cursor, bytes, count);
  }
  self->cursor += ULONG(count);
  Changed(self);
}

void Erase(Qv_TextActionObject *self, size_t from, size_t to) {
  const size_t length = Length(self);
  // An empty or reversed range, or one past the end, changes nothing and does not count as an
  // edit.
  if (from >= to || to > length) return;
  {
    const auto hold = HoldBoxAndText(self);
    std::memmove(self->text + from, self->text + to, length - to + 1);
  }
  self->cursor = ULONG(from);
  Changed(self);
}

// Writes one to three bytes without a terminator and returns their number; the code must be below
// 0x10000. 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
size_t Utf8(ULONG code, char out[4]) {
  if (code < 0x80) return out[0] = char(code), 1;
  if (code < 0x800) return out[0] = char(0xC0 | code >> 6), out[1] = char(0x80 | (code & 0x3F)), 2;
  out[0] = char(0xE0 | code >> 12), out[1] = char(0x80 | ((code >> 6) & 0x3F)), out[2] = char(0x80 | (code & 0x3F));
  return 3;
}

// The clipboard's text without control characters other than line ends
// and tabs.
void Paste(Qv_TextActionObject *self) {
  char *clip = Qv_GetClipboardText();
  if (!clip) return;
  std::string kept;
  for (const char *p = clip; *p; ++p) {
    // Read as unsigned, so the bytes of multi-byte characters, all 0x80 or more, pass the test
    // below; as signed char they would be negative and be dropped.
    const UBYTE c = UBYTE(*p);
    if (c >= 0x20 || c == '\n' || c == '\r' || c == '\t') kept += char(c);
  }
  std::free(clip);
  Insert(self, kept.data(), kept.size());
}

void Key(Qv_TextActionObject *self, ULONG code, ULONG qualifier) {
  const bool shift = qualifier & (QvQUAL_Shift | 2);
  const size_t length = Length(self);
  // Any key with Control ends here, so shortcuts never insert their letter as text.
  if (qualifier & QvQUAL_Control) {
    if (code == 'v') Paste(self);
    return;
  }
  if (code == 8) {
    // Backspace removes the character before the caret, with Shift everything before it. The
    // Delete branch below does the same forwards.
    if (self->cursor > 0) Erase(self, shift ? 0 : Qv__PreviousCharacter(self->text, self->cursor), self->cursor);
  } else if (code == 127) {
    if (self->cursor < length) {
      const size_t cursor = self->cursor;
      Erase(self, cursor, shift ? length : Qv__NextCharacter(self->text, length, cursor));
    }
  } else if (code >= 0x20 || code == '\r' || code == '\t') {
    char bytes[4];
    Insert(self, bytes, Utf8(code, bytes));
  }
}

// Hides the caret at the old place, moves, then shows it at the new one, so both places are
// repainted. A move to the same position leaves the blinking undisturbed.
void MoveCursor(Qv_TextActionObject *self, size_t to) {
  if (to == self->cursor) return;
  SetCaret(self, false);
  self->cursor = ULONG(to);
  SetCaret(self, true);
}

IPTR Input(Qv_TextActionObject *self, const IPTR *args) {
  Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
  const auto *event = Qv_WordToPtr<const Qv_InputEvent>(args[1]);
  // Returns 2 when the image, its current layer or the event is missing; from here on the answer
  // is 1, even for events that do nothing.
  if (!image || !image->current_layer || !event) return 2;
  const ULONG qualifier = ULONG(event->Qualifier);
  switch (ULONG(event->Class)) {
    case QvIDCMP_MouseButtons:
      if (event->Code == QvCODE_LeftButtonDown && self->layer) {
        const LayoutRef layout = Layout(self);
        if (!layout) break;
        const LONG x = Qv_ToolWindowToLayerX(self->layer, event->MouseX, event->MouseY);
        const LONG y = Qv_ToolWindowToLayerY(self->layer, event->MouseX, event->MouseY);
        MoveCursor(self, Qv__TextIndexAtPoint(*layout, Length(self), x, y));
      }
      break;
    case QvIDCMP_RawKey:
      if (!self->editable) break;
      if (event->Code == QvRAWKEY_CursorRight) MoveCursor(self, Qv__NextCharacter(self->text, Length(self), self->cursor));
      if (event->Code == QvRAWKEY_CursorLeft) MoveCursor(self, Qv__PreviousCharacter(self->text, self->cursor));
      break;
    case QvIDCMP_VanillaKey:
      if (self->editable) {
        // Hidden while the layout still belongs to the old text, so the right spot is repainted.
        // The typed text is not drawn here but at the next tick, which lets several quick keys
        // share one rebuild of the layer.
        SetCaret(self, false);
        Key(self, ULONG(event->Code), qualifier);
      }
      break;
    case QvIDCMP_IntuiTicks:
      // A tick with pending edits draws them and shows the caret at its new place; a tick without
      // any toggles it, which makes it blink.
      if (Dirty(self)) {
        Rerender(self);
        SetCaret(self, true);
      } else {
        SetCaret(self, !self->caret_shown);
      }
      break;
    default: break;
  }
  return 1;
}

// ---- the class ----------------------------------------------------------------------------

template <size_t N>
void CopyCut(char (&to)[N], const char *from) {
  // Cuts to N - 1 bytes, then steps back while the first byte left out continues a character. For
  // a 128-byte target and a two-byte character at bytes 126 and 127, the cut moves from 127 to
  // 126. The rest is filled with zeros, as the text buffer's rule asks.
  size_t n = std::min(std::strlen(from), N - 1);
  // Never half a character.
  while (n > 0 && n < std::strlen(from) && (UBYTE(from[n]) & 0xC0) == 0x80) --n;
  std::memcpy(to, from, n);
  std::memset(to + n, 0, N - n);
}

IPTR SetLayer(Qv_TextActionObject *self, ULONG id, IPTR *args) {
  auto *image = reinterpret_cast<Qv_Image *>(args[0]);
  // The argument itself is replaced, so when an image is passed, its current layer is what gets
  // recorded and handed on.
  if (image && image->current_layer) args[0] = reinterpret_cast<IPTR>(image->current_layer);
  return Qv__KeepActionRecord(&self->header, &self->layer, id, args);
}

IPTR EndEdit(Qv_TextActionObject *self, ULONG id, IPTR *args) {
  // Must precede the superclass call, which clears the layer's edited action. Edits typed since
  // the last tick are still pending afterwards and are drawn before returning, so none are left
  // undrawn.
  SetCaret(self, false);
  const IPTR result = Qv__ActionSuper(&self->header, id, args);
  if (Dirty(self)) Rerender(self);
  return result;
}

IPTR DoTextAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_TextActionObject *self = Self(object);
  switch (id) {
    case Qv_GetActionName: return reinterpret_cast<IPTR>(Qv_GetCatalogString(kTextText));
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Perform(self);
    case Qv_SetActionLayer: return SetLayer(self, id, args);
    case Qv_EndActionEdit: return EndEdit(self, id, args);
    case Qv_DrawActionOutline: {
      // The superclass paints outline and handles first, so the caret ends up on top of them.
      const IPTR result = Qv__ActionSuper(object, id, args);
      DrawCaret(self);
      return result;
    }
    case Qv_SetActionBox:
    case Qv_ComputeActionBox: {
      const IPTR result = Qv__ActionSuper(object, id, args);
      BoxFromPoints(self);
      return result;
    }
    case Qv_HandleActionInput: return Input(self, args);
    case Qv_SetTextActionFontSize:
      // Like the face, style and alignment setters, this only stores the value and does not count
      // as an edit; the layer shows it the next time the step is drawn.
      self->font_size = std::clamp<LONG>(Qv_WordToLONG(args[0]), 1, Qv_LargestTextSize);
      return ULONG(self->font_size);
    case Qv_GetTextActionFontSize: return ULONG(self->font_size);
    case Qv_SetTextActionFontName:
      if (args[0]) CopyCut(self->face, reinterpret_cast<const char *>(args[0]));
      return 0;
    case Qv_GetTextActionFontName: return reinterpret_cast<IPTR>(self->face);
    case Qv_SetTextActionString: {
      const char *text = args[0] ? reinterpret_cast<const char *>(args[0]) : "";
      {
        const auto hold = HoldBoxAndText(self);
        CopyCut(self->text, text);
      }
      Changed(self);
      return 0;
    }
    case Qv_GetTextActionString: return reinterpret_cast<IPTR>(self->text);
    case Qv_SetTextActionTrans: self->transparency = UBYTE(args[0]); return self->transparency;
    case Qv_GetTextActionTrans: return self->transparency;
    // Only the low byte counts and 0 is raised to 1, no smoothing: 9 gives 4, and 256 gives 1.
    case Qv_SetTextActionAntiAlias: self->factor = UBYTE(std::clamp<LONG>(LONG(args[0] & 0xFF), 1, 4)); return self->factor;
    case Qv_GetTextActionAntiAlias: return self->factor;
    case Qv_SetTextActionStyle: self->style = ULONG(args[0]) & 7; return self->style;
    case Qv_GetTextActionStyle: return self->style;
    case Qv_SetTextActionFontExtra: self->extra = ULONG(args[0]); return self->extra;
    case Qv_GetTextActionFontExtra: return self->extra;
    case Qv_GetTextActionBackground: return 0;
    case Qv_SetTextActionAlign: self->align = std::min<ULONG>(ULONG(args[0]), QvTextAlign_Right); return self->align;
    case Qv_GetTextActionAlign: return self->align;
    case Qv_GetTextActionCursor: return self->cursor;
    case Qv_SetTextActionCursor: {
      const size_t length = Length(self);
      // A position past the end becomes the end, and one inside a character moves back to its
      // start: 1 in a text of one two-byte character becomes 0.
      size_t to = std::min<size_t>(size_t(args[0]), length);
      while (to > 0 && to < length && (UBYTE(self->text[to]) & 0xC0) == 0x80) --to;
      MoveCursor(self, to);
      return self->cursor;
    }
    case Qv_GetTextActionDirty: return Dirty(self);
    case Qv_DrawTextCursor: SetCaret(self, !self->caret_shown); return 0;
    case Qv_EraseTextCursor: SetCaret(self, false); return 0;
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool TextAction_Setup(Qv_Object *object, TagItem *tags) {
  Qv_TextActionObject *self = Self(object);
  // Made first, as drawing and caret placement depend on it; without it the setup fails.
  self->cache = new (std::nothrow) LayoutCache;
  if (!self->cache) return false;
  self->font_size = std::clamp<LONG>(Qv_WordToLONG(GetTagData(Qv_SetTextActionFontSize, 24, tags)), 1, Qv_LargestTextSize);
  CopyCut(self->face, reinterpret_cast<const char *>(GetTagData(Qv_SetTextActionFontName, IPTR("DejaVu Sans"), tags)));
  CopyCut(self->text, reinterpret_cast<const char *>(GetTagData(Qv_SetTextActionString, IPTR(""), tags)));
  self->editable = 1;
  self->transparency = UBYTE(GetTagData(Qv_SetTextActionTrans, 255, tags));
  self->factor = UBYTE(std::clamp<LONG>(LONG(GetTagData(Qv_SetTextActionAntiAlias, 2, tags) & 0xFF), 1, 4));
  self->style = ULONG(GetTagData(Qv_SetTextActionStyle, 0, tags)) & 7;
  self->align = std::min<ULONG>(ULONG(GetTagData(Qv_SetTextActionAlign, 0, tags)), QvTextAlign_Right);
  self->layer = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionLayer, 0, tags));
  // x2 below x1 marks the drawn area as empty, so the first Rerender does not add a place where
  // nothing was drawn.
  self->drawn[2] = -1;
  self->box[0] = Qv_WordToLONG(GetTagData(Qv_SetActionX, 0, tags));
  self->box[1] = Qv_WordToLONG(GetTagData(Qv_SetActionY, 0, tags));
  self->cursor = ULONG(Length(self));
  Qv_DoMethod(object->SuperHandle, Qv_SetActionIcon, "Data/Images/ToolBar/Text");
  Qv__SetActionLook(object, QvActionStyle_Box, self->text[0] ? self->text : Qv_GetCatalogString(kTextText));
  return true;
}

void TextAction_Release(Qv_Object *object) {
  // Layouts already handed out stay valid, since their holders share ownership; the pointer is
  // cleared so that later calls see there is no cache.
  delete Self(object)->cache;
  Self(object)->cache = nullptr;
}

constexpr qv::ClassInfo kTextActionInfo{.Name = "TextAction",
                                        .Super = "RootAction",
                                        .ClassID = QvClassID_TextAction,
                                        .InstanceSize = sizeof(Qv_TextActionObject),
                                        .Do = DoTextAction,
                                        .Methods = kTextActionMethods,
                                        .Setup = TextAction_Setup,
                                        .Release = TextAction_Release,
                                        .Credit = "Vellichrome text step"};
using TextActionClass = qv::ClassOf<kTextActionInfo>;

}  // namespace

ULONG Qv_InitTextActionClass(Qv_GlobalData *gd) { return TextActionClass::Init(gd); }
void Qv_CleanupTextActionClass() { TextActionClass::Cleanup(); }
