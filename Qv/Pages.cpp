// Pages: tabbed container, and the tab handling VerticalPages shares (see
// Pages.h).
//
// The adding-labels flag is also written around the labels by
// Qv_StoreChildObjects, so that reading the text back sorts labels from pages.
#include "Qv/Pages.h"

#include <cstdio>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/PagesInternal.h"
#include "Qv/Space.h"
#include "Qv/StoredText.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace qv::pages {


// Runs a tabbed container in which a list of entries ties each label to the Button that holds it.
// Dispatch sends added and removed objects either to the label code or to the page stack,
// depending on the adding-labels flag. A tab press returns as Qv_SetActivePageObject, passes
// through SetActive to Activate, and turns the stack to the page with the same index as the entry.
// Labels and pages must therefore be added in the same order. Methods not handled here go to the
// Group part.
PageEntry *First(Qv_PagesObject *self) {
  // An Exec list ends in a sentinel node whose ln_Succ is null; in an empty list lh_Head already
  // points at it, so this test yields null instead of a false entry.
  Node *n = self->Entries.lh_Head;
  return n->ln_Succ ? reinterpret_cast<PageEntry *>(n) : nullptr;
}
PageEntry *Next(PageEntry *e) {
  Node *n = e->Link.ln_Succ;
  return n && n->ln_Succ ? reinterpret_cast<PageEntry *>(n) : nullptr;
}

PageEntry *EntryOfLabel(Qv_PagesObject *self, ULONG label) {
  for (PageEntry *e = First(self); e; e = Next(e)) {
    if (e->Label == label) return e;
  }
  return nullptr;
}

// The entry at an index; the first when the index is past the end.
PageEntry *EntryAt(Qv_PagesObject *self, ULONG index) {
  ULONG i = 0;
  for (PageEntry *e = First(self); e; e = Next(e), ++i) {
    if (i == index) return e;
  }
  return First(self);
}

// Since 0 is also the answer for a missing entry, a caller cannot tell that case from the first
// tab.
ULONG IndexOf(Qv_PagesObject *self, const PageEntry *entry) {
  ULONG i = 0;
  for (PageEntry *e = First(self); e; e = Next(e), ++i) {
    if (e == entry) return i;
  }
  return 0;
}

namespace {

// Builds the tab completely before linking the entry, so a failure only has the Button and the
// entry to undo and the list never holds a half-made tab.
IPTR AddLabel(Qv_PagesObject *self, ULONG label) {
  auto *entry = static_cast<PageEntry *>(AllocVec(sizeof(PageEntry), QvMEMF_Clear));
  if (!entry) return 0;
  const ULONG tab = Qv_CreateObject("Button", Qv_SetUserData, entry, Qv_SetContinuousNotify, 1,
                                    Qv_SetButtonFrame, self->Vertical ? kVerticalTabFrame : kTabFrame);
  if (!tab || !Qv_DoMethod(self->Tabs, Qv_AddTail, tab)) {
    Qv_DisposeObject(tab);
    FreeVec(entry);
    return 0;
  }
  // A press on the Button comes back to this object with the label as argument, which SetActive
  // looks up again.
  Qv_AddNotify(tab, Qv_SelectObject, Qv_EveryValue, self->Header.Handle, 2, Qv_SetActivePageObject, label);
  Qv_DoMethod(tab, self->Vertical ? Qv_AddHead : Qv_AddTail, label);
  entry->Label = label;
  entry->Tab = tab;
  entry->LabelBox = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(label, Qv_GetObjectBox));
  AddTail(&self->Entries, &entry->Link);
  // The new tab was appended behind the end object, so that one is taken out and added again to
  // stay last in the row.
  if (self->EndObject && Qv_DoMethod(self->Tabs, Qv_Remove, self->EndObject)) {
    Qv_DoMethod(self->Tabs, Qv_AddTail, self->EndObject);
  }
  return 1;
}

// Only the tab goes; the stack keeps its page. Later entries move down one index, so the matching
// page has to be removed too, with the flag at 0, to keep labels and pages paired.
IPTR RemoveLabel(Qv_PagesObject *self, ULONG label) {
  PageEntry *entry = EntryOfLabel(self, label);
  if (!entry) return 0;
  Remove(&entry->Link);
  // Activate and Qv_DrawObject call the active entry's tab, so the pointer must be cleared before
  // the entry is freed.
  if (self->Active == entry) self->Active = nullptr;
  Qv_DoMethod(self->Tabs, Qv_Remove, entry->Tab);
  Qv_DisposeObject(entry->Tab);
  FreeVec(entry);
  return 1;
}

// Shows the entry's tab pressed and its page. Selecting the tab Button
// fires its selection back at us (that is how a press on a tab arrives);
// the re-entry flag turns that echo of our own selection into nothing.
IPTR Activate(Qv_PagesObject *self, PageEntry *entry) {
  if (self->Reentry) {
    self->Reentry = 0;
    return 0;
  }
  if (self->Active && self->Active != entry) Qv_DoMethod(self->Active->Tab, Qv_DeselectObject);
  if (!entry) return 0;
  self->Reentry = 1;
  Qv_DoMethod(entry->Tab, Qv_SelectObject);
  // If the selection sent no echo the flag would still be set, and the next real press would be
  // swallowed.
  self->Reentry = 0;
  self->Active = entry;
  Qv_DoMethod(self->Stack, Qv_SetActivePage, IndexOf(self, entry));
  if (self->LeftColumn) Qv_DoMethod(self->LeftColumn, Qv_DrawObject);
  // The tab is drawn after the column, so that it ends up on top.
  Qv_DoMethod(entry->Tab, Qv_DrawObject);
  return 1;
}

// Any argument below 1024 (the first object handle) is an index.
IPTR SetActive(Qv_PagesObject *self, ULONG id, IPTR word) {
  const ULONG value = static_cast<ULONG>(word);
  // With three tabs, 2 selects the third and 7 falls back to the first; with no tabs, null is
  // passed and nothing is shown.
  if (id == Qv_SetActivePage || value < 1024) return Activate(self, First(self) ? EntryAt(self, value) : nullptr);
  return Activate(self, EntryOfLabel(self, value));
}

IPTR Store(Qv_PagesObject *self, IPTR *args) {
  auto *data = Qv_WordToPtr<Qv_StoreObjectData>(args[0]);
  Qv_StoreAttributeLine(data, "Qv_AddingPageLabels", "1");
  // The tabs are asked for their children rather than the row for its own, so the tab Buttons, the
  // spacer and the end object stay out of the text; AddLabel makes new Buttons on reading.
  for (PageEntry *e = First(self); e; e = Next(e)) Qv_DoMethodA(e->Tab, Qv_StoreChildObjects, args);
  Qv_StoreAttributeLine(data, "Qv_AddingPageLabels", "0");
  Qv_DoMethodA(self->Stack, Qv_StoreChildObjects, args);
  return 1;
}

// Takes the place of the previous object, which is disposed once it has been removed, so its
// handle must not be used afterwards.
IPTR SetTabObject(Qv_PagesObject *self, ULONG object) {
  if (self->Vertical) {
    const ULONG old = Qv_DoMethod(self->Header_, Qv_GetFirstItem);
    if (old && Qv_DoMethod(self->Header_, Qv_Remove, old)) Qv_DisposeObject(old);
    Qv_DoMethod(self->Header_, Qv_AddTail, object);
    return 1;
  }
  if (self->EndObject && Qv_DoMethod(self->Tabs, Qv_Remove, self->EndObject)) Qv_DisposeObject(self->EndObject);
  // A failed add leaves 0 here, which keeps AddLabel from moving an object that is not in the row.
  self->EndObject = Qv_DoMethod(self->Tabs, Qv_AddTail, object) ? object : 0;
  return 1;
}

// The Group part of Pages: the tab row above the page stack.
bool BuildPages(Qv_PagesObject *self) {
  // The parts go into the Group part directly, because Qv_AddTail on the Pages object itself is
  // routed by Dispatch to AddLabel or to the stack.
  const ULONG group = self->Header.SuperHandle;
  Qv_DoMethod(group, Qv_SetGroupSpacing, 0);
  self->Tabs = Qv_AddObject(group, "Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupSpacing, 0,
                            Qv_SetGroupFrame, Qv_FrameNoLine, Qv_SetGroupAlignment, Qv_AlignBottom);
  Qv_AddObject(self->Tabs, "Space", Qv_SetSpaceSize, 2);
  self->EndObject = Qv_AddObject(self->Tabs, "Space", Qv_SetObjectHeight, 1);
  self->Stack = Qv_AddObject(group, "Group", Qv_SetGroupType, Qv_GroupStacked, Qv_SetGroupFrame, 1,
                             Qv_SetGroupAlignment, Qv_AlignCentre);
  return self->Tabs && self->Stack && self->EndObject;
}

bool Pages_Setup(Qv_Object *obj, TagItem *) {
  auto *self = reinterpret_cast<Qv_PagesObject *>(obj);
  // Must come before anything walks the list; Release takes a null lh_Head as the sign that this
  // never ran.
  NewList(&self->Entries);
  return BuildPages(self);
}

// Makes the superclass object a vertical group, which places the tab row above the stack.
ULONG MakeColumn(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenVGroup, Qv_TokenEnd); }

IPTR DoPages(Qv_Object *obj, ULONG id, IPTR *args) {
  bool handled = true;
  const IPTR result = Dispatch(reinterpret_cast<Qv_PagesObject *>(obj), id, args, &handled);
  return handled ? result : Qv_DoMethodA(obj->SuperHandle, id, args);
}

}  // namespace

// Zero is a valid result for several ids, so *handled and not the result tells the caller whether
// to pass the method on.
IPTR Dispatch(Qv_PagesObject *self, ULONG id, IPTR *args, bool *handled) {
  *handled = true;
  switch (id) {
    case Qv_AddTail: {
      const ULONG object = static_cast<ULONG>(args[0]);
      if (!object) return 0;
      return self->AddingLabels ? AddLabel(self, object) : Qv_DoMethod(self->Stack, Qv_AddTail, object);
    }
    case Qv_Remove: {
      const ULONG object = static_cast<ULONG>(args[0]);
      return self->AddingLabels ? RemoveLabel(self, object) : Qv_DoMethod(self->Stack, Qv_Remove, object);
    }
    case Qv_AddingPageLabels:
    case Qv_AddingPageLabelsTag: self->AddingLabels = args[0] ? 1 : 0; return 0;
    case Qv_GetAddingPageLabels: return self->AddingLabels;
    case Qv_GetPagesGroup: return self->Stack;
    case Qv_GetPagesTabGroup: return self->Tabs;
    case Qv_SetPagesTabObject: return SetTabObject(self, static_cast<ULONG>(args[0]));
    case Qv_SetActivePage:
    case Qv_SetActivePageObject: return SetActive(self, id, args[0]);
    case Qv_GetActivePage:
    case Qv_GetActivePageObject: return Qv_DoMethodA(self->Stack, id, args);
    case Qv_DrawObject:
      Qv_DoMethodA(self->Header.SuperHandle, id, args);
      // The active tab is drawn once more after the whole group, so that it lies over its
      // neighbours.
      if (self->Active) Qv_DoMethod(self->Active->Tab, Qv_DrawObject);
      return 0;
    case Qv_StoreChildObjects: return Store(self, args);
    default: *handled = false; return 0;
  }
}

void Release(Qv_Object *instance) {
  auto *self = reinterpret_cast<Qv_PagesObject *>(instance);
  if (!self->Entries.lh_Head) return;  // set-up never ran
  // Takes the head anew each round, since the link of a freed entry can no longer be followed.
  while (PageEntry *e = First(self)) {
    Remove(&e->Link);
    FreeVec(e);
  }
}

}  // namespace qv::pages

// The class is checked before the cast, as only these two classes have this instance layout. The
// entry pointer is just compared and never read; it is the one AddLabel stores as the tab Button's
// user data.
ULONG Qv_GetPageIndex(ULONG pages, APTR entry) {
  const ULONG id = Qv_GetObjectClassID(pages);
  if (id != Qv_PagesClassID && id != Qv_VerticalPagesClassID) return 0;
  auto *self = reinterpret_cast<qv::pages::Qv_PagesObject *>(Qv_GetObjectInstance(pages));
  return self ? qv::pages::IndexOf(self, static_cast<qv::pages::PageEntry *>(entry)) : 0;
}

namespace {
constexpr qv::ClassInfo kPagesInfo{.Name = "Pages",
                                  .Super = "Group",
                                  .ClassID = Qv_PagesClassID,
                                  .InstanceSize = sizeof(qv::pages::Qv_PagesObject),
                                  .Do = qv::pages::DoPages,
                                  .Methods = Qv_PagesMethods,
                                  .Setup = qv::pages::Pages_Setup,
                                  .Release = qv::pages::Release,
                                  .MakeSuper = qv::pages::MakeColumn};
using PagesClass = qv::ClassOf<kPagesInfo>;
}  // namespace

ULONG Qv_InitPagesClass(Qv_GlobalData *gd) { return PagesClass::Init(gd); }
void Qv_CleanupPagesClass() { PagesClass::Cleanup(); }
