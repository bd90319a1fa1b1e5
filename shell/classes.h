// The application's class registry: every class of the application in its
// registration order (216 classes), one line each, so that a class is added
// or filled in by touching its own line only:
//
//   1. the preferences window, the image classes, the dialogs and widgets
//   2. modes  3. brush media  4. tools  5. actions  6. panels
//   7. the format classes of the image I/O library
//
// A class may come before its superclass: an object's superclass part is
// made by class name when the object is created. Each folder's classes.h
// declares the Init and Cleanup functions of its own classes (so that the
// compiler checks their signatures where they are defined); the rows here
// refer to them directly, so a row whose class is missing does not link.
// Built-in toolkit classes are registered by Qv_Init (Qv/classes.h).
//
// The classes ImageTreePlugin, KeyingPlugin, ActionGroup, TransparencyAction,
// SpiralBlurMode and ToneMapMode are registered nowhere: no object of them
// can be created by name.
#pragma once

#include "Qv/classes.h"
#include "Vls/Actions/classes.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/Qv/appclasses.h"
#include "Vls/Tools/classes.h"
#include "Vls/classes.h"
#include "host/exec/types.h"
#include "media/classes.h"
#include "modes/classes.h"
#include "qvio/classes.h"

#define QV_APPLICATION_CLASSES(X) \
  /* the preferences window, the image classes, the dialogs and widgets */ \
  X(VellichromePrefs) \
  X(Image) \
  X(ImageView) \
  X(BatchProcess) \
  X(QVIOOptions) \
  X(PopTabs) \
  X(Histogram) \
  X(RangeSlider) \
  X(CalibrateGamma) \
  X(AssembleHDR) \
  X(PageSetup) \
  /* modes */ \
  X(AddColourMode) \
  X(AddNoiseMode) \
  X(AdjustMode) \
  X(AutoContrastMode) \
  X(AutoEnhanceMode) \
  X(AutoEqualizeMode) \
  X(BasReliefMode) \
  X(BiColourMode) \
  X(BizarrePixelizeMode) \
  X(BloomBlurMode) \
  X(BlurMode) \
  X(BlurMapMode) \
  X(BurnMode) \
  X(BumpMapMode) \
  X(BurnThruMode) \
  X(ChannelFlipMode) \
  X(ChannelRandomizeMode) \
  X(ChannelThresholdMode) \
  X(CloneMode) \
  X(ColouriseMode) \
  X(ColourToGreyMode) \
  X(ConvolveMode) \
  X(ContourMapMode) \
  X(CrackedPaintMode) \
  X(CrossBlurMode) \
  X(DarkenMode) \
  X(DeinterlaceMode) \
  X(DespeckleMode) \
  X(DifferenceRGBMode) \
  X(DisplaceMapMode) \
  X(DodgeMode) \
  X(DoubleVisionMode) \
  X(EdgeDetectMode) \
  X(EmbossMode) \
  X(FireMode) \
  X(FireBlurMode) \
  X(FlipXMode) \
  X(FlipYMode) \
  X(GaussianBlurMode) \
  X(GlowMode) \
  X(GlowEdgesMode) \
  X(HardLightMode) \
  X(LevelsMode) \
  X(HoneycombMode) \
  X(HSVBlurMode) \
  X(InvertBrightnessMode) \
  X(LightenMode) \
  X(MakeSeamlessMode) \
  X(MedianMode) \
  X(MotionBlurMode) \
  X(MultiplyMode) \
  X(NegativeMode) \
  X(NonaVisionMode) \
  X(OctaVisionMode) \
  X(OverlayMode) \
  X(PaintMode) \
  X(PaintTextureMode) \
  X(PanBlurMode) \
  X(PentaVisionMode) \
  X(PixelizeMode) \
  X(PlusBlurMode) \
  X(PolarMosaicMode) \
  X(PosterizeMode) \
  X(QuadVisionMode) \
  X(RadialBlurMode) \
  X(RandomizeMode) \
  X(RemoveColourCastMode) \
  X(RemoveNoiseMode) \
  X(RemoveRedEyeMode) \
  X(RollMode) \
  X(RollBlurMode) \
  X(RootMode) \
  X(RubAddMode) \
  X(RubBrightnessMode) \
  X(RubDarkenMode) \
  X(RubDifferenceMode) \
  X(RubEmbossMode) \
  X(RubLightenMode) \
  X(RubMultiplyMode) \
  X(RubOrMode) \
  X(RubPaintMode) \
  X(RubSubtractMode) \
  X(RubThruMode) \
  X(RubTiledMode) \
  X(RubXOrMode) \
  X(SelectionMode) \
  X(SepiaMode) \
  X(ScreenMode) \
  X(SharpenMode) \
  X(SoftLightMode) \
  X(SolarizeMode) \
  X(SpherizeMode) \
  X(StarBlurMode) \
  X(StellateMode) \
  X(SubtractColourMode) \
  X(SuperNovaMode) \
  X(SwapSVMode) \
  X(SwirlMode) \
  X(ThickPaintMode) \
  X(ThresholdMode) \
  X(TileMode) \
  X(TintMode) \
  X(TripleVisionMode) \
  X(TVScanlinesMode) \
  X(TwirlMode) \
  X(UnsharpMaskMode) \
  X(MinMode) \
  X(MaxMode) \
  /* brush media */ \
  X(RootMedia) \
  X(AirBrushMedia) \
  X(ImageMedia) \
  /* tools */ \
  X(ButtonTool) \
  X(CloneTool) \
  X(ColourPickerTool) \
  X(CurveTool) \
  X(CropTool) \
  X(DrawTool) \
  X(EllipseTool) \
  X(FillTool) \
  X(LineTool) \
  X(MagnifyTool) \
  X(PolygonTool) \
  X(PositionActionTool) \
  X(PositionTool) \
  X(RectangleTool) \
  X(RootTool) \
  X(SymmetryTool) \
  X(TextTool) \
  X(TransformTool) \
  /* actions */ \
  X(ButtonAction) \
  X(CropAction) \
  X(CollapseAction) \
  X(DisposeImageAction) \
  X(FillImageAction) \
  X(FloodFillAction) \
  X(InvertImageAction) \
  X(PointAction) \
  X(RootAction) \
  X(TextAction) \
  X(MediaSettingsAction) \
  X(ImageAction) \
  X(TransformAction) \
  X(ColourAction) \
  X(ModeAction) \
  X(PositionAction) \
  X(ApplyModeAction) \
  X(FrameAction) \
  /* panels and the swatch dialog */ \
  X(RootPlugin) \
  X(ImageControlPlugin) \
  X(PluginContainer) \
  X(PluginContainerWindow) \
  X(PaintModeSelectorPlugin) \
  X(CoordsPlugin) \
  X(MagnifyPlugin) \
  X(PreviewPlugin) \
  X(UndoRedoPlugin) \
  X(ChannelsPlugin) \
  X(InspectionPlugin) \
  X(SequencePlugin) \
  X(MainMenuPlugin) \
  X(ColourSwatches) \
  X(ColourChooserPlugin) \
  X(PalettePlugin) \
  X(MediaPlugin) \
  X(MediaEditorPlugin) \
  X(ModeOptionsPlugin) \
  X(ToolOptionsPlugin) \
  X(QVIOPlugin) \
  X(TexturePlugin) \
  X(TransGradientPlugin) \
  X(TransparencyPlugin) \
  X(VignettePlugin) \
  /* the format classes of the image I/O library */ \
  X(RootQVIO) \
  X(BMPQVIO) \
  X(ILBMQVIO) \
  X(IFFDEEPQVIO) \
  X(JPEGQVIO) \
  X(PCXQVIO) \
  X(PPMQVIO) \
  X(PSDQVIO) \
  X(TARGAQVIO) \
  X(ScreenGrabQVIO) \
  X(PICTQVIO) \
  X(SGIQVIO) \
  X(XBMQVIO) \
  X(XPMQVIO) \
  X(XWDQVIO) \
  X(RASQVIO) \
  X(TIFFQVIO) \
  X(VellichromeQVIO) \
  X(PCDQVIO) \
  X(PSQVIO) \
  X(EPSQVIO) \
  X(PNGQVIO) \
  X(RadianceQVIO) \
  X(NEFQVIO) \
  X(SoftimageQVIO) \
  X(MentalRayQVIO) \
  X(MentalRayMapQVIO) \
  X(CineonQVIO) \
  X(DPXQVIO) \
  X(MayaIFFQVIO) \
  X(FLXQVIO) \
  X(GIFQVIO) \
  X(ClipboardQVIO) \
  /* end */

// The classes start-up registers after the application's (the image icon
// and pop-up, the new-image requester), in this order.
#define QV_STARTUP_CLASSES(X) \
  X(ImageIcon) \
  X(ImagePopUp) \
  X(NewImageReq)

// Registers the application's classes in order, then the start-up classes;
// failures are not reported and do not stop the classes after them.
void Qv_InitApplicationClasses(Qv_GlobalData *gd);
// Removes the classes that were registered (a class that never was is
// left alone).
void Qv_CleanupApplicationClasses();
// The application's class table (216 rows) and the start-up classes'
// table, for tests.
const Qv_ClassRegistration *Qv_GetApplicationClassTable(ULONG *count);
const Qv_ClassRegistration *Qv_GetStartUpClassTable(ULONG *count);
