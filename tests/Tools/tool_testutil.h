// Helpers of the tool tests: the action fixture with the tool classes, a
// root image that counts the current-tool notifications, and the tool-options
// container.
#pragma once

#include <gtest/gtest.h>

#include "Actions/action_testutil.h"
#include "Vls/ImageView.h"
#include "Vls/Tools/RootTool.h"
#include "host/windows/windows.h"

namespace tooltest {

class ToolFixture : public actiontest::ActionFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes an object and keeps it for disposal at the end (tools first).
  ULONG Keep(ULONG object);
  // The tools the root image announced as current, in order.
  std::vector<IPTR> announced;
  ULONG container = 0;
  std::vector<ULONG> kept;
};

constexpr ULONG kLeft = 1, kRight = 3;  // the window system's button numbers

// The tools with an image in a headless view window: the user's pointer
// events are injected into the window and reach the current tool through
// the view.
class ViewToolFixture : public ToolFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A 40 x 30 image of the depth with one paint layer, in a view at 200 %
  // scrolled to its top left corner.
  void Show(ULONG depth = 24);
  void CloseImage();
  void Zoom(LONG percent);
  Window *Host() const;
  // Everything injected so far has been handled and drawn.
  void Settle();
  // Window position of image pixel (x, y) at the view's zoom; the tests
  // keep to the visible part.
  WORD WX(LONG x) const;
  WORD WY(LONG y) const;
  void Press(LONG x, LONG y, ULONG button = kLeft, ULONG held = 0);
  // modifiers: the window system's key state bits (Shift: 1).
  void MoveTo(LONG x, LONG y, ULONG button = kLeft, ULONG modifiers = 0);
  void Release(LONG x, LONG y, ULONG button = kLeft, ULONG modifiers = 0);

  // The points of a step, in order.
  static std::vector<std::pair<LONG, LONG>> PointsOf(ULONG action);
  // The layer's cover at a pixel.
  ULONG Coverage(LONG x, LONG y) const { return layer->data_single[y][x]; }

  ULONG screen = 0;
  Qv_Image *image = nullptr, *layer = nullptr;
  Qv_ImageView *view = nullptr;
};

}  // namespace tooltest
