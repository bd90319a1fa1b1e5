// Layer and image commands on a picture with a stroke, worked as a user
// works them on a private X server, every input by XTest: Image >
// Duplicate opens a copy that shows the stroke; Layer > Resize > Half Size
// leaves nothing of the layer where it lay; a hidden layer deleted and
// given back with Ctrl+Z comes back hidden; the picture's thumbnail follows
// Hide Layer, Show Layer and Layer > Invert; the stroke keeps its colour
// when the picture becomes a high dynamic range one; Ctrl+Z gives back the
// picture and its stroke after Image > Clear > Fill with White; Ctrl+Z
// takes back Edit > Cut to Layer whole, and Edit > Redo cuts again; a cut
// of two strokes leaves the picture as it was; a
// layer lowered after the cut goes back up with the first Ctrl+Z.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <string>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

// The stroke: across the lower half of the picture.
constexpr int kStrokeY = 44, kStrokeFromX = 10, kStrokeToX = 70;
// A second stroke, across the upper half.
constexpr int kUpperStrokeY = 14;

// The Layer menu in the menu bar, and the rows used, with the separators
// above them; the Image menu's rows.
constexpr int kLayerMenuX = 167;
struct MenuRow {
  int row, separators;
};
constexpr MenuRow kResizeRow{1, 1}, kArrangeRow{2, 2}, kInvertLayerRow{8, 4}, kShowHideRow{12, 6}, kDeleteRow{14, 7};
constexpr int kHalfSizeRow = 1;  // in the Resize list
constexpr int kNewLayerRow = 0, kImageLayerRow = 1;  // New Layer, then Image Layer in its list
constexpr int kLowerRow = 2;     // Send Backward, in the Arrange list
constexpr MenuRow kDuplicateRow{5, 0}, kConvertRow{6, 1};
constexpr int kClearRow = 2, kFillWhiteRow = 1;  // Image menu, then its Clear list
constexpr int kEditMenuX = 50;
constexpr MenuRow kRedoRow{1, 0}, kCutToLayerRow{4, 2};

// Every channel within `levels` of the other.
bool Near(uint32_t a, uint32_t b, int levels) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > levels) return false;
  return true;
}

class LayerSteps : public EditingSteps {
 protected:
  // The file opened, the draw tool taken and Layer > New Layer > Image
  // Layer picked: the new layer is current.
  void OpenWithNewImageLayer(Picture *opened) {
    Step step("open the file; Layer > New Layer > Image Layer");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(opened));
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    PickFromList(kLayerMenuX, look::kMenuRowY, kNewLayerRow, kImageLayerRow, "1-new-image-layer-menu");
    ASSERT_FALSE(HasFailure());
  }
  // The picture opened, with a stroke along kStrokeY drawn with the draw
  // tool; the picture once the stroke shows.
  Picture OpenAndStroke(Picture *opened) {
    OpenFixture(opened);
    if (HasFatalFailure()) return {};
    TakeDrawTool();
    if (HasFatalFailure()) return {};
    Stroke(pixels.ViewOrigin(view, kW), {kStrokeFromX, kStrokeY}, {kStrokeToX, kStrokeY});
    return ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStrokeY) == kPaint; });
  }
  void PickRow(int x, MenuRow r, const std::string &shot) {
    EditingSteps::PickRow(x, look::kMenuRowY, r.row, r.separators, shot);
  }
  // What the cut scenarios see: the picture before and after the stroke,
  // and the Image Control panel's white with the stroke's layer current
  // and with the cut's new layer current.
  struct Cut {
    Picture opened, stroked;
    int withStroke = 0, cut = 0;
  };
  // The file opened and stroked, then Edit > Cut to Layer.
  Cut StrokeAndCut() {
    Cut c;
    {
      Step step("open the file and draw a stroke");
      c.stroked = OpenAndStroke(&c.opened);
      if (HasFailure()) return c;
      c.withStroke = PanelWhite();
      EXPECT_GT(c.withStroke, 0) << "no Image Control panel";
    }
    Step step("Edit > Cut to Layer");
    PickRow(kEditMenuX, kCutToLayerRow, "1-cut-menu");
    EXPECT_TRUE(WaitUntil([&] { return PanelWhite() != c.withStroke; })) << "the panel shows no new layer";
    EXPECT_TRUE(pixels.WaitSettled(windows.Find("Image Control")->box));
    c.cut = PanelWhite();
    return c;
  }
  // The pixels of the Image Control panel in the stroke's colour: only the
  // picture's thumbnail shows it.
  int PaintInPanel() {
    const auto panel = windows.Find("Image Control");
    if (!panel) return -1;
    const Picture shown = pixels.Grab(panel->box);
    int n = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) n += Near(shown.At(x, y), kPaint, 8);
    return n;
  }
  // The white of the Image Control panel, where its layer's picture shows
  // the layer's coverage in white.
  int PanelWhite() {
    const auto panel = windows.Find("Image Control");
    return panel ? pixels.Count(panel->box, look::kWhite) : -1;
  }
};

// The file's picture with the stroke on it, as a copy.
TEST_F(LayerSteps, ADuplicateShowsTheStrokesOfTheImage) {
  Picture opened, stroked;
  {
    Step step("open the file and draw a stroke");
    stroked = OpenAndStroke(&opened);
    ASSERT_FALSE(HasFailure());
    Screenshot("1-stroke");
  }
  Step step("Image > Duplicate");
  PickRow(kImageMenuX, kDuplicateRow, "2-duplicate-menu");
  const auto copy = windows.WaitFor("Untitled");
  ASSERT_TRUE(copy) << "no view of the copy";
  Picture shown;
  EXPECT_TRUE(WaitUntil([&] {
    const auto now = windows.Find("Untitled");
    if (now) shown = pixels.ViewImage(*now, kW, kH);
    return bool(SamePixels(shown, stroked, 2));
  })) << "the copy does not show the picture with its stroke";
  Screenshot("2-duplicate");
  // The copy composites its layer whole: the stroke's soft rim may round a
  // level otherwise than when it was painted.
  EXPECT_TRUE(SamePixels(shown, stroked, 2)) << "the copy";
}

// Layer > New Layer > Image Layer, then a stroke on it: the stroke shows
// the new layer's own pixels (black) as it is drawn, and nothing else of
// the picture changes.
TEST_F(LayerSteps, AStrokeOnANewImageLayerShowsAsItIsDrawn) {
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenWithNewImageLayer(&opened));
  Step step("a stroke on the image layer");
  Stroke(pixels.ViewOrigin(view, kW), {kStrokeFromX, kStrokeY}, {kStrokeToX, kStrokeY});
  const Picture shown = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStrokeY) == 0x000000; });
  Screenshot("2-stroke");
  ASSERT_FALSE(HasFailure()) << "the stroke on the image layer does not show";
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (!Band({kStrokeFromX, kStrokeY}, {kStrokeToX, kStrokeY}).Contains(Point{x, y}))
        ASSERT_EQ(shown.At(x, y), opened.At(x, y)) << "beside the stroke at " << x << "," << y;
}

// The layer at half its size lies in the top left quarter: the stroke's
// old place shows the file's pixels, the stroke shows at half its place.
TEST_F(LayerSteps, ALayerAtHalfSizeLeavesNothingWhereItLay) {
  Picture opened, stroked;
  {
    Step step("open the file and draw a stroke");
    stroked = OpenAndStroke(&opened);
    ASSERT_FALSE(HasFailure());
    Screenshot("1-stroke");
  }
  Step step("Layer > Resize > Half Size");
  PickFromList(kLayerMenuX, look::kMenuRowY, kResizeRow.row, kHalfSizeRow, "2-half-size-menu", kResizeRow.separators);
  const Box halved = Band({kStrokeFromX / 2, kStrokeY / 2}, {kStrokeToX / 2, kStrokeY / 2});
  Picture shown;
  EXPECT_TRUE(WaitUntil([&] {
    shown = pixels.ViewImage(view, kW, kH);
    if (shown.width != kW || shown.height != kH || !Near(shown.At(20, kStrokeY / 2), kPaint, 8)) return false;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (!halved.Contains(Point{x, y}) && shown.At(x, y) != opened.At(x, y)) return false;
    return true;
  })) << "the picture is not the file's with the stroke at half its place";
  Screenshot("3-half-size");
  EXPECT_EQ(shown.At(40, kStrokeY), opened.At(40, kStrokeY)) << "where the stroke was";
  // A layer scaled smoothly may round.
  EXPECT_TRUE(Near(shown.At(20, kStrokeY / 2), kPaint, 8)) << "the stroke at half its place";
}

// Hidden, deleted, Ctrl+Z: the layer is back (the Image Control panel shows
// its picture again) and still hidden; Layer > Show Layer shows the stroke.
TEST_F(LayerSteps, AHiddenLayerDeletedAndGivenBackStaysHidden) {
  Picture opened, stroked;
  {
    Step step("open the file and draw a stroke");
    stroked = OpenAndStroke(&opened);
    ASSERT_FALSE(HasFailure());
  }
  int withLayer = 0, deleted = 0;
  {
    Step step("Layer > Hide Layer");
    PickRow(kLayerMenuX, kShowHideRow, "1-hide-menu");
    WaitShown(opened, 0);
    withLayer = PanelWhite();
    ASSERT_GT(withLayer, 0) << "no Image Control panel";
  }
  {
    Step step("Layer > Delete Layer");
    PickRow(kLayerMenuX, kDeleteRow, "2-delete-menu");
    ASSERT_TRUE(WaitUntil([&] { return PanelWhite() < withLayer; })) << "the panel still shows the layer";
    ASSERT_TRUE(pixels.WaitSettled(windows.Find("Image Control")->box));
    deleted = PanelWhite();
    Screenshot("3-deleted");
  }
  {
    Step step("Ctrl+Z gives the layer back hidden");
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    ASSERT_TRUE(WaitUntil([&] { return PanelWhite() > (withLayer + deleted) / 2; })) << "the layer did not come back";
    ASSERT_TRUE(pixels.WaitSettled(windows.Find(kViewTitle)->box));
    Screenshot("4-undone");
    EXPECT_TRUE(SamePixels(pixels.ViewImage(view, kW, kH), opened)) << "the layer came back shown";
  }
  Step step("Layer > Show Layer");
  PickRow(kLayerMenuX, kShowHideRow, "5-show-menu");
  // The layer is composited again whole: its rim may round a level.
  EXPECT_TRUE(SamePixels(WaitShown(stroked, 2), stroked, 2)) << "the stroke does not show";
}

// Layer > Hide Layer takes the stroke out of the picture's thumbnail in
// the Image Control panel at once, Layer > Show Layer puts it back, as
// they do in the view.
TEST_F(LayerSteps, ThePicturesThumbnailFollowsHideAndShowLayer) {
  Picture opened, stroked;
  {
    Step step("open the file and draw a stroke");
    stroked = OpenAndStroke(&opened);
    ASSERT_FALSE(HasFailure());
  }
  const auto paintInPanel = [&] { return PaintInPanel(); };
  ASSERT_TRUE(WaitUntil([&] { return paintInPanel() > 0; })) << "the thumbnail does not show the stroke";
  {
    Step step("Layer > Hide Layer");
    PickRow(kLayerMenuX, kShowHideRow, "1-hide-menu");
    WaitShown(opened, 0);
    EXPECT_TRUE(WaitUntil([&] { return paintInPanel() == 0; })) << "the thumbnail still shows the stroke";
    Screenshot("2-hidden");
  }
  Step step("Layer > Show Layer");
  PickRow(kLayerMenuX, kShowHideRow, "3-show-menu");
  WaitShown(stroked, 2);
  EXPECT_TRUE(WaitUntil([&] { return paintInPanel() > 0; })) << "the thumbnail does not show the stroke again";
  Screenshot("4-shown");
}

// Layer > Invert paints the whole picture but the stroke: the picture's
// thumbnail in the Image Control panel shows it at once, as the view does,
// and shows the stroke alone again after Ctrl+Z.
TEST_F(LayerSteps, ThePicturesThumbnailFollowsLayerInvert) {
  Picture opened, stroked;
  {
    Step step("open the file and draw a stroke");
    stroked = OpenAndStroke(&opened);
    ASSERT_FALSE(HasFailure());
  }
  int stroke = 0;
  ASSERT_TRUE(WaitUntil([&] { return (stroke = PaintInPanel()) > 0; })) << "the thumbnail does not show the stroke";
  ASSERT_TRUE(pixels.WaitSettled(windows.Find("Image Control")->box));
  stroke = PaintInPanel();
  {
    Step step("Layer > Invert");
    PickRow(kLayerMenuX, kInvertLayerRow, "1-invert-menu");
    EXPECT_TRUE(WaitUntil([&] { return pixels.ViewImage(view, kW, kH).Count(kPaint) > kW * kH / 2; }))
        << "the view does not show the inverted layer";
    // The stroke is a tenth of the thumbnail at most.
    EXPECT_TRUE(WaitUntil([&] { return PaintInPanel() > 4 * stroke; }))
        << "the thumbnail still shows the stroke alone (" << stroke << " pixels of paint)";
    Screenshot("2-inverted");
  }
  Step step("Ctrl+Z");
  ASSERT_TRUE(ActivateView());
  input.Chord({XK_Control_L, XK_z});
  WaitShown(stroked, 2);
  EXPECT_TRUE(WaitUntil([&] { return PaintInPanel() < 2 * stroke; })) << "the thumbnail does not show the stroke alone";
  Screenshot("3-undone");
}

// Image > Convert to/from High Dynamic Range..., Ok at the gamma offered:
// the picture is a float one and looks as it did, the stroke in the colour
// it was painted in.
TEST_F(LayerSteps, AStrokeKeepsItsColourWhenThePictureBecomesHighDynamicRange) {
  Picture opened, stroked;
  {
    Step step("open the file and draw a stroke");
    stroked = OpenAndStroke(&opened);
    ASSERT_FALSE(HasFailure());
  }
  Step step("Image > Convert to/from High Dynamic Range...");
  PickRow(kImageMenuX, kConvertRow, "1-convert-menu");
  const auto req = windows.WaitFor("Convert to/from");
  ASSERT_TRUE(req) << "no requester";
  ASSERT_TRUE(WaitActive(*req));
  input.Tap(XK_Return);
  ASSERT_TRUE(windows.WaitFor(kViewTitle + " - 80x60x96bit")) << "the picture did not become a float one";
  // Floats are shown through the display's gamma, so a level may round;
  // the stroke's soft rim blends in linear light, so it is left out.
  const Box rim = Band({kStrokeFromX, kStrokeY}, {kStrokeToX, kStrokeY});
  const auto asItLooked = [&](const Picture &p) {
    if (p.width != kW || p.height != kH) return false;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (!rim.Contains(Point{x, y}) && !Near(p.At(x, y), stroked.At(x, y), 3)) return false;
    for (int x = kStrokeFromX + kRim; x <= kStrokeToX - kRim; ++x)
      if (!Near(p.At(x, kStrokeY), kPaint, 3)) return false;
    return true;
  };
  Picture shown;
  EXPECT_TRUE(WaitUntil([&] {
    shown = pixels.ViewImage(*windows.Find(kViewTitle), kW, kH);
    return asItLooked(shown);
  })) << "the float picture does not look as it did, its stroke in the paint colour";
  Screenshot("2-float");
  EXPECT_TRUE(Near(shown.At(40, kStrokeY), kPaint, 3)) << "the stroke's colour";
}

// Image > Clear > Fill with White whitens the picture and clears the
// stroke's layer; Ctrl+Z gives both back, and the Image Control panel shows
// the stroke's layer again.
TEST_F(LayerSteps, AFilledPictureComesBackWithCtrlZ) {
  Picture opened, stroked;
  {
    Step step("open the file and draw a stroke");
    stroked = OpenAndStroke(&opened);
    ASSERT_FALSE(HasFailure());
  }
  const int withStroke = PanelWhite();
  {
    Step step("Image > Clear > Fill with White");
    PickFromList(kImageMenuX, look::kMenuRowY, kClearRow, kFillWhiteRow, "1-fill-menu");
    EXPECT_TRUE(WaitUntil([&] { return pixels.ViewImage(view, kW, kH).Count(look::kWhite) == kW * kH; }))
        << "the picture is not white";
    Screenshot("2-white");
  }
  Step step("Ctrl+Z gives the picture back");
  ASSERT_TRUE(ActivateView());
  input.Chord({XK_Control_L, XK_z});
  const Picture back = WaitShown(stroked, 8);
  Screenshot("3-undone");
  EXPECT_TRUE(SamePixels(back, stroked, 8)) << "the picture with its stroke";
  EXPECT_TRUE(WaitUntil([&] { return PanelWhite() == withStroke; }))
      << "the Image Control panel does not show the stroke's layer again";
}

// Edit > Cut to Layer takes the stroke's pixels into a new layer, which
// becomes current (the Image Control panel shows its picture), and clears
// the stroke's layer; the stroke still shows. Ctrl+Z takes the new
// layer away and gives the stroke's layer back with its stroke; Edit > Redo
// cuts again.
TEST_F(LayerSteps, ACutToLayerIsTakenBackWholeAndDoneAgain) {
  const Cut c = StrokeAndCut();
  ASSERT_FALSE(HasFailure());
  const Picture cutPicture = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStrokeY) == kPaint; });
  Screenshot("2-cut");
  // The new layer is weighted by the stroke's coverage once: the picture
  // looks as it did along the stroke, its soft rim too (the stroke's ends,
  // drawn live and drawn again from the layer, may differ by rounding).
  const Box along{kStrokeFromX + 6, 0, kStrokeToX - kStrokeFromX - 12, kH};
  EXPECT_TRUE(SamePixels(cutPicture.Crop(along), c.stroked.Crop(along), 2)) << "the cut changed how the picture looks";
  {
    Step step("Ctrl+Z takes the new layer away and gives the stroke back");
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    EXPECT_TRUE(WaitUntil([&] { return PanelWhite() == c.withStroke; }))
        << "the panel does not show the stroke's layer as it was";
    EXPECT_TRUE(SamePixels(WaitShown(c.stroked, 2), c.stroked, 2)) << "the picture with its stroke";
    Screenshot("3-undone");
  }
  Step step("Edit > Redo cuts again");
  PickRow(kEditMenuX, kRedoRow, "4-redo-menu");
  EXPECT_TRUE(WaitUntil([&] { return PanelWhite() == c.cut; })) << "the panel does not show the new layer again";
  EXPECT_TRUE(SamePixels(WaitShown(cutPicture, 2), cutPicture, 2)) << "the picture as the cut left it";
  Screenshot("5-redone");
}

// Two strokes, the upper one near the top of the picture, where the cut's
// new layer lies until it is placed: Edit > Cut to Layer leaves the picture
// as it was along both strokes, and Ctrl+Z gives both back on their layer.
TEST_F(LayerSteps, ACutOfTwoStrokesLeavesThePictureAsItWas) {
  Picture opened, stroked;
  {
    Step step("open the file and draw two strokes");
    OpenAndStroke(&opened);
    ASSERT_FALSE(HasFailure());
    Stroke(pixels.ViewOrigin(view, kW), {kStrokeFromX, kUpperStrokeY}, {kStrokeToX, kUpperStrokeY});
    stroked = ShownOnce(kW, kH, [](const Picture &p) {
      return p.At(40, kUpperStrokeY) == kPaint && p.At(40, kStrokeY) == kPaint;
    });
    ASSERT_FALSE(HasFailure());
  }
  const int withStrokes = PanelWhite();
  {
    Step step("Edit > Cut to Layer");
    PickRow(kEditMenuX, kCutToLayerRow, "1-cut-menu");
    EXPECT_TRUE(WaitUntil([&] { return PanelWhite() != withStrokes; })) << "the panel shows no new layer";
    ASSERT_TRUE(pixels.WaitSettled(windows.Find(kViewTitle)->box));
    const Picture cut = pixels.ViewImage(view, kW, kH);
    Screenshot("2-cut");
    // The strokes' ends, drawn live and drawn again from the layer, may
    // differ by rounding.
    const Box along{kStrokeFromX + 6, 0, kStrokeToX - kStrokeFromX - 12, kH};
    EXPECT_TRUE(SamePixels(cut.Crop(along), stroked.Crop(along), 2)) << "the cut changed how the picture looks";
  }
  Step step("Ctrl+Z gives both strokes back on their layer");
  ASSERT_TRUE(ActivateView());
  input.Chord({XK_Control_L, XK_z});
  EXPECT_TRUE(WaitUntil([&] { return PanelWhite() == withStrokes; })) << "the strokes' layer did not come back";
  EXPECT_TRUE(SamePixels(WaitShown(stroked, 2), stroked, 2)) << "the picture with both strokes";
  Screenshot("3-undone");
}

// Edit > Cut to Layer, then Layer > Arrange > Send Backward moves the new
// layer below the stroke's: the first Ctrl+Z takes back the lowering, the
// second the cut, which gives the stroke back on its own layer.
TEST_F(LayerSteps, TheFirstCtrlZAfterLoweringALayerTakesBackTheLowering) {
  const Cut c = StrokeAndCut();
  ASSERT_FALSE(HasFailure());
  {
    Step step("Layer > Arrange > Send Backward");
    PickFromList(kLayerMenuX, look::kMenuRowY, kArrangeRow.row, kLowerRow, "2-lower-menu", kArrangeRow.separators);
    ASSERT_TRUE(pixels.WaitSettled(windows.Find(kViewTitle)->box));
  }
  {
    Step step("Ctrl+Z takes back the lowering: the new layer stays");
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    ASSERT_TRUE(pixels.WaitSettled(windows.Find(kViewTitle)->box));
    ASSERT_TRUE(pixels.WaitSettled(windows.Find("Image Control")->box));
    EXPECT_EQ(PanelWhite(), c.cut) << "the cut was taken back, not the lowering";
  }
  Step step("Ctrl+Z takes back the cut");
  input.Chord({XK_Control_L, XK_z});
  EXPECT_TRUE(WaitUntil([&] { return PanelWhite() == c.withStroke; }))
      << "the panel does not show the stroke's layer as it was";
  EXPECT_TRUE(SamePixels(WaitShown(c.stroked, 2), c.stroked, 2)) << "the picture with its stroke";
  Screenshot("3-undone-twice");
}

// Cut to Layer adds a layer, after which the steps made before it can no
// longer be undone: the Ctrl+Z that reaches them says why, once, and the
// picture keeps its stroke.
TEST_F(LayerSteps, CtrlZSaysOnceWhyItStopsAtTheStepsBeforeANewLayer) {
  const Cut c = StrokeAndCut();
  ASSERT_FALSE(HasFailure());
  {
    Step step("Ctrl+Z takes the cut back");
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    ASSERT_TRUE(WaitUntil([&] { return PanelWhite() == c.withStroke; })) << "the cut was not taken back";
  }
  {
    Step step("Ctrl+Z again reaches the stroke made before the layer: told why");
    std::optional<WindowInfo> told;
    ASSERT_NO_FATAL_FAILURE(CtrlZUntilTold(1, kWait, &told));
    ASSERT_TRUE(told) << "undo stopped without a word";
    ASSERT_NO_FATAL_FAILURE(AnswerTold(*told, "2-told"));
  }
  Step step("a third Ctrl+Z says nothing more and the stroke stays");
  ASSERT_NO_FATAL_FAILURE(ExpectCtrlZSaysNothingMore());
  EXPECT_TRUE(SamePixels(WaitShown(c.stroked, 2), c.stroked, 2)) << "the stroke went";
}

}  // namespace

// Two strokes on a new image layer, then Ctrl+Z: the second stroke goes,
// the first stays as drawn, and nothing else of the picture changes.
TEST_F(LayerSteps, CtrlZTakesBackTheLastStrokeOnAnImageLayer) {
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenWithNewImageLayer(&opened));
  Picture first;
  {
    Step step("two strokes on the image layer");
    Stroke(pixels.ViewOrigin(view, kW), {kStrokeFromX, kUpperStrokeY}, {kStrokeToX, kUpperStrokeY});
    first = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kUpperStrokeY) == 0x000000; });
    Stroke(pixels.ViewOrigin(view, kW), {kStrokeFromX, kStrokeY}, {kStrokeToX, kStrokeY});
    ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStrokeY) == 0x000000; });
    Screenshot("2-strokes");
    ASSERT_FALSE(HasFailure()) << "the strokes on the image layer do not show";
  }
  Step step("Ctrl+Z");
  ASSERT_TRUE(ActivateView());
  input.Chord({XK_Control_L, XK_z});
  const Picture back = WaitShown(first, 8);
  Screenshot("3-undone");
  EXPECT_TRUE(SamePixels(back, first, 8)) << "the picture with the first stroke only";
}

// A stroke on the layer Edit > Cut to Layer made, then Ctrl+Z: the layer
// is rebuilt from its cut pixels and coverage, and the picture looks as
// the cut left it.
TEST_F(LayerSteps, CtrlZAfterAStrokeOnACutLayerKeepsTheCut) {
  const Cut c = StrokeAndCut();
  ASSERT_FALSE(HasFailure());
  const Picture cutPicture = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStrokeY) == kPaint; });
  {
    Step step("a stroke on the cut layer");
    Stroke(pixels.ViewOrigin(view, kW), {kStrokeFromX + 10, kStrokeY + 2}, {kStrokeToX - 10, kStrokeY + 2});
    Screenshot("2-stroke");
  }
  Step step("Ctrl+Z");
  ASSERT_TRUE(ActivateView());
  input.Chord({XK_Control_L, XK_z});
  EXPECT_TRUE(WaitUntil([&] { return PanelWhite() == c.cut; })) << "the panel does not show the cut layer as it was";
  EXPECT_TRUE(SamePixels(WaitShown(cutPicture, 2), cutPicture, 2)) << "the picture as the cut left it";
  Screenshot("3-undone");
}
