// TipOfTheDay: the tip window and its state file (see TipOfTheDay.h).
#include "Qv/CatalogTexts.h"
#include "Qv/TipOfTheDay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Qv/BitMap.h"
#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/ShortcutKey.h"
#include "Qv/StoredText.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/dos/dos.h"

namespace {

// Shows one tip of a stacked group inside a window and keeps the place between runs. The
// instance's Index ties the parts together: the state file setter fills it, ShowTip bounds it and
// turns to its page, Advance steps it and WriteState saves it. Both buttons and the window's own
// close notification arrive in Pressed, which tells them apart by user data. The tips path must be
// set before the window opens, because Open is where the tips are loaded.
constexpr const char *kPicture = "Data/Images/DidYouKnow.iff";
constexpr LONG kWidth = 350, kHeight = 240;
constexpr ULONG kNextButton = 0, kCloseButton = 1;
constexpr ULONG kReturnKey = 13;

// Next, Close, Holder, Tips and CheckBox are object handles. Tips stays 0 until Open has loaded
// the tips, and Open tests it to load them only once.
struct Qv_TipObject {
  Qv_Object Header;       // Header.SuperHandle: the Window part
  ULONG Next, Close, Holder, Tips, CheckBox;
  char *StatePath;        // owned copies
  char *TipsPath;
  LONG Index;
};

// The cast relies on Header being the first member of Qv_TipObject.
Qv_TipObject *TipOf(Qv_Object *obj) { return reinterpret_cast<Qv_TipObject *>(obj); }

// Frees the old copy before duplicating, so path must not point into the field's current string. A
// null path just clears the field, which is how Tip_Release uses it.
void Keep(char **field, const char *path) {
  std::free(*field);
  *field = path ? strdup(path) : nullptr;
}

LONG TipCount(Qv_TipObject *self) { return static_cast<LONG>(Qv_DoMethod(self->Tips, Qv_GetItemCount)); }

// The index held to the tips there are: a state file may name any number.
void ShowTip(Qv_TipObject *self) {
  const LONG count = TipCount(self);
  // With 5 tips a stored index of 7 becomes 0. The corrected value is kept in Index, so the next
  // Advance counts from the tip on view.
  if (self->Index < 0 || self->Index >= count) self->Index = 0;
  if (count) Qv_DoMethod(self->Tips, Qv_SetActivePage, self->Index);
}

void Advance(Qv_TipObject *self) {
  const LONG count = TipCount(self);
  // With 5 tips index 4 wraps to 0; the test for zero tips avoids a division by zero.
  self->Index = count ? (self->Index + 1) % count : 0;
}

void WriteState(Qv_TipObject *self) {
  if (!self->StatePath) return;
  const LONG show = Qv_WordToLONG(Qv_DoMethod(self->CheckBox, Qv_GetCheckBoxState));
  Qv_WriteTipState(self->StatePath, self->Index, show);
}

// The buttons' and the window's callbacks: the source's user data says
// which it was (0 next, 1 close).
void Pressed(IPTR tip, ULONG source, ULONG, IPTR *) {
  // The callback argument is the object's handle, not its address, so it is looked up on every
  // call and an unknown one ends the callback.
  auto *self = reinterpret_cast<Qv_TipObject *>(Qv_GetObjectInstance(static_cast<ULONG>(tip)));
  if (!self) return;
  if (Qv_DoMethod(source, Qv_GetUserData) == kNextButton) {
    Advance(self);
    ShowTip(self);
    return;
  }
  Qv_DoMethod(self->Header.Handle, Qv_CloseWindow);
  // WriteState saves whatever Index holds, so stepping first makes the file name the following
  // tip.
  Advance(self);
  WriteState(self);
}

// A failed load leaves Tips at 0, so the window still opens and the next open tries again.
IPTR Open(Qv_TipObject *self, IPTR *args) {
  if (self->TipsPath && !self->Tips) {
    self->Tips = Qv_RestoreObjectFromDisk(self->TipsPath);
    if (self->Tips) {
      // A stacked group shows one member at a time, which is what lets ShowTip choose a tip by
      // page number.
      Qv_DoMethod(self->Tips, Qv_SetGroupType, Qv_GroupStacked);
      Qv_DoMethod(self->Holder, Qv_AddHead, self->Tips);
      ShowTip(self);
      Qv_RelayoutAndRedrawObject(self->Header.Handle);
    }
  }
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_OpenObject, args);
}

// The window carries kCloseButton as user data so that Pressed treats its close notification like
// the Close button.
ULONG MakeWindow(TagItem *) {
  return Qv_CreateObject("Window", Qv_SetWindowX, Qv_WindowCentred, Qv_SetWindowY, Qv_WindowCentred,
                         Qv_SetWindowDefaultW, kWidth, Qv_SetWindowDefaultH, kHeight, Qv_SetWindowTitle,
                         Qv_GetCatalogString(kTextTipOfTheDay), Qv_SetUserData, kCloseButton,
                         Qv_SetWindowType, Qv_WindowTopLevel, Qv_SetGroupFrame, 0);
}

bool Tip_Setup(Qv_Object *obj, TagItem *) {
  auto *self = TipOf(obj);
  const ULONG border = Qv_GetGlobalData()->DialogBorder;
  ULONG picture = 0;
  const ULONG content = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupBorder, border,
        Qv_TokenVGroup, Qv_SetGroupFrame, 2, Qv_SetBackgroundColour, 0xFFFFFF, Qv_SetGroupBorder, border,
          Qv_TokenPicture, kPicture, Qv_TokenStoreHandle, &picture,
          Qv_TokenHGroup,
            Qv_TokenVGroup, Qv_TokenStoreHandle, &self->Holder, Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_SpaceVGap, border,
        Qv_TokenHGroup,
          Qv_TokenChild, "CheckBox", Qv_SetLabel, Qv_GetCatalogString(kTextShowTipsAtStartUp),
            Qv_SetCheckBoxState, 1, Qv_TokenStoreHandle, &self->CheckBox,
          Qv_TokenEnd,
          Qv_SpaceHFill,
          Qv_TokenChild, "Button", Qv_SetUserData, kNextButton, Qv_TokenStoreHandle, &self->Next,
            Qv_TokenFreeLabel, Qv_GetCatalogString(kTextNextTip),
          Qv_TokenEnd,
          Qv_SpaceHGap, 20,
          Qv_TokenChild, "Button", Qv_SetUserData, kCloseButton, Qv_TokenStoreHandle, &self->Close,
            Qv_TokenFreeLabel, Qv_GetCatalogString(kTextCloseTip),
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // Until Qv_AddTail below, the tree belongs to no window, so a failed setup has to dispose of it
  // here.
  if (!content || !self->Holder) {
    Qv_DisposeObject(content);
    return false;
  }
  Qv_DoMethod(picture, Qv_SetBitMapTransparency, 0);
  // Buttons answer the shortcut row's key id with the key that presses them.
  Qv_DoMethod(self->Close, Qv_SetShortcutKey, kReturnKey);
  Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content);
  const IPTR tip = obj->Handle;
  Qv_AddCallBackNotify(self->Next, Qv_ButtonPressed, Qv_EveryValue, Pressed, tip);
  Qv_AddCallBackNotify(self->Close, Qv_ButtonPressed, Qv_EveryValue, Pressed, tip);
  Qv_AddCallBackNotify(obj->SuperHandle, Qv_CloseWindow, Qv_EveryValue, Pressed, tip);
  return true;
}

void Tip_Release(Qv_Object *obj) {
  auto *self = TipOf(obj);
  Keep(&self->StatePath, nullptr);
  Keep(&self->TipsPath, nullptr);
}

IPTR Qv_DoTipClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = TipOf(obj);
  switch (id) {
    case Qv_SetTipOfTheDayFile: Keep(&self->TipsPath, Qv_WordToPtr<const char>(args[0])); return 1;
    case Qv_SetTipOfTheDayPrefsFile: {
      // The defaults hold for whatever the file does not supply: "3,0" gives index 3 and a cleared
      // box, "3" alone gives index 3 and a checked one. The index is not bounded here, since the
      // tips may not be loaded yet; ShowTip does that.
      Keep(&self->StatePath, Qv_WordToPtr<const char>(args[0]));
      LONG index = 0, show = 1;
      if (self->StatePath && Qv_ReadTipState(self->StatePath, &index, &show)) self->Index = index;
      Qv_DoMethod(self->CheckBox, Qv_SetCheckBoxState, show ? 1 : 0);
      return 1;
    }
    case Qv_GetTipOfTheDayIndex: return qv::ToWord(self->Index);
    case Qv_GetTipOfTheDayShowAtStart: return Qv_DoMethod(self->CheckBox, Qv_GetCheckBoxState) ? 1 : 0;
    case Qv_OpenObject: return Open(self, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// Tip_Setup expects the window from MakeWindow to be in SuperHandle already, as it adds the
// content to it.
constexpr qv::ClassInfo kTipInfo{.Name = "TipOfTheDay",
                                 .Super = "Window",
                                 .ClassID = Qv_TipOfTheDayClassID,
                                 .InstanceSize = sizeof(Qv_TipObject),
                                 .Do = Qv_DoTipClassMethod,
                                 .Methods = Qv_TipOfTheDayMethods,
                                 .Setup = Tip_Setup,
                                 .Release = Tip_Release,
                                 .MakeSuper = MakeWindow};
using TipClass = qv::ClassOf<kTipInfo>;

}  // namespace

BOOL Qv_ReadTipState(CONST_STRPTR path, LONG *index, LONG *show) {
  FILE *file = path ? std::fopen(path, "r") : nullptr;
  if (!file) return FALSE;
  long i = 0, s = 0;
  const int read = std::fscanf(file, "%ld,%ld", &i, &s);
  std::fclose(file);
  // One number is enough: *show is then left untouched, so callers must preset it. Text that
  // starts with no number, or an empty file, gives FALSE with both outputs unchanged.
  if (read < 1) return FALSE;
  *index = static_cast<LONG>(i);
  if (read == 2) *show = static_cast<LONG>(s);
  return TRUE;
}

BOOL Qv_WriteTipState(CONST_STRPTR path, LONG index, LONG show) {
  if (!path) return FALSE;
  // Two 64-bit values take at most 20 characters each, so with the comma and the NUL 42 bytes
  // suffice.
  char text[48];
  const int length = std::snprintf(text, sizeof text, "%ld,%ld", static_cast<long>(index), static_cast<long>(show));
  if (length <= 0) return FALSE;
  return Qv_ReplaceFileContents(path, text, size_t(length)) ? TRUE : FALSE;
}

ULONG Qv_InitTipOfTheDayClass(Qv_GlobalData *gd) { return TipClass::Init(gd); }
void Qv_CleanupTipOfTheDayClass() { TipClass::Cleanup(); }
