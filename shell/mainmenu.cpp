// The menu tables and their builder; see mainmenu.h.
#include "shell/mainmenu.h"

#include <map>
#include <mutex>
#include <span>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/Group.h"
#include "Qv/Menu.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Screen.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/Space.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/PlugIns/PanelThread.h"
#include "shell/MenuFunc.h"
#include "shell/UpdateCheck.h"
#include "shell/help.h"

namespace {

// One row of a menu table: an item (id), a sub-menu (children) or a
// separator (neither).
struct Entry {
  ULONG id;
  Qv_CatalogText label;  // Qv_NO_TEXT for a separator
  char shortcut;         // Ctrl + this letter chooses it, 0 for none
  std::span<const Entry> children;
};

constexpr Entry Item(ULONG id, Qv_CatalogText label, char shortcut = 0) { return {id, label, shortcut, {}}; }
constexpr Entry Literal(ULONG id, const char *text, char shortcut = 0) {
  return {id, Qv_UncataloguedText(text), shortcut, {}};
}
constexpr Entry Sub(Qv_CatalogText label, std::span<const Entry> children) { return {0, label, 0, children}; }
constexpr Entry LiteralSub(const char *text, std::span<const Entry> children) {
  return {0, Qv_UncataloguedText(text), 0, children};
}
constexpr Entry kSeparator{0, Qv_NO_TEXT, 0, {}};

constexpr Entry kAcquire[] = {
    Literal(MENU_ASSEMBLE_HDR, "Assemble HDR Image from Multiple Exposures..."),
    Literal(MENU_CAPTURE_HDR, "Capture HDR Image from USB Tethered Canon G2/S30/S40 Camera..."),
    kSeparator,
    Item(MENU_SCREEN_GRAB, kTextScreenGrab),
    kSeparator,
    Literal(MENU_TWAIN_ACQUIRE, "From TWAIN Source..."),
    Literal(MENU_TWAIN_SELECT, "Select Source..."),
};

constexpr Entry kFileMenu[] = {
    Item(MENU_NEW, kTextNew, 'n'),
    Item(MENU_OPEN, kTextOpen, 'o'),
    Item(MENU_BROWSE, kTextBrowse, 'b'),
    Literal(MENU_OPEN_SEQUENCE, "Open Image Sequence..."),
    Item(MENU_SAVE, kTextSave, 's'),
    Item(MENU_SAVE_AS, kTextSaveAs),
    Item(MENU_SAVE_COPY_AS, kTextSaveACopyAs),
    Item(MENU_SAVE_FOR_WEB, kTextSaveForWeb),
    Item(MENU_REVERT, kTextRevert),
    kSeparator,
    Sub(kTextAcquire, kAcquire),
    kSeparator,
    Item(MENU_PAGE_SETUP, kTextPageSetup),
    Item(MENU_PRINT, kTextPrint, 'p'),
    kSeparator,
    Item(MENU_CLOSE, kTextClose),
    Item(MENU_CLOSE_ALL, kTextCloseAll),
    kSeparator,
    Item(MENU_BATCH, kTextBatchProcess),
    kSeparator,
    Item(MENU_PREFERENCES, kTextPreferences),
    Literal(MENU_COLOUR_MANAGEMENT, "Colour Management..."),
    kSeparator,
    Literal(MENU_CHECK_UPDATES, "Check for Updates..."),
    kSeparator,
    Item(MENU_QUIT, kTextQuit),
};

constexpr Entry kEditMenu[] = {
    Literal(MENU_UNDO, "Undo", 'z'),
    Literal(MENU_REDO, "Redo"),
    kSeparator,
    Literal(MENU_COPY_IMAGE, "Copy Image to Clipboard", 'c'),
    Literal(MENU_PASTE_IMAGE, "Paste Image from Clipboard", 'v'),
    kSeparator,
    Item(MENU_CUT_TO_LAYER, kTextCutSelectionToLayer),
    // Commands with no other way in.
    kSeparator,
    Literal(MENU_SELECT_ALL, "Select All"),
    Literal(MENU_SELECT_NONE, "Select None"),
    Literal(MENU_INVERT_SELECTION, "Invert Selection"),
    Literal(MENU_SELECTION_OVERLAY, "Show Selection Overlay"),
};

constexpr Entry kImageScale[] = {Item(MENU_SCALE, kTextScaleMenu), Item(MENU_HALF_SIZE, kTextHalfSize),
                                 Item(MENU_DOUBLE_SIZE, kTextDoubleSize)};
constexpr Entry kImageRotate[] = {Item(MENU_TRANSFORM, kTextFreeRotate),
                                  Item(MENU_ROTATE_270, kTextRotate90DegreesAnticlockwise),
                                  Item(MENU_ROTATE_180, kTextRotate180Degrees),
                                  Item(MENU_ROTATE_90, kTextRotate90DegreesClockwise)};
constexpr Entry kImageFill[] = {Item(MENU_FILL_BLACK, kTextFillWithBlack), Item(MENU_FILL_WHITE, kTextFillWithWhite),
                                Item(MENU_FILL_COLOUR, kTextFillWithColour)};

constexpr Entry kImageMenu[] = {
    Sub(kTextResize, kImageScale),
    Sub(kTextRotateMenu, kImageRotate),
    Sub(kTextClear, kImageFill),
    Item(MENU_INVERT, kTextInvert),
    Item(MENU_ADD_SPACE, kTextAddSpace),
    Item(MENU_DUPLICATE, kTextDuplicate),
    kSeparator,
    Literal(MENU_CONVERT_HDR, "Convert to/from High Dynamic Range..."),
    kSeparator,
    // Commands with no other way in.
    Literal(MENU_CROP, "Crop..."),
    Literal(MENU_ADJUST_COLOURS, "Adjust Colours..."),
    Literal(MENU_UNSHARP_MASK, "Unsharp Mask..."),
    Literal(MENU_LEVELS, "Levels..."),
    Literal(MENU_HISTOGRAM, "Histogram..."),
    kSeparator,
    Item(MENU_SNAP_TO_GRID, kTextSnapToGrid),
    Item(MENU_SHOW_GRID, kTextShowGrid),
    kSeparator,
    Literal(MENU_IMAGE_INFO, "Image Information..."),
    kSeparator,
    Item(MENU_NEW_VIEW, kTextNewView),
    Item(MENU_VIEW_MODE, kTextHideView),
    Item(MENU_VIEW_COMMAND, kTextFitToWindow),
};

constexpr Entry kLayerNew[] = {Item(MENU_NEW_PAINT_LAYER, kTextPaintLayer),
                               Item(MENU_NEW_IMAGE_LAYER, kTextImageLayer)};
constexpr Entry kLayerScale[] = {Item(MENU_LAYER_SCALE, kTextScaleMenu),
                                 Item(MENU_LAYER_HALF_SIZE, kTextHalfSize),
                                 Item(MENU_LAYER_DOUBLE_SIZE, kTextDoubleSize)};
constexpr Entry kLayerOrder[] = {Item(MENU_LAYER_TO_TOP, kTextBringToFront), Item(MENU_LAYER_RAISE, kTextBringForward),
                                 Item(MENU_LAYER_LOWER, kTextSendBackward), Item(MENU_LAYER_TO_BOTTOM, kTextSendToBack)};
constexpr Entry kLayerPlace[] = {Item(MENU_LAYER_TO_ORIGIN, kTextMoveToOrigin),
                                 Item(MENU_LAYER_CENTRE, kTextCentre)};

constexpr Entry kLayerMenu[] = {
    Sub(kTextNewLayer, kLayerNew),
    kSeparator,
    Sub(kTextResize, kLayerScale),
    kSeparator,
    Sub(kTextArrange, kLayerOrder),
    Sub(kTextAlign, kLayerPlace),
    kSeparator,
    Item(MENU_LAYER_TO_ALPHA, kTextLayerToAlpha),
    Item(MENU_ALPHA_TO_LAYER, kTextAlphaToLayer),
    Item(MENU_INVERT_ALPHA, kTextInvertAlpha),
    kSeparator,
    Item(MENU_CLEAR_LAYER, kTextClear),
    Item(MENU_INVERT_LAYER, kTextInvert),
    kSeparator,
    Item(MENU_FIX, kTextFixLayer),
    Item(MENU_FIX_2, kTextFixLayerToImage),
    Item(MENU_FIX_VARIANT, kTextFlattenImage),
    kSeparator,
    Item(MENU_SHOW_HIDE_LAYER, kTextHideLayer),
    Literal(MENU_PRESERVE_TRANSPARENCY, "Preserve Transparency"),
    kSeparator,
    Item(MENU_DELETE_LAYER, kTextDeleteLayer),
};

constexpr Entry kHelpMenu[] = {
    Literal(MENU_QUICK_TOUR, "Quick Tour..."),
    Literal(MENU_HELP_CONTENTS, "Contents..."),
    Literal(MENU_HELP_SEARCH, "Search..."),
    Literal(MENU_HELP_INDEX, "Index"),
    kSeparator,
    Literal(MENU_TUTORIALS, "Tutorials..."),
    kSeparator,
    Literal(MENU_TIP_OF_THE_DAY, "Tip of the Day..."),
    kSeparator,
    Item(MENU_ABOUT, kTextAboutVellichrome),
};

constexpr Entry kAlphaMenu[] = {Item(MENU_NEW_ALPHA, kTextNew), Item(MENU_LOAD_ALPHA, kTextOpen),
                                Item(MENU_SAVE_ALPHA, kTextSave), kSeparator,
                                Item(MENU_CLOSE_ALPHA, kTextClose)};
constexpr Entry kSecondaryMenu[] = {Item(MENU_NEW_SECONDARY, kTextNew),
                                    Item(MENU_LOAD_SECONDARY, kTextOpen),
                                    Item(MENU_SAVE_SECONDARY, kTextSave), kSeparator,
                                    Item(MENU_CLOSE_SECONDARY, kTextClose)};
constexpr Entry kImagePanelTail[] = {kSeparator, Item(MENU_CLOSE, kTextClose)};

// The items made and the toolbar's buttons, by command id, and their
// state; under `lock`.
struct MenuState {
  std::mutex lock;
  ULONG bar = 0;
  ULONG imageMenu = 0, layerMenu = 0;  // shown in the full bar only
  bool full = true;
  std::multimap<ULONG, ULONG> items;  // id -> MenuItem or toolbar button
  std::map<ULONG, bool> greyed;
};

MenuState &State() {
  static MenuState state;
  return state;
}


// The chosen item of a menu goes to the dispatcher with the menu's target.
void OnMenuChoice(IPTR target, ULONG, ULONG, IPTR *values) {
  const ULONG item = values ? Qv_Low32(values[0]) : 0;
  if (!item) return;
  Qv_MenuFunc(static_cast<Qv_MenuTarget>(target), Qv_Low32(Qv_DoMethod(item, Qv_GetUserData)));
}

ULONG MakeSeparator() {
  return Qv_CreateObject("Space", Qv_SetObjectHeight, 4, Qv_SetSpaceSeparator, 1);
}

bool AddEntries(ULONG parent, std::span<const Entry> entries);

ULONG MakeEntry(const Entry &e) {
  if (!e.label.english && e.children.empty()) return MakeSeparator();
  const ULONG item = Qv_CreateObject("MenuItem", Qv_SetMenuItemText, Qv_GetCatalogString(e.label));
  if (!item) return 0;
  if (!e.children.empty()) {
    if (!AddEntries(item, e.children)) {
      Qv_DisposeObject(item);
      return 0;
    }
    return item;
  }
  Qv_DoMethod(item, Qv_SetUserData, e.id);
  if (e.shortcut) Qv_DoMethod(item, Qv_SetMenuItemShortcut, e.shortcut);
  MenuState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.items.emplace(e.id, item);
  if (s.greyed[e.id]) Qv_DoMethod(item, Qv_DisableObject);
  return item;
}

bool AddEntries(ULONG parent, std::span<const Entry> entries) {
  for (const Entry &e : entries) {
    const ULONG member = MakeEntry(e);
    if (!member) return false;
    if (!Qv_DoMethod(parent, Qv_AddTail, member)) {
      Qv_DisposeObject(member);
      return false;
    }
  }
  return true;
}

ULONG MakeMenu(Qv_CatalogText title, std::span<const Entry> entries) {
  const ULONG menu = Qv_CreateObject("Menu", Qv_SetMenuItemText, Qv_GetCatalogString(title));
  if (!menu) return 0;
  if (!AddEntries(menu, entries)) {
    Qv_DisposeObject(menu);
    return 0;
  }
  Qv_AddCallBackNotify(menu, Qv_ClosePopUp, Qv_EveryValue, OnMenuChoice, IPTR(Qv_MenuTarget::Image));
  return menu;
}

// F1 opens the help contents from every window, as a menu pick on the
// screen (the letter shortcuts come with their items). The bar is built
// once a run, and so the shortcut is registered once.
void RegisterHelpKey(ULONG screen) {
  Qv_AddGlobalShortcutKey(Qv_KeyF1, 0, 0, screen, 2, Qv_ScreenMenuPick, MENU_HELP_CONTENTS);
}

bool ImagesListed() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return false;
  ObtainSemaphore(&base->ListLock);
  const bool any = first_image(base) != nullptr;
  ReleaseSemaphore(&base->ListLock);
  return any;
}

// The layer items (shown or hidden, the view's label, preserve
// transparency) for a layer of an image.
void ShowLayerItems(Qv_Image *layerRecord) {
  Qv_ImageRef layer = layerRecord ? Qv_ImageFromHandle(Qv_GetImageHandle(layerRecord)) : Qv_ImageRef();
  if (!layer) return;
  Qv_Image *owner = layer->owner ? layer->owner : layer.get();
  const Qv_ImageView *view = owner->current_view.load();
  const bool imageLayer = layer->kind == QvImageKind_ImageLayer;
  const bool preserve = imageLayer && Qv_DoImageMethod(layer.get(), Qv_GetPreserveTransparency) != 0;
  Qv_UpdateLayerMenuItems(layer->visible != 0, view && view->window_open, imageLayer, preserve);
}

// The items of an image and of its current layer: Revert needs a file to
// go back to.
void ShowImageItems(Qv_Image *record) {
  Qv_ImageRef image = record ? Qv_ImageFromHandle(Qv_GetImageHandle(record)) : Qv_ImageRef();
  if (!image) return;
  Qv_SetMenuCommandEnabled(MENU_REVERT, image->path[0] != '\0');
  ShowLayerItems(image->current_layer);
}

// The root image tells of every change of the active image and of its
// current layer, and of every view window that opens; the items follow at
// once (a view that opens after its image became active is open by its
// label, "Hide View").
void OnActiveImage(IPTR, ULONG, ULONG, IPTR *values) {
  if (values && values[0]) {
    Qv_SetMenuImageState();
    ShowImageItems(reinterpret_cast<Qv_Image *>(values[0]));
  } else {
    Qv_SetMenuNoImageState(ImagesListed());
  }
}

void OnCurrentLayer(IPTR, ULONG, ULONG, IPTR *values) {
  ShowLayerItems(values ? reinterpret_cast<Qv_Image *>(values[0]) : nullptr);
}

void OnViewWindowOpened(IPTR, ULONG, ULONG, IPTR *) { ShowImageItems(Qv__GetActiveImage()); }

// A save may give the active image its first file.
void OnImageSaved(IPTR, ULONG, ULONG, IPTR *values) {
  Qv_Image *active = Qv__GetActiveImage();
  if (values && reinterpret_cast<Qv_Image *>(values[0]) == active) ShowImageItems(active);
}

void FollowActiveImage() {
  const ULONG root = Qv_RootImageHandle();
  if (!root) return;
  Qv_AddCallBackNotify(root, Qv_SetActiveImage, Qv_EveryValue, OnActiveImage, 0);
  Qv_AddCallBackNotify(root, Qv_SetCurrentLayer, Qv_EveryValue, OnCurrentLayer, 0);
  Qv_AddCallBackNotify(root, Qv_OpenImageViewWindow, Qv_EveryValue, OnViewWindowOpened, 0);
  Qv_AddCallBackNotify(root, Qv_SaveImage, Qv_EveryValue, OnImageSaved, 0);
}

// The full bar shows the Image and Layer menus, the reduced one File, Edit
// and Help only. The bar's objects belong to its window's thread while it
// has one: the change is posted there, with the window's new layout posted
// behind it - also when the window's own thread asks (a command run from
// the menu, such as an HDR assembly), where a layout made at once would
// come before the change. Only a change of state hides or shows, so the
// toolkit's hide counts stay balanced.
void ShowMenus(MenuState &s, bool full) {
  if (s.full == full) return;
  s.full = full;
  const ULONG window = s.bar ? Qv_SearchHierachyForClassId(s.bar, Qv_WindowClassID) : 0;
  const ULONG method = full ? Qv_UnhideObjectNested : Qv_HideObjectNested;
  for (ULONG menu : {s.imageMenu, s.layerMenu}) {
    if (!menu) continue;
    if (!window || !Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, menu, method, 0)) Qv_DoMethod(menu, method);
  }
  if (window && !Qv_DoAsyncMethod(window, Qv_RelayoutWindow, 0)) Qv_DoMethod(window, Qv_RelayoutWindow);
}

// Commands that reach a place on the web stay grey until the user's
// settings name it.
void GreyWhatIsNotSetUp() {
  Qv_SetMenuCommandEnabled(MENU_CHECK_UPDATES, Qv__UpdateCheckSetUp(Qv__ReadUpdateSettings()));
  Qv_SetMenuCommandEnabled(MENU_TUTORIALS, !Qv__TutorialsAddress().empty());
}

}  // namespace

ULONG Qv__BuildMainMenus(ULONG screen) {
  MenuState &s = State();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.bar) return s.bar;
  }
  const ULONG bar = Qv_CreateObject("MenuBar");
  if (!bar) return 0;
  const ULONG file = MakeMenu(kTextFile, kFileMenu);
  const ULONG edit = MakeMenu(kTextEdit, kEditMenu);
  const ULONG image = MakeMenu(kTextImage, kImageMenu);
  const ULONG layer = MakeMenu(kTextLayer, kLayerMenu);
  const ULONG help = MakeMenu(kTextHelp, kHelpMenu);
  for (ULONG menu : {file, edit, image, layer, help}) {
    if (!menu || !Qv_DoMethod(bar, Qv_AddTail, menu)) {
      Qv_DisposeObject(bar);
      // Menus the bar took went with it; the rest are disposed here.
      bool added = true;
      for (ULONG m : {file, edit, image, layer, help}) {
        if (m == menu) added = false;
        if (m && !added) Qv_DisposeObject(m);
      }
      return 0;
    }
  }
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.bar = bar;
    s.imageMenu = image;
    s.layerMenu = layer;
    s.full = true;
  }
  FollowActiveImage();
  if (screen) {
    RegisterHelpKey(screen);
    Qv_RegisterMenuDispatcher(screen);
  }
  Qv_SetMenuNoImageState(ImagesListed());
  GreyWhatIsNotSetUp();
  return bar;
}

ULONG Qv_GetMainMenuBar() {
  MenuState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.bar;
}

void Qv__ForgetMainMenus() {
  MenuState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.bar = s.imageMenu = s.layerMenu = 0;
  s.items.clear();
  s.greyed.clear();
  s.full = true;
}

ULONG Qv_BuildPanelMenu(ULONG popup, Qv_MenuTarget target) {
  bool made = false;
  switch (target) {
    case Qv_MenuTarget::Image: made = AddEntries(popup, kImageMenu) && AddEntries(popup, kImagePanelTail); break;
    case Qv_MenuTarget::Layer: made = AddEntries(popup, kLayerMenu); break;
    case Qv_MenuTarget::Alpha: made = AddEntries(popup, kAlphaMenu); break;
    case Qv_MenuTarget::Secondary: made = AddEntries(popup, kSecondaryMenu); break;
  }
  Qv_AddCallBackNotify(popup, Qv_ClosePopUp, Qv_EveryValue, OnMenuChoice, IPTR(target));
  return made;
}

void Qv_AddCommandControl(ULONG id, ULONG control) {
  if (!control) return;
  MenuState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.items.emplace(id, control);
  if (s.greyed[id]) Qv_DoMethod(control, Qv_DisableObject);
}

std::vector<ULONG> Qv_MenuItemsOf(ULONG id) {
  MenuState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  std::vector<ULONG> found;
  for (auto [at, end] = s.items.equal_range(id); at != end; ++at) found.push_back(at->second);
  return found;
}

void Qv_SetMenuCommandEnabled(ULONG id, bool enabled) {
  MenuState &s = State();
  std::vector<ULONG> items;
  {
    std::lock_guard<std::mutex> g(s.lock);
    bool &greyed = s.greyed[id];
    if (greyed == !enabled) return;
    greyed = !enabled;
    for (auto [at, end] = s.items.equal_range(id); at != end; ++at) items.push_back(at->second);
  }
  // The toolkit counts disables: each change is made once.
  for (ULONG item : items) Qv_DoMethod(item, enabled ? Qv_EnableObject : Qv_DisableObject);
}

bool Qv_IsMenuCommandEnabled(ULONG id) {
  MenuState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const auto at = s.greyed.find(id);
  return at == s.greyed.end() || !at->second;
}

void Qv_SetMenuCommandChecked(ULONG id, bool checked) {
  for (ULONG item : Qv_MenuItemsOf(id))
    Qv_DoMethod(item, Qv_SetMenuItemCheck, checked ? Qv_MenuItemChecked : Qv_MenuItemCheckable);
}

void Qv_SetMenuCommandLabel(ULONG id, const char *label) {
  for (ULONG item : Qv_MenuItemsOf(id)) Qv_DoMethod(item, Qv_SetMenuItemText, label);
}

// Each command as its row in menucommands.h says.
void Qv_SetMenuNoImageState(bool imagesListed) {
  for (ULONG id = Qv_FirstMenuCommand; id <= Qv_LastMenuCommand; ++id) {
    const Qv_CommandNeeds needs = Qv_MenuCommandNeeds(id);
    if (needs == Qv_CommandNeeds::Image) Qv_SetMenuCommandEnabled(id, false);
    if (needs == Qv_CommandNeeds::ListedImage) Qv_SetMenuCommandEnabled(id, imagesListed);
  }
  MenuState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  ShowMenus(s, false);
}

void Qv_SetMenuImageState() {
  for (ULONG id = Qv_FirstMenuCommand; id <= Qv_LastMenuCommand; ++id)
    if (Qv_MenuCommandNeeds(id) != Qv_CommandNeeds::Nothing) Qv_SetMenuCommandEnabled(id, true);
  MenuState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  ShowMenus(s, true);
}

bool Qv_MainMenuIsFull() {
  MenuState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.full;
}

void Qv_UpdateLayerMenuItems(bool layerShown, bool viewOpen, bool imageLayer, bool preserveTransparency) {
  Qv_SetMenuCommandLabel(MENU_SHOW_HIDE_LAYER, layerShown ? Qv_GetCatalogString(kTextHideLayer)
                                                          : Qv_GetCatalogString(kTextShowLayer));
  Qv_SetMenuCommandLabel(MENU_VIEW_MODE, viewOpen ? Qv_GetCatalogString(kTextHideView)
                                                  : Qv_GetCatalogString(kTextShowView));
  Qv_SetMenuCommandEnabled(MENU_PRESERVE_TRANSPARENCY, imageLayer);
  Qv_SetMenuCommandChecked(MENU_PRESERVE_TRANSPARENCY, imageLayer && preserveTransparency);
}
