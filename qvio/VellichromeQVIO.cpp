// VellichromeQVIO: the native layered format's class (qvio/VellichromeQVIO.h).
//
//  id    method            arguments     stored
//  7023  Qv_SetQVIOFlags   compression   no (format classes store nothing)
#include "qvio/VellichromeQVIO.h"

#include <atomic>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/main.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"
#include "qvio/vls_format.h"

namespace {

struct VellichromeObject {
  Qv_Object header;
  ULONG compression;  // the index this object saves with
};

// The compression chosen last in any save panel: later objects start with it.
std::atomic<ULONG> gClassCompression{QVIO_VLS_COMPRESS_NONE};

VellichromeObject *Self(Qv_Object *obj) { return reinterpret_cast<VellichromeObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE,
                               QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE | QVIO_FLAG_PREVIEW | QVIO_FLAG_FLOATRANGE, "vls");
}

// The object's save settings start as the class-wide ones.
bool SetupVellichrome(Qv_Object *obj, struct TagItem *) {
  VellichromeObject *self = Self(obj);
  self->compression = gClassCompression.load();
  return true;
}

// The save-options panel (the compression label and a pop-up list of the
// three compressions, whose choice comes back as 7023), made when first
// asked for (qvio/RootQVIO.h).
IPTR MakeOptions(Qv_Object *obj) {
  VellichromeObject *self = Self(obj);
  const char *label = Qv_GetCatalogString(kTextCompression);
  ULONG popup = 0;
  const ULONG panel = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel, label, Qv_TokenChild, "PopUpList",
                                       Qv_TokenStoreHandle, &popup, Qv_TokenLabel, "None", Qv_TokenLabel,
                                       "Packbits RLE", Qv_TokenLabel, "Deflate", Qv_TokenEnd, Qv_TokenEnd);
  if (popup) {
    Qv_DoMethod(popup, Qv_SetActivePage, self->compression);
    Qv_AddNotify(popup, Qv_SetActivePage, Qv_EveryValue, obj->Handle, 2, Qv_SetQVIOFlags, Qv_TriggerValue);
  }
  if (panel) Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOSaveOptions, panel);
  return 0;
}

IPTR DoVellichromeMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  VellichromeObject *self = Self(obj);
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_SetQVIOFlags: {  // the compression, from the save panel
      const ULONG index = ULONG(args[0]) <= QVIO_VLS_COMPRESS_DEFLATE ? ULONG(args[0]) : QVIO_VLS_COMPRESS_NONE;
      self->compression = index;
      gClassCompression.store(index);
      return index;
    }
    case Qv_QVIOMakeOptions: return MakeOptions(obj);
    case Qv_QVIOIdentify: return qvio::vls::Identify(header);
    case Qv_QVIOLoad: return qvio::vls::Load(header);
    case Qv_QVIOIdentifyPreview: return qvio::vls::IdentifyPreview(header);
    case Qv_QVIOLoadPreview: return qvio::vls::LoadPreview(header);
    case Qv_QVIOSave: return qvio::vls::Save(header, self->compression);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kVellichromeInfo{.Name = "VellichromeQVIO",
                                         .Super = "RootQVIO",
                                         .ClassID = Qv_VellichromeQVIOClassID,
                                         .InstanceSize = sizeof(VellichromeObject),
                                         .Do = DoVellichromeMethod,
                                         .Setup = SetupVellichrome,
                                         .MakeSuper = MakeSuper};
using VellichromeClass = qv::ClassOf<kVellichromeInfo>;

}  // namespace

ULONG Qv_InitVellichromeQVIOClass(Qv_GlobalData *gd) { return VellichromeClass::Init(gd); }
void Qv_CleanupVellichromeQVIOClass() { VellichromeClass::Cleanup(); }
