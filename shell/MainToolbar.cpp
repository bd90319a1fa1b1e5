// The main window's toolbar (see MainToolbar.h).
#include "shell/MainToolbar.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "Qv/App.h"
#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Root.h"
#include "Qv/Screen.h"
#include "Qv/Space.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/exec/types.h"
#include "Vls/PlugIns/ImageControlPlugin.h"
#include "Vls/PlugIns/PaintModeSelectorPlugin.h"
#include "shell/FileOpener.h"
#include "shell/MenuFunc.h"
#include "shell/WorkArea.h"
#include "shell/imagebase.h"
#include "shell/mainmenu.h"

namespace {

// Serves as the App's name, the main window's title and the title given last to the screen, so a
// change here shows in all three.
constexpr const char *kProgramName = "Vellichrome";

// The toolbar's tools and tool-like panels in their order; a name whose
// class is not registered is left out.
constexpr const char *kToolNames[] = {
    "DrawTool",   "LineTool",     "CurveTool",        "RectangleTool", "EllipseTool", "PolygonTool",
    "TextTool",   "FillTool",     "TransformTool",    "MagnifyTool",   "MagnifyPlugin", "ColourPickerTool",
    "SymmetryTool", "CloneTool",  "CropTool",         "PositionTool",  "ButtonTool",
};

// The panels after the layer buttons, each after a separator.
constexpr const char *kPanelNames[] = {"PaintModeSelectorPlugin", "UndoRedoPlugin"};

constexpr LONG kButtonFrame = 19;
constexpr LONG kToolbarFrame = 20;
constexpr LONG kFillerFrame = 6;  // no line, the background filled

// Adds three spaces in a row, 2 + 4 + 2 = 8 wide, of which only the middle one is marked as a
// separator. The toolbar's groups have a spacing of 0, so the outer two are what keeps the
// neighbours off the groove.
ULONG AddSeparator(ULONG group) {
  Qv_AddObject(group, "Space", Qv_SetObjectWidth, 2);
  const ULONG groove = Qv_AddObject(group, "Space", Qv_SetObjectWidth, 4, Qv_SetSpaceSeparator, 1);
  Qv_AddObject(group, "Space", Qv_SetObjectWidth, 2);
  return groove;
}

// The button is built on its own and joins the group's tail only when it was made. A failure
// returns 0 and leaves the group as it was; Qv_WireMainToolbar later skips a button whose handle
// is 0.
ULONG AddPictureButton(ULONG group, const Qv_CatalogText &tip, const char *picture, bool toggle = false) {
  const ULONG button = Qv_CreateObjects(0,
      Qv_TokenChild, "Button", Qv_SetGroupFrame, kButtonFrame, Qv_SetToolTip, Qv_GetCatalogString(tip),
          Qv_SetButtonToggle, toggle ? 1 : 0,
        Qv_TokenPicture, picture,
      Qv_TokenEnd, 0);
  if (button) Qv_DoMethod(group, Qv_AddTail, button);
  return button;
}

// Makes an object from its class name alone. When that gives 0, nothing is added and the caller
// gets the 0.
ULONG AddByName(ULONG group, const char *name) {
  const ULONG object = Qv_CreateObject(name, QvTAG_Done);
  if (object) Qv_DoMethod(group, Qv_AddTail, object);
  return object;
}

// Needs the group handles in *bar, bar->layers included. Objects are added at the tail of their
// group, so the order of the calls here is the order on screen.
void FillToolbar(Qv_MainToolbar *bar) {
  bar->newButton = AddPictureButton(bar->fileGroup, kTextCreateANewImage, "Data/Images/ToolBar/New");
  bar->openButton = AddPictureButton(bar->fileGroup, kTextOpenAnImage, "Data/Images/ToolBar/Open");
  bar->saveButton = AddPictureButton(bar->fileGroup, kTextSaveTheActiveImage, "Data/Images/ToolBar/Save");
  AddSeparator(bar->fileGroup);
  for (const char *name : kToolNames) {
    const ULONG tool = AddByName(bar->tools, name);
    // Compares pointers, not text, which holds because the loop walks this same array. Whatever
    // stands first in kToolNames starts selected; if it cannot be made, no other tool is selected
    // in its place.
    if (tool && name == kToolNames[0]) Qv_DoMethod(tool, Qv_SelectObject, 0);
  }
  AddSeparator(bar->tools);
  const ULONG layerGroup = bar->layers;
  bar->fillLayer = AddPictureButton(layerGroup, kTextFillTheCurrentLayer, "Data/Images/ToolBar/FillLayer");
  bar->clearLayer = AddPictureButton(layerGroup, kTextClearTheCurrentLayer, "Data/Images/ToolBar/ClearLayer");
  AddSeparator(layerGroup);
  bar->fix = AddPictureButton(layerGroup, kTextFixTheCurrentLayerIntoTheImage, "Data/Images/ToolBar/Fix");
  if (bar->fix) Qv_DoMethod(bar->fix, Qv_SetObjectWeight, 0);
  bar->autoRedo = AddPictureButton(layerGroup, kTextRedoAutomaticallyAfterAnUndo, "Data/Images/ToolBar/AutoRedo", true);
  // Read atomically because the dispatcher's toggle exchanges the same flag atomically.
  const bool autoRedo = Qv_ImageBase && std::atomic_ref<ULONG>(Qv_ImageBase->AutoRedo).load();
  // The button must start in step with the flag. With the flag on and the button up, the first
  // press would report a selection, Qv__ToolbarEvent would find the two equal, and nothing would
  // toggle.
  if (bar->autoRedo && autoRedo) Qv_DoMethod(bar->autoRedo, Qv_SelectObject, 0);
  for (const char *name : kPanelNames) {
    AddSeparator(bar->panels);
    const ULONG panel = AddByName(bar->panels, name);
    // Stays 0 when the selector could not be made; Qv_FitToolbarToScreen then leaves the mode
    // label alone.
    if (name == kPanelNames[0]) bar->modeSelector = panel;
  }
}

}  // namespace

// The array has no end mark, so `count` (which may be null) is the way to learn its length, 17
// now. Names whose class is not registered are counted too.
const char *const *Qv_ToolbarToolNames(ULONG *count) {
  if (count) *count = ULONG(std::size(kToolNames));
  return kToolNames;
}

// Clears *bar first, so that a handle the tree never stores reads 0, then builds the empty frame
// in one call and fills its groups afterwards.
ULONG Qv_CreateMainToolbar(Qv_MainToolbar *bar) {
  *bar = Qv_MainToolbar{};
  ULONG layerGroup = 0;
  // Each child or group opened here is closed by its own Qv_TokenEnd, and the last 0 ends the
  // list. The layer group lies inside the panels group as its first member, so panels added later
  // at the tail come to its right.
  const ULONG app = Qv_CreateObjects(0,
      Qv_TokenChild, "App", Qv_SetAppName, kProgramName, Qv_SetAppTitle, "Vellichrome 0.1",
          Qv_SetAppInfo, Qv_GetCatalogString(kTextProgramDescription), Qv_TokenStoreHandle, &bar->app,
        Qv_TokenChild, "Screen", Qv_SetScreenTitle, Qv_GetCatalogString(kTextVellichromeScreen),
            Qv_SetScreenTitle, kProgramName, Qv_SetScreenPubName, "VELLICHROME", Qv_TokenStoreHandle, &bar->screen,
          Qv_TokenChild, "Window", Qv_SetWindowTitle, kProgramName, Qv_SetWindowType, Qv_WindowMain,
              Qv_SetGroupSpacing, 0, Qv_SetWindowX, 0, Qv_SetWindowY, 0, Qv_SetWindowDefaultH, 1,
              Qv_TokenStoreHandle, &bar->window,
            Qv_TokenVGroup, Qv_SetGroupSpacing, 0, Qv_TokenStoreHandle, &bar->rows,
              Qv_TokenHGroup, Qv_SetGroupFrame, kToolbarFrame, Qv_SetGroupSameHeight, 1, Qv_SetGroupSpacing, 0,
                Qv_TokenHGroup, Qv_SetGroupSameHeight, 1, Qv_SetGroupSpacing, 0,
                  Qv_TokenHGroup, Qv_SetGroupSpacing, 0, Qv_TokenStoreHandle, &bar->fileGroup, Qv_TokenEnd,
                  Qv_TokenHGroup, Qv_SetGroupSameHeight, 1, Qv_SetGroupSpacing, 0,
                      Qv_TokenStoreHandle, &bar->tools, Qv_TokenEnd,
                  Qv_TokenHGroup, Qv_SetGroupSameHeight, 1, Qv_SetGroupSpacing, 0, Qv_SetObjectWeight, 0,
                      Qv_TokenStoreHandle, &bar->panels,
                    Qv_TokenHGroup, Qv_SetGroupSameHeight, 1, Qv_SetGroupSpacing, 0,
                        Qv_TokenStoreHandle, &layerGroup, Qv_TokenEnd,
                  Qv_TokenEnd,
                Qv_TokenEnd,
                Qv_TokenHGroup, Qv_SetGroupSpacing, 0, Qv_SetGroupFrame, kFillerFrame, Qv_TokenStoreHandle, &bar->filler,
                  Qv_SpaceHGap, 2,
                  Qv_TokenChild, Qv_WorkAreaClassName, Qv_TokenStoreHandle, &bar->workArea, Qv_TokenEnd,
                Qv_TokenEnd,
              Qv_TokenEnd,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // The App can exist without its window. The tree is then disposed of and *bar cleared, so that
  // the caller keeps no handles to objects that are gone.
  if (!app || !bar->window) {
    if (app) Qv_DisposeObject(app);
    *bar = Qv_MainToolbar{};
    return 0;
  }
  // Must come before FillToolbar, which puts the layer buttons into bar->layers.
  bar->layers = layerGroup;
  FillToolbar(bar);
  return 1;
}

void Qv_WireMainToolbar(const Qv_MainToolbar &bar) {
  for (const Qv_ToolbarCommand &c : Qv_ToolbarCommands) {
    // The table holds pointers to members: the MENU_SAVE row, for instance, reads bar.saveButton.
    const ULONG button = bar.*c.button;
    if (!button) continue;
    if (c.command == MENU_AUTO_REDO) {
      // Selecting and deselecting are separate attributes. Both are needed, as the handler
      // compares the one that fired with the flag.
      for (ULONG attribute : {Qv_SelectObject, Qv_DeselectObject})
        Qv_AddCallBackNotify(button, attribute, Qv_EveryValue, Qv__ToolbarEvent, c.command);
    } else {
      Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, Qv__ToolbarEvent, c.command);
    }
  }
  // The close request asks whether to quit, on the root image's thread, so
  // that the window's thread goes on drawing while the question is open.
  if (Qv_ImageBase && Qv_ImageBase->RootImage)
    Qv_AddCallBackNotify(bar.window, Qv_CloseWindow, Qv_EveryValue,
                         [](IPTR, ULONG, ULONG, IPTR *) {
                           // Tested again because this runs at the time of the close request, not
                           // when the callback is added.
                           if (Qv_ImageBase && Qv_ImageBase->RootImage)
                             Qv_DoAsyncImageMethod(Qv_ImageBase->RootImage, Qv_QuitProgram);
                         },
                         0);
}

// The panel menus of the image control panel are the menu bar's own tables.
static ULONG FillImageControlMenu(ULONG popup, Qv_ImageControlMenu menu) {
  // The cast relies on both enums giving the same menu the same value; renumber one and the other
  // must follow.
  return Qv_BuildPanelMenu(popup, static_cast<Qv_MenuTarget>(menu));
}

ULONG Qv_AddMainMenus(const Qv_MainToolbar &bar) {
  Qv_SetImageControlMenuFiller(FillImageControlMenu);
  const ULONG menus = Qv__BuildMainMenus(bar.screen);
  if (!menus) return 0;
  // If the menus cannot join the window's rows, nothing in the tree holds them, so they are
  // disposed of here.
  if (!Qv_DoMethod(bar.rows, Qv_AddHead, menus)) {
    Qv_DisposeObject(menus);
    Qv__ForgetMainMenus();
    return 0;
  }
  for (const Qv_ToolbarCommand &c : Qv_ToolbarCommands) Qv_AddCommandControl(c.command, bar.*c.button);
  return menus;
}

// Meant for one call per toolbar: from 821 each call adds another space, and hidden file buttons
// are not shown again. For example, 1024 gives a filler and an extra label width of 224 each, 810
// gives the label 10 and no filler, and 640 hides the file buttons and leaves the label at its
// narrowest.
LONG Qv_FitToolbarToScreen(const Qv_MainToolbar &bar, LONG width) {
  if (width < Qv_ToolbarFullWidth) Qv_DoMethod(bar.fileGroup, Qv_HideObjectNested, 0);
  Qv_DoMethod(bar.window, Qv_SetWindowDefaultW, width);
  // The mode label takes what the screen has beyond the toolbar's full
  // width, up to what the longest mode name needs.
  if (bar.modeSelector)
    Qv__SetModeLabelWidth(bar.modeSelector, Qv_ModeLabelNarrowest + std::max<LONG>(width - Qv_ToolbarFullWidth, 0));
  LONG filler = 0;
  if (width >= Qv_ToolbarFillerFrom) {
    filler = width - Qv_ToolbarFullWidth;
    // Before the work area, which stays the stretching right end. The
    // space's width is free, so that it gives way when a panel of the
    // toolbar grows (the mode label showing a long name) instead of
    // pushing the toolbar past the screen's edge.
    const ULONG space = Qv_CreateObject("Space", Qv_SetObjectHeight, 1);
    // The first item is the gap of 2 from the token list, so the order becomes gap, space, work
    // area.
    if (space) Qv_DoMethod(bar.filler, Qv_InsertMember, space, Qv_DoMethod(bar.filler, Qv_GetFirstItem));
  }
  Qv_DoMethod(bar.window, Qv_SetWindowGeometry, Qv_SetWindowY, 0, 0);
  return filler;
}

void Qv__ToolbarEvent(IPTR userWord, ULONG, ULONG attribute, IPTR *) {
  const ULONG command = Qv_Low32(userWord);
  // The AutoRedo toggle's state is the flag: the command (a toggle) runs
  // only when the two differ.
  if (command == MENU_AUTO_REDO) {
    if (!Qv_ImageBase) return;
    const bool on = std::atomic_ref<ULONG>(Qv_ImageBase->AutoRedo).load() != 0;
    // With the flag on, a selection changes nothing and a deselection runs the toggle. A button
    // set to match a flag that has already changed therefore does not flip it back.
    if (on == (attribute == Qv_SelectObject)) return;
  }
  // The target is the active image itself, so Save from the toolbar saves the whole image and not
  // a layer.
  Qv_MenuFunc(Qv_MenuTarget::Image, command);
}
