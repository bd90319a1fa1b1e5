// The composite value controls and the progress bar: Angle keeps its knob
// and field in step and tells each change once; CompactSlider's listeners
// sit on its Slider; ProgressBar fills in proportion and never past its bar.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "Qv/Angle.h"
#include "Qv/CompactSlider.h"
#include "Qv/Knob.h"
#include "Qv/ProgressBar.h"
#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "control_fixture.h"

namespace {

using controlfixture::ControlWindow;
using controlfixture::Heard;

ULONG Find(ULONG object, ULONG classId) {
  if (Qv_GetObjectClassID(object) == classId) return object;
  for (ULONG part = object; part; part = Qv_GetObjectInstance(part)->SuperHandle) {
    for (ULONG m = Qv_DoMethod(part, Qv_GetFirstItem); m; m = Qv_DoMethod(part, Qv_GetNextItem, m)) {
      if (ULONG found = Find(m, classId)) return found;
    }
  }
  return 0;
}

TEST_F(ControlWindow, AngleKeepsKnobAndFieldInStep) {
  const ULONG angle = Make("Angle");
  ASSERT_NE(angle, 0u);
  const ULONG knob = Find(angle, Qv_KnobClassID), edit = Find(angle, Qv_StringEditClassID);
  ASSERT_NE(knob, 0u);
  ASSERT_NE(edit, 0u);
  Heard heard;
  heard.Listen(angle, Qv_SetAngle);
  Qv_DoMethod(angle, Qv_SetAngle, 0);  // the angle it has
  Qv_DoMethod(angle, Qv_SetAngle, 45);
  Qv_DoMethod(angle, Qv_SetAngle, 45);
  EXPECT_EQ(Value(knob, Qv_GetSliderValue), 45);
  EXPECT_EQ(Value(edit, Qv_GetNumericValue), 45);
  Qv_DoMethod(knob, Qv_KnobStepUp);  // an arrow press
  EXPECT_EQ(Value(angle, Qv_GetAngle), 46);
  EXPECT_EQ(Value(edit, Qv_GetNumericValue), 46);
  Qv_DoMethod(edit, Qv_SetNumericValue, 300);  // a typed number
  EXPECT_EQ(Value(angle, Qv_GetAngle), 300);
  EXPECT_EQ(Value(knob, Qv_GetSliderValue), 300);
  EXPECT_EQ(heard.values, (std::vector<LONG>{45, 46, 300}));
}

// Typed into with real keys, the field turns the knob at each key, before
// it is left: the knob then looks just like a lone knob set to the way the
// angle points, and the typed text stays as typed. A press on the knob
// puts its angle in the field.
TEST_F(ControlWindow, TheKnobShowsTheAngleAsItIsTyped) {
  struct Typed {
    const char *text;
    LONG pointing;  // 0 at the top, clockwise
  } typed[] = {{"90", 90}, {"45", 45}, {"-90", 270}, {"400", 40}};
  // The frame buffer's pixels over the object's box, row after row.
  auto Shown = [this](ULONG object) {
    const Qv_ObjectBox *box = Box(object);
    std::vector<ULONG> shown;
    for (LONG y = box->Y; y < box->Y + box->Height; ++y) {
      const ULONG *row = Qv_FrameBufferRow(window->RPort->BitMap, y);
      for (LONG x = box->X; x < box->X + box->Width; ++x) shown.push_back(row[x] & 0xFFFFFF);
    }
    return shown;
  };
  const ULONG angle = Make("Angle");
  ASSERT_NE(angle, 0u);
  const ULONG knob = Find(angle, Qv_KnobClassID), edit = Find(angle, Qv_StringEditClassID);
  ASSERT_TRUE(knob && edit);
  // Inside the window's frame, which the caption would draw over.
  const LONG left = window->BorderLeft, top = window->BorderTop;
  Layout(angle, left, top, 130, 110);
  Qv_DoMethod(angle, Qv_DrawObject);
  constexpr LONG kLoneX = 140, kLoneStep = 70;
  std::vector<ULONG> lone;
  for (size_t i = 0; i < std::size(typed); ++i) {
    lone.push_back(Make("Knob", Qv_SetSliderMin, 0, Qv_SetSliderMax, 359));
    Qv_DoMethod(lone.back(), Qv_SetSliderValue, typed[i].pointing);
    Layout(lone.back(), left + kLoneX + LONG(i % 2) * kLoneStep, top + LONG(i / 2) * kLoneStep, 64, 64);
    Qv_DoMethod(lone.back(), Qv_DrawObject);
  }
  const Qv_ObjectBox *field = Box(edit);
  for (size_t i = 0; i < std::size(typed); ++i) {
    ASSERT_NE(Shown(knob), Shown(lone[i])) << "at 0 the knob looks like " << typed[i].text;
  }
  for (size_t i = 0; i < std::size(typed); ++i) {
    TextWindow::Click(field->X + 4, field->Y + field->Height / 2);  // injected, as a user clicks
    Key('a', 0, qv::platform::kStateControl);
    Type(typed[i].text);
    Deliver({angle});
    EXPECT_EQ(Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText)), std::string(typed[i].text));
    EXPECT_EQ(Value(angle, Qv_GetAngle), std::stol(typed[i].text));
    EXPECT_EQ(Shown(knob), Shown(lone[i])) << "typed " << typed[i].text;
  }
  const Qv_ObjectBox *dial = Box(knob);
  TextWindow::Click(dial->X + dial->Width / 2 + 1 + dial->Width / 3, dial->Y + dial->Height / 2 + 1);  // right of the centre
  Deliver({angle});
  EXPECT_EQ(Value(edit, Qv_GetNumericValue), 90);
  EXPECT_EQ(Value(angle, Qv_GetAngle), 90);
}

TEST_F(ControlWindow, CompactSliderListenersAreOnItsSlider) {
  const ULONG compact = Make("CompactSlider");
  ASSERT_NE(compact, 0u);
  const ULONG text = Find(compact, Qv_TextClassID);
  Qv_DoMethod(compact, Qv_SetSliderMax, 20);
  Heard heard;
  heard.Listen(compact, Qv_SetSliderValue);
  Qv_DoMethod(compact, Qv_SetSliderValue, 5);   // the first: stored
  Qv_DoMethod(compact, Qv_SetSliderValue, 25);  // clamped to 20
  EXPECT_EQ(Value(compact, Qv_GetSliderValue), 20);
  EXPECT_EQ(heard.values, (std::vector<LONG>{20}));
  EXPECT_EQ(Value(text, Qv_GetTextNumber), 20);
}

TEST_F(ControlWindow, ProgressBarFillsInProportion) {
  struct Row {
    LONG value;
    ULONG total;
    LONG width, filled;
  } rows[] = {{50, 100, 200, 100}, {150, 100, 200, 200}, {-5, 100, 200, 0},
              {1, 0, 200, 200},    {0x7FFFFFFF, 3, 1000, 1000}, {2, 3, 300, 200}};
  for (const Row &r : rows) EXPECT_EQ(Qv_ProgressFill(r.value, r.total, r.width), r.filled) << r.value << "/" << r.total;

  const ULONG bar = Make("ProgressBar");
  ASSERT_NE(bar, 0u);
  EXPECT_EQ(Qv_DoMethod(bar, Qv_SetProgressBarTotal, 0), 1u);
  Qv_DoMethod(bar, Qv_SetProgressBarTotal, 100);
  Qv_DoMethod(bar, Qv_SetProgressBarLabel, "Loading");
  Layout(bar, 0, 0, 204, 40);
  Qv_DoMethod(bar, Qv_SetProgressBarValue, 50);
  Qv_DoMethod(bar, Qv_DrawObject);
  // The bar is the lowest 11 rows inside the frame: count the filled pixels of its middle row.
  const ULONG filledColour = Qv_ColorToPixel(Qv_PenColor(window->RPort, 3));
  LONG row = -1;
  for (LONG y = 39; y >= 0 && row < 0; --y) {
    if ((Qv_FrameBufferRow(window->RPort->BitMap, y)[100] & 0xFFFFFF) == filledColour) row = y;
  }
  ASSERT_GE(row, 0);
  LONG filled = 0, first = -1;
  for (LONG x = 0; x < 204; ++x) {
    if ((Qv_FrameBufferRow(window->RPort->BitMap, row)[x] & 0xFFFFFF) != filledColour) continue;
    ++filled;
    if (first < 0) first = x;
  }
  const LONG width = (204 - 2 * first) ;  // the frame is as wide on both sides
  EXPECT_NEAR(filled, width / 2, 1);
  EXPECT_EQ(Qv_DoMethod(bar, Qv_RemoveProgressBarLabel), 1u);
  EXPECT_EQ(Qv_DoMethod(bar, Qv_GetProgressBarLabel), 0u);
}

}  // namespace
