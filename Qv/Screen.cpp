// Screen class: a group of Window objects standing for the host screen
// (see Screen.h, which declares its methods).
#include "Qv/Screen.h"

#include <cstring>

#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/windows/windows.h"

namespace {

// Ties a group of windows to one host screen. Opening the object obtains the host screen, copies
// its size, fills the shared measuring context and unhides the members; closing hides them again
// and lets the screen go. The screen type decides whether the host screen is opened and closed
// here or only borrowed. One word is kept for the windows and sent to present members at once and
// to later ones as they are added. Methods without a case go to the Group part.
constexpr size_t kTextSize = 256;

// HostScreen is owned only for type Qv_ScreenOwn; otherwise it is borrowed from LockPubScreen. The
// two texts live inside the object, so the pointers their getters answer last no longer than it
// does, and a later set changes the text behind them.
struct Qv_ScreenObject {
  Qv_Object Header;           // Header.SuperHandle: the Group part
  char Title[kTextSize];
  char PubName[kTextSize];
  IPTR Word1;
  ULONG Type;
  Screen *HostScreen;
  IPTR Word2, Word3;
  LONG Width, Height;
  ULONG ModeID, Depth;
  IPTR WindowWord;
};

using ScreenAttributes = qv::Attributes<Qv_ScreenMethods>;
// The measuring drawing context of the toolkit, filled when a screen opens.
Qv_DrawInfo gMeasureDrawInfo;

Qv_ScreenObject *ScreenOf(Qv_Object *obj) { return reinterpret_cast<Qv_ScreenObject *>(obj); }

// Texts of 256 characters or more are cut to 255, so the buffer always
// ends in a terminator.
IPTR CopyText(char *buffer, IPTR word) {
  const char *text = Qv_WordToPtr<const char>(word);
  // Clearing first makes a null text leave an empty string.
  buffer[0] = 0;
  if (text) {
    std::strncpy(buffer, text, kTextSize - 1);
    buffer[kTextSize - 1] = 0;
  }
  return 0;
}

void SendWindowWord(Qv_ScreenObject *self) {
  Qv_DoMethodForAll(self->Header.SuperHandle, Qv_WindowScreenWord, self->WindowWord);
}

// One record serves the whole program, so the screen opened last decides the measures. It points
// into that screen and does not copy its RastPort.
void FillMeasureDrawInfo(Screen *screen) {
  gMeasureDrawInfo.screen = screen;
  gMeasureDrawInfo.rp = &screen->RastPort;
  gMeasureDrawInfo.fontHeight = screen->RastPort.TxHeight;
  gMeasureDrawInfo.frameWidth = 2;
  gMeasureDrawInfo.frameHeight = 2;
  gMeasureDrawInfo.rgbFill = 1;
}

IPTR Screen_OpenHost(Qv_ScreenObject *self) {
  if (self->Type == Qv_ScreenOwn) {
    // An own screen that is already open answers 0, and the members are not unhidden a second
    // time.
    if (self->HostScreen) return 0;
    // The public name, depth and mode id are not read by the host.
    self->HostScreen = OpenScreenTags(nullptr, QvSA_Title, self->Title, QvTAG_Done);
  } else if (!self->HostScreen) {
    self->HostScreen = LockPubScreen(nullptr);
  }
  Screen *screen = self->HostScreen;
  if (screen) {
    // The host's real size replaces any width and height set earlier.
    self->Width = screen->Width;
    self->Height = screen->Height;
    FillMeasureDrawInfo(screen);
  }
  SendWindowWord(self);
  // One nested unhide for each member, the counterpart of the nested hide in Screen_CloseHost. It
  // is sent even when no screen was obtained.
  Qv_DoMethodForAll(self->Header.SuperHandle, Qv_UnhideObjectNested, 0);
  return screen ? 1 : 0;
}

IPTR Screen_CloseHost(Qv_ScreenObject *self) {
  // The members are hidden first, while the host screen still exists.
  Qv_DoMethodForAll(self->Header.SuperHandle, Qv_HideObjectNested, 0);
  if (self->Type <= Qv_ScreenProgram) {
    self->HostScreen = nullptr;
    return 1;
  }
  if (self->Type == Qv_ScreenOwn) {
    // CloseScreen is repeated with a pause until it succeeds, so this call does not return while
    // the host refuses to close the screen.
    if (self->HostScreen) {
      while (!CloseScreen(self->HostScreen)) Delay(10);
    }
    self->HostScreen = nullptr;
    return 1;
  }
  return 0;
}

void Screen_Release(Qv_Object *obj) {
  Qv_ScreenObject *self = ScreenOf(obj);
  // A borrowed screen was not opened here, so only its pointer is dropped.
  if (self->HostScreen && self->Type == Qv_ScreenOwn) CloseScreen(self->HostScreen);
  self->HostScreen = nullptr;
}

IPTR Qv_DoScreenClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ScreenObject *self = ScreenOf(obj);
  // Stands in for missing arguments, so that args[0] reads as 0. The array is shared by all calls,
  // so nothing may write through args.
  static IPTR zeros[8] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_CloseHostScreen: return Screen_CloseHost(self);
    case Qv_OpenHostScreen: return Screen_OpenHost(self);
    case Qv_SetScreenTitle: return CopyText(self->Title, args[0]);
    case Qv_GetScreenTitle: return reinterpret_cast<IPTR>(self->Title);
    case Qv_SetScreenPubName: return CopyText(self->PubName, args[0]);
    case Qv_GetScreenPubName: return reinterpret_cast<IPTR>(self->PubName);
    // The type must stay the same while a screen is open: changing Qv_ScreenOwn to a borrowed type
    // would make closing forget the screen without calling CloseScreen.
    case Qv_SetScreenType: ScreenAttributes::Set<Qv_SetScreenType>(obj, self->Type, args[0]); return 0;
    case Qv_GetScreenType: return self->Type;
    case Qv_SetScreenWord1: self->Word1 = args[0]; return 0;
    case Qv_GetScreenWord1: return self->Word1;
    case Qv_SetScreenWord2: self->Word2 = args[0]; return 0;
    case Qv_GetScreenWord2: return self->Word2;
    case Qv_SetScreenWord3: self->Word3 = args[0]; return 0;
    case Qv_GetScreenWord3: return self->Word3;
    case Qv_SetScreenWidth: ScreenAttributes::Set<Qv_SetScreenWidth>(obj, self->Width, args[0]); return 0;
    case Qv_GetScreenWidth: return static_cast<IPTR>(static_cast<SIPTR>(self->Width));
    case Qv_SetScreenHeight: ScreenAttributes::Set<Qv_SetScreenHeight>(obj, self->Height, args[0]); return 0;
    case Qv_GetScreenHeight: return static_cast<IPTR>(static_cast<SIPTR>(self->Height));
    case Qv_SetScreenModeID: ScreenAttributes::Set<Qv_SetScreenModeID>(obj, self->ModeID, args[0]); return 0;
    case Qv_GetScreenModeID: return self->ModeID;
    case Qv_SetScreenDepth: ScreenAttributes::Set<Qv_SetScreenDepth>(obj, self->Depth, args[0]); return 0;
    case Qv_GetScreenDepth: return self->Depth;
    case Qv_GetHostScreen: return reinterpret_cast<IPTR>(self->HostScreen);
    case Qv_SetScreenWindowWord:
      self->WindowWord = args[0];
      SendWindowWord(self);
      return 1;
    case Qv_ScreenMenuPick: Qv_DoNotify(obj->Handle, Qv_ScreenMenuPick, args[0]); return 0;
    case Qv_AddHead:
    case Qv_AddTail:
      // The new member gets the word before it joins the group; a word of 0 counts as not set and
      // is not sent.
      if (self->WindowWord) Qv_DoMethod(static_cast<ULONG>(args[0]), Qv_WindowScreenWord, self->WindowWord);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_OpenObject:
      // Without this test, a borrowed screen that is already held would have its members unhidden
      // once more.
      if (!self->HostScreen) Screen_OpenHost(self);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_CloseObject:
      Screen_CloseHost(self);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kScreenInfo{.Name = "Screen",
                                    .Super = "Group",
                                    .ClassID = Qv_ScreenClassID,
                                    .InstanceSize = sizeof(Qv_ScreenObject),
                                    .Do = Qv_DoScreenClassMethod,
                                    .Methods = Qv_ScreenMethods,
                                    .Release = Screen_Release,
                                    .SortNumber = 1,
                                    .Credit = "Vellichrome toolkit"};
using ScreenClass = qv::ClassOf<kScreenInfo>;

}  // namespace

ULONG Qv_InitScreenClass(Qv_GlobalData *gd) {
  const ULONG ok = ScreenClass::Init(gd);
  // Published only after the class registered successfully.
  if (ok && gd) gd->MeasureDrawInfo = &gMeasureDrawInfo;
  return ok;
}

void Qv_CleanupScreenClass() {
  Qv_GlobalData *gd = Qv_GlobalDataPtr;
  // The global pointer is cleared only if it still refers to this record, and before the record
  // itself is reset.
  if (gd && gd->MeasureDrawInfo == &gMeasureDrawInfo) gd->MeasureDrawInfo = nullptr;
  gMeasureDrawInfo = Qv_DrawInfo{};
  ScreenClass::Cleanup();
}
