// Cycle: a chooser of text entries (see Cycle.h).
//
// The entries open as a toolkit-drawn menu (the pop-up's menu form), with
// the active entry placed under the pointer.
#include "Qv/Cycle.h"

#include <cstdlib>

#include "Qv/BitMap.h"
#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/PopUp.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

// Values above this are entry handles (handles start at 1024).
constexpr IPTR kLargestIndex = 1000;
// A list longer than this is cut: a menu taller than any screen helps no one.
constexpr ULONG kMaxEntries = 4096;

// While Count is above 0, Entries holds Count handles and Active is below Count. The Entries array
// is owned, but the Texts it names belong to Content. Labels is the caller's array and is read
// again whenever the active entry changes.
struct Qv_CycleObject {
  Qv_Object Header;       // Header.SuperHandle: the PopUp
  ULONG Content;          // vertical group of the entries' Texts
  ULONG *Entries;         // one Text per entry
  const char *const *Labels;
  ULONG Count;
  ULONG Active;
  ULONG Face;             // the Text showing the active label
};

Qv_CycleObject *CycleOf(Qv_Object *obj) { return reinterpret_cast<Qv_CycleObject *>(obj); }

IPTR PartDo(Qv_CycleObject *self, ULONG id, IPTR value = 0) { return Qv_DoMethod(self->Header.SuperHandle, id, value); }

// Giving the entry's handle as the position makes the menu open with that entry under the pointer.
// With no entries, Labels may be null and is not read.
void ShowActive(Qv_CycleObject *self) {
  const bool any = self->Count > 0;
  Qv_DoMethod(self->Face, Qv_SetLabel, any ? self->Labels[self->Active] : "");
  PartDo(self, Qv_SetPopUpPos, any ? self->Entries[self->Active] : Qv_PopUpAtPointer);
}

void DropEntries(Qv_CycleObject *self) {
  if (self->Content) {
    // Child mode 1 turns adding and removing to the menu's content instead of the face; it goes
    // back to 0 so that later calls reach the face again.
    PartDo(self, Qv_SetPopUpChildMode, 1);
    PartDo(self, Qv_Remove, self->Content);
    PartDo(self, Qv_SetPopUpChildMode, 0);
    Qv_DisposeObject(self->Content);
  }
  std::free(self->Entries);
  self->Entries = nullptr;
  self->Content = 0;
  self->Count = 0;
}

// Replaces all entries and makes the first one active without a notification. A null array leaves
// the Cycle empty.
IPTR Cycle_SetLabels(Qv_CycleObject *self, const char *const *labels) {
  DropEntries(self);
  self->Labels = labels;
  self->Active = 0;
  self->Content = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 1);
  ULONG count = 0;
  while (labels && labels[count] && count < kMaxEntries) ++count;
  self->Entries = count ? static_cast<ULONG *>(std::calloc(count, sizeof(ULONG))) : nullptr;
  // If the group or the array can't be made, the Cycle counts as empty, so nothing indexes a
  // missing array.
  if (!self->Content || (count && !self->Entries)) count = 0;
  for (ULONG i = 0; i < count; ++i) {
    // The index kept as user data lets Cycle_SetActive turn an entry's handle back into its index.
    self->Entries[i] = Qv_AddObject(self->Content, "Text", Qv_SetLabel, labels[i], Qv_SetUserData, i);
  }
  self->Count = count;
  if (self->Content) {
    PartDo(self, Qv_SetPopUpChildMode, 1);
    PartDo(self, Qv_AddTail, self->Content);
    PartDo(self, Qv_SetPopUpChildMode, 0);
  }
  ShowActive(self);
  return 0;
}

IPTR Cycle_SetActive(Qv_CycleObject *self, IPTR value) {
  if (value > kLargestIndex) value = Qv_DoMethod(static_cast<ULONG>(value), Qv_GetUserData);
  if (self->Count == 0 || value == self->Active) return 0;
  // With 3 entries, 7 becomes 2. The second comparison catches a clamped value that is already
  // active; the test for an empty list above keeps Count - 1 from wrapping.
  const ULONG index = value >= self->Count ? self->Count - 1 : static_cast<ULONG>(value);
  if (index == self->Active) return 0;
  self->Active = index;
  ShowActive(self);
  Qv_DoMethod(self->Header.Handle, Qv_DrawObject);
  // Sent last, so a listener that asks for the active index gets the new one, and one that sets
  // the same index again ends at the early return. The topmost object sends it, so listeners on an
  // enclosing composite hear it.
  Qv_DoNotify(Qv_GetTopMostObject(self->Header.Handle), Qv_SetCycleActive, index);
  return 0;
}

// The label "Cycle" only creates the Text that Cycle_Setup finds as the face; ShowActive replaces
// its words. The size pairs belong to the VectorImage, which is still open there.
ULONG Cycle_MakePart(TagItem *) {
  return Qv_CreateObjects(0, Qv_TokenChild, "PopUp", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame,
                          Qv_FrameButton, Qv_SetPopUpNativeMenu, 1, QV_TOKENS_HGAP(4), Qv_TokenLabel, "Cycle",
                          Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowDown,
                          Qv_SetObjectWidth, 12, Qv_SetObjectHeight, 10, Qv_TokenEnd, QV_TOKENS_HGAP(4), Qv_TokenEnd);
}

bool Cycle_Setup(Qv_Object *obj, TagItem *) {
  Qv_CycleObject *self = CycleOf(obj);
  self->Face = Qv_FindMemberOfClass(obj->SuperHandle, Qv_TextClassID);
  if (!self->Face) return false;
  Qv_DoMethod(self->Face, Qv_SetTextMode, Qv_TextLeft);
  // The closing menu's value goes straight to Qv_SetCycleActive, which takes an entry's handle as
  // well as an index.
  Qv_AddNotify(obj->SuperHandle, Qv_ClosePopUp, Qv_EveryValue, obj->Handle, 2, Qv_SetCycleActive, Qv_TriggerValue);
  return true;
}

// The entries' group is in the PopUp's content and goes with it.
void Cycle_Release(Qv_Object *obj) {
  Qv_CycleObject *self = CycleOf(obj);
  std::free(self->Entries);
  self->Entries = nullptr;
}

IPTR Qv_DoCycleClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_CycleObject *self = CycleOf(obj);
  static IPTR zeros[4] = {};
  // A call without arguments reads as zeros, so the cases can use args[0] unchecked.
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetCycleLabels: return Cycle_SetLabels(self, Qv_WordToPtr<const char *const>(args[0]));
    case Qv_SetCycleActive: return Cycle_SetActive(self, args[0]);
    case Qv_GetCycleActive: return self->Active;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
// Cycle_MakePart has to run before Cycle_Setup, which searches the finished PopUp for its Text.
constexpr qv::ClassInfo kCycleInfo{.Name = "Cycle",
                                   .Super = "PopUp",
                                   .ClassID = Qv_CycleClassID,
                                   .InstanceSize = sizeof(Qv_CycleObject),
                                   .Do = Qv_DoCycleClassMethod,
                                   .Setup = Cycle_Setup,
                                   .Release = Cycle_Release,
                                   .MakeSuper = Cycle_MakePart};
using CycleClass = qv::ClassOf<kCycleInfo>;
}  // namespace

ULONG Qv_InitCycleClass(Qv_GlobalData *gd) { return CycleClass::Init(gd); }
void Qv_CleanupCycleClass() { CycleClass::Cleanup(); }
