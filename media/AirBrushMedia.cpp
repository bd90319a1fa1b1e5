// AirBrushMedia (class id 0x802): a paint medium whose dabs scatter around
// the stroke, the more widely the lower the pressure. It has nothing of its
// own: its RootMedia part scatters every dab because it is the part of
// another object (mediadab.cpp), on images below float depth.
#include "media/RootMedia.h"
#include "media/classes.h"

namespace {

struct AirBrushMediaObject {
  Qv_Object header;
};

IPTR DoAirBrushMedia(Qv_Object *obj, ULONG id, IPTR *args) { return Qv_DoMethodA(obj->SuperHandle, id, args); }

ULONG MakeRootMediaPart(TagItem *) { return Qv_CreateObject("RootMedia"); }

// The class record names Group as its superclass (as the media list
// expects); the part that does the work is a RootMedia.
constexpr qv::ClassInfo kAirBrushMediaInfo{.Name = "AirBrushMedia",
                                            .Super = "Group",
                                            .ClassID = QvClassID_AirBrushMedia,
                                            .InstanceSize = sizeof(AirBrushMediaObject),
                                            .Do = DoAirBrushMedia,
                                            .MakeSuper = MakeRootMediaPart};
using AirBrushMediaClass = qv::ClassOf<kAirBrushMediaInfo>;

}  // namespace

ULONG Qv_InitAirBrushMediaClass(Qv_GlobalData *gd) { return AirBrushMediaClass::Init(gd); }
void Qv_CleanupAirBrushMediaClass() { AirBrushMediaClass::Cleanup(); }
