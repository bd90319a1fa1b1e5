// The pop-up page tabs (see PopTabs.h). The tab handling is the toolkit's
// page tabs' own (Qv/PagesInternal.h); what is new here is that the pages
// live in a window of their own that opens and closes with the tabs.
#include "Vls/Qv/PopTabs.h"

#include <algorithm>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Pages.h"
#include "Qv/PagesInternal.h"
#include "Qv/Space.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/Qv/appclasses.h"
#include "host/exec/exec.h"
#include "host/windows/activewindow.h"
#include "host/windows/windows.h"

namespace {

using qv::pages::PageEntry;
using qv::pages::Qv_PagesObject;

enum : ULONG { kWindowOpen = 0, kWindowClosed = 1, kWindowNeverOpened = 2 };
constexpr ULONG kTabColumnAlignment = 4;
constexpr LONG kDefaultHeight = 300;

struct Qv_PopTabsObject {
  Qv_PagesObject Pages;  // Tabs: the tab column; Stack: the pages group; Header_: the label holder
  ULONG Window;          // the pop-up
  ULONG WindowState;     // atomic: kWindow...
  ULONG Serial;          // atomic: counts the activations that show a page
  IPTR InactiveNotify;
};

Qv_PopTabsObject *TabsOf(Qv_Object *obj) { return reinterpret_cast<Qv_PopTabsObject *>(obj); }

void SetState(Qv_PopTabsObject *self, ULONG state) { __atomic_store_n(&self->WindowState, state, __ATOMIC_RELEASE); }

// ---- the column's thread ----------------------------------------------------

void ReleaseTab(Qv_PopTabsObject *self) {
  if (PageEntry *active = self->Pages.Active) Qv_DoMethod(active->Tab, Qv__SetButtonQuiet, 0);
  self->Pages.Active = nullptr;
}

IPTR Close(Qv_PopTabsObject *self) {
  SetState(self, kWindowClosed);
  __atomic_add_fetch(&self->Serial, 1, __ATOMIC_ACQ_REL);
  Qv_DoMethod(self->Window, Qv_CloseWindow);
  ReleaseTab(self);
  return 0;
}

// Where the tab column lies on the screen: left, right, top.
void ColumnOnScreen(Qv_PopTabsObject *self, LONG edges[3]) {
  const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(self->Pages.Tabs, Qv_GetObjectBox));
  const ULONG owner = Qv_SearchHierachyForClassId(self->Pages.Header.Handle, Qv_WindowClassID);
  const LONG x = owner ? Qv_WordToLONG(Qv_DoMethod(owner, Qv_GetWindowX)) : 0;
  const LONG y = owner ? Qv_WordToLONG(Qv_DoMethod(owner, Qv_GetWindowY)) : 0;
  edges[0] = x + (box ? box->X : 0);
  edges[1] = edges[0] + (box ? box->Width : 0);
  edges[2] = y + (box ? box->Y : 0);
}

// Shows the entry's page (the first page when there is no entry): the tab
// is pressed here, the page is shown by the pop-up's thread.
IPTR Show(Qv_PopTabsObject *self, PageEntry *entry) {
  if (entry && entry == self->Pages.Active) {
    ReleaseTab(self);  // the window stays until it loses activation
    return 0;
  }
  ReleaseTab(self);
  self->Pages.Active = entry;
  if (entry) {
    Qv_DoMethod(entry->Tab, Qv__SetButtonQuiet, 1);
    Qv_DoMethod(entry->Tab, Qv_DrawObject);
  }
  __atomic_add_fetch(&self->Serial, 1, __ATOMIC_ACQ_REL);
  SetState(self, kWindowOpen);
  LONG edges[3];
  ColumnOnScreen(self, edges);
  const IPTR index = entry ? qv::pages::IndexOf(&self->Pages, entry) : 0;
  const IPTR post[] = {Qv_PostAsyncMethod, self->Pages.Header.Handle, Qv__PopTabsShowPage, index,
                       IPTR(edges[0]), IPTR(edges[1]), IPTR(edges[2])};
  if (!Qv_DoAsyncMethodN(self->Window, post, 7))
    Qv_DoMethod(self->Pages.Header.Handle, Qv__PopTabsShowPage, index, edges[0], edges[1], edges[2]);
  return 0;
}

// An index below 1024 (the first object handle) names a tab; past the last
// tab it names the first.
IPTR SetActive(Qv_PopTabsObject *self, ULONG id, IPTR word) {
  const ULONG value = ULONG(word);
  if (id == Qv_SetActivePage && Qv_WordToLONG(word) == -1) return Close(self);
  PageEntry *first = qv::pages::First(&self->Pages);
  if (id == Qv_SetActivePage || value < 1024) return Show(self, first ? qv::pages::EntryAt(&self->Pages, value) : nullptr);
  PageEntry *entry = qv::pages::EntryOfLabel(&self->Pages, value);
  return entry ? Show(self, entry) : 0;
}

// The pop-up closed itself: the tab is released unless a newer activation
// came after the close.
IPTR Closed(Qv_PopTabsObject *self, ULONG serial) {
  if (__atomic_load_n(&self->Serial, __ATOMIC_ACQUIRE) == serial) ReleaseTab(self);
  return 0;
}

// ---- the pop-up's thread ----------------------------------------------------

LONG VirtualSize(ULONG page, ULONG id) { return page ? Qv_WordToLONG(Qv_DoMethod(page, id)) : 0; }

const Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

// The page's box for its virtual size and the pop-up's least width.
Qv_PopTabsBox PlaceFor(ULONG window, ULONG page, const IPTR *edges) {
  const Qv_ObjectBox *box = BoxOf(window);
  return Qv__PopTabsPlace(VirtualSize(page, Qv_GetVirtualWidth), VirtualSize(page, Qv_GetVirtualHeight),
                          box ? box->MinWidth : 0, box ? box->MinHeight : 0, Qv_WordToLONG(edges[0]),
                          Qv_WordToLONG(edges[1]), Qv_WordToLONG(edges[2]));
}

// A page is measured only in an open window: the pop-up opens at the least
// size it can have (where the page was last time), and is then moved and
// sized for the page as it measures.
IPTR ShowPage(Qv_PopTabsObject *self, IPTR *args) {
  const ULONG window = self->Window, pages = self->Pages.Stack;
  if (Qv_WindowHostWindow(window)) Qv_DoMethod(window, Qv_CloseWindow);
  Qv_DoMethod(pages, Qv_SetActivePage, args[0]);
  const ULONG page = ULONG(Qv_DoMethod(pages, Qv_GetActivePageObject));
  const Qv_ObjectBox *pageBox = page ? BoxOf(page) : nullptr;
  const Qv_PopTabsBox guess = Qv__PopTabsPlace(pageBox ? pageBox->MinWidth : 0, 1, 1, 1, Qv_WordToLONG(args[1]),
                                               Qv_WordToLONG(args[2]), Qv_WordToLONG(args[3]));
  Qv_DoMethod(window, Qv_SetWindowX, guess.X);
  Qv_DoMethod(window, Qv_SetWindowY, guess.Y);
  Qv_DoMethod(window, Qv_SetWindowW, 1);
  Qv_DoMethod(window, Qv_SetWindowH, 1);
  Qv_DoMethod(window, Qv_ShowObject);
  Window *host = Qv_WindowHostWindow(window);
  if (!host) return 0;
  const Qv_PopTabsBox place = PlaceFor(window, page, args + 1);
  Forbid();
  const bool moved = host->LeftEdge != place.X || host->TopEdge != place.Y || host->Width != place.Width ||
                     host->Height != place.Height;
  Permit();
  if (moved) Qv_DoMethod(window, Qv_ChangeWindowBox, place.X, place.Y, place.Width, place.Height);
  return 0;
}

// The pop-up's Qv_WindowInactive, on its own thread: the check runs after
// the message (a window is not closed while its thread handles one of its
// messages).
void PopUpInactive(IPTR gadget, ULONG, ULONG, IPTR *) {
  const IPTR post[] = {Qv_PostAsyncMethod, gadget, Qv__PopTabsLostActivation};
  if (const ULONG window = Qv_GetPopTabsWindow(ULONG(gadget))) Qv_DoAsyncMethodN(window, post, 3);
}

// A pop-up that was opened again meanwhile is active and stays.
IPTR LostActivation(Qv_PopTabsObject *self) {
  const ULONG window = self->Window;
  Window *host = Qv_WindowHostWindow(window);
  if (!host || Qv_IsActiveWindow(host)) return 0;
  const ULONG serial = __atomic_load_n(&self->Serial, __ATOMIC_ACQUIRE);
  SetState(self, kWindowClosed);
  Qv_DoMethod(window, Qv_CloseWindow);
  Qv_CallOnPanelThread(self->Pages.Header.Handle, Qv__PopTabsClosed, serial, 0);
  return 0;
}

// ---- the class --------------------------------------------------------------

ULONG MakeRow(TagItem *) { return Qv_CreateObjects(0, Qv_TokenHGroup, Qv_SetGroupSpacing, 0, Qv_TokenEnd, 0); }

// Group part: a column of [label holder, tab column, filler].
bool BuildColumn(Qv_PagesObject *pages) {
  const ULONG column = Qv_AddObject(pages->Header.SuperHandle, "Group", Qv_SetGroupType, Qv_GroupVertical,
                                    Qv_SetGroupSpacing, 0);
  if (!column) return false;
  pages->LeftColumn = column;
  pages->Header_ = Qv_AddObject(column, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetObjectWeight, 0);
  pages->Tabs = Qv_AddObject(column, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupAlignment,
                             kTabColumnAlignment, Qv_SetGroupSpacing, 0, Qv_SetGroupFrame, Qv_FrameNoLine);
  if (pages->Tabs) Qv_AddObject(pages->Tabs, "Space", Qv_SetSpaceSize, 2);
  Qv_AddObject(column, "Space", Qv_SetObjectWidth, 1);
  return pages->Header_ && pages->Tabs;
}

// The pop-up: a borderless window that is activated when it opens, holding
// the pages group (only the shown page is measured). Its thread starts now.
bool BuildPopUp(Qv_PopTabsObject *self) {
  self->Window = Qv_CreateObject("Window", Qv_SetWindowType, Qv_WindowMain, Qv_SetWindowDefaultH, kDefaultHeight);
  if (!self->Window) return false;
  self->Pages.Stack = Qv_AddObject(self->Window, "Group", Qv_SetGroupType, Qv_GroupPages);
  if (!self->Pages.Stack) return false;
  self->InactiveNotify =
      Qv_AddCallBackNotify(self->Window, Qv_WindowInactive, Qv_EveryValue, PopUpInactive, self->Pages.Header.Handle);
  Qv_DoMethod(self->Window, Qv_OpenObject);
  return true;
}

bool PopTabs_Setup(Qv_Object *obj, TagItem *) {
  Qv_PopTabsObject *self = TabsOf(obj);
  NewList(&self->Pages.Entries);
  self->Pages.Vertical = 1;
  self->WindowState = kWindowNeverOpened;
  return BuildColumn(&self->Pages) && BuildPopUp(self);
}

void PopTabs_Release(Qv_Object *obj) {
  Qv_PopTabsObject *self = TabsOf(obj);
  if (self->Window && self->InactiveNotify) Qv_RemoveNotify(self->Window, self->InactiveNotify);
  qv::pages::Release(obj);
  Qv_DisposeObject(self->Window);  // with the pages group and the pages
  self->Window = 0;
}

IPTR Qv_DoPopTabsClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_PopTabsObject *self = TabsOf(obj);
  switch (id) {
    case Qv_AskObjectSize: return qv::pages::AskColumnSize(&self->Pages, args);
    case Qv_HandleIDCMP: return qv::pages::HoverColumnInput(&self->Pages, args);
    case Qv_SetActivePage:
    case Qv_SetActivePageObject: return SetActive(self, id, args[0]);
    case Qv__PopTabsShowPage: return ShowPage(self, args);
    case Qv__PopTabsClosed: return Closed(self, ULONG(args[0]));
    case Qv__PopTabsLostActivation: return LostActivation(self);
    default: {
      bool handled = true;
      const IPTR result = qv::pages::Dispatch(&self->Pages, id, args, &handled);
      return handled ? result : Qv_DoMethodA(obj->SuperHandle, id, args);
    }
  }
}

constexpr qv::ClassInfo kPopTabsInfo{.Name = "PopTabs",
                                     .Super = "Group",
                                     .ClassID = Qv_PopTabsClassID,
                                     .InstanceSize = sizeof(Qv_PopTabsObject),
                                     .Do = Qv_DoPopTabsClassMethod,
                                     .Methods = Qv_PagesMethods,
                                     .Setup = PopTabs_Setup,
                                     .Release = PopTabs_Release,
                                     .MakeSuper = MakeRow};
using PopTabsClass = qv::ClassOf<kPopTabsInfo>;

}  // namespace

Qv_PopTabsBox Qv__PopTabsPlace(LONG pageWidth, LONG pageHeight, LONG windowMinWidth, LONG windowMinHeight,
                               LONG columnLeft, LONG columnRight, LONG columnTop) {
  Qv_PopTabsBox box{};
  box.Height = pageHeight <= 0 || pageHeight >= Qv_PopTabsMaxHeight ? Qv_PopTabsMaxHeight : pageHeight;
  box.Height = std::max(box.Height, windowMinHeight);
  box.Width = std::min(pageWidth > 0 ? pageWidth : std::max<LONG>(windowMinWidth, 1), Qv_PopTabsMaxWidth);
  box.Width = std::max(box.Width, windowMinWidth);
  box.X = columnLeft - box.Width >= 0 ? columnLeft - box.Width : columnRight;
  box.Y = columnTop;
  return box;
}

ULONG Qv_GetPopTabsWindow(ULONG popTabs) {
  Qv_Object *obj = Qv_LockObjectInstance(popTabs);
  if (!obj) return 0;
  const ULONG window = PopTabsClass::IsInstance(obj) ? TabsOf(obj)->Window : 0;
  Qv_UnlockObjectInstance(obj);
  return window;
}

ULONG Qv_GetPopTabsWindowState(ULONG popTabs) {
  Qv_Object *obj = Qv_LockObjectInstance(popTabs);
  if (!obj) return 0;
  const ULONG state =
      PopTabsClass::IsInstance(obj) ? __atomic_load_n(&TabsOf(obj)->WindowState, __ATOMIC_ACQUIRE) : 0;
  Qv_UnlockObjectInstance(obj);
  return state;
}

ULONG Qv_InitPopTabsClass(Qv_GlobalData *gd) { return PopTabsClass::Init(gd); }
void Qv_CleanupPopTabsClass() { PopTabsClass::Cleanup(); }
