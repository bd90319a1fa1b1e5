// The application shell's start-up hooks that the object system and the
// image side call: the registry of the application's classes and the
// out-of-memory message.
#pragma once

#include "Qv/classes.h"
#include "host/exec/types.h"

struct Qv_GlobalData;

// X(Name): the application's classes in registration order. Each takes part
// by defining ULONG Qv_Init<Name>Class(Qv_GlobalData *) and
// void Qv_Cleanup<Name>Class(); the table refers to them weakly.
#define QV_APPLICATION_CLASSES(X) \
  X(VellichromePrefs) X(Image) X(ImageView) X(BatchProcess) X(QVIOOptions) X(PopTabs) \
  X(Histogram) X(RangeSlider) X(CalibrateGamma) X(AssembleHDR) X(PageSetup) X(AddColourMode) \
  X(AddNoiseMode) X(AdjustMode) X(AutoContrastMode) X(AutoEnhanceMode) X(AutoEqualizeMode) \
  X(BasReliefMode) X(BiColourMode) X(BizarrePixelizeMode) X(BloomBlurMode) X(BlurMode) \
  X(BlurMapMode) X(BurnMode) X(BumpMapMode) X(BurnThruMode) X(ChannelFlipMode) \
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
  X(RemoveNoiseMode) X(RemoveRedEyeMode) X(RollMode) X(RollBlurMode) X(RootMode) X(RubAddMode) \
  X(RubBrightnessMode) X(RubDarkenMode) X(RubDifferenceMode) X(RubEmbossMode) X(RubLightenMode) \
  X(RubMultiplyMode) X(RubOrMode) X(RubPaintMode) X(RubSubtractMode) X(RubThruMode) \
  X(RubTiledMode) X(RubXOrMode) X(SelectionMode) X(SepiaMode) X(ScreenMode) X(SharpenMode) \
  X(SoftLightMode) X(SolarizeMode) X(SpherizeMode) X(StarBlurMode) X(StellateMode) \
  X(SubtractColourMode) X(SuperNovaMode) X(SwapSVMode) X(SwirlMode) X(ThickPaintMode) \
  X(ThresholdMode) X(TileMode) X(TintMode) X(TripleVisionMode) X(TVScanlinesMode) X(TwirlMode) \
  X(UnsharpMaskMode) X(MinMode) X(MaxMode) X(RootMedia) X(AirBrushMedia) X(ImageMedia) \
  X(ButtonTool) X(CloneTool) X(ColourPickerTool) X(CurveTool) X(CropTool) X(DrawTool) \
  X(EllipseTool) X(FillTool) X(LineTool) X(MagnifyTool) X(PolygonTool) X(PositionActionTool) \
  X(PositionTool) X(RectangleTool) X(RootTool) X(SymmetryTool) X(TextTool) X(TransformTool) \
  X(ButtonAction) X(CropAction) X(CollapseAction) X(DisposeImageAction) X(FillImageAction) \
  X(FloodFillAction) X(InvertImageAction) X(PointAction) X(RootAction) X(TextAction) \
  X(MediaSettingsAction) X(ImageAction) X(TransformAction) X(ColourAction) X(ModeAction) \
  X(PositionAction) X(ApplyModeAction) X(FrameAction) X(RootPlugin) X(ImageControlPlugin) \
  X(PluginContainer) X(PluginContainerWindow) X(PaintModeSelectorPlugin) X(CoordsPlugin) \
  X(MagnifyPlugin) X(PreviewPlugin) X(UndoRedoPlugin) X(ChannelsPlugin) X(InspectionPlugin) \
  X(SequencePlugin) X(MainMenuPlugin) X(ColourSwatches) X(ColourChooserPlugin) X(PalettePlugin) \
  X(MediaPlugin) X(MediaEditorPlugin) X(ModeOptionsPlugin) X(ToolOptionsPlugin) X(QVIOPlugin) \
  X(TexturePlugin) X(TransGradientPlugin) X(TransparencyPlugin) X(VignettePlugin) X(RootQVIO) \
  X(BMPQVIO) X(ILBMQVIO) X(IFFDEEPQVIO) X(JPEGQVIO) X(PCXQVIO) X(PPMQVIO) X(PSDQVIO) \
  X(TARGAQVIO) X(ScreenGrabQVIO) X(PICTQVIO) X(SGIQVIO) X(XBMQVIO) X(XPMQVIO) X(XWDQVIO) \
  X(RASQVIO) X(TIFFQVIO) X(VellichromeQVIO) X(PCDQVIO) X(PSQVIO) X(EPSQVIO) X(PNGQVIO) \
  X(RadianceQVIO) X(NEFQVIO) X(SoftimageQVIO) X(MentalRayQVIO) X(MentalRayMapQVIO) \
  X(CineonQVIO) X(DPXQVIO) X(MayaIFFQVIO) X(FLXQVIO) X(GIFQVIO) X(ClipboardQVIO)

QV_APPLICATION_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)

// Registers the application's classes in order; failures are not reported
// and do not stop the classes after them.
void Qv_InitApplicationClasses(Qv_GlobalData *gd);
// Removes the classes that were registered.
void Qv_CleanupApplicationClasses();
// The application's class table, for tests.
const Qv_ClassRegistration *Qv_GetApplicationClassTable(ULONG *count);

// Tells the user that memory ran out ("Sorry, out of memory." when text is
// null). Returns the message box's answer (1).
ULONG Qv_OutOfMemory(CONST_STRPTR text);
