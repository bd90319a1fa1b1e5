// DPXQVIO: SMPTE DPX files, read and written by a CineonQVIO part made
// with the extension "dpx" (which switches that part to DPX headers); every
// method goes to the part unchanged.
#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kDPXClassID = 7305;

struct DPXObject {
  Qv_Object header;
};

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("CineonQVIO", Qv_SetQVIOCapabilities, QVIO_CAPS_LOADSAVE, Qv_SetQVIOFlags,
                         QVIO_FLAG_FILEFORMAT, Qv_SetQVIOExtension, "dpx");
}

IPTR DoDPXMethod(Qv_Object *obj, ULONG id, IPTR *args) { return Qv_DoMethodA(obj->SuperHandle, id, args); }

constexpr qv::ClassInfo kDPXInfo{.Name = "DPXQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kDPXClassID,
                                 .InstanceSize = sizeof(DPXObject),
                                 .Do = DoDPXMethod,
                                 .MakeSuper = MakeSuper};
using DPXClass = qv::ClassOf<kDPXInfo>;

}  // namespace

ULONG Qv_InitDPXQVIOClass(Qv_GlobalData *gd) { return DPXClass::Init(gd); }
void Qv_CleanupDPXQVIOClass() { DPXClass::Cleanup(); }
