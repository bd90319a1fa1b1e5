// The texture panel (see TexturePlugin.h).
#include "Vls/PlugIns/TexturePlugin.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/FileRequester.h"
#include "Qv/LinkedList.h"
#include "Qv/PopUpList.h"
#include "Qv/main_class.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/PlugIns/PanelThread.h"
#include "host/dos/dos.h"

namespace {

// Offers the texture folder's subfolders in a pop-up list and their files in a browser, and hands
// the picked file to the active image. Setup resolves Root first, because the folder list, the
// browser's first drawer and the later path check depend on it. Choosing a folder only moves the
// browser; picking a file comes back to the panel, which tests the drawer and name against Root
// before it passes on a full path.
constexpr char kTextureFolder[] = "Data/Textures";
// Used twice: ListFolders looks for this name to find the entry chosen at first, and Setup opens
// the browser in the same folder.
constexpr char kFirstFolder[] = "Paper";

struct Qv_TexturePluginObject {
  Qv_Object Header;
  ULONG Folders, Browser;
  char Root[QvMAX_PATH];  // the texture folder
};

Qv_TexturePluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_TexturePluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextTexture));
}

// Joins in a fixed buffer, so "Textures" and "Paper" give "Textures/Paper". When AddPart fails the
// result is empty; ListFolders then skips the entry.
std::string Joined(const char *folder, const char *name) {
  char path[QvMAX_PATH];
  std::snprintf(path, sizeof path, "%s", folder);
  return AddPart(path, name, sizeof path) ? std::string(path) : std::string();
}

// An entry per subfolder of the texture folder; the "Paper" one, or 0.
ULONG ListFolders(Qv_TexturePluginObject *self) {
  ULONG paper = 0;
  Qv_DirectoryEntry *listing = Qv_OpenDirectory(self->Root);
  if (!listing) return 0;
  while (Qv_ScanDirectory(listing)) {
    // These two would list the texture folder itself and its parent as if they were subfolders.
    if (!std::strcmp(listing->name, ".") || !std::strcmp(listing->name, "..")) continue;
    if (!(listing->type & QvDIRENT_Folder)) continue;
    const std::string path = Joined(self->Root, listing->name);
    if (path.empty()) continue;
    // The object's name holds the full path, which ShowFolder later gives to the browser; the
    // label shows just the last part.
    const ULONG entry = Qv_CreateObject("Text", Qv_SetObjectName, path.c_str());
    if (!entry) continue;
    // A label is kept by pointer: it points into the entry's own copy of its name.
    const char *name = Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetObjectName));
    Qv_DoMethod(entry, Qv_SetLabel, name ? FilePart(name) : "");
    Qv_DoMethod(self->Folders, Qv_AddTail, entry);
    if (!std::strcmp(listing->name, kFirstFolder)) paper = entry;
  }
  Qv_CloseDirectory(listing);
  return paper;
}

bool TexturePlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_TexturePluginObject *self = PanelOf(obj);
  Qv_GetDataPath(kTextureFolder, self->Root);
  self->Folders = Qv_CreateObject("PopUpList");
  self->Browser = Qv_CreateObject("FileRequester", Qv_SetFileRequesterFlags, Qv_FileRequestBrowser);
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!self->Folders || !self->Browser || !content) return false;
  // An empty Root means there is nothing to scan. The 0 then passed on is also what ListFolders
  // returns when it finds no "Paper" folder.
  const ULONG paper = self->Root[0] ? ListFolders(self) : 0;
  Qv_DoMethod(self->Folders, Qv_SetPopUpListActive, paper);
  const std::string first = Joined(self->Root, kFirstFolder);
  // The drawer is set directly because the list's notification is added only below, so choosing
  // the first entry does not reach ShowFolder.
  Qv_DoMethod(self->Browser, Qv_SetFileRequesterDrawer, first.c_str());
  Qv_AddNotify(self->Browser, Qv_SetFileRequesterFile, Qv_EveryValue, obj->Handle, 2, Qv_SetLayerTexture,
               Qv_TriggerValue);
  Qv_AddNotify(self->Folders, Qv_SetPopUpListActive, Qv_EveryValue, obj->Handle, 2, Qv_SetPopUpListActive,
               Qv_TriggerValue);
  Qv_DoMethod(content, Qv_AddTail, self->Folders);
  Qv_DoMethod(content, Qv_AddTail, self->Browser);
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

// Asks the browser for its drawer at the moment of the pick, so the path follows wherever the
// browser stands. The result is 0 only for a refused path; an accepted one gives 1 even when no
// image is active.
IPTR SetTexture(Qv_TexturePluginObject *self, const char *file) {
  const char *drawer = Qv_WordToPtr<const char>(Qv_DoMethod(self->Browser, Qv_GetFileRequesterDrawer));
  const std::string path = Qv__TexturePathInside(self->Root, drawer, file);
  if (path.empty()) return 0;
  Qv_ImageRef image = Qv_PinActiveImage();
  if (image) Qv_DoImageMethod(image.get(), Qv_SetLayerTexture, path.c_str());
  return 1;
}

// Only the list's own entries name folders; each lies inside the root.
IPTR ShowFolder(Qv_TexturePluginObject *self, ULONG entry) {
  const char *folder = entry ? Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetObjectName)) : nullptr;
  // An empty choice, an entry without a name or one that belongs to no parent leaves the browser
  // where it is.
  if (!folder || Qv_GetParentObject(entry) == 0) return 0;
  Qv_DoMethod(self->Browser, Qv_SetFileRequesterDrawer, folder);
  return 1;
}

ULONG Part(ULONG panel, ULONG Qv_TexturePluginObject::*field) {
  return Qv__ReadPanel<Qv_TexturePluginObject>(panel, Qv_TexturePluginClassID, ULONG(0),
                                              [field](const Qv_TexturePluginObject *self) { return self->*field; });
}

}  // namespace

// Resolves root and drawer with realpath, so links and ".." parts are gone before they are
// compared, and either one failing to resolve gives an empty result. The returned path is built on
// the resolved drawer.
std::string Qv__TexturePathInside(const char *root, const char *drawer, const char *file) {
  // A slash in the name could lead out of the drawer, and "." or ".." names a folder, so only a
  // plain name goes further.
  if (!root || !*root || !drawer || !file || !*file || std::strchr(file, '/') || !std::strcmp(file, ".") ||
      !std::strcmp(file, ".."))
    return {};
  char realRoot[PATH_MAX], realDrawer[PATH_MAX];
  if (!realpath(root, realRoot) || !realpath(drawer, realDrawer)) return {};
  const size_t n = std::strlen(realRoot);
  // The prefix must end at a path boundary. For the root "/d/Textures", n is 11:
  // "/d/Textures/Paper" has a slash at index 11 and passes, the root itself ends there and passes,
  // but "/d/Textures2" has a "2" there and is refused.
  if (std::strncmp(realRoot, realDrawer, n) != 0 || (realDrawer[n] != '\0' && realDrawer[n] != '/')) return {};
  return Joined(realDrawer, file);
}

ULONG Qv_GetTextureFolderList(ULONG panel) { return Part(panel, &Qv_TexturePluginObject::Folders); }
ULONG Qv_GetTextureBrowser(ULONG panel) { return Part(panel, &Qv_TexturePluginObject::Browser); }

static IPTR Qv_DoTexturePluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_TexturePluginObject *self = PanelOf(obj);
  switch (id) {
    case Qv_SetLayerTexture: return SetTexture(self, Qv_WordToPtr<const char>(args[0]));
    // The list's attribute id doubles as the panel's method id, since the notification in Setup
    // sends it on unchanged with the chosen entry.
    case Qv_SetPopUpListActive: return ShowFolder(self, ULONG(args[0]));
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

// There is no Release entry: the notifications added in Setup sit on the panel's own gadgets, not
// on an outside object.
constexpr qv::ClassInfo kTexturePluginInfo{.Name = "TexturePlugin",
                                           .Super = "RootPlugin",
                                           .ClassID = Qv_TexturePluginClassID,
                                           .InstanceSize = sizeof(Qv_TexturePluginObject),
                                           .Do = Qv_DoTexturePluginClassMethod,
                                           .Setup = TexturePlugin_Setup,
                                           .MakeSuper = MakeSuper};
using TexturePluginClass = qv::ClassOf<kTexturePluginInfo>;

}  // namespace

ULONG Qv_InitTexturePluginClass(Qv_GlobalData *gd) { return TexturePluginClass::Init(gd); }
void Qv_CleanupTexturePluginClass() { TexturePluginClass::Cleanup(); }
