// The value protocol (clamping, the silent first value, change-only
// notification, the formatter) and the two track controls, Slider and
// Scroller, measured, drawn and driven by input in a headless window.
#include <gtest/gtest.h>

#include <string>

#include "Qv/Scroller.h"
#include "Qv/Slider.h"
#include "Qv/ValueProtocol.h"
#include "control_fixture.h"

namespace {

using controlfixture::ControlWindow;
using controlfixture::Heard;

TEST(ValueProtocol, Clamping) {
  struct Row {
    LONG value, minimum, maximum, slider, numeric;
  } rows[] = {
      {50, 0, 100, 50, 50},     {-5, 0, 100, 0, 0},      {100, 0, 100, 100, 100}, {101, 0, 100, 100, 100},
      {5, 10, 0, 0, 10},        // crossed limits: the slider's maximum wins, the number field's minimum
      {-20, -10, -5, -10, -10}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(Qv_ClampSliderValue(r.value, r.minimum, r.maximum), r.slider) << r.value;
    EXPECT_EQ(Qv_ClampNumericValue(r.value, r.minimum, r.maximum), r.numeric) << r.value;
  }
}

TEST(ValueProtocol, FormatterUsesOneNumberConversionOnly) {
  struct Row {
    const char *format;
    double value;
    const char *shown;
  } rows[] = {
      {"%ld", 42, "42"},           {nullptr, -3, "-3"},          {"%d %%", 50, "50 %"},
      {"%5.1f", 2.25, "  2.2"},    {"%.3f cm", 1.23456, "1.235 cm"}, {"%ld", 2.9, "2"},
      {"%s%n%ld", 1, "%s%n1"},     {"%x", 255, "ff"},            {"%ld and %ld", 4, "4 and %ld"},
      {"%999999d", 1, "%999999d"}, {"   ", 64, "   "},
  };
  for (const Row &r : rows) {
    char out[64];
    Qv_FormatValue(out, sizeof out, r.format, r.value);
    EXPECT_STREQ(out, r.shown) << (r.format ? r.format : "(null)");
  }
  double read = 0;
  EXPECT_TRUE(Qv_ScanValue("Size 12px", "Size %ldpx", FALSE, &read));
  EXPECT_EQ(read, 12);
  EXPECT_TRUE(Qv_ScanValue("7.5", "%.2f", TRUE, &read));
  EXPECT_EQ(read, 7.5);
  EXPECT_FALSE(Qv_ScanValue("abc", "%ld", FALSE, &read));
}

// Each track control: the first value is silent, the same value again is
// silent, a new one fires once with the clamped value.
TEST_F(ControlWindow, FirstValueIsSilentAndOnlyChangesAreHeard) {
  for (const char *name : {"Slider", "Scroller", "Knob"}) {
    SCOPED_TRACE(name);
    const ULONG control = Make(name);
    ASSERT_NE(control, 0u);
    Qv_DoMethod(control, Qv_SetSliderMin, 0);
    Qv_DoMethod(control, Qv_SetSliderMax, 100);
    Heard heard;
    heard.Listen(control, Qv_SetSliderValue);
    Qv_DoMethod(control, Qv_SetSliderValue, 40);
    Qv_DoMethod(control, Qv_SetSliderValue, 40);
    EXPECT_TRUE(heard.values.empty());
    EXPECT_EQ(Value(control, Qv_GetSliderValue), 40);
    Qv_DoMethod(control, Qv_SetSliderValue, 250);
    Qv_DoMethod(control, Qv_SetSliderValue, 250);
    Qv_DoMethod(control, Qv_SetSliderValue, -1);
    EXPECT_EQ(heard.values, (std::vector<LONG>{100, 0}));
  }
}

TEST_F(ControlWindow, SliderAsksOnePixelPerUnitAndDragsByTheTrack) {
  const ULONG slider = Make("Slider");
  Qv_DoMethod(slider, Qv_SetSliderMax, 100);
  Qv_DoMethod(slider, Qv_SetSliderValue, 0);
  Qv_DoMethod(slider, Qv_AskObjectSize);
  const Qv_ObjectBox *b = Box(slider);
  EXPECT_EQ(b->Width, b->MinWidth - 1 + 100);
  EXPECT_EQ(b->MaxWidth, 1280);
  EXPECT_EQ(b->Height, b->MaxHeight);
  // The knob is as wide as "1000" (ten times the minimum would be 0) plus its frame.
  EXPECT_EQ(b->MinWidth, Width("100") + 2 * 2 + 2 * 2 + 1);

  // A track of 100 pixels beyond the knob: one unit a pixel.
  const LONG knob = b->MinWidth - 1 - 4;
  Qv_DoMethod(slider, Qv_SetObjectBox, 10, 20, knob + 4 + 100, b->Height);
  Qv_DoMethod(slider, Qv_SetContinuousNotify, 0);
  Heard heard;
  heard.Listen(slider, Qv_SetSliderValue);
  const LONG y = 20 + b->Height / 2;
  Press(slider, 12 + 3, y);  // on the knob at 0
  Move(slider, 12 + 3 + 30, y);
  Move(slider, 12 + 3 + 45, y);
  EXPECT_EQ(Value(slider, Qv_GetSliderValue), 45);
  EXPECT_TRUE(heard.values.empty());  // only the end of the drag is told
  Release(slider, 12 + 3 + 45, y);
  EXPECT_EQ(heard.values, (std::vector<LONG>{45}));
  // A press right of the knob steps up by one.
  Press(slider, 10 + b->Width - 3, y);
  EXPECT_EQ(Value(slider, Qv_GetSliderValue), 46);
  EXPECT_GT(DarkIn(10, 20, b->Width, b->Height), 0u);  // the knob's digits are drawn
}

TEST_F(ControlWindow, VerticalSliderHasItsMaximumAtTheTop) {
  const ULONG slider = Make("Slider", Qv_SetGroupType, 2);
  Qv_DoMethod(slider, Qv_SetSliderMax, 100);
  Qv_DoMethod(slider, Qv_SetSliderValue, 100);
  Qv_DoMethod(slider, Qv_AskObjectSize);
  const Qv_ObjectBox *b = Box(slider);
  const LONG knobHeight = b->MinHeight - 1 - 4;
  Qv_DoMethod(slider, Qv_SetObjectBox, 10, 10, b->Width, knobHeight + 4 + 100);
  Heard heard;
  heard.Listen(slider, Qv_SetSliderValue);
  // The knob of the maximum sits at the top.
  Press(slider, 10 + b->Width / 2, 12 + knobHeight / 2);
  Move(slider, 10 + b->Width / 2, 12 + knobHeight / 2 + 25);
  Release(slider, 10 + b->Width / 2, 12 + knobHeight / 2 + 25);
  EXPECT_EQ(Value(slider, Qv_GetSliderValue), 75);
  EXPECT_EQ(heard.values, (std::vector<LONG>{75}));
  // A press below the knob steps towards the bottom.
  Press(slider, 10 + b->Width / 2, 10 + b->Height - 3);
  EXPECT_EQ(Value(slider, Qv_GetSliderValue), 74);
}

// The value controls laid out and drawn in a window, for the value
// protocol's drawing rules.
struct LaidOut {
  const char *name;
  LONG width, height;
};
constexpr LaidOut kValueControls[] = {{"Slider", 160, 24}, {"Scroller", 200, 24}, {"Knob", 64, 64}};

class ValueControlWindow : public ControlWindow {
 protected:
  ULONG Shown(const LaidOut &c, LONG maximum, LONG value) {
    const ULONG control = Make(c.name);
    if (!control) return 0;
    Qv_DoMethod(control, Qv_SetSliderMax, maximum);
    Qv_DoMethod(control, Qv_SetSliderValue, value);
    Layout(control, 20, 30, c.width, c.height);
    Qv_DoMethod(control, Qv_DrawObject);
    return control;
  }
  // Paints the control's box over, so that any drawing of it shows.
  std::vector<ULONG> PaintedOver(ULONG control) {
    const Qv_ObjectBox *b = Box(control);
    SetAPen(window->RPort, 3);
    SetDrMd(window->RPort, JAM2);
    RectFill(window->RPort, b->X, b->Y, b->X + b->Width - 1, b->Y + b->Height - 1);
    return Pixels();
  }
};

// Narrowing the range brings the value into it (told like any change) and
// the control is laid out again: nothing is drawn beyond its box.
TEST_F(ValueControlWindow, NarrowingTheRangeReclampsAndKeepsTheKnobOnTheTrack) {
  for (const LaidOut &c : kValueControls) {
    SCOPED_TRACE(c.name);
    const ULONG control = Shown(c, 300, 280);
    ASSERT_NE(control, 0u);
    Heard heard;
    heard.Listen(control, Qv_SetSliderValue);
    const std::vector<ULONG> before = Pixels();
    Qv_DoMethod(control, Qv_SetSliderMax, 100);
    EXPECT_EQ(Value(control, Qv_GetSliderValue), 100);
    EXPECT_EQ(heard.values, (std::vector<LONG>{100}));
    const Qv_ObjectBox *b = Box(control);
    EXPECT_EQ(Compare(before, b->X, b->Y, b->Width, b->Height).outside, 0u);
    Qv_DoMethod(control, Qv_SetSliderMin, 150);
    EXPECT_EQ(Value(control, Qv_GetSliderValue), Qv_ClampSliderValue(100, 150, 100));
    EXPECT_EQ(Compare(before, b->X, b->Y, b->Width, b->Height).outside, 0u);
    Qv_DisposeObject(control);
  }
}

// A value it already has, set or dragged to, draws nothing: the box painted
// over stays as it was painted.
TEST_F(ValueControlWindow, AnUnchangedValueRedrawsNothing) {
  for (const LaidOut &c : kValueControls) {
    SCOPED_TRACE(c.name);
    const ULONG control = Shown(c, 100, 100);
    ASSERT_NE(control, 0u);
    const std::vector<ULONG> painted = PaintedOver(control);
    Qv_DoMethod(control, Qv_SetSliderValue, 100);
    EXPECT_EQ(Compare(painted, 0, 0, 0, 0).outside, 0u) << "set";
    Qv_DoMethod(control, Qv_SetSliderValue, 400);  // clamped to the value it has
    EXPECT_EQ(Compare(painted, 0, 0, 0, 0).outside, 0u) << "clamped";
    Qv_DisposeObject(control);
  }
}

// A drag sets the value as a caller would: a move that changes nothing
// draws nothing, and without continuous notification only the end is told.
TEST_F(ValueControlWindow, ADragGoesThroughTheValueSetter) {
  const ULONG slider = Make("Slider");
  Qv_DoMethod(slider, Qv_SetSliderMax, 100);
  Qv_DoMethod(slider, Qv_SetSliderValue, 0);
  Qv_DoMethod(slider, Qv_AskObjectSize);
  const LONG knob = Box(slider)->MinWidth - 1 - 4;
  Layout(slider, 10, 20, knob + 4 + 100, Box(slider)->Height);
  Qv_DoMethod(slider, Qv_SetContinuousNotify, 0);
  Qv_DoMethod(slider, Qv_DrawObject);
  Heard heard;
  heard.Listen(slider, Qv_SetSliderValue);
  const LONG y = 20 + Box(slider)->Height / 2;
  Press(slider, 12 + 3, y);
  Move(slider, 12 + 3 + 30, y);
  EXPECT_EQ(Value(slider, Qv_GetSliderValue), 30);
  const std::vector<ULONG> painted = PaintedOver(slider);
  Move(slider, 12 + 3 + 30, y + 1);  // the same value
  EXPECT_EQ(Compare(painted, 0, 0, 0, 0).outside, 0u);
  Move(slider, 12 + 3 + 45, y);
  EXPECT_TRUE(heard.values.empty());
  Release(slider, 12 + 3 + 45, y);
  EXPECT_EQ(heard.values, (std::vector<LONG>{45}));
}

// A format that needs more room lays the slider out again: its knob and
// its smallest width grow.
TEST_F(ValueControlWindow, ANewFormatLaysTheSliderOutAgain) {
  const ULONG slider = Shown({"Slider", 200, 24}, 100, 50);
  ASSERT_NE(slider, 0u);
  const LONG narrow = Box(slider)->MinWidth;
  Qv_DoMethod(slider, Qv_SetSliderFormat, "%ld units");
  EXPECT_EQ(Box(slider)->MinWidth, narrow + Width("100 units") - Width("100"));
  EXPECT_EQ(Box(slider)->X, 20);  // in place
}

class ScrollerWindow : public ControlWindow {
 protected:
  void SetUp() override {
    ControlWindow::SetUp();
    scroller = Make("Scroller");
    ASSERT_NE(scroller, 0u);
    Qv_DoMethod(scroller, Qv_SetScrollerTotal, 100);
    Qv_DoMethod(scroller, Qv_SetScrollerVisible, 10);
    Qv_DoMethod(scroller, Qv_SetScrollerTop, 0);
    Layout(scroller, 0, 40, 300, 20);
    heard.Listen(scroller, Qv_SetScrollerTop);
  }
  // The track group: the member between the arrows.
  const Qv_ObjectBox *Track() {
    for (ULONG m = Qv_DoMethod(scroller, Qv_GetFirstItem); m; m = Qv_DoMethod(scroller, Qv_GetNextItem, m)) {
      if (Qv_GetObjectClassID(m) == Qv_GroupClassID) return Box(m);
    }
    return nullptr;
  }
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (ULONG m = Qv_DoMethod(scroller, Qv_GetFirstItem); m; m = Qv_DoMethod(scroller, Qv_GetNextItem, m)) {
      names.push_back(Qv_GetObjectInstance(m)->Class->Name);
    }
    return names;
  }
  ULONG scroller = 0;
  Heard heard;
};

TEST_F(ScrollerWindow, TrackPressesPageAndADragReachesTheEnd) {
  const Qv_ObjectBox *t = Track();
  ASSERT_NE(t, nullptr);
  const LONG y = t->Y + t->Height / 2;
  Click(scroller, t->X + t->Width - 3, y);  // after the knob: a page on
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), 10);
  Click(scroller, t->X + 2 + 1, y);  // before it: a page back
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), 0);
  // Dragging the knob far past the end stops at total - visible.
  const LONG knob = Qv_ScrollKnobLength(t->Width, 10, 100, 2);
  Press(scroller, t->X + 2 + knob / 2, y);
  Move(scroller, t->X + 2 + knob / 2 + 1000, y);
  Release(scroller, t->X + 2 + knob / 2 + 1000, y);
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), 90);
  EXPECT_EQ(heard.values, (std::vector<LONG>{10, 0, 90}));
  Qv_DoMethod(scroller, Qv_SetScrollerTop, 95);
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), 90);
}

TEST_F(ScrollerWindow, HeldArrowRepeatsFromTheFifthTick) {
  ASSERT_EQ(Order().size(), 3u);
  const ULONG increase = Qv_DoMethod(scroller, Qv_GetLastItem);
  const Qv_ObjectBox *b = Box(increase);
  const LONG x = b->X + b->Width / 2, y = b->Y + b->Height / 2;
  Press(scroller, x, y);
  for (int tick = 1; tick <= 4; ++tick) Tick(scroller, x, y);
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), 0);
  Tick(scroller, x, y);
  Tick(scroller, x, y);
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), 2);
  Release(scroller, x, y);  // the release over the button is one more step
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), 3);
  Tick(scroller, x, y);
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), 3);
}

TEST_F(ScrollerWindow, MaximumTurnsItIntoASliderOnce) {
  EXPECT_EQ(Order(), (std::vector<std::string>{"Button", "Group", "Button"}));
  Qv_DoMethod(scroller, Qv_SetSliderMax, 50);
  Qv_DoMethod(scroller, Qv_SetSliderMax, 60);
  EXPECT_EQ(Order(), (std::vector<std::string>{"Group", "Button", "Button"}));
  EXPECT_EQ(Value(scroller, Qv_GetScrollerVisible), 0);
  // A negative top: kept by the top setter, raised to 0 by the total.
  Qv_DoMethod(scroller, Qv_SetSliderMin, -20);
  Qv_DoMethod(scroller, Qv_SetScrollerTop, -10);
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), -10);
  Qv_DoMethod(scroller, Qv_SetScrollerTotal, 60);
  EXPECT_EQ(Value(scroller, Qv_GetScrollerTop), 0);
  Layout(scroller, 0, 40, 300, 30);
  Qv_DoMethod(scroller, Qv_DrawObject);
  EXPECT_GT(DarkIn(0, 40, 300, 30), 0u);  // the value on the knob
}

}  // namespace

namespace {

TEST_F(ControlWindow, KnobTakesTheAngleOfThePointerWithinItsRange) {
  const ULONG knob = Make("Knob");
  Qv_DoMethod(knob, Qv_SetSliderMax, 359);
  Qv_DoMethod(knob, Qv_SetSliderValue, 0);
  Layout(knob, 20, 20, 80, 64);  // square: 64 x 64
  EXPECT_EQ(Box(knob)->Width, 64);
  const LONG cx = 20 + 32 + 1, cy = 20 + 32 + 1;
  struct Row {
    LONG dx, dy, angle;
  } rows[] = {{0, -20, 0}, {20, 0, 90}, {0, 20, 180}, {-20, 0, 270}, {14, -14, 45}};
  for (const Row &r : rows) {
    Click(knob, cx + r.dx, cy + r.dy);
    EXPECT_EQ(Value(knob, Qv_GetSliderValue), r.angle) << r.dx << "," << r.dy;
  }
  // A knob of 0..180 clamps a press at the left to its maximum.
  Qv_DoMethod(knob, Qv_SetSliderMax, 180);
  Click(knob, cx - 20, cy);
  EXPECT_EQ(Value(knob, Qv_GetSliderValue), 180);
  EXPECT_GT(DarkIn(20, 20, 64, 64), 0u);
}

}  // namespace
