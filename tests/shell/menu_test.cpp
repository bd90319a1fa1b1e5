// The main menu bar, the panel menus and the command dispatcher, on the
// whole program started headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Qv/Menu.h"
#include "Qv/MenuItem.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/Window.h"
#include "host/windows/windows_inject.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "shell/MenuFunc.h"
#include "shell/mainmenu.h"
#include "shell_testutil.h"

namespace {

class MenuCommands : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    bar = Qv__BuildMainMenus(screen);
    ASSERT_NE(bar, 0u);
  }
  void TearDown() override {
    for (Qv_Image *image : images) Qv_DisposeImageObject(image);
    Qv_DisposeObject(bar);
    Qv__ForgetMainMenus();
    // The program frees its shortcuts at its end; each test here is a run.
    Qv_FreeGlobalShortcutKeys();
    ProgramFixture::TearDown();
  }
  // A listed, active 24-bit image with one paint layer as current layer.
  Qv_Image *ActiveImage(ULONG width, ULONG height) {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    if (!image || !Qv_AllocImage(image, width, height, 24, 0)) return nullptr;
    Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, width, height, 8);
    Qv_AddImageToList(image);
    Qv__SetActiveImage(image);
    images.push_back(image);
    return image;
  }
  ULONG bar = 0;
  std::vector<Qv_Image *> images;
};

// The titles of the menus the bar shows, in order.
std::vector<std::string> ShownMenus(ULONG bar) {
  std::vector<std::string> titles;
  for (ULONG m = ULONG(Qv_DoMethod(bar, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(bar, Qv_GetNextItem, m)))
    if (Qv_DoMethod(m, Qv_GetHideCount) == 0)
      titles.push_back(reinterpret_cast<const char *>(Qv_DoMethod(m, Qv_GetMenuItemText)));
  return titles;
}

const std::vector<std::string> &ReducedBar() {
  static const std::vector<std::string> titles = {"File", "Edit", "Help"};
  return titles;
}
const std::vector<std::string> &FullBar() {
  static const std::vector<std::string> titles = {"File", "Edit", "Image", "Layer", "Help"};
  return titles;
}

// A few commands' rows, as a user meets them: saving, closing and undoing
// need an image, making or fetching one does not, Close All a listed one.
TEST(MenuCommandRows, SayWhatEachCommandNeeds) {
  const struct {
    ULONG id;
    Qv_CommandNeeds needs;
  } rows[] = {
      {MENU_SAVE, Qv_CommandNeeds::Image},         {MENU_CLOSE, Qv_CommandNeeds::Image},
      {MENU_UNDO, Qv_CommandNeeds::Image},         {MENU_FILL_LAYER, Qv_CommandNeeds::Image},
      {MENU_CLEAR_LAYER, Qv_CommandNeeds::Image},  {MENU_SELECT_ALL, Qv_CommandNeeds::Image},
      {MENU_NEW, Qv_CommandNeeds::Nothing},        {MENU_OPEN, Qv_CommandNeeds::Nothing},
      {MENU_PASTE_IMAGE, Qv_CommandNeeds::Nothing}, {MENU_QUIT, Qv_CommandNeeds::Nothing},
      {MENU_ABOUT, Qv_CommandNeeds::Nothing},      {MENU_CLOSE_ALL, Qv_CommandNeeds::ListedImage},
      {58, Qv_CommandNeeds::Image},  // no command: refused without an image
  };
  for (const auto &row : rows) EXPECT_EQ(Qv_MenuCommandNeeds(row.id), row.needs) << row.id;
}

// What needs an image by its command's row is grey without one, and the
// bar shows File, Edit and Help only; an active image enables it and shows
// Image and Layer. The commands that reach the web are grey while nothing
// is set up.
TEST_F(MenuCommands, NoImageStateGreysExactlyWhatNeedsAnImage) {
  const std::vector<ULONG> notSetUp = {MENU_CHECK_UPDATES, MENU_TUTORIALS};
  const auto expectGrey = [&](bool imagesListed) {
    for (ULONG id = Qv_FirstMenuCommand; id <= Qv_LastMenuCommand; ++id) {
      const Qv_CommandNeeds needs = Qv_MenuCommandNeeds(id);
      const bool grey = needs == Qv_CommandNeeds::Image || (needs == Qv_CommandNeeds::ListedImage && !imagesListed) ||
                        std::count(notSetUp.begin(), notSetUp.end(), id) != 0;
      EXPECT_EQ(Qv_IsMenuCommandEnabled(id), !grey) << id;
      for (ULONG item : Qv_MenuItemsOf(id)) EXPECT_EQ(Qv_DoMethod(item, Qv_GetDisableCount) != 0, grey) << id;
    }
  };
  expectGrey(false);
  EXPECT_FALSE(Qv_MainMenuIsFull());
  EXPECT_EQ(ShownMenus(bar), ReducedBar());
  // Close All stays while the list holds an image.
  Qv_SetMenuNoImageState(true);
  expectGrey(true);
  EXPECT_EQ(ShownMenus(bar), ReducedBar());
  Qv_SetMenuImageState();
  Qv_SetMenuImageState();  // idempotent: the toolkit counts disables and hides
  EXPECT_TRUE(Qv_MainMenuIsFull());
  EXPECT_EQ(ShownMenus(bar), FullBar());
  for (ULONG id = Qv_FirstMenuCommand; id <= Qv_LastMenuCommand; ++id)
    if (Qv_MenuCommandNeeds(id) != Qv_CommandNeeds::Nothing)
      for (ULONG item : Qv_MenuItemsOf(id)) EXPECT_EQ(Qv_DoMethod(item, Qv_GetDisableCount), 0) << id;
}

// An update server and a tutorials page in the user's settings make their
// commands usable; an address that is not a web address is no tutorials page.
TEST_F(MenuCommands, WebCommandsFollowTheirSettings) {
  struct Case {
    const char *update, *help;
    bool updates, tutorials;
  } cases[] = {
      {"Host: updates.example.org\n", "Tutorials: https://www.example.org/tutorials.html\n", true, true},
      {"Host: \n", "Tutorials: file:///etc/passwd\n", false, false},
      {"Host: bad host!\n", "Tutorials: -x\n", false, false},
  };
  const std::string prefs = shelltest::ConfigHome() + "/Ostrel/Vellichrome/Data/Prefs/";
  for (const Case &c : cases) {
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs + "UpdateCheck.txt") << c.update;
    std::ofstream(prefs + "Help.txt") << c.help;
    Qv_DisposeObject(bar);
    Qv__ForgetMainMenus();
    Qv_FreeGlobalShortcutKeys();
    bar = Qv__BuildMainMenus(screen);
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(Qv_IsMenuCommandEnabled(MENU_CHECK_UPDATES), c.updates) << c.update;
    EXPECT_EQ(Qv_IsMenuCommandEnabled(MENU_TUTORIALS), c.tutorials) << c.help;
    for (ULONG item : Qv_MenuItemsOf(MENU_TUTORIALS))
      EXPECT_EQ(Qv_DoMethod(item, Qv_GetDisableCount) == 0, c.tutorials) << c.help;
  }
  std::filesystem::remove(prefs + "UpdateCheck.txt");
  std::filesystem::remove(prefs + "Help.txt");
}

// Every command id offered by a menu is in the bar; the panel menus repeat
// the Image and Layer menus and add their own; labels follow the layer.
TEST_F(MenuCommands, BarAndPanelMenusCarryTheirIds) {
  for (ULONG id : {MENU_NEW, MENU_OPEN, MENU_QUIT, MENU_UNDO, MENU_HALF_SIZE, MENU_SHOW_HIDE_LAYER,
                   MENU_PRESERVE_TRANSPARENCY, MENU_ABOUT, MENU_ASSEMBLE_HDR, MENU_CROP, MENU_LEVELS})
    EXPECT_EQ(Qv_MenuItemsOf(id).size(), 1u) << id;
  const ULONG popups[] = {Qv_CreateObject("PopUp"), Qv_CreateObject("PopUp"), Qv_CreateObject("PopUp"),
                          Qv_CreateObject("PopUp")};
  for (ULONG k = 0; k < 4; ++k) EXPECT_TRUE(Qv_BuildPanelMenu(popups[k], Qv_MenuTarget(k)));
  EXPECT_EQ(Qv_MenuItemsOf(MENU_SHOW_HIDE_LAYER).size(), 2u);
  EXPECT_EQ(Qv_MenuItemsOf(MENU_CLOSE).size(), 2u);
  EXPECT_EQ(Qv_MenuItemsOf(MENU_NEW_ALPHA).size(), 1u);
  EXPECT_EQ(Qv_MenuItemsOf(MENU_CLOSE_SECONDARY).size(), 1u);
  // A hidden layer: item 88 offers to show it, on the bar and the panel.
  Qv_UpdateLayerMenuItems(false, true, false, false);
  for (ULONG item : Qv_MenuItemsOf(MENU_SHOW_HIDE_LAYER))
    EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(item, Qv_GetMenuItemText)), "Show Layer");
  // Preserve transparency is grey and unchecked for a paint layer.
  EXPECT_FALSE(Qv_IsMenuCommandEnabled(MENU_PRESERVE_TRANSPARENCY));
  Qv_UpdateLayerMenuItems(true, true, true, true);
  EXPECT_TRUE(Qv_IsMenuCommandEnabled(MENU_PRESERVE_TRANSPARENCY));
  for (ULONG item : Qv_MenuItemsOf(MENU_PRESERVE_TRANSPARENCY))
    EXPECT_EQ(Qv_DoMethod(item, Qv_GetMenuItemCheck), Qv_MenuItemChecked);
  for (ULONG popup : popups) Qv_DisposeObject(popup);
}

// Without an image, every command whose row says it needs one does
// nothing; ids out of range and ids without a command do nothing either. A
// command that needs nothing runs (AutoRedo turns the flag over and back).
TEST_F(MenuCommands, CommandsWithoutAnImageOrOutOfRangeDoNothing) {
  for (ULONG id = Qv_FirstMenuCommand; id <= Qv_LastMenuCommand; ++id)
    if (Qv_MenuCommandNeeds(id) == Qv_CommandNeeds::Image) EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, id), 0u) << id;
  for (ULONG id : {0u, 50u, 179u, 58u, 72u, 99u, 150u, 176u})
    EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, id), 0u) << id;
  EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_CLOSE_ALL), 1u);  // an empty list: nothing asked
  const ULONG autoRedo = Qv_ImageBase->AutoRedo;
  for (ULONG turn = 1; turn <= 2; ++turn) {
    EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_AUTO_REDO), 1u);
    EXPECT_EQ(Qv_ImageBase->AutoRedo != 0, (autoRedo != 0) != (turn == 1)) << turn;
  }
}

// Half Size divides toward zero and never goes below one pixel; it is a
// step of the history, taken back by Undo.
TEST_F(MenuCommands, HalfSizeHalvesKeepsOnePixelAndUndoes) {
  struct Case {
    ULONG width, height, halfW, halfH;
  } const cases[] = {{5, 4, 2, 2}, {1, 1, 1, 1}, {8, 3, 4, 1}};
  for (const Case &c : cases) {
    Qv_Image *image = ActiveImage(c.width, c.height);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_HALF_SIZE), 1u);
    EXPECT_EQ(image->width, c.halfW) << c.width;
    EXPECT_EQ(image->height, c.halfH) << c.height;
    EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    // The layer's own Half Size, the same way.
    Qv_Image *layer = image->current_layer;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_LAYER_HALF_SIZE), 1u);
    EXPECT_EQ(layer->width, c.halfW);
    EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
    EXPECT_EQ(layer->width, c.width);
    EXPECT_EQ(layer->height, c.height);
  }
}

// Fill White fills the image white and clears the current layer, so the
// white shows.
TEST_F(MenuCommands, FillWhiteFillsTheImageAndClearsTheCurrentLayer) {
  Qv_Image *image = ActiveImage(6, 5);
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = image->current_layer;
  ASSERT_NE(layer, nullptr);
  layer->data_single[2][3] = 200;
  EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_WHITE), 1u);
  for (ULONG y = 0; y < 5; ++y)
    for (ULONG x = 0; x < 6; ++x) {
      EXPECT_EQ(image->undo_r[y][x], 255) << x << "," << y;
      EXPECT_EQ(image->undo_b[y][x], 255) << x << "," << y;
      EXPECT_EQ(layer->data_single[y][x], 0) << x << "," << y;
    }
}

// Close All closes every listed image that holds no unsaved changes
// without a question while the preference asks none.
TEST_F(MenuCommands, CloseAllEmptiesTheList) {
  ASSERT_NE(ActiveImage(4, 4), nullptr);
  ASSERT_NE(ActiveImage(3, 3), nullptr);
  for (Qv_Image *saved : images) saved->change_count = 0;
  Qv_ImageBase->AskOnClose = 0;
  images.clear();  // the command disposes them
  EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_CLOSE_ALL), 1u);
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  EXPECT_EQ(first_image(Qv_ImageBase), nullptr);
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
}

// The paint layer's coverage goes into an alpha image of its own and comes
// back; the paint layer is clear meanwhile.
TEST_F(MenuCommands, LayerToAlphaAndBack) {
  Qv_Image *image = ActiveImage(6, 4);
  ASSERT_NE(image, nullptr);
  Qv_Image *paint = image->paint_layer;
  ASSERT_NE(paint, nullptr);
  paint->data_single[1][2] = 180;
  EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_LAYER_TO_ALPHA), 1u);
  ASSERT_NE(paint->alpha_image, nullptr);
  EXPECT_EQ(paint->data_single[1][2], 0);
  Qv_Image *alpha = paint->alpha_image;
  EXPECT_EQ(alpha->width, 6u);
  EXPECT_EQ(alpha->data_r[1][2], 180);
  EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_ALPHA_TO_LAYER), 1u);
  EXPECT_EQ(paint->alpha_image, nullptr);
  EXPECT_EQ(paint->data_single[1][2], 180);
}

// A change notice as a listener hears it: kind and rectangle.
using Notice = std::array<LONG, 5>;
void HearNotice(IPTR heard, ULONG, ULONG, IPTR *values) {
  reinterpret_cast<std::vector<Notice> *>(heard)->push_back(
      {LONG(values[0]), Qv_WordToLONG(values[2]), Qv_WordToLONG(values[3]), Qv_WordToLONG(values[4]),
       Qv_WordToLONG(values[5])});
}

// Layer from data: the new layer, below the current one (which stays
// current), shows the current layer's pixels and follows what is painted
// on it, telling of each change as its own, also of a fill and its undo.
// Either layer may go first: the other keeps the pixels they held together
// (a plane freed under it would be read after its free).
TEST_F(MenuCommands, LayerFromDataFollowsItsSourceAndEitherMayGoFirst) {
  for (const bool source_goes_first : {false, true}) {
    SCOPED_TRACE(source_goes_first ? "the source goes first" : "the data layer goes first");
    Qv_Image *image = ActiveImage(5, 5);
    ASSERT_NE(image, nullptr);
    Qv_Image *source = image->current_layer;
    source->data_single[4][4] = 77;
    EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_LAYER_FROM_DATA), 1u);
    EXPECT_EQ(image->current_layer, source);
    Qv_Image *data = prev_layer(source);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data_single[4][4], 77);

    // Filled (on the image's thread), and the fill undone: the data layer
    // shows both.
    // The fill writes the shared planes through the source, under its pixel lock.
    const auto dataShows = [data, source](UBYTE value) {
      return shelltest::WaitUntil([&] {
        const Qv_PixelHold reading(source, Qv_PixelAccess::Read);
        return data->data_single[3][3] == value;
      });
    };
    EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_LAYER), 1u);
    EXPECT_TRUE(dataShows(255));
    EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
    EXPECT_TRUE(dataShows(0));

    std::vector<Notice> heard;
    const IPTR notify = Qv_AddCallBackNotify(Qv_GetImageHandle(data), Qv_ImageDataModified, Qv_EveryValue,
                                             HearNotice, IPTR(&heard));
    source->data_single[1][2] = 200;
    Qv_ModifiedImageData(source, 2, 1, 2, 1);
    EXPECT_EQ(data->data_single[1][2], 200);
    EXPECT_EQ(heard, (std::vector<Notice>{{QvModified_Rect, 2, 1, 2, 1}}));
    Qv_RemoveNotify(Qv_GetImageHandle(data), notify);

    Qv_Image *goes = source_goes_first ? source : data, *stays = source_goes_first ? data : source;
    Qv_DoImageMethod(image, Qv_DisposeLayer, goes);
    EXPECT_EQ(stays->data_single[1][2], 200);
    stays->data_single[0][0] = 9;
    Qv_ModifiedImageData(stays, 0, 0, 0, 0);  // tells no layer that went
    EXPECT_EQ(stays->data_single[0][0], 9);
  }
}

// Sized anew (Half Size), neither layer frees a plane the other still
// holds, and each keeps its own copy of what they showed together.
TEST_F(MenuCommands, LayerFromDataKeepsItsOwnCopyOnceThePictureIsSizedAnew) {
  Qv_Image *image = ActiveImage(8, 8);
  ASSERT_NE(image, nullptr);
  Qv_Image *source = image->current_layer;
  for (ULONG y = 0; y < 8; ++y) std::fill(source->data_single[y], source->data_single[y] + 8, UBYTE(120));
  EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_LAYER_FROM_DATA), 1u);
  Qv_Image *data = prev_layer(source);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_HALF_SIZE), 1u);
  ASSERT_EQ(data->width, 4u);
  ASSERT_EQ(source->width, 4u);
  EXPECT_EQ(data->data_single[1][1], 120);
  source->data_single[1][1] = 7;
  EXPECT_EQ(data->data_single[1][1], 120);
  Qv_DoImageMethod(image, Qv_DisposeLayer, source);
  EXPECT_EQ(data->data_single[3][3], 120);
}

// The items follow the active image and its current layer as the root
// image tells of them.
TEST_F(MenuCommands, ItemsFollowTheActiveImageAndLayer) {
  Qv_Image *image = ActiveImage(4, 4);
  ASSERT_NE(image, nullptr);
  Qv__SetActiveImage(nullptr);
  Qv_Image *root = Qv_ImageBase->RootImage;
  Qv_DoImageMethod(root, Qv_SetActiveImage, image);
  EXPECT_TRUE(Qv_MainMenuIsFull());
  EXPECT_TRUE(Qv_IsMenuCommandEnabled(MENU_SAVE));
  Qv_DoImageMethod(image->current_layer, Qv_HideLayer);
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, image->current_layer);
  for (ULONG item : Qv_MenuItemsOf(MENU_SHOW_HIDE_LAYER))
    EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(item, Qv_GetMenuItemText)), "Show Layer");
  EXPECT_FALSE(Qv_IsMenuCommandEnabled(MENU_PRESERVE_TRANSPARENCY));  // a paint layer
  Qv_DoImageMethod(root, Qv_SetActiveImage, 0);
  EXPECT_FALSE(Qv_MainMenuIsFull());
  EXPECT_FALSE(Qv_IsMenuCommandEnabled(MENU_SAVE));
  EXPECT_TRUE(Qv_IsMenuCommandEnabled(MENU_CLOSE_ALL));  // the list still holds the image
}

// In a shown window the bar switches as images come and go: the reduced
// bar ends with Help right after Edit and nothing is drawn where Image and
// Layer stood; the full bar draws them there again, at the window's size.
TEST_F(MenuCommands, AShownBarSwitchesBetweenReducedAndFull) {
  const ULONG window = Qv_CreateObject("Window", Qv_SetWindowTitle, "Menus", Qv_SetWindowDefaultW, 400);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(Qv_DoMethod(window, Qv_AddTail, bar));
  Qv_DoMethod(screen, Qv_AddTail, window);
  Qv_DoMethod(window, Qv_OpenWindow);
  Qv_DoMethod(window, Qv_OpenObject);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return Qv_WindowHostWindow(window) != nullptr; }));
  Window *host = Qv_WindowHostWindow(window);
  auto settle = [&] {
    ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
    ASSERT_TRUE(Qv_SyncWindow(host));
    ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
    ASSERT_TRUE(Qv_SyncWindow(host));
  };
  settle();
  const LONG innerWidth = host->Width - host->BorderLeft - host->BorderRight;
  auto boxOf = [](ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); };
  std::vector<ULONG> menus;
  for (ULONG m = ULONG(Qv_DoMethod(bar, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(bar, Qv_GetNextItem, m)))
    menus.push_back(m);
  ASSERT_EQ(menus.size(), 5u);
  const ULONG edit = menus[1], layer = menus[3], help = menus[4];
  // The pixels of the bar's row that differ from its background, from x on.
  auto drawnFrom = [&](LONG x) {
    const Qv_ObjectBox *row = boxOf(bar);
    const ULONG background = Qv_ShownPixel(host, WORD(row->X + row->Width - 2), WORD(row->Y + row->Height / 2));
    int drawn = 0;
    for (LONG y = row->Y + 2; y < row->Y + row->Height - 2; ++y)
      for (LONG px = x; px < row->X + row->Width - 2; ++px) drawn += Qv_ShownPixel(host, WORD(px), WORD(y)) != background;
    return drawn;
  };
  // Reduced at the start: no image.
  EXPECT_EQ(ShownMenus(bar), ReducedBar());
  EXPECT_EQ(boxOf(help)->X, boxOf(edit)->X + boxOf(edit)->Width);
  const LONG reducedEnd = boxOf(help)->X + boxOf(help)->Width;
  EXPECT_EQ(drawnFrom(reducedEnd), 0);

  Qv_Image *image = ActiveImage(4, 4);
  ASSERT_NE(image, nullptr);
  Qv__SetActiveImage(nullptr);
  Qv_Image *root = Qv_ImageBase->RootImage;
  const struct {
    Qv_Image *active;
    const std::vector<std::string> &titles;
  } steps[] = {{image, FullBar()}, {nullptr, ReducedBar()}, {image, FullBar()}};
  for (const auto &step : steps) {
    Qv_DoImageMethod(root, Qv_SetActiveImage, step.active);
    settle();
    EXPECT_EQ(ShownMenus(bar), step.titles);
    EXPECT_EQ(host->Width - host->BorderLeft - host->BorderRight, innerWidth);
    const bool full = step.active != nullptr;
    EXPECT_EQ(boxOf(help)->X, full ? boxOf(layer)->X + boxOf(layer)->Width : boxOf(edit)->X + boxOf(edit)->Width);
    if (full) EXPECT_GT(drawnFrom(reducedEnd), 20) << "Layer and Help drawn where Help ended";
    else EXPECT_EQ(drawnFrom(reducedEnd), 0) << "left-overs of the full bar";
  }
  Qv_DoMethod(screen, Qv_Remove, window);
  Qv_DisposeObject(window);  // with the bar
  bar = 0;
}

// The shortcut registered for a key, or null.

const Qv_ShortcutKey *ShortcutFor(ULONG key) {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  for (Node *node = gd->ShortcutKeys.lh_Head; node && node->ln_Succ; node = node->ln_Succ)
    if (reinterpret_cast<Qv_ShortcutKey *>(node)->Key == key) return reinterpret_cast<Qv_ShortcutKey *>(node);
  return nullptr;
}

// Each shortcut is registered once, on its item (Ctrl + the letter chooses
// it from any window) or, for F1, as the help contents' menu pick on the
// screen.
TEST_F(MenuCommands, ShortcutsAreRegisteredOnceOnTheirItems) {
  const struct {
    ULONG key, id;
  } keys[] = {{'N', MENU_NEW}, {'O', MENU_OPEN}, {'B', MENU_BROWSE}, {'S', MENU_SAVE},
              {'P', MENU_PRINT}, {'Z', MENU_UNDO}, {'C', MENU_COPY_IMAGE}, {'V', MENU_PASTE_IMAGE}};
  for (const auto &k : keys) {
    const Qv_ShortcutKey *shortcut = ShortcutFor(k.key);
    ASSERT_NE(shortcut, nullptr) << char(k.key);
    EXPECT_EQ(Qv_MenuItemsOf(k.id), std::vector<ULONG>{shortcut->Target}) << char(k.key);
  }
  const Qv_ShortcutKey *f1 = ShortcutFor(Qv_KeyF1);
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(f1->Target, screen);
  EXPECT_EQ(f1->Words[1], IPTR(MENU_HELP_CONTENTS));
  Qv_GlobalData *gd = Qv_GetGlobalData();
  int count = 0;
  for (Node *node = gd->ShortcutKeys.lh_Head; node && node->ln_Succ; node = node->ln_Succ) ++count;
  EXPECT_EQ(count, 9);
}

}  // namespace
