// SepiaMode (class id 0x814, superclass ColouriseMode): a ColouriseMode
// with the fixed colour 138, 107, 75, whose settings it shares.
#include "modes/ColouriseMode.h"
#include "modes/classes.h"

namespace {

ULONG MakeColourisePart(struct TagItem *) {
  return Qv_CreateObject("ColouriseMode", Qv_SetColouriseRed, 138, Qv_SetColouriseGreen, 107,
                         Qv_SetColouriseBlue, 75);
}

IPTR DoSepiaMode(Qv_Object *obj, ULONG id, IPTR *args) {
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kSepiaModeInfo{.Name = "SepiaMode",
                                       .Super = "ColouriseMode",
                                       .ClassID = 0x814,
                                       .InstanceSize = sizeof(Qv_Object),
                                       .Do = DoSepiaMode,
                                       .MakeSuper = MakeColourisePart};
using SepiaModeClass = qv::ClassOf<kSepiaModeInfo>;

}  // namespace

ULONG Qv_InitSepiaModeClass(Qv_GlobalData *gd) { return SepiaModeClass::Init(gd); }
void Qv_CleanupSepiaModeClass() { SepiaModeClass::Cleanup(); }
