// StarBlurMode: the mean of each pixel and eight rays round it (starbands.h).
#include "modes/classes.h"
#include "modes/starbands.h"

namespace {

// Makes a mode class out of the shared DoStar and SetUpStar by passing false to both.
IPTR DoStarBlur(Qv_Object *obj, ULONG id, IPTR *args) { return qv::modes::DoStar(obj, id, args, false); }
// Must pass the same flag as DoStarBlur, as setup and dispatch serve the same object.
bool SetUpStarBlur(Qv_Object *obj, struct TagItem *) { return qv::modes::SetUpStar(obj, false); }

// The instance is the shared StarModeObject, so its size and method table both come from the star
// code.
constexpr qv::ClassInfo kInfo{.Name = "StarBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(qv::modes::StarModeObject),
                              .Do = DoStarBlur,
                              .Methods = Qv_StarModeMethods,
                              .Setup = SetUpStarBlur};
using StarBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitStarBlurModeClass(Qv_GlobalData *gd) { return StarBlurModeClass::Init(gd); }
void Qv_CleanupStarBlurModeClass() { StarBlurModeClass::Cleanup(); }
