// Image views: zoom steps, the fit, zoomed sizes, and - in a headless
// window - the pixels shown, scrolling, the hand-off of input to the
// current tool with image coordinates, and redraws asked for on other
// threads merged into one draw on the window's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "Vls/ImageView.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/currenttool.h"
#include "host/windows/idcmp.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "image_testutil.h"

namespace {

constexpr ULONG kWait = 3000;

TEST(ZoomSteps, FollowTheStepRules) {
  struct Case {
    LONG from, in, out;
  };
  // In: steps of 5 below 31, of 10 to 99, of 50 from 100. Out: never below 5.
  const Case cases[] = {{25, 30, 20}, {30, 35, 25}, {35, 40, 20}, {95, 100, 80},  {100, 150, 90},
                        {101, 150, 50}, {7, 10, 5},  {3, 5, 5},   {150, 200, 100}, {800, 850, 750}};
  for (const Case &c : cases) {
    EXPECT_EQ(Qv_ZoomStepIn(c.from), c.in) << "in from " << c.from;
    EXPECT_EQ(Qv_ZoomStepOut(c.from), c.out) << "out from " << c.from;
  }
}

TEST(FitZoom, KeepsTheAspectAndRoundsWhenAsked) {
  // A 1000 x 800 screen with no borders or margins leaves 985 x 785.
  Qv_FitGeometry g{};
  g.screen_width = 1000, g.screen_height = 800;
  struct Case {
    LONG w, h;
    ULONG round;
    LONG percent;
  };
  const Case cases[] = {
      {400, 300, 0, 100},    // smaller than the screen: 100 %
      {2000, 1000, 0, 49},   // width-bound: 985 / 2000
      {1000, 2000, 0, 39},   // height-bound: 785 x 1000 / 2000 = 392 wide
      {1350, 1000, 1, 50},   // 72 % rounds down to 50
      {3940, 1000, 1, 25},   // 25 % stays
      {985, 4000, 1, 19},    // below 26: not rounded
  };
  for (const Case &c : cases) {
    g.round_zoom = c.round;
    EXPECT_EQ(Qv_FitZoomPercent(g, c.w, c.h), c.percent) << c.w << " x " << c.h;
  }
  // Margins beyond half the screen do not count.
  g.round_zoom = 0;
  g.left_margin = 600;
  EXPECT_EQ(Qv_FitZoomPercent(g, 2000, 1000), 49);
  g.left_margin = 485;
  EXPECT_EQ(Qv_FitZoomPercent(g, 2000, 1000), 25);
}

TEST(ViewPlacement, ViewsOpenInTheWidestColumnThePanelsLeave) {
  // The shipped layout's four panel windows (206 pixels wide with their
  // frames) at 400, 608 and twice at 816, below a toolbar 43 pixels high.
  const Qv_ViewRect panels[] = {{816, 44, 206, 356}, {816, 404, 206, 326}, {608, 44, 206, 566}, {400, 44, 206, 326}};
  struct Case {
    LONG screen_w, screen_h;
    size_t panel_count;
    LONG min_width;
    Qv_ViewRect area;
  };
  const Case cases[] = {
      {1024, 768, 4, 240, {0, 43, 400, 768 - 43}},               // left of the panels
      {1600, 1000, 4, 240, {1022, 43, 1600 - 1022, 1000 - 43}},  // right of them: 578 beats 400
      {1024, 768, 0, 240, {0, 43, 1024, 768 - 43}},              // no panels: all below the toolbar
      {1024, 768, 4, 450, {0, 370, 608, 768 - 370}},             // no column as wide: the room below a panel
      {1024, 768, 4, 700, {0, 43, 1024, 768 - 43}},              // none as large as asked: all of it
  };
  for (const Case &c : cases) {
    const Qv_ViewRect a = Qv_FreeViewArea(c.screen_w, c.screen_h, 43, panels, c.panel_count, c.min_width, 180);
    EXPECT_EQ(a.x, c.area.x) << c.screen_w << " with " << c.panel_count;
    EXPECT_EQ(a.y, c.area.y);
    EXPECT_EQ(a.w, c.area.w) << c.screen_w << " with " << c.panel_count;
    EXPECT_EQ(a.h, c.area.h);
  }
  // A panel wholly above the work area (over the toolbar) does not count;
  // a gap between two panels does.
  const Qv_ViewRect high[] = {{0, 0, 300, 40}, {0, 50, 100, 200}, {700, 50, 100, 200}};
  const Qv_ViewRect a = Qv_FreeViewArea(1024, 768, 43, high, 3, 240, 180);
  EXPECT_EQ(a.x, 100);
  EXPECT_EQ(a.w, 600);
}

// A picture too big for the column beside the panels opens where it shows
// largest, below a panel when that gives it more room; one that fits
// anywhere stays in the column.
TEST(ViewPlacement, APictureOpensWhereItShowsLargestBelowThePanelsToo) {
  const Qv_ViewRect panels[] = {{816, 44, 206, 356}, {816, 404, 206, 326}, {608, 44, 206, 566}, {400, 44, 206, 326}};
  struct Case {
    LONG screen_w, screen_h, want_w, want_h;
    bool round;
    Qv_ViewRect area;
  };
  const Case cases[] = {
      {1600, 1000, 1034, 734, false, {0, 370, 608, 630}},   // 608 wide below the first panel beats 578 beside them
      {1024, 768, 3034, 2034, false, {0, 370, 608, 398}},   // a photograph: height-bound below it
      {1600, 1000, 300, 200, false, {1022, 43, 578, 957}},  // fits anywhere: the column from the toolbar
      {1024, 768, 1034, 934, false, {0, 370, 608, 398}},    // 42 % below the panel, 38 % beside it
      {1024, 768, 1034, 934, true, {0, 43, 400, 725}},      // both 25 % once rounded: the column
  };
  for (const Case &c : cases) {
    const Qv_ViewRect a =
        Qv_FreeViewArea(c.screen_w, c.screen_h, 43, panels, 4, 240, 180, c.want_w, c.want_h, c.round);
    EXPECT_EQ(a.x, c.area.x) << c.screen_w << " for " << c.want_w;
    EXPECT_EQ(a.y, c.area.y) << c.screen_w << " for " << c.want_w;
    EXPECT_EQ(a.w, c.area.w) << c.screen_w << " for " << c.want_w;
    EXPECT_EQ(a.h, c.area.h) << c.screen_w << " for " << c.want_w;
  }
}

TEST(ViewPlacement, CascadesFromTheLastViewWhileThereIsRoom) {
  const Qv_ViewRect area{0, 43, 400, 725};
  LONG x = -1, y = -1;
  Qv_PlaceViewWindow(area, nullptr, 24, 240, 180, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 43);
  const Qv_ViewRect last{24, 67, 300, 300};
  Qv_PlaceViewWindow(area, &last, 24, 240, 180, &x, &y);
  EXPECT_EQ(x, 48);
  EXPECT_EQ(y, 91);
  // 24 + 140 + 240 passes the area's right edge at 400: back to the corner.
  const Qv_ViewRect far{140, 67, 300, 300};
  Qv_PlaceViewWindow(area, &far, 24, 240, 180, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 43);
  // A last view outside the area (moved over the panels) is not followed.
  const Qv_ViewRect outside{500, 100, 300, 300};
  Qv_PlaceViewWindow(area, &outside, 24, 240, 180, &x, &y);
  EXPECT_EQ(x, 0);
}

class ViewFixture : public imgtest::ImageClassFixture {
 protected:
  void SetUp() override {
    ImageClassFixture::SetUp();
    ASSERT_EQ(Qv_InitImageViewClass(Qv_GetGlobalData()), 1u);
  }
  void TearDown() override {
    FinishPendingWork();
    Qv_CleanupImageViewClass();
    ImageClassFixture::TearDown();
  }
  // A view of the image without a window.
  static Qv_ImageView *BareView(Qv_Image *image) {
    return Qv_ImageViewFromHandle(Qv_CreateObject("ImageView", Qv_ImageViewImage, image));
  }
};

TEST_F(ViewFixture, ZoomSetsTheZoomedSize) {
  Qv_Image *square = NewImage(0, 100, 100, 24);
  Qv_Image *odd = NewImage(0, 101, 101, 24);
  ASSERT_TRUE(square && odd);
  Qv_ImageView *a = BareView(square), *b = BareView(odd);
  ASSERT_TRUE(a && b);
  struct Case {
    Qv_ImageView *view;
    LONG percent, width, height;
  };
  // The width rounds up, the height down; 1 to 8 times the image.
  const Case cases[] = {{a, 33, 33, 33}, {b, 33, 34, 33}, {a, 1000, 800, 800}, {a, 0, 1, 1}, {a, 250, 250, 250}};
  for (const Case &c : cases) {
    Qv_DoImageViewMethod(c.view, Qv_SetImageViewZoom, c.percent, 1);
    EXPECT_EQ(c.view->head.zoomed_width, c.width) << c.percent;
    EXPECT_EQ(c.view->head.zoomed_height, c.height) << c.percent;
  }
  EXPECT_EQ(Qv_DoImageViewMethod(a, Qv_GetImageViewZoom), 250u);
  EXPECT_EQ(Qv_DoImageViewMethod(a, Qv_ZoomImageViewIn), 300u);
  EXPECT_EQ(a->head.zoomed_width, 300);
  EXPECT_EQ(Qv_DoImageViewMethod(a, Qv_ZoomImageViewOut), 250u);
  Qv_DisposeObject(a->head.handle);
  Qv_DisposeObject(b->head.handle);
  Qv_DisposeImageObject(square);
  Qv_DisposeImageObject(odd);
}

// Zoomed out the view keeps its record for its words, with the halved
// copies while it reads one of them (current with the image's changes);
// at 1:1 it drops it.
TEST_F(ViewFixture, ZoomedOutViewsKeepTheReducedPlanesCurrent) {
  Qv_Image *image = NewImage(0, 64, 32, 24);
  ASSERT_NE(image, nullptr);
  Qv_ImageView *view = BareView(image);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->reduced_valid, 0u);
  Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, 75, 1);
  ASSERT_EQ(view->reduced_valid, 1u);
  EXPECT_FALSE(view->reduced.copies);
  EXPECT_EQ(view->reduced.levels[0].planes[0], nullptr);
  Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, 50, 1);
  ASSERT_EQ(view->reduced_valid, 1u);
  EXPECT_TRUE(view->reduced.copies);
  EXPECT_EQ(view->reduced.levels[0].width, 32u);
  image->data_g[10][20] = 200;
  Qv_ModifiedImageData(image, 20, 10, 20, 10);
  EXPECT_EQ(static_cast<UBYTE **>(view->reduced.levels[0].planes[1])[5][10], 200);
  Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, 100, 1);
  EXPECT_EQ(view->reduced_valid, 0u);
  Qv_DisposeObject(view->head.handle);
  Qv_DisposeImageObject(image);
}

// ---- in a window -------------------------------------------------------------

// A tool that records what it is handed and uses nothing.
struct ToolLog {
  std::mutex lock;
  std::condition_variable changed;
  bool blocked = false, released = false;  // the blocking call
  bool uses_brush = false;
  std::vector<std::pair<ULONG, LONG>> events;  // image handle, event class
  std::vector<std::pair<LONG, LONG>> points;   // the image's pointer position then
};
ToolLog gToolLog;
constexpr ULONG kStandinToolID = 0x7FE00000;
constexpr ULONG kBlockUntilReleased = 0x7FE0000A;  // holds the calling thread

IPTR DoStandinTool(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id == Qv_HandleToolInput) {
    const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[1]);
    Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
    std::lock_guard<std::mutex> g(gToolLog.lock);
    gToolLog.events.push_back({ULONG(args[0]), LONG(event->Class)});
    if (image) gToolLog.points.push_back({image->pointer_x, image->pointer_y});
    return 0;
  }
  if (id == kBlockUntilReleased) {
    std::unique_lock<std::mutex> g(gToolLog.lock);
    gToolLog.blocked = true;
    gToolLog.changed.notify_all();
    gToolLog.changed.wait(g, [] { return gToolLog.released; });
    return 0;
  }
  if (id == Qv_GetToolUsesBrush) return gToolLog.uses_brush ? 1 : 0;
  if (id == Qv_GetToolPointer) return 0;
  // The tool stands in for the paint medium too: its brush is 9 x 9.
  if (id == Qv_GetMediaWidth || id == Qv_GetMediaHeight) return 9;
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kStandinToolInfo{.Name = "StandinViewTool",
                                         .Super = "Root",
                                         .ClassID = kStandinToolID,
                                         .InstanceSize = sizeof(Qv_Object),
                                         .Do = DoStandinTool};
using StandinToolClass = qv::ClassOf<kStandinToolInfo>;

class ViewWindow : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    ASSERT_TRUE(StandinToolClass::Init());
    tool = Qv_CreateObject("StandinViewTool");
    ASSERT_NE(tool, 0u);
    Qv_SetCurrentTool(tool);
    screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    Qv_DoMethod(screen, Qv_OpenObject);
    std::lock_guard<std::mutex> g(gToolLog.lock);
    gToolLog.events.clear();
    gToolLog.points.clear();
    gToolLog.blocked = gToolLog.released = false;
    gToolLog.uses_brush = false;
  }
  void TearDown() override {
    if (image) Qv_DisposeImageObject(image);
    Qv_SetCurrentTool(0);
    Qv_DisposeObject(tool);
    Qv_DisposeObject(screen);
    StandinToolClass::Cleanup();
    cleanup_graphics();
    ViewFixture::TearDown();
  }

  // An image of 40 x 30: left half red, right half blue, with a green
  // pixel at (10, 6); shown in its own view window.
  Qv_ImageView *Show() {
    image = NewImage(0, 40, 30, 24);
    if (!image) return nullptr;
    for (ULONG y = 0; y < 30; ++y)
      for (ULONG x = 0; x < 40; ++x) {
        image->data_r[y][x] = x < 20 ? 255 : 0;
        image->data_g[y][x] = 0;
        image->data_b[y][x] = x < 20 ? 0 : 255;
      }
    image->data_r[6][10] = 0;
    image->data_g[6][10] = 255;
    auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
    if (!view || !view->head.window) return nullptr;
    // The window thread starts and opens the host window on its own time.
    if (!imgtest::Eventually([&] { return Host(view) != nullptr; })) return nullptr;
    Settle(view);
    return view;
  }
  // Everything posted to the window so far is done and on the surface:
  // what the window system has told its host (its size, as it opens) is
  // handed to the window first.
  void Settle(Qv_ImageView *view) {
    Qv_SyncWindow(Host(view));
    ASSERT_TRUE(Qv_SyncWindowObject(view->head.window, kWait));
    ASSERT_TRUE(Qv_SyncWindowObject(view->head.window, kWait));
    Qv_SyncWindow(Host(view));
  }
  static Window *Host(Qv_ImageView *view) { return Qv_WindowHostWindow(view->head.window); }
  // The colour shown at a pixel of the image (its window position at the
  // view's zoom and scroll).
  ULONG Shown(Qv_ImageView *view, LONG x, LONG y) {
    const LONG wx = ImageToImageViewX(view, x), wy = ImageToImageViewY(view, y);
    return Qv_ShownPixel(Host(view), WORD(wx), WORD(wy));
  }

  ULONG tool = 0, screen = 0;
  Qv_Image *image = nullptr;
};

TEST_F(ViewWindow, ShowsTheImageZoomedAndScrolled) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->window_open);
  EXPECT_EQ(image->current_view, view);
  EXPECT_EQ(Shown(view, 5, 5), 0xFF0000u);
  EXPECT_EQ(Shown(view, 35, 5), 0x0000FFu);
  EXPECT_EQ(Shown(view, 10, 6), 0x00FF00u);

  // At 400 % each image pixel is 4 x 4 window pixels; the window keeps its
  // size, so the view scrolls.
  Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, 400, 0);
  Settle(view);
  ASSERT_EQ(view->head.zoomed_width, 160);
  ASSERT_LT(view->head.visible_height, view->head.zoomed_height);
  Window *host = Host(view);
  const LONG bx = view->head.box->X, by = view->head.box->Y;
  EXPECT_EQ(Qv_ShownPixel(host, WORD(bx + 79), WORD(by + 2)), 0xFF0000u);  // image column 19
  EXPECT_EQ(Qv_ShownPixel(host, WORD(bx + 80), WORD(by + 2)), 0x0000FFu);  // image column 20
  EXPECT_EQ(Qv_ShownPixel(host, WORD(bx + 43), WORD(by + 27)), 0x00FF00u);  // (10, 6) ends at 43, 27
  EXPECT_EQ(Qv_ShownPixel(host, WORD(bx + 44), WORD(by + 27)), 0xFF0000u);

  // The cursor key down scrolls by 10 window pixels: the image moves up.
  ASSERT_TRUE(Qv_InjectKey(host, 0xFF54 /* Down */, 0, TRUE, 0));
  ASSERT_TRUE(Qv_InjectKey(host, 0xFF54, 0, FALSE, 0));
  Qv_SyncWindow(host);
  Settle(view);
  EXPECT_EQ(view->head.scroll_y, 10);
  EXPECT_EQ(view->head.box->Y, by - 10);
  EXPECT_EQ(Qv_ShownPixel(host, WORD(bx + 43), WORD(by + 17)), 0x00FF00u);
  EXPECT_EQ(Qv_ShownPixel(host, WORD(bx + 43), WORD(by + 27)), 0xFF0000u);
}

TEST_F(ViewWindow, InputGoesToTheToolInImagePixels) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, 200, 0);
  Settle(view);
  // A press at window position of image pixel (7, 3) at 200 %, plus one
  // window pixel inside it.
  const LONG wx = ImageToImageViewX(view, 7) + 1, wy = ImageToImageViewY(view, 3) + 1;
  Window *host = Host(view);
  ASSERT_TRUE(Qv_InjectMotion(host, WORD(wx), WORD(wy), 0));
  ASSERT_TRUE(Qv_InjectButton(host, WORD(wx), WORD(wy), 1, TRUE, 0));
  ASSERT_TRUE(Qv_InjectButton(host, WORD(wx), WORD(wy), 1, FALSE, qv::platform::kStateButton1));
  Qv_SyncWindow(host);
  Settle(view);
  std::lock_guard<std::mutex> g(gToolLog.lock);
  bool pressed = false;
  for (size_t i = 0; i < gToolLog.events.size(); ++i) {
    EXPECT_EQ(gToolLog.events[i].first, Qv_GetImageHandle(image));
    if (gToolLog.events[i].second == LONG(QvIDCMP_MouseButtons)) {
      pressed = true;
      EXPECT_EQ(gToolLog.points[i], std::make_pair(LONG(7), LONG(3)));
    }
  }
  EXPECT_TRUE(pressed);
  EXPECT_EQ(image->pointer_x, 7);
  EXPECT_EQ(image->pointer_y, 3);
}

// Redraws asked for on another thread while the window thread cannot draw
// are merged: one flush draws their union.
TEST_F(ViewWindow, ForeignRedrawsAreMergedAndDrawnByTheWindowThread) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  const ULONG flushes = view->flushes, queued = view->redraws_queued;
  // The window thread is held in a call until the changes are made.
  Qv_DoAsyncMethod(view->head.window, Qv_PostAsyncMethod, tool, kBlockUntilReleased, 0);
  {
    std::unique_lock<std::mutex> g(gToolLog.lock);
    ASSERT_TRUE(gToolLog.changed.wait_for(g, std::chrono::seconds(3), [] { return gToolLog.blocked; }));
  }
  std::thread changer([&] {
    for (LONG y = 0; y < 5; ++y) {
      image->data_r[y][y] = 0;
      image->data_g[y][y] = 255;
      Qv_ModifiedImageData(image, y, y, y, y);
    }
  });
  changer.join();
  EXPECT_EQ(view->redraws_queued, queued + 5);
  EXPECT_EQ(view->pending_rect[0], 0);
  EXPECT_EQ(view->pending_rect[2], 4);
  {
    std::lock_guard<std::mutex> g(gToolLog.lock);
    gToolLog.released = true;
  }
  gToolLog.changed.notify_all();
  Settle(view);
  EXPECT_EQ(view->flushes, flushes + 1);
  for (LONG y = 0; y < 5; ++y) EXPECT_EQ(Shown(view, y, y), 0x00FF00u) << y;
  EXPECT_EQ(Shown(view, 1, 0), 0xFF0000u);
}

// Zoomed out, a view shows the pixels of the copy it reads, each on the
// view pixels down and right of where the image pixel itself falls, up to
// the copy's factor less one image pixels on: a change told for one row or
// one column of the image reaches every view pixel that shows it, as a
// redraw of the whole view would draw it, at zooms reading the half-size
// copy (45 %), the third-size one (35 %) and the sixth-size one (15 %).
TEST_F(ViewWindow, AZoomedOutViewRedrawsEveryPixelThatShowsAChange) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  Window *host = Host(view);
  struct Case {
    LONG percent;
    ULONG factor;  // of the copy read
  };
  for (const Case &c : {Case{45, 2}, Case{35, 3}, Case{15, 6}}) {
    Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, c.percent, 0);
    Settle(view);
    ASSERT_EQ(Qv_ReducedFactorFor(40, 30, ULONG(view->head.zoomed_width), ULONG(view->head.zoomed_height)), c.factor)
        << c.percent << " %";
    const LONG bx = view->head.box->X, by = view->head.box->Y;
    auto shown = [&] {
      std::vector<ULONG> pixels;
      for (LONG y = 0; y < view->head.zoomed_height; ++y)
        for (LONG x = 0; x < view->head.zoomed_width; ++x)
          pixels.push_back(Qv_ShownPixel(host, WORD(bx + x), WORD(by + y)));
      return pixels;
    };
    auto paint = [&](LONG x1, LONG y1, LONG x2, LONG y2, UBYTE green) {
      for (LONG y = y1; y <= y2; ++y)
        for (LONG x = x1; x <= x2; ++x) image->data_g[y][x] = green;
      Qv_ModifiedImageData(image, x1, y1, x2, y2);
      Settle(view);
    };
    for (LONG row = 0; row < 30; ++row) {
      paint(0, row, 39, row, 255);
      const std::vector<ULONG> told = shown();
      Qv_RedrawImageView(view, 0, 0, 39, 29);
      Settle(view);
      EXPECT_EQ(told, shown()) << c.percent << " %, row " << row;
      paint(0, row, 39, row, 0);
    }
    for (LONG column = 0; column < 40; ++column) {
      paint(column, 0, column, 29, 255);
      const std::vector<ULONG> told = shown();
      Qv_RedrawImageView(view, 0, 0, 39, 29);
      Settle(view);
      EXPECT_EQ(told, shown()) << c.percent << " %, column " << column;
      paint(column, 0, column, 29, 0);
    }
  }
}

// With the whole image selected the ants run along its edges: with the
// counter at 0, white where (x + y) mod 8 is above 3, else black.
TEST_F(ViewWindow, SelectionOutlineIsDrawnIntoTheLines) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  Qv_DoImageMethod(image, Qv_SelectAll);
  ASSERT_NE(image->selection, nullptr);
  __atomic_store_n(&image->selection->ants_counter, 0, __ATOMIC_RELAXED);  // the view's thread reads it
  Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, 100, 0);
  Settle(view);
  EXPECT_EQ(Shown(view, 3, 0), 0x000000u);
  EXPECT_EQ(Shown(view, 4, 0), 0xFFFFFFu);
  EXPECT_EQ(Shown(view, 0, 5), 0xFFFFFFu);
  EXPECT_EQ(Shown(view, 39, 1), 0x000000u);  // (39 + 1) mod 8 = 0
  EXPECT_EQ(Shown(view, 5, 5), 0xFF0000u);   // inside: the image
  Qv_DoImageMethod(image, Qv_SelectNone);
  Settle(view);
  EXPECT_EQ(Shown(view, 4, 0), 0xFF0000u);
}

// Closing the last view takes the image with it, once no call runs on the
// view any more.
TEST_F(ViewWindow, TheLastViewTakesTheImageWithIt) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  const ULONG image_handle = Qv_GetImageHandle(image), view_handle = view->head.handle;
  Qv_ImageBase->AskOnClose = 0;
  EXPECT_EQ(Qv_DoImageMethod(image, Qv_CloseImageView, view), 1u);
  EXPECT_EQ(image->current_view, nullptr);
  EXPECT_TRUE(imgtest::Eventually([&] { return !Qv_ImageFromHandle(image_handle); }));
  EXPECT_EQ(Qv_ImageViewFromHandle(view_handle), nullptr);
  image = nullptr;  // gone with its view
}

// A new size reaches the open view: its title and zoomed size follow.
TEST_F(ViewWindow, ANewSizeRetitlesAndRefits) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(view->head.window, Qv_GetWindowTitle)),
               "Untitled - 40x30x24bit");
  ASSERT_TRUE(Qv__ScaleImage(image, 80, 60, QvScale_Quiet));
  Settle(view);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(view->head.window, Qv_GetWindowTitle)),
               "Untitled - 80x60x24bit");
  EXPECT_EQ(view->head.zoomed_width, 80);
  EXPECT_EQ(view->head.zoomed_height, 60);
  // The window grew with the image: its far corner is shown, as the image
  // holds it now.
  const ULONG rgb = ULONG(image->data_r[59][79]) << 16 | ULONG(image->data_g[59][79]) << 8 | image->data_b[59][79];
  image->data_r[59][79] ^= 0xFF;  // a change the view is told of is shown
  Qv_ModifiedImageData(image, 79, 59, 79, 59);
  Settle(view);
  EXPECT_EQ(Shown(view, 79, 59), rgb ^ 0xFF0000u);
}

// A view window fitted to a new size has the size a new view window of an
// image of that size opens at, and a fit back to the size it opened with
// gives it its first size again: wider or taller than the least size its
// status row needs, narrower than it, and back.
TEST_F(ViewWindow, AWindowFittedToANewSizeHasTheSizeANewWindowOpensAt) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  const ULONG window = view->head.window;
  auto size_of = [](ULONG w) { return std::pair{Qv_DoMethod(w, Qv_GetWindowW), Qv_DoMethod(w, Qv_GetWindowH)}; };
  const auto opened = size_of(window);
  const struct {
    ULONG width, height;
  } cases[] = {{320, 40}, {30, 200}, {60, 80}, {40, 30}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Qv_Image *fresh = NewImage(0, c.width, c.height, 24);
    ASSERT_NE(fresh, nullptr);
    auto *fresh_view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(fresh, Qv_NewImageView));
    ASSERT_TRUE(fresh_view && imgtest::Eventually([&] { return Host(fresh_view) != nullptr; }));
    Settle(fresh_view);
    const auto fresh_size = size_of(fresh_view->head.window);
    Qv_DisposeImageObject(fresh);
    ASSERT_TRUE(Qv__ScaleImage(image, c.width, c.height, QvScale_Quiet));
    Settle(view);
    EXPECT_TRUE(imgtest::Eventually([&] { return size_of(window) == fresh_size; }))
        << "fitted " << size_of(window).first << " x " << size_of(window).second << ", a new window "
        << fresh_size.first << " x " << fresh_size.second;
  }
  EXPECT_EQ(size_of(window), opened);
}

// A new size is fitted on the thread of the view's window, which alone lays
// the window out and draws it, and the fit is done when the size change
// returns: whoever changed the image goes on with the fitted view at once.
// A change made holding the image's lock, shared (as a recorded step does)
// or exclusively (as an undo does), waits for no window that takes the
// lock, and is fitted once the lock is free.
TEST_F(ViewWindow, ANewSizeIsFittedOnTheWindowsThreadBeforeTheChangeReturns) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  const auto *di = Qv_WordToPtr<const Qv_DrawInfo>(Qv_DoMethod(view->head.handle, Qv_GetDrawInfo));
  ASSERT_TRUE(di && di->windowTask);
  const Task *window_task = di->windowTask;
  // A fit tells the root image of the view's new zoom on the thread that fits.
  Qv_Image *root = NewImage(0, 8, 8, 24);
  ASSERT_NE(root, nullptr);
  Qv_ImageBase->RootImage = root;
  std::atomic<const Task *> fitted_on{nullptr};
  const IPTR heard = Qv_AddCallBackNotify(
      Qv_GetImageHandle(root), Qv_SetImageViewZoom, Qv_EveryValue,
      [](IPTR on, ULONG, ULONG, IPTR *) { reinterpret_cast<std::atomic<const Task *> *>(on)->store(FindTask(nullptr)); },
      reinterpret_cast<IPTR>(&fitted_on));
  ASSERT_NE(heard, 0u);
  const struct {
    ULONG lock, width, height;
  } cases[] = {{0, 80, 60}, {QvImageLock_Shared, 60, 44}, {QvImageLock_Exclusive, 50, 36}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "lock mode " << c.lock);
    fitted_on.store(nullptr);
    if (c.lock) {
      ASSERT_TRUE(Qv_LockImage(image, c.lock));
    }
    ASSERT_TRUE(Qv__ScaleImage(image, c.width, c.height, QvScale_Quiet));
    if (c.lock) {
      Qv_UnlockImage(image, c.lock);
      Settle(view);
    }
    EXPECT_EQ(fitted_on.load(), window_task);
    EXPECT_EQ(view->head.zoomed_width, LONG(c.width));
    EXPECT_EQ(view->head.zoomed_height, LONG(c.height));
  }
  Qv_RemoveNotify(Qv_GetImageHandle(root), heard);
  Qv_ImageBase->RootImage = nullptr;
  Qv_DisposeImageObject(root);
}

// A new depth whose notice went by unheard (the image's notices were held
// meanwhile, as a layer's replay on another thread holds them) reaches the
// title with the next change the view is told of.
TEST_F(ViewWindow, ADepthChangedWhileNoticesWereHeldReachesTheTitle) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  const auto title = [&] { return std::string(reinterpret_cast<const char *>(Qv_DoMethod(view->head.window, Qv_GetWindowTitle))); };
  image->notify_hold.fetch_add(1);
  ASSERT_TRUE(Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_ConvertData | QvDepth_Quiet, 1.0f));
  image->notify_hold.fetch_sub(1);
  Settle(view);
  ASSERT_EQ(title(), "Untitled - 40x30x24bit") << "the depth's own notice was heard";
  Qv_ModifiedImageData(image, 3, 3, 4, 4);
  Settle(view);
  EXPECT_EQ(title(), "Untitled - 40x30x96bit");
}

// A view window opens showing its whole picture: a small one at 100 %,
// with room round it, a large one fitted into the screen below it.
TEST_F(ViewWindow, OpensShowingTheWholePicture) {
  Screen *screen_record = Qv_GetDefaultScreen();
  ASSERT_NE(screen_record, nullptr);
  const struct {
    ULONG width, height;
    bool fitted;
  } cases[] = {{40, 30, false}, {80, 60, false}, {ULONG(screen_record->Width) * 3, ULONG(screen_record->Height) * 2, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    image = NewImage(0, c.width, c.height, 24);
    ASSERT_NE(image, nullptr);
    auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
    ASSERT_TRUE(view && view->head.window);
    ASSERT_TRUE(imgtest::Eventually([&] { return Host(view) != nullptr; }));
    Settle(view);
    const LONG zoom = LONG(Qv_DoImageViewMethod(view, Qv_GetImageViewZoom));
    if (c.fitted) EXPECT_LT(zoom, 100);
    else EXPECT_EQ(zoom, 100);
    EXPECT_GE(view->head.visible_width, view->head.zoomed_width) << "no part of the picture lies outside";
    EXPECT_GE(view->head.visible_height, view->head.zoomed_height) << "no part of the picture lies outside";
    const Window *host = Host(view);
    EXPECT_LE(host->LeftEdge + host->Width, screen_record->Width);
    EXPECT_LE(host->TopEdge + host->Height, screen_record->Height);
    Qv_DisposeImageObject(image);
    image = nullptr;
  }
}

// The exposure of a float image changes what its view shows, not its data.
TEST_F(ViewWindow, ExposureBrightensTheFloatView) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  Qv_Image *hdr = NewImage(0, 20, 10, 96);
  ASSERT_NE(hdr, nullptr);
  for (ULONG y = 0; y < 10; ++y)
    for (ULONG x = 0; x < 20; ++x) hdr->fdata_r[y][x] = hdr->fdata_g[y][x] = hdr->fdata_b[y][x] = 0.1f;
  auto *hv = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(hdr, Qv_NewImageView));
  ASSERT_NE(hv, nullptr);
  Settle(hv);
  const ULONG before = Shown(hv, 5, 5) & 0xFF;
  EXPECT_EQ(Qv_DoImageMethod(hdr, Qv_SetImageExposure, Qv_FloatToULONG(4.0f)), Qv_FloatToULONG(4.0f));
  Settle(hv);
  const ULONG after = Shown(hv, 5, 5) & 0xFF;
  // Through the display gamma 1/2.2: 0.1 shows as about 89, 0.4 as about 169.
  EXPECT_NEAR(double(before), 256.0 * std::pow(0.1, 1 / 2.2), 2.0);
  EXPECT_NEAR(double(after), 256.0 * std::pow(0.4, 1 / 2.2), 2.0);
  EXPECT_FLOAT_EQ(hdr->fdata_r[5][5], 0.1f);
  Qv_DisposeImageObject(hdr);
}

// A new exposure or gamma is told as a change over the whole image, yet the
// pixels are as they were: a zoomed-out float view shows the new brightness
// and keeps its copies (a pixel written without a notice stays unshown) and
// its words' record (made over at the same zoom, which an exposure being
// dragged relies on). Listeners on this thread
// hear such a notice as a change of how the image is shown only; a change
// of the pixels, and the notice a follower is told inside it, as a change
// of pixels.
TEST_F(ViewWindow, ExposureAndGammaKeepAZoomedOutFloatViewsWords) {
  ASSERT_NE(Show(), nullptr);
  Qv_Image *hdr = NewImage(0, 40, 30, 96);
  Qv_Image *follower = NewImage(0, 40, 30, 96);
  ASSERT_TRUE(hdr && follower);
  for (ULONG y = 0; y < 30; ++y)
    for (ULONG x = 0; x < 40; ++x) hdr->fdata_r[y][x] = hdr->fdata_g[y][x] = hdr->fdata_b[y][x] = 0.1f;
  struct Heard {
    const Qv_Image *image;
    std::vector<bool> shown_only;
    static void On(IPTR user, ULONG, ULONG, IPTR *) {
      auto *heard = reinterpret_cast<Heard *>(user);
      heard->shown_only.push_back(Qv_ImageShownOnlyChanged(heard->image));
    }
  } heard{hdr, {}}, heard_by_follower{follower, {}};
  const IPTR entry = Qv_AddCallBackNotify(Qv_GetImageHandle(hdr), Qv_ImageDataModified, Qv_EveryValue, Heard::On,
                                          reinterpret_cast<IPTR>(&heard));
  const IPTR follows = Qv_FollowImageChanges(follower, hdr);
  const IPTR follower_entry = Qv_AddCallBackNotify(Qv_GetImageHandle(follower), Qv_ImageDataModified,
                                                   Qv_EveryValue, Heard::On, reinterpret_cast<IPTR>(&heard_by_follower));
  auto *hv = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(hdr, Qv_NewImageView));
  ASSERT_NE(hv, nullptr);
  Settle(hv);
  Qv_DoImageViewMethod(hv, Qv_SetImageViewZoom, 35, 0);  // reads the third-size copy
  Settle(hv);
  Qv_RedrawImageView(hv, 0, 0, 39, 29);  // the second redraw at the zoom makes the words
  Settle(hv);
  ASSERT_TRUE(hv->reduced_valid && hv->reduced.words);
  const Qv_DisplayWords *words = hv->reduced.words;
  for (ULONG y = 0; y < 30; ++y)
    for (ULONG x = 0; x < 40; ++x) hdr->fdata_r[y][x] = hdr->fdata_g[y][x] = hdr->fdata_b[y][x] = 0.3f;
  struct Case {
    ULONG id;
    float value;
    double shown;  // 256 x^g, x = 0.1 x the exposure
  } cases[] = {{Qv_SetImageExposure, 4.0f, 256.0 * std::pow(0.4, 1 / 2.2)},
               {Qv_SetImageGamma, 1.0f, 256.0 * 0.4},
               {Qv_SetImageExposure, 2.0f, 256.0 * 0.2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.value);
    heard.shown_only.clear(), heard_by_follower.shown_only.clear();
    Qv_DoImageMethod(hdr, c.id, Qv_FloatToULONG(c.value));
    Settle(hv);
    EXPECT_EQ(hv->reduced.words, words);
    EXPECT_NEAR(double(Shown(hv, 20, 15) & 0xFF), c.shown, 2.0);
    EXPECT_EQ(heard.shown_only, std::vector<bool>{true});
    EXPECT_EQ(heard_by_follower.shown_only, std::vector<bool>{false});
  }
  heard.shown_only.clear();
  Qv_ModifiedAllImageData(hdr);
  EXPECT_EQ(heard.shown_only, std::vector<bool>{false});
  Qv_RemoveNotify(Qv_GetImageHandle(hdr), entry);
  Qv_RemoveNotify(Qv_GetImageHandle(hdr), follows);
  Qv_RemoveNotify(Qv_GetImageHandle(follower), follower_entry);
  Qv_DisposeImageObject(hdr);
  Qv_DisposeImageObject(follower);
}

// A tool that paints with a brush gets the medium's outline under the
// pointer, drawn inverted so that moving on restores the pixels.
TEST_F(ViewWindow, BrushOutlineFollowsThePointer) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  gToolLog.uses_brush = true;
  image->media = tool;  // answers the brush size
  Window *host = Host(view);
  // Inverted pixels (red shown as cyan) round a window point.
  auto ring = [&](LONG cx, LONG cy) {
    int count = 0;
    for (LONG y = cy - 6; y <= cy + 6; ++y)
      for (LONG x = cx - 6; x <= cx + 6; ++x) count += Qv_ShownPixel(host, WORD(x), WORD(y)) == 0x00FFFFu;
    return count;
  };
  auto move = [&](LONG x, LONG y) {
    ASSERT_TRUE(Qv_InjectMotion(host, WORD(x), WORD(y), 0));
    Qv_SyncWindow(host);
    Settle(view);
  };
  const LONG cx = ImageToImageViewX(view, 10), cy = ImageToImageViewY(view, 8);
  ASSERT_EQ(ring(cx, cy), 0);
  move(cx, cy);
  if (IntuitionBase->ActiveWindow != host) GTEST_SKIP() << "the view's window is not the active one";
  EXPECT_EQ(view->brush_shown, 1u);
  EXPECT_GE(ring(cx, cy), 16);  // a 9 x 9 ellipse's outline
  EXPECT_EQ(Qv_ShownPixel(host, WORD(cx), WORD(cy)), 0xFF0000u);  // its inside is left alone
  move(cx, cy + 13);
  EXPECT_EQ(ring(cx, cy - 1), 0);  // gone from the old place
  EXPECT_GE(ring(cx, cy + 13), 16);
  image->media = 0;
}

// A rectangle outside what the view shows queues nothing.
TEST_F(ViewWindow, RedrawsOutsideTheViewQueueNothing) {
  Qv_ImageView *view = Show();
  ASSERT_NE(view, nullptr);
  const ULONG queued = view->redraws_queued;
  std::thread([&] { Qv_RedrawImageView(view, 100, 100, 120, 120); }).join();
  EXPECT_EQ(view->redraws_queued, queued);
}

}  // namespace
