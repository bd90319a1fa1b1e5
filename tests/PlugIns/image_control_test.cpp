// The image control panel: its choosers are disabled without an active
// image or layer, the layer chooser offers every layer with the current one
// not pressable, and the alpha and secondary choosers lay their candidates
// out in halving column counts that stop at one column.
#include <gtest/gtest.h>

#include <vector>

#include "Qv/Button.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Vls/Image.h"
#include "Vls/ImagePopUp.h"
#include "Vls/PlugIns/ImageControlPlugin.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "tests/shell/shell_testutil.h"

namespace {

// Collects the direct members in their order, without descending into them. A group of 0 gives an
// empty vector.
std::vector<ULONG> MembersOf(ULONG group) {
  std::vector<ULONG> members;
  for (ULONG m = group ? ULONG(Qv_DoMethod(group, Qv_GetFirstItem)) : 0; m;
       m = ULONG(Qv_DoMethod(group, Qv_GetNextItem, m)))
    members.push_back(m);
  return members;
}

class ImageControlTest : public shelltest::ProgramFixture {
 protected:
  // A listed image with a paint layer.
  static Qv_Image *ListedImage() {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    // A null return covers both a failed creation and a failed allocation, so callers need a
    // single check.
    if (!image || !Qv_AllocImage(image, 8, 6, 24, 0)) return nullptr;
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 6, 24);
    return image;
  }
  // Tests call this again after ListedImage, because listing can change which image is active.
  static void Activate(Qv_Image *image) { Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image); }
};

TEST_F(ImageControlTest, ChoosersFollowTheActiveImageAndOfferItsLayers) {
  const ULONG panel = Qv_CreateObject("ImageControlPlugin");
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(Qv_ImageBase->ImageControlPanel, panel);
  const ULONG layerChooser = Qv_GetImageControlChooser(panel, Qv_ChooseLayer);
  const ULONG secondaryChooser = Qv_GetImageControlChooser(panel, Qv_ChooseSecondary);
  ASSERT_NE(layerChooser, 0u);
  EXPECT_EQ(Qv_DoMethod(layerChooser, Qv_GetDisableCount), 1u);
  // Without an active image the builder returns 0 instead of an empty row.
  EXPECT_EQ(Qv__BuildImageControlChoices(panel, Qv_ChooseLayer), 0u);

  Qv_Image *image = ListedImage();
  ASSERT_NE(image, nullptr);
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 6, 24);
  Activate(image);
  Qv_DoMethod(panel, Qv_SetActiveImage, image);  // as the root image's notice does on the panel's thread
  EXPECT_EQ(Qv_DoMethod(layerChooser, Qv_GetDisableCount), 0u);

  const ULONG row = Qv__BuildImageControlChoices(panel, Qv_ChooseLayer);
  ASSERT_NE(row, 0u);
  const std::vector<ULONG> cells = MembersOf(row);
  std::vector<ULONG> layers;
  // Gathers the handles in layer order, so the loop below can compare cell i with layer i and
  // thereby checks the order of the cells too.
  for (Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer)) layers.push_back(Qv_GetImageHandle(layer));
  ASSERT_EQ(cells.size(), layers.size());
  ASSERT_GE(cells.size(), 2u);
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(Qv_DoMethod(cells[i], Qv_GetUserData), layers[i]);
    const bool current = layers[i] == Qv_GetImageHandle(image->current_layer);
    // The current layer's cell is of some class other than the button class, which is how it is
    // kept from being pressed; the other cells must be buttons.
    EXPECT_EQ(Qv_GetObjectClassID(cells[i]) == Qv_ButtonClassID, !current) << i;
  }
  // The built row is disposed of here by the caller, before the next build.
  Qv_DisposeObject(row);

  // No other image and no secondary image: nothing to offer. With one, a
  // "None" cell leads.
  EXPECT_EQ(Qv__BuildImageControlChoices(panel, Qv_ChooseSecondary), 0u);
  Qv_Image *other = ListedImage();
  ASSERT_NE(other, nullptr);
  Activate(image);
  // The secondary image is set on the paint layer, and the other image is then no candidate
  // itself: the grid below has one row with one cell.
  Qv_DoImageMethod(image->paint_layer, Qv_SetSecondaryImage, other);
  const ULONG grid = Qv__BuildImageControlChoices(panel, Qv_ChooseSecondary);
  ASSERT_NE(grid, 0u);
  const std::vector<ULONG> rows = MembersOf(grid);
  ASSERT_EQ(rows.size(), 1u);
  const std::vector<ULONG> offered = MembersOf(rows[0]);
  ASSERT_EQ(offered.size(), 1u);
  // User data of 0 stands for no image, which marks this as the "None" cell.
  EXPECT_EQ(Qv_DoMethod(offered[0], Qv_GetUserData), 0u);
  Qv_DisposeObject(grid);
  EXPECT_NE(secondaryChooser, 0u);
  Qv_DisposeObject(panel);
}

TEST_F(ImageControlTest, FortyCandidatesTakeHalvingColumnCountsDownToOne) {
  const ULONG panel = Qv_CreateObject("ImageControlPlugin");
  ASSERT_NE(panel, 0u);
  Qv_Image *active = ListedImage();
  ASSERT_NE(active, nullptr);
  // With the active image this makes 41 listed images; the active one is not offered, which leaves
  // 40 candidates.
  for (int i = 0; i < 40; ++i) ASSERT_NE(ListedImage(), nullptr);
  Activate(active);  // listing an image may have made it the active one
  const LONG room = Qv_ImagePopUpRoom();
  // Keeps the widths derived below well above zero: room / 20 is at least 5.
  ASSERT_GT(room, 100);
  // The thumbnail width is shared program state, so it is put back after the loop.
  const ULONG savedThumb = Qv_ImageBase->ThumbWidth;
  // From 40 the column count halves, rounding up, until the thumbnails fit: 20, 10, 5, 3, 2, 1. At
  // room / 20 twenty fit; one pixel more and twenty no longer do, so ten are used. At room * 4 not
  // even one fits, and the count still stays at 1.
  struct Case {
    LONG thumb;
    size_t columns;
  } cases[] = {{room / 20, 20},    {room / 20 + 1, 10}, {room / 5, 5},    {room / 5 + 1, 3},
               {room / 3 + 1, 2}, {room / 2 + 1, 1},   {room * 4, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.thumb);
    Qv_ImageBase->ThumbWidth = ULONG(c.thumb);
    const ULONG grid = Qv__BuildImageControlChoices(panel, Qv_ChooseAlpha);
    ASSERT_NE(grid, 0u);
    const std::vector<ULONG> rows = MembersOf(grid);
    // The row count is rounded up: with 3 columns, (40 + 2) / 3 gives 14 rows, 13 full ones and a
    // last one with a single cell.
    ASSERT_EQ(rows.size(), (40 + c.columns - 1) / c.columns);
    EXPECT_EQ(MembersOf(rows[0]).size(), c.columns);
    size_t total = 0;
    // The sum shows that a short last row neither drops candidates nor is padded with extra cells.
    for (ULONG row : rows) total += MembersOf(row).size();
    EXPECT_EQ(total, 40u);
    Qv_DisposeObject(grid);
  }
  Qv_ImageBase->ThumbWidth = savedThumb;
  Qv_DisposeObject(panel);
}

// A filler that puts one item per menu, its user data the menu's number.
ULONG OneItem(ULONG popup, Qv_ImageControlMenu menu) {
  // The offset of 100 ties an item to its menu and keeps the value from being 0. The result is 1
  // if the item was added, else 0.
  return Qv_AddObject(popup, "MenuItem", Qv_SetUserData, 100 + ULONG(menu)) != 0;
}

TEST_F(ImageControlTest, MenusComeFromTheFillerAndFollowTheImageAndLayer) {
  // The filler has to be set before the panel is created. It is cleared right after, ahead of the
  // check, so that a failed creation does not leave it set for later tests.
  Qv_SetImageControlMenuFiller(OneItem);
  const ULONG panel = Qv_CreateObject("ImageControlPlugin");
  Qv_SetImageControlMenuFiller(nullptr);
  ASSERT_NE(panel, 0u);
  for (ULONG m = Qv_ImageMenu; m <= Qv_SecondaryMenu; ++m) {
    const ULONG menu = Qv_GetImageControlMenu(panel, Qv_ImageControlMenu(m));
    ASSERT_NE(menu, 0u) << m;
    std::vector<ULONG> items;
    // The items are looked for in the pop-up's content object, not in the menu's own handle. They
    // are still there although the filler has been cleared.
    shelltest::CollectByClass(ULONG(Qv_DoMethod(menu, Qv_GetPopUpContent)), Qv_MenuItemClassID, &items);
    ASSERT_EQ(items.size(), 1u) << m;
    EXPECT_EQ(Qv_DoMethod(items[0], Qv_GetUserData), 100 + m);
    EXPECT_EQ(Qv_DoMethod(menu, Qv_GetDisableCount), 1u) << "no image: disabled";
  }
  Qv_Image *image = ListedImage();
  ASSERT_NE(image, nullptr);
  Activate(image);
  // Sent directly, so the disable counts can be read at once without waiting for the notice.
  Qv_DoMethod(panel, Qv_SetActiveImage, image);
  for (ULONG m = Qv_ImageMenu; m <= Qv_SecondaryMenu; ++m)
    EXPECT_EQ(Qv_DoMethod(Qv_GetImageControlMenu(panel, Qv_ImageControlMenu(m)), Qv_GetDisableCount), 0u) << m;
  Qv_DisposeObject(panel);
  // Without a filler the panel has no menus.
  const ULONG plain = Qv_CreateObject("ImageControlPlugin");
  EXPECT_EQ(Qv_GetImageControlMenu(plain, Qv_ImageMenu), 0u);
  Qv_DisposeObject(plain);
}

}  // namespace
