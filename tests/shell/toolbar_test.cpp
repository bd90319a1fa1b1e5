// The main window's toolbar: the registered tools in their order with the
// draw tool current, the fit to the screen's width (file buttons hidden
// below 800, a filler from 821), the undo buttons kept in place whatever
// the mode label says, the close request asking whether to quit,
// and the first run's copies of the shipped defaults.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Group.h"
#include "Qv/MenuItem.h"
#include "Qv/Space.h"
#include "Qv/Window.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/pixellock.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows_inject.h"
#include "Qv/StoredText.h"
#include "Vls/PlugIns/PaintModeSelectorPlugin.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/PlugIns/PluginContainerWindow.h"
#include "Qv/TipOfTheDay.h"
#include "shell/MainToolbar.h"
#include "shell/MenuFunc.h"
#include "shell/mainmenu.h"
#include "shell/menucommands.h"
#include "shell/startup.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/thread_mark.h"

namespace {

std::string ClassNameOf(ULONG object) {
  Qv_Object *instance = Qv_GetObjectInstance(object);
  return instance && instance->Class ? instance->Class->Name : "";
}

std::vector<ULONG> MembersOf(ULONG group) {
  std::vector<ULONG> members;
  for (ULONG m = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(group, Qv_GetNextItem, m)))
    members.push_back(m);
  return members;
}

class ToolbarTest : public shelltest::ProgramFixture {
 protected:
  void TearDown() override {
    if (bar.app) Qv_DisposeObject(bar.app);
    shelltest::ProgramFixture::TearDown();
  }
  Qv_MainToolbar bar;
};

TEST_F(ToolbarTest, HoldsTheRegisteredToolsInOrderWithTheDrawToolCurrent) {
  ASSERT_TRUE(Qv_CreateMainToolbar(&bar));
  ULONG count = 0;
  const char *const *names = Qv_ToolbarToolNames(&count);
  std::vector<std::string> expected;
  for (ULONG i = 0; i < count; ++i)
    if (Qv_FindClassFromName(names[i])) expected.push_back(names[i]);
  std::vector<std::string> shown;
  for (ULONG member : MembersOf(bar.tools))
    if (Qv_GetObjectClassID(member) != Qv_SpaceClassID) shown.push_back(ClassNameOf(member));
  EXPECT_EQ(shown, expected);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "DrawTool");
  EXPECT_EQ(ClassNameOf(Qv_CurrentTool()), "DrawTool");
  for (ULONG button : {bar.newButton, bar.openButton, bar.saveButton, bar.fillLayer, bar.clearLayer, bar.fix,
                       bar.autoRedo})
    EXPECT_NE(button, 0u);
  for (const char *panel : {"PaintModeSelectorPlugin", "UndoRedoPlugin"}) {
    if (!Qv_FindClassFromName(panel)) continue;
    bool found = false;
    for (ULONG member : MembersOf(bar.panels)) found = found || ClassNameOf(member) == panel;
    EXPECT_TRUE(found) << panel;
  }
}

// The toolbar fitted to screens around the two limits, then opened as wide
// as the screen: the file buttons show from 800 on, the filler holds
// width - 800 from 821 on, and the stretching part reaches the right edge.
TEST_F(ToolbarTest, FitsTheScreenWidth) {
  struct Case {
    LONG width;
    bool fileButtons;
    LONG filler;
  };
  for (const Case c : {Case{799, false, 0}, Case{800, true, 0}, Case{821, true, 21}, Case{1024, true, 224}}) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(Qv_CreateMainToolbar(&bar));
    EXPECT_EQ(Qv_FitToolbarToScreen(bar, c.width), c.filler);
    size_t spaces = 0;
    for (ULONG member : MembersOf(bar.filler)) spaces += Qv_GetObjectClassID(member) == Qv_SpaceClassID;
    EXPECT_EQ(spaces, c.filler ? 2u : 1u);  // the 2-pixel gap, and the filler's space
    EXPECT_EQ(Qv_DoMethod(bar.fileGroup, Qv_GetHideCount) == 0, c.fileButtons);
    // Opened with its screen, at the width the fit gave it.
    Qv_DoMethod(bar.screen, Qv_OpenObject);
    ASSERT_TRUE(shelltest::WaitUntil([&] { return Qv_WindowHostWindow(bar.window) != nullptr; }));
    ASSERT_TRUE(Qv_SyncWindowObject(bar.window, 5000));
    const struct Window *host = Qv_WindowHostWindow(bar.window);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->TopEdge, 0);
    const LONG windowWidth = host->Width;
    EXPECT_NEAR(windowWidth, c.width, 1);
    const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(bar.workArea, Qv_GetObjectBox));
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->X + box->Width, windowWidth - 8) << "the toolbar stops short of the window's right edge";
    const auto *tools = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(bar.tools, Qv_GetObjectBox));
    EXPECT_LT(tools->Height, 64) << "the toolbar is one row of buttons";
    Qv_DoMethod(bar.screen, Qv_CloseObject);
    Qv_DisposeObject(bar.app);
    bar = Qv_MainToolbar{};
  }
}

// The mode label keeps one width whatever mode it names: on an 800-pixel
// screen the undo panel after it stays where it was when the label turns
// from its title to the longest mode name and to a name longer than any
// (both shown cut), and the toolbar still fits the screen.
TEST_F(ToolbarTest, TheUndoButtonsStayPutWhateverTheModeLabelSays) {
  ASSERT_TRUE(Qv_CreateMainToolbar(&bar));
  Qv_FitToolbarToScreen(bar, Qv_ToolbarFullWidth);
  Qv_DoMethod(bar.screen, Qv_OpenObject);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return Qv_WindowHostWindow(bar.window) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(bar.window, 5000));
  ULONG undo = 0;
  for (ULONG member : MembersOf(bar.panels))
    if (ClassNameOf(member) == "UndoRedoPlugin") undo = member;
  ASSERT_NE(undo, 0u);
  const auto box = [](ULONG object) { return *Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); };
  const LONG undoX = box(undo).X;
  for (const char *mode : {"SwapSV", "A mode whose name is far longer than the name of any mode the lists hold"}) {
    SCOPED_TRACE(mode);
    Qv_DoNotify(Qv_RootImageHandle(), Qv_SetLayerMode, IPTR(mode));
    ASSERT_TRUE(Qv_SyncWindowObject(bar.window, 5000));  // laid out again on its thread
    ASSERT_TRUE(Qv_SyncWindowObject(bar.window, 5000));
    EXPECT_EQ(box(undo).X, undoX) << "the undo buttons moved";
    const struct Window *host = Qv_WindowHostWindow(bar.window);
    ASSERT_NE(host, nullptr);
    EXPECT_LE(host->Width, Qv_ToolbarFullWidth);
    EXPECT_LE(box(bar.panels).X + box(bar.panels).Width, host->Width) << "the toolbar runs past the screen";
  }
  Qv_DoMethod(bar.screen, Qv_CloseObject);
}

// The widest the mode label gets holds the name of every mode the complete
// lists hold, in the program's font: on a wide screen no name is cut.
TEST_F(ToolbarTest, TheWidestModeLabelHoldsEveryModesName) {
  for (const char *file : {"Data/CompleteModeList.QvStr", "Data/CompleteModeListHDR.QvStr"}) {
    char path[QvMAX_PATH];
    ASSERT_TRUE(Qv_GetDataPath(file, path)) << file;
    const ULONG list = Qv_RestoreObjectFromDisk(path);
    ASSERT_NE(list, 0u) << file;
    for (ULONG entry : MembersOf(list)) {
      if (Qv_GetObjectClassID(entry) != Qv_MenuItemClassID) continue;
      const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetMenuItemText));
      ASSERT_NE(text, nullptr);
      EXPECT_LE(Qv_FontTextLength(Qv_DefaultFont(), text, ULONG(std::strlen(text))), Qv_ModeLabelWidest) << text;
    }
    Qv_DisposeObject(list);
  }
}

// Each button offers its command: it is grey while the command's row says
// the command cannot run (no active image), and pressed it runs the command
// through the menu's dispatcher - Fill Layer and Clear Layer on the image's
// thread, as their menu items do.
TEST_F(ToolbarTest, ButtonsOfferTheirCommandsAsTheMenusDo) {
  ASSERT_TRUE(Qv_CreateMainToolbar(&bar));
  Qv_WireMainToolbar(bar);
  ASSERT_NE(Qv_AddMainMenus(bar), 0u);
  const auto expectGrey = [&](bool imageActive) {
    for (const Qv_ToolbarCommand &c : Qv_ToolbarCommands) {
      const bool grey = !imageActive && Qv_MenuCommandNeeds(c.command) == Qv_CommandNeeds::Image;
      EXPECT_EQ(Qv_DoMethod(bar.*c.button, Qv_GetDisableCount) != 0, grey) << c.command;
      EXPECT_EQ(Qv_IsMenuCommandEnabled(c.command), !grey) << c.command;
    }
  };
  expectGrey(false);
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 6, 4, 24, 0));
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 6, 4, 8);
  Qv_Image *layer = image->current_layer;
  ASSERT_NE(layer, nullptr);
  Qv_AddImageToList(image);
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
  expectGrey(true);
  // Fill and Clear Layer are posted to the image's thread (behind a mode
  // the selector queued there), from the button as from the menu.
  const auto pixel = [layer] {
    const Qv_PixelHold reading(layer, Qv_PixelAccess::Read);
    return layer->data_single[3][5];
  };
  Qv_DoNotify(bar.fillLayer, Qv_ButtonPressed, 0);
  EXPECT_TRUE(shelltest::WaitUntil([&] { return pixel() == 255; })) << "filled";
  Qv_DoNotify(bar.clearLayer, Qv_ButtonPressed, 0);
  EXPECT_TRUE(shelltest::WaitUntil([&] { return pixel() == 0; })) << "cleared";
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, 0);
  expectGrey(false);
  Qv_DisposeImageObject(image);
  Qv_DisposeObject(bar.app);
  bar = Qv_MainToolbar{};
  Qv__ForgetMainMenus();
}

// Closing the main window asks whether to quit: Escape keeps the program
// running, Return closes the App (an image record stands in for it).
TEST_F(ToolbarTest, CloseRequestAsksBeforeQuitting) {
  ASSERT_TRUE(Qv_CreateMainToolbar(&bar));
  Qv_WireMainToolbar(bar);
  Qv_Image *root = Qv_ImageBase->RootImage;
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit);
    Qv_Image *record =
        static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_PaintLayer, QvTAG_Done));
    ASSERT_NE(record, nullptr);
    const ULONG standIn = Qv_GetImageHandle(record);
    Qv_ImageBase->App = standIn;
    Qv_DoNotify(bar.window, Qv_CloseWindow, 1);
    Window *asked = nullptr;
    ASSERT_TRUE(shelltest::WaitUntil([&] {
      Forbid();
      asked = IntuitionBase->ActiveWindow;
      Permit();
      return asked != nullptr;
    }));
    Qv_InjectKey(asked, quit ? XK_Return : XK_Escape, quit ? '\r' : 27, TRUE, 0);
    Qv_InjectKey(asked, quit ? XK_Return : XK_Escape, 0, FALSE, 0);
    ASSERT_TRUE(testutil::ImageThreadReached(root, 10000));
    EXPECT_EQ(!Qv_ImageFromHandle(standIn), quit);
    Qv_ImageBase->App = 0;
    if (!quit) Qv_DisposeImageObject(record);
  }
}

// ---- the first run --------------------------------------------------------------

std::string PrefsFile(const char *name) {
  char path[QvMAX_PATH];
  return Qv_GetPrefsPath(name, path) ? path : "";
}

std::string Contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each missing default is copied on its own; what the user has stays.
TEST(FirstRun, CopiesEachMissingDefaultAndKeepsTheUsersFiles) {
  shelltest::ConfigHome();
  ULONG count = 0;
  const Qv_FirstRunDefault *defaults = Qv_FirstRunDefaults(&count);
  ASSERT_EQ(count, 3u);
  for (ULONG kept = 0; kept <= count; ++kept) {  // the user already has defaults[0 .. kept - 1]
    SCOPED_TRACE(kept);
    std::error_code ignored;
    char folder[QvMAX_PATH];
    ASSERT_TRUE(Qv_GetPrefsPath(nullptr, folder));
    std::filesystem::remove_all(folder, ignored);
    for (ULONG i = 0; i < kept; ++i) {
      std::filesystem::create_directories(std::filesystem::path(PrefsFile(defaults[i].user)).parent_path());
      std::ofstream(PrefsFile(defaults[i].user)) << "the user's own";
    }
    EXPECT_EQ(Qv_CopyFirstRunDefaults(), count - kept);
    for (ULONG i = 0; i < count; ++i) {
      char shipped[QvMAX_PATH];
      ASSERT_TRUE(Qv_GetDataPath(defaults[i].shipped, shipped)) << defaults[i].shipped;
      const std::string now = Contents(PrefsFile(defaults[i].user));
      if (i < kept) EXPECT_EQ(now, "the user's own") << defaults[i].user;
      else EXPECT_EQ(now, Contents(shipped)) << defaults[i].user;
    }
  }
}

// The tip of the day joins the screen and opens when its thread starts
// (with the run) as the user's box says: without a state file, and with the
// box checked, it shows (its white page drawn); with the box cleared it
// stays closed until the Help menu's item opens it.
TEST_F(ToolbarTest, TheTipOfTheDayOpensAtStartWhenTheUserWantsIt) {
  char state[QvMAX_PATH];
  ASSERT_TRUE(Qv_GetPrefsPath("Prefs/TipOfTheDayPrefs", state));
  std::filesystem::create_directories(std::filesystem::path(state).parent_path());
  const struct {
    const char *stateFile;  // null: none
    bool shownAtStart;
  } cases[] = {{nullptr, true}, {"3,0", false}, {"3,1", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stateFile ? c.stateFile : "no state file");
    std::filesystem::remove(state);
    if (c.stateFile) std::ofstream(state) << c.stateFile;
    const ULONG tip = Qv_AddTipOfTheDay(screen);
    ASSERT_NE(tip, 0u);
    EXPECT_EQ(Qv_ImageBase->TipOfTheDay, tip);
    EXPECT_EQ(Qv_GetTopMostObject(Qv_GetParentObject(tip)), screen);
    Qv_DoMethod(tip, Qv_OpenObject);  // the run starts its thread
    ASSERT_TRUE(Qv_SyncWindowObject(tip, 5000));
    EXPECT_EQ(Qv_WindowHostWindow(tip) != nullptr, c.shownAtStart);
    if (!c.shownAtStart) {
      Qv_MenuFunc(Qv_MenuTarget::Image, MENU_TIP_OF_THE_DAY);
      ASSERT_TRUE(Qv_SyncWindowObject(tip, 5000));
    }
    Window *host = Qv_WindowHostWindow(tip);
    ASSERT_NE(host, nullptr);
    Qv_MenuFunc(Qv_MenuTarget::Image, MENU_TIP_OF_THE_DAY);  // open already: to the front, no second count
    ASSERT_TRUE(Qv_SyncWindowObject(tip, 5000));
    ASSERT_TRUE(Qv_SyncWindow(host));
    int white = 0;
    for (WORD y = 0; y < host->Height; ++y)
      for (WORD x = 0; x < host->Width; ++x) white += Qv_ShownPixel(host, x, y) == 0xFFFFFF;
    EXPECT_GT(white, host->Width * host->Height / 4) << "the tip's page is not drawn";
    Qv_DoMethod(tip, Qv_CloseWindow);
    ASSERT_TRUE(Qv_SyncWindowObject(tip, 5000));
    EXPECT_EQ(Qv_WindowHostWindow(tip), nullptr) << "one close closes it";
    Qv_DoMethod(screen, Qv_Remove, tip);
    Qv_DisposeObject(tip);
    Qv_ImageBase->TipOfTheDay = 0;
  }
}

}  // namespace

namespace {

// The defaults a first run copies are read back as the program reads them:
// the layout names its panels, the palette is a swatch file of 258 slots
// starting with the grey ramp from black to white.
TEST_F(ToolbarTest, ShippedLayoutAndPaletteReadBack) {
  char path[QvMAX_PATH];
  ASSERT_TRUE(Qv_GetDataPath("Data/Prefs/PluginContainerSnapShot.QvStr", path));
  // The whole text is taken; a container shows only its current page to a
  // walk, so the panels are counted in the text below.
  const Qv_StoredTextResult restored = Qv_RestoreObjectFromDiskResult(path);
  ASSERT_NE(restored.Object, 0u);
  EXPECT_EQ(restored.Error, Qv_StoredTextOK) << restored.Reason;
  std::vector<ULONG> windows;
  shelltest::CollectByClass(restored.Object, Qv_PluginContainerWindowClassID, &windows);
  EXPECT_EQ(windows.size(), 4u);
  Qv_DisposeObject(restored.Object);
  // Every block names a registered class (a misspelt one would be left out
  // without a word), and each panel of the layout is in it once.
  std::istringstream text(Contents(path));
  std::vector<std::string> blocks;
  for (std::string line, previous; std::getline(text, line); previous = line) {
    const auto first = line.find_first_not_of('\t');
    if (first != std::string::npos && line.substr(first) == "{") blocks.push_back(previous.substr(previous.find_first_not_of('\t')));
  }
  for (const std::string &block : blocks) EXPECT_NE(Qv_FindClassFromName(block.c_str()), nullptr) << block;
  for (const char *panel :
       {"QVIOPlugin", "ImageControlPlugin", "PalettePlugin", "InspectionPlugin", "MediaPlugin", "CoordsPlugin",
        "ChannelsPlugin", "TransparencyPlugin", "TransGradientPlugin", "VignettePlugin", "TexturePlugin",
        "SequencePlugin", "ColourChooserPlugin", "ToolOptionsPlugin", "ModeOptionsPlugin", "MediaEditorPlugin",
        "PreviewPlugin"})
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), panel), 1) << panel;

  ASSERT_TRUE(Qv_GetDataPath("Data/Palettes/Default.rgb32f", path));
  const std::string bytes = Contents(path);
  ASSERT_EQ(bytes.size(), 16u + 258u * 12u);
  EXPECT_EQ(bytes.substr(0, 8), "3BGRMCF2");
  const auto word = [&](size_t at) {
    uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = w << 8 | uint8_t(bytes[at + size_t(i)]);
    return w;
  };
  EXPECT_EQ(word(8), 1u);
  EXPECT_EQ(word(12), 258u);
  const auto channel = [&](size_t swatch, size_t c) {
    const uint32_t w = word(16 + swatch * 12 + c * 4);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  };
  for (size_t c = 0; c < 3; ++c) {
    EXPECT_EQ(channel(0, c), 0.0f);
    EXPECT_EQ(channel(17, c), 1.0f);
  }
}

}  // namespace
