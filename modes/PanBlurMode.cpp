// PanBlurMode: the two-sided directional blur (MotionBlurMode.h).
#include "modes/MotionBlurMode.h"
#include "modes/classes.h"

namespace {

// Runs the shared directional blur with its two-sided flag on; settings, object layout and set-up
// are the ones shared with the motion blur. At length 4 each side gives 5 samples and the pixel
// itself one more, so the sum is divided by 11.
IPTR DoPanBlur(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DoDirectionalBlur(obj, id, args, true);
}

constexpr qv::ClassInfo kInfo{.Name = "PanBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(qv::modes::DirectionalBlurModeObject),
                              .Do = DoPanBlur,
                              .Methods = Qv_DirectionalBlurMethods,
                              .Setup = qv::modes::SetUpDirectionalBlur};
using PanBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitPanBlurModeClass(Qv_GlobalData *gd) { return PanBlurModeClass::Init(gd); }
void Qv_CleanupPanBlurModeClass() { PanBlurModeClass::Cleanup(); }
