// StellateMode: bright points grown into fading eight-ray stars (starbands.h).
#include "modes/classes.h"
#include "modes/starbands.h"

namespace {

// Makes a mode class out of the shared DoStar and SetUpStar by passing true to both.
IPTR DoStellate(Qv_Object *obj, ULONG id, IPTR *args) { return qv::modes::DoStar(obj, id, args, true); }
// The flag has to agree with the one in DoStellate, because both calls work on one object.
bool SetUpStellate(Qv_Object *obj, struct TagItem *) { return qv::modes::SetUpStar(obj, true); }

// Size and method table are those of the shared star object; only the name and the two wrappers
// are this mode's own.
constexpr qv::ClassInfo kInfo{.Name = "StellateMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(qv::modes::StarModeObject),
                              .Do = DoStellate,
                              .Methods = Qv_StarModeMethods,
                              .Setup = SetUpStellate};
using StellateModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitStellateModeClass(Qv_GlobalData *gd) { return StellateModeClass::Init(gd); }
void Qv_CleanupStellateModeClass() { StellateModeClass::Cleanup(); }
