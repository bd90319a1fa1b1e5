// Colour matching of image pixels on their way to the screen.
//
// Image pixels are taken to be sRGB. When a display profile is set (the
// windowing layer hands over the _ICC_PROFILE of the X screen, or a file is
// named), WritePixelArray and ScalePixelArray pass the pixels they write
// through an lcms2 transform from sRGB to that profile (perceptual intent).
// Without a profile the display is taken to be sRGB and pixels pass
// untouched, which is the identity transform at no cost. Widget colours
// (pens, fills, text) are not matched, as on the desktop around them.
#include <lcms2.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "host/graphics/rastport.h"

namespace {

struct Transform {
  cmsHTRANSFORM handle = nullptr;
  ~Transform() {
    if (handle) cmsDeleteTransform(handle);
  }
};

std::mutex gProfileLock;                  // guards gTransform's replacement
std::shared_ptr<Transform> gTransform;    // NULL: the display is sRGB
std::atomic<bool> gMatching{true};
std::atomic<bool> gHaveTransform{false};  // quick test without the lock

// 0x00RRGGBB words are the bytes blue, green, red, pad in memory. The
// transform keeps no one-pixel cache so that threads may share it.
std::shared_ptr<Transform> MakeTransform(cmsHPROFILE display) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  auto transform = std::make_shared<Transform>();
  if (srgb) {
    transform->handle = cmsCreateTransform(srgb, TYPE_BGRA_8, display, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                           cmsFLAGS_NOCACHE);
    cmsCloseProfile(srgb);
  }
  cmsCloseProfile(display);
  if (!transform->handle) return nullptr;
  return transform;
}

BOOL Install(cmsHPROFILE display) {
  if (!display) return FALSE;
  if (cmsGetColorSpace(display) != cmsSigRgbData) {
    cmsCloseProfile(display);
    return FALSE;
  }
  std::shared_ptr<Transform> transform = MakeTransform(display);
  if (!transform) return FALSE;
  std::lock_guard<std::mutex> lock(gProfileLock);
  gTransform = std::move(transform);
  gHaveTransform = true;
  return TRUE;
}

}  // namespace

BOOL Qv_SetDisplayProfile(const void *icc, ULONG size) {
  if (!icc || size == 0) return FALSE;
  return Install(cmsOpenProfileFromMem(icc, size));
}

BOOL Qv_SetDisplayProfileFile(const char *path) {
  if (!path) return FALSE;
  return Install(cmsOpenProfileFromFile(path, "r"));
}

void Qv_ClearDisplayProfile() {
  std::lock_guard<std::mutex> lock(gProfileLock);
  gTransform.reset();
  gHaveTransform = false;
}

void Qv_SetColorMatching(BOOL enabled) { gMatching = enabled != 0; }

BOOL Qv_ColorMatchingActive() { return gMatching && gHaveTransform; }

void Qv_ColorMatchPixels(ULONG *pixels, ULONG count) {
  if (!gMatching || !gHaveTransform || count == 0) return;
  std::shared_ptr<Transform> transform;
  {
    std::lock_guard<std::mutex> lock(gProfileLock);
    transform = gTransform;
  }
  if (transform) cmsDoTransform(transform->handle, pixels, pixels, count);
}
