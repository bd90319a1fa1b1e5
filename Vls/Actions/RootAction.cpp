// RootAction: an editing step and the base part of every action class
// (RootAction.h has the table of methods).
#include "Vls/Actions/RootAction.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/ListTree.h"
#include "Qv/Root.h"
#include "Qv/Text.h"  // Qv_ClipNarrower
#include "Qv/main_class.h"
#include "Vls/Actions/classes.h"
#include "Vls/Actions/keptlayers.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/draw/fillpolygon.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/selection.h"
#include "Vls/lib/record/undoend.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

using Self = Qv_RootActionObject;

Self *SelfOf(Qv_Object *object) { return reinterpret_cast<Self *>(object); }

// Stored attributes: the qualifier first, since the flags choose the display
// name by it.
constexpr Qv_Method kRootActionMethods[] = {
    qv::MethodRow(Qv_SetActionQualifier, "Qv_SetActionQualifier", Qv_MethodSetter, Qv_GetActionQualifier,
                  Qv_FormatLong, 0, 2),
    qv::MethodRow(Qv_GetActionQualifier, "Qv_GetActionQualifier", Qv_MethodStoredGetter, Qv_SetActionQualifier,
                  Qv_FormatLong, QV_ANY),
    qv::MethodRow(Qv_SetActionFlags, "Qv_SetActionFlags", Qv_MethodSetter, Qv_GetActionFlags, Qv_FormatLong, QV_ANY),
    qv::MethodRow(Qv_GetActionFlags, "Qv_GetActionFlags", Qv_MethodStoredGetter, Qv_SetActionFlags, Qv_FormatLong,
                  QV_ANY),
    qv::MethodRow()};
// Checked at compile time: a malformed table stops the build instead of failing when a step is
// stored or loaded.
static_assert(qv::WellFormedTable(kRootActionMethods, QvClassID_RootAction));

constexpr LONG kHandle = 4;  // half-size of a handle in window pixels

// ---- points ------------------------------------------------------------------

struct Point {
  LONG x, y;
  // 0 means the point has no tablet data; the polyline then sends its segment with a null tablet.
  ULONG pressure;
};

// Walks the point group from its first item until a 0 handle and returns the handles in drawing
// order. The handles stay owned by the group. Before the first point there is no group, and the
// result is empty.
std::vector<ULONG> PointHandles(const Self *self) {
  std::vector<ULONG> handles;
  if (!self->points) return handles;
  for (ULONG p = ULONG(Qv_DoMethod(self->points, Qv_GetFirstItem)); p; p = ULONG(Qv_DoMethod(self->points, Qv_GetNextItem, p)))
    handles.push_back(p);
  return handles;
}

// Copies the coordinates and pressure of the points by value, so a drawing method works on one
// fixed list even if points are moved or added afterwards.
std::vector<Point> ReadPoints(const Self *self) {
  std::vector<Point> points;
  for (ULONG p : PointHandles(self)) {
    points.push_back({Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionX)), Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionY)),
                      ULONG(Qv_DoMethod(p, Qv_GetActionPressure))});
  }
  return points;
}

ULONG PointCount(const Self *self) {
  return self->points ? ULONG(Qv_DoMethod(self->points, Qv_GetItemCount)) : 0;
}

bool IsPoint(ULONG object) { return object && Qv_GetObjectClassID(object) == QvClassID_PointAction; }

// The group is made when the first point needs it, so a step without points has none. A failed
// creation leaves 0 in the field, and the next call tries again.
ULONG EnsurePointGroup(Self *self) {
  if (!self->points) self->points = Qv_CreateObject("Group", QvTAG_Done);
  return self->points;
}

// Makes a point from the tags and appends it to the group. The result is the new point's handle,
// or 0 when the group, the point or the append failed.
ULONG AddPoint(Self *self, TagItem *tags) {
  if (!EnsurePointGroup(self)) return 0;
  const ULONG point = Qv_CreateObjectA("PointAction", tags);
  if (!point) return 0;
  // Until the group accepts the point nothing else owns it, so a refused point is disposed of here
  // rather than leaked.
  if (!Qv_DoMethod(self->points, Qv_AddTail, point)) {
    Qv_DisposeObject(point);
    return 0;
  }
  return point;
}

// ---- the target and the medium ---------------------------------------------------

// What a stroke or fill draws into: the layer (an image layer's paint
// layer), or the image's selection, locked for the stroke.
class Target {
 public:
  // Chooses the record for the lifetime of the object. When the layer bit is set the layer is
  // used, even if the selection bit is set too, and no lock is taken here; otherwise the selection
  // is locked and stays locked until the destructor runs.
  explicit Target(const Self *self) : flags_(self->paint_target) {
    // Without a layer both pointers stay null; callers test record() and draw nothing.
    if (!self->layer) return;
    root_ = Qv_RootImageOf(self->layer);
    if (flags_ & QvTarget_Layer) {
      record_ = self->layer;
      if (record_->kind == QvImageKind_ImageLayer && record_->inner_layer) record_ = record_->inner_layer;
    } else {
      record_ = Qv_LockTargetImage(root_, flags_, QvImageLock_Exclusive);
      // Remembers whether the lock was obtained, so that the destructor releases exactly what was
      // taken. After a failed lock record() is null.
      locked_ = record_ != nullptr;
    }
  }
  ~Target() {
    if (locked_) Qv_UnlockTargetImage(root_, flags_, QvImageLock_Exclusive);
  }
  // A copy would release the same lock a second time.
  Target(const Target &) = delete;
  Target &operator=(const Target &) = delete;
  Qv_Image *root() const { return root_; }
  Qv_Image *record() const { return record_; }

 private:
  ULONG flags_;
  Qv_Image *root_ = nullptr;
  Qv_Image *record_ = nullptr;
  bool locked_ = false;
};

// The image's own medium goes before the global one. The result may be 0, and the drawing methods
// test for that before sending anything.
ULONG MediumOf(const Qv_Image *root) {
  if (root && root->media) return root->media;
  return Qv_GetGlobalMedia(Qv_ImageBase);
}

// The tablet data of a segment: the point's pressure word as the first word
// and as the pressure tag.
struct Tablet {
  QvTabletData data{};
  explicit Tablet(ULONG word) {
    // The word is split into halves here and also passed whole in the tag. For 0x80808080 both
    // fractions are 0x8080 and the pressure tag holds 0x80808080.
    data.td_XFraction = UWORD(word & 0xFFFF);
    data.td_YFraction = UWORD(word >> 16);
    data.td_Tags[0] = {QvTABLETA_Pressure, word};
    data.td_Tags[1] = {QvTAG_Done, 0};
    // The list pointer refers to the array inside this same object, so a plain member copy would
    // leave it pointing into the source.
    data.td_TagList = data.td_Tags;
  }
  // Points the list at the copy's own array; otherwise the copy would read the tags of an object
  // that may be gone. Assignment is deleted for the same reason.
  Tablet(const Tablet &other) : data(other.data) { data.td_TagList = data.td_Tags; }
  Tablet &operator=(const Tablet &) = delete;
};

// ---- strokes -----------------------------------------------------------------------

struct Stroke {
  ULONG medium;
  // Sent as the message's image; its size also gives the centre the symmetry copies turn about.
  Qv_Image *root;
  Qv_Image *target;
  // The action's qualifier, passed on to the medium unchanged.
  ULONG button;
  ULONG draw_flags;
  // 0 draws a segment once as it is; N draws N copies of it, turned evenly round the centre.
  ULONG symmetry;
};

// Takes the message by value and fills in image and target, so callers leave those two null and
// can reuse their own message for the next segment.
void Send(const Stroke &stroke, Qv_MediaDrawMsg msg) {
  msg.image = stroke.root;
  msg.target = stroke.target;
  Qv_DoMethod(stroke.medium, Qv_DrawMedia, &msg);
}

// The end of a stroke is a message that is zero throughout except for the image, the target and
// the tablet data of the last segment.
void EndStroke(const Stroke &stroke, const QvTabletData *tablet) {
  Qv_MediaDrawMsg msg{};
  msg.tablet = tablet;
  Send(stroke, msg);
}

// One segment, or its N copies turned by 360 / N degrees about the image
// centre (each end keeps its distance from the centre).
void Segment(const Stroke &stroke, LONG x0, LONG y0, LONG x1, LONG y1, const QvTabletData *tablet) {
  Qv_MediaDrawMsg msg{Qv_MediaLine, nullptr, nullptr, stroke.button, stroke.draw_flags, x0, y0, x1, y1, 0, 0, tablet};
  // Without symmetry the ends are sent as given and never pass through the polar form, which
  // truncates the distance from the centre.
  if (stroke.symmetry == 0) {
    Send(stroke, msg);
    return;
  }
  constexpr double kDegree = std::numbers::pi / 180.0;
  const LONG cx = LONG(stroke.root->width / 2), cy = LONG(stroke.root->height / 2);
  auto polar = [&](LONG x, LONG y, double *r, double *a) {
    *r = std::trunc(std::hypot(double(x - cx), double(y - cy)));
    *a = std::atan2(double(cy - y), double(cx - x)) / kDegree + 180.0;
  };
  double r0, a0, r1, a1;
  // The angle is taken from the reversed differences, and the added 180 turns it back, giving 0 to
  // 360 degrees. An end 30 pixels to the right of the centre gets r = 30 and a = 360.
  polar(x0, y0, &r0, &a0);
  polar(x1, y1, &r1, &a1);
  // Exactly N copies: the turn is computed for each copy, never accumulated.
  for (ULONG k = 0; k < stroke.symmetry; ++k) {
    // For a symmetry of 4 the turns are 0, 90, 180 and 270 degrees. The divisor cannot be 0, since
    // that case returned above.
    const double turn = 360.0 * double(k) / double(stroke.symmetry);
    const double t0 = (a0 + turn) * kDegree, t1 = (a1 + turn) * kDegree;
    // Both ends get the same turn, so the segment keeps its shape. For the end at r = 30, a = 360,
    // the copy with a turn of 90 lands about 30 pixels from the centre along y instead of x.
    msg.x0 = LONG(cx + r0 * std::cos(t0)), msg.y0 = LONG(cy + r0 * std::sin(t0));
    msg.x1 = LONG(cx + r1 * std::cos(t1)), msg.y1 = LONG(cy + r1 * std::sin(t1));
    Send(stroke, msg);
  }
}

// The polyline from point `from` on (0: the first), final or as a preview.
void DrawPolyline(const Self *self, size_t from, bool final) {
  const std::vector<Point> points = ReadPoints(self);
  // A start index past the last point draws nothing. A single point passes this test, but it has
  // no segment, so just the end-of-stroke message is sent for it.
  if (points.empty() || from >= points.size()) return;
  // Lives until the function returns, so a locked selection stays locked over all the segments and
  // the final end message.
  const Target target(self);
  if (!target.record()) return;
  const ULONG medium = MediumOf(target.root());
  if (!medium) return;
  ULONG flags = self->draw_flags;
  // Line and closed steps mark their segments as parts of one continuing stroke; freehand segments
  // go without the mark, as the stroke is ended after each of them.
  if (!(self->flags & QvActionStyle_Freehand)) flags |= QvMediaDraw_Continue;
  if (!final) flags |= QvMediaDraw_Preview;
  const Stroke stroke{medium, target.root(), target.record(), self->qualifier, flags, self->symmetry};
  std::vector<Tablet> tablets;
  // The reserve is needed for correctness: tablet_of hands out pointers into this vector, and a
  // reallocation would leave `last` and the pointer in a message dangling. At most one entry is
  // added per point, the closing segment included, so the capacity is never exceeded.
  tablets.reserve(points.size() + 1);
  auto tablet_of = [&](const Point &p) -> const QvTabletData * {
    if (!p.pressure) return nullptr;
    tablets.emplace_back(p.pressure);
    return &tablets.back().data;
  };
  // A freehand stroke is drawn a segment at a time as its points arrive,
  // each segment ending the medium's stroke (AddPointAndDraw). Drawn again
  // (a redo, a rebuild) it ends the medium's stroke after each segment too:
  // a medium that keeps stroke state (a smudge pulls the pixels under its
  // last dab along) then paints what it painted as the stroke was drawn.
  const bool segment_ends = (self->flags & QvActionStyle_Freehand) != 0;
  // The tablet data of the latest segment, which the end message repeats. It stays null when no
  // segment was drawn or the latest end point has no pressure.
  const QvTabletData *last = nullptr;
  // A segment takes its pressure from the point it ends at, so the pressure of point `from` is
  // used by the closing segment alone.
  for (size_t i = from + 1; i < points.size(); ++i) {
    last = tablet_of(points[i]);
    Segment(stroke, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, last);
    // The last segment is left out because the EndStroke at the bottom ends it. Three freehand
    // points give segment, end, segment, end.
    if (segment_ends && i + 1 < points.size()) EndStroke(stroke, last);
  }
  // Closes the figure back to its starting point. It needs two points at least; with exactly two
  // the line is drawn there and back.
  if (self->flags & QvActionStyle_Closed && points.size() - from > 1) {
    last = tablet_of(points[from]);
    Segment(stroke, points.back().x, points.back().y, points[from].x, points[from].y, last);
  }
  EndStroke(stroke, last);
}

// A curve needs its three points (start, a point on the curve, end); with
// fewer it draws nothing.
void DrawCurve(const Self *self, bool final) {
  if (!self->layer) return;
  const std::vector<Point> points = ReadPoints(self);
  // Points beyond the third are ignored.
  if (points.size() < 3) return;
  Qv_Image *root = Qv_RootImageOf(self->layer);
  const ULONG medium = MediumOf(root);
  if (!medium) return;
  const Stroke stroke{medium, root, self->layer, self->qualifier,
                      self->draw_flags | (final ? 0u : ULONG(QvMediaDraw_Preview)), 0};
  // The three points fill the message's three coordinate pairs, the last of which is 0 for a line.
  // No tablet data goes with a curve, so pressures stored in its points have no effect.
  Send(stroke, {Qv_MediaCurve, nullptr, nullptr, stroke.button, stroke.draw_flags, points[0].x, points[0].y,
                points[1].x, points[1].y, points[2].x, points[2].y, nullptr});
  EndStroke(stroke, nullptr);
}

// Recognises corners listed round the rectangle with the first side horizontal, such as (2,3),
// (8,3), (8,6), (2,6). The same corners listed with a vertical side first do not match and are
// filled as a general polygon.
bool IsAxisAlignedRectangle(const std::vector<Point> &p) {
  return p.size() == 4 && p[0].x == p[3].x && p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y;
}

// Final or preview alike, the target is marked modified over the polygon's
// box: its owner recomposites those rows and the views redraw them.
void DrawPolygon(Self *self) {
  if (!self->layer) return;
  const std::vector<Point> points = ReadPoints(self);
  if (points.size() < 3) return;
  const Target target(self);
  Qv_Image *record = target.record();
  if (!record) return;
  // A reference to the action's own gradient: the sampling factor and the box computed below stay
  // in it after the fill and can be read through Qv_GetActionGradient.
  Qv_Gradient &g = self->gradient;
  // Rectangles are filled at whole pixels, other flat fills with 4 x 4
  // samples per pixel.
  const LONG s = g.type == QvGradient_Flat && !IsAxisAlignedRectangle(points) ? 4 : 1;
  g.subpixel = UWORD(s);
  // The minimum starts at the record's size and the maximum at 0, so the box always extends to
  // cover whatever the points span, including points outside the record.
  LONG minx = LONG(record->width), miny = LONG(record->height), maxx = 0, maxy = 0;
  std::vector<LONG> coords;
  coords.reserve(points.size() * 2);
  for (const Point &p : points) {
    // The coordinates are scaled to sample units: with s = 4 the point (10, 5) becomes (40, 20).
    // The minimum and maximum stay in pixels.
    coords.push_back(p.x * s), coords.push_back(p.y * s);
    minx = std::min(minx, p.x), miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x), maxy = std::max(maxy, p.y);
  }
  // The box is in sample units like the coordinates. Points from x = 10 to x = 19 with s = 4 give
  // box_x 40 and box_width (19 - 10 + 1) * 4 = 40.
  g.box_x = minx * s, g.box_y = miny * s;
  g.box_width = (maxx - minx + 1) * s, g.box_height = (maxy - miny + 1) * s;
  // The sign change below is made on a copy; made on the stored gradient, it would flip the
  // opacity back at every second performance.
  Qv_Gradient fill = g;
  if (self->qualifier == 2) fill.opacity = WORD(-fill.opacity);  // the second button removes coverage
  // The header borrows the coordinate array, which must therefore stay unchanged until the fill
  // returns.
  const PointListHeader header{LONG(points.size()), coords.data()};
  Qv_FillPolygon(record, &header, &fill);
  // Takes unscaled pixels with both ends included, unlike the gradient's box.
  Qv_ModifiedImageData(record, minx, miny, maxx, maxy);
}

// Picks the drawing method by comparing the whole flag word, less the no-handles bit, with one
// style. `final` matters to polylines and curves; a filled shape is drawn the same way for a
// preview.
void Perform(Self *self, bool final) {
  // Hidden handles change only the outline: such a step still draws.
  switch (self->flags & ~ULONG(QvActionFlag_NoHandles)) {
    case QvActionStyle_Freehand:
    case QvActionStyle_Line:
    case QvActionStyle_Closed: DrawPolyline(self, 0, final); break;
    case QvActionStyle_Curve: DrawCurve(self, final); break;
    case QvActionStyle_Filled: DrawPolygon(self); break;
    // Other styles, such as the box, and a style combined with a further flag draw nothing here.
    default: break;
  }
}

// Appends a point and, for a freehand step, draws what it adds as final paint. With 3 points
// present the new one has index 3 and drawing starts from index 2, so exactly one segment is
// painted. Other styles just store the point.
ULONG AddPointAndDraw(Self *self, TagItem *tags) {
  const ULONG before = PointCount(self);
  const ULONG point = AddPoint(self, tags);
  if (point && (self->flags & QvActionStyle_Freehand)) DrawPolyline(self, before ? before - 1 : 0, true);
  return point;
}

// ---- name, box ------------------------------------------------------------------------

void SetFlags(Self *self, ULONG flags) {
  // The name follows from the flags and the qualifier in force at this moment, so the qualifier
  // has to be set first; setting it later does not change the name.
  self->flags = flags;
  struct Names {
    ULONG style;
    Qv_CatalogText first, second;  // drawn with the first colour, with the second
  };
  static constexpr Names kNames[] = {
      {QvActionStyle_Freehand, kTextFreehand, kTextFreehandSecondColour},
      {QvActionStyle_Line, kTextLine, kTextLineSecondColour},
      {QvActionStyle_Curve, kTextCurve, kTextCurveSecondColour},
      {QvActionStyle_Closed, kTextOutline, kTextOutlineSecondColour},
      {QvActionStyle_Filled, kTextFilledShape, kTextFilledShapeSecondColour},
  };
  for (const Names &n : kNames) {
    // The whole word must equal a style. With any further flag set no row matches, and the step
    // keeps the name it had.
    if (n.style != flags) continue;
    self->name = Qv_GetCatalogString(self->qualifier == 1 ? n.first : n.second);
  }
}

// Stores the box as x, y, width and height in the points' own coordinates, both end pixels
// counted. In a 100 x 100 image the points (10,20) and (30,25) give 10, 20, 21, 6.
void ComputeBox(Self *self) {
  const Qv_Image *image = self->image;
  LONG minx = image ? LONG(image->width) : 0, miny = image ? LONG(image->height) : 0, maxx = 0, maxy = 0;
  for (const Point &p : ReadPoints(self)) {
    minx = std::min(minx, p.x), miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x), maxy = std::max(maxy, p.y);
  }
  self->box[0] = minx, self->box[1] = miny;
  self->box[2] = maxx - minx + 1, self->box[3] = maxy - miny + 1;
}

// Changes just the words named by the tags and leaves the others; a null list changes nothing.
void SetBox(Self *self, const TagItem *tags) {
  for (const TagItem *tag = tags; tag && tag->ti_Tag != QvTAG_Done; ++tag) {
    switch (tag->ti_Tag) {
      case Qv_SetActionX: self->box[0] = Qv_WordToLONG(tag->ti_Data); break;
      case Qv_SetActionY: self->box[1] = Qv_WordToLONG(tag->ti_Data); break;
      case Qv_SetActionWidth: self->box[2] = Qv_WordToLONG(tag->ti_Data); break;
      case Qv_SetActionHeight: self->box[3] = Qv_WordToLONG(tag->ti_Data); break;
      default: break;
    }
  }
}

// Sends a single word as a one-tag list to the outermost object, so that a derived class handling
// Qv_SetActionBox sees it too. If none handles it, the message comes back to SetBox here.
IPTR SetBoxWord(Self *self, ULONG id, IPTR value) {
  TagItem tags[2] = {{id, value}, {QvTAG_Done, 0}};
  return Qv_DoMethod(self->top, Qv_SetActionBox, tags);
}

// ---- snapshots ---------------------------------------------------------------------------

uint64_t ImageBytes(const Qv_Image *image) {
  // The depth is in bits: 100 x 50 at 32 bits gives 20000 bytes. The product is formed in 64 bits,
  // since large images exceed 32 bits before the division.
  return image ? uint64_t(image->width) * image->height * image->depth / 8 : 0;
}

uint64_t StoredSize(const Self *self) { return uint64_t(PointCount(self)) * 44 + 4; }

void FreeSnapshot(Self *self) {
  // The image is reached by its handle, and only when the snapshot was
  // lent to it: a step disposed after the layer it was made on (a deleted
  // layer goes with its deletion step, a layer's own scale with the
  // image's history) may name a record that is gone.
  if (!self->snapshot) return;
  if (self->snapshot_lent_to) {
    const Qv_ImageRef lent = Qv_ImageFromHandle(self->snapshot_lent_to);
    // Cleared only if the image still holds this very copy; a later step may have lent its own
    // since. It comes before the disposal, so that the image is not left pointing at a disposed
    // record.
    if (lent && lent->snapshot == self->snapshot) lent->snapshot = nullptr;
    self->snapshot_lent_to = 0;
  }
  Qv_DisposeImageObject(self->snapshot);
  self->snapshot = nullptr;
}

// Replaces any earlier snapshot, so a step holds at most one. The old one goes first: when the
// copy fails, the step has none and the result is 0.
ULONG TakeSnapshot(Self *self, ULONG argument) {
  FreeSnapshot(self);
  if (!self->image) return 0;
  const bool barrier = argument == QvActionFlag_Barrier;
  Qv_Image *copy = Qv__CopyImage(self->image, barrier ? QvCopy_Quick | QvCopy_SizeOnly : QvCopy_Quick);
  if (!copy) return 0;
  self->snapshot = copy;
  // A resize of the image hands its old planes to this copy.
  if (barrier) self->image->snapshot = copy, self->snapshot_lent_to = Qv_GetImageHandle(self->image);
  return 1;
}

bool SameFormat(const Qv_Image *a, const Qv_Image *b) {
  return a->width == b->width && a->height == b->height && a->depth == b->depth;
}

// Once the resize has begun it must be either ended or aborted. A failed begin needs no abort.
bool Resize(Qv_Image *image, const Qv_Image *like) {
  if (!Qv_BeginNewImageSize(image, like->width, like->height)) return false;
  if (!Qv_EndNewImageSize(image, like->width, like->height)) {
    Qv_AbortNewImageSize(image);
    return false;
  }
  return true;
}

void Blit(Qv_Image *to, Qv_Image *from) {
  Qv_BlitImageToImage(to, 0, 0, from, 0, 0, LONG(from->width), LONG(from->height), 255, 0);
}

// Layers are paired by their position in the two lists, and the walk stops at the end of the
// shorter one, so surplus layers are left as they are. Notifications are held on the image and on
// the layer being restored, and each hold is released on the way out.
void RestoreLayers(Qv_Image *image, Qv_Image *snapshot) {
  image->notify_hold.fetch_add(1);
  Qv_Image *layer = first_layer(image), *saved = first_layer(snapshot);
  for (; layer && saved; layer = next_layer(layer), saved = next_layer(saved)) {
    layer->notify_hold.fetch_add(1);
    if (!SameFormat(layer, saved)) Resize(layer, saved);
    // An image layer's picture has a second record, its inner layer, which is resized and copied
    // separately before the layer itself.
    if (layer->kind == QvImageKind_ImageLayer && layer->inner_layer && saved->inner_layer) {
      if (!SameFormat(layer->inner_layer, saved->inner_layer)) Resize(layer->inner_layer, saved->inner_layer);
      Blit(layer->inner_layer, saved->inner_layer);
    }
    Blit(layer, saved);
    layer->notify_hold.fetch_sub(1);
  }
  image->notify_hold.fetch_sub(1);
}

// Puts the snapshot's picture and layers back into the image. The snapshot is read but not freed,
// so it can be restored again until FreeSnapshot or a new snapshot removes it. The result is 0
// when there is no image or snapshot, or the resize failed.
ULONG RestoreSnapshot(Self *self) {
  Qv_Image *image = self->image;
  // The loan ends before the resize below: a resize hands the image's old planes to the lent copy,
  // which would overwrite the picture about to be restored.
  if (image) image->snapshot = nullptr;
  self->snapshot_lent_to = 0;
  Qv_Image *snapshot = self->snapshot;
  if (!image || !snapshot) return 0;
  if (!SameFormat(image, snapshot)) {
    Qv_Image *root = image->root;
    // Compositing is lowered on the image and its root while the planes are exchanged. Each
    // decrement has its matching increment below, before the early return for a failed resize.
    __atomic_sub_fetch(&image->composite_enable, 1, __ATOMIC_SEQ_CST);
    if (root) __atomic_sub_fetch(&root->composite_enable, 1, __ATOMIC_SEQ_CST);
    const bool resized = Qv_BeginNewImageSize(image, snapshot->width, snapshot->height) &&
                         Qv_EndNewImageSize(image, snapshot->width, snapshot->height);
    // The counts go back up whether or not the resize worked.
    __atomic_add_fetch(&image->composite_enable, 1, __ATOMIC_SEQ_CST);
    if (root) __atomic_add_fetch(&root->composite_enable, 1, __ATOMIC_SEQ_CST);
    if (!resized) return 0;
  }
  Blit(image, snapshot);
  // Runs after the blit so that the undo data holds the restored picture. The corner coordinates
  // are inclusive, hence the - 1.
  Qv_CopyImageToUndoData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
  RestoreLayers(image, snapshot);
  // Reprocessing waits until both the image and its layers are back, and the image is marked
  // modified last, when its picture is complete.
  Qv_FullProcessImage(image);
  Qv_ModifiedAllImageData(image);
  return 1;
}

// Every layer of the image's root as the step just performed left them
// (a step on one layer is a barrier to the replays of all); copies of an
// earlier performance go.
IPTR KeepLayers(Self *self) {
  Qv__FreeKeptLayers(self->kept_layers);
  Qv_Image *root = Qv_RootImageOf(self->image);
  self->kept_layers = Qv__KeepLayers(root);
  // Having nothing to keep counts as success: 0 is returned only when the root has layers and no
  // copies of them were made.
  return self->kept_layers || !root || !first_layer(root) ? 1 : 0;
}

// A step that keeps layers but no snapshot is no longer undoable either:
// the budget counts its copies, which go once a newer step that cannot
// be undone makes them unreachable (Qv__ApplyUndoBudget); until then a
// rebuild may still start from them.
IPTR ReleaseMemory(Self *self) {
  if (!self->snapshot) {
    if (self->kept_layers) self->undoable = 0;
    return 0;
  }
  // Measured before the snapshot is freed, since the size is read from it.
  const uint64_t bytes = ImageBytes(self->snapshot);
  Qv_DoMethod(self->header.Handle, Qv_FreeActionSnapshot);
  self->undoable = 0;
  // At least 1, so that a caller can tell a released snapshot from the 0 returned when there was
  // none.
  return IPTR(std::max<uint64_t>(bytes, 1));
}

IPTR FreeKeptLayers(Self *self) {
  const uint64_t bytes = Qv__KeptLayersBytes(self->kept_layers);
  Qv__FreeKeptLayers(self->kept_layers);
  // Cleared so that Release and a later KeepLayers do not free the same copies again.
  self->kept_layers = nullptr;
  return IPTR(bytes);
}

// ---- the outline --------------------------------------------------------------------------

// The image and view an outline shows on, and how a point reaches the window.
struct OutlineView {
  // Null when the step has no outline to show: it has no layer and is not a barrier.
  Qv_Image *image = nullptr;
  // Null while no view shows the image.
  const Qv_ImageView *view = nullptr;
  // A barrier's points are in image coordinates, even when the step has a layer.
  bool barrier = false;
};

// A layer leads to its root image; a barrier without a layer uses the image it was given. The view
// pointer is loaded once, so that a caller works with the same view throughout.
OutlineView OutlineViewOf(const Self *self) {
  OutlineView ov;
  ov.barrier = (self->flags & QvActionFlag_Barrier) != 0;
  if (self->layer) ov.image = Qv_RootImageOf(self->layer);
  else if (ov.barrier) ov.image = self->image;
  if (ov.image) ov.view = ov.image->current_view.load();
  return ov;
}

void ToWindow(const Self *self, const OutlineView &ov, const Point &p, LONG *wx, LONG *wy) {
  // A layer may be turned or distorted, so each window coordinate depends on both x and y; for the
  // image itself the axes are independent. ov.image must not be null when there is no layer or the
  // step is a barrier.
  if (self->layer && !ov.barrier) *wx = LayerToWindowX(self->layer, p.x, p.y), *wy = LayerToWindowY(self->layer, p.x, p.y);
  else *wx = ImageToWindowX(ov.image, p.x), *wy = ImageToWindowY(ov.image, p.y);
}

// Compares with the class id itself, so a class derived from the named one does not match. A name
// that is not registered gives false.
bool IsClass(ULONG object, CONST_STRPTR name) {
  const Qv_Class *cl = Qv_FindClassFromName(name);
  return cl && object && Qv_GetObjectClassID(object) == cl->ClassID;
}

// A black square with a white one inside it, one pixel smaller on each side, which leaves a black
// rim. For half = 4 that is 9 x 9 pixels with 7 x 7 inside.
void Handle(RastPort *rp, LONG x, LONG y, LONG half) {
  SetAPen(rp, QvPEN_Direct | 0x000000);
  RectFill(rp, WORD(x - half), WORD(y - half), WORD(x + half), WORD(y + half));
  SetAPen(rp, QvPEN_Direct | 0xFFFFFF);
  if (half > 1) RectFill(rp, WORD(x - half + 1), WORD(y - half + 1), WORD(x + half - 1), WORD(y + half - 1));
}

void Line(RastPort *rp, LONG x0, LONG y0, LONG x1, LONG y1) {
  // A dark line with a light one beside it shows on any picture.
  DrawLine(rp, WORD(x0 + 1), WORD(y0 + 1), WORD(x1 + 1), WORD(y1 + 1), QvPEN_Direct | 0xFFFFFF);
  // Drawn second, so black stays on top where the two lines overlap.
  DrawLine(rp, WORD(x0), WORD(y0), WORD(x1), WORD(y1), QvPEN_Direct | 0x000000);
}

// Draws the step's outline in window coordinates over the view that shows its image. Without a
// view, points or a lock on the draw info it draws nothing.
void DrawOutline(const Self *self) {
  const OutlineView ov = OutlineViewOf(self);
  if (!ov.view) return;
  const std::vector<Point> points = ReadPoints(self);
  if (points.empty()) return;
  const Qv_ImageViewHead *head = Qv_ViewHead(ov.view);
  if (!head->box) return;
  Qv_DrawInfo *di = Qv_LockDrawInfoAreaDebug(head->handle, 0, 0, 0, 0, "Vls/Actions/RootAction", __LINE__);
  // From here on there is no early return: the unlock at the end must match the lock just taken.
  if (!di) return;
  RastPort *rp = di->rp;
  const LONG vx1 = head->box->X + head->scroll_x, vy1 = head->box->Y + head->scroll_y;
  // The last visible pixels, so the extent is x2 - x1 + 1. A view with no visible width or height
  // fails the test below.
  const LONG vx2 = vx1 + head->visible_width - 1, vy2 = vy1 + head->visible_height - 1;
  if (rp && vx2 >= vx1 && vy2 >= vy1) {
    // The narrowed clip lasts to the end of this block and is thus undone before the draw info is
    // unlocked.
    Qv_ClipNarrower clip(rp, vx1, vy1, vx2 - vx1 + 1, vy2 - vy1 + 1);
    std::vector<std::pair<LONG, LONG>> w;
    for (const Point &p : points) {
      LONG x, y;
      ToWindow(self, ov, p, &x, &y);
      w.emplace_back(x, y);
    }
    // The image's thread may be placing the layer on new corners meanwhile.
    const bool projective =
        self->layer && (std::atomic_ref<ULONG>(self->layer->pos.flags).load(std::memory_order_relaxed) &
                        QV_IMAGEPOS_PROJECTIVE);
    // The low byte of the flags is compared, so the box style is recognised with further flags set
    // above it. On a projective layer the corners need not form an upright rectangle, and the
    // points are joined one by one instead.
    const bool box = (self->flags & 0xFF) == QvActionStyle_Box && !projective && w.size() >= 4;
    if (box) {
      // Taking the least and greatest of the four corners makes the frame independent of their
      // order, for instance when the box was dragged from right to left.
      const LONG x1 = std::min({w[0].first, w[1].first, w[2].first, w[3].first});
      const LONG x2 = std::max({w[0].first, w[1].first, w[2].first, w[3].first});
      const LONG y1 = std::min({w[0].second, w[1].second, w[2].second, w[3].second});
      const LONG y2 = std::max({w[0].second, w[1].second, w[2].second, w[3].second});
      Line(rp, x1, y1, x2, y1), Line(rp, x2, y1, x2, y2), Line(rp, x2, y2, x1, y2), Line(rp, x1, y2, x1, y1);
      // The midpoints supply the four side handles, which with the corners makes eight.
      const LONG mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
      for (auto [hx, hy] : {std::pair{x1, y1}, {mx, y1}, {x2, y1}, {x2, my}, {x2, y2}, {mx, y2}, {x1, y2}, {x1, my}})
        Handle(rp, hx, hy, kHandle);
    } else {
      for (size_t i = 1; i < w.size(); ++i) Line(rp, w[i - 1].first, w[i - 1].second, w[i].first, w[i].second);
      // Closed and box styles join the last point to the first. Text and crop steps are the
      // exception: their outline is closed only on a projective layer.
      const bool closes = (self->flags & (QvActionStyle_Closed | QvActionStyle_Box)) &&
                          !((IsClass(self->top, "TextAction") || IsClass(self->top, "CropAction")) && !projective);
      if (closes && w.size() > 2) Line(rp, w.back().first, w.back().second, w[0].first, w[0].second);
      if (!(self->flags & QvActionFlag_NoHandles)) {
        // A handle is drawn when its centre lies in the visible part of the view.
        for (auto [x, y] : w)
          if (x >= vx1 && x <= vx2 && y >= vy1 && y <= vy2) Handle(rp, x, y, kHandle);
      }
    }
  }
  Qv_UnlockDrawInfoDebug(head->handle, "Vls/Actions/RootAction", __LINE__);
}

// The image area (x1, y1, x2, y2) the outline covers, handles included.
bool OutlineArea(const Self *self, LONG area[4]) {
  const OutlineView ov = OutlineViewOf(self);
  if (!ov.image || PointCount(self) == 0) return false;
  // Turns the stored width and height into inclusive corners: x 10 with width 21 ends at 30.
  LONG x1 = self->box[0], y1 = self->box[1], x2 = self->box[0] + self->box[2] - 1, y2 = self->box[1] + self->box[3] - 1;
  // A layer step's box is in layer pixels and is carried over to image pixels here; a barrier's
  // box is in image pixels already.
  if (self->layer && !ov.barrier) Qv_TransformBoundingBox(&self->layer->pos, &x1, &y1, &x2, &y2);
  // The handles reach kHandle window pixels (and the shadow line one more)
  // beyond the points.
  LONG margin = kHandle + 2;
  if (ov.view) {
    const Qv_ImageViewHead *head = Qv_ViewHead(ov.view);
    // Converts the margin from window to image pixels, rounded up, plus one. An image 800 wide
    // shown at 400 gives (6 * 800 + 399) / 400 + 1 = 13. A fixed margin would leave traces of the
    // handles in a view zoomed out.
    if (head->zoomed_width > 0) margin = LONG((int64_t(kHandle + 2) * ov.image->width + head->zoomed_width - 1) / head->zoomed_width) + 1;
  }
  area[0] = x1 - margin, area[1] = y1 - margin, area[2] = x2 + margin, area[3] = y2 + margin;
  return true;
}

// Redraws the image under the outline: the view's redraw paints the pixels
// and then the edited action's outline, if any.
void RedrawOutlineArea(const Self *self) {
  LONG area[4];
  if (!OutlineArea(self, area)) return;
  Qv_RedrawImage(OutlineViewOf(self).image, area[0], area[1], area[2], area[3]);
}

void EndEdit(Self *self) {
  // A view's thread reads the word while it draws the outline.
  if (self->layer) {
    // The value expected in the layer's word: it is cleared only while it still names this step,
    // so ending an old edit does not cancel one that another step has begun since.
    ULONG edited = self->top;
    __atomic_compare_exchange_n(&self->layer->edited_action, &edited, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  }
  // Comes after the word is cleared, so that the redraw paints the picture without this step's
  // outline.
  RedrawOutlineArea(self);
}

void BeginEdit(Self *self) {
  // Ends this step's own earlier edit first, which also repaints the area of the old outline; then
  // the step is entered again and the present outline is drawn.
  Qv_DoMethod(self->header.Handle, Qv_EndActionEdit);
  if (self->layer) __atomic_store_n(&self->layer->edited_action, self->top, __ATOMIC_RELEASE);
  RedrawOutlineArea(self);
}

// ---- the row in the history list ---------------------------------------------------------

ULONG ListOf(const Self *self) { return Qv_SearchHierachyForClassId(self->top, Qv_ListTreeClassID); }

// Tells listeners on the root image which step was selected or deselected. Without an image base
// or a root image nothing is raised.
void RaiseOnRoot(ULONG id, ULONG top) {
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoNotify(Qv_GetImageHandle(Qv_ImageBase->RootImage), id, top);
}

// The super object is the step's row in the history list. Frame 1 marks a plain row, as
// MakeRowGroup makes it, and frame 2 the selected one.
void SetRowFrame(Self *self, ULONG frame) {
  Qv_DoMethod(self->header.SuperHandle, Qv_SetGroupFrame, frame);
  Qv_DoMethod(self->header.SuperHandle, Qv_DrawObject);
}

IPTR Select(Self *self) {
  // A second selection changes nothing and answers 0; a selection that took effect answers the
  // step's outermost handle.
  if (self->selected) return 0;
  self->selected = 1;
  if (const ULONG list = ListOf(self)) {
    const ULONG active = ULONG(Qv_DoMethod(list, Qv_GetListTreeActiveItem));
    // The row active so far is deselected first. Its own Deselect may clear the list's active
    // item, which the next line then sets to this step.
    if (active && active != self->top) Qv_DoMethod(active, Qv_DeselectObject);
    Qv_DoMethod(list, Qv_SetListTreeActiveItem, self->top);
  }
  SetRowFrame(self, 2);
  if (self->layer) __atomic_store_n(&self->layer->edited_action, self->top, __ATOMIC_RELEASE);
  // Sent to the outermost object, so that a derived class can take part in the edit.
  Qv_DoMethod(self->top, Qv_BeginActionEdit);
  RaiseOnRoot(Qv_ActionSelected, self->top);
  return self->top;
}

IPTR Deselect(Self *self) {
  if (!self->selected) return 0;
  self->selected = 0;
  if (const ULONG list = ListOf(self)) {
    // The list's active item is cleared only if it is still this step.
    if (ULONG(Qv_DoMethod(list, Qv_GetListTreeActiveItem)) == self->top) Qv_DoMethod(list, Qv_SetListTreeActiveItem, 0);
  }
  SetRowFrame(self, 1);
  Qv_DoMethod(self->top, Qv_EndActionEdit);
  RaiseOnRoot(Qv_ActionDeselected, self->top);
  return self->top;
}

// The click is tested against the row, not against the step's outline in the image.
bool InRow(const Self *self, const IPTR *args) {
  return Qv_IsCoordOverObject(self->header.SuperHandle, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1])) != 0;
}

// ---- the class ---------------------------------------------------------------------------

ULONG MakeRowGroup(TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, 1, QvTAG_Done);
}

bool Setup(Qv_Object *object, TagItem *) {
  Self *self = SelfOf(object);
  // Just this part's own handle for now; the dispatcher replaces it once the step is part of a
  // larger object.
  self->top = object->Handle;
  self->name = "RootAction";
  self->undoable = 1;
  self->paint_target = QvTarget_Layer;
  if (Qv_ImageBase) {
    // The type and opacity are copied when the step is made, so later changes of the global
    // gradient do not alter it.
    self->gradient.type = Qv_ImageBase->GlobalGradient.type;
    self->gradient.opacity = Qv_ImageBase->GlobalGradient.opacity;
  }
  self->outline[2] = -1;
  return true;
}

void Release(Qv_Object *object) {
  Self *self = SelfOf(object);
  // A cause kept for an ended undo goes with the step. It is kept by the
  // outermost handle: `top` as last seen, or the part deriving from this.
  Qv_ForgetUndoEnd(self->top);
  Qv_ForgetUndoEnd(object->DerivedHandle);
  FreeSnapshot(self);
  Qv__FreeKeptLayers(self->kept_layers);
  self->kept_layers = nullptr;
  // The point group is a separate object and not a child of the row, so it has to be disposed of
  // here.
  if (self->points) Qv_DisposeObject(self->points);
  self->points = 0;
}

// Each point writes a block of its own with the same store data, in drawing order.
IPTR StoreChildren(Self *self, IPTR *args) {
  for (ULONG p : PointHandles(self)) Qv_DoMethodA(p, Qv_StoreObject, args);
  return 1;
}

IPTR AddChild(Self *self, ULONG id, IPTR *args) {
  const ULONG child = ULONG(args[0]);
  // Points go to the step's point group; any other child is added to the row itself.
  if (!IsPoint(child)) return Qv_DoMethodA(self->header.SuperHandle, id, args);
  return EnsurePointGroup(self) ? Qv_DoMethod(self->points, id, child) : 0;
}

// Serves moving and rotation alike by passing the message to each point; a PointAction ignores the
// rotation.
IPTR MovePoints(Self *self, ULONG id, IPTR *args) {
  for (ULONG p : PointHandles(self)) Qv_DoMethodA(p, id, args);
  // After a move this part's own box is brought up to date before the outermost object is asked to
  // compute its box, which a derived class may do differently.
  if (id == Qv_MoveActionPoints) Qv_DoMethod(self->header.Handle, Qv_ComputeActionBox);
  Qv_DoMethod(self->top, Qv_ComputeActionBox);
  return 1;
}

IPTR DoSetters(Self *self, ULONG id, IPTR *args) {
  const IPTR v = args[0];
  switch (id) {
    // Only the pointer is kept, so the text must outlive the step or its next name.
    case Qv_SetActionName: self->name = reinterpret_cast<CONST_STRPTR>(v); return v;
    case Qv_SetActionLayer: self->layer = reinterpret_cast<Qv_Image *>(v); return v;
    case Qv_SetActionImage: self->image = reinterpret_cast<Qv_Image *>(v); return v;
    case Qv_SetActionUserData: self->user_data = v; return v;
    case Qv_SetActionTool: self->tool = ULONG(v); return v;
    case Qv_SetActionFlags: SetFlags(self, ULONG(v)); return ULONG(v);
    // Out-of-range values are brought to the nearest end, 7 to 2 for instance, and the value
    // actually stored is returned.
    case Qv_SetActionQualifier: self->qualifier = ULONG(std::clamp<LONG>(Qv_WordToLONG(v), 0, 2)); return self->qualifier;
    case Qv_SetActionDrawFlags: self->draw_flags = ULONG(v); return v;
    case Qv_SetActionUndoable: self->undoable = v ? 1 : 0; return self->undoable;
    case Qv_SetActionSymmetry: self->symmetry = ULONG(std::clamp<LONG>(Qv_WordToLONG(v), 0, 360)); return self->symmetry;
    // Other bits are dropped. With neither bit left, Target takes the branch that locks a target
    // by these flags.
    case Qv_SetActionPaintTarget: self->paint_target = ULONG(v) & (QvTarget_Layer | QvTarget_Selection); return self->paint_target;
    case Qv_SetActionX:
    case Qv_SetActionY:
    case Qv_SetActionWidth:
    case Qv_SetActionHeight: return SetBoxWord(self, id, v);
    case Qv_SetActionBox: SetBox(self, reinterpret_cast<const TagItem *>(v)); return 0;
    default: return Qv_DoMethodA(self->header.SuperHandle, id, args);
  }
}

}  // namespace

IPTR Qv_DoRootActionClassMethod(Qv_Object *object, ULONG id, IPTR *args) {
  Self *self = SelfOf(object);
  // Set once: a view's thread draws the outline while another thread
  // performs the step.
  const ULONG top = Qv_GetTopMostObject(object->Handle);
  // `top` follows the object as it is built into a larger one. The methods above send to it so
  // that the overrides of a derived class are reached.
  if (self->top != top) self->top = top;
  switch (id) {
    case Qv_GetActionName: return reinterpret_cast<IPTR>(self->name);
    case Qv_PerformAction: Perform(self, true); return 1;
    case Qv_PreviewAction: Perform(self, false); return 1;
    case Qv_GetActionLayer: return reinterpret_cast<IPTR>(self->layer);
    case Qv_GetActionImage: return reinterpret_cast<IPTR>(self->image);
    case Qv_BeginActionEdit: BeginEdit(self); return 0;
    case Qv_EndActionEdit: EndEdit(self); return 0;
    case Qv_GetActionX: return qv::ToWord(self->box[0]);
    case Qv_GetActionY: return qv::ToWord(self->box[1]);
    case Qv_GetActionWidth: return qv::ToWord(self->box[2]);
    case Qv_GetActionHeight: return qv::ToWord(self->box[3]);
    case Qv_ComputeActionBox: ComputeBox(self); return 0;
    case Qv_GetActionBox: return reinterpret_cast<IPTR>(self->box);
    case Qv_MoveActionPoints:
    case Qv_SetActionRotation: return MovePoints(self, id, args);
    case Qv_SetActionIcon: return 1;
    case Qv_GetActionUserData: return self->user_data;
    case Qv_GetActionTool: return self->tool;
    case Qv_GetActionFlags: return self->flags;
    case Qv_GetActionQualifier: return self->qualifier;
    case Qv_AddActionPoint: return AddPoint(self, reinterpret_cast<TagItem *>(args[0]));
    case Qv_GetActionPoints: return self->points;
    case Qv_AddActionPointAndDraw: return AddPointAndDraw(self, reinterpret_cast<TagItem *>(args[0]));
    case Qv_GetActionDrawFlags: return self->draw_flags;
    case Qv_DrawActionOutline: DrawOutline(self); return 0;
    case Qv_UndoAction:
      // The undo command replays the layer without this step.
      if (Qv_Image *root = Qv_RootImageOf(self->layer)) ++root->replay_needed;
      // The base step undoes nothing itself; it just counts a replay as needed on the root, if
      // there is one.
      return 1;
    // Goes through the outermost object, so a derived class's own Qv_PerformAction runs, not just
    // the drawing here.
    case Qv_RedoAction: return Qv_DoMethod(self->top, Qv_PerformAction);
    case Qv_HandleActionInput: return 2;
    case Qv_GetActionStoredSize: return IPTR(StoredSize(self));
    // Adds the snapshot to the stored size. Kept layers are not included; Qv_GetActionKeptSize
    // reports them.
    case Qv_GetActionMemorySize: return IPTR(StoredSize(self) + ImageBytes(self->snapshot));
    case Qv_TakeActionSnapshot: return TakeSnapshot(self, ULONG(args[0]));
    case Qv_FreeActionSnapshot: FreeSnapshot(self); return 1;
    case Qv_RestoreActionSnapshot: return RestoreSnapshot(self);
    case Qv_GetActionUndoable: return self->undoable;
    case Qv_GetActionSymmetry: return self->symmetry;
    case Qv_GetActionSnapshot: return reinterpret_cast<IPTR>(self->snapshot);
    case Qv_GetActionPaintTarget: return self->paint_target;
    case Qv_GetActionGradient: return reinterpret_cast<IPTR>(&self->gradient);
    case Qv_KeepActionLayers: return KeepLayers(self);
    case Qv_RestoreActionLayer: return Qv__RestoreKeptLayer(self->kept_layers, reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_GetActionKeptSize: return IPTR(Qv__KeptLayersBytes(self->kept_layers));
    case Qv_FreeActionLayers: return FreeKeptLayers(self);
    case Qv_AddTail: return AddChild(self, id, args);
    case Qv_SelectObjectAt: return InRow(self, args) ? Qv_DoMethod(self->top, Qv_SelectObject) : 0;
    case Qv_DeselectObjectAt: return InRow(self, args) ? Qv_DoMethod(self->top, Qv_DeselectObject) : 0;
    case Qv_SelectObject: return Select(self);
    case Qv_DeselectObject: return Deselect(self);
    case Qv_StoreChildObjects: return StoreChildren(self, args);
    case Qv_ReleaseObjectMemory: return ReleaseMemory(self);
    case Qv_ImageDataModified: return 0;
    default: return DoSetters(self, id, args);
  }
}

ULONG Qv_NewRootActionPart(CONST_STRPTR icon, ULONG flags, CONST_STRPTR label) {
  return Qv_CreateSubClassObjects(0, Qv_TokenChild, "RootAction", Qv_SetActionIcon, icon, Qv_SetActionFlags, flags,
                                  Qv_TokenFreeLabel, label, Qv_TokenEnd);
}

// Repeats the pressure in all four bytes: 128 gives 0x80808080. Values above 255 count as 255,
// which still fits 32 bits as 0xFFFFFFFF. A negative pressure gives 0, the word for no tablet
// data, and so does a pressure of 0.
ULONG Qv_ActionPressureWord(LONG pressure) {
  if (pressure < 0) return 0;
  return ULONG(std::min<LONG>(pressure, 255)) * 0x01010101u;
}

namespace {
constexpr qv::ClassInfo kRootActionInfo{.Name = "RootAction",
                                        .Super = "Group",
                                        .ClassID = QvClassID_RootAction,
                                        .InstanceSize = sizeof(Qv_RootActionObject),
                                        .Do = Qv_DoRootActionClassMethod,
                                        .Methods = kRootActionMethods,
                                        .Setup = Setup,
                                        .Release = Release,
                                        .MakeSuper = MakeRowGroup};
using RootActionClass = qv::ClassOf<kRootActionInfo>;
}  // namespace

ULONG Qv_InitRootActionClass(Qv_GlobalData *gd) { return RootActionClass::Init(gd); }
void Qv_CleanupRootActionClass() { RootActionClass::Cleanup(); }
