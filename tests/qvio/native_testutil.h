// A layered test image for the native format's tests, built in 8-bit or
// float depth with every kind of layer directory: a paint layer with a mode
// that has a stored setting, an image layer with its own alpha image, its
// mask and a nested paint layer with a secondary image. Every plane holds a
// pattern of its own, so a plane read into the wrong place shows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Vls/lib/record/image.h"
#include "qvio/qvio.h"

namespace nativetest {

struct Scene {
  Qv_Image *image = nullptr;
  Qv_Image *paint = nullptr, *imageLayer = nullptr, *nested = nullptr;
  Qv_Image *alpha = nullptr, *secondary = nullptr;  // owned by the scene
};

// The pattern value of channel c at (x, y) for plane number `plane`, in the
// scene's depth (8-bit values, or floats that are not 8-bit steps).
float Pattern(int plane, int c, ULONG x, ULONG y, bool isFloat);

// The paint layer's mode is a PosterizeMode of this shift (not its default),
// so that the stored setting can be seen to come back.
constexpr LONG kSceneShift = 3;

Scene BuildScene(bool isFloat, ULONG width, ULONG height);
void DisposeScene(Scene &scene);

// Saves through the save driver as the program does; the result code.
ULONG SaveNative(Qv_Image *image, const std::string &path);

// Starts the object system, the Image class, the library with its classes
// and the scene's mode class; a scratch folder.
class NativeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  std::string dir_;
};

}  // namespace nativetest
