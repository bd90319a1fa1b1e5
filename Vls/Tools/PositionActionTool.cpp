// PositionActionTool: moves a recorded step or its points (see
// PositionActionTool.h).
#include "Vls/Tools/PositionActionTool.h"

#include <algorithm>
#include <cstdlib>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/LinkedList.h"
#include "Qv/ListTree.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"

namespace {

using Points = std::vector<Qv_ActionPoint>;

constexpr ULONG kCropFlag = 0x2000;       // a crop box: kept within the image
// Class ids are compared here by their upper 16 bits, so ids that differ only in the low word
// count as the same class.
constexpr ULONG kTransformClassWord = QvClassID_TransformAction >> 16;
constexpr LONG kGrabWindowPixels = 15;    // the grab margin in window pixels
constexpr LONG kPickMargin = 7;           // around steps other than the selected one

// Instance data of the tool. Self casts a Qv_Object pointer straight to this struct, so header has
// to remain the first member. press, start, last, code, grabbed and at_press belong to one drag:
// StartDrag fills them and the Follow and EndDrag calls after it read them.
struct Qv_PositionActionToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG button;
  ULONG options;
  ULONG x_edit, y_edit;
  // Refreshed by SelectedStep on each event. Qv_DeselectObject relies on it, because that method
  // brings no event from which to look the step up.
  ULONG selected;     // the step edited, 0 when none is on the current layer
  Qv_Image *image;    // the image the drag is on
  int grabbed;        // the point dragged (index), -1 the whole step
  ULONG dragging;
  LONG press_x, press_y;
  ULONG flags;
  ULONG class_filter;
  ULONG mode;
  ULONG code;         // the pointer code at the press
  LONG start_x, start_y;  // the grabbed point, or the step's box, at the press
  LONG last_x, last_y;
  // Owned by the tool: allocated in Setup, deleted in Release, and overwritten at each StartDrag.
  Points *at_press;   // the step's points at the press
};

Qv_PositionActionToolObject *Self(Qv_Object *object) {
  return reinterpret_cast<Qv_PositionActionToolObject *>(object);
}

// ---- points ------------------------------------------------------------------------------

Points ReadPoints(ULONG action) {
  // The result is a copy, empty when there is no action or the action has no point group. Changing
  // it does not touch the step until WritePoints sends it back.
  Points points;
  const ULONG group = action ? ULONG(Qv_DoMethod(action, Qv_GetActionPoints)) : 0;
  for (ULONG p = group ? ULONG(Qv_DoMethod(group, Qv_GetFirstItem)) : 0; p; p = ULONG(Qv_DoMethod(group, Qv_GetNextItem, p)))
    points.push_back({Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionX)), Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionY))});
  return points;
}

// Flattens the points to x, y pairs. The count passed on is in points, not in LONGs: four points
// give eight values and a count of 4.
void WritePoints(ULONG action, const Points &points) {
  std::vector<LONG> xy;
  for (const Qv_ActionPoint &p : points) xy.push_back(p.x), xy.push_back(p.y);
  Qv__WriteActionPoints(action, xy.data(), ULONG(points.size()));
}

ULONG FlagsOf(ULONG action) { return ULONG(Qv_DoMethod(action, Qv_GetActionFlags)); }
// The low byte of the flags word is a style number, so it is masked out and compared as a whole,
// unlike the single-bit flags above it.
bool IsBox(ULONG action) { return (FlagsOf(action) & 0xFF) == QvActionStyle_Box; }
// Steps that end the layer's history, and the corners of a selection
// (which lies on the image, whatever the layer's placement), are edited in
// image pixels.
bool InImageSpace(ULONG action) {
  // The barrier test comes first, so the transform target is asked only of steps that are not
  // barriers and whose class word is that of a transform.
  if (FlagsOf(action) & QvActionFlag_Barrier) return true;
  return (Qv_GetObjectClassID(action) >> 16) == kTransformClassWord &&
         Qv_DoMethod(action, Qv_GetTransformActionTarget) == QvTransformTarget_Selection;
}

// x, y, width, height.
void BoxOf(ULONG action, LONG box[4]) {
  // Copies the four values out, so callers keep the old box while they move the step. A step
  // without a box reads as all zeros, and callers need no null test.
  const LONG *b = reinterpret_cast<const LONG *>(Qv_DoMethod(action, Qv_GetActionBox));
  if (b) std::copy(b, b + 4, box);
  else std::fill(box, box + 4, 0);
}

bool Within(LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; }

// ---- the pointer ------------------------------------------------------------------------

struct Pointer {
  // The units depend on the step passed to PointerOf, so a Pointer made for one step must not be
  // compared with the points of a step edited in the other space.
  LONG x = 0, y = 0;  // layer position (image position for image-space steps)
  LONG margin = 16;   // the grab margin in those units
};

Pointer PointerOf(Qv_Image *image, ULONG action, const Qv_InputEvent *event) {
  Pointer p;
  Qv_Image *layer = image->current_layer;
  // Without a current layer there is no layer mapping to use, so image pixels are the fallback
  // even for a layer step.
  if (!layer || (action && InImageSpace(action))) {
    p.x = Qv_ToolWindowToImageX(image, event->MouseX), p.y = Qv_ToolWindowToImageY(image, event->MouseY);
    // Mapping both 15 and 0 and subtracting cancels the scroll offset and leaves only the scale.
    // At 1:1 that is 15 + 1 = 16; zoomed in so far that both map to the same pixel, it is 0 + 1 =
    // 1.
    p.margin = WindowToImageX(image, kGrabWindowPixels) - WindowToImageX(image, 0) + 1;
  } else {
    p.x = Qv_ToolWindowToLayerX(layer, event->MouseX, event->MouseY);
    p.y = Qv_ToolWindowToLayerY(layer, event->MouseX, event->MouseY);
    p.margin = WindowToLayerX(layer, kGrabWindowPixels) - WindowToLayerX(layer, 0) + 1;
  }
  // The mapped difference may be negative when a layer's x axis runs the other way; a margin below
  // 1 would make the range tests fail even on the point itself.
  p.margin = std::max<LONG>(p.margin, 1);
  return p;
}

ULONG CornerCode(int index);

// The point of a box a pointer code drags: a corner, or the one whose
// coordinate an edge moves (top: the first, right: the second, bottom: the
// third, left: the fourth); -1 for a whole move.
int PointOfCode(ULONG code) {
  // An edge shares its point with a corner, so the index alone does not tell which sides move.
  // Qv_KeepActionRectangle therefore needs the code as well: top-left and top both give 0, but
  // only top-left may move the left side.
  switch (code) {
    case QvActionPointer_TopLeft:
    case QvActionPointer_Top: return 0;
    case QvActionPointer_TopRight:
    case QvActionPointer_Right: return 1;
    case QvActionPointer_BottomRight:
    case QvActionPointer_Bottom: return 2;
    case QvActionPointer_BottomLeft:
    case QvActionPointer_Left: return 3;
    default: return -1;
  }
}

// Needs at least four points, which CodeAt checks beforehand. It takes the extremes of all four,
// so it also holds for a box whose corners have swapped sides. A position exactly on the frame is
// not inside and can still take an edge or corner.
bool StrictlyInside(const Points &p, const Pointer &at) {
  const auto [left, right] = std::minmax({p[0].x, p[1].x, p[2].x, p[3].x});
  const auto [top, bottom] = std::minmax({p[0].y, p[1].y, p[2].y, p[3].y});
  return at.x > left && at.x < right && at.y > top && at.y < bottom;
}

// The pointer code over the selected step: what a press there takes.
ULONG CodeAt(const Qv_PositionActionToolObject *self, ULONG action, const Pointer &at) {
  const ULONG mode = self->mode;
  if (mode == QvPositionActionMode_Move) return QvActionPointer_Move;
  const Points points = ReadPoints(action);
  if (points.size() == 4 && (IsBox(action) || mode == QvPositionActionMode_Points)) {
    // Has to come before the frame test, whose corner squares reach inwards too: at (5, 5) in a
    // box from (0, 0) to (100, 60) with margin 16, the frame test would answer top-left instead of
    // a move.
    if ((self->flags & QvPositionAction_InsideMoves) && StrictlyInside(points, at)) return QvActionPointer_Move;
    return Qv_ActionBoxPointerAt(points, at.x, at.y, at.margin);
  }
  if (Qv_ActionPointAt(points, false, at.x, at.y, at.margin) >= 0) return QvActionPointer_Move;
  LONG box[4];
  BoxOf(action, box);
  const LONG m = at.margin;
  // Box width and height count both end pixels, hence the - 1: left 10 and width 20 cover 10 to
  // 29, and margin 16 widens that to -6 to 45.
  return Within(at.x, box[0] - m, box[0] + box[2] - 1 + m) && Within(at.y, box[1] - m, box[1] + box[3] - 1 + m)
             ? QvActionPointer_Move
             : QvActionPointer_None;
}

// ---- the fields ---------------------------------------------------------------------------

void ShowPosition(Qv_PositionActionToolObject *self, LONG x, LONG y) {
  // NumberField makes each value set on a field report back to the tool. The guard spans both sets
  // so that a position merely shown is not taken for a typed one. Either field may be 0 if it
  // could not be created.
  Qv_QuietSets quiet;
  if (self->x_edit) Qv_DoMethod(self->x_edit, Qv_SetNumericValue, qv::ToWord(x));
  if (self->y_edit) Qv_DoMethod(self->y_edit, Qv_SetNumericValue, qv::ToWord(y));
}

void ShowBoxPosition(Qv_PositionActionToolObject *self, ULONG action) {
  LONG box[4];
  BoxOf(action, box);
  ShowPosition(self, box[0], box[1]);
}

// A typed value moves the history's selected step (not while dragging).
IPTR EditMoves(Qv_PositionActionToolObject *self, bool x_edit, LONG value) {
  // During a drag the pointer decides the position, and a move from the fields would mix with the
  // drag's own deltas.
  if (self->dragging) return 0;
  // From here on each path has to reach the unlock at the end; only a null image, which took no
  // lock, returns early.
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  if (!image) return 0;
  const Qv_Image *root = Qv_RootImageOf(image);
  const ULONG action = root && root->history ? ULONG(Qv_DoMethod(root->history, Qv_GetListTreeActiveItem)) : 0;
  if (action) {
    LONG box[4];
    BoxOf(action, box);
    // The typed value is a target, while the step is moved by a difference. With the box's left at
    // 40, typing 55 gives dx = 15 and dy = 0, so the other axis stays put.
    const LONG dx = x_edit ? value - box[0] : 0, dy = x_edit ? 0 : value - box[1];
    if (dx || dy) {
      // The outline is ended before the points move and begun again after, so that it is taken
      // away at the old place and drawn at the new one.
      Qv_DoMethod(action, Qv_EndActionEdit);
      Qv_DoMethod(action, Qv_MoveActionPoints, qv::ToWord(dx), qv::ToWord(dy));
      Qv_DoMethod(action, Qv_BeginActionEdit);
      if (self->flags & QvPositionAction_Redo)
        Qv_RedoAllLayerActions(reinterpret_cast<Qv_Image *>(Qv_DoMethod(action, Qv_GetActionLayer)));
    }
  }
  Qv_UnlockImage(image, QvImageLock_Shared);
  return 1;
}

// ---- picking ------------------------------------------------------------------------------

ULONG ClassWordOf(ULONG action) { return Qv_GetObjectClassID(action) >> 16; }

// The newest step on the current layer whose box (grown by a margin) holds
// the point; the walk stops at steps that end what can be edited.
ULONG PickAt(const Qv_PositionActionToolObject *self, Qv_Image *image, LONG x, LONG y) {
  const Qv_Image *root = Qv_RootImageOf(image);
  if (!root || !root->history) return 0;
  const Qv_Image *layer = image->current_layer;
  for (ULONG a = ULONG(Qv_DoMethod(root->history, Qv_GetFirstItem)); a; a = ULONG(Qv_DoMethod(root->history, Qv_GetNextItem, a))) {
    const ULONG word = ClassWordOf(a);
    const Qv_Image *on = reinterpret_cast<const Qv_Image *>(Qv_DoMethod(a, Qv_GetActionLayer));
    // A step without a layer never counts as here: the null test keeps it from matching a null
    // current or paint layer. Steps on the paint layer count along with those on the current one.
    const bool here = on && (on == layer || on == image->paint_layer);
    // The stop tests come before the class filter, so a step of an unwanted class still ends the
    // walk. A collapse stops it on whatever layer it lies, a fill only on this layer, and a
    // barrier unless it is a transform.
    if (word == (QvClassID_CollapseAction >> 16)) break;
    if (word == (QvClassID_FillImageAction >> 16) && here) break;
    if ((FlagsOf(a) & QvActionFlag_Barrier) && word != kTransformClassWord) break;
    // The filter compares the whole class id, not just the upper word used by the stop tests; 0
    // lets each class through.
    if (self->class_filter && Qv_GetObjectClassID(a) != self->class_filter) continue;
    if (!here) continue;
    LONG box[4];
    BoxOf(a, box);
    if (Within(x, box[0] - kPickMargin, box[0] + box[2] - 1 + kPickMargin) &&
        Within(y, box[1] - kPickMargin, box[1] + box[3] - 1 + kPickMargin))
      return a;
  }
  return 0;
}

// ---- dragging -----------------------------------------------------------------------------

void Redraw(Qv_PositionActionToolObject *self, ULONG action, bool erase) {
  // With KeepOutline the embedding tool draws the outline, so both halves of the erase and draw
  // pair are skipped together.
  if (self->flags & QvPositionAction_KeepOutline) return;
  Qv_DoMethod(action, erase ? Qv_EndActionEdit : Qv_BeginActionEdit);
}

void StartDrag(Qv_PositionActionToolObject *self, Qv_Image *image, ULONG action, const Pointer &at) {
  // last starts equal to press, so the first whole-step delta is measured from the press, and a
  // release at the same spot causes no move.
  self->press_x = self->last_x = at.x;
  self->press_y = self->last_y = at.y;
  const Points points = ReadPoints(action);
  *self->at_press = points;
  if (self->mode == QvPositionActionMode_Move) {
    self->grabbed = -1;
    self->code = QvActionPointer_Move;
  } else {
    const bool box = points.size() == 4 && (IsBox(action) || self->mode == QvPositionActionMode_Points);
    self->code = CodeAt(self, action, at);
    // A box's frame: the pointer code says what the press takes, so that
    // the pointer's shape tells it beforehand, also on a box smaller than
    // the margins round its corners.
    self->grabbed = box ? PointOfCode(self->code) : Qv_ActionPointAt(points, false, at.x, at.y, at.margin);
    // A press that takes no point moves the whole step, even where CodeAt answered none. Only
    // Press, with the Pick flag, turns away presses outside the step's box.
    if (self->grabbed < 0) self->code = QvActionPointer_Move;
  }
  if (self->grabbed >= 0) {
    self->start_x = points[size_t(self->grabbed)].x, self->start_y = points[size_t(self->grabbed)].y;
  } else {
    LONG b[4];
    BoxOf(action, b);
    self->start_x = b[0], self->start_y = b[1];
  }
  self->image = image;
  self->dragging = 1;
  // Pairs with Qv_ReleaseToolPointer, which EndDrag sends, or Release if the tool goes away in the
  // middle of a drag.
  Qv_DoMethod(Qv_GetTopMostObject(self->header.Handle), Qv_GrabToolPointer, image);
}

// Crop boxes stay on the image: their points within 0 .. the image's size.
void ClampToImage(Points &points, const Qv_Image *image) {
  for (Qv_ActionPoint &p : points) {
    // The upper limit is the width itself, not width - 1: in an image 100 wide, a point may lie at
    // 100, so a crop box can take in the last pixel.
    p.x = std::clamp<LONG>(p.x, 0, LONG(image->width));
    p.y = std::clamp<LONG>(p.y, 0, LONG(image->height));
  }
}

void DragPoint(Qv_PositionActionToolObject *self, ULONG action, const Pointer &at) {
  Points points = ReadPoints(action);
  const size_t i = size_t(self->grabbed);
  // The points are read afresh for each move, so the index from the press is checked against the
  // count the step has now.
  if (i >= points.size()) return;
  const Qv_ActionPoint before = points[i];
  // Computed from the press, not from the last move, so errors do not add up and the grab offset
  // is kept: a point at 100 pressed at 103 goes to 107 when the pointer is at 110.
  points[i] = {self->start_x + at.x - self->press_x, self->start_y + at.y - self->press_y};
  // Clamping comes before the rectangle is restored, so that the neighbouring corners are derived
  // from a point already on the image.
  if (FlagsOf(action) & kCropFlag) ClampToImage(points, self->image);
  const bool four = points.size() == 4 && self->at_press->size() == 4;
  if (four && (IsBox(action) || self->mode == QvPositionActionMode_Points)) {
    Qv_KeepActionRectangle(points, *self->at_press, self->code);
  } else if (four && self->mode == QvPositionActionMode_Convex && !Qv_IsConvexQuadrangle(points)) {
    // Only this move is dropped. As the next one is again measured from the press, the corner
    // catches up as soon as the pointer gives a convex shape.
    points[i] = before;  // a corner never turns the quadrangle inside out
  }
  WritePoints(action, points);
  ShowPosition(self, points[i].x, points[i].y);
}

void DragWhole(Qv_PositionActionToolObject *self, ULONG action, const Pointer &at) {
  // Qv_MoveActionPoints takes a difference, so a whole move goes from event to event, unlike
  // DragPoint, which works from the press.
  LONG dx = at.x - self->last_x, dy = at.y - self->last_y;
  if (FlagsOf(action) & kCropFlag) {
    // The box stops at the image's edges (its right edge one past the last pixel).
    LONG b[4];
    BoxOf(action, b);
    // Allows the same range as ClampToImage: with image width 100 and box width 41, left may reach
    // 60, and the box then ends at 60 + 41 - 1 = 100. The inner max keeps the upper limit from
    // falling below 0 for a box wider than the image, since std::clamp needs ordered limits.
    const LONG left = std::clamp<LONG>(b[0] + dx, 0, std::max<LONG>(LONG(self->image->width) - b[2] + 1, 0));
    const LONG top = std::clamp<LONG>(b[1] + dy, 0, std::max<LONG>(LONG(self->image->height) - b[3] + 1, 0));
    dx = left - b[0], dy = top - b[1];
  }
  if (dx || dy) Qv_DoMethod(action, Qv_MoveActionPoints, qv::ToWord(dx), qv::ToWord(dy));
  ShowBoxPosition(self, action);
}

void Follow(Qv_PositionActionToolObject *self, ULONG action, const Pointer &at) {
  // In None mode a press still starts a drag and grabs the pointer, but the step is left untouched
  // until EndDrag releases it.
  if (self->mode == QvPositionActionMode_None) return;
  // The order matters: take the outline away while the points are still the old ones, move them,
  // recompute the box from the new points, then draw again.
  Redraw(self, action, true);
  if (self->grabbed >= 0) DragPoint(self, action, at);
  else DragWhole(self, action, at);
  Qv_DoMethod(action, Qv_ComputeActionBox);
  Redraw(self, action, false);
  if (self->flags & QvPositionAction_Perform) Qv_DoMethod(action, Qv_PerformAction);
  // When the embedding tool looks after the outline, the layer is replayed on each drag step;
  // otherwise the replay waits for EndDrag.
  if ((self->flags & QvPositionAction_KeepOutline) && (self->flags & QvPositionAction_Redo))
    Qv_RedoAllLayerActions(self->image->current_layer);
  self->last_x = at.x, self->last_y = at.y;
}

// action may be 0 when the step vanished during the drag. The drag state and the pointer grab are
// given up before that is tested, so the tool cannot stay stuck in a drag.
void EndDrag(Qv_PositionActionToolObject *self, ULONG action) {
  self->dragging = 0;
  Qv_DoMethod(Qv_GetTopMostObject(self->header.Handle), Qv_ReleaseToolPointer);
  Qv_Image *image = self->image;
  self->image = nullptr;
  if (!action || !image || !image->current_layer) return;
  if (self->mode != QvPositionActionMode_None) {
    // The outline is off while the layer is replayed and the step performed, and is put back
    // afterwards.
    Qv_DoMethod(action, Qv_EndActionEdit);
    if (self->flags & QvPositionAction_Redo) {
      Qv_Image *layer = reinterpret_cast<Qv_Image *>(Qv_DoMethod(action, Qv_GetActionLayer));
      // A step that names no layer has the image's current layer replayed instead.
      Qv_RedoAllLayerActions(layer ? layer : image->current_layer);
    }
    if (self->flags & QvPositionAction_Perform) Qv_DoMethod(action, Qv_PerformAction);
  }
  Qv_DoMethod(action, Qv_BeginActionEdit);
  // After a point drag the fields keep that point's last position, which DragPoint put there.
  if (self->grabbed < 0) ShowBoxPosition(self, action);
}

// ---- input --------------------------------------------------------------------------------

ULONG SelectedStep(Qv_PositionActionToolObject *self, Qv_Image *image) {
  // Looks the step up again for each event, so a new selection or a new current layer takes effect
  // at the next event, and 0 means there is nothing to edit.
  const Qv_Image *root = Qv_RootImageOf(image);
  ULONG action = root && root->history ? ULONG(Qv_DoMethod(root->history, Qv_GetListTreeActiveItem)) : 0;
  // A button makes a layer of its own, which becomes the current one: a
  // step on the image as a whole belongs to no one layer.
  if (action && !(FlagsOf(action) & QvActionFlag_Barrier) &&
      Qv_DoMethod(action, Qv_GetActionLayer) != IPTR(image->current_layer))
    action = 0;
  if (action) {
    const ULONG flags = FlagsOf(action);
    // Makes the step's handles agree with the mode: hidden in Move mode, shown in the others.
    // Flags are written only when they differ, since this runs on each event, pointer moves
    // included.
    const ULONG wanted = self->mode == QvPositionActionMode_Move ? flags | QvActionFlag_NoHandles
                                                                 : flags & ~ULONG(QvActionFlag_NoHandles);
    if (wanted != flags) Qv_DoMethod(action, Qv_SetActionFlags, wanted);
  }
  return self->selected = action;
}

// Input hands these events to the step before it looks at the drag, so they reach the step during
// a drag too. Their result is the step's own instead of the usual 2.
bool IsKeyOrTick(const Qv_InputEvent *e) {
  const ULONG c = ULONG(e->Class);
  return c == QvIDCMP_RawKey || c == QvIDCMP_VanillaKey || c == QvIDCMP_IntuiTicks || (c >= 0x100 && c <= 0x102);
}

IPTR Press(Qv_PositionActionToolObject *self, Qv_Image *image, ULONG action, const Qv_InputEvent *e) {
  const Qv_ImageView *view = image->current_view.load();
  // A press beyond the view's own object, or with no view at all, is ignored before it can pick or
  // drag.
  if (!view || !Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, e->MouseX, e->MouseY)) return 2;
  if (self->flags & QvPositionAction_Pick) {
    // With Pick set, having no selected step counts as being outside, so the press looks for one
    // to select.
    bool outside = !action;
    if (action) {
      const Pointer at = PointerOf(image, 0, e);
      LONG b[4];
      BoxOf(action, b);
      const LONG m = WindowToImageX(image, kGrabWindowPixels) - WindowToImageX(image, 0) + 1;
      outside = !Within(at.x, b[0] - m, b[0] + b[2] - 1 + m) || !Within(at.y, b[1] - m, b[1] + b[3] - 1 + m);
    }
    if (outside) {
      const Pointer at = PointerOf(image, 0, e);
      if (const ULONG picked = PickAt(self, image, at.x, at.y)) {
        Qv_DoMethod(picked, Qv_SelectObject);
        ShowBoxPosition(self, picked);
      }
      // A press outside never drags, whether or not it found a step: the first press selects, and
      // a second one on the step moves it.
      return 2;
    }
  }
  if (!action) return 2;
  StartDrag(self, image, action, PointerOf(image, action, e));
  return 2;
}

IPTR Input(Qv_PositionActionToolObject *self, Qv_Image *image, const Qv_InputEvent *e) {
  if (!image || !e) return 2;
  const ULONG action = SelectedStep(self, image);
  if (IsKeyOrTick(e)) return action ? Qv_DoMethod(action, Qv_HandleActionInput, e) : 2;
  // Three things end a drag without a button release: the window going inactive, the step no
  // longer being editable, and input arriving for another image. This stands before the button
  // tests so that none of them acts on a stale drag.
  if (self->dragging && (e->Class == QvIDCMP_InactiveWindow || !action || image != self->image)) {
    EndDrag(self, action);
    return 2;
  }
  if (e->Class == QvIDCMP_MouseButtons && e->Code == QvCODE_LeftButtonDown) {
    // Each left press clears this flag, so an embedding tool that draws the outline itself has to
    // set it again after handing on the press.
    self->flags &= ~ULONG(QvPositionAction_KeepOutline);
    // A second press during a drag is swallowed; starting again would overwrite the press position
    // and the saved points.
    return self->dragging ? 2 : Press(self, image, action, e);
  }
  if (e->Class == QvIDCMP_MouseMove) {
    if (!action) return 2;
    const Pointer at = PointerOf(image, action, e);
    // With no drag running, a move only sets the pointer shape, to what a press there would take.
    if (!self->dragging) Qv_DoMethod(Qv_GetTopMostObject(self->header.Handle), Qv_SetToolPointer, CodeAt(self, action, at));
    else Follow(self, action, at);
    return 2;
  }
  if (e->Class == QvIDCMP_MouseButtons && e->Code == QvCODE_LeftButtonUp && self->dragging) {
    // The release says where the drag ends: the move there may have been
    // merged away by a later one while the window was busy.
    if (action) {
      const Pointer at = PointerOf(image, action, e);
      if (at.x != self->last_x || at.y != self->last_y) Follow(self, action, at);
    }
    EndDrag(self, action);
  }
  return 2;
}

// What a press at the event's pointer would take of the selected step.
ULONG CodeUnder(Qv_PositionActionToolObject *self, Qv_Image *image, const Qv_InputEvent *e) {
  // Calls SelectedStep just as Input does, so merely asking for the code also updates
  // self->selected and the step's handle flag.
  const ULONG action = image && e ? SelectedStep(self, image) : 0;
  return action ? CodeAt(self, action, PointerOf(image, action, e)) : QvActionPointer_None;
}

IPTR DoPositionActionTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_PositionActionToolObject *self = Self(object);
  // Stands in when a method comes without arguments, so the cases may read args[0] and args[1]
  // unchecked. It is shared by all instances and also passed on to the superclass, so its entries
  // have to stay zero.
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_HandleToolInput: {
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      return Input(self, image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    }
    case Qv_SetPositionActionToolFlags: return self->flags = ULONG(args[0]);
    case Qv_GetPositionActionToolFlags: return self->flags;
    case Qv_SetPositionActionToolClass: return self->class_filter = ULONG(args[0]);
    case Qv_GetPositionActionToolClass: return self->class_filter;
    // Values past the last mode become None: 7 is stored, and returned, as 3.
    case Qv_SetPositionActionToolMode: return self->mode = std::min<ULONG>(ULONG(args[0]), QvPositionActionMode_None);
    case Qv_GetPositionActionToolMode: return self->mode;
    case Qv_PositionActionToolEditX: return EditMoves(self, true, Qv_WordToLONG(args[0]));
    case Qv_PositionActionToolEditY: return EditMoves(self, false, Qv_WordToLONG(args[0]));
    case Qv_GetPositionActionToolDragging: return self->dragging;
    case Qv_GetPositionActionToolCode: {
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      return CodeUnder(self, image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    }
    case Qv_ShowPositionActionToolStep:
      if (args[0]) ShowBoxPosition(self, ULONG(args[0]));
      return 0;
    case Qv_GetToolUsesBrush: return 0;
    case Qv_DeselectObject:
      if (self->dragging) EndDrag(self, self->selected);
      // Leaves the switch instead of returning, so the superclass is told of the deselection too.
      break;
    default: break;
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}

ULONG MakeToolPart(TagItem *) { return Qv_NewRootToolPart(kTextZoomIn, {"Data/Images/ToolBar/PositionAction"}); }

ULONG NumberField(ULONG tool, ULONG id, ULONG *edit) {
  *edit = Qv_CreateObject("StringEdit", Qv_SetStringEditFlags, Qv_StringEditNumeric, QvTAG_Done);
  // Any value set on the field calls the tool's edit method with two words, the method id and the
  // value that triggered it.
  if (*edit) Qv_AddNotify(*edit, Qv_SetNumericValue, Qv_EveryValue, tool, 2, id, Qv_TriggerValue);
  return *edit;
}

// Sets only what does not start at zero; mode, dragging and class_filter count on the instance
// being zeroed. Without a button Setup fails, while a missing field or panel is tolerated.
bool Setup(Qv_Object *object, TagItem *) {
  Qv_PositionActionToolObject *self = Self(object);
  self->at_press = new Points();
  self->flags = QvPositionAction_Redo;
  self->grabbed = -1;
  self->button = Qv_SetupToolButton(object, false, QvToolPointer_Move);
  if (!self->button) return false;
  const ULONG tool = object->Handle;
  NumberField(tool, Qv_PositionActionToolEditX, &self->x_edit);
  NumberField(tool, Qv_PositionActionToolEditY, &self->y_edit);
  self->options = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextPosition),
                                   Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextX), Qv_TokenEnd,
                                   Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextY), Qv_TokenEnd,
                                   Qv_TokenEnd, 0);
  if (self->options) {
    // The fields follow their labels.
    const ULONG first = ULONG(Qv_DoMethod(self->options, Qv_GetFirstItem));
    // Relies on the order in which the group was built: first the heading label, then the x row,
    // then the y row. Putting another item before the rows would send the fields to the wrong
    // place.
    const ULONG rows[2] = {first ? ULONG(Qv_DoMethod(self->options, Qv_GetNextItem, first)) : 0, 0};
    const ULONG second = rows[0] ? ULONG(Qv_DoMethod(self->options, Qv_GetNextItem, rows[0])) : 0;
    if (rows[0] && self->x_edit) Qv_DoMethod(rows[0], Qv_AddTail, self->x_edit);
    if (second && self->y_edit) Qv_DoMethod(second, Qv_AddTail, self->y_edit);
    Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, self->options);
  }
  return true;
}

void Release(Qv_Object *object) {
  Qv_PositionActionToolObject *self = Self(object);
  // Only the pointer grab is given back here. EndDrag would also replay the layer and draw the
  // outline again, which is not wanted from a tool being disposed of.
  if (self->dragging) Qv_DoMethod(Qv_GetTopMostObject(object->Handle), Qv_ReleaseToolPointer);
  delete self->at_press;
  self->at_press = nullptr;
}

constexpr qv::ClassInfo kPositionActionToolInfo{.Name = "PositionActionTool",
                                                .Super = "RootTool",
                                                .ClassID = QvClassID_PositionActionTool,
                                                .InstanceSize = sizeof(Qv_PositionActionToolObject),
                                                .Do = DoPositionActionTool,
                                                .Setup = Setup,
                                                .Release = Release,
                                                .MakeSuper = MakeToolPart,
                                                .Credit = "Vellichrome action-point tool"};
using PositionActionToolClass = qv::ClassOf<kPositionActionToolInfo>;

// The inverse of PointOfCode for the corners: the order is clockwise from top-left, as the points
// of a box are stored.
ULONG CornerCode(int index) {
  static constexpr ULONG kCodes[4] = {QvActionPointer_TopLeft, QvActionPointer_TopRight, QvActionPointer_BottomRight,
                                      QvActionPointer_BottomLeft};
  return index >= 0 && index < 4 ? kCodes[index] : QvActionPointer_Move;
}

}  // namespace

// ---- the geometry -------------------------------------------------------------------------

int Qv_ActionPointAt(const Points &p, bool box, LONG x, LONG y, LONG m) {
  // A box's frame: what its pointer code takes.
  if (box && p.size() >= 4) return PointOfCode(Qv_ActionBoxPointerAt(p, x, y, m));
  // The nearest point within the margin (a small box has every corner in
  // reach of a press on one of them).
  int best = -1;
  LONG best_distance = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    const LONG dx = std::labs(p[k].x - x), dy = std::labs(p[k].y - y);
    // The reach is a square, tested on each axis apart, while the nearest is chosen by the sum of
    // both distances.
    if (dx > m || dy > m) continue;
    // With points at x = 0 and x = 10 and a press at 6 on the same row, the sums are 6 and 4, so
    // the second wins. On a tie the earlier point stays.
    if (best < 0 || dx + dy < best_distance) best = int(k), best_distance = dx + dy;
  }
  return best;
}

ULONG Qv_ActionBoxPointerAt(const Points &p, LONG x, LONG y, LONG m) {
  if (p.size() < 4) return QvActionPointer_None;
  const LONG h = m / 2;
  const LONG x1 = p[0].x, y1 = p[0].y, x2 = p[1].x, y2 = p[1].y, x3 = p[2].x, y3 = p[2].y, x4 = p[3].x, y4 = p[3].y;
  // Takes the middles from the top and right edges only, which is enough for a rectangle.
  const LONG mid_x = x1 + (x2 - x1) / 2, mid_y = y2 + (y3 - y2) / 2;
  // The outer corner zones assume that the right corners lie right of the left ones; on a mirrored
  // box they would reach into it, so they are skipped.
  if (x2 >= x1) {
    // Outside the corners first, then outside the edges' middles.
    if (Within(x, x1 - m, x1) && Within(y, y1 - m, y1)) return QvActionPointer_TopLeft;
    if (Within(x, x2, x2 + m) && Within(y, y2 - m, y2)) return QvActionPointer_TopRight;
    if (Within(x, x3, x3 + m) && Within(y, y3, y3 + m)) return QvActionPointer_BottomRight;
    if (Within(x, x4 - m, x4) && Within(y, y4, y4 + m)) return QvActionPointer_BottomLeft;
  }
  // Each edge answers only in a strip around its middle, half a margin to either side. For a box
  // from (0, 0) to (100, 60) with margin 16, (45, -5) is the top edge, as 42 to 58 counts, but
  // (60, -5) falls through to a move.
  if (Within(x, mid_x - h, mid_x + h) && Within(y, y1 - m, y1)) return QvActionPointer_Top;
  if (Within(x, x2, x2 + m) && Within(y, mid_y - h, mid_y + h)) return QvActionPointer_Right;
  if (Within(x, mid_x - h, mid_x + h) && Within(y, y3, y3 + m)) return QvActionPointer_Bottom;
  if (Within(x, x1 - m, x1) && Within(y, mid_y - h, mid_y + h)) return QvActionPointer_Left;
  // Squares round the corners, the nearest first.
  const int corner = Qv_ActionPointAt(p, false, x, y, m);
  // Tested after the edges so that a small box can still be caught by them: on a 10 by 10 box with
  // margin 16, (5, -4) gives top, though two corners are also in reach.
  if (corner >= 0) return CornerCode(corner);
  const LONG left = std::min({x1, x2, x3, x4}), right = std::max({x1, x2, x3, x4});
  const LONG top = std::min({y1, y2, y3, y4}), bottom = std::max({y1, y2, y3, y4});
  return Within(x, left - m, right + m) && Within(y, top - m, bottom + m) ? QvActionPointer_Move : QvActionPointer_None;
}

// Only the dragged point has moved on entry. Edge cases carry its coordinate to the other end of
// the edge and undo its motion along the edge; corner cases carry its x and y to the two
// neighbouring corners.
void Qv_KeepActionRectangle(Points &p, const Points &at_press, ULONG code) {
  if (p.size() < 4 || at_press.size() < 4) return;
  Qv_ActionPoint &p1 = p[0], &p2 = p[1], &p3 = p[2], &p4 = p[3];
  const Qv_ActionPoint &q1 = at_press[0], &q2 = at_press[1], &q3 = at_press[2], &q4 = at_press[3];
  switch (code) {
    case QvActionPointer_Left:
      // With the left side at 10 and the right at 50, a drag to 30 sets both left points to 30,
      // and one to 80 stops at 50: the box shrinks to no width but does not flip.
      p1.x = p4.x = std::min(p2.x, p4.x);
      p4.y = q4.y;
      break;
    case QvActionPointer_Right:
      p2.x = p3.x = std::max(p1.x, p2.x);
      p2.y = q2.y;
      break;
    case QvActionPointer_Top:
      p1.y = p2.y = std::min(p1.y, p4.y);
      p1.x = q1.x;
      break;
    case QvActionPointer_Bottom:
      p3.y = p4.y = std::max(p3.y, p2.y);
      p3.x = p2.x;
      break;
    case QvActionPointer_TopLeft:
      // Keeps the offsets the corners had at the press: if the first point goes from (10, 20) to
      // (15, 18), the fourth gets x = 15 and the second y = 18.
      p4.x = q4.x - q1.x + p1.x;
      p2.y = q2.y - q1.y + p1.y;
      break;
    case QvActionPointer_TopRight:
      // The corner is limited first, because the two lines below derive its neighbours from the
      // limited value.
      p2 = {std::max(p1.x, p2.x), std::min(p2.y, p4.y)};
      p3.x = q3.x - q2.x + p2.x;
      p1.y = q1.y - q2.y + p2.y;
      break;
    case QvActionPointer_BottomLeft:
      p4 = {std::min(p4.x, p2.x), std::max(p4.y, p1.y)};
      p1.x = q1.x - q4.x + p4.x;
      p3.y = q3.y - q4.y + p4.y;
      break;
    case QvActionPointer_BottomRight:
      p2.x = q2.x - q3.x + p3.x;
      p4.y = q4.y - q3.y + p3.y;
      break;
    default: break;
  }
}

bool Qv_IsConvexQuadrangle(const Points &p) {
  if (p.size() != 4) return false;
  int sign = 0;
  for (size_t i = 0; i < 4; ++i) {
    const Qv_ActionPoint &a = p[i], &b = p[(i + 1) % 4], &c = p[(i + 2) % 4];
    // The cross product of two successive sides gives the direction of the turn at their shared
    // corner. The products are formed in long long because two large coordinate differences
    // multiplied can exceed LONG.
    const long long cross = (long long)(b.x - a.x) * (c.y - b.y) - (long long)(b.y - a.y) * (c.x - b.x);
    if (cross == 0) return false;
    const int s = cross > 0 ? 1 : -1;
    // Either direction is accepted as long as all four agree, so a mirrored quadrangle passes. The
    // crossed shape (0,0), (10,10), (10,0), (0,10) gives -100, -100, then 100, and fails at the
    // third turn.
    if (sign && s != sign) return false;
    sign = s;
  }
  // Four turns the same way could still wind twice round: the sides must not cross.
  long long area2 = 0;
  for (size_t i = 0; i < 4; ++i) area2 += (long long)p[i].x * p[(i + 1) % 4].y - (long long)p[(i + 1) % 4].x * p[i].y;
  return area2 != 0;
}

ULONG Qv_InitPositionActionToolClass(Qv_GlobalData *gd) { return PositionActionToolClass::Init(gd); }
void Qv_CleanupPositionActionToolClass() { PositionActionToolClass::Cleanup(); }
