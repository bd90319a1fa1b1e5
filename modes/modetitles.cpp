// The name a user reads of each mode class: the mode lists of the data
// folder show the same texts in the menus, and a mode's options panel shows
// it as its title.
#include <cstring>

#include "modes/modekit.h"

namespace qv::modes {

namespace {

// Maps mode class names to the titles a user reads, and finds the title for any part of a mode
// object. ModeTitle takes a part, OutermostModePart climbs from it through the derived handles,
// and ModeTitleOfClass looks up the class name of the part reached in a constant table. The titles
// are string literals, so a returned pointer stays valid for the whole run and must not be freed.
// Null means no title was found, and callers have to allow for it.
struct ModeTitleEntry {
  const char *class_name, *title;
};

// A key must equal the registered class name exactly, including case and the "Mode" suffix that
// the class macros in modekit.h append: MotionBlur is registered as "MotionBlurMode". A class
// without an entry gets no title. The lookup does not depend on the order of the entries.
constexpr ModeTitleEntry kModeTitles[] = {
    {"AddColourMode", "Add Colour"},
    {"AddNoiseMode", "Add Noise"},
    {"AdjustMode", "Adjust"},
    {"AutoContrastMode", "Auto Contrast"},
    {"AutoEnhanceMode", "Auto Enhance"},
    {"AutoEqualizeMode", "Auto Equalize"},
    {"BasReliefMode", "Bas Relief"},
    {"BiColourMode", "Two Colours"},
    {"BizarrePixelizeMode", "Bizarre Pixelize"},
    {"BloomBlurMode", "Bloom Blur"},
    {"BlurMode", "Blur"},
    {"BlurMapMode", "Blur Map"},
    {"BurnMode", "Burn"},
    {"BumpMapMode", "Bump Map"},
    {"BurnThruMode", "Burn Through"},
    {"ChannelFlipMode", "Channel Flip"},
    {"ChannelRandomizeMode", "Channel Randomize"},
    {"ChannelThresholdMode", "Channel Threshold"},
    {"CloneMode", "Clone"},
    {"ColouriseMode", "Colourise"},
    {"ColourToGreyMode", "Colour to Grey"},
    {"ConvolveMode", "Convolve"},
    {"ContourMapMode", "Contour Map"},
    {"CrackedPaintMode", "Cracked Paint"},
    {"CrossBlurMode", "Cross Blur"},
    {"DarkenMode", "Darken"},
    {"DeinterlaceMode", "Deinterlace"},
    {"DespeckleMode", "Despeckle"},
    {"DifferenceRGBMode", "Difference"},
    {"DisplaceMapMode", "Displace Map"},
    {"DodgeMode", "Dodge"},
    {"DoubleVisionMode", "Double Vision"},
    {"EdgeDetectMode", "Edge Detect"},
    {"EmbossMode", "Emboss"},
    {"FireMode", "Fire"},
    {"FireBlurMode", "Fire Blur"},
    {"FlipXMode", "Flip X"},
    {"FlipYMode", "Flip Y"},
    {"GaussianBlurMode", "Gaussian Blur"},
    {"GlowMode", "Glow"},
    {"GlowEdgesMode", "Glow Edges"},
    {"HardLightMode", "Hard Light"},
    {"LevelsMode", "Levels"},
    {"HoneycombMode", "Honeycomb"},
    {"HSVBlurMode", "HSV Blur"},
    {"InvertBrightnessMode", "Invert Brightness"},
    {"LightenMode", "Lighten"},
    {"MakeSeamlessMode", "Make Seamless"},
    {"MedianMode", "Median"},
    {"MotionBlurMode", "Motion Blur"},
    {"MultiplyMode", "Multiply"},
    {"NegativeMode", "Negative"},
    {"NonaVisionMode", "Nona Vision"},
    {"OctaVisionMode", "Octa Vision"},
    {"OverlayMode", "Overlay"},
    {"PaintMode", "Paint"},
    {"PaintTextureMode", "Paint Texture"},
    {"PanBlurMode", "Pan Blur"},
    {"PentaVisionMode", "Penta Vision"},
    {"PixelizeMode", "Pixelize"},
    {"PlusBlurMode", "Plus Blur"},
    {"PolarMosaicMode", "Polar Mosaic"},
    {"PosterizeMode", "Posterize"},
    {"QuadVisionMode", "Quad Vision"},
    {"RadialBlurMode", "Radial Blur"},
    {"RandomizeMode", "Randomize"},
    {"RemoveColourCastMode", "Remove Colour Cast"},
    {"RemoveNoiseMode", "Remove Noise"},
    {"RemoveRedEyeMode", "Remove Red Eye"},
    {"RollMode", "Roll"},
    {"RollBlurMode", "Roll Blur"},
    {"RubAddMode", "Rub Add"},
    {"RubBrightnessMode", "Rub Brightness"},
    {"RubDarkenMode", "Rub Darken"},
    {"RubDifferenceMode", "Rub Difference"},
    {"RubEmbossMode", "Rub Emboss"},
    {"RubLightenMode", "Rub Lighten"},
    {"RubMultiplyMode", "Rub Multiply"},
    {"RubOrMode", "Rub Or"},
    {"RubPaintMode", "Rub Paint"},
    {"RubSubtractMode", "Rub Subtract"},
    {"RubThruMode", "Rub Through"},
    {"RubTiledMode", "Rub Tiled"},
    {"RubXOrMode", "Rub Exclusive Or"},
    {"SepiaMode", "Sepia"},
    {"ScreenMode", "Screen"},
    {"SharpenMode", "Sharpen"},
    {"SoftLightMode", "Soft Light"},
    {"SolarizeMode", "Solarize"},
    {"SpherizeMode", "Spherize"},
    {"StarBlurMode", "Star Blur"},
    {"StellateMode", "Stellate"},
    {"SubtractColourMode", "Subtract Colour"},
    {"SuperNovaMode", "Super Nova"},
    {"SwapSVMode", "Swap Saturation and Value"},
    {"SwirlMode", "Swirl"},
    {"ThickPaintMode", "Thick Paint"},
    {"ThresholdMode", "Threshold"},
    {"TileMode", "Tile"},
    {"TintMode", "Tint"},
    {"TripleVisionMode", "Triple Vision"},
    {"TVScanlinesMode", "TV Scan Lines"},
    {"TwirlMode", "Twirl"},
    {"UnsharpMaskMode", "Unsharp Mask"},
    {"MinMode", "Minimum"},
    {"MaxMode", "Maximum"},
};

}  // namespace

// The handle of the object the part belongs to (the part itself when it
// belongs to none).
ULONG OutermostModePart(ULONG handle) {
  // Each turn climbs one link, so at most eight are followed, and the walk ends even if the links
  // formed a loop. From the RootMode part of a preset it passes the part of the preset's base mode
  // and stops at the part whose DerivedHandle is 0.
  for (int depth = 0; depth < 8; ++depth) {
    Qv_Object *instance = Qv_LockObjectInstance(handle);
    // A handle that cannot be locked ends the walk and is itself returned, so callers still have
    // to check their own lock.
    if (!instance) break;
    // Copied while the lock is held, because the instance is not to be read after the unlock.
    const ULONG derived = instance->DerivedHandle;
    Qv_UnlockObjectInstance(instance);
    if (!derived) break;
    handle = derived;
  }
  return handle;
}

// Null is accepted because ModeTitle passes it for a part that has no class.
const char *ModeTitleOfClass(const char *class_name) {
  if (!class_name) return nullptr;
  for (const ModeTitleEntry &entry : kModeTitles)
    if (std::strcmp(entry.class_name, class_name) == 0) return entry.title;
  return nullptr;
}

const char *ModeTitle(Qv_Object *obj) {
  const char *title = nullptr;
  // The climb yields only a handle, so the part is locked again to read its class. A null obj or a
  // failed lock leaves the title null.
  if (Qv_Object *outer = obj ? Qv_LockObjectInstance(OutermostModePart(obj->Handle)) : nullptr) {
    title = ModeTitleOfClass(outer->Class ? outer->Class->Name : nullptr);
    Qv_UnlockObjectInstance(outer);
  }
  return title;
}

}  // namespace qv::modes
