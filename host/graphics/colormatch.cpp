// Colour matching of image pixels on their way to the screen or a printer.
//
// Image pixels are taken to be sRGB. When a display profile is set (the
// user's monitor profile, or the bytes of a profile handed over), WritePixelArray and
// ScalePixelArray pass the pixels they write through an lcms2 transform from
// sRGB to that profile (perceptual intent); with proofing on, the transform
// also simulates the target device (a soft proof). Without a profile the
// display is taken to be sRGB and pixels pass untouched, which is the
// identity transform at no cost. Widget colours (pens, fills, text) are not
// matched, as on the desktop around them. Printed pages go through a second
// transform, from sRGB to the printer's profile, when one is set.
//
// Both transforms are replaced whole under gProfileLock (taken only to swap
// or copy a pointer); a thread that copied the old one finishes with it.
#include <lcms2.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "host/graphics/rastport.h"

namespace {

struct Transform {
  cmsHTRANSFORM handle = nullptr;
  ~Transform() {
    if (handle) cmsDeleteTransform(handle);
  }
};
using TransformRef = std::shared_ptr<Transform>;

struct Profile {
  cmsHPROFILE handle = nullptr;
  explicit Profile(cmsHPROFILE h = nullptr) : handle(h) {}
  Profile(const Profile &) = delete;
  Profile &operator=(const Profile &) = delete;
  ~Profile() {
    if (handle) cmsCloseProfile(handle);
  }
};

std::mutex gProfileLock;  // guards the replacement of gTransform and gPrinter
TransformRef gTransform;  // NULL: the display is sRGB
TransformRef gPrinter;    // NULL: pages are printed as they are
std::atomic<bool> gMatching{true};
std::atomic<bool> gHaveTransform{false};  // quick tests without the lock
std::atomic<bool> gHavePrinter{false};

// The transform keeps no one-pixel cache so that threads may share it.
TransformRef Wrap(cmsHTRANSFORM handle) {
  if (!handle) return nullptr;
  auto transform = std::make_shared<Transform>();
  transform->handle = handle;
  return transform;
}

// The two steps of a soft proof, run in 16 bits so that colours outside the
// target's gamut are clipped there. (A proofing transform of lcms2 works in
// floating point, where a matrix-shaper target clips nothing, so its proof
// would show colours the target cannot give.)
struct ProofSteps {
  cmsHTRANSFORM toTarget = nullptr, toDisplay = nullptr;
  ~ProofSteps() {
    if (toTarget) cmsDeleteTransform(toTarget);
    if (toDisplay) cmsDeleteTransform(toDisplay);
  }
};

int SampleProof(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo) {
  auto *steps = static_cast<ProofSteps *>(cargo);
  cmsUInt16Number device[cmsMAXCHANNELS] = {};
  cmsDoTransform(steps->toTarget, in, device, 1);
  cmsDoTransform(steps->toDisplay, device, out, 1);
  return TRUE;
}

// sRGB to the display through the target, sampled into a device link of
// 33 points a side.
cmsHPROFILE ProofLink(cmsHPROFILE srgb, cmsHPROFILE display, cmsHPROFILE proof) {
  const cmsUInt32Number device = cmsFormatterForColorspaceOfProfile(proof, 2, FALSE);
  ProofSteps steps;
  steps.toTarget = cmsCreateTransform(srgb, TYPE_RGB_16, proof, device, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  steps.toDisplay = cmsCreateTransform(proof, device, display, TYPE_RGB_16, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  if (!steps.toTarget || !steps.toDisplay) return nullptr;
  cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, 3, 3);
  cmsStage *grid = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
  if (!pipeline || !grid || !cmsStageSampleCLut16bit(grid, SampleProof, &steps, 0) ||
      !cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, grid)) {
    if (grid) cmsStageFree(grid);
    if (pipeline) cmsPipelineFree(pipeline);
    return nullptr;
  }
  cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
  if (link) {
    cmsSetProfileVersion(link, 4.3);
    cmsSetDeviceClass(link, cmsSigLinkClass);
    cmsSetColorSpace(link, cmsSigRgbData);
    cmsSetPCS(link, cmsSigRgbData);
    if (!cmsWriteTag(link, cmsSigAToB0Tag, pipeline)) cmsCloseProfile(link), link = nullptr;
  }
  cmsPipelineFree(pipeline);
  return link;
}

// 0x00RRGGBB words are the bytes blue, green, red, pad in memory.
TransformRef DisplayTransform(cmsHPROFILE display, cmsHPROFILE proof) {
  Profile srgb(cmsCreate_sRGBProfile());
  Profile own_display(display ? nullptr : cmsCreate_sRGBProfile());
  cmsHPROFILE out = display ? display : own_display.handle;
  if (!srgb.handle || !out) return nullptr;
  if (!proof)
    return Wrap(cmsCreateTransform(srgb.handle, TYPE_BGRA_8, out, TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
  Profile link(ProofLink(srgb.handle, out, proof));
  if (!link.handle) return nullptr;
  return Wrap(cmsCreateTransform(link.handle, TYPE_BGRA_8, nullptr, TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
}

TransformRef PrinterTransform(cmsHPROFILE printer) {
  Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb.handle) return nullptr;
  return Wrap(cmsCreateTransform(srgb.handle, TYPE_RGB_8, printer, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
}

BOOL Install(cmsHPROFILE display) {
  Profile owned(display);
  if (!display || cmsGetColorSpace(display) != cmsSigRgbData) return FALSE;
  TransformRef transform = DisplayTransform(display, nullptr);
  if (!transform) return FALSE;
  std::lock_guard<std::mutex> lock(gProfileLock);
  gTransform = std::move(transform);
  gHaveTransform = true;
  return TRUE;
}

// A profile file of the set-up: closed handle and FALSE with the reason when
// it cannot be used. An empty path is no profile and no error.
bool OpenSetupProfile(const char *path, const char *role, bool rgbOnly, Profile *out, std::string *reason) {
  if (!path || !path[0]) return true;
  out->handle = cmsOpenProfileFromFile(path, "r");
  if (!out->handle) {
    *reason = std::string("The ") + role + " profile " + path + " cannot be opened as an ICC profile.";
    return false;
  }
  if (rgbOnly && cmsGetColorSpace(out->handle) != cmsSigRgbData) {
    *reason = std::string("The ") + role + " profile " + path + " is not an RGB profile.";
    return false;
  }
  return true;
}

bool BuildSetup(const Qv_ColourSetup &setup, TransformRef *display, TransformRef *printer, std::string *reason) {
  Profile monitor, target, paper;
  const bool proofing = (setup.flags & QvICM_Proofing) != 0;
  if (!OpenSetupProfile(setup.monitor, "monitor", true, &monitor, reason) ||
      !OpenSetupProfile(setup.printer, "printer", true, &paper, reason) ||
      !OpenSetupProfile(proofing ? setup.target : "", "target", false, &target, reason))
    return false;
  if (monitor.handle || target.handle) {
    *display = DisplayTransform(monitor.handle, target.handle);
    if (!*display) {
      *reason = target.handle ? std::string("The monitor and target profiles cannot be combined for proofing.")
                              : std::string("The monitor profile ") + setup.monitor + " cannot be used.";
      return false;
    }
  }
  if (paper.handle && !(*printer = PrinterTransform(paper.handle))) {
    *reason = std::string("The printer profile ") + setup.printer + " cannot be used.";
    return false;
  }
  return true;
}

// Runs the transform in `slot` (gTransform or gPrinter) over the pixels,
// holding a copy of it so that a replacement meanwhile does no harm.
void RunInPlace(const TransformRef &slot, void *pixels, ULONG count) {
  if (count == 0) return;
  TransformRef transform;
  {
    std::lock_guard<std::mutex> lock(gProfileLock);
    transform = slot;
  }
  if (transform) cmsDoTransform(transform->handle, pixels, pixels, count);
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
  if (gMatching && gHaveTransform) RunInPlace(gTransform, pixels, count);
}

BOOL Qv_ApplyColourSetup(const Qv_ColourSetup &setup, char *reason, ULONG reasonSize) {
  TransformRef display, printer;
  std::string why;
  if (!BuildSetup(setup, &display, &printer, &why)) {
    if (reason && reasonSize) std::snprintf(reason, reasonSize, "%s", why.c_str());
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(gProfileLock);
  gHaveTransform = display != nullptr;
  gHavePrinter = printer != nullptr;
  gTransform = std::move(display);
  gPrinter = std::move(printer);
  gMatching = (setup.flags & QvICM_Off) == 0;
  if (reason && reasonSize) reason[0] = 0;
  return TRUE;
}

BOOL Qv_PrinterMatchingActive() { return gMatching && gHavePrinter; }

void Qv_ColorMatchToPrinter(UBYTE *rgb, ULONG count) {
  if (gMatching && gHavePrinter) RunInPlace(gPrinter, rgb, count);
}
