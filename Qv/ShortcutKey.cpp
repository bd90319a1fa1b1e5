// ShortcutKey: one shortcut's editor row (see ShortcutKey.h).
#include "Qv/ShortcutKey.h"

#include <iterator>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/StringEdit.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

// Builds a row of labelled input objects inside a horizontal group and translates the row's
// attribute calls into calls on those children. Setup has to succeed first, because it fills the
// handles that the dispatcher forwards to. The texts and the chosen qualifier live in the
// children, so a getter asks the child; only the target is kept in the row's own record. Ids the
// dispatcher does not handle go on to the group behind SuperHandle.
constexpr ULONG kKeyChars = 3;

// Header must stay first, since RowOf casts the object pointer to this type. Key, Qualifier,
// Method and Argument are child object handles, not contents.
struct Qv_ShortcutKeyObject {
  Qv_Object Header;
  ULONG Key, Qualifier, Method, Argument;
  ULONG Target;
};

using ShortcutAttributes = qv::Attributes<Qv_ShortcutKeyMethods>;

Qv_ShortcutKeyObject *RowOf(Qv_Object *obj) { return reinterpret_cast<Qv_ShortcutKeyObject *>(obj); }

// Returns the edit field's handle only; the label's result is dropped, so Setup does not notice a
// label that failed.
ULONG AddField(ULONG row, const char *label, IPTR userData) {
  Qv_AddObject(row, "Text", Qv_SetLabel, label, Qv_SetObjectWeight, 0);
  return Qv_AddObject(row, "StringEdit", Qv_SetUserData, userData, Qv_SetStringEditText, "");
}

// Fails when one of the four input handles is 0, as the dispatcher uses them without a test.
bool ShortcutKey_Setup(Qv_Object *obj, TagItem *) {
  auto *self = RowOf(obj);
  const ULONG row = obj->SuperHandle;
  Qv_DoMethod(row, Qv_SetGroupType, Qv_GroupHorizontal);
  Qv_DoMethod(row, Qv_SetGroupFrame, 1);
  self->Key = AddField(row, " Shortcut Key: ", 0);
  Qv_DoMethod(self->Key, Qv_SetStringEditMaxChars, kKeyChars);
  Qv_AddObject(row, "Text", Qv_SetLabel, " Qualifier: ", Qv_SetObjectWeight, 0);
  self->Qualifier = Qv_AddObject(row, "PopUpList", Qv_SetUserData, 1, Qv_SetObjectWeight, 0);
  // Entries are added in table order, so a page index is also an index into the names: 0 is None,
  // 5 is Shift.
  for (const char *name : Qv_ShortcutQualifierNames) Qv_AddObject(self->Qualifier, "Text", Qv_SetLabel, name);
  Qv_DoMethod(self->Qualifier, Qv_SetActivePage, 0);
  self->Method = AddField(row, " Method: ", 2);
  self->Argument = AddField(row, " Argument: ", 3);
  return self->Key && self->Qualifier && self->Method && self->Argument;
}

IPTR Qv_DoShortcutKeyClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = RowOf(obj);
  switch (id) {
    case Qv_SetShortcutKey: return Qv_DoMethodA(self->Key, Qv_SetStringEditText, args);
    case Qv_GetShortcutKey: return Qv_DoMethod(self->Key, Qv_GetStringEditText);
    case Qv_SetShortcutKeyQualifier: {
      const LONG index = Qv_WordToLONG(args[0]);
      // With six names, 0 to 5 pass; -1 or 6 returns 0 and leaves the current choice alone.
      if (index < 0 || index >= static_cast<LONG>(std::size(Qv_ShortcutQualifierNames))) return 0;
      return Qv_DoMethod(self->Qualifier, Qv_SetActivePage, index);
    }
    case Qv_GetShortcutKeyQualifier: return Qv_DoMethod(self->Qualifier, Qv_GetActivePage);
    case Qv_SetShortcutKeyTarget:
      // The target has no field in the row, so nothing on screen has to follow this change.
      ShortcutAttributes::Set<Qv_SetShortcutKeyTarget>(obj, self->Target, args[0], Qv_SetQuiet);
      return self->Target;
    case Qv_GetShortcutKeyTarget: return self->Target;
    case Qv_SetShortcutKeyMethodString: return Qv_DoMethodA(self->Method, Qv_SetStringEditText, args);
    case Qv_GetShortcutKeyMethodString: return Qv_DoMethod(self->Method, Qv_GetStringEditText);
    case Qv_StoreChildObjects: return 1;  // the attributes say it all
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

ULONG MakeRow(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenEnd); }

constexpr qv::ClassInfo kShortcutKeyInfo{.Name = "ShortcutKey",
                                         .Super = "Group",
                                         .ClassID = Qv_ShortcutKeyClassID,
                                         .InstanceSize = sizeof(Qv_ShortcutKeyObject),
                                         .Do = Qv_DoShortcutKeyClassMethod,
                                         .Methods = Qv_ShortcutKeyMethods,
                                         .Setup = ShortcutKey_Setup,
                                         .MakeSuper = MakeRow};
using ShortcutKeyClass = qv::ClassOf<kShortcutKeyInfo>;

}  // namespace

ULONG Qv_InitShortcutKeyClass(Qv_GlobalData *gd) { return ShortcutKeyClass::Init(gd); }
void Qv_CleanupShortcutKeyClass() { ShortcutKeyClass::Cleanup(); }
