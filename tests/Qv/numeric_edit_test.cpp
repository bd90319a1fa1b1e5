// NumericEdit: integer and float modes, the text it shows and reads, the
// change-only notifications, and its pop-up slider over the whole range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Qv/NumericEdit.h"
#include "Qv/PopUp.h"
#include "Qv/Slider.h"
#include "Qv/StringEdit.h"
#include "control_fixture.h"

namespace {

using controlfixture::ControlWindow;
using controlfixture::Heard;

// The first object of a class in a tree (members of Group parts included).
ULONG Find(ULONG object, ULONG classId) {
  if (Qv_GetObjectClassID(object) == classId) return object;
  for (ULONG part = object; part; part = Qv_GetObjectInstance(part)->SuperHandle) {
    for (ULONG m = Qv_DoMethod(part, Qv_GetFirstItem); m; m = Qv_DoMethod(part, Qv_GetNextItem, m)) {
      if (ULONG found = Find(m, classId)) return found;
    }
    if (!Qv_GetObjectInstance(part)->SuperHandle) break;
  }
  return 0;
}

class NumericField : public ControlWindow {
 protected:
  void SetUp() override {
    ControlWindow::SetUp();
    field = Make("NumericEdit");
    ASSERT_NE(field, 0u);
    slider = Find(field, Qv_SliderClassID);
    edit = Find(field, Qv_StringEditClassID);
    ASSERT_NE(slider, 0u);
    ASSERT_NE(edit, 0u);
    sliderValues.Listen(field, Qv_SetSliderValue);
    numericValues.Listen(field, Qv_SetNumericValue);
  }
  std::string Shown() { return Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText)); }
  LONG SliderAt() { return Value(slider, Qv_GetSliderValue); }
  float FloatValue() { return Qv_ULONGToFloat(Qv_DoMethod(field, Qv_GetNumericValue)); }
  void SetFloat(ULONG id, float v) { Qv_DoMethod(field, id, Qv_FloatToULONG(v)); }
  void Type(const char *text) { Qv_DoMethod(field, Qv_NumericTextEdited, text); }
  void OpenPopUp() { Qv_DoMethod(field, Qv_PopUpOpening, 0); }
  void ClosePopUp() { Qv_DoMethod(field, Qv_PopUpClosed, 0); }
  ULONG field = 0, slider = 0, edit = 0;
  Heard sliderValues, numericValues;
};

TEST_F(NumericField, IntegerValuesAreClampedShownAndToldOnlyWhenChanged) {
  EXPECT_EQ(Shown(), "0");
  EXPECT_EQ(Value(field, Qv_GetNumericMin), 0);
  EXPECT_EQ(Value(field, Qv_GetNumericMax), 100);
  EXPECT_EQ(Value(field, Qv_GetNumericStep), 1);
  EXPECT_EQ(SliderAt(), 64);
  Qv_DoMethod(field, Qv_SetNumericValue, 150);
  Qv_DoMethod(field, Qv_SetNumericValue, 100);
  EXPECT_EQ(Shown(), "100");
  EXPECT_EQ(sliderValues.values, (std::vector<LONG>{100}));
  EXPECT_EQ(numericValues.values, (std::vector<LONG>{100}));
  EXPECT_EQ(SliderAt(), 128);
  // Typed text: the digits before letters; text with no number reads as 0.
  Qv_DoMethod(field, Qv_SetNumericFormat, "%ld px");
  Type("42abc");
  EXPECT_EQ(Value(field, Qv_GetNumericValue), 42);
  EXPECT_EQ(Shown(), "42 px");
  Type("17 px");
  EXPECT_EQ(Value(field, Qv_GetNumericValue), 17);
  Type("abc");
  EXPECT_EQ(Value(field, Qv_GetNumericValue), 0);
  // Lowering the maximum brings the value into the range: shown and told
  // like any change; a limit that leaves the value alone tells nothing.
  Qv_DoMethod(field, Qv_SetNumericValue, 80);
  const size_t told = numericValues.values.size();
  Qv_DoMethod(field, Qv_SetNumericMax, 50);
  EXPECT_EQ(Value(field, Qv_GetNumericValue), 50);
  EXPECT_EQ(Shown(), "50 px");
  EXPECT_EQ(numericValues.values.size(), told + 1);
  EXPECT_EQ(numericValues.values.back(), 50);
  Qv_DoMethod(field, Qv_SetNumericMin, 10);
  EXPECT_EQ(numericValues.values.size(), told + 1);
  // Steps through the value protocol's names too.
  Qv_DoMethod(field, Qv_NumericStepDown);
  EXPECT_EQ(Value(field, Qv_GetSliderValue), 49);
}

TEST_F(NumericField, PopUpSliderCoversTheWholeRange) {
  struct Row {
    LONG minimum, maximum, value, position;
  } rows[] = {{0, 100, 50, 64}, {-100, 100, 0, 64}, {10, 20, 15, 64}, {10, 20, 20, 128}, {200, 1000, 200, 0}};
  for (const Row &r : rows) {
    Qv_DoMethod(field, Qv_SetNumericMin, r.minimum);
    Qv_DoMethod(field, Qv_SetNumericMax, r.maximum);
    Qv_DoMethod(field, Qv_SetNumericValue, r.value);
    EXPECT_EQ(SliderAt(), r.position) << r.minimum << ".." << r.maximum;
    // Moving the slider to its ends reaches the limits.
    Qv_DoMethod(slider, Qv_SetSliderValue, 128);
    EXPECT_EQ(Value(field, Qv_GetNumericValue), r.maximum);
    Qv_DoMethod(slider, Qv_SetSliderValue, 0);
    EXPECT_EQ(Value(field, Qv_GetNumericValue), r.minimum);
  }
}

TEST_F(NumericField, HeldBackWhileOpenThenToldOnceWithTheFinalValue) {
  Qv_DoMethod(field, Qv_SetNumericValue, 30);
  Qv_DoMethod(field, Qv_SetNumericNotifyAlways, 0);
  sliderValues.values.clear(), numericValues.values.clear();
  OpenPopUp();
  Qv_DoMethod(slider, Qv_SetSliderValue, 96);
  Qv_DoMethod(slider, Qv_SetSliderValue, 32);
  EXPECT_EQ(Shown(), "25");
  EXPECT_TRUE(numericValues.values.empty());
  ClosePopUp();
  EXPECT_EQ(sliderValues.values, (std::vector<LONG>{25}));
  EXPECT_EQ(numericValues.values, (std::vector<LONG>{25}));
  // A session that changed nothing tells nothing, and keeps a typed value.
  Type("37");
  OpenPopUp();
  ClosePopUp();
  EXPECT_EQ(numericValues.values, (std::vector<LONG>{25, 37}));
  EXPECT_EQ(Value(field, Qv_GetNumericValue), 37);
}

TEST_F(NumericField, FloatModeRelativeSliderAndEmptySpan) {
  Qv_DoMethod(field, Qv_SetNumericFlags, Qv_NumericFloat);
  Qv_DoMethod(field, Qv_SetNumericFormat, "%.2f");
  SetFloat(Qv_SetNumericValue, 10.0f);
  EXPECT_EQ(Shown(), "10.00");
  // The default limits are wide: the slider moves 100 either side of the
  // value the pop-up opened with.
  OpenPopUp();
  Qv_DoMethod(slider, Qv_SetSliderValue, 128);
  EXPECT_FLOAT_EQ(FloatValue(), 110.0f);
  Qv_DoMethod(slider, Qv_SetSliderValue, 0);
  EXPECT_FLOAT_EQ(FloatValue(), -90.0f);
  ClosePopUp();
  EXPECT_EQ(SliderAt(), 64);
  // A narrow range maps the whole range, also above 0.
  SetFloat(Qv_SetNumericMin, 1.0f);
  SetFloat(Qv_SetNumericMax, 3.0f);
  SetFloat(Qv_SetNumericValue, 2.0f);
  EXPECT_EQ(SliderAt(), 64);
  Type("2.75xyz");
  EXPECT_FLOAT_EQ(FloatValue(), 2.75f);
  Qv_DoMethod(slider, Qv_SetSliderValue, 32);
  EXPECT_FLOAT_EQ(FloatValue(), 1.5f);
  // An empty range neither divides by zero nor moves the value.
  SetFloat(Qv_SetNumericMin, 5.0f);
  SetFloat(Qv_SetNumericMax, 5.0f);
  SetFloat(Qv_SetNumericValue, 9.0f);
  EXPECT_FLOAT_EQ(FloatValue(), 5.0f);
  EXPECT_EQ(SliderAt(), 0);
  Qv_DoMethod(slider, Qv_SetSliderValue, 100);
  EXPECT_FLOAT_EQ(FloatValue(), 5.0f);
  EXPECT_EQ(Shown(), "5.00");
}

TEST_F(NumericField, ArrowsStepAndRepeatFromTheFifthTick) {
  Layout(field, 10, 10, 200, 24);
  ULONG up = 0;
  for (ULONG b = Find(field, 0x30000); b; b = 0) up = b;  // the first Button is the up arrow
  ASSERT_NE(up, 0u);
  const Qv_ObjectBox *box = Box(up);
  const LONG x = box->X + box->Width / 2, y = box->Y + box->Height / 2;
  Click(field, x, y);
  EXPECT_EQ(Value(field, Qv_GetNumericValue), 1);
  Press(field, x, y);
  for (int tick = 0; tick < 6; ++tick) Tick(field, x, y);
  EXPECT_EQ(Value(field, Qv_GetNumericValue), 3);
}

// However narrow the value shown, the field is measured for the widest
// value of its range, so a panel laid out around it shows every value whole.
TEST_F(NumericField, TheFieldIsMeasuredForTheWidestValueOfItsRange) {
  struct Case {
    LONG min, max, value;
    const char *format, *widest;
    LONG widestValue;
  } cases[] = {{1, 500, 1, "%ld", "500", 500}, {-2000, 5, 0, "%ld", "-2000", -2000}, {0, 100, 7, "%ld%%", "100%", 100}};
  for (const Case &c : cases) {
    Qv_DoMethod(field, Qv_SetNumericFormat, c.format);
    Qv_DoMethod(field, Qv_SetNumericMin, c.min);
    Qv_DoMethod(field, Qv_SetNumericMax, c.max);
    Qv_DoMethod(field, Qv_SetNumericValue, c.value);
    Qv_DoMethod(edit, Qv_AskObjectSize);
    const Qv_ObjectBox *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(edit, Qv_GetObjectBox));
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->MinWidth, TextLength(window->RPort, c.widest, UWORD(std::strlen(c.widest)))) << c.widest;
    Qv_DoMethod(field, Qv_SetNumericValue, c.widestValue);
    EXPECT_EQ(Shown(), c.widest) << "the widest value is shown whole";
  }
}

}  // namespace
