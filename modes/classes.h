// The mode classes of modes/.
// X(Name) in registration order (RootMode first, so that every mode
// class finds its superclass record when it registers); the shell assembles the folders' lists
// (shell/classes.h). A class joins by defining Qv_Init<Name>Class and
// Qv_Cleanup<Name>Class in its own file, which includes this header.
#pragma once

#include "Qv/classes.h"

#define QV_MODE_CLASSES(X) \
  X(RootMode) X(AddColourMode) X(AddNoiseMode) X(AdjustMode) X(AutoContrastMode) X(AutoEnhanceMode) \
  X(AutoEqualizeMode) X(BasReliefMode) X(BiColourMode) X(BizarrePixelizeMode) X(BloomBlurMode) \
  X(BlurMode) X(BlurMapMode) X(BurnMode) X(BumpMapMode) X(BurnThruMode) X(ChannelFlipMode) \
  X(ChannelRandomizeMode) X(ChannelThresholdMode) X(CloneMode) X(ColouriseMode) \
  X(ColourToGreyMode) X(ConvolveMode) X(ContourMapMode) X(CrackedPaintMode) X(CrossBlurMode) \
  X(DarkenMode) X(DeinterlaceMode) X(DespeckleMode) X(DifferenceRGBMode) X(DisplaceMapMode) \
  X(DodgeMode) X(DoubleVisionMode) X(EdgeDetectMode) X(EmbossMode) X(FireMode) X(FireBlurMode) \
  X(FlipXMode) X(FlipYMode) X(GaussianBlurMode) X(GlowMode) X(GlowEdgesMode) X(HardLightMode) \
  X(LevelsMode) X(HoneycombMode) X(HSVBlurMode) X(InvertBrightnessMode) X(LightenMode) \
  X(MakeSeamlessMode) X(MedianMode) X(MotionBlurMode) X(MultiplyMode) X(NegativeMode) \
  X(NonaVisionMode) X(OctaVisionMode) X(OverlayMode) X(PaintMode) X(PaintTextureMode) \
  X(PanBlurMode) X(PentaVisionMode) X(PixelizeMode) X(PlusBlurMode) X(PolarMosaicMode) \
  X(PosterizeMode) X(QuadVisionMode) X(RadialBlurMode) X(RandomizeMode) X(RemoveColourCastMode) \
  X(RemoveNoiseMode) X(RemoveRedEyeMode) X(RollMode) X(RollBlurMode) X(RubAddMode) \
  X(RubBrightnessMode) X(RubDarkenMode) X(RubDifferenceMode) X(RubEmbossMode) X(RubLightenMode) \
  X(RubMultiplyMode) X(RubOrMode) X(RubPaintMode) X(RubSubtractMode) X(RubThruMode) \
  X(RubTiledMode) X(RubXOrMode) X(SelectionMode) X(SepiaMode) X(ScreenMode) X(SharpenMode) \
  X(SoftLightMode) X(SolarizeMode) X(SpherizeMode) X(StarBlurMode) X(StellateMode) \
  X(SubtractColourMode) X(SuperNovaMode) X(SwapSVMode) X(SwirlMode) X(ThickPaintMode) \
  X(ThresholdMode) X(TileMode) X(TintMode) X(TripleVisionMode) X(TVScanlinesMode) X(TwirlMode) \
  X(UnsharpMaskMode) X(MinMode) X(MaxMode)

QV_MODE_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)
