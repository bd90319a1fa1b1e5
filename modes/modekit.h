// What the mode classes share around their band algorithms: the class
// part's answers to the band ids, the pass-through of depths a mode does
// not handle, the layer's colour and coverage as the bands read them, the
// source of rows beyond the band, and the pieces of the options panels.
//
// A mode class is two parts: its band algorithm, a pure function over a
// Qv_BandView (modeband.h) and the rows it reads, and the class around it
// (record, attribute list, panel, dispatcher). The dispatcher hands the
// band ids to Answer(), which calls the class's band function directly on
// the instance (no object dispatch per row).
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagelock.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "host/exec/types.h"
#include "modes/RootMode.h"

namespace qv::modes {

// The depths of a band.
enum class Depth { Grey8, Colour8, GreyFloat, ColourFloat, Other };
inline Depth DepthOf(const Qv_Image *image) {
  switch (image ? image->depth : 0) {
    case 8: return Depth::Grey8;
    case 24: return Depth::Colour8;
    case 32: return Depth::GreyFloat;
    case 96: return Depth::ColourFloat;
    default: return Depth::Other;
  }
}

// A set of depths (those a mode or filter handles), one bit per Depth. It
// converts neither to nor from an integer, so a set is tested only with Has.
enum class Depths : unsigned {};
constexpr Depths DepthsOf(Depth d) { return Depths(1u << unsigned(d)); }
constexpr Depths operator|(Depths a, Depths b) { return Depths(unsigned(a) | unsigned(b)); }
constexpr Depths operator&(Depths a, Depths b) { return Depths(unsigned(a) & unsigned(b)); }
constexpr bool Has(Depths set, Depth d) { return (unsigned(set) & unsigned(DepthsOf(d))) != 0; }
inline constexpr Depths kGrey8 = DepthsOf(Depth::Grey8), kColour8 = DepthsOf(Depth::Colour8),
                        kGreyFloat = DepthsOf(Depth::GreyFloat),
                        kColourFloat = DepthsOf(Depth::ColourFloat);
inline constexpr Depths kAllDepths = kGrey8 | kColour8 | kGreyFloat | kColourFloat;

// A band of a depth the mode does not handle: the input goes to the output
// unchanged, so no output row is left as the caller had it.
void PassThrough(const Qv_ModeBandMsg &msg);

// The band functions of a class: the one a pass calls, and an optional
// preparation run once per pass on the caller's thread before the bands
// (tables, one copy of the rows the pass reads). Prepare returns false
// when the pass cannot be prepared; the bands then pass their input
// through.
struct BandFunctions {
  Qv_ModeBandFunc band;
  bool (*prepare)(Qv_Object *self, Qv_ModePass &pass) = nullptr;
};

// Answers Qv_ProcessModeBand and Qv_GetModeBandCall for a class part;
// false for every other id. A band sent by dispatch without a pass first
// prepares a pass of the band alone.
bool Answer(Qv_Object *self, ULONG id, IPTR *args, const BandFunctions &fns, IPTR *result);

// Every class's instance starts with its object header.
template <class Instance>
Instance *SelfOf(Qv_Object *obj) {
  return reinterpret_cast<Instance *>(obj);
}

// The RootMode part of a class part (its superclass part, or further down
// for a class derived from another mode).
Qv_Object *RootPart(Qv_Object *obj);
// Sends Qv_ModeChanged to the RootMode part.
void ModeChanged(Qv_Object *obj);
// The layer the mode is bound to (0 when none).
Qv_Image *BoundImage(Qv_Object *obj);

// ---- the layer as the bands read it --------------------------------------------

// The layer's paint colour in the band's channel type.
template <class T>
inline void PaintColour(const Qv_Image *layer, T out[3]) {
  for (int c = 0; c < 3; ++c) {
    if constexpr (sizeof(T) == 1)
      out[c] = layer ? layer->colour[c] : 0;
    else
      out[c] = layer ? layer->fcolour[c] : 0.0f;
  }
}

// A plane of the layer at image row y and column x: a paint layer's planes
// sit at its offset, any other record's at the image's coordinates.
// Outside the plane, 0.
template <class T>
class LayerPlane {
 public:
  // `placed`: the plane sits at the layer's offset whatever its kind.
  LayerPlane(const Qv_Image *layer, T *const *plane, bool placed = false) : plane_(plane) {
    if (!layer || !plane) return;
    w_ = LONG(layer->width), h_ = LONG(layer->height);
    if (placed || layer->kind == QvImageKind_PaintLayer) dx_ = layer->pos.x, dy_ = layer->pos.y;
  }
  bool Valid() const { return plane_ != nullptr; }
  // The plane's row for image row y, or null outside it.
  const T *Row(LONG y) const {
    const LONG r = y - dy_;
    return plane_ && r >= 0 && r < h_ ? plane_[r] : nullptr;
  }
  T At(const T *row, LONG x) const {
    const LONG c = x - dx_;
    return row && c >= 0 && c < w_ ? row[c] : T(0);
  }
  // The plane's values of columns x..x+n-1 of image row y, or null when
  // they do not all lie in the plane.
  const T *Span(LONG y, LONG x, LONG n) const {
    const T *row = Row(y);
    const LONG c = x - dx_;
    return row && c >= 0 && c + n <= w_ ? row + c : nullptr;
  }

 private:
  T *const *plane_ = nullptr;
  LONG w_ = 0, h_ = 0, dx_ = 0, dy_ = 0;
};

// The layer's coverage plane (its single data plane) of the type.
template <class T>
inline LayerPlane<T> Coverage(const Qv_Image *layer) {
  if (!layer || layer->depth != Qv_ChannelDepths<T>::kSingle) return {nullptr, nullptr};
  return {layer, Qv_DataPlanes<T>(*layer).single};
}
// One colour plane of a colour layer of the type.
template <class T>
inline LayerPlane<T> ColourPlane(const Qv_Image *layer, int c) {
  if (!layer || layer->depth != Qv_ChannelDepths<T>::kColour) return {nullptr, nullptr};
  const Qv_PlaneSet<T> p = Qv_DataPlanes<T>(*layer);
  return {layer, c == 0 ? p.r : c == 1 ? p.g : p.b, true};
}

// ---- rows beyond the band ----------------------------------------------------------

// Where a mode's wider reads come from: the image core (the composite below
// the layer) in a program, a fake in tests that checks what is asked.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Fills the lock's row arrays for its rectangle; false when nothing can be
  // had.
  virtual bool Get(Qv_ImageLock *lock) = 0;
  virtual void Free(Qv_ImageLock *lock) = 0;
};

// The image core's rows: Qv_GetImageDataBelowLayer.
class CoreRows : public RowSource {
 public:
  bool Get(Qv_ImageLock *lock) override;
  void Free(Qv_ImageLock *lock) override;
};

// The rows of one pass, read once by a class's prepare into pass.rows and
// shared by every band and thread of the pass: the composite below the
// layer (frame: the sequence frame to read) over the rectangle, whose
// columns lie in the image. Whole-image application reads its wider rows
// where its bands read, from the image's undo planes. False when nothing
// can be had.
bool FetchPassRows(Qv_ModePass &pass, ULONG frame, LONG x1, LONG y1, LONG x2, LONG y2,
                   RowSource &source);
// The same for the layer's own single plane (the rows are the layer's own,
// in layer coordinates).
bool FetchLayerRows(Qv_ModePass &pass, LONG x1, LONG y1, LONG x2, LONG y2, RowSource &source);

// The pass of a band, or null.
inline const Qv_ModePass *PassOf(const Qv_ModeBandMsg &msg) { return msg.pass; }

// ---- options panels -------------------------------------------------------------------

// A labelled number field ("NumericEdit") or compact slider
// ("CompactSlider") of integer or float values (float: limits and value
// travel as float bits), shown through the format, telling its value while
// it is dragged, wired both ways to the mode's setter (the control sets
// the mode, the mode's setter notification moves the control); its handle
// in *control. Returns the row (0 on failure).
struct ValueControl {
  const char *class_name;
  bool is_float;
  double min, max, value;
  const char *format;  // 0: "%ld" ("%g" for floats)
};
ULONG ValueRow(ULONG mode, const char *label, const ValueControl &c, ULONG setter,
               ULONG *control = nullptr);
// A check box wired the same way.
ULONG CheckRow(ULONG mode, const char *label, ULONG state, ULONG setter);
// A button labelled `label` that sends the mode `method` (no argument)
// when pressed.
ULONG MethodButtonRow(ULONG mode, const char *label, ULONG method);
// The name a user reads of a mode class ("Motion Blur" for
// "MotionBlurMode"), as the menus show it; null for a class that is no mode.
const char *ModeTitleOfClass(const char *class_name);
// The handle of the object the part belongs to (the part itself when it
// belongs to none).
ULONG OutermostModePart(ULONG handle);
// The name of the mode the part belongs to (that of its outermost class, so
// a preset's panel carries the preset's name): the title of its panel.
const char *ModeTitle(Qv_Object *obj);
// A vertical group with an optional title label, holding the members given
// (0 members are skipped). Its number fields are lined up (LineUpFields).
ULONG PanelGroup(const char *title, std::initializer_list<ULONG> members);
// Measures every number field of the panel's groups and rows for the widest
// of them: each row's label takes what its field leaves, so fields of one
// width start in one column, whatever their ranges.
void LineUpFields(ULONG panel);
// A framed vertical group with a label, holding the members.
ULONG FramedGroup(const char *label, std::initializer_list<ULONG> members);
// A panel of three framed groups, one a channel (red, green, blue) under
// its name, each holding the rows made for that channel.
ULONG ChannelPanel(const char *title, const std::function<std::vector<ULONG>(int channel)> &rows);

// The dispatcher of a preset: every id goes to the class it presets.
inline IPTR PassToSuper(Qv_Object *obj, ULONG id, IPTR *args) {
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

}  // namespace qv::modes

// A mode class with settings of its own: its record (instance type
// Object, dispatcher DoFunc, method table Qv_<Mode>ModeMethods, defaults
// set by SetupFunc) and Qv_Init<Mode>ModeClass / Qv_Cleanup<Mode>ModeClass.
#define QV_SETTINGS_MODE_CLASS(Mode, ClassId, Object, DoFunc, SetupFunc)                  \
  namespace {                                                                             \
  constexpr qv::ClassInfo k##Mode##Info{.Name = #Mode "Mode",                             \
                                        .Super = "RootMode",                              \
                                        .ClassID = ClassId,                               \
                                        .InstanceSize = sizeof(Object),                   \
                                        .Do = DoFunc,                                     \
                                        .Methods = Qv_##Mode##ModeMethods,                \
                                        .Setup = SetupFunc};                              \
  using Mode##ModeClass = qv::ClassOf<k##Mode##Info>;                                     \
  }                                                                                       \
  ULONG Qv_Init##Mode##ModeClass(Qv_GlobalData *gd) { return Mode##ModeClass::Init(gd); } \
  void Qv_Cleanup##Mode##ModeClass() { Mode##ModeClass::Cleanup(); }

// A mode class that is another mode class made with settings of its own
// (a preset): MakeSuper makes that class's object with its creation tags;
// the preset has the other class's panel and settings.
#define QV_PRESET_MODE_CLASS(Mode, ClassId, SuperName, MakeSuperFunc)                     \
  namespace {                                                                             \
  constexpr qv::ClassInfo k##Mode##Info{.Name = #Mode "Mode",                             \
                                        .Super = SuperName,                               \
                                        .ClassID = ClassId,                               \
                                        .InstanceSize = sizeof(Qv_Object),                \
                                        .Do = qv::modes::PassToSuper,                     \
                                        .MakeSuper = MakeSuperFunc};                      \
  using Mode##ModeClass = qv::ClassOf<k##Mode##Info>;                                     \
  }                                                                                       \
  ULONG Qv_Init##Mode##ModeClass(Qv_GlobalData *gd) { return Mode##ModeClass::Init(gd); } \
  void Qv_Cleanup##Mode##ModeClass() { Mode##ModeClass::Cleanup(); }
