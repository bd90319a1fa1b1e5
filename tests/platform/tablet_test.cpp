// Pen pressure: scaling of raw axis values and the samples posted for pen
// motions with the button held.
#include "headless_fixture.h"
#include "host/windows/tablet.h"

using namespace qvtest;
using qv::platform::kStateButton1;

namespace {

TEST(TabletPressure, ScalesTheAxisToByteRange) {
  struct Case {
    double value, minimum, maximum;
    LONG expected;
  };
  const Case cases[] = {
      {0, 0, 1023, 0},            // at the axis minimum
      {1023, 0, 1023, 255},       // at the axis maximum
      {512, 0, 1024, 128},        // half way: 512 * 255 / 1024 = 127.5, rounded
      {100, 100, 2047, 0},        // an axis that does not start at 0
      {2047, 100, 2047, 255},
      {5000, 0, 2047, 255},       // beyond the axis: held at the ends
      {-3, 0, 2047, 0},
      {0.5, 0, 1, 128},           // a normalised axis
      {300, 300, 300, 0},         // no range: pressure 0, not a division by zero
      {50, 300, 100, 0},          // an inverted range
  };
  for (const Case &c : cases) {
    EXPECT_EQ(tablet_scale_pressure(c.value, c.minimum, c.maximum), c.expected)
        << c.value << " on [" << c.minimum << ", " << c.maximum << "]";
  }
}

TEST(TabletSamples, PenMotionWithTheButtonHeldCarriesPressure) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 200, 100));
  ASSERT_NE(w, nullptr);
  Qv_InjectButton(w, 40, 50, 1, TRUE, 0);
  Drain(w);
  Qv_InjectPenMotion(w, 41, 50, kStateButton1, 2047, 0, 2047, 11);
  auto inputs = Drain(w);
  ASSERT_EQ(Classes(inputs), std::vector<ULONG>{QvIDCMP_MouseMove});
  EXPECT_EQ(inputs[0].pressure, 255);
  EXPECT_EQ(inputs[0].qualifier, QvQUAL_LeftButton);

  // The tablet part: pressure << 24 in the tag list, the device as cursor.
  Qv_InjectPenMotion(w, 42, 50, kStateButton1, 0, 0, 2047, 11);
  ASSERT_TRUE(Qv_SyncWindow(w));
  auto *message = reinterpret_cast<QvIDCMPMessage *>(GetMsg(w->UserPort));
  ASSERT_NE(message, nullptr);
  ASSERT_NE(message->TabletData, nullptr);
  EXPECT_EQ(message->TabletData->td_Cursor, 11u);
  EXPECT_EQ(GetTagData(QvTABLETA_Pressure, 99, message->TabletData->td_TagList), 0u);
  FreeVec(message);
  Qv_InjectButton(w, 42, 50, 1, FALSE, kStateButton1);
  Drain(w);
}

TEST(TabletSamples, SamplesReplaceWaitingMovesAndRepeatsAreDropped) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 200, 100));
  ASSERT_NE(w, nullptr);
  Qv_InjectButton(w, 40, 50, 1, TRUE, 0);
  Drain(w);
  Qv_InjectMotion(w, 41, 50, kStateButton1);                          // a plain move first
  Qv_InjectPenMotion(w, 42, 50, kStateButton1, 1024, 0, 2048, 3);     // replaces it
  Qv_InjectPenMotion(w, 42, 50, kStateButton1, 1024, 0, 2048, 3);     // nothing changed
  auto inputs = Drain(w);
  ASSERT_EQ(Classes(inputs), std::vector<ULONG>{QvIDCMP_MouseMove});
  EXPECT_EQ(inputs[0].pressure, 128);
  // The same place with more pressure is a new sample.
  Qv_InjectPenMotion(w, 42, 50, kStateButton1, 2048, 0, 2048, 3);
  inputs = Drain(w);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].pressure, 255);
  Qv_InjectButton(w, 42, 50, 1, FALSE, kStateButton1);
  Drain(w);
}

TEST(TabletSamples, HoveringPenAndMouseMovesArePlainMoves) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 200, 100));
  ASSERT_NE(w, nullptr);
  Qv_InjectPenMotion(w, 30, 30, 0, 500, 0, 1000, 3);  // the pen hovers: no button
  auto inputs = Drain(w);
  ASSERT_EQ(Classes(inputs), std::vector<ULONG>{QvIDCMP_MouseMove});
  EXPECT_EQ(inputs[0].pressure, -1);
  Qv_InjectButton(w, 30, 30, 1, TRUE, 0);
  Qv_InjectMotion(w, 31, 30, kStateButton1);  // a mouse drags
  inputs = Drain(w);
  ASSERT_EQ(Count(inputs, QvIDCMP_MouseMove), 1u);
  EXPECT_EQ(Find(inputs, QvIDCMP_MouseMove)->pressure, -1);
  Qv_InjectButton(w, 31, 30, 1, FALSE, kStateButton1);
  Drain(w);
}

}  // namespace
