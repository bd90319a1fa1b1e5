// Helpers shared by the image record tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Vls/lib/record/image.h"

namespace imgtest {

// A record that is not an object: enough for the plane, copy, span and line
// functions on layers (kinds 1 and 2). A top-level image (kind 0) starts an
// image thread when sized and must be made through the Image class.
struct BareRecord {
  Qv_Image *image;
  explicit BareRecord(ULONG kind) : image(new Qv_Image{}) { image->kind = kind; }
  ~BareRecord() {
    Qv_DeallocImage(image);
    delete image;
  }
  BareRecord(const BareRecord &) = delete;
  BareRecord &operator=(const BareRecord &) = delete;
  Qv_Image *operator->() const { return image; }
  Qv_Image *get() const { return image; }
};

inline uintptr_t Addr(const void *p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace imgtest

#include <chrono>
#include <thread>

#include "Vls/Image.h"
#include "Vls/lib/record/imagebase.h"

namespace imgtest {

// Starts the object system and the Image class for one test, and takes
// them down again.
class ImageClassFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_EQ(Qv_InitImageClass(Qv_GetGlobalData()), 1u);
    ASSERT_NE(Qv_ImageBase, nullptr);
  }
  void TearDown() override {
    FinishPendingWork();
    Qv_CleanupImageClass();
    Qv_CleanUp();
  }
  // Background disposals (a closed view takes its image with it) and window
  // threads end before the classes they use go: what Qv_CleanUp waits for,
  // waited for before a class is cleaned up.
  static void FinishPendingWork() {
    for (int i = 0; i < 1000 && __atomic_load_n(&Qv_GetGlobalData()->PendingWork, __ATOMIC_SEQ_CST) > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  static Qv_Image *NewRecord(ULONG kind) {
    return static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, kind, QvTAG_Done));
  }
  // A sized record of the kind (kind 0 starts its image thread).
  static Qv_Image *NewImage(ULONG kind, ULONG w, ULONG h, ULONG depth, ULONG flags = 0) {
    Qv_Image *image = NewRecord(kind);
    if (image && !Qv_AllocImage(image, w, h, depth, flags)) {
      Qv_DisposeImageObject(image);
      return nullptr;
    }
    return image;
  }
};

// Waits up to two seconds for a condition.
template <class F>
bool Eventually(F condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

}  // namespace imgtest

#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "host/windows/windows.h"

namespace imgtest {

// The Image class and a screen on the headless window system, named as the
// image base's screen (where progress windows and requesters open).
class ImageScreenFixture : public ImageClassFixture {
 protected:
  void SetUp() override {
    ImageClassFixture::SetUp();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    Qv_DoMethod(screen, Qv_OpenObject);
    Qv_ImageBase->Screen = screen;
  }
  void TearDown() override {
    // A window disposed in the background (an ended progress window) goes
    // before the screen and the window system.
    FinishPendingWork();
    Qv_ImageBase->Screen = 0;
    Qv_DisposeObject(screen);
    cleanup_graphics();
    ImageClassFixture::TearDown();
  }
  ULONG screen = 0;
};

}  // namespace imgtest
