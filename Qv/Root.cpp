// Root class: the end of every delegation chain (methods declared in
// Qv/Root.h); unknown ids answer 0.
#include "Qv/Root.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Qv/main_internal.h"

namespace {

// Answers the methods that reach the innermost part of an object, working on the geometry record
// embedded in its instance. Root_Setup links that record to the object header and fills in
// defaults. From then on Qv_DoRootClassMethod switches on the method id, reads or stores simple
// fields in place and passes the longer jobs to the helpers or to the notification functions in
// qv. An id without a case is checked against the quiet list and may then be reported through
// Qv_DebugReport. The two hooks and the quiet list are shared by the whole program, not kept per
// object. Root_Release drops the notification record and the owned name.
struct Qv_RootObject {
  Qv_Object Header;
  Qv_ObjectBox Box;
};

Qv_StoreObjectHook gStoreHook = nullptr;
Qv_DebugReportHook gReportHook = nullptr;

// Gives a new object a label that is not null, so Qv_GetLabel has a string to answer before the
// first Qv_SetLabel.
const char kEmptyLabel[] = "";

using RootAttributes = qv::Attributes<Qv_RootMethods>;

// The cast holds only while Header stays the first member of Qv_RootObject.
Qv_RootObject *RootOf(Qv_Object *obj) { return reinterpret_cast<Qv_RootObject *>(obj); }

ULONG Channel(ULONG colour, int shift) { return (colour >> shift) & 0xFF; }

// Light and dark shades: each channel 0x10 above (at most 0xFF) and below
// (0 when that is not above 0).
IPTR Root_SetObjectColour(Qv_ObjectBox *box, ULONG colour) {
  box->BackgroundColour = colour;
  // Colour 0 gets no shades: the loop below would turn it into a light shade of 0x101010, while
  // this branch keeps both at 0.
  if (colour == 0) {
    box->LightColour = 0;
    box->DarkColour = 0;
    return 1;
  }
  ULONG light = 0, dark = 0;
  // Visits the three low bytes only, so a top byte in the colour does not reach the shades.
  // 0xF80810 gives light 0xFF1820 and dark 0xE80000: 0xF8 is capped at 0xFF, and both 0x08 and
  // 0x10 go down to 0.
  for (int shift = 0; shift <= 16; shift += 8) {
    const LONG c = static_cast<LONG>(Channel(colour, shift));
    const LONG up = c + 0x10 > 0xFF ? 0xFF : c + 0x10;
    const LONG down = c - 0x10 > 0 ? c - 0x10 : 0;
    light |= static_cast<ULONG>(up) << shift;
    dark |= static_cast<ULONG>(down) << shift;
  }
  box->LightColour = light;
  box->DarkColour = dark;
  return 1;
}

// Position is taken as given; only the size is clamped. The minimum is applied after the maximum,
// so it wins if the two contradict: with a maximum of 50 and a minimum of 80, a width of 100
// becomes 50 and then 80.
IPTR Root_SetObjectBox(Qv_ObjectBox *box, IPTR *args) {
  box->X = Qv_WordToLONG(args[0]);
  box->Y = Qv_WordToLONG(args[1]);
  LONG width = Qv_WordToLONG(args[2]);
  LONG height = Qv_WordToLONG(args[3]);
  if (width > box->MaxWidth) width = box->MaxWidth;
  if (width < box->MinWidth) width = box->MinWidth;
  if (height > box->MaxHeight) height = box->MaxHeight;
  if (height < box->MinHeight) height = box->MinHeight;
  box->Width = width;
  box->Height = height;
  return 0;
}

// The name is an owned copy: compared by its text, not its address.
IPTR Root_SetObjectName(Qv_Object *obj, Qv_ObjectBox *box, CONST_STRPTR name) {
  if ((!name && !box->Name) || (name && box->Name && std::strcmp(name, box->Name) == 0)) return 1;
  // The copy is made before the old name is freed, so a failed allocation answers 0 with the old
  // name intact, and a new name that points inside the old one is still readable. The change is
  // announced last, when the box already holds the new text.
  STRPTR copy = name ? ::strdup(name) : nullptr;
  if (name && !copy) return 0;
  std::free(box->Name);
  box->Name = copy;
  qv::AttributeChanged(obj, RootAttributes::Row(Qv_SetObjectName), reinterpret_cast<IPTR>(copy), 0);
  return 1;
}

// Nested hiding: the flag follows the count, so two hides need two unhides. The count is not
// stopped at 0. An unhide at 0 leaves -1, and the next nested hide only returns it to 0 with the
// object still shown.
IPTR Root_Hide(Qv_ObjectBox *box, int step) {
  box->HideCount = static_cast<BYTE>(box->HideCount + step);
  if (box->HideCount > 0) box->Flags |= Qv_BoxHidden;
  else box->Flags &= ~Qv_BoxHidden;
  return static_cast<IPTR>(static_cast<SIPTR>(box->HideCount));
}

// Replaces the object lock only when one is set; the old lock is held
// across the change so that nobody uses the object half-changed.
IPTR Root_SetObjectLock(Qv_ObjectBox *box, Qv_Semaphore *lock) {
  if (Qv_Semaphore *old = box->ObjectLock) {
    // The change depends on obtaining the old lock. The result is the lock now in force, so a
    // caller can compare it with the one it passed.
    if (Qv_SemaphoreLock held{old, Qv_SemaphoreForever}) box->ObjectLock = lock;
  }
  return reinterpret_cast<IPTR>(box->ObjectLock);
}

// The ids of Qv_AddQuietMethod. Few, added at class registration, read
// only when an id falls through every class.
std::mutex gQuietLock;
std::vector<ULONG> gQuietMethods;

// The lock is needed for reading too, because an addition from another thread may move the
// vector's storage during the search.
bool IsQuietMethod(ULONG id) {
  std::lock_guard<std::mutex> hold(gQuietLock);
  return std::find(gQuietMethods.begin(), gQuietMethods.end(), id) != gQuietMethods.end();
}

// Splits the id as the report prints it: 0x1001E becomes class 1, number 30. The answer is 0 with
// or without the debug flag.
IPTR Root_Unknown(ULONG id) {
  if (Qv_GlobalDataPtr && Qv_GlobalDataPtr->Debug) {
    char text[400];
    std::snprintf(text, sizeof(text),
                  "Please report the following information to the Vellichrome developers.\n"
                  "(Press OK to continue, not Cancel)\n"
                  "Message: Unknown Method Class %ld Number %ld  at Root Level",
                  static_cast<long>(id >> 16), static_cast<long>(id & 0xFFFF));
    Qv_DebugReport("Qv.library Internal Error", text);
  }
  return 0;
}

// A poke is how a notification hands a value to a waiting thread (a modal
// loop polls the word it pokes), so the store is atomic and releases what
// the poking thread wrote before it.
void Poke(IPTR *args, int bytes) {
  void *address = Qv_WordToPtr<void>(args[0]);
  if (!address) return;
  const ULONG value = static_cast<ULONG>(args[1]);
  if (bytes == 4) __atomic_store_n(static_cast<ULONG *>(address), value, __ATOMIC_RELEASE);
  if (bytes == 2) __atomic_store_n(static_cast<UWORD *>(address), static_cast<UWORD>(value), __ATOMIC_RELEASE);
  if (bytes == 1) __atomic_store_n(static_cast<UBYTE *>(address), static_cast<UBYTE>(value), __ATOMIC_RELEASE);
}

// Header.Box must be set here, since it is the link from the object header to the record inside
// this instance. The shades start from the global data, not from the background colour.
bool Root_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_RootObject *self = RootOf(obj);
  Qv_GlobalData *gd = Qv_GetGlobalData();
  self->Header.Box = &self->Box;
  self->Box.Weight = 100;
  self->Box.BackgroundColour = 0xFFFFFFFF;
  self->Box.LightColour = gd->LightColour;
  self->Box.DarkColour = gd->DarkColour;
  self->Box.Label = kEmptyLabel;
  return true;
}

void Root_Release(Qv_Object *obj) {
  Qv_RootObject *self = RootOf(obj);
  qv::DisposeNotifyRecord(obj);
  // Only the name is freed here, because it is a strdup copy. The label is a pointer that
  // Qv_SetLabel took from its caller, so it is left alone.
  std::free(self->Box.Name);
  self->Box.Name = nullptr;
}

IPTR Qv_DoRootClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_RootObject *self = RootOf(obj);
  Qv_ObjectBox *box = &self->Box;
  switch (id) {
    case Qv_DisposeSelf:
      // This disposes the whole object, including the part this method runs on. Neither self nor
      // box may be used afterwards, and a class that delegates this id must not touch its own data
      // when the call returns.
      Qv_DisposeObject(Qv_GetTopMostObject(obj->Handle));
      return 1;
    case Qv_DrawObject: return 0;
    // Stores the pointer, not a copy, unlike the object name: the text must outlive its use as a
    // label.
    case Qv_SetLabel: box->Label = Qv_WordToPtr<const char>(args[0]); return 0;
    case Qv_GetLabel: return reinterpret_cast<IPTR>(box->Label);
    case Qv_HandleIDCMP: return 2;
    case Qv_SetDrawInfo: obj->DrawInfo = Qv_WordToPtr<Qv_DrawInfo>(args[0]); return 0;
    case Qv_GetDrawInfo: return reinterpret_cast<IPTR>(obj->DrawInfo);
    case Qv_GetObjectBox: return reinterpret_cast<IPTR>(box);
    case Qv_SetObjectBox: return Root_SetObjectBox(box, args);
    case Qv_OpenObject:
    case Qv_CloseObject: return 0;
    case Qv_AddNotifyEntry: return qv::RootAddNotifyEntry(obj, args);
    case Qv_AddCallBackNotifyEntry: return qv::RootAddCallBackNotifyEntry(obj, args);
    case Qv_RemoveNotifyEntry: return qv::RootRemoveNotifyEntry(obj, args);
    case Qv_FireNotify: return qv::RootFireNotify(obj, args);
    case Qv_SetObjectWeight: box->Weight = static_cast<WORD>(args[0]); return 0;
    // A worker may poll the word a notification sets on the window's thread.
    case Qv_SetUserData: __atomic_store_n(&box->UserData, args[0], __ATOMIC_RELEASE); return 0;
    // The acquire load pairs with the release store above, so a thread that sees the new word also
    // sees what was written before it was set.
    case Qv_GetUserData: return __atomic_load_n(&box->UserData, __ATOMIC_ACQUIRE);
    case Qv_SelectObject:
    case Qv_DeselectObject:
    case Qv_SelectObjectAt:
    // Root has no members to choose from, so the arguments are not read and the whole object is
    // the answer.
    case Qv_DeselectObjectAt: return Qv_GetTopMostObject(obj->Handle);
    case Qv_UnhideObjectNested: return Root_Hide(box, -1);
    case Qv_HideObjectNested: return Root_Hide(box, +1);
    case Qv_StoreChildObjects:
    case Qv_StoreChildObjectsAlt: return 0;
    case Qv_StoreObject:
      return gStoreHook ? gStoreHook(Qv_GetTopMostObject(obj->Handle), Qv_WordToPtr<void>(args[0])) : 0;
    case Qv_SetObjectName: return Root_SetObjectName(obj, box, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetObjectName: return reinterpret_cast<IPTR>(box->Name);
    case Qv_FindObjectByName: {
      const char *text = Qv_WordToPtr<const char>(args[0]);
      // Needs an exact match of the full text. An object without a name does not match, not even
      // an empty string.
      if (box->Name && text && std::strcmp(box->Name, text) == 0) return Qv_GetTopMostObject(obj->Handle);
      return 0;
    }
    case Qv_SetClipRegion: box->ClipRegion = Qv_WordToPtr<Region>(args[0]); return 0;
    case Qv_SetAsyncPort: {
      // Whoever holds this lock can use the port without it being replaced meanwhile.
      std::lock_guard<std::mutex> hold(qv::AsyncPortLock());
      box->AsyncPort = Qv_WordToPtr<MsgPort>(args[0]);
      return 0;
    }
    case Qv_PostAsyncMethod: return qv::RootPostAsyncMethod(obj, args);
    // Changes the background alone and leaves both shades as they are; Qv_SetObjectColour derives
    // them as well.
    case Qv_SetBackgroundColour: box->BackgroundColour = static_cast<ULONG>(args[0]); return 1;
    case Qv_SetLightColour: box->LightColour = static_cast<ULONG>(args[0]); return 1;
    case Qv_SetDarkColour: box->DarkColour = static_cast<ULONG>(args[0]); return 1;
    case Qv_SetObjectColour: return Root_SetObjectColour(box, static_cast<ULONG>(args[0]));
    // A count below zero, left by surplus unhides, reads as 0.
    case Qv_GetHideCount: return box->HideCount > 0 ? static_cast<IPTR>(box->HideCount) : 0;
    case Qv_PokeULONG: Poke(args, 4); return 0;
    case Qv_PokeUWORD: Poke(args, 2); return 0;
    case Qv_PokeUBYTE: Poke(args, 1); return 0;
    case Qv_SetToolTip:
      RootAttributes::Set<Qv_SetToolTip>(obj, box->ToolTip, args[0]);
      return reinterpret_cast<IPTR>(box->ToolTip);
    case Qv_GetToolTip:
    case Qv_GetToolTipAt: return reinterpret_cast<IPTR>(box->ToolTip);
    // The lock is global, not one per object. A caller that gets 0 holds nothing and must not send
    // Qv_UnlockObjectMethod.
    case Qv_LockObjectMethod: return Qv_ObtainSemaphore(Qv_GetNotifyLock(), 100);
    case Qv_UnlockObjectMethod: Qv_ReleaseSemaphore(Qv_GetNotifyLock()); return 1;
    case Qv_EnableObject:
      // Enabling and disabling nest through a signed count: after two disables, one enable leaves
      // 1 and the object still counts as disabled.
      box->DisableCount = static_cast<BYTE>(box->DisableCount - 1);
      return static_cast<IPTR>(static_cast<SIPTR>(box->DisableCount));
    case Qv_DisableObject:
      box->DisableCount = static_cast<BYTE>(box->DisableCount + 1);
      return static_cast<IPTR>(static_cast<SIPTR>(box->DisableCount));
    case Qv_GetDisableCount: return box->DisableCount > 0 ? static_cast<IPTR>(box->DisableCount) : 0;
    case Qv_ShowObject:
      // Cancels nested hides at once: a count of 3 goes straight to 0, where Qv_UnhideObjectNested
      // would leave 2.
      box->HideCount = 0;
      box->Flags &= ~Qv_BoxHidden;
      return 1;
    case Qv_HideObject:
      box->HideCount = static_cast<BYTE>(box->HideCount + 1);
      box->Flags |= Qv_BoxHidden;
      return static_cast<IPTR>(static_cast<SIPTR>(box->HideCount));
    case Qv_AttachMemory: return qv::AttachMemory(obj, Qv_WordToPtr<void>(args[0]));
    case Qv_SetObjectLock: return Root_SetObjectLock(box, Qv_WordToPtr<Qv_Semaphore>(args[0]));
    case Qv_GetObjectLock: return reinterpret_cast<IPTR>(box->ObjectLock);
    case Qv_SetBackdrop: box->Backdrop = static_cast<ULONG>(args[0]); return 1;
    // Both ways answer 0; the quiet list only suppresses the report.
    default: return IsQuietMethod(id) ? 0 : Root_Unknown(id);
  }
}

}  // namespace

void Qv_SetStoreObjectHook(Qv_StoreObjectHook hook) { gStoreHook = hook; }

void Qv_SetDebugReportHook(Qv_DebugReportHook hook) { gReportHook = hook; }

void Qv_AddQuietMethod(ULONG id) {
  // Search and insertion share one hold of the lock, so two threads adding the same id cannot both
  // insert it.
  std::lock_guard<std::mutex> hold(gQuietLock);
  if (std::find(gQuietMethods.begin(), gQuietMethods.end(), id) == gQuietMethods.end()) gQuietMethods.push_back(id);
}

// A hook receives title and text as given, nulls included. Only the standard error path replaces
// null, which %s must not be given.
void Qv_DebugReport(CONST_STRPTR title, CONST_STRPTR text) {
  if (gReportHook) {
    gReportHook(title, text);
  } else {
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
  }
}

namespace {
// With no superclass, delegation has nowhere further to go, which is why the switch above needs a
// default that answers.
constexpr qv::ClassInfo kRootInfo{.Name = "Root",
                                  .Super = nullptr,
                                  .ClassID = Qv_RootClassID,
                                  .InstanceSize = sizeof(Qv_RootObject),
                                  .Do = Qv_DoRootClassMethod,
                                  .Methods = Qv_RootMethods,
                                  .Setup = Root_Setup,
                                  .Release = Root_Release,
                                  .SortNumber = 500,
                                  .Credit = "Vellichrome object system"};
using RootClass = qv::ClassOf<kRootInfo>;
}  // namespace

ULONG Qv_InitRootClass(Qv_GlobalData *gd) { return RootClass::Init(gd); }
void Qv_CleanupRootClass() { RootClass::Cleanup(); }
