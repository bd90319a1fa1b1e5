// The class part of the two flips (FlipXMode, FlipYMode): a pass reads the
// rows of its rectangle mirrored, into buffers the mode keeps for the
// next pass, and its bands copy them back mirrored.
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/pointmode.h"

namespace qv::modes {

// Turns one shared flip implementation into registered mode classes that differ in direction. The
// macro fills a ClassInfo whose dispatcher takes the kFlipBands table for its direction; the
// wrappers in that table pass the direction on to PrepareFlip and FlipBandCall. Setup and release
// are shared, since neither depends on the direction.
struct FlipModeObject {
  // InstanceSize is taken from the whole struct, so a field added here is counted without touching
  // the macro.
  Qv_Object header;
  Qv_ImageLock kept;
};
bool PrepareFlip(Qv_Object *obj, Qv_ModePass &pass, bool vertical);
IPTR FlipBandCall(Qv_ModeBandMsg *msg, bool vertical);
bool SetUpFlip(Qv_Object *obj, struct TagItem *tags);
void ReleaseFlip(Qv_Object *obj);

// The direction is a template argument because the band table holds plain function addresses,
// whose signatures have no parameter for it.
template <bool Vertical>
bool PrepareFlipOf(Qv_Object *obj, Qv_ModePass &pass) {
  return PrepareFlip(obj, pass, Vertical);
}
template <bool Vertical>
IPTR FlipBandOf(Qv_Object *, Qv_ModeBandMsg *msg) {
  return FlipBandCall(msg, Vertical);
}
template <bool Vertical>
constexpr BandFunctions kFlipBands{&FlipBandOf<Vertical>, &PrepareFlipOf<Vertical>};

}  // namespace qv::modes

// Use it at global scope: the Init and Cleanup functions need external linkage, while the info and
// the alias stay local to the source file. Names are pasted, so FlipX gives "FlipXMode" and
// Qv_InitFlipXModeClass.
#define QV_FLIP_MODE_CLASS(Mode, ClassId, Vertical)                                              \
  namespace {                                                                                    \
  constexpr qv::ClassInfo k##Mode##Info{                                                        \
      .Name = #Mode "Mode",                                                                      \
      .Super = "RootMode",                                                                       \
      .ClassID = ClassId,                                                                        \
      .InstanceSize = sizeof(qv::modes::FlipModeObject),                                         \
      .Do = qv::modes::DispatchBandOnly<qv::modes::kFlipBands<Vertical>>,                        \
      .Setup = qv::modes::SetUpFlip,                                                             \
      .Release = qv::modes::ReleaseFlip};                                                        \
  using Mode##ModeClass = qv::ClassOf<k##Mode##Info>;                                            \
  }                                                                                              \
  ULONG Qv_Init##Mode##ModeClass(Qv_GlobalData *gd) { return Mode##ModeClass::Init(gd); }        \
  void Qv_Cleanup##Mode##ModeClass() { Mode##ModeClass::Cleanup(); }
