// EPSQVIO: Encapsulated PostScript, written by a PSQVIO part made
// encapsulated with the extension "eps"; every method goes to the part.
#include "Qv/main.h"
#include "qvio/PSQVIO.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kEPSClassID = 7004;

struct EPSObject {
  Qv_Object header;
};

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("PSQVIO", Qv_SetPSQVIOEncapsulated, 1, Qv_SetQVIOExtension, "eps");
}

IPTR DoEPSMethod(Qv_Object *obj, ULONG id, IPTR *args) { return Qv_DoMethodA(obj->SuperHandle, id, args); }

constexpr qv::ClassInfo kEPSInfo{.Name = "EPSQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kEPSClassID,
                                 .InstanceSize = sizeof(EPSObject),
                                 .Do = DoEPSMethod,
                                 .MakeSuper = MakeSuper};
using EPSClass = qv::ClassOf<kEPSInfo>;

}  // namespace

ULONG Qv_InitEPSQVIOClass(Qv_GlobalData *gd) { return EPSClass::Init(gd); }
void Qv_CleanupEPSQVIOClass() { EPSClass::Cleanup(); }
