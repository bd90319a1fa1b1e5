// VellichromePrefs: the preferences window and file (see VellichromePrefs.h).
#include "Vls/Qv/VellichromePrefs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Qv/Pages.h"
#include "Qv/Screen.h"
#include "Qv/StoredText.h"
#include "Qv/StringEdit.h"
#include "Qv/Thread.h"
#include "Qv/Window.h"
#include "Vls/Actions/framecache.h"
#include "Vls/ImageView.h"
#include "Vls/Qv/appclasses.h"
#include "Vls/Qv/colourmanagement.h"
#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/dos/dos.h"
#include "Vls/Qv/prefsfolder.h"

namespace {

namespace keys = qvprefs;

// The buttons' user words.
enum : ULONG { kUse = 0, kSave = 1, kCancel = 2, kBrowse = 8 };

constexpr const char *kThreadName = "Vellichrome Prefs temp thread";
constexpr ULONG kThreadStack = 16384;
constexpr ULONG kScreenDepth = 8;
// Held in base->RedrawMode only while ApplyPrefs is moving the controls into the globals;
// ApplyGadgets replaces it with the object's own RedrawMode near its end.
constexpr ULONG kRedrawResetting = 3;
// kGammaMin and kGammaMax bound both the edit fields and SetGamma, so the two must stay the same
// range. kGammaStart is what a new field shows, what SetGamma uses for a value that is not a
// number, and what the gamma getters answer without an image base.
constexpr float kGammaMin = 0.1f, kGammaMax = 10.0f, kGammaStep = 0.1f, kGammaStart = 2.2f;
constexpr LONG kNumberChars = 5;
constexpr LONG kFieldGap = 10;

// The controls of the window.
struct Controls {
  // Object handles, written by BuildContent through the addresses in its token list. A handle left
  // at 0 means that object was not made, which Complete checks before the window is used.
  ULONG tabMode, iconRedraw, magnifyRedraw, areYouSure, createBackups, toolTips, samePath, ownRequester, roundZoom;
  ULONG undoSize, frameCache;
  ULONG convert8, gamma8, gamma16, displayGamma, lutChoice, lutPages, lutPath, browse;
  ULONG save, use, cancel;
  ULONG pages;
  ULONG inner;  // hidden: members the file stores
};

// One instance's data. The header has to stay the first member, because PrefsOf turns a Qv_Object
// pointer into this type by a plain cast.
struct Qv_PrefsObject {
  Qv_Object Header;  // Header.SuperHandle: the Window
  Controls c;
  ULONG Thread;      // the apply step's thread (made on first use)
  // Shared between the thread that asks for the apply step and the step itself, so ApplyOnThread
  // changes it only while no earlier step is running.
  bool StoreWhenApplied;  // Save: the thread writes the file after the apply step
  // The object's copy of base->RedrawMode. ApplyGadgets needs it to put the mode back after
  // ApplyPrefs has overwritten the base's field with kRedrawResetting.
  ULONG RedrawMode;
  // Setting the key only stores it here; it reaches the screen in ApplyGadgets.
  ULONG ScreenModeID;
  ULONG ScreenDepth;
  // Keys without a control keep the values they were read with.
  LONG SmartRefresh, WindowXSpacing, WindowYSpacing;
  LONG MagnifyRedraw;  // the value applied, for a refill
  ULONG FrameCacheMB;  // when there is no frame cache
};

Qv_PrefsObject *PrefsOf(Qv_Object *obj) { return reinterpret_cast<Qv_PrefsObject *>(obj); }

Qv_ImageBaseData *Base() { return Qv_ImageBase; }
Qv_GlobalData *Global() { return Qv_GetGlobalData(); }

// A missing box counts as unchecked, so callers get 0 rather than having to test the handle.
LONG Checked(ULONG box) { return box ? Qv_WordToLONG(Qv_DoMethod(box, Qv_GetCheckBoxState)) : 0; }
void Check(ULONG box, LONG state) {
  if (box) Qv_DoMethod(box, Qv_SetCheckBoxState, state ? 1 : 0);
}
LONG Number(ULONG field) { return field ? Qv_WordToLONG(Qv_DoMethod(field, Qv_GetNumericValue)) : 0; }
void SetNumber(ULONG field, LONG value) {
  if (field) Qv_DoMethod(field, Qv_SetNumericValue, value);
}
// Unlike Checked and Number this has no test for a zero handle, so the field must exist. The float
// travels as its bits in an integer word and is turned back here.
float Gamma(ULONG field) { return Qv_ULONGToFloat(Qv_DoMethod(field, Qv_GetNumericValue)); }
// The field holds the gamma to its range; the value it shows is answered.
float SetGamma(ULONG field, float value) {
  // Only a NaN differs from itself. It has to be caught before the clamp, since std::clamp would
  // hand it through unchanged.
  if (!(value == value)) value = kGammaStart;
  // For example 0 becomes 0.1 and 25 becomes 10, while 1.8 passes as it is.
  value = std::clamp(value, kGammaMin, kGammaMax);
  if (field) Qv_DoMethod(field, Qv_SetNumericValue, Qv_FloatToULONG(value));
  // The field is read back rather than trusting the number sent, so callers store exactly what the
  // user sees; with no field the clamped value is the answer.
  return field ? Gamma(field) : value;
}
LONG Choice(ULONG choice) { return choice ? Qv_WordToLONG(Qv_DoMethod(choice, Qv_GetMutualExcludeActive)) : 0; }

// The live cache's own limit wins. The object's copy answers only when there is no image base or
// it has no cache, so a size set then is still shown and stored.
ULONG FrameCacheMB(const Qv_PrefsObject *self) {
  const Qv_ImageBaseData *base = Base();
  return base && base->FrameCache ? base->FrameCache->limit_mb.load() : self->FrameCacheMB;
}

// The red, green and blue tables in Qv_DisplayTables are shared by the whole program, so loading a
// file here changes the display tables for every user of them, not just this window.
void LoadLUT(const char *path) {
  Qv__LoadGammaLUT(path, Qv_DisplayTables.red, Qv_DisplayTables.green, Qv_DisplayTables.blue);
}

// ---- fill and apply ---------------------------------------------------------

// Every control shows its global (or the value applied).
void FillGadgets(Qv_PrefsObject *self) {
  const Controls &c = self->c;
  Qv_ImageBaseData *base = Base();
  Qv_GlobalData *gd = Global();
  // Stays in scope until the function returns, by either way out, so it covers every control set
  // below.
  Qv_QuietSets quiet;
  Check(c.tabMode, LONG(gd->TabMode));
  Check(c.toolTips, LONG(gd->ToolTipsOn));
  // This setting has no global field here; the object's value is the one last applied or set by
  // key, which is what makes Cancel able to bring it back.
  Check(c.magnifyRedraw, self->MagnifyRedraw);
  SetNumber(c.frameCache, LONG(FrameCacheMB(self)));
  // The settings below live in the image base. Without one their controls keep whatever they show.
  if (!base) return;
  Check(c.iconRedraw, LONG(base->ThumbRedraw));
  Check(c.areYouSure, LONG(base->AskOnClose));
  Check(c.createBackups, LONG(base->CreateBackups));
  Check(c.samePath, LONG(base->LoadSetsSave));
  Check(c.ownRequester, LONG(base->RequesterType));
  Check(c.roundZoom, LONG(base->RoundZoom));
  SetNumber(c.undoSize, LONG(base->UndoBudget));
  SetGamma(c.gamma8, base->DisplayGamma[0]);
  SetGamma(c.gamma16, base->Gamma16);
  SetGamma(c.displayGamma, base->DisplayGamma[2]);
  Check(c.convert8, LONG(base->Convert8To32));
  // The choice and the page are both set here instead of relying on the notification link from
  // Prefs_Setup to turn the page.
  if (c.lutChoice) Qv_DoMethod(c.lutChoice, Qv_SetMutualExcludeActive, base->CustomLUT ? 1 : 0);
  if (c.lutPages) Qv_DoMethod(c.lutPages, Qv_SetActivePage, base->CustomLUT ? 1 : 0);
  if (c.lutPath)
    Qv_DoMethod(c.lutPath, Qv_SetStringEditText, Qv_GetBaseText(base, &Qv_ImageBaseData::CustomLUTPath).c_str());
  // Copied back so that a later ApplyGadgets writes the mode now in use and not an older one.
  self->RedrawMode = base->RedrawMode;
}

// Index 0 is the 8 bit gamma, 1 the 16 bit one and 2 the display gamma. The 16 bit value is kept
// twice, in DisplayGamma[1] and Gamma16, and both must be written together, because the window and
// the getter read Gamma16. The display table is invalidated last, after all the values are in
// place.
void SetGammas(Qv_ImageBaseData *base, float gamma8, float gamma16, float display) {
  base->DisplayGamma[0] = gamma8;
  base->DisplayGamma[1] = gamma16;
  base->Gamma16 = gamma16;
  base->DisplayGamma[2] = display;
  Qv__InvalidateDisplayLUT();
}

// The controls into the globals.
void ApplyGadgets(Qv_PrefsObject *self) {
  const Controls &c = self->c;
  Qv_ImageBaseData *base = Base();
  Qv_GlobalData *gd = Global();
  // Smart refresh and the window spacings have no control, so they come from the object, where the
  // keys left them. Setting those keys does not touch the globals before this point.
  gd->SmartRefresh = ULONG(self->SmartRefresh);
  gd->TabMode = ULONG(Checked(c.tabMode));
  gd->ToolTipsOn = ULONG(Checked(c.toolTips));
  gd->WindowXSpacing = ULONG(self->WindowXSpacing);
  gd->WindowYSpacing = ULONG(self->WindowYSpacing);
  // Remembered so that a later FillGadgets shows the applied state and drops an edit that was
  // cancelled.
  self->MagnifyRedraw = Checked(c.magnifyRedraw);
  // Negative numbers are held to 0 before the cast, as -1 would turn into a huge unsigned size.
  // This comes before the test for an image base so that the size is kept even when there is no
  // cache to give it to.
  self->FrameCacheMB = ULONG(std::max<LONG>(Number(c.frameCache), 0));
  if (!base) return;
  base->AskOnClose = ULONG(Checked(c.areYouSure));
  base->RoundZoom = ULONG(Checked(c.roundZoom));
  base->CreateBackups = ULONG(Checked(c.createBackups));
  // The same guard as for the cache size: -5 is stored as 0, not as a very large budget.
  base->UndoBudget = ULONG(std::max<LONG>(Number(c.undoSize), 0));
  base->LoadSetsSave = ULONG(Checked(c.samePath));
  base->RequesterType = ULONG(Checked(c.ownRequester));
  Qv__SetFrameCacheLimit(base->FrameCache, self->FrameCacheMB);
  SetGammas(base, Gamma(c.gamma8), Gamma(c.gamma16), Gamma(c.displayGamma));
  base->Convert8To32 = ULONG(Checked(c.convert8));
  // The order of the labels in BuildContent gives the meaning: entry 0 is the standard gamma,
  // entry 1 the custom table.
  base->CustomLUT = Choice(c.lutChoice) ? 1 : 0;
  // The path must be in the base before the table is loaded, since the load below reads it from
  // there.
  if (c.lutPath)
    Qv_SetBaseText(base, &Qv_ImageBaseData::CustomLUTPath,
                   Qv_WordToPtr<const char>(Qv_DoMethod(c.lutPath, Qv_GetStringEditText)));
  // Custom mode fills the tables from the file; standard mode only marks the display table dirty.
  if (base->CustomLUT) LoadLUT(Qv_GetBaseText(base, &Qv_ImageBaseData::CustomLUTPath).c_str());
  else base->DisplayLUTDirty = 1;
  // Ends the kRedrawResetting state that ApplyPrefs began, before the screen is given its mode.
  base->RedrawMode = self->RedrawMode;
  // The only place where the stored mode ID is passed on; SetRefillingKey just keeps it in the
  // object.
  if (base->Screen) Qv_DoMethod(base->Screen, Qv_SetScreenModeID, self->ScreenModeID);
  base->ThumbRedraw = ULONG(Checked(c.iconRedraw));
}

// The apply step: the controls into the globals, then the view redraw made
// anew for the screen.
void ApplyPrefs(Qv_PrefsObject *self) {
  // Runs on the prefs thread after Use or Save, but on the caller's thread for Qv_ApplyPrefs. The
  // redraw mode goes from kRedrawResetting to the object's mode in ApplyGadgets, and then to 0 if
  // a host screen can be had. Without a screen the object's mode stays.
  Qv_ImageBaseData *base = Base();
  if (base) base->RedrawMode = kRedrawResetting;
  ApplyGadgets(self);
  if (!base || !base->Screen) return;
  // A host screen that is already open is used as it is; one is opened only when the first
  // question answers nothing.
  if (!Qv_DoMethod(base->Screen, Qv_GetHostScreen)) Qv_DoMethod(base->Screen, Qv_OpenHostScreen);
  // Asked again because opening may have failed; in that case the redraw is not set up and the
  // mode from ApplyGadgets stands.
  if (auto *host = Qv_WordToPtr<void>(Qv_DoMethod(base->Screen, Qv_GetHostScreen))) {
    // Both copies are cleared together, before Qv__InitRedraw runs, so that the next apply does
    // not write the old mode back into the base.
    base->RedrawMode = self->RedrawMode = 0;
    Qv__InitRedraw(host);
  }
}

// ---- the file ---------------------------------------------------------------

IPTR SavePrefs(Qv_PrefsObject *self) {
  // Answers 0 when no path for the file can be made, otherwise the result of storing. The object
  // is stored through its own handle, so the values written come from this class's getters.
  char path[QvMAX_PATH];
  if (!Qv__PrefsFilePath(Qv_PrefsFileName, path)) return 0;
  return Qv_StoreObjectToDisk(self->Header.Handle, path, 0);
}

// The apply step, then the file when Save asked for it: some settings are
// read back from the globals, which hold what the window shows only once
// the step has run.
void ApplyAndStore(Qv_PrefsObject *self) {
  ApplyPrefs(self);
  if (!self->StoreWhenApplied) return;
  // Cleared before writing, so that one press of Save leads to one write.
  self->StoreWhenApplied = false;
  SavePrefs(self);
}

// The thread's user word is the object's handle, not a pointer. Locking it finds the instance
// again and ends the step quietly if the object is gone; the lock is held until both the apply and
// any store are done.
void PrefsThreadEntry(IPTR prefs) {
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(prefs));
  if (!obj) return;
  ApplyAndStore(PrefsOf(obj));
  Qv_UnlockObjectInstance(obj);
}

// The apply step on the object's own thread; the one before has ended first.
void ApplyOnThread(Qv_PrefsObject *self, bool thenStore) {
  // The thread object is made once and kept for reuse; later presses close it, which ends the
  // previous run, and then open it again.
  if (!self->Thread) {
    self->Thread = Qv_CreateObject("Thread", Qv_SetThreadEntry, reinterpret_cast<IPTR>(&PrefsThreadEntry),
                                   Qv_SetThreadStackSize, kThreadStack, Qv_SetThreadName, kThreadName,
                                   Qv_SetUserData, self->Header.Handle);
  } else {
    Qv_DoMethod(self->Thread, Qv_CloseObject);
  }
  // Set only after the earlier run has ended, because that run reads and clears the same flag. Set
  // sooner, a Use pressed right after Save could cancel the pending write.
  self->StoreWhenApplied = thenStore;
  // If the thread object could not be made, the same work is done on the caller's thread, so the
  // settings are still applied and stored.
  if (self->Thread) Qv_DoMethod(self->Thread, Qv_OpenObject);
  else ApplyAndStore(self);
}

// ---- the buttons ------------------------------------------------------------

void Close(Qv_PrefsObject *self) { Qv_DoMethod(self->Header.Handle, Qv_CloseWindow); }

// Lets the user pick a table file, starting in the preferences folder when there is one and with
// an empty drawer otherwise.
void Browse(Qv_PrefsObject *self) {
  Qv_ImageBaseData *base = Base();
  std::string drawer, file;
  char prefs[QvMAX_PATH];
  if (Qv_GetPrefsPath("Prefs", prefs)) drawer = prefs;
  auto tags = qv::TagsFromWords(Qv_SetFileRequesterPattern, ".*");
  // The image base is tested first, so the requester does not open when there is nowhere to keep
  // the answer. A cancelled request leaves the path, the tables and the field untouched.
  if (!base || !Qv_FileRequestPaths("Select a Profile to Load", &drawer, &file, nullptr, 0, tags.data())) return;
  std::string path = drawer;
  // Adds a separator only where one is missing: drawer \"A/B\" and file \"c\" give \"A/B/c\", as
  // does \"A/B/\", while an empty drawer gives just \"c\".
  if (!path.empty() && path.back() != '/') path += '/';
  path += file;
  // A path that would not fit in QvMAX_PATH characters with its closing zero is dropped without
  // any change.
  if (path.size() >= QvMAX_PATH) return;
  // The chosen path takes effect at once, without waiting for Use or Save. A later Cancel refills
  // the field from the base and so shows this new path.
  Qv_SetBaseText(base, &Qv_ImageBaseData::CustomLUTPath, path.c_str());
  LoadLUT(path.c_str());
  Qv_DoMethod(self->c.lutPath, Qv_SetStringEditText, path.c_str());
}

// Common callback of the four buttons and of the window's close event. It gets the object's
// handle, locks it for the whole action and must release it on the single way out below the
// switch.
void Pressed(IPTR prefs, ULONG source, ULONG attribute, IPTR *) {
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(prefs));
  if (!obj) return;
  Qv_PrefsObject *self = PrefsOf(obj);
  // The close event comes from the window, which carries none of the buttons' user words, so it is
  // told apart by its attribute and treated as Cancel.
  const ULONG which = attribute == Qv_CloseWindow ? kCancel : ULONG(Qv_DoMethod(source, Qv_GetUserData));
  switch (which) {
    case kUse:
      // The window closes first so that it is gone while the slower apply step runs; the controls
      // outlive the closing and are read by that step.
      Close(self);
      ApplyOnThread(self, false);
      break;
    case kSave:
      Close(self);
      ApplyOnThread(self, true);
      break;
    case kCancel:
      Close(self);
      // Puts the controls back to the globals and applied values, so the discarded edits do not
      // show when the window is opened again.
      FillGadgets(self);
      break;
    case kBrowse: Browse(self); break;
    default: break;
  }
  Qv_UnlockObjectInstance(obj);
}

// ---- the window -------------------------------------------------------------

#define QV_PREFS_CHECKBOX(handle, label) \
  Qv_TokenChild, "CheckBox", Qv_SetLabel, label, Qv_TokenStoreHandle, handle, Qv_TokenEnd

// The weight of 0 and the fill after the label keep the field narrow at the left, with the spare
// width going to the right of the text.
#define QV_PREFS_NUMBER_ROW(handle, label)                                                                 \
  Qv_TokenHGroup, Qv_TokenStringEditAlt, Qv_SetStringEditMaxChars, kNumberChars, Qv_SetObjectWeight, 0,     \
      Qv_TokenStoreHandle, handle, Qv_TokenEnd, Qv_SpaceHGap, kFieldGap, Qv_TokenFreeLabel, label,          \
      Qv_SpaceHFill, Qv_TokenEnd

// Limits, step and start value are passed as float bits, since the arguments are integer words; a
// plain float in this variable list would arrive as a double.
#define QV_PREFS_GAMMA_FIELD(handle)                                                                       \
  Qv_TokenChild, "NumericEdit", Qv_SetNumericFlags, 2, Qv_SetNumericMin, Qv_FloatToULONG(kGammaMin),        \
      Qv_SetNumericMax, Qv_FloatToULONG(kGammaMax), Qv_SetNumericStep, Qv_FloatToULONG(kGammaStep),         \
      Qv_SetNumericFormat, "%g", Qv_SetNumericValue, Qv_FloatToULONG(kGammaStart), Qv_TokenStoreHandle,     \
      handle, Qv_TokenEnd

// Makes the superclass part that obj->SuperHandle later refers to. It is empty at this stage:
// Prefs_Setup builds the content and adds it.
ULONG MakeWindow(struct TagItem *) {
  return Qv_CreateObject("Window", Qv_SetWindowTitle, Qv_GetCatalogString(kTextPreferencesTitle), Qv_SetWindowType,
                         Qv_WindowTopLevel, Qv_SetWindowX, Qv_WindowCentred, Qv_SetWindowY, Qv_WindowCentred,
                         Qv_SetGroupFrame, 0, Qv_SetGroupBorder, Global()->DialogBorder);
}

// Builds the whole tree from one token list, storing each handle as it goes. Two orders matter:
// the page labels must follow the order of the page groups, and the two groups inside lutPages
// must follow the two lutChoice labels, because the active entry's number is used as the page
// number.
ULONG BuildContent(Controls &c) {
  const ULONG border = Global()->DialogBorder;
  return Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupFrame, 0,
        Qv_TokenChild, "Pages", Qv_TokenStoreHandle, &c.pages,
          Qv_AddingPageLabelsTag, 1,
          Qv_TokenLabel, Qv_GetCatalogString(kTextGeneral),
          Qv_TokenLabel, Qv_GetCatalogString(kTextMemory),
          Qv_TokenLabel, "HDR",
          Qv_AddingPageLabelsTag, 0,
          // General
          Qv_TokenVGroup, Qv_SetGroupBorder, border, Qv_SpaceVFill,
            Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(kTextOptions),
                Qv_SetGroupBorder, border, Qv_SetGroupSpacing, 3,
              QV_PREFS_CHECKBOX(&c.tabMode, "Side tabs automatically select when mouse moves over them"),
              QV_PREFS_CHECKBOX(&c.iconRedraw, Qv_GetCatalogString(kTextRedrawThumbnailsWhilePainting)),
              QV_PREFS_CHECKBOX(&c.magnifyRedraw, Qv_GetCatalogString(kTextRedrawMagnifyWindowWhilePainting)),
              QV_PREFS_CHECKBOX(&c.areYouSure, Qv_GetCatalogString(kTextAskBeforeClosingOrRevertingImages)),
              QV_PREFS_CHECKBOX(&c.createBackups, Qv_GetCatalogString(kTextKeepABackupCopyWhenSaving)),
              QV_PREFS_CHECKBOX(&c.toolTips, Qv_GetCatalogString(kTextShowToolTips)),
              QV_PREFS_CHECKBOX(&c.samePath, Qv_GetCatalogString(kTextUseTheSameFolderForLoadingAndSaving)),
              QV_PREFS_CHECKBOX(&c.ownRequester, Qv_GetCatalogString(kTextUseVellichromesOwnFileRequester)),
              QV_PREFS_CHECKBOX(&c.roundZoom, Qv_GetCatalogString(kTextRoundZoomTo25Teps)),
            Qv_TokenEnd,
            Qv_SpaceVFill,
          Qv_TokenEnd,
          // Memory
          Qv_TokenVGroup, Qv_SetGroupBorder, border, Qv_SpaceVFill,
            Qv_TokenVGroup, Qv_SetGroupBorder, border, Qv_SetGroupSpacing, border,
              QV_PREFS_NUMBER_ROW(&c.undoSize, Qv_GetCatalogString(kTextUndoBudgetField)),
              QV_PREFS_NUMBER_ROW(&c.frameCache, "Maximum Frame Cache Size (in MB)"),
            Qv_TokenEnd,
            Qv_SpaceVFill,
          Qv_TokenEnd,
          // HDR
          Qv_TokenVGroup, Qv_SetGroupBorder, border, Qv_SetGroupSpacing, border,
            Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, "8 Bit Images", Qv_SetGroupBorder, border,
              QV_PREFS_CHECKBOX(&c.convert8, "Always Convert to 32 Bit Floating Point"),
              Qv_TokenLabel, "Assume 8 Bit Images Have a Gamma Factor of:",
              QV_PREFS_GAMMA_FIELD(&c.gamma8),
            Qv_TokenEnd,
            Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, "16 Bit Images", Qv_SetGroupBorder, border,
              Qv_TokenLabel, "16 Bit Images Are Automatically  Converted to 32 Bit Floating Point",
              Qv_TokenLabel, "Assume 16 Bit Images Have a Gamma Factor of:",
              QV_PREFS_GAMMA_FIELD(&c.gamma16),
            Qv_TokenEnd,
            Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, "32 Bit Images", Qv_SetGroupBorder, border,
              Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &c.lutChoice,
                Qv_TokenLabel, "Use Standard Display Gamma Factor", Qv_TokenLabel, "Use Custom Look Up Table",
                Qv_SetMutualExcludeActive, 0,
              Qv_TokenEnd,
              Qv_TokenVGroup, Qv_SetGroupType, Qv_GroupStacked, Qv_TokenStoreHandle, &c.lutPages,
                Qv_TokenVGroup,
                  Qv_TokenLabel, "Default Display Gamma Factor:",
                  QV_PREFS_GAMMA_FIELD(&c.displayGamma),
                Qv_TokenEnd,
                Qv_TokenVGroup,
                  Qv_TokenLabel, "Custom Look Up Table Path:",
                  Qv_TokenHGroup,
                    Qv_TokenStringEdit, Qv_TokenStoreHandle, &c.lutPath, Qv_TokenEnd,
                    Qv_TokenChild, "Button", Qv_SetUserData, kBrowse, Qv_SetObjectWeight, 0,
                        Qv_TokenStoreHandle, &c.browse,
                      Qv_TokenPicture, "Data/Images/ToolBar/Open",
                    Qv_TokenEnd,
                  Qv_TokenEnd,
                Qv_TokenEnd,
              Qv_TokenEnd,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_SpaceVGap, 8,
        Qv_TokenHGroup, Qv_SetObjectWeight, 0,
          Qv_TokenChild, "Button", Qv_SetUserData, kSave, Qv_TokenStoreHandle, &c.save,
            Qv_TokenLabel, Qv_GetCatalogString(kTextSaveButton), Qv_TokenEnd,
          Qv_SpaceHFill,
          Qv_TokenChild, "Button", Qv_SetUserData, kUse, Qv_TokenStoreHandle, &c.use,
            Qv_TokenLabel, Qv_GetCatalogString(kTextUse), Qv_TokenEnd,
          Qv_SpaceHFill,
          Qv_TokenChild, "Button", Qv_SetUserData, kCancel, Qv_SetShortcutKey, Qv_ShortcutEscape,
            Qv_TokenStoreHandle, &c.cancel,
            Qv_TokenLabel, Qv_GetCatalogString(kTextCancel), Qv_TokenEnd,
        Qv_TokenEnd,
        // Members read from the file: kept, never shown.
        Qv_TokenVGroup, Qv_TokenStoreHandle, &c.inner, Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

// A control missing here could stay 0 unnoticed, while Gamma, SetLUTKey and Browse use their
// handles without a test. A control added to Controls belongs in this list as well.
bool Complete(const Controls &c) {
  for (ULONG control : {c.tabMode, c.iconRedraw, c.magnifyRedraw, c.areYouSure, c.createBackups, c.toolTips,
                        c.samePath, c.ownRequester, c.roundZoom, c.undoSize, c.frameCache, c.convert8, c.gamma8,
                        c.gamma16, c.displayGamma, c.lutChoice, c.lutPages, c.lutPath, c.browse, c.save, c.use,
                        c.cancel, c.pages, c.inner})
    if (!control) return false;
  return true;
}

bool Prefs_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_PrefsObject *self = PrefsOf(obj);
  self->ScreenDepth = kScreenDepth;
  const Qv_GlobalData *gd = Global();
  // Taken from the globals so that applying before any key has set them writes back the values
  // already in force.
  self->SmartRefresh = LONG(gd->SmartRefresh);
  self->WindowXSpacing = LONG(gd->WindowXSpacing);
  self->WindowYSpacing = LONG(gd->WindowYSpacing);
  const ULONG content = BuildContent(self->c);
  // The content goes to the window itself through SuperHandle. Sent to the object's own handle,
  // Qv_AddTail would be passed on to the hidden inner group instead.
  if (!content || !Complete(self->c) || !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content)) {
    Qv_DisposeObject(content);
    // The handles named objects inside the content just disposed of, so they are cleared and not
    // left dangling.
    self->c = Controls{};
    return false;
  }
  // Hidden because this group only collects members added through Qv_AddTail, so that
  // Qv_StoreChildObjects can write them out again.
  Qv_DoMethod(self->c.inner, Qv_HideObject);
  // The first page is chosen before the window is laid out for the first time.
  Qv_DoMethod(self->c.pages, Qv_SetActivePage, 0);
  // The callbacks are given the handle and not the pointer, so that Pressed can find out whether
  // the object still exists.
  const IPTR prefs = obj->Handle;
  for (ULONG button : {self->c.save, self->c.use, self->c.cancel, self->c.browse})
    Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, Pressed, prefs);
  Qv_AddCallBackNotify(obj->SuperHandle, Qv_CloseWindow, Qv_EveryValue, Pressed, prefs);
  // Passes the chosen entry on as the page number: choosing the custom table, entry 1, shows page
  // 1 with the path field, and entry 0 shows the gamma field.
  Qv_AddNotify(self->c.lutChoice, Qv_SetMutualExcludeActive, Qv_EveryValue, self->c.lutPages, 2, Qv_SetActivePage,
               Qv_TriggerValue);
  // Done last, when all controls and links exist, so the window starts out showing the current
  // settings.
  FillGadgets(self);
  return true;
}

void Prefs_Release(Qv_Object *obj) {
  Qv_PrefsObject *self = PrefsOf(obj);
  // The apply step ends before the object it works on goes.
  Qv_DisposeObject(self->Thread);
  self->Thread = 0;
}

// ---- the keys ---------------------------------------------------------------

// A check box key: the control, and the global it also sets.
IPTR SetCheckKey(ULONG box, LONG value, ULONG *global) {
  // The global receives the state read back from the box and not the raw value, so it is 0 or 1: a
  // stored 5 is sent as 1 and read as 1. A null global changes the box alone.
  Check(box, value);
  if (global) *global = ULONG(Checked(box));
  return 0;
}

// With a root image the colour goes through that image's method, whose result is the answer;
// without one it is written into the base and 1 is answered. GlobalColour makes the same choice,
// so a set and a get meet the same place.
IPTR SetGlobalColour(IPTR colour) {
  Qv_ImageBaseData *base = Base();
  if (!base) return 0;
  if (base->RootImage) return Qv_DoImageMethod(base->RootImage, ::Qv_SetGlobalColourRGB, colour);
  Qv_SetGlobalColourWord(base, ULONG(colour));
  return 1;
}

IPTR GlobalColour() {
  Qv_ImageBaseData *base = Base();
  if (!base) return 0;
  if (base->RootImage) return Qv_DoImageMethod(base->RootImage, ::Qv_GetGlobalColourRGB);
  return Qv_ReadGlobalColour(base);
}

// A null name is refused with 0 before either route is tried. Otherwise it works like
// SetGlobalColour: the root image if there is one, else the default in the base.
IPTR SetMediaName(CONST_STRPTR name) {
  Qv_ImageBaseData *base = Base();
  if (!base || !name) return 0;
  if (base->RootImage) return Qv_DoImageMethod(base->RootImage, ::Qv_SetGlobalImageMediaName, name);
  Qv_SetDefaultMediaName(base, name);
  return 1;
}

// Keys that set a field of the image base (or the object system's record).
bool SetBaseKey(Qv_PrefsObject *self, ULONG id, IPTR word, IPTR *result) {
  // The dispatcher tries this first for every method, so the false at the end means only that the
  // id is not one of these and its own switch should go on.
  Qv_ImageBaseData *base = Base();
  const Controls &c = self->c;
  // The word is read both as a number and as a text pointer up front; which of the two is
  // meaningful depends on the id, so a case must use the one that fits its key.
  const LONG value = Qv_WordToLONG(word);
  const auto text = Qv_WordToPtr<const char>(word);
  *result = 0;
  switch (id) {
    // Without an image base the null pointer makes SetCheckKey change the box only; the value then
    // reaches the base when the controls are applied.
    case Qv_SetIconRedrawPrefs: SetCheckKey(c.iconRedraw, value, base ? &base->ThumbRedraw : nullptr); break;
    case Qv_SetAreYouSurePrefs: SetCheckKey(c.areYouSure, value, base ? &base->AskOnClose : nullptr); break;
    case Qv_SetCreateBackupsPrefs:
      SetCheckKey(c.createBackups, value, base ? &base->CreateBackups : nullptr);
      break;
    case Qv_SetFileRequesterTypePrefs:
      SetCheckKey(c.ownRequester, value, base ? &base->RequesterType : nullptr);
      break;
    case Qv_SetRoundZoomTo25PercentMode: SetCheckKey(c.roundZoom, value, base ? &base->RoundZoom : nullptr); break;
    case Qv_SetUseSameLoadSavePathPrefs:
      SetCheckKey(c.samePath, value, base ? &base->LoadSetsSave : nullptr);
      break;
    case Qv_SetConvert8BitTo32BitMode: SetCheckKey(c.convert8, value, base ? &base->Convert8To32 : nullptr); break;
    // This field and the tab mode belong to the object system's record, so they are set whether or
    // not there is an image base.
    case Qv_SetToolTipsPrefs: SetCheckKey(c.toolTips, value, &Global()->ToolTipsOn); break;
    case Qv_SetTabModePrefs: SetCheckKey(c.tabMode, value, &Global()->TabMode); break;
    case Qv_SetMagnifyRedrawPrefs:
      Check(c.magnifyRedraw, value);
      self->MagnifyRedraw = Checked(c.magnifyRedraw);
      break;
    // The two thumbnail modes have no control and no copy in the object; they are kept in the base
    // alone and are lost without one.
    case Qv_SetFileRequesterThumbnailSortModePrefs: if (base) base->ThumbSortMode = ULONG(value); break;
    case Qv_SetFileRequesterThumbnailDisplayModePrefs: if (base) base->ThumbDisplayMode = ULONG(value); break;
    case Qv_SetSavePath: Qv_SetBaseText(base, &Qv_ImageBaseData::SavePath, text); break;
    case Qv_SetLoadPath: Qv_SetLoadFolder(base, text); break;
    case Qv_SetDefaultFTPProfile: Qv_SetBaseText(base, &Qv_ImageBaseData::DefaultFTPProfile, text); break;
    case Qv_SetCaptionPath: Qv_SetBaseText(base, &Qv_ImageBaseData::CaptionPath, text); break;
    // The base keeps only the two lowest bits, while the colour management store gets the whole
    // word: 6 leaves 2 in the base and 6 in the store.
    case Qv_SetICMPrefs:
      if (base) base->ColourManagement = ULONG(value) & 3;
      qvcolour::SetStored(qvcolour::Field::Flags, ULONG(value), nullptr);
      break;
    case Qv_SetICMMonitorProfile: qvcolour::SetStored(qvcolour::Field::Monitor, 0, text); break;
    case Qv_SetICMPrinterProfile: qvcolour::SetStored(qvcolour::Field::Printer, 0, text); break;
    case Qv_SetICMTargetProfile: qvcolour::SetStored(qvcolour::Field::Target, 0, text); break;
    default: return false;
  }
  return true;
}

IPTR SetGammaKey(Qv_PrefsObject *self, ULONG id, IPTR word) {
  Qv_ImageBaseData *base = Base();
  const float wanted = Qv_ULONGToFloat(word);
  const Controls &c = self->c;
  // Whatever is not the 8 or 16 bit key is taken as the display gamma, so only the three gamma
  // setters may be sent here.
  const ULONG field = id == Qv_SetDefault8BitGamma ? c.gamma8 : id == Qv_SetDefault16BitGamma ? c.gamma16 : c.displayGamma;
  // The globals below take this answer, not the number asked for, so a key holding 50 sets both
  // the field and the global to 10.
  const float shown = SetGamma(field, wanted);
  if (!base) return 0;
  if (id == Qv_SetDefault8BitGamma) base->DisplayGamma[0] = shown;
  else if (id == Qv_SetDefault16BitGamma) base->DisplayGamma[1] = base->Gamma16 = shown;
  else base->DisplayGamma[2] = shown;
  Qv__InvalidateDisplayLUT();
  return 0;
}

IPTR SetLUTKey(Qv_PrefsObject *self, ULONG id, IPTR word) {
  Qv_ImageBaseData *base = Base();
  if (!base) return 0;
  if (id == Qv_SetCustomDisplayGammaFileMode) {
    // Any nonzero word counts as custom mode, and the resulting 0 or 1 serves directly as entry
    // and page number below.
    base->CustomLUT = word ? 1 : 0;
    Qv_DoMethod(self->c.lutChoice, Qv_SetMutualExcludeActive, base->CustomLUT);
    Qv_DoMethod(self->c.lutPages, Qv_SetActivePage, base->CustomLUT);
    return 0;
  }
  Qv_SetBaseText(base, &Qv_ImageBaseData::CustomLUTPath, Qv_WordToPtr<const char>(word));
  // Read back from the base so that the field and the load both use the text as stored.
  const std::string path = Qv_GetBaseText(base, &Qv_ImageBaseData::CustomLUTPath);
  Qv_DoMethod(self->c.lutPath, Qv_SetStringEditText, path.c_str());
  // While the standard gamma is in use the path is only remembered; ApplyGadgets loads the file
  // once the custom table is chosen and applied.
  if (base->CustomLUT) LoadLUT(path.c_str());
  return 0;
}

// Keys whose change refills every control.
IPTR SetRefillingKey(Qv_PrefsObject *self, ULONG id, IPTR word) {
  // The new value must be stored before FillGadgets runs, since the refill reads everything from
  // the globals and the object. The refill also replaces edits in the other controls that have not
  // been applied yet.
  Qv_ImageBaseData *base = Base();
  const LONG value = Qv_WordToLONG(word);
  switch (id) {
    case Qv_SetMaxUndoRedoSize: if (base) base->UndoBudget = ULONG(std::max<LONG>(value, 0)); break;
    case Qv_SetRedrawMode:
      // Both copies are set: FillGadgets copies the base's mode into the object, and without a
      // base the object's copy is the only one.
      self->RedrawMode = ULONG(value);
      if (base) base->RedrawMode = ULONG(value);
      break;
    case Qv_SetFrameCacheSize:
      // Kept in the object too, because FrameCacheMB falls back on it when there is no cache.
      self->FrameCacheMB = ULONG(std::max<LONG>(value, 0));
      if (base) Qv__SetFrameCacheLimit(base->FrameCache, self->FrameCacheMB);
      break;
    case keys::Qv_PrefsSetScreenModeID: self->ScreenModeID = ULONG(word); break;
    default: break;
  }
  FillGadgets(self);
  return 0;
}

// The member pointer picks which path of the base is read; without an image base the answer is
// null.
CONST_STRPTR BaseText(Qv_BasePathField field) {
  Qv_ImageBaseData *base = Base();
  return base ? Qv_BaseTextOfThread(base, field) : nullptr;
}

}  // namespace

static IPTR Qv_DoVellichromePrefsClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_PrefsObject *self = PrefsOf(obj);
  // Stands in for a missing argument list, so args[0] can be read for every method: a setter
  // called without arguments sees 0 or a null text.
  static IPTR zeros[2] = {};
  if (!args) args = zeros;
  const Controls &c = self->c;
  const Qv_ImageBaseData *base = Base();
  IPTR result = 0;
  // Must come before the switch, which has no cases for the setters handled there; they would
  // otherwise fall through to the window.
  if (SetBaseKey(self, id, args[0], &result)) return result;
  switch (id) {
    // Only remembered here, and its getter answers the same field; the global follows at the next
    // apply.
    case Qv_SetSmartRefreshPrefs: self->SmartRefresh = Qv_WordToLONG(args[0]); return 0;
    case Qv_GetSmartRefreshPrefs: return qv::ToWord(self->SmartRefresh);
    case Qv_SetWindowXSpacingPrefs: self->WindowXSpacing = Qv_WordToLONG(args[0]); return 0;
    case Qv_GetWindowXSpacingPrefs: return qv::ToWord(self->WindowXSpacing);
    case Qv_SetWindowYSpacingPrefs: self->WindowYSpacing = Qv_WordToLONG(args[0]); return 0;
    case Qv_GetWindowYSpacingPrefs: return qv::ToWord(self->WindowYSpacing);
    // The check box getters answer what the window shows, including edits not applied yet, whereas
    // the paths, gammas and custom table settings further down are answered from the base.
    case Qv_GetIconRedrawPrefs: return qv::ToWord(Checked(c.iconRedraw));
    case Qv_GetMagnifyRedrawPrefs: return qv::ToWord(Checked(c.magnifyRedraw));
    case Qv_GetAreYouSurePrefs: return qv::ToWord(Checked(c.areYouSure));
    case Qv_GetCreateBackupsPrefs: return qv::ToWord(Checked(c.createBackups));
    case Qv_GetToolTipsPrefs: return qv::ToWord(Checked(c.toolTips));
    case Qv_GetFileRequesterTypePrefs: return qv::ToWord(Checked(c.ownRequester));
    case Qv_GetTabModePrefs: return qv::ToWord(Checked(c.tabMode));
    case Qv_GetRoundZoomTo25PercentMode: return qv::ToWord(Checked(c.roundZoom));
    case Qv_GetUseSameLoadSavePathPrefs: return qv::ToWord(Checked(c.samePath));
    case Qv_GetConvert8BitTo32BitMode: return qv::ToWord(Checked(c.convert8));
    case Qv_GetFileRequesterThumbnailSortModePrefs: return base ? base->ThumbSortMode : 0;
    case Qv_GetFileRequesterThumbnailDisplayModePrefs: return base ? base->ThumbDisplayMode : 0;
    case keys::Qv_PrefsSetGlobalColourRGB: return SetGlobalColour(args[0]);
    case keys::Qv_PrefsGetGlobalColourRGB: return GlobalColour();
    case keys::Qv_PrefsSetGlobalImageMediaName: return SetMediaName(Qv_WordToPtr<const char>(args[0]));
    // Base() is called again because the local pointer is const and does not fit this call.
    case keys::Qv_PrefsGetGlobalImageMediaName: return reinterpret_cast<IPTR>(base ? Qv_DefaultMediaNameOfThread(Base()) : nullptr);
    case Qv_SetMaxUndoRedoSize:
    case Qv_SetRedrawMode:
    case Qv_SetFrameCacheSize:
    case keys::Qv_PrefsSetScreenModeID: return SetRefillingKey(self, id, args[0]);
    case Qv_GetMaxUndoRedoSize: return qv::ToWord(Number(c.undoSize));
    case Qv_GetRedrawMode: return self->RedrawMode;
    case keys::Qv_PrefsGetScreenModeID: return self->ScreenModeID;
    case Qv_GetFrameCacheSize: return FrameCacheMB(self);
    case Qv_GetSavePath: return reinterpret_cast<IPTR>(BaseText(&Qv_ImageBaseData::SavePath));
    case Qv_GetLoadPath: return reinterpret_cast<IPTR>(BaseText(&Qv_ImageBaseData::LoadPath));
    case Qv_GetDefaultFTPProfile: return reinterpret_cast<IPTR>(BaseText(&Qv_ImageBaseData::DefaultFTPProfile));
    case Qv_GetCaptionPath: return reinterpret_cast<IPTR>(BaseText(&Qv_ImageBaseData::CaptionPath));
    case Qv_GetCustomDisplayGammaFile: return reinterpret_cast<IPTR>(BaseText(&Qv_ImageBaseData::CustomLUTPath));
    case Qv_SetDefault8BitGamma:
    case Qv_SetDefault16BitGamma:
    case Qv_SetDefaultDisplayGamma: return SetGammaKey(self, id, args[0]);
    // Answered from the base and not from the edit field, so an edited gamma is stored correctly
    // only after the apply step; this is why ApplyAndStore applies before it saves.
    case Qv_GetDefault8BitGamma: return Qv_FloatToULONG(base ? base->DisplayGamma[0] : kGammaStart);
    case Qv_GetDefault16BitGamma: return Qv_FloatToULONG(base ? base->Gamma16 : kGammaStart);
    case Qv_GetDefaultDisplayGamma: return Qv_FloatToULONG(base ? base->DisplayGamma[2] : kGammaStart);
    case Qv_SetCustomDisplayGammaFileMode:
    case Qv_SetCustomDisplayGammaFile: return SetLUTKey(self, id, args[0]);
    case Qv_GetCustomDisplayGammaFileMode: return base ? base->CustomLUT : 0;
    case Qv_GetICMPrefs: return base ? base->ColourManagement : 0;
    case Qv_GetICMMonitorProfile: return reinterpret_cast<IPTR>(qvcolour::StoredPath(qvcolour::Field::Monitor));
    case Qv_GetICMPrinterProfile: return reinterpret_cast<IPTR>(qvcolour::StoredPath(qvcolour::Field::Printer));
    case Qv_GetICMTargetProfile: return reinterpret_cast<IPTR>(qvcolour::StoredPath(qvcolour::Field::Target));
    case Qv_ApplyPrefs: ApplyPrefs(self); return 0;
    case Qv_SavePrefs: return SavePrefs(self);
    case Qv_RefreshPrefsGadgets: FillGadgets(self); return 0;
    // Members added from outside, such as those read from the file, go into the hidden group and
    // not into the visible window.
    case Qv_AddTail: return Qv_DoMethodA(c.inner, Qv_AddTail, args);
    // Only the inner group's members are passed on for storing, which leaves the window's own
    // controls out; their values are covered by the keys.
    case Qv_StoreChildObjects:
      Qv_DoMethodA(c.inner, Qv_StoreChildObjects, args);
      return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

// Ties the parts together: MakeWindow supplies the superclass object, Prefs_Setup relies on it
// being there when it adds the content, and Prefs_Release ends the thread. Methods not handled by
// the dispatcher go to that window.
constexpr qv::ClassInfo kPrefsInfo{.Name = "VellichromePrefs",
                                   .Super = "Window",
                                   .ClassID = Qv_VellichromePrefsClassID,
                                   .InstanceSize = sizeof(Qv_PrefsObject),
                                   .Do = Qv_DoVellichromePrefsClassMethod,
                                   .Methods = keys::Qv_VellichromePrefsMethods,
                                   .Setup = Prefs_Setup,
                                   .Release = Prefs_Release,
                                   .MakeSuper = MakeWindow};
using PrefsClass = qv::ClassOf<kPrefsInfo>;

}  // namespace

void Qv__WaitForPrefsApply(ULONG prefs) {
  Qv_Object *obj = Qv_LockObjectInstance(prefs);
  if (!obj) return;
  // The type is checked before the cast, since any handle may be passed in; another kind of object
  // gives 0 and there is nothing to wait for.
  const ULONG thread = PrefsClass::IsInstance(obj) ? PrefsOf(obj)->Thread : 0;
  Qv_UnlockObjectInstance(obj);
  // The wait happens after the object is unlocked, using the copied handle, because the apply step
  // locks the same object. A thread of 0 means that no step was ever started on one.
  if (thread) Qv_DoMethod(thread, Qv_CloseObject);
}

ULONG Qv_InitVellichromePrefsClass(Qv_GlobalData *gd) { return PrefsClass::Init(gd); }
void Qv_CleanupVellichromePrefsClass() { PrefsClass::Cleanup(); }
