// NEFQVIO (class id 7601, superclass RootQVIO): RGBE pictures whose header
// carries "#?NEF", "nef". The pixel data is that of Radiance files
// (qvio/rgbe.h), run-length scanlines only, each with its own start; loads
// into a float RGB buffer and does not save. Recognises nothing while the
// image base's high-dynamic-range switch is off. Capabilities 5, class
// flags 1, no options panel.
//
// | id   | name            | answer                                                        |
// |------|-----------------|---------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify | 1 with depth 96, float RGB; 8 without "#?NEF", the format line |
// |      |                 | or a size line in the first 512 bytes                          |
// | 7061 | Qv_QVIOLoad     | 1; 3 a cut-short file or a scanline of another width; 8 a bad  |
// |      |                 | packet, a scanline without the run-length start, a scanline    |
// |      |                 | length outside 8 to 32767, no memory                           |
// | 7071 | Qv_QVIOSave     | the RootQVIO answer, 12                                        |
#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/formatio.h"
#include "qvio/rgbe.h"

namespace {

constexpr ULONG kNefClassID = 7601;

struct NefObject {
  Qv_Object header;
  qvio::rgbe::Layout layout;  // set by identify for the load that follows
};

NefObject *Self(Qv_Object *obj) { return reinterpret_cast<NefObject *>(obj); }

IPTR DoNEF(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOIdentify: return qvio::rgbe::Identify(header, "#?NEF", &Self(obj)->layout);
    case Qv_QVIOLoad: return qvio::rgbe::Load(header, Self(obj)->layout, true);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatPart(QVIO_CAPS_LOADONLY, "nef"); }

constexpr qv::ClassInfo kNefInfo{.Name = "NEFQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kNefClassID,
                                 .InstanceSize = sizeof(NefObject),
                                 .Do = DoNEF,
                                 .MakeSuper = MakeSuper};
using NefClass = qv::ClassOf<kNefInfo>;

}  // namespace

ULONG Qv_InitNEFQVIOClass(Qv_GlobalData *gd) { return NefClass::Init(gd); }
void Qv_CleanupNEFQVIOClass() { NefClass::Cleanup(); }
