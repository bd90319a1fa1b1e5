// The paint-mode selector: stepping through a list wraps at either end and
// goes over separators (also at the ends) and the switching entries; labels
// come from the complete list; the shipped lists name exactly the registered
// modes; the arrows change the current mode; a step recorded straight
// after a choice, while the layer's thread is still busy, paints with the
// chosen mode; and a complete list too long for the screen is refused with
// a message while a shorter one is shown.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <deque>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Qv/Button.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Root.h"
#include "Qv/Screen.h"
#include "Qv/Space.h"
#include "Qv/StoredText.h"
#include "Vls/PlugIns/PaintModeSelectorPlugin.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/actionids.h"
#include "host/dos/dos.h"
#include "host/windows/windows_inject.h"
#include "modes/RootMode.h"
#include "modes/classes.h"
#include "tests/shell/shell_testutil.h"
#include "support/thread_mark.h"

namespace {

std::vector<ULONG> ListMembers(ULONG list) {
  std::vector<ULONG> members;
  for (ULONG m = list ? ULONG(Qv_DoMethod(list, Qv_GetFirstItem)) : 0; m; m = ULONG(Qv_DoMethod(list, Qv_GetNextItem, m)))
    members.push_back(m);
  return members;
}

// The MenuItems of a list, with those of its sub-menus.
void CollectMenuItems(ULONG list, std::vector<ULONG> *items) {
  for (ULONG member : ListMembers(list)) {
    if (Qv_GetObjectClassID(member) != Qv_MenuItemClassID) continue;
    items->push_back(member);
    if (const ULONG sub = ULONG(Qv_DoMethod(member, Qv_GetMenuItemSubMenu))) CollectMenuItems(sub, items);
  }
}

class PaintModeSelectorTest : public shelltest::ProgramFixture {
 protected:
  void TearDown() override {
    for (ULONG object : made) Qv_DisposeObject(object);
    shelltest::ProgramFixture::TearDown();
  }
  // A list from a layout string: a letter is a mode of that name (labelled
  // "Mode <letter>"), '-' a separator, 'c' the switch to the categories.
  ULONG MakeList(const std::string &layout) {
    const ULONG list = Qv_CreateObject("Group", QvTAG_Done);
    made.push_back(list);
    for (const char c : layout) {
      if (c == '-') {
        Qv_AddObject(list, "Space", Qv_SetSpaceSeparator, 1);
      } else if (c == 'c') {
        Qv_AddObject(list, "MenuItem", Qv_SetObjectName, "(Categorised)", Qv_SetMenuItemText, "By Category");
      } else {
        labels.push_back("Mode " + std::string(1, c));
        Qv_AddObject(list, "MenuItem", Qv_SetObjectName, std::string(1, c).c_str(), Qv_SetMenuItemText,
                     labels.back().c_str());
      }
    }
    return list;
  }
  // An 8 x 6 picture with a paint layer, listed and made the active one;
  // null, the test failed, when it could not be made.
  Qv_Image *NewActivePicture() {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    EXPECT_NE(image, nullptr);
    if (!image) return nullptr;
    const bool planes = Qv_AllocImage(image, 8, 6, 24, 0);
    EXPECT_TRUE(planes);
    if (planes) {
      Qv_DoImageMethod(image, Qv_AddImageToListMethod);
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 6, 8);
      Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
    }
    EXPECT_NE(image->paint_layer, nullptr);
    if (image->paint_layer) return image;
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  // A new selector panel's mode menu, the pop-up its choices close with; 0,
  // the test failed, without one.
  ULONG NewSelectorMenu() {
    const ULONG panel = Qv_CreateObject("PaintModeSelectorPlugin", QvTAG_Done);
    EXPECT_NE(panel, 0u);
    if (!panel) return 0;
    made.push_back(panel);
    std::vector<ULONG> popUps;
    shelltest::CollectByClass(panel, Qv_PopUpClassID, &popUps);
    EXPECT_FALSE(popUps.empty());
    return popUps.empty() ? 0 : popUps.back();
  }
  std::vector<ULONG> made;
  std::deque<std::string> labels;
};

TEST_F(PaintModeSelectorTest, StepsWrapAndGoOverSeparators) {
  struct Case {
    const char *list, *from;
    int direction;
    const char *to;  // null: no step
  };
  const Case cases[] = {
      {"ABC", "A", 1, "B"},   {"ABC", "C", 1, "A"},     {"ABC", "A", -1, "C"},   {"A-B", "A", 1, "B"},
      {"A-B", "B", -1, "A"},  {"-AB-", "B", 1, "A"},    {"-AB-", "A", -1, "B"},  {"cA-BC-", "C", 1, "A"},
      {"A--B", "A", 1, "B"},  {"A", "A", 1, nullptr},   {"AB", "Z", 1, nullptr}, {"", "A", 1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.list) + " from " + c.from + " by " + std::to_string(c.direction));
    const ULONG entry = Qv__StepModeList(MakeList(c.list), c.from, c.direction);
    if (!c.to) {
      EXPECT_EQ(entry, 0u);
      continue;
    }
    ASSERT_NE(entry, 0u);
    EXPECT_STREQ(Qv__ModeEntryName(entry), c.to);
  }
}

TEST_F(PaintModeSelectorTest, LabelsComeFromTheListOrAreTheNameItself) {
  const ULONG list = MakeList("AB");
  Qv_AddObject(list, "MenuItem", Qv_SetMenuItemText, "Unnamed");
  EXPECT_STREQ(Qv__FindModeLabel(list, "B"), "Mode B");
  EXPECT_STREQ(Qv__FindModeLabel(list, "Unnamed"), "Unnamed");
  EXPECT_STREQ(Qv__FindModeLabel(list, "Nowhere"), "Nowhere");
  EXPECT_STREQ(Qv__FindModeLabel(0, "Paint"), "Paint");
}

// Whether the mode passes a float picture through: asked for a pass over
// one (a float image with a float paint layer), a mode that handles no
// float pixels says so.
bool NothingOnFloat(const std::string &name) {
  Qv_Image *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, 4, 3, 96, 0)) return false;
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 4, 3, 32);
  const ULONG mode = Qv_CreateObject((name + "Mode").c_str());
  Qv_ModePass pass{};
  pass.image = image, pass.layer = image->current_layer, pass.frame = image->frame;
  pass.x2 = 3, pass.y2 = 2, pass.whole_image = 1;
  const bool answered = mode && Qv_DoMethod(mode, Qv_GetModeBandCall, &pass) != 0;
  const bool nothing = answered && pass.unchanged;
  if (answered) Qv_EndModePass(&pass);
  Qv_DisposeObject(mode);
  Qv_DisposeImageObject(image);
  return nothing;
}

// Every list names registered modes only, and each complete list every
// registered mode but the base class and the selection's; the lists for
// float (HDR) images leave out the modes that do nothing on float pictures.
TEST_F(PaintModeSelectorTest, ShippedListsCoverTheRegisteredModes) {
  std::set<std::string> registered;
#define VC_MODE_NAME(Name) registered.insert(#Name);
  QV_MODE_CLASSES(VC_MODE_NAME)
#undef VC_MODE_NAME
  std::set<std::string> every, on_float;
  for (const std::string &name : registered) {
    if (name == "RootMode" || name == "SelectionMode") continue;
    const std::string mode = name.substr(0, name.size() - 4);
    every.insert(mode);
    if (!NothingOnFloat(mode)) on_float.insert(mode);
  }
  EXPECT_FALSE(on_float.count("Darken")) << "an 8-bit-only mode";
  EXPECT_FALSE(on_float.count("Solarize")) << "an 8-bit-only mode";
  EXPECT_TRUE(on_float.count("Multiply"));
  for (const char *file : {"Data/CompleteModeList.QvStr", "Data/CompleteModeListHDR.QvStr", "Data/ModeList.QvStr",
                           "Data/ModeListHDR.QvStr"}) {
    SCOPED_TRACE(file);
    const std::set<std::string> &expected = std::string(file).find("HDR") != std::string::npos ? on_float : every;
    char path[QvMAX_PATH];
    ASSERT_TRUE(Qv_GetDataPath(file, path));
    const ULONG list = Qv_RestoreObjectFromDisk(path);
    ASSERT_NE(list, 0u);
    made.push_back(list);
    std::vector<ULONG> items;
    CollectMenuItems(list, &items);
    std::set<std::string> named;
    for (ULONG item : items) {
      const char *name = Qv__ModeEntryName(item);
      if (!name || !Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetObjectName))) continue;  // a category
      const std::string mode = name;
      if (mode[0] == '(') continue;
      EXPECT_TRUE(expected.count(mode)) << mode << " is no registered mode";
      EXPECT_TRUE(named.insert(mode).second) << mode << " twice";
    }
    EXPECT_EQ(named, expected);
  }
}

// A mode's options panel is titled with the name the menus give the mode
// ("Motion Blur"), whichever class part answers for the panel.
TEST_F(PaintModeSelectorTest, ModePanelsAreTitledAsTheMenusNameTheModes) {
  char path[QvMAX_PATH];
  ASSERT_TRUE(Qv_GetDataPath("Data/CompleteModeList.QvStr", path));
  const ULONG list = Qv_RestoreObjectFromDisk(path);
  ASSERT_NE(list, 0u);
  made.push_back(list);
  std::vector<ULONG> items;
  CollectMenuItems(list, &items);
  int titled = 0;
  for (ULONG item : items) {
    const char *name = Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetObjectName));
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetMenuItemText));
    if (!name || !text || name[0] == '(') continue;
    SCOPED_TRACE(name);
    const ULONG mode = Qv_CreateObject((std::string(name) + "Mode").c_str());
    ASSERT_NE(mode, 0u);
    // Null for a mode with no settings: the shared panel says "None".
    if (const ULONG panel = ULONG(Qv_DoMethod(mode, Qv_CreateModePanel))) {
      const ULONG first = ULONG(Qv_DoMethod(panel, Qv_GetFirstItem));
      const char *title = first ? Qv_WordToPtr<const char>(Qv_DoMethod(first, Qv_GetLabel)) : nullptr;
      EXPECT_STREQ(title, text);
      ++titled;
      Qv_DisposeObject(panel);
    }
    Qv_DisposeObject(mode);
  }
  EXPECT_GT(titled, 40) << "the modes with settings of their own";
}

// The arrows step the image base's current mode through the complete list.
TEST_F(PaintModeSelectorTest, ArrowsStepTheCurrentModeThroughTheCompleteList) {
  const ULONG panel = Qv_CreateObject("PaintModeSelectorPlugin", QvTAG_Done);
  ASSERT_NE(panel, 0u);
  made.push_back(panel);
  char path[QvMAX_PATH];
  ASSERT_TRUE(Qv_GetDataPath("Data/CompleteModeList.QvStr", path));
  const ULONG complete = Qv_RestoreObjectFromDisk(path);
  made.push_back(complete);
  std::vector<ULONG> buttons;
  shelltest::CollectByClass(panel, Qv_ButtonClassID, &buttons);
  ULONG next = 0, previous = 0;
  for (ULONG b : buttons) {
    if (Qv_DoMethod(b, Qv_GetUserData) == Qv_ModeSelectorNext) next = b;
    if (Qv_DoMethod(b, Qv_GetUserData) == Qv_ModeSelectorPrevious) previous = b;
  }
  ASSERT_TRUE(next && previous);
  std::snprintf(Qv_ImageBase->DefaultModeName, sizeof Qv_ImageBase->DefaultModeName, "Paint");
  const ULONG expected = Qv__StepModeList(complete, "Paint", 1);
  ASSERT_NE(expected, 0u);
  Qv_DoNotify(next, Qv_ButtonPressed, 1);
  EXPECT_STREQ(Qv_ImageBase->DefaultModeName, Qv__ModeEntryName(expected));
  Qv_DoNotify(previous, Qv_ButtonPressed, 1);
  EXPECT_STREQ(Qv_ImageBase->DefaultModeName, "Paint");
}

// Modes chosen in the menu one after another while the paint layer's thread
// is still taking the earlier ones: the layer ends in the last one chosen,
// and the current mode name is never written on this thread while that
// thread reads it (a ThreadSanitizer build reports it if it is).
TEST_F(PaintModeSelectorTest, ModesChosenWhileTheLayerTakesThemEndInTheLastOne) {
  Qv_Image *image = NewActivePicture();
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = image->paint_layer;
  const ULONG menu = NewSelectorMenu();
  ASSERT_NE(menu, 0u);
  const ULONG darken = Qv_CreateObject("MenuItem", Qv_SetObjectName, "Darken", Qv_SetMenuItemText, "Darken");
  const ULONG lighten = Qv_CreateObject("MenuItem", Qv_SetObjectName, "Lighten", Qv_SetMenuItemText, "Lighten");
  made.push_back(darken);
  made.push_back(lighten);
  for (int i = 0; i < 200; ++i) Qv_DoNotify(menu, Qv_ClosePopUp, i % 2 ? lighten : darken);
  Qv_DoNotify(menu, Qv_ClosePopUp, darken);
  ASSERT_TRUE(testutil::ImageThreadReached(layer, 10000));
  EXPECT_STREQ(layer->pending_mode_name, "Darken");
  char current[Qv_ModeNameSize];
  Qv_CopyDefaultModeName(Qv_ImageBase, current, sizeof current);
  EXPECT_STREQ(current, "Darken");
  Qv_DisposeImageObject(image);
}

// A mode chosen in the menu while the paint layer's thread is still busy,
// then a step recorded at once on another thread (a stroke started in the
// view straight after the choice): the step paints with the chosen mode,
// which the history holds before it.
TEST_F(PaintModeSelectorTest, AStepRightAfterAChoiceTakesTheChosenMode) {
  Qv_Image *image = NewActivePicture();
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = image->paint_layer;
  ASSERT_TRUE(testutil::ImageThreadReached(layer, 10000));
  ASSERT_STREQ(Qv_NewestModeName(layer), "Paint");
  const ULONG menu = NewSelectorMenu();
  ASSERT_NE(menu, 0u);
  const ULONG multiply = Qv_CreateObject("MenuItem", Qv_SetObjectName, "Multiply", Qv_SetMenuItemText, "Multiply");
  made.push_back(multiply);
  std::string painting;
  {
    testutil::ImageThreadGate busy(layer);
    ASSERT_TRUE(busy.Posted());
    Qv_DoNotify(menu, Qv_ClosePopUp, multiply);
    Qv_DoImageMethod(image, Qv_FillLayer, layer);
    painting = Qv_NewestModeName(layer);
  }
  ASSERT_TRUE(testutil::ImageThreadReached(layer, 10000));
  EXPECT_EQ(painting, "Multiply") << "the step did not take the mode chosen before it";
  EXPECT_STREQ(Qv_NewestModeName(layer), "Multiply");
  // Newest first: the fill, and older than it the mode it paints with.
  const ULONG newest = ULONG(Qv_DoMethod(image->history, Qv_GetFirstItem));
  ASSERT_NE(newest, 0u);
  EXPECT_NE(Qv_GetObjectClassID(newest), ULONG(QvClassID_ModeAction)) << "the mode was recorded after the step";
  bool modeBefore = false;
  for (ULONG older = ULONG(Qv_DoMethod(image->history, Qv_GetNextItem, newest)); older && !modeBefore;
       older = ULONG(Qv_DoMethod(image->history, Qv_GetNextItem, older)))
    modeBefore = Qv_GetObjectClassID(older) == QvClassID_ModeAction;
  EXPECT_TRUE(modeBefore);
  Qv_DisposeImageObject(image);
}

// "(Uncategorised)" shows the complete list when it has fewer members than
// the screen has rows; otherwise a message says why and the menu stays.
TEST_F(PaintModeSelectorTest, TooLongCompleteListIsRefusedWithAMessage) {
  const ULONG popUp = NewSelectorMenu();
  ASSERT_NE(popUp, 0u);
  const ULONG menuGroup = ListMembers(ULONG(Qv_DoMethod(popUp, Qv_GetPopUpContent))).at(0);
  const ULONG categorised = ListMembers(menuGroup).at(0);
  char path[QvMAX_PATH];
  ASSERT_TRUE(Qv_GetDataPath("Data/CompleteModeList.QvStr", path));
  const ULONG reference = Qv_RestoreObjectFromDisk(path);
  made.push_back(reference);
  const LONG members = LONG(ListMembers(reference).size());
  const Qv_DrawInfo *measure = Qv_GetGlobalData()->MeasureDrawInfo;
  ASSERT_NE(measure, nullptr);
  const LONG row = LONG(measure->fontHeight) + 2;
  const ULONG uncategorised = Qv_CreateObject("MenuItem", Qv_SetObjectName, "(Uncategorised)");
  made.push_back(uncategorised);
  for (const bool fits : {false, true}) {
    SCOPED_TRACE(fits);
    const LONG rows = fits ? members + 1 : members;
    Qv_DoMethod(screen, Qv_SetScreenHeight, 50 + rows * row);
    ASSERT_EQ(Qv__ModeMenuRows(), ULONG(rows));
    std::thread choose([&] { Qv_DoNotify(popUp, Qv_ClosePopUp, uncategorised); });
    if (!fits) {
      Window *asked = nullptr;
      ASSERT_TRUE(shelltest::WaitUntil([&] {
        Forbid();
        asked = IntuitionBase->ActiveWindow;
        Permit();
        return asked != nullptr;
      })) << "no message";
      Qv_InjectKey(asked, XK_Return, '\r', TRUE, 0);
      Qv_InjectKey(asked, XK_Return, 0, FALSE, 0);
    }
    choose.join();
    const ULONG shown = ListMembers(menuGroup).at(0);
    if (fits) EXPECT_NE(shown, categorised);
    else EXPECT_EQ(shown, categorised);
    EXPECT_EQ(ListMembers(shown).size(), fits ? size_t(members) : ListMembers(categorised).size());
  }
}

}  // namespace
