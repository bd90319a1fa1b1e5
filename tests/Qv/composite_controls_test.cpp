// The composite value controls and the progress bar: Angle keeps its knob
// and field in step and tells each change once; CompactSlider's listeners
// sit on its Slider; ProgressBar fills in proportion and never past its bar.
#include <gtest/gtest.h>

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
