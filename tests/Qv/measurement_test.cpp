// Measurement fields: the unit conversions, what a field shows and tells,
// the resolution field that keeps its unit, and a unit chosen once reaching
// fields in two windows, each on its own window thread.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/MeasurementUnitsPrefs.h"
#include "Qv/Window.h"
#include "control_fixture.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"

namespace {

using controlfixture::ControlWindow;

// The factors 25.4000508001016 and 0.03937 are reciprocals, so 300 pixels at 300 dpi make one
// inch, or 2.54000508 cm. In the fifth row the DPI unit converts to inches one to one, whatever
// resolution is passed: 300 stays 300.
TEST(MeasurementUnits, ConversionsMeetAtTheirFigures) {
  struct Row {
    double value;
    ULONG from, to;
    double dpi, expected;
  } rows[] = {
      {300, Qv_UnitPixels, Qv_UnitCm, 300, 300.0 / 300 * 25.4000508001016 * 0.1},
      {300, Qv_UnitPixels, Qv_UnitInches, 300, 25.4000508001016 * 0.03937},
      {12.5, Qv_UnitMm, Qv_UnitCm, 72, 1.25},
      {2, Qv_UnitInches, Qv_UnitMm, 72, 50.8001016002032},
      {300, Qv_UnitDPI, Qv_UnitInches, 72, 300 * 25.4000508001016 * 0.03937},
      {10, Qv_UnitPixels, Qv_UnitMm, 0, 10},  // no resolution: pixels stay
      {7, 9, Qv_UnitCm, 72, 0.7},             // an unknown unit counts as millimetres
  };
  for (const Row &r : rows) {
    // The tolerance is tight enough to tell this inch from one of exactly 25.4 mm: two inches must
    // give 50.8001016, and 50.8 would fail.
    EXPECT_NEAR(Qv_ConvertMeasurement(r.value, r.from, r.to, r.dpi), r.expected, 1e-9) << r.from << "->" << r.to;
    // There and back gives the value again.
    if (r.dpi > 0 && r.from <= 5 && r.to <= 5) {
      // Rows without a resolution or with the unknown unit 9 are left out of the round trip.
      EXPECT_NEAR(Qv_ConvertMeasurement(Qv_ConvertMeasurement(r.value, r.from, r.to, r.dpi), r.to, r.from, r.dpi),
                  r.value, 1e-9);
    }
  }
}

// Helpers that build a field, read it back and record what it tells. Numbers cross the method
// calls as words, so each float is packed with Qv_FloatToULONG and unpacked with Qv_ULONGToFloat.
class MeasurementField : public ControlWindow {
 protected:
  // base is the unit in which the field takes and tells its value; unit only decides how the text
  // shows it. dpi links pixels to lengths.
  ULONG Field(ULONG base, ULONG unit, float dpi) {
    const ULONG field = Make("MeasurementEdit");
    Qv_DoMethod(field, Qv_SetMeasurementBaseUnit, base);
    Qv_DoMethod(field, Qv_SetMeasurementDPI, Qv_FloatToULONG(dpi));
    Qv_DoMethod(field, Qv_SetMeasurementUnit, unit);
    return field;
  }
  // The text is copied into a string at once, so later changes to the field can't alter what a
  // test compares.
  static std::string Shown(ULONG field) { return Qv_WordToPtr<const char>(Qv_DoMethod(field, Qv_GetMeasurementText)); }
  static float Read(ULONG field) { return Qv_ULONGToFloat(Qv_DoMethod(field, Qv_GetMeasurementValue)); }
  // Collects the first word of each notification as a float, in the order of arrival. The field
  // holds only a plain pointer to this object, so no value may be set once it has gone out of
  // scope.
  struct Told {
    std::vector<float> values;
    static void On(IPTR user, ULONG, ULONG, IPTR *v) { reinterpret_cast<Told *>(user)->values.push_back(Qv_ULONGToFloat(v[0])); }
  };
  void Listen(ULONG field, Told *told) {
    Qv_AddCallBackNotify(field, Qv_SetMeasurementValue, Qv_EveryValue, Told::On, reinterpret_cast<IPTR>(told));
  }
};

TEST_F(MeasurementField, ShowsTheValueInItsUnitAndTellsItOnce) {
  const ULONG field = Field(Qv_UnitPixels, Qv_UnitCm, 300);
  Told told;
  Listen(field, &told);
  // 300 pixels at 300 dpi are one inch, shown as 2.540 cm, then 1.000 inches, then 300 pixels.
  // Lengths get three decimals and whole pixels none.
  Qv_DoMethod(field, Qv_SetMeasurementValue, Qv_FloatToULONG(300.0f));
  EXPECT_EQ(Shown(field), "2.540 cm");
  Qv_DoMethod(field, Qv_SetMeasurementUnit, Qv_UnitInches);
  EXPECT_EQ(Shown(field), "1.000 inches");
  Qv_DoMethod(field, Qv_SetMeasurementUnit, Qv_UnitPixels);
  EXPECT_EQ(Shown(field), "300 pixels");
  // Three display units later the value is still in the base unit, pixels.
  EXPECT_NEAR(Read(field), 300.0f, 1e-3);

  // A value set is told once, as given, not first rounded by the text.
  const ULONG cm = Field(Qv_UnitCm, Qv_UnitCm, 72);
  Told exact;
  Listen(cm, &exact);
  // The text rounds to 1.235, yet the listener must get 1.23456f bit for bit, which is why the
  // vectors are compared exactly.
  Qv_DoMethod(cm, Qv_SetMeasurementValue, Qv_FloatToULONG(1.23456f));
  EXPECT_EQ(Shown(cm), "1.235 cm");
  EXPECT_EQ(exact.values, (std::vector<float>{1.23456f}));

  // A typed text is read in the display unit: 12.5 mm is 1.25 cm.
  const ULONG typed = Field(Qv_UnitCm, Qv_UnitMm, 72);
  Told edits;
  Listen(typed, &edits);
  // The typed text carries no unit of its own. The listener gets the result in the base unit, so
  // 12.5 shown as mm arrives as 1.25.
  Qv_DoMethod(typed, Qv_MeasurementTextEdited, "12.5");
  ASSERT_EQ(edits.values.size(), 1u);
  EXPECT_NEAR(edits.values[0], 1.25f, 1e-6);
}

TEST_F(MeasurementField, ChooserSetsEveryFieldButResolutionFields) {
  // 600 pixels at 300 dpi come to 2 inches after the choice. The second field has DPI as its base
  // unit, and that is what keeps its text at 300.000 dpi.
  const ULONG length = Field(Qv_UnitPixels, Qv_UnitCm, 300);
  const ULONG resolution = Field(Qv_UnitDPI, Qv_UnitDPI, 72);
  Qv_DoMethod(length, Qv_SetMeasurementValue, Qv_FloatToULONG(600.0f));
  Qv_DoMethod(resolution, Qv_SetMeasurementValue, Qv_FloatToULONG(300.0f));
  const ULONG chooser = Make("MeasurementUnitsPrefs");
  ASSERT_NE(chooser, 0u);
  Qv_DoMethod(chooser, Qv_SetMeasurementUnit, 2);  // the third entry: inches
  EXPECT_EQ(Qv_GetGlobalMeasurementUnit(), Qv_UnitInches);
  EXPECT_EQ(Shown(length), "2.000 inches");
  EXPECT_EQ(Shown(resolution), "300.000 dpi");
  // A new field starts in the chosen unit.
  const ULONG later = Make("MeasurementEdit");
  EXPECT_EQ(Qv_DoMethod(later, Qv_GetMeasurementUnit), Qv_UnitInches);
}

// Two windows, each with a field, on their own window threads.
TEST(MeasurementWindows, UnitChangeReachesEachFieldOnItsWindowThread) {
  Qv_Init();
  ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
  controlstandin::Register();
  ULONG windows[2] = {}, fields[2] = {};
  const ULONG screen = Qv_CreateObjects(0,
      Qv_TokenChild, "Screen",
        Qv_TokenChild, "Window", Qv_SetWindowTitle, "One", Qv_TokenStoreHandle, &windows[0],
          Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, &fields[0], Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenChild, "Window", Qv_SetWindowTitle, "Two", Qv_TokenStoreHandle, &windows[1],
          Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, &fields[1], Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  // Notes the task on which each notification runs. The callbacks come on window threads while the
  // test reads from its own, so the list is guarded by a lock.
  struct Seen {
    std::mutex lock;
    std::vector<Task *> tasks;
    static void On(IPTR user, ULONG, ULONG, IPTR *) {
      auto *seen = reinterpret_cast<Seen *>(user);
      std::lock_guard<std::mutex> guard(seen->lock);
      seen->tasks.push_back(FindTask(nullptr));
    }
  } seen[2];
  for (int i = 0; i < 2; ++i) {
    Qv_DoMethod(fields[i], Qv_SetMeasurementDPI, Qv_FloatToULONG(100.0f));
    Qv_DoMethod(fields[i], Qv_SetMeasurementValue, Qv_FloatToULONG(100.0f));
    // Listening starts after the value is set, so that first setting isn't counted and only the
    // chooser's change is.
    Qv_AddCallBackNotify(fields[i], Qv_SetMeasurementValue, Qv_EveryValue, Seen::On, reinterpret_cast<IPTR>(&seen[i]));
  }
  Qv_DoMethod(screen, Qv_OpenObject);
  // Both window threads must be up before the unit changes, or the change would have no other
  // thread to run on.
  for (ULONG w : windows) ASSERT_TRUE(Qv_SyncWindowObject(w, 3000));
  const ULONG chooser = Qv_CreateObject("MeasurementUnitsPrefs");
  Qv_DoMethod(chooser, Qv_SetMeasurementUnit, 2);
  for (int i = 0; i < 2; ++i) {
    // Waits for the window's thread to work through the change before the text and the task list
    // are read.
    ASSERT_TRUE(Qv_SyncWindowObject(windows[i], 3000));
    // 100 pixels at 100 dpi are exactly one inch.
    EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(fields[i], Qv_GetMeasurementText)), "1.000 inches");
    auto *window = reinterpret_cast<Qv_WindowObject *>(Qv_GetObjectInstance(windows[i]));
    std::lock_guard<std::mutex> guard(seen[i].lock);
    ASSERT_EQ(seen[i].tasks.size(), 1u);
    // The notification must come from the window's own task; the next check rules out that the
    // change simply ran on the thread that made the choice.
    EXPECT_EQ(seen[i].tasks[0], window->WindowTask);
    EXPECT_NE(seen[i].tasks[0], FindTask(nullptr));
  }
  // The chooser was never added to the screen, so it is disposed by itself.
  Qv_DisposeObject(chooser);
  Qv_DisposeObject(screen);
  controlstandin::Unregister();
  cleanup_graphics();
  Qv_CleanUp();
}

// A window that opens narrower than its fields' texts (as the scale
// requester does) still shows every figure whole, its unit with it.
TEST(MeasurementWindows, ANarrowWindowShowsEachFieldsWholeText) {
  Qv_Init();
  ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
  controlstandin::Register();
  ULONG window = 0, fields[3] = {};
  // The window asks for a width of 60, too little for a label and a field side by side, so the
  // layout has to widen it to fit the texts.
  const ULONG screen = Qv_CreateObjects(0,
      Qv_TokenChild, "Screen",
        Qv_TokenChild, "Window", Qv_SetWindowTitle, "Scale", Qv_SetWindowDefaultW, 60,
            Qv_TokenStoreHandle, &window,
          Qv_TokenHGroup, Qv_TokenLabel, "Resolution",
            Qv_TokenVGroup,
              Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, &fields[0],
                Qv_SetMeasurementBaseUnit, Qv_UnitPixels, Qv_TokenEnd,
              Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, &fields[1],
                Qv_SetMeasurementBaseUnit, Qv_UnitPixels, Qv_TokenEnd,
              Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, &fields[2],
                Qv_SetMeasurementBaseUnit, Qv_UnitInches, Qv_SetMeasurementUnit, Qv_UnitDPI, Qv_TokenEnd,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  // The third field has inches as its base and shows DPI. The two convert one to one, so 72 reads
  // as 72 dpi.
  const float values[3] = {4000.0f, 3000.0f, 72.0f};
  for (int i = 0; i < 3; ++i) {
    Qv_DoMethod(fields[i], Qv_SetMeasurementDPI, Qv_FloatToULONG(72.0f));
    // Values go in before the window opens, so its first layout already has the full texts to
    // measure.
    Qv_DoMethod(fields[i], Qv_SetMeasurementValue, Qv_FloatToULONG(values[i]));
  }
  Qv_DoMethod(screen, Qv_OpenObject);
  ASSERT_TRUE(Qv_SyncWindowObject(window, 3000));
  for (ULONG field : fields) {
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(field, Qv_GetMeasurementText));
    const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(field, Qv_GetObjectBox));
    // The draw info gives the RastPort whose font measures the text. Each lock is paired with the
    // unlock at the end of the loop body.
    Qv_DrawInfo *di = Qv_LockDrawInfoForInspection(field);
    ASSERT_TRUE(box && di && di->rp);
    // The text starts 3 pixels into the box and stays inside its frame.
    const LONG inside = box->Width - 3 - 2 * static_cast<LONG>(di->frameWidth);
    // With a box 90 wide and a frame of 2, 90 - 3 - 4 leaves 83 pixels: a text of 83 passes and
    // one of 84 fails.
    EXPECT_GE(inside, TextLength(di->rp, text, static_cast<UWORD>(std::string(text).size()))) << text;
    Qv_UnlockDrawInfoForInspection(field);
  }
  Qv_DisposeObject(screen);
  controlstandin::Unregister();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace
