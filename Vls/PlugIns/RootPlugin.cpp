// RootPlugin: the panel base (see RootPlugin.h).
#include "Vls/PlugIns/RootPlugin.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstdio>
#include <cstdlib>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Root.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/PlugIns/PanelMenu.h"
#include "Vls/PlugIns/PluginContainer.h"
#include "Vls/PlugIns/PluginContainerWindow.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/idcmp.h"
#include "host/windows/windows.h"
#include "modes/panelhooks.h"

namespace {

// A drop must land more than this many pixels from where the drag began
// along at least one axis to move the panel.
constexpr LONG kDragThreshold = 5;
// The header's colour (0x00BBGGRR): red 0x60, green 0x8C, blue 0xFF.
constexpr ULONG kHeaderColour = 0x00FF8C60;
constexpr ULONG kHeaderFrame = 4;
constexpr ULONG kContentFrame = 1;
constexpr ULONG kCollapsedContentFrame = 6;

struct Qv_RootPluginObject {
  Qv_Object Header;
  ULONG TitleText;      // the Text of the header row (also the drag handle)
  ULONG HeaderRow;      // horizontal Group: title, menu button
  ULONG ContentGroup;   // vertical Group of the panel's controls
  ULONG ContentObject;  // the last object added (collapsing takes it out)
  ULONG DragHandle;
  ULONG MenuButton;
  ULONG HoverItem;      // the menu's "expand on hover" item (its check mark)
  const char *Title;    // kept, not copied
  const char *TabLabel;
  const char *TabImage;
  UWORD Collapsed;
  UWORD HoverExpand;
  LONG DragStartX, DragStartY;  // window coordinates of the press that began the last drag
  LONG FloatX, FloatY;          // where the next floating window opens, when FloatPlaced
  BOOL FloatPlaced;
};

// The panel last expanded by hovering, and a nesting count that keeps the
// hover logic out while a collapse or expand runs. Any window thread reads
// and writes them.
std::atomic<IPTR> gHoverPanel{0};
std::atomic<LONG> gHoverNesting{0};

struct HoverNesting {
  HoverNesting() { gHoverNesting.fetch_add(1); }
  ~HoverNesting() { gHoverNesting.fetch_sub(1); }
};

Qv_RootPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_RootPluginObject *>(obj); }

// The header menu. The first three texts are the program's own; the last
// two come from the catalog (entries 190 and 56) when it is open.
constexpr Qv_PanelMenuEntry kHeaderMenu[] = {
    {"Float", Qv_PluginChoiceFloat},
    {"Collapse or Expand", Qv_PluginChoiceCollapse},
    {"Expand on Hover", Qv_PluginChoiceHover},
    {"Duplicate", Qv_PluginChoiceDuplicate},
    {nullptr, 0},
    {"Close", Qv_PluginChoiceClose},
};
constexpr size_t kHoverEntry = 2, kDuplicateEntry = 3, kCloseEntry = 5;
constexpr size_t kHeaderMenuSize = sizeof kHeaderMenu / sizeof kHeaderMenu[0];

ULONG WindowOf(ULONG object) { return object ? Qv_SearchHierachyForClassId(object, Qv_WindowClassID) : 0; }

// The window is measured and laid out again and keeps the title of its
// first panel. It grows (staying on the screen) when its panels now need
// more room than it has, so a panel docked into it shows at once.
void RelayoutWindowOf(ULONG object) {
  if (const ULONG window = WindowOf(object)) {
    Qv_TitlePanelWindow(window);
    Qv_DoMethod(window, Qv_RelayoutWindow, 0);
  }
}

// Runs a method of the panel on its window's thread, after the event that
// thread handles now (at once when the panel is in no open window).
void OnWindowThread(ULONG panel, ULONG method) {
  if (const ULONG window = WindowOf(panel)) {
    const IPTR words[] = {Qv_PostAsyncMethod, panel, method, 0};
    if (Qv_DoAsyncMethodN(window, words, 4)) return;
  }
  Qv_DoMethod(panel, method);
}

// True when `object` is `ancestor` or lies inside it.
bool IsWithin(ULONG object, ULONG ancestor) {
  for (ULONG at = object; at; at = Qv_GetParentObject(at)) {
    if (Qv_GetTopMostObject(at) == ancestor || at == ancestor) return true;
  }
  return false;
}

// Takes the panel's outermost object out of its group; the window it was
// in is laid out again.
void Detach(ULONG outer) {
  const ULONG parent = Qv_GetParentObject(outer);
  if (!parent) return;
  const ULONG window = WindowOf(parent);
  Qv_DoMethod(parent, Qv_SetGroupFlags, Qv_GroupFixedBox);
  Qv_DoMethod(parent, Qv_Remove, outer);
  if (window) RelayoutWindowOf(parent);
}

IPTR SetTitle(Qv_RootPluginObject *self, IPTR word) {
  self->Title = word ? Qv_WordToPtr<const char>(word) : "";
  Qv_DoMethod(self->TitleText, Qv_SetLabel, self->Title);
  RelayoutWindowOf(self->Header.Handle);
  return reinterpret_cast<IPTR>(self->Title);
}

IPTR Float(Qv_RootPluginObject *self) {
  const ULONG outer = Qv_GetTopMostObject(self->Header.Handle);
  const ULONG oldParent = Qv_GetParentObject(outer);
  Detach(outer);
  ULONG window = 0, page = 0;
  Qv_CreateObjects(0,
      Qv_TokenChild, "PluginContainerWindow", Qv_TokenStoreHandle, &window,
        Qv_TokenChild, "PluginContainer",
          Qv_TokenVGroup, Qv_SetGroupAcceptDrops, 1, Qv_TokenStoreHandle, &page, Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!window || !page || !Qv_DoMethod(page, Qv_AddTail, outer)) {
    Qv_DisposeObject(window);
    // The panel goes back where it was rather than belonging to nobody.
    if (oldParent && Qv_DoMethod(oldParent, Qv_AddTail, outer)) RelayoutWindowOf(oldParent);
    return 0;
  }
  if (self->FloatPlaced) {
    Qv_DoMethod(window, Qv_SetWindowX, self->FloatX);
    Qv_DoMethod(window, Qv_SetWindowY, self->FloatY);
  } else if (const ULONG bar = Qv_ImageBase ? Qv_ImageBase->MainWindow : 0) {
    // The menu bar and the toolbar lie along the screen's top, where a
    // window of no place of its own would open and cover them.
    Qv_DoMethod(window, Qv_SetWindowBelow, bar);
  }
  return Qv_AddPanelWindow(window);
}

IPTR Close(Qv_RootPluginObject *self) {
  const ULONG outer = Qv_GetTopMostObject(self->Header.Handle);
  IPTR expected = self->Header.Handle;
  gHoverPanel.compare_exchange_strong(expected, 0);
  const ULONG window = WindowOf(outer);
  Detach(outer);
  Qv_DisposeAfterEvent(outer, window);
  return 0;
}

// Collapsing takes the content object out of the content group (and
// frames the group without a line); expanding puts it back. Asking for the
// state the panel is in changes nothing.
IPTR SetCollapsed(Qv_RootPluginObject *self, bool collapse) {
  if (bool(self->Collapsed) == collapse) return 0;
  self->Collapsed = collapse ? 1 : 0;
  HoverNesting nesting;
  Qv_DoMethod(self->ContentGroup, Qv_SetGroupFrame, collapse ? kCollapsedContentFrame : kContentFrame);
  Qv_DoMethod(self->ContentGroup, collapse ? Qv_Remove : Qv_AddTail, self->ContentObject);
  RelayoutWindowOf(self->Header.Handle);
  return 0;
}

// Every stacked group above the panel shows the page that holds it, and the
// pages object around such a group shows that page's tab.
IPTR BringToFront(Qv_RootPluginObject *self) {
  ULONG from = Qv_GetTopMostObject(self->Header.Handle);
  for (ULONG at = Qv_GetParentObject(from); at; from = at, at = Qv_GetParentObject(at)) {
    if (Qv_GetObjectClassID(at) != Qv_GroupClassID || !(Qv_DoMethod(at, Qv_GetGroupType) & Qv_GroupStacked))
      continue;
    Qv_DoMethod(at, Qv_SetActivePageObject, from);
    const IPTR index = Qv_DoMethod(at, Qv_GetActivePage);
    const ULONG parent = Qv_GetParentObject(at);
    ULONG pages = 0;
    if (Qv_Object *part = Qv_LockObjectInstance(parent)) {
      pages = part->DerivedHandle;
      Qv_UnlockObjectInstance(part);
    }
    if (pages) Qv_DoMethod(pages, Qv_SetActivePage, index);
  }
  return 1;
}

void ToggleHover(Qv_RootPluginObject *self) {
  self->HoverExpand = static_cast<UWORD>(1 - self->HoverExpand);
  if (self->HoverItem) Qv_DoMethod(self->HoverItem, Qv_SetMenuItemCheck, self->HoverExpand ? 3 : 1);
}

// A second panel of the same kind, in a window of its own.
void Duplicate(Qv_RootPluginObject *self) {
  const ULONG outer = Qv_GetTopMostObject(self->Header.Handle);
  char name[128] = {};
  if (Qv_Object *instance = Qv_LockObjectInstance(outer)) {
    if (instance->Class && instance->Class->Name) std::snprintf(name, sizeof name, "%s", instance->Class->Name);
    Qv_UnlockObjectInstance(instance);
  }
  if (!name[0]) return;
  const ULONG copy = Qv_CreateObject(name, Qv_FloatPlugin, 1);
  if (copy && !Qv_GetParentObject(copy)) Qv_DisposeObject(copy);  // no window could take it
}

// Places the panel in the group at the point, on the group's window thread.
void Dock(ULONG outer, ULONG target, LONG x, LONG y, ULONG eventWindow) {
  const ULONG window = WindowOf(target);
  if (window && window != eventWindow) {
    const IPTR words[] = {Qv_PostAsyncMethod, outer, Qv__DockPluginAt, target, qv::ToWord(x), qv::ToWord(y)};
    if (Qv_DoAsyncMethodN(window, words, 6)) return;
  }
  Qv_DoMethod(outer, Qv__DockPluginAt, target, x, y);
}

IPTR DockNow(ULONG outer, ULONG target, LONG x, LONG y) {
  if (Qv_GetParentObject(outer) || !Qv_DoMethod(target, Qv_InsertMemberAt, outer, x, y)) return 0;
  RelayoutWindowOf(target);
  return 1;
}

// Where a window of the panel opens so that the panel lies where it was
// dropped: its old place moved by the drag. Full-width arithmetic.
void PlaceFloat(Qv_RootPluginObject *self, ULONG outer, LONG x, LONG y) {
  Window *host = Qv_WindowHostWindow(WindowOf(outer));
  const Qv_ObjectBox *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(outer, Qv_GetObjectBox));
  if (!host || !box) return;
  Forbid();  // the window's thread moves these fields under it
  const LONG left = host->LeftEdge, top = host->TopEdge, borderLeft = host->BorderLeft, borderTop = host->BorderTop;
  Permit();
  self->FloatX = left - borderLeft + box->X - self->DragStartX + x;
  self->FloatY = top - borderTop + box->Y - self->DragStartY + y;
  self->FloatPlaced = TRUE;
}

void Drop(Qv_RootPluginObject *self, ULONG target, LONG x, LONG y) {
  if (std::labs(self->DragStartX - x) <= kDragThreshold && std::labs(self->DragStartY - y) <= kDragThreshold) return;
  const ULONG outer = Qv_GetTopMostObject(self->Header.Handle);
  const ULONG parent = Qv_GetParentObject(outer);
  const ULONG eventWindow = WindowOf(outer);
  if (target) {
    if (IsWithin(target, outer)) return;  // never into itself
    if (target == parent && Qv_IsCoordOverObject(outer, x, y)) return;
    Detach(outer);
    Dock(outer, target, x, y, eventWindow);
    return;
  }
  // Alone in its window: floating it again would change nothing.
  const ULONG container = Qv_SearchHierachyForClassId(outer, Qv_PluginContainerClassID);
  const IPTR pages = container ? Qv_DoMethod(container, Qv_GetPluginPageCount) : 0;
  const IPTR members = parent ? Qv_DoMethod(parent, Qv_GetItemCount) : 0;
  if (pages <= 1 && members <= 1) return;
  PlaceFloat(self, outer, x, y);  // a panel of no open window floats where the toolkit puts it
  Float(self);
}

void HeaderChoice(Qv_RootPluginObject *self, IPTR choice) {
  const ULONG handle = self->Header.Handle;
  switch (choice) {
    // Floating and closing take the panel out of the group whose input
    // handling opened the menu and walks on through its members when the
    // menu returns: they wait until that event is done.
    case Qv_PluginChoiceFloat: OnWindowThread(handle, Qv_FloatPlugin); break;
    case Qv_PluginChoiceCollapse: Qv_DoMethod(handle, self->Collapsed ? Qv_ExpandPlugin : Qv_CollapsePlugin); break;
    case Qv_PluginChoiceHover: ToggleHover(self); break;
    case Qv_PluginChoiceDuplicate: Duplicate(self); break;
    case Qv_PluginChoiceClose: OnWindowThread(handle, Qv_ClosePlugin); break;
    default: break;
  }
}

// The hover expansion: a collapsed panel whose header the pointer enters
// expands (and the panel expanded that way before collapses); a panel the
// pointer leaves collapses.
void Hover(Qv_RootPluginObject *self, const Qv_InputEvent *event) {
  if (!self->HoverExpand || gHoverNesting.load() >= 1) return;
  const ULONG handle = self->Header.Handle;
  const LONG x = event->MouseX, y = event->MouseY;
  const bool overPanel = Qv_IsCoordOverObject(handle, x, y) != 0;
  if (self->Collapsed && Qv_IsCoordOverObject(self->HeaderRow, x, y)) {
    HoverNesting nesting;
    const IPTR previous = gHoverPanel.load();
    if (previous && previous != handle) {
      if (Qv_Object *other = Qv_LockObjectInstance(ULONG(previous))) {
        const bool hovers = other->Class && other->Class->ClassID == Qv_RootPluginClassID &&
                            PanelOf(other)->HoverExpand == 1;
        Qv_UnlockObjectInstance(other);
        if (hovers) Qv_DoMethod(ULONG(previous), Qv_CollapsePlugin);
      }
    }
    Qv_DoMethod(handle, Qv_ExpandPlugin);
    gHoverPanel.store(handle);
    return;
  }
  if (!overPanel) {
    IPTR expected = handle;
    gHoverPanel.compare_exchange_strong(expected, 0);
    if (!self->Collapsed) {
      HoverNesting nesting;
      Qv_DoMethod(handle, Qv_CollapsePlugin);
    }
  }
}

IPTR HandleInput(Qv_Object *obj, IPTR *args) {
  Qv_RootPluginObject *self = PanelOf(obj);
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (event && event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown &&
      Qv_IsCoordOverObject(self->DragHandle, event->MouseX, event->MouseY)) {
    self->DragStartX = event->MouseX;
    self->DragStartY = event->MouseY;
    Qv_BeginDragAndDrop(obj->Handle);
    return 1;
  }
  if (event) Hover(self, event);
  return Qv_DoMethodA(obj->SuperHandle, Qv_HandleIDCMP, args);
}

ULONG MakeOuterGroup(TagItem *) { return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical); }

// The header row (title and menu button) above the content group.
bool RootPlugin_Setup(Qv_Object *obj, TagItem *) {
  Qv_RootPluginObject *self = PanelOf(obj);
  self->Title = "";
  self->TabLabel = "";
  Qv_PanelMenuEntry menu[kHeaderMenuSize];
  std::copy(std::begin(kHeaderMenu), std::end(kHeaderMenu), menu);
  menu[kDuplicateEntry].Text = Qv_GetCatalogString(kTextDuplicate);
  menu[kCloseEntry].Text = Qv_GetCatalogString(kTextCloseTip);
  ULONG items[kHeaderMenuSize] = {};
  self->MenuButton = Qv_MakePanelMenuButton(menu, kHeaderMenuSize, items);
  self->HoverItem = items[kHoverEntry];
  if (self->HoverItem) Qv_DoMethod(self->HoverItem, Qv_SetMenuItemCheck, 1);
  self->HeaderRow = Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetGroupSameHeight, 1, Qv_SetGroupFrame, kHeaderFrame, Qv_SetObjectColour, kHeaderColour,
        Qv_TokenChild, "Text", Qv_SetLabel, "", Qv_TokenStoreHandle, &self->TitleText, Qv_TokenEnd,
      Qv_TokenEnd, 0);
  self->ContentGroup =
      Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, kContentFrame);
  const ULONG outer = obj->SuperHandle;
  const bool built = self->MenuButton && self->HeaderRow && self->TitleText && self->ContentGroup &&
                     Qv_DoMethod(self->HeaderRow, Qv_AddTail, self->MenuButton) &&
                     Qv_DoMethod(outer, Qv_AddTail, self->HeaderRow) &&
                     Qv_DoMethod(outer, Qv_AddTail, self->ContentGroup);
  if (!built) {
    // What no group took goes here; the outer group takes the rest.
    for (ULONG *part : {&self->MenuButton, &self->HeaderRow, &self->ContentGroup}) {
      if (*part && !Qv_GetParentObject(*part)) Qv_DisposeObject(*part);
      *part = 0;
    }
    return false;
  }
  self->DragHandle = self->TitleText;
  Qv_AddCallBackNotify(obj->Handle, Qv_DragDrop, Qv_EveryValue, Qv__RootPluginCallBack, obj->Handle);
  Qv_AddCallBackNotify(self->MenuButton, Qv_ClosePopUp, Qv_EveryValue, Qv__RootPluginCallBack, obj->Handle);
  return true;
}

// Disposal takes the panel out of the group that holds it.
void RootPlugin_Release(Qv_Object *obj) {
  Qv_RootPluginObject *self = PanelOf(obj);
  IPTR expected = obj->Handle;
  gHoverPanel.compare_exchange_strong(expected, 0);
  if (self->HeaderRow) Detach(Qv_GetTopMostObject(obj->Handle));
  // A collapsed panel holds its content outside every group.
  if (self->Collapsed && self->ContentObject && !Qv_GetParentObject(self->ContentObject))
    Qv_DisposeObject(self->ContentObject);
}

}  // namespace

void Qv__RootPluginCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values) {
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  if (obj->Class && obj->Class->ClassID == Qv_RootPluginClassID) {
    Qv_RootPluginObject *self = PanelOf(obj);
    if (attribute == Qv_DragDrop) {
      Drop(self, ULONG(values[0]), Qv_WordToLONG(values[1]), Qv_WordToLONG(values[2]));
    } else {
      const ULONG chosen = attribute == Qv_ButtonPressed ? source : ULONG(values[0]);
      if (chosen) HeaderChoice(self, Qv_DoMethod(chosen, Qv_GetUserData));
    }
  }
  Qv_UnlockObjectInstance(obj);
}

bool Qv_IsPanelObject(ULONG object) {
  const ULONG id = Qv_GetObjectClassID(object);
  return id >= Qv_RootPluginClassID && id < Qv_PanelClassIDEnd;
}

ULONG Qv_GetHoverPanel() { return ULONG(gHoverPanel.load()); }

static IPTR Qv_DoRootPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_RootPluginObject *self = PanelOf(obj);
  switch (id) {
    case Qv_SetPluginTitle: return SetTitle(self, args[0]);
    case Qv_GetPluginTitle: return reinterpret_cast<IPTR>(self->Title);
    case Qv_FloatPlugin: return Float(self);
    case Qv_SetPluginTabLabel:
      self->TabLabel = args[0] ? Qv_WordToPtr<const char>(args[0]) : "";
      return reinterpret_cast<IPTR>(self->TabLabel);
    case Qv_GetPluginTabLabel: return reinterpret_cast<IPTR>(self->TabLabel);
    case Qv_SetPluginTabImage:
      self->TabImage = Qv_WordToPtr<const char>(args[0]);
      return args[0];
    case Qv_GetPluginTabImage: return reinterpret_cast<IPTR>(self->TabImage);
    case Qv_ClosePlugin: return Close(self);
    case Qv_HidePluginHeader: return Qv_DoMethod(self->HeaderRow, Qv_HideObjectNested);
    case Qv_ShowPluginHeader: return Qv_DoMethod(self->HeaderRow, Qv_UnhideObjectNested);
    case Qv_CollapsePlugin: return SetCollapsed(self, true);
    case Qv_ExpandPlugin: return SetCollapsed(self, false);
    case Qv_BringPluginToFront: return BringToFront(self);
    case Qv__DockPluginAt:
      return DockNow(Qv_GetTopMostObject(obj->Handle), ULONG(args[0]), Qv_WordToLONG(args[1]),
                     Qv_WordToLONG(args[2]));
    case Qv_AddTail:
      self->ContentObject = ULONG(args[0]);
      return Qv_DoMethodA(self->ContentGroup, Qv_AddTail, args);
    case Qv_SetGroupFrame: return Qv_DoMethodA(self->ContentGroup, id, args);
    case Qv_StoreChildObjects: return 1;
    case Qv_HandleIDCMP: return HandleInput(obj, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

constexpr qv::ClassInfo kRootPluginInfo{.Name = "RootPlugin",
                                        .Super = "Group",
                                        .ClassID = Qv_RootPluginClassID,
                                        .InstanceSize = sizeof(Qv_RootPluginObject),
                                        .Do = Qv_DoRootPluginClassMethod,
                                        .Methods = Qv_RootPluginMethods,
                                        .Setup = RootPlugin_Setup,
                                        .Release = RootPlugin_Release,
                                        .MakeSuper = MakeOuterGroup};
using RootPluginClass = qv::ClassOf<kRootPluginInfo>;

}  // namespace

namespace {

// What the modes ask of a panel (modes/panelhooks.h). Bringing a panel to
// the front changes its window's tree, so it runs on that window's thread.
void HidePanelHeader(ULONG panel) { Qv_DoMethod(panel, Qv_HidePluginHeader); }

void BringPanelToFront(ULONG panel) { OnWindowThread(panel, Qv_BringPluginToFront); }

constexpr Qv_ModePanelHooks kModePanelHooks{HidePanelHeader, BringPanelToFront};

}  // namespace

ULONG Qv_InitRootPluginClass(Qv_GlobalData *gd) {
  const ULONG ok = RootPluginClass::Init(gd);
  if (ok) Qv_SetModePanelHooks(&kModePanelHooks);
  return ok;
}
void Qv_CleanupRootPluginClass() {
  Qv_SetModePanelHooks(nullptr);
  RootPluginClass::Cleanup();
}
