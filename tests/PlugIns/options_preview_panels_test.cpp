// The tool-options, mode-options, preview and main-menu panels on the whole
// program: what they publish in the image base and clear again, the option
// panels stored without their content, the preview following the active
// image, and the main-menu strip's header in a row and in a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/MenuItem.h"
#include "Qv/Pages.h"
#include "Qv/PopUp.h"
#include "Qv/StoredText.h"
#include "Qv/Text.h"
#include "Vls/ImageIcon.h"
#include "Vls/ImageView.h"
#include "Vls/PlugIns/MainMenuPlugin.h"
#include "Vls/PlugIns/ModeOptionsPlugin.h"
#include "Vls/PlugIns/PluginContainer.h"
#include "Vls/PlugIns/PreviewPlugin.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/ToolOptionsPlugin.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "tests/shell/shell_testutil.h"

namespace {

using Field = ULONG Qv_ImageBaseData::*;

// An options panel class and the image base fields it publishes.
struct OptionsKind {
  const char *name;
  ULONG classId;
  // Pointers to members rather than values, so one test body can read the fields of either panel
  // class through FieldOf.
  Field group, panel;
};
// Both classes follow the same rules for publishing, storing and giving back content, so the
// option panel tests that loop over this table hold them to identical checks.
const OptionsKind kOptionsKinds[] = {
    {"ToolOptionsPlugin", Qv_ToolOptionsPluginClassID, &Qv_ImageBaseData::ToolOptionsGroup,
     &Qv_ImageBaseData::ToolOptionsPanel},
    {"ModeOptionsPlugin", Qv_ModeOptionsPluginClassID, &Qv_ImageBaseData::ModeOptionsGroup,
     &Qv_ImageBaseData::ModeOptionsPanel},
};

// Reads the field at the time of the call. Panels coming and going change it, so tests that need
// the earlier value keep it in a local.
ULONG FieldOf(Field field) { return Qv_ImageBase->*field; }

// The box comes back as a plain word and is used without a null check, so the object passed must
// have one.
const Qv_ObjectBox *Box(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

// The header row: the first member of the panel's outer group.
ULONG HeaderOf(ULONG panel) { return ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)); }

ULONG Count(ULONG group) { return ULONG(Qv_DoMethod(group, Qv_GetItemCount)); }

// Keeps the images a test makes, so that they are disposed after the test body even when an
// assertion ends it early.
class OptionsPreviewPanels : public shelltest::ProgramFixture {
 protected:
  // A listed 40 x 30 image, not active yet.
  Qv_Image *MakeImage() {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    if (!image || !Qv_AllocImage(image, 40, 30, 24, 0)) return nullptr;
    // Listing the image doesn't activate it: tests choose the active image themselves with
    // Qv_SetActiveImage.
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    images.push_back(image);
    return image;
  }
  void TearDown() override {
    // The active image is cleared before the images are disposed, so that none of them goes while
    // the program still treats it as active. The guards matter because TearDown also runs after a
    // failed SetUp, when the image base may be absent.
    if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, 0);
    for (Qv_Image *image : images) Qv_DisposeImageObject(image);
    shelltest::ProgramFixture::TearDown();
  }
  std::vector<Qv_Image *> images;
};

TEST_F(OptionsPreviewPanels, OptionPanelsPublishTheirGroupAndGiveTheOwnersPartBackWhenTheyGo) {
  for (const OptionsKind &kind : kOptionsKinds) {
    SCOPED_TRACE(kind.name);
    // Two panels of one class are open together. The second one takes over both fields, which is
    // what makes the disposal of the older one below worth checking.
    const ULONG older = Qv_CreateObject(kind.name);
    const ULONG panel = Qv_CreateObject(kind.name);
    ASSERT_TRUE(older && panel);
    EXPECT_EQ(Qv_GetObjectClassID(panel), kind.classId);
    EXPECT_EQ(FieldOf(kind.panel), panel) << "the newest panel holds the fields";
    const ULONG content = FieldOf(kind.group);
    ASSERT_NE(content, 0u);
    // The search climbs from the published group to the panel, proving that the group belongs to
    // the newest panel and not to the older one.
    EXPECT_EQ(Qv_SearchHierachyForClassId(content, kind.classId), panel);
    EXPECT_EQ(Count(content), 0u);

    // An older panel going, empty, leaves the newest one's fields alone.
    Qv_DisposeObject(older);
    EXPECT_EQ(FieldOf(kind.panel), panel);
    EXPECT_EQ(FieldOf(kind.group), content);

    // The owner's settings go into the group, as a mode or tool puts them.
    const ULONG settings = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel, "Radius", Qv_TokenEnd, 0);
    ASSERT_TRUE(Qv_DoMethod(content, Qv_AddHead, settings));
    // The panel is disposed with the settings still inside. They must be detached first, since
    // they belong to the tool or mode: afterwards they still exist, have no parent and keep their
    // one label.
    Qv_DisposeObject(panel);
    EXPECT_NE(Qv_GetObjectInstance(settings), nullptr) << "the settings belong to their owner";
    EXPECT_EQ(Qv_GetParentObject(settings), 0u);
    EXPECT_EQ(Count(settings), 1u);
    EXPECT_EQ(FieldOf(kind.group), 0u);
    EXPECT_EQ(FieldOf(kind.panel), 0u);
    // Nothing else owns the settings once the panel has given them back, so the test disposes
    // them.
    Qv_DisposeObject(settings);
  }
}

TEST_F(OptionsPreviewPanels, OptionPanelsAreStoredWithoutTheirContentAndComeBackEmpty) {
  for (const OptionsKind &kind : kOptionsKinds) {
    SCOPED_TRACE(kind.name);
    const ULONG panel = Qv_CreateObject(kind.name);
    ASSERT_NE(panel, 0u);
    // A distinctive label, so that finding it in the stored text can mean only that the content
    // was stored too.
    const ULONG settings = Qv_CreateObject("Text", Qv_SetLabel, "stored-settings-label");
    ASSERT_TRUE(Qv_DoMethod(FieldOf(kind.group), Qv_AddHead, settings));
    ULONG size = 0;
    STRPTR text = Qv_StoreObjectToBuffer(panel, &size, 0);
    ASSERT_NE(text, nullptr);
    const std::string stored(text, size);
    EXPECT_NE(stored.find(kind.name), std::string::npos);
    EXPECT_EQ(stored.find("stored-settings-label"), std::string::npos) << stored;
    // A stored object opens one brace for its own block. A second brace would mean a stored child,
    // even one without the label.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '{'), 1) << "no child block: " << stored;
    // The original panel goes before the restore, so the fields checked below can only have been
    // set by the restored panel. The stored text is a separate buffer and stays valid until it is
    // freed.
    Qv_DisposeObject(panel);
    Qv_DisposeObject(settings);

    const ULONG restored = Qv_CreateObjectsFromString(text);
    Qv_FreeStoredObjectBuffer(text);
    ASSERT_NE(restored, 0u);
    EXPECT_EQ(Qv_GetObjectClassID(restored), kind.classId);
    EXPECT_EQ(FieldOf(kind.panel), restored);
    ASSERT_NE(FieldOf(kind.group), 0u);
    EXPECT_EQ(Count(FieldOf(kind.group)), 0u) << "empty until a tool or mode fills it";
    Qv_DisposeObject(restored);
  }
}

// At start-up the toolbar makes its tool current before the panel layout
// is restored, and a restored layout replaces the panel: the current tool's
// options, shown while no panel was there, come into the new one.
TEST_F(OptionsPreviewPanels, ToolOptionsPanelTakesInTheCurrentToolsOptions) {
  const ULONG tool = Qv_CreateObject("RootTool");
  ASSERT_NE(tool, 0u);
  const ULONG options = Qv_CreateObject("Group", QvTAG_Done);
  ASSERT_NE(options, 0u);
  Qv_DoMethod(tool, Qv_SetToolOptions, options);
  // Showing options without a panel must leave them unparented and do no harm. The tool is made
  // current afterwards, which is how a panel created later finds them.
  Qv_DoMethod(tool, Qv_ShowToolOptions);
  EXPECT_EQ(Qv_GetParentObject(options), 0u) << "no panel yet";
  Qv_SetCurrentTool(tool);

  // The second round shows that the options survived the first panel's disposal and can be taken
  // in again, as when a restored layout replaces the panel.
  for (int build = 0; build < 2; ++build) {
    SCOPED_TRACE(build);
    const ULONG panel = Qv_CreateObject("ToolOptionsPlugin");
    ASSERT_NE(panel, 0u);
    EXPECT_EQ(ULONG(Qv_DoMethod(FieldOf(&Qv_ImageBaseData::ToolOptionsGroup), Qv_GetFirstItem)), options);
    Qv_DisposeObject(panel);
    EXPECT_EQ(Qv_GetParentObject(options), 0u) << "the options stay the tool's";
  }
  // The current tool is cleared before the tool is disposed, so that the program isn't left with a
  // dead handle. The options are not disposed here because they are the tool's.
  Qv_SetCurrentTool(0);
  Qv_DisposeObject(tool);
}

TEST_F(OptionsPreviewPanels, PreviewShowsNothingWithoutAnImageThenFollowsTheActiveOne) {
  const ULONG root = Qv_GetImageHandle(Qv_ImageBase->RootImage);
  ASSERT_NE(root, 0u);
  const ULONG panel = Qv_CreateObject("PreviewPlugin");
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(Qv_GetObjectClassID(panel), Qv_PreviewPluginClassID);
  // Despite its name, this field holds the image icon inside the panel, not the panel itself; the
  // panel is found by searching upwards from the icon.
  const ULONG icon = Qv_ImageBase->PreviewPanel;
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(Qv_GetObjectClassID(icon), QvClassID_ImageIcon);
  EXPECT_EQ(Qv_SearchHierachyForClassId(icon, Qv_PreviewPluginClassID), panel);
  const Qv_ImageView *view = Qv_ImageViewFromHandle(ULONG(Qv_DoMethod(icon, Qv_GetImageIconView)));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Qv_ViewHead(view)->image, nullptr) << "no image open";

  Qv_Image *first = MakeImage();
  Qv_Image *second = MakeImage();
  ASSERT_TRUE(first && second);
  // Returning to the first image shows that the preview follows repeated changes, not just the
  // first one. The view is polled because it may take over the image after the call has returned.
  for (Qv_Image *image : {first, second, first}) {
    Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
    EXPECT_TRUE(shelltest::WaitUntil([&] { return Qv_ViewHead(view)->image == image; }))
        << (image == first ? "first" : "second");
  }
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, 0);
  EXPECT_TRUE(shelltest::WaitUntil([&] { return Qv_ViewHead(view)->image == nullptr; }));

  // A preview made while an image is active shows it at once.
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, second);
  const ULONG later = Qv_CreateObject("PreviewPlugin");
  ASSERT_NE(later, 0u);
  const ULONG laterIcon = Qv_ImageBase->PreviewPanel;
  // Read without waiting, unlike the switches above: a new preview must pick up the active image
  // while it is being created.
  EXPECT_EQ(Qv_ViewHead(Qv_ImageViewFromHandle(ULONG(Qv_DoMethod(laterIcon, Qv_GetImageIconView))))->image, second);
  // The view read earlier belongs to this panel, so it must not be used after this line.
  Qv_DisposeObject(panel);
  EXPECT_EQ(Qv_ImageBase->PreviewPanel, laterIcon) << "an older panel leaves the newer icon published";
  Qv_DisposeObject(later);
  EXPECT_EQ(Qv_ImageBase->PreviewPanel, 0u);
}

TEST_F(OptionsPreviewPanels, ThePanelContainersMenuOffersThePreview) {
  const ULONG container = Qv_CreateObject("PluginContainer");
  ASSERT_NE(container, 0u);
  // The menu button sits beside the container's pages: walk the whole tree
  // from the outermost group a panel in it leads to.
  const ULONG first = Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, "First");
  ASSERT_TRUE(Qv_DoMethod(container, Qv_AddTail, first));
  // Climbs until an object has no parent. Starting the search at the container could miss the menu
  // button, which is its neighbour.
  ULONG outer = first;
  while (const ULONG parent = Qv_GetParentObject(outer)) outer = parent;
  std::vector<ULONG> popUps, items;
  shelltest::CollectByClass(outer, Qv_PopUpClassID, &popUps);
  // A pop-up's content is asked for separately, as the walk over the panel tree is not relied on
  // to reach the menu items.
  for (ULONG popUp : popUps)
    shelltest::CollectByClass(ULONG(Qv_DoMethod(popUp, Qv_GetPopUpContent)), Qv_MenuItemClassID, &items);
  ULONG offered = 0;
  for (ULONG item : items) {
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetMenuItemText));
    if (text && std::string(text) == "Preview") offered = item;
  }
  ASSERT_NE(offered, 0u) << popUps.size() << " pop-ups, " << items.size() << " items";
  // The callback takes its arguments as an array, with the chosen item first and the other slots
  // zero. Calling it directly stands for the user closing the menu on that item.
  IPTR chosen[8] = {offered};
  Qv__PluginContainerCallBack(container, 0, Qv_ClosePopUp, chosen);
  const ULONG icon = Qv_ImageBase->PreviewPanel;
  ASSERT_NE(icon, 0u) << "a preview panel was made";
  // The new preview has to land in the container whose menu was used. Disposing that container
  // then takes the preview along and clears the published icon.
  EXPECT_EQ(Qv_SearchHierachyForClassId(icon, Qv_PluginContainerClassID), container);
  Qv_DisposeObject(container);
  EXPECT_EQ(Qv_ImageBase->PreviewPanel, 0u);
}

TEST_F(OptionsPreviewPanels, MainMenuStripHidesItsHeaderOnceInARowAndKeepsItInAPage) {
  const ULONG row = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal);
  const ULONG page = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  const ULONG panel = Qv_CreateObject("MainMenuPlugin");
  ASSERT_TRUE(row && page && panel);
  EXPECT_EQ(Qv_GetObjectClassID(panel), Qv_MainMenuPluginClassID);
  const ULONG header = HeaderOf(panel);
  ASSERT_NE(header, 0u);
  // A group to move the strip into, and the hide count its header must have there after measuring.
  struct Step {
    ULONG group;
    LONG hidden;
  };
  // Alternates between the groups, so the header has to be hidden and shown again more than once.
  // The last step leaves the strip in the row.
  for (const Step &step : {Step{page, 0}, Step{row, 1}, Step{page, 0}, Step{row, 1}}) {
    // The strip must leave its old group before it is added to the next one; on the first step it
    // has no parent yet.
    if (const ULONG parent = Qv_GetParentObject(panel)) Qv_DoMethod(parent, Qv_Remove, panel);
    ASSERT_TRUE(Qv_DoMethod(step.group, Qv_AddTail, panel));
    // The header is adjusted during measuring. HideCount is a counter, so hiding on each of the
    // three passes would give 3 in the row instead of 1, and one showing in the page would then
    // not bring it back to 0.
    for (int pass = 0; pass < 3; ++pass) Qv_DoMethod(panel, Qv_AskObjectSize, 0, 0);
    EXPECT_EQ(LONG(Box(header)->HideCount), step.hidden) << (step.group == row ? "row" : "page");
  }
  // Taken out of the row first, so that disposing the row doesn't take the strip with it and the
  // strip can be disposed by itself.
  Qv_DoMethod(row, Qv_Remove, panel);
  Qv_DisposeObject(row);
  Qv_DisposeObject(page);
  Qv_DisposeObject(panel);
}

TEST_F(OptionsPreviewPanels, MainMenuStripTakesInTheImageBaseObjectOnceAndGivesItBack) {
  const ULONG panel = Qv_CreateObject("MainMenuPlugin");
  ASSERT_NE(panel, 0u);
  Qv_DoMethod(panel, Qv_AskObjectSize, 0, 0);  // nothing to take in yet
  const ULONG menu = Qv_CreateObject("Text", Qv_SetLabel, "menu");
  ASSERT_NE(menu, 0u);
  Qv_ImageBase->MainMenuObject = menu;
  // The strip takes in the published object while measuring. Repeated passes must not add it
  // again: the count stays at 2, the menu object and the filler.
  for (int pass = 0; pass < 3; ++pass) Qv_DoMethod(panel, Qv_AskObjectSize, 0, 0);
  const ULONG strip = Qv_GetParentObject(menu);
  ASSERT_NE(strip, 0u);
  EXPECT_EQ(Qv_SearchHierachyForClassId(strip, Qv_MainMenuPluginClassID), panel);
  EXPECT_EQ(ULONG(Qv_DoMethod(strip, Qv_GetFirstItem)), menu) << "first in the strip";
  EXPECT_EQ(Count(strip), 2u) << "taken in once, before the strip's filler";
  // The menu object is still inside the strip here, so the panel has to detach it before its own
  // groups are disposed.
  Qv_DisposeObject(panel);
  EXPECT_NE(Qv_GetObjectInstance(menu), nullptr) << "the object belongs to the image base";
  EXPECT_EQ(Qv_GetParentObject(menu), 0u);
  // The field is cleared before the object goes, so that the image base doesn't keep a handle to a
  // disposed object during teardown.
  Qv_ImageBase->MainMenuObject = 0;
  Qv_DisposeObject(menu);
}

}  // namespace
