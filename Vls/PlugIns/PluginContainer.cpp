// PluginContainer: panels on vertical pages (see PluginContainer.h).
#include "Vls/PlugIns/PluginContainer.h"

#include "Qv/BitMap.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Pages.h"
#include "Qv/PopUp.h"
#include "Qv/Root.h"
#include "Qv/Screen.h"
#include "Qv/Space.h"
#include "Qv/StoredTextSyntax.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/PlugIns/PanelMenu.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"

namespace {

// Screens lower than this show tab labels without pictures.
constexpr LONG kTabPictureMinScreenHeight = 500;

struct Qv_PluginContainerObject {
  Qv_Object Header;
  ULONG MenuButton;  // the menu of the tab column
  ULONG Pages;       // the VerticalPages
  ULONG OuterGroup;  // the superclass part
  ULONG TabsShown;   // 1 once the first measuring has shown the first page
};

Qv_PluginContainerObject *ContainerOf(Qv_Object *obj) { return reinterpret_cast<Qv_PluginContainerObject *>(obj); }

// The menu: panels by kind (user data: the class name), a new page, and
// the layout snapshot.
constexpr ULONG kPanelKindTexts[] = {57, 240, 58, 371, 59, 60, 63, 233, 266, 380};
constexpr const char *kPanelKinds[] = {
    "ColourChooserPlugin",     "CoordsPlugin", "ImageControlPlugin", "InspectionPlugin",    "MediaPlugin",
    "PaintModeSelectorPlugin", "PalettePlugin", "PreviewPlugin",     "TransGradientPlugin", "VignettePlugin",
};
constexpr size_t kKinds = sizeof kPanelKinds / sizeof kPanelKinds[0];
static_assert(kKinds == sizeof kPanelKindTexts / sizeof kPanelKindTexts[0]);

ULONG MakeMenuButton() {
  Qv_PanelMenuEntry entries[kKinds + 5];
  size_t n = 0;
  for (size_t i = 0; i < kKinds; ++i)
    entries[n++] = {Qv_GetCatalogString(kPanelKindTexts[i]), reinterpret_cast<IPTR>(kPanelKinds[i])};
  entries[n++] = {nullptr, 0};
  entries[n++] = {Qv_GetCatalogString(kTextNewPage), Qv_ContainerChoiceNewPage};
  entries[n++] = {nullptr, 0};
  entries[n++] = {Qv_GetCatalogString(kTextSaveLayout), Qv_ContainerChoiceSaveLayout};
  entries[n++] = {Qv_GetCatalogString(kTextRestoreLayout), Qv_ContainerChoiceRestoreLayout};
  return Qv_MakePanelMenuButton(entries, n);
}

IPTR AddPage(Qv_PluginContainerObject *self) {
  const ULONG pages = self->Pages;
  Qv_DoMethod(pages, Qv_AddingPageLabelsTag, 1);
  const ULONG label = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupAlignment, Qv_AlignRight,
        Qv_TokenSpaceSize, 6,
        Qv_TokenChild, "BitMap", Qv_SetObjectWidth, 14, Qv_SetObjectHeight, 16, Qv_TokenEnd,
        Qv_SpaceHGap, 16,
        Qv_TokenSpaceSize, 6,
        Qv_TokenRotatedLabel, "",
        Qv_TokenSpaceSize, 6,
      Qv_TokenEnd, 0);
  if (label && !Qv_DoMethod(pages, Qv_AddTail, label)) Qv_DisposeObject(label);
  Qv_DoMethod(pages, Qv_AddingPageLabelsTag, 0);
  const ULONG page = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupAlignment, 4,
                                     Qv_SetGroupFlags, Qv_GroupFixedBox);
  if (page && !Qv_DoMethod(pages, Qv_AddTail, page)) Qv_DisposeObject(page);
  // The page stack shows the page just added: its tab is shown pressed with
  // it, else the tab of the page before still looks chosen and a click on
  // it brings nothing back.
  const IPTR count = Qv_DoMethod(ULONG(Qv_DoMethod(pages, Qv_GetPagesGroup)), Qv_GetItemCount);
  if (count) Qv_DoMethod(pages, Qv_SetActivePage, count - 1);
  return 1;
}

ULONG ActivePage(Qv_PluginContainerObject *self) { return ULONG(Qv_DoMethod(self->Pages, Qv_GetActivePageObject)); }

// A new page holding the object: a panel gets a drop group of its own, a
// plain group accepts drops.
IPTR AddAsPage(Qv_PluginContainerObject *self, ULONG object) {
  if (!object) return 0;
  AddPage(self);
  const ULONG page = ActivePage(self);
  if (!page) return 0;
  ULONG member = object;
  if (Qv_GetObjectClassID(object) == Qv_GroupClassID) {
    Qv_DoMethod(object, Qv_SetGroupAcceptDrops, 1);
  } else if (Qv_IsPanelObject(object)) {
    member = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupAcceptDrops, 1);
    if (!member || !Qv_DoMethod(member, Qv_AddTail, object)) {
      Qv_DisposeObject(member);
      return 0;
    }
  }
  const IPTR added = Qv_DoMethod(page, Qv_AddTail, member);
  if (!added && member != object) {
    Qv_DoMethod(member, Qv_Remove, object);
    Qv_DisposeObject(member);
  }
  return added;
}

IPTR PageCount(Qv_PluginContainerObject *self) {
  return Qv_DoMethod(ULONG(Qv_DoMethod(self->Pages, Qv_GetPagesGroup)), Qv_GetItemCount);
}

// Each page's members, page after page: a restore makes each a page again.
IPTR StorePages(Qv_PluginContainerObject *self, IPTR *args) {
  const ULONG stack = ULONG(Qv_DoMethod(self->Pages, Qv_GetPagesGroup));
  for (ULONG page = ULONG(Qv_DoMethod(stack, Qv_GetFirstItem)); page;
       page = ULONG(Qv_DoMethod(stack, Qv_GetNextItem, page)))
    Qv_DoMethodA(page, Qv_StoreChildObjects, args);
  return 1;
}

bool TallScreen() {
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  const Screen *host = screen ? Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen)) : nullptr;
  if (!host) host = Qv_GetDefaultScreen();
  return host && host->Height >= kTabPictureMinScreenHeight;
}

// The first panel of a page (the first member of its drop group), or 0.
ULONG FirstPanelOfPage(ULONG page) {
  const ULONG panel = ULONG(Qv_DoMethod(ULONG(Qv_DoMethod(page, Qv_GetFirstItem)), Qv_GetFirstItem));
  return panel && Qv_IsPanelObject(panel) ? panel : 0;
}

// The index of the first page that holds a panel; 0 when none does. A page
// whose panels were all dragged away or closed stays in the layout, but a
// window does not open on it while another page has something to show.
IPTR FirstPageShowingAPanel(ULONG stack) {
  IPTR index = 0;
  for (ULONG page = ULONG(Qv_DoMethod(stack, Qv_GetFirstItem)); page;
       page = ULONG(Qv_DoMethod(stack, Qv_GetNextItem, page)), ++index)
    if (FirstPanelOfPage(page)) return index;
  return 0;
}

// Puts the first panel's label and picture on a tab whose label is still
// empty.
void LabelTab(ULONG tab, ULONG page) {
  const ULONG panel = FirstPanelOfPage(page);
  if (!panel) return;
  const ULONG labelGroup = ULONG(Qv_DoMethod(tab, Qv_GetFirstItem));
  const ULONG picture = ULONG(Qv_DoMethod(labelGroup, Qv_GetItemAtIndex, 1));
  const ULONG text = ULONG(Qv_DoMethod(labelGroup, Qv_GetItemAtIndex, 4));
  const char *shown = Qv_WordToPtr<const char>(Qv_DoMethod(text, Qv_GetLabel));
  if (!text || (shown && *shown)) return;
  const char *label = Qv_WordToPtr<const char>(Qv_DoMethod(panel, Qv_GetPluginTabLabel));
  if (!label || !*label) label = Qv_WordToPtr<const char>(Qv_DoMethod(panel, Qv_GetPluginTitle));
  if (!label || !*label) return;
  const char *image = Qv_WordToPtr<const char>(Qv_DoMethod(panel, Qv_GetPluginTabImage));
  if (!TallScreen()) Qv_DoMethod(picture, Qv_SetObjectHeight, 1);
  else if (image) Qv_DoMethod(picture, Qv_SetBitMapFile, image);
  Qv_DoMethod(text, Qv_SetLabel, label);
}

void LabelTabs(Qv_PluginContainerObject *self) {
  const ULONG stack = ULONG(Qv_DoMethod(self->Pages, Qv_GetPagesGroup));
  if (!self->TabsShown) {
    self->TabsShown = 1;
    Qv_DoMethod(self->Pages, Qv_SetActivePage, FirstPageShowingAPanel(stack));
  }
  const ULONG tabs = ULONG(Qv_DoMethod(self->Pages, Qv_GetPagesTabGroup));
  // The tab column starts with a gap; tab n + 1 belongs to page n.
  ULONG tab = ULONG(Qv_DoMethod(tabs, Qv_GetFirstItem));
  for (ULONG page = ULONG(Qv_DoMethod(stack, Qv_GetFirstItem)); page;
       page = ULONG(Qv_DoMethod(stack, Qv_GetNextItem, page))) {
    tab = ULONG(Qv_DoMethod(tabs, Qv_GetNextItem, tab));
    if (!tab) break;
    LabelTab(tab, page);
  }
}

// A new panel of the kind at the bottom of the visible page. The name is
// the menu's own; it is checked all the same, as every class name that
// selects a class is.
void AddPanelOfKind(Qv_PluginContainerObject *self, const char *className) {
  if (!qv::storedtext::IsPlainIdentifier(className)) return;
  ULONG page = ActivePage(self);
  if (!page) {
    AddPage(self);
    page = ActivePage(self);
  }
  if (!page) return;
  if (!Qv_DoMethod(page, Qv_GetItemCount)) {
    Qv_AddObject(page, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupAcceptDrops, 1);
  }
  const ULONG group = ULONG(Qv_DoMethod(page, Qv_GetFirstItem));
  const ULONG panel = Qv_CreateObject(className);
  if (panel && !Qv_DoMethod(group, Qv_AddTail, panel)) Qv_DisposeObject(panel);
  Qv_RelayoutAndRedrawObject(self->Header.Handle);
}

void MenuChoice(Qv_PluginContainerObject *self, IPTR choice) {
  const ULONG window = Qv_SearchHierachyForClassId(self->Header.Handle, Qv_WindowClassID);
  switch (choice) {
    case 0: return;
    case Qv_ContainerChoiceNewPage:
      AddPage(self);
      Qv_RelayoutAndRedrawObject(self->Header.Handle);
      return;
    case Qv_ContainerChoiceSaveLayout: Qv_SavePanelLayout(); return;
    case Qv_ContainerChoiceRestoreLayout: Qv_RestorePanelLayout(nullptr, window); return;
    default: AddPanelOfKind(self, Qv_WordToPtr<const char>(choice)); return;
  }
}

ULONG MakeOuterGroup(TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, Qv_FrameNoLine);
}

bool PluginContainer_Setup(Qv_Object *obj, TagItem *) {
  Qv_PluginContainerObject *self = ContainerOf(obj);
  self->OuterGroup = obj->SuperHandle;
  self->Pages = Qv_AddObject(obj->SuperHandle, "VerticalPages");
  self->MenuButton = MakeMenuButton();
  ULONG row = 0;
  const ULONG column = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_SpaceVGap, 4,
        Qv_TokenHGroup, Qv_TokenStoreHandle, &row, Qv_TokenEnd,
        Qv_SpaceVGap, 4,
      Qv_TokenEnd, 0);
  if (!self->Pages || !self->MenuButton || !column || !Qv_DoMethod(row, Qv_AddTail, self->MenuButton)) {
    if (self->MenuButton && !Qv_GetParentObject(self->MenuButton)) Qv_DisposeObject(self->MenuButton);
    Qv_DisposeObject(column);
    return false;
  }
  Qv_AddObject(row, "Space", Qv_SpaceVFill, 1);
  Qv_DoMethod(self->Pages, Qv_SetPagesTabObject, column);
  Qv_AddCallBackNotify(self->MenuButton, Qv_ClosePopUp, Qv_EveryValue, Qv__PluginContainerCallBack, obj->Handle);
  return true;
}

}  // namespace

void Qv__PluginContainerCallBack(IPTR container, ULONG, ULONG, IPTR *values) {
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(container));
  if (!obj) return;
  if (obj->Class && obj->Class->ClassID == Qv_PluginContainerClassID && values[0])
    MenuChoice(ContainerOf(obj), Qv_DoMethod(ULONG(values[0]), Qv_GetUserData));
  Qv_UnlockObjectInstance(obj);
}

static IPTR Qv_DoPluginContainerClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_PluginContainerObject *self = ContainerOf(obj);
  switch (id) {
    case Qv_AddPluginPage: return AddPage(self);
    case Qv_GetPluginPageCount: return PageCount(self);
    case Qv_AddTail: return AddAsPage(self, ULONG(args[0]));
    case Qv_StoreChildObjects: return StorePages(self, args);
    case Qv_AskObjectSize:
      LabelTabs(self);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default:
      // The collection ids go to the visible page.
      if ((id & 0xFFFF0000u) == Qv_LinkedListClassID) return Qv_DoMethodA(ActivePage(self), id, args);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

constexpr qv::ClassInfo kPluginContainerInfo{.Name = "PluginContainer",
                                             .Super = "Group",
                                             .ClassID = Qv_PluginContainerClassID,
                                             .InstanceSize = sizeof(Qv_PluginContainerObject),
                                             .Do = Qv_DoPluginContainerClassMethod,
                                             .Methods = Qv_PluginContainerMethods,
                                             .Setup = PluginContainer_Setup,
                                             .MakeSuper = MakeOuterGroup};
using PluginContainerClass = qv::ClassOf<kPluginContainerInfo>;

}  // namespace

ULONG Qv_InitPluginContainerClass(Qv_GlobalData *gd) { return PluginContainerClass::Init(gd); }
void Qv_CleanupPluginContainerClass() { PluginContainerClass::Cleanup(); }
