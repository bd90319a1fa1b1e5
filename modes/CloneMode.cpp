// CloneMode: clone painting from another place and frame (CloneMode.h).
#include "modes/CloneMode.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/NumericEdit.h"
#include "Qv/Root.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace qv::modes {

void CloneSourceRect(const CloneOffsets &o, LONG width, LONG height, LONG x1, LONG y1, LONG x2,
                     LONG y2, LONG *sx1, LONG *sy1, LONG *sx2, LONG *sy2) {
  if (o.wrap) {
    *sx1 = 0, *sy1 = 0, *sx2 = width - 1, *sy2 = height - 1;
    return;
  }
  auto cx = [&](LONG v) { return LONG(std::clamp<int64_t>(int64_t(v) - o.x, 0, width - 1)); };
  auto cy = [&](LONG v) { return LONG(std::clamp<int64_t>(int64_t(v) - o.y, 0, height - 1)); };
  *sx1 = cx(x1), *sx2 = cx(x2), *sy1 = cy(y1), *sy2 = cy(y2);
}

ULONG CloneSourceFrame(const CloneOffsets &o, ULONG frame, ULONG first, ULONG last) {
  const int64_t f = int64_t(frame) + o.frame;
  return ULONG(std::clamp<int64_t>(f, first, std::max(first, last)));
}

namespace {

// Column or row v moved back by the offset: wrapped round the size, or
// held at its edges.
struct Mapper {
  LONG size, offset;
  bool wrap;
  LONG operator()(LONG v) const {
    if (!wrap) return LONG(std::clamp<int64_t>(int64_t(v) - offset, 0, size - 1));
    LONG s = v - offset % size;
    if (s < 0) s += size;
    if (s >= size) s -= size;
    return s;
  }
};

template <class T>
bool CloneRows(const Qv_BandView<T> &v, T *const *src[3], const CloneOffsets &o) {
  if (!v.HasColour() || !src[0] || !src[1] || !src[2]) return false;
  const LONG width = LONG(v.image->width), height = LONG(v.image->height);
  const Mapper mx{width, o.x, o.wrap}, my{height, o.y, o.wrap};
  const LONG n = v.Count();
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const LONG sy = my(y);
    for (int c = 0; c < 3; ++c) {
      const T *s = src[c][sy];
      T *out = v.OutRow(c, y);
      for (LONG i = 0; i < n; ++i) out[i] = s[mx(v.x1 + i)];
    }
  }
  return true;
}

}  // namespace

bool CloneBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const CloneOffsets &o) {
  switch (DepthOf(msg.band->image)) {
    case Depth::Colour8: {
      UBYTE *const *src[3] = {source.rows_r, source.rows_g, source.rows_b};
      return CloneRows(Qv_ViewOfBand<UBYTE>(msg), src, o);
    }
    case Depth::ColourFloat: {
      float *const *src[3] = {source.frows_r, source.frows_g, source.frows_b};
      return CloneRows(Qv_ViewOfBand<float>(msg), src, o);
    }
    default: return false;
  }
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

struct CloneModeObject {
  Qv_Object header;
  LONG x, y, frame;
  ULONG wrap, quiet;
  ULONG x_edit, y_edit, frame_edit, frame_group;
  ULONG binding;  // the edits' ranges follow a new image: what they tell back is not the user's
};

using Attributes = qv::Attributes<Qv_CloneModeMethods>;

CloneModeObject *Self(Qv_Object *obj) { return SelfOf<CloneModeObject>(obj); }

CloneOffsets OffsetsOf(const CloneModeObject *self) {
  return {self->x, self->y, self->frame, self->wrap != 0};
}

// The offsets are taken as the pass begins; the pass reads one copy of the
// composite below over the rows its bands take from.
bool PrepareClone(Qv_Object *obj, Qv_ModePass &pass) {
  const CloneOffsets o = OffsetsOf(Self(obj));
  Qv_Image *image = pass.image;
  if (!image || image->width == 0 || image->height == 0) return false;
  pass.words[0] = qv::ToWord(o.x), pass.words[1] = qv::ToWord(o.y), pass.words[2] = o.wrap;
  LONG x1, y1, x2, y2;
  CloneSourceRect(o, LONG(image->width), LONG(image->height), pass.x1, pass.y1, pass.x2, pass.y2,
                  &x1, &y1, &x2, &y2);
  const ULONG frame = CloneSourceFrame(o, pass.frame, image->first_frame, image->last_frame);
  CoreRows core;
  return FetchPassRows(pass, frame, x1, y1, x2, y2, core);
}

IPTR CloneModeBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  bool done = false;
  if (pass) {
    CloneOffsets o;
    o.x = Qv_WordToLONG(pass->words[0]), o.y = Qv_WordToLONG(pass->words[1]);
    o.wrap = pass->words[2] != 0;
    done = CloneBand(*msg, pass->rows, o);
  }
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kCloneBands{&CloneModeBand, &PrepareClone};

template <ULONG Id>
IPTR SetOffset(Qv_Object *obj, LONG &field, IPTR word) {
  CloneModeObject *self = Self(obj);
  if (self->binding) return qv::ToWord(field);
  Attributes::Set<Id>(obj, field, word, 0, [obj, self] {
    if (!self->quiet) ModeChanged(obj);
  });
  return qv::ToWord(field);
}

// The edits' ranges follow the bound image: its size and its frames. The
// offsets stay as they are (a source beyond the image is held at its edge,
// or wraps): an edit that clamps its value to the new range, or showed an
// older one, does not hand that back to the mode.
void FitEditsToImage(CloneModeObject *self, const Qv_Image *image) {
  const Qv_Image *root = image ? (image->root ? image->root : image) : nullptr;
  if (!root) return;
  const LONG w = LONG(root->width), h = LONG(root->height), f = LONG(root->last_frame);
  const struct { ULONG edit; LONG limit, value; } ranges[] = {
      {self->x_edit, w, self->x}, {self->y_edit, h, self->y}, {self->frame_edit, f, self->frame}};
  ++self->binding;
  for (const auto &r : ranges) {
    if (!r.edit) continue;
    Qv_DoMethod(r.edit, Qv_SetNumericMin, -r.limit);
    Qv_DoMethod(r.edit, Qv_SetNumericMax, r.limit);
    Qv_DoMethod(r.edit, Qv_SetNumericValue, r.value);
  }
  --self->binding;
  if (self->frame_group) Qv_DoMethod(self->frame_group, root->last_frame ? Qv_ShowObject : Qv_HideObject);
}

// The binding makes the panel when the layer is current (a pending mode
// gets its panel only now), so the ranges are set after it.
IPTR SetModeImage(Qv_Object *obj, IPTR *args) {
  const IPTR result = Qv_DoMethodA(obj->SuperHandle, Qv_SetModeImage, args);
  FitEditsToImage(Self(obj), reinterpret_cast<const Qv_Image *>(args[0]));
  return result;
}

// The offsets' rows; the frame's row shows only on an image with frames.
ULONG ClonePanel(Qv_Object *obj) {
  CloneModeObject *self = Self(obj);
  const Setting *s = Qv_CloneModeSettings;
  self->frame_group = SettingRow(obj, s, Qv_SetCloneFrameOffset, &self->frame_edit);
  const ULONG panel = PanelGroup(
      ModeTitle(obj), {FramedGroup(Qv_GetCatalogString(kTextOffset),
                                   {SettingRow(obj, s, Qv_SetCloneXOffset, &self->x_edit),
                                    SettingRow(obj, s, Qv_SetCloneYOffset, &self->y_edit), self->frame_group})});
  // A panel made after the binding takes the bound image's ranges at once.
  FitEditsToImage(self, reinterpret_cast<const Qv_Image *>(Qv_DoMethod(obj->SuperHandle, Qv_GetModeImage)));
  return panel;
}

IPTR DoCloneMode(Qv_Object *obj, ULONG id, IPTR *args) {
  CloneModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kCloneBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_CloneModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetCloneXOffset: return SetOffset<Qv_SetCloneXOffset>(obj, self->x, args[0]);
    case Qv_GetCloneXOffset: return qv::ToWord(self->x);
    case Qv_SetCloneYOffset: return SetOffset<Qv_SetCloneYOffset>(obj, self->y, args[0]);
    case Qv_GetCloneYOffset: return qv::ToWord(self->y);
    case Qv_SetCloneFrameOffset: return SetOffset<Qv_SetCloneFrameOffset>(obj, self->frame, args[0]);
    case Qv_GetCloneFrameOffset: return qv::ToWord(self->frame);
    case Qv_SetCloneWrap:
      Attributes::Set<Qv_SetCloneWrap>(obj, self->wrap, args[0]);
      return self->wrap;
    case Qv_GetCloneWrap: return self->wrap;
    case Qv_SetCloneQuiet:
      Attributes::Set<Qv_SetCloneQuiet>(obj, self->quiet, args[0]);
      return self->quiet;
    case Qv_GetCloneQuiet: return self->quiet;
    case Qv_SetModeImage: return SetModeImage(obj, args);
    case Qv_CreateModePanel: return ClonePanel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_CloneModeSettings);
  return true;
}

constexpr qv::ClassInfo kCloneModeInfo{.Name = "CloneMode",
                                       .Super = "RootMode",
                                       .ClassID = QvClassID_CloneMode,
                                       .InstanceSize = sizeof(CloneModeObject),
                                       .Do = DoCloneMode,
                                       .Methods = Qv_CloneModeMethods,
                                       .Setup = Setup};
using CloneModeClass = qv::ClassOf<kCloneModeInfo>;

}  // namespace

ULONG Qv_InitCloneModeClass(Qv_GlobalData *gd) { return CloneModeClass::Init(gd); }
void Qv_CleanupCloneModeClass() { CloneModeClass::Cleanup(); }
