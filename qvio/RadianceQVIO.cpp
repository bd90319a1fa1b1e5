// RadianceQVIO (class id 7601, superclass RootQVIO): Radiance RGBE
// pictures, "hdr", the common exchange format of high-dynamic-range images.
// Loads plain and run-length scanlines into a float RGB buffer, upright
// whichever way the size line says the picture is stored; saves a float RGB
// buffer as a top-down picture of plain scanlines when a save names the
// class. Recognises nothing while the image base's high-dynamic-range
// switch is off. Capabilities 5, class flags 1, no options panel. The
// format is described in qvio/rgbe.h.
//
// | id   | name            | answer                                                        |
// |------|-----------------|---------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify | 1 with depth 96, float RGB; 8 without "#?RADIANCE", the format |
// |      |                 | line or a size line in the first 512 bytes                     |
// | 7061 | Qv_QVIOLoad     | 1; 3 a cut-short file or a scanline of another width; 8 a bad  |
// |      |                 | packet or no memory for a scanline                             |
// | 7071 | Qv_QVIOSave     | 1; 4 a failed write; 8 no memory; 9; 12 not a float RGB buffer  |
#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/formatio.h"
#include "qvio/rgbe.h"

namespace {

constexpr ULONG kRadianceClassID = 7601;

struct RadianceObject {
  Qv_Object header;
  qvio::rgbe::Layout layout;  // set by identify for the load that follows
};

RadianceObject *Self(Qv_Object *obj) { return reinterpret_cast<RadianceObject *>(obj); }

IPTR DoRadiance(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOIdentify: return qvio::rgbe::Identify(header, "#?RADIANCE", &Self(obj)->layout);
    case Qv_QVIOLoad: return qvio::rgbe::Load(header, Self(obj)->layout, false);
    case Qv_QVIOSave: return qvio::rgbe::Save(header);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatPart(QVIO_CAPS_LOADONLY, "hdr"); }

constexpr qv::ClassInfo kRadianceInfo{.Name = "RadianceQVIO",
                                      .Super = "RootQVIO",
                                      .ClassID = kRadianceClassID,
                                      .InstanceSize = sizeof(RadianceObject),
                                      .Do = DoRadiance,
                                      .MakeSuper = MakeSuper};
using RadianceClass = qv::ClassOf<kRadianceInfo>;

}  // namespace

ULONG Qv_InitRadianceQVIOClass(Qv_GlobalData *gd) { return RadianceClass::Init(gd); }
void Qv_CleanupRadianceQVIOClass() { RadianceClass::Cleanup(); }
