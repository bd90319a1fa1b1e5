// The about box, the snap-to-grid and the start-up requesters (see
// SmallRequesters.h).
#include "shell/SmallRequesters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/Requester.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "shell/FileOpener.h"
#include "shell/measurefields.h"

namespace {

// Builds three modal boxes as trees of toolkit objects, shows each with Qv_ShowRequester and sees
// the tree disposed afterwards. The about box holds labels alone. The snap grid box copies the
// grid from the image base into measurement fields and, on Ok, writes it back in whole pixels. The
// start-up box has four buttons whose callback queues a command and closes the window, with a
// local state object carrying the choice back to the waiting caller.
constexpr char kWebSiteLine[] = "Find news, help and updates on the Vellichrome web site.";
// The resolution the pixel fields and the resolution field start with: at 72 dpi, 36 pixels show
// as half an inch. It is a fixed start value, neither read from the image base nor stored there.
constexpr float kGridDPI = 72.0f;

ULONG ScreenObject() { return Qv_ImageBase ? Qv_ImageBase->Screen : 0; }

// The method answers with the bits of a float in an integer word, so the result goes through
// Qv_ULONGToFloat; a plain cast would give a wrong number.
float ValueOf(ULONG edit) { return Qv_ULONGToFloat(Qv_DoMethod(edit, Qv_GetMeasurementValue)); }

// The start-up requester's buttons: each queues its command and closes the
// requester's window.
struct StartupState {
  // 0 means no command was queued; the choices start at 1, so none of them is mistaken for it.
  ULONG chosen = 0;
};

// Runs while Qv_ShowStartupReq waits in its modal requester, so `state` can point at a local
// variable of that function.
void StartupPressed(IPTR state, ULONG source, ULONG, IPTR *) {
  const ULONG choice = ULONG(Qv_DoMethod(source, Qv_GetUserData));
  // A command that could not be queued leaves the requester open and `chosen` at 0, so another
  // button can still be pressed.
  if (!Qv__QueueStartupChoice(choice)) return;
  reinterpret_cast<StartupState *>(state)->chosen = choice;
  const ULONG window = Qv_SearchHierachyForClassId(source, Qv_WindowClassID);
  if (window) Qv_DoMethod(window, Qv_RequestCloseWindow);
}

}  // namespace

void Qv__AboutVellichrome() {
  char release[64];
  const Qv_ImageBaseData *base = Qv_ImageBase;
  std::snprintf(release, sizeof release, "Release %ld", long(base ? base->Release : 0));
  const ULONG group = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenLabel, "",
        Qv_TokenLabel, Qv_GetCatalogString(kTextVellichrome),
        Qv_TokenLabel, release,
        Qv_TokenLabel, Qv_GetCatalogString(kTextProgramDescription),
        Qv_TokenLabel, Qv_GetCatalogString(kTextCopyrightCOstrelAllRightsReserved),
        Qv_TokenLabel, Qv_GetCatalogString(kTextMadeWithCareOnLinux),
        Qv_TokenLabel, "",
        Qv_TokenLabel, Qv_GetCatalogString(kTextThankYouForChoosingVellichrome),
        Qv_TokenLabel, "",
        Qv_TokenLabel, Qv_GetCatalogString(kTextReportProblems),
        Qv_TokenLabel, "",
        Qv_TokenLabel, kWebSiteLine,
        Qv_TokenLabel, "",
      Qv_TokenEnd, 0);
  if (!group) return;
  // No dispose flag is passed, so the group outlives the call and is disposed here.
  Qv_ShowRequester(Qv_GetCatalogString(kTextAboutVellichrome), group, Qv_RequesterOkOnly, ScreenObject(), 0, QvTAG_Done);
  Qv_DisposeObject(group);
}

ULONG Qv__BuildSnapGridReq(Qv_SnapGridRequester *r) {
  *r = Qv_SnapGridRequester{};
  const Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return 0;
  // Both columns take their gaps from this value, so labels and fields shift together: with a
  // DialogBorder of 6 the label gaps are 10 and the field spacing is 6.
  const ULONG spacing = Qv_GetGlobalData()->DialogBorder;
  const ULONG dpiBits = Qv_FloatToULONG(kGridDPI);
  r->root = Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetGroupAlignment, 4, Qv_SetGroupSpacing, 4,
        Qv_TokenVGroup, Qv_SetObjectWeight, 0,
          Qv_SpaceVGap, 2,
          Qv_TokenLabel, Qv_GetCatalogString(kTextWidth), Qv_SpaceVGap, spacing + 4,
          Qv_TokenLabel, Qv_GetCatalogString(kTextHeight), Qv_SpaceVGap, spacing + 4,
          Qv_TokenLabel, Qv_GetCatalogString(kTextXOrigin), Qv_SpaceVGap, spacing + 4,
          Qv_TokenLabel, Qv_GetCatalogString(kTextYOrigin), Qv_SpaceVGap, spacing + 4,
          Qv_TokenLabel, Qv_GetCatalogString(kTextResolution), Qv_SpaceVGap, spacing + 4,
          Qv_TokenLabel, Qv_GetCatalogString(kTextUnits),
          Qv_SpaceVGap, 2,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupSpacing, spacing,
          QV_PIXEL_FIELD(&r->width_edit, base->GridWidth, dpiBits),
          QV_PIXEL_FIELD(&r->height_edit, base->GridHeight, dpiBits),
          QV_PIXEL_FIELD(&r->x_edit, base->GridOffsetX, dpiBits),
          QV_PIXEL_FIELD(&r->y_edit, base->GridOffsetY, dpiBits),
          QV_RESOLUTION_FIELD(&r->resolution_edit, dpiBits),
          Qv_TokenChild, "MeasurementUnitsPrefs", Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // One missing field fails the whole build, since reading or linking it later would use a 0
  // handle. The struct is cleared again so that no handle of the disposed tree stays in it.
  if (!r->root || !r->width_edit || !r->height_edit || !r->x_edit || !r->y_edit || !r->resolution_edit) {
    Qv_DisposeObject(r->root);
    *r = Qv_SnapGridRequester{};
    return 0;
  }
  // The resolution only sets the conversion of the unit shown.
  for (ULONG edit : {r->width_edit, r->height_edit, r->x_edit, r->y_edit})
    Qv_AddNotify(r->resolution_edit, Qv_SetMeasurementValue, Qv_EveryValue, edit, 2, Qv_SetMeasurementDPI,
                 Qv_TriggerValue);
  return 1;
}

void Qv__ReadSnapGridReq(const Qv_SnapGridRequester *r) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base || !r->root) return;
  // Truncates toward zero (12.9 gives 12, -3.7 gives -3) and clamps to the LONG range before the
  // casts below, because converting a double outside the target's range is undefined.
  const auto pixels = [](ULONG edit) { return std::clamp(std::trunc(double(ValueOf(edit))), -2147483648.0, 2147483647.0); };
  // A size of 0.6 truncates to 0 and a negative one stays below 1; both are stored as 1, so the
  // unsigned grid size is never 0 or a wrapped negative.
  base->GridWidth = ULONG(std::max(pixels(r->width_edit), 1.0));
  base->GridHeight = ULONG(std::max(pixels(r->height_edit), 1.0));
  base->GridOffsetX = LONG(pixels(r->x_edit));
  base->GridOffsetY = LONG(pixels(r->y_edit));
}

ULONG Qv_ShowSnapToGridReq() {
  Qv_SnapGridRequester r;
  if (!Qv__BuildSnapGridReq(&r)) return 0;
  const ULONG ok = Qv_ShowRequester(Qv_GetCatalogString(kTextSnapToGrid), r.root, 0, ScreenObject(),
                                    Qv_RequesterDisposeOnCancel, QvTAG_Done);
  // On cancel the requester has already disposed the tree, so the handles in `r` must not be used
  // again. After Ok the tree is still there to be read, and this function disposes it.
  if (!ok) return 0;
  Qv__ReadSnapGridReq(&r);
  Qv_DisposeObject(r.root);
  return 1;
}

ULONG Qv__QueueStartupChoice(ULONG choice) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  // May be null; the two choices that are sent to the root image test it and answer 0.
  Qv_Image *root = base ? base->RootImage : nullptr;
  switch (choice) {
    case Qv_StartupNewImage: return Qv_QueueNewImage();
    case Qv_StartupOpenImage: return root && Qv_DoAsyncImageMethod(root, Qv_OpenImage, 0) ? 1 : 0;
    case Qv_StartupBrowse: return root && Qv_DoAsyncImageMethod(root, Qv_OpenImageBrowse, 0) ? 1 : 0;
    case Qv_StartupScreenGrab: return Qv_QueueScreenGrab();
    default: return 0;
  }
}

ULONG Qv_ShowStartupReq() {
  StartupState state;
  ULONG buttons[4] = {};
  const ULONG group = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupBorder, 5, Qv_SetGroupSpacing, 5,
        Qv_TokenChild, "Button", Qv_SetUserData, Qv_StartupNewImage, Qv_TokenStoreHandle, &buttons[0],
          Qv_TokenLabel, "Create a New Image", Qv_TokenEnd,
        Qv_TokenChild, "Button", Qv_SetUserData, Qv_StartupOpenImage, Qv_TokenStoreHandle, &buttons[1],
          Qv_TokenLabel, "Open an Existing Image", Qv_TokenEnd,
        Qv_TokenChild, "Button", Qv_SetUserData, Qv_StartupBrowse, Qv_TokenStoreHandle, &buttons[2],
          Qv_TokenLabel, "Browse for Images", Qv_TokenEnd,
        Qv_TokenChild, "Button", Qv_SetUserData, Qv_StartupScreenGrab, Qv_TokenStoreHandle, &buttons[3],
          Qv_TokenLabel, "Capture a Screen Grab", Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!group) return 0;
  // A button without a handle is skipped and the others still work.
  for (ULONG button : buttons)
    if (button) Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, StartupPressed, reinterpret_cast<IPTR>(&state));
  const ULONG ok = Qv_ShowRequester(Qv_GetCatalogString(kTextWelcomeToVellichrome), group, Qv_RequesterOkOnly, ScreenObject(),
                                    0, QvTAG_Done);
  // The buttons' notifications point at the state: they go with the group.
  Qv_DisposeObject(group);
  // A window closed by a button may not report Ok, so a queued choice counts as success by itself.
  return ok || state.chosen ? 1 : 0;
}
