// The preview panel (see PreviewPlugin.h).
#include "Vls/PlugIns/PreviewPlugin.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/ImageIcon.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"

namespace {

// Shows a thumbnail of whichever image is active and keeps it current. Setup places the icon in a
// frame and registers with the root image; a change is reported on that image's thread, and
// ActiveImageChanged passes it to the panel's thread, where the class method runs ShowActiveImage.
// The icon's handle is shared through the image base, so Release withdraws both the registration
// and that handle.
constexpr char kTabPicture[] = "Data/Images/Tabs/ModeOptions";
constexpr ULONG kIconFrame = 2;

// Header must stay first: PanelOf casts the plain object pointer to this type.
struct Qv_PreviewPluginObject {
  Qv_Object Header;
  ULONG Icon;
  IPTR ActiveNotify;  // on the root image
};

Qv_PreviewPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_PreviewPluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextPreview),
                         Qv_SetPluginTabImage, kTabPicture);
}

// The image active now, not the one a notice named: by the time the notice
// reaches the panel's thread, that image may be gone.
IPTR ShowActiveImage(Qv_PreviewPluginObject *self) {
  // The reference is held until the function returns, so the image stays pinned while the icon
  // takes it.
  const Qv_ImageRef active = Qv_PinActiveImage();
  Qv_DoMethod(self->Icon, Qv_ImageIconImage, active.get());
  return 0;
}

// Fires on the root image's thread.
void ActiveImageChanged(IPTR panel, ULONG, ULONG attribute, IPTR *) {
  // The attribute is forwarded as the method id, so Qv_SetActiveImage comes back through the class
  // method; the values are dropped.
  Qv_CallOnPanelThread(ULONG(panel), attribute, 0, 0);
}

bool PreviewPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_PreviewPluginObject *self = PanelOf(obj);
  const ULONG row = Qv_CreateObjects(0,
      Qv_TokenHGroup,
        Qv_SpaceHFill,
        Qv_TokenVGroup, Qv_SetGroupFrame, kIconFrame,
          Qv_TokenChild, "ImageIcon", Qv_TokenStoreHandle, &self->Icon, Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_SpaceHFill,
      Qv_TokenEnd, 0);
  // Disposing the row takes the icon inside it along, so the stored handle is cleared too.
  if (!row || !self->Icon || !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, row)) {
    Qv_DisposeObject(row);
    self->Icon = 0;
    return false;
  }
  if (Qv_ImageBase) Qv_ImageBase->PreviewPanel = self->Icon;
  if (const ULONG root = Qv_RootImageHandle())
    self->ActiveNotify = Qv_AddCallBackNotify(root, Qv_SetActiveImage, Qv_EveryValue, ActiveImageChanged, obj->Handle);
  // Runs after the registration: an earlier change is picked up by this read, a later one by the
  // notice.
  ShowActiveImage(self);
  return true;
}

void PreviewPlugin_Release(Qv_Object *obj) {
  Qv_PreviewPluginObject *self = PanelOf(obj);
  Qv_RemoveRootNotifies(&self->ActiveNotify, 1);
  // Another preview panel may have published its own icon since, and that entry must survive.
  if (Qv_ImageBase && self->Icon && Qv_ImageBase->PreviewPanel == self->Icon) Qv_ImageBase->PreviewPanel = 0;
}

IPTR Qv_DoPreviewPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_SetActiveImage: return ShowActiveImage(PanelOf(obj));
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kPreviewPluginInfo{.Name = "PreviewPlugin",
                                           .Super = "RootPlugin",
                                           .ClassID = Qv_PreviewPluginClassID,
                                           .InstanceSize = sizeof(Qv_PreviewPluginObject),
                                           .Do = Qv_DoPreviewPluginClassMethod,
                                           .Setup = PreviewPlugin_Setup,
                                           .Release = PreviewPlugin_Release,
                                           .MakeSuper = MakeSuper};
using PreviewPluginClass = qv::ClassOf<kPreviewPluginInfo>;

}  // namespace

ULONG Qv_InitPreviewPluginClass(Qv_GlobalData *gd) { return PreviewPluginClass::Init(gd); }
void Qv_CleanupPreviewPluginClass() { PreviewPluginClass::Cleanup(); }
