// What the tool tests on a real X server share: the program's classes, a
// grey 200 x 120 image with a red paint layer in its view window, a round
// brush at full pressure, and a toolbar window to the right holding the
// tools, whose buttons the user presses. Screenshots of the steps are
// saved as PPM when $VC_SCREENSHOT names a file (the step's name goes
// before its extension).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "Qv/classes.h"
#include "Qv/main.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "view_window.h"

namespace x11tools {

constexpr UBYTE kBackground = 60;
constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early
constexpr uint32_t kGreyPixel = uint32_t(kBackground) << 16 | uint32_t(kBackground) << 8 | kBackground;

class ToolScene {
 public:
  // Registers the named classes (with the modes and media the paint layer
  // and brush need: QV_MODE_CLASSES and QV_MEDIA_CLASSES); SetUp() makes
  // the scene.
  explicit ToolScene(std::initializer_list<const char *> classes);
  ~ToolScene();
  // The image, its view and the toolbar with one tool per class name, the
  // brush `brush` pixels wide. Use with ASSERT_NO_FATAL_FAILURE.
  void SetUp(std::initializer_list<const char *> tools, LONG brush);
  // The user presses the tool's button and waits until it is current.
  void Pick(ULONG tool);
  // The view's place on the root window, asked again each time.
  x11view::Place Origin() const { return shown->Origin(); }
  void SaveStep(const char *step) const;

  Qv_Image *image = nullptr, *layer = nullptr;
  Qv_ImageView *view = nullptr;
  std::vector<ULONG> tools;

 private:
  std::vector<Qv_ClassRegistration> rows;
  std::unique_ptr<x11view::ViewWindow> shown;
  ULONG screen = 0, medium = 0, toolbar = 0;
  Window *toolbar_host = nullptr;
  Screen *host_screen = nullptr;
};

// What `read` returns, read under the image's exclusive lock: the state
// the tools change as they take the view's input (the image's size, a
// layer's place, the edited step and its box and text) is changed under
// the image's lock, on the view's thread or the image's.
template <class Read>
auto UnderImageLock(Qv_Image *image, Read read) {
  const Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  return read();
}

}  // namespace x11tools
