// Helpers of the action tests: the classes started for one test, and a
// paint medium that records the stroke elements it is sent.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Qv/main.h"
#include "Vls/Actions/RootAction.h"
#include "Vls/Image.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"

namespace actiontest {

// One stroke element as the medium saw it; pressure -1 for no tablet data.
struct Element {
  ULONG op, button, flags;
  LONG x0, y0, x1, y1, x2, y2;
  LONG pressure;
  Qv_Image *target;
};

// The elements the recording medium received since the last Clear.
std::vector<Element> &Received();

// Registers and removes the recording medium class ("RecordingMedia").
ULONG RegisterRecordingMedia();
void UnregisterRecordingMedia();

// The object system, the Image class, the two action classes and the
// recording medium, which is the application's medium.
class ActionFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Background disposals (a view's window) have ended.
  static void WaitForPendingWork();
  // A top-level image of the size and depth with one paint layer, which is
  // its current layer.
  Qv_Image *NewImageWithLayer(ULONG width, ULONG height, ULONG depth);
  // A RootAction on the layer with the flags (qualifier first) and points.
  ULONG NewStroke(Qv_Image *layer, ULONG flags, ULONG qualifier, const std::vector<std::pair<LONG, LONG>> &points,
                  ULONG pressure = 0);

  ULONG medium = 0;
  std::vector<Qv_Image *> images;
  std::vector<ULONG> actions;
};

}  // namespace actiontest
