// Coordinate conversions between images, layers and view windows.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "Qv/main.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/display/gridoverlay.h"
#include "Vls/lib/record/imagebase.h"
#include "image_testutil.h"

namespace {

using imgtest::BareRecord;

// An image of 40 x 30 shown in a view whose box starts at (100, 50).
class Coords : public ::testing::Test {
 protected:
  // Made after and freed before the image base record, whose list lock
  // their disposal takes.
  std::unique_ptr<BareRecord> image_, layer_;
  Qv_Image *image = nullptr;
  Qv_Image *layer = nullptr;
  Qv_ObjectBox box{};
  Qv_ImageViewHead view{};

  void SetUp() override {
    Qv__InitImageBaseRecord();
    image_ = std::make_unique<BareRecord>(QvImageKind_Image);
    layer_ = std::make_unique<BareRecord>(QvImageKind_PaintLayer);
    image = image_->get();
    layer = layer_->get();
    image->width = 40;
    image->height = 30;
    box.X = 100;
    box.Y = 50;
    view.image = image;
    view.box = &box;
    Zoom(200);
    image->current_view = View();
    layer->width = 10;
    layer->height = 8;
    layer->owner = image;
    layer->root = image;
    layer->pos.x = 5;
    layer->pos.y = -3;
  }
  void TearDown() override {
    Qv_ImageBase->ShowGrid = 0;
    layer_.reset();
    image_.reset();
    Qv__CleanupImageBaseRecord();
  }
  void Zoom(LONG percent) {
    view.zoomed_width = 40 * percent / 100;
    view.zoomed_height = 30 * percent / 100;
  }
  Qv_ImageView *View() { return reinterpret_cast<Qv_ImageView *>(&view); }
};

TEST_F(Coords, ViewFormsTruncateTowardZero) {
  EXPECT_EQ(ImageViewToImageX(View(), 103), 1);   // 200 %: box x + 3
  EXPECT_EQ(ImageToImageViewX(View(), 1), 102);
  EXPECT_EQ(ImageViewToImageX(View(), 99), 0);    // one left of the image
  EXPECT_EQ(ImageViewToImageY(View(), 55), 2);
  EXPECT_EQ(ImageToImageViewY(View(), 7), 64);
  Zoom(50);
  EXPECT_EQ(ImageViewToImageX(View(), 99), -2);
  EXPECT_EQ(ImageToImageViewX(View(), 3), 101);   // 20 x 3 / 40 = 1
  Zoom(300);
  EXPECT_EQ(ImageToWindowX(image, 10), 130);
  EXPECT_EQ(WindowToImageY(image, 50 + 89), 29);
}

TEST_F(Coords, RoundTripsImageViewImage) {
  for (LONG percent : {100, 200, 300, 800}) {
    Zoom(percent);
    for (LONG x = -5; x < 45; ++x) {
      ASSERT_EQ(WindowToImageX(image, ImageToWindowX(image, x)), x) << percent;
      ASSERT_EQ(WindowToImageY(image, ImageToWindowY(image, x)), x) << percent;
    }
  }
  // Zoomed out, every window pixel maps into the image pixel it shows.
  Zoom(25);
  for (LONG wx = 100; wx < 110; ++wx) {
    LONG x = WindowToImageX(image, wx);
    EXPECT_EQ(ImageToWindowX(image, x), wx);
    EXPECT_EQ(x, (wx - 100) * 4);
  }
}

TEST_F(Coords, LayersThroughTheirPlacement) {
  // Layer point (2, 4) sits at image (7, 1), at 200 % window (114, 52).
  EXPECT_EQ(LayerToWindowX(layer, 2, 4), 114);
  EXPECT_EQ(LayerToWindowY(layer, 2, 4), 52);
  for (LONG y = -2; y < 10; ++y)
    for (LONG x = -2; x < 12; ++x) {
      LONG wx = LayerToWindowX(layer, x, y), wy = LayerToWindowY(layer, x, y);
      ASSERT_EQ(WindowToLayerX(layer, wx), x);
      ASSERT_EQ(WindowToLayerY(layer, wy), y);
      ASSERT_EQ(Qv_ToolWindowToLayerX(layer, wx, wy), x);  // grid off
      ASSERT_EQ(Qv_ToolWindowToLayerY(layer, wx, wy), y);
    }
}

TEST_F(Coords, ToolsSnapToTheGridWhileItIsShown) {
  Zoom(100);
  EXPECT_EQ(Qv_ToolWindowToImageX(image, 114), 14);
  Qv_ImageBase->ShowGrid = 1;
  Qv_ImageBase->GridWidth = 10;
  Qv_ImageBase->GridHeight = 10;
  Qv_ImageBase->GridOffsetX = 0;
  Qv_ImageBase->GridOffsetY = 3;
  struct Case {
    LONG in, want;
  } xs[] = {{14, 10}, {15, 20}, {16, 20}, {0, 0}, {4, 0}, {5, 10}}, ys[] = {{11, 7}, {12, 17}, {7, 7}};
  for (const Case &c : xs) EXPECT_EQ(Qv_ToolWindowToImageX(image, 100 + c.in), c.want) << c.in;
  for (const Case &c : ys) EXPECT_EQ(Qv_ToolWindowToImageY(image, 50 + c.in), c.want) << c.in;
  // The layer form snaps in layer coordinates, each axis with its offset.
  EXPECT_EQ(Qv_ToolWindowToLayerX(layer, 100 + 19, 50 + 20), 10);  // layer x 14
  EXPECT_EQ(Qv_ToolWindowToLayerY(layer, 100 + 19, 50 + 5), 7);    // layer y 8
  // Left of the image, odd sizes and a grid of one find the nearest line.
  struct Snap {
    LONG v, g, o, want;
  } snaps[] = {{-4, 10, 0, 0}, {-6, 10, 0, -10}, {-5, 10, 0, 0}, {9, 1, 0, 9}, {-3, 1, 0, -3},
               {4, 3, 0, 3}, {5, 3, 0, 6}, {7, 3, 1, 8}};
  for (const Snap &s : snaps) EXPECT_EQ(Qv__SnapToGridAlways(s.v, s.g, s.o), s.want) << s.v << " " << s.g;
}

// The grid shown on a view lies on the columns and rows the tools snap to,
// one zoomed pixel wide at any zoom, and is left out where its lines would
// crowd closer than a few pixels.
TEST_F(Coords, TheShownGridLiesWhereToolsSnap) {
  Qv_GridLines grid;
  Qv_ImageBase->GridWidth = 10;
  Qv_ImageBase->GridHeight = 10;
  Qv_ImageBase->GridOffsetX = 0;
  Qv_ImageBase->GridOffsetY = 3;
  EXPECT_FALSE(Qv_ShownGrid(Qv_ImageBase, 40, 30, 40, 30, &grid)) << "the grid is off";
  Qv_ImageBase->ShowGrid = 1;
  struct Case {
    LONG percent;
    std::set<LONG> columns, rows;
  };
  const Case cases[] = {
      {100, {0, 10, 20, 30}, {7, 17, 27}},
      {200, {0, 20, 40, 60}, {14, 34, 54}},
      {50, {0, 5, 10, 15}, {4, 9, 14}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.percent);
    Zoom(c.percent);
    ASSERT_TRUE(Qv_ShownGrid(Qv_ImageBase, 40, 30, view.zoomed_width, view.zoomed_height, &grid));
    for (LONG zx = 0; zx < view.zoomed_width; ++zx) EXPECT_EQ(Qv_GridColumnAt(grid, zx), c.columns.count(zx) == 1) << zx;
    for (LONG zy = 0; zy < view.zoomed_height; ++zy) EXPECT_EQ(Qv_GridRowAt(grid, zy), c.rows.count(zy) == 1) << zy;
  }
  // At 100 % every line is a place a tool snaps to.
  Zoom(100);
  ASSERT_TRUE(Qv_ShownGrid(Qv_ImageBase, 40, 30, 40, 30, &grid));
  for (LONG x : {0, 10, 20, 30}) EXPECT_EQ(Qv_ToolWindowToImageX(image, 100 + x), x);
  for (LONG y : {7, 17, 27}) EXPECT_EQ(Qv_ToolWindowToImageY(image, 50 + y), y);
  // A row line crosses the whole line in runs of two; another row shows the
  // column lines only.
  std::vector<UBYTE> line(3 * 40, 0x80);
  Qv__RenderGridLine(grid, line.data(), 0, 39, 7);
  for (LONG zx = 0; zx < 40; ++zx) EXPECT_EQ(line[3 * zx], ((zx + 7) >> 1) & 1 ? 255 : 0) << zx;
  std::fill(line.begin(), line.end(), 0x80);
  Qv__RenderGridLine(grid, line.data(), 5, 39, 8);  // the line starts at column 5
  for (LONG zx = 5; zx < 40; ++zx) EXPECT_EQ(line[3 * (zx - 5)] != 0x80, zx % 10 == 0) << zx;
  // At 25 % the lines would stand 2.5 pixels apart: none is drawn.
  EXPECT_FALSE(Qv_ShownGrid(Qv_ImageBase, 40, 30, 10, 7, &grid));
}

TEST_F(Coords, MissingViewBoxOrImageGivesZero) {
  EXPECT_EQ(ImageToImageViewX(nullptr, 5), 0);
  view.box = nullptr;
  EXPECT_EQ(ImageToImageViewX(View(), 5), 0);
  view.box = &box;
  view.zoomed_width = 0;
  EXPECT_EQ(ImageViewToImageX(View(), 105), 0);
  image->current_view = nullptr;
  EXPECT_EQ(WindowToImageX(image, 120), 0);
  EXPECT_EQ(ImageToWindowY(image, 3), 0);
  EXPECT_EQ(WindowToLayerX(layer, 120), 0);
  EXPECT_EQ(Qv_ToolWindowToLayerX(layer, 120, 60), 0);
  EXPECT_EQ(WindowToImageX(nullptr, 1), 0);
  EXPECT_EQ(ImageToWindowXa(image, nullptr, 7), 0);
  EXPECT_EQ(WindowToImageYa(image, nullptr, 7), 0);
}

}  // namespace
