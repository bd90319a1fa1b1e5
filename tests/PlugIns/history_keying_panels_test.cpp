// The history and keying panels: never registered by the application, and
// when their classes are added by hand the history panel follows the active
// image's current layer (its history list, else a placeholder) and gives
// the list back whole when it goes; the keying panel holds its controls.
#include <gtest/gtest.h>

#include <set>

#include "Qv/CheckBox.h"
#include "Qv/ColourEdit.h"
#include "Qv/CompactSlider.h"
#include "Vls/PlugIns/ImageTreePlugin.h"
#include "Vls/PlugIns/KeyingPlugin.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "tests/shell/shell_testutil.h"

namespace historykeying {

// Every object of a class below `root`, following members and superclass
// parts (an object reached both ways counts once).
void PanelMembersOfClass(ULONG root, ULONG classId, std::set<ULONG> *found) {
  // The handle is resolved before its members are asked for; one without an instance ends this
  // branch and adds nothing to the set.
  Qv_Object *instance = Qv_GetObjectInstance(root);
  if (!instance) return;
  if (instance->Class && instance->Class->ClassID == classId) found->insert(root);
  // Qv_GetNextItem takes the member just visited, so the walk needs no index and ends when a
  // handle of 0 comes back.
  for (ULONG m = ULONG(Qv_DoMethod(root, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(root, Qv_GetNextItem, m)))
    PanelMembersOfClass(m, classId, found);
  // The superclass part is an object with its own handle and members, so controls held there would
  // be missed by walking the members alone.
  if (instance->SuperHandle) PanelMembersOfClass(instance->SuperHandle, classId, found);
}

// Searches depth first in the same order as PanelMembersOfClass, but stops at the first match. The
// root counts as held by itself.
bool PanelHolds(ULONG root, ULONG object) {
  if (root == object) return true;
  Qv_Object *instance = Qv_GetObjectInstance(root);
  if (!instance) return false;
  for (ULONG m = ULONG(Qv_DoMethod(root, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(root, Qv_GetNextItem, m)))
    if (PanelHolds(m, object)) return true;
  return instance->SuperHandle && PanelHolds(instance->SuperHandle, object);
}

class HistoryKeyingPanels : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    shelltest::ProgramFixture::SetUp();
    // These two checks must come before the class registrations below: creating an object of an
    // unregistered class gives 0, and afterwards the names would be known.
    ASSERT_EQ(Qv_CreateObject("ImageTreePlugin"), 0u) << "the application does not register it";
    ASSERT_EQ(Qv_CreateObject("KeyingPlugin"), 0u) << "the application does not register it";
    ASSERT_TRUE(Qv_InitImageTreePluginClass(Qv_GetGlobalData()));
    ASSERT_TRUE(Qv_InitKeyingPluginClass(Qv_GetGlobalData()));
  }
  void TearDown() override {
    // The classes go while the program is still up; the tests have disposed of their panels by
    // then.
    Qv_CleanupImageTreePluginClass();
    Qv_CleanupKeyingPluginClass();
    shelltest::ProgramFixture::TearDown();
  }
};

TEST_F(HistoryKeyingPanels, HistoryPanelShowsTheActiveImagesHistoryAndGivesItBack) {
  Qv_Image *root = Qv_ImageBase->RootImage;
  ASSERT_NE(root, nullptr);
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 8, 8, 24, 0));
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 8, 8);
  ASSERT_NE(image->history, 0u);
  // Listing the image may have made it active, so it is deactivated before the panel is created to
  // start from the placeholder.
  Qv_DoImageMethod(root, Qv_SetActiveImage, 0);
  const ULONG panel = Qv_CreateObject("ImageTreePlugin");
  ASSERT_NE(panel, 0u);
  EXPECT_FALSE(PanelHolds(panel, image->history)) << "no active image: the placeholder shows";
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_SetActiveImage, image), 1u);
  ASSERT_NE(image->current_layer, nullptr);
  EXPECT_TRUE(PanelHolds(panel, image->history)) << "a current layer: the history list shows";

  // The panel is disposed of while it still shows the list, which is the case where the list could
  // be destroyed along with it.
  Qv_DisposeObject(panel);
  ASSERT_NE(Qv_GetObjectInstance(image->history), nullptr) << "the list stays the image's";
  // A parent of 0 shows the list was detached from the panel, not merely left alive with a stale
  // link.
  EXPECT_EQ(Qv_GetParentObject(image->history), 0u);
  Qv_DoImageMethod(root, Qv_SetActiveImage, 0);
  // The image goes last and after it is deactivated, since the checks above still read its history
  // handle.
  Qv_DisposeImageObject(image);
}

TEST_F(HistoryKeyingPanels, KeyingPanelHoldsItsControls) {
  const ULONG panel = Qv_CreateObject("KeyingPlugin");
  ASSERT_NE(panel, 0u);
  // The counts are of distinct handles, so a slider reached through both a member and a superclass
  // part does not inflate the 3.
  const std::pair<ULONG, size_t> expected[] = {
      {Qv_ColourEditClassID, 1}, {Qv_CompactSliderClassID, 3}, {Qv_CheckBoxClassID, 1}};
  for (const auto &[classId, count] : expected) {
    // A fresh set for each class, as the collector adds to what it is given and never clears it.
    std::set<ULONG> found;
    PanelMembersOfClass(panel, classId, &found);
    EXPECT_EQ(found.size(), count) << std::hex << classId;
  }
  Qv_DisposeObject(panel);
}

}  // namespace historykeying
