// Method ids, creation tags and notifications of the Image class (class word
// 0x10) and the application commands of the root image (class word 0x13).
#pragma once

#include "host/exec/types.h"

enum : ULONG {
  QvClassID_Image = 0x100000,

  // Creation tags (also methods with one argument word).
  Qv_ImageWidth = 0x10000A,
  Qv_ImageHeight = 0x100014,
  Qv_ImageDepth = 0x10001E,
  Qv_ImageKind = 0x10001F,      // 0 image, 1 paint layer, 2 image layer
  Qv_GetImageRecord = 0x100028, // -> the record pointer
  Qv_ImageOwner = 0x1000BE,

  // Layers.
  Qv_SetImageMediaAttribute = 0x100032,
  Qv_FixLayer = 0x100046,
  Qv_RefixLayer = 0x100054,
  Qv_SetLayerMode = 0x10005A,
  Qv_SetImageMedia = 0x100064,
  Qv_SetGlobalImageMediaName = 0x100065,
  Qv_GetGlobalImageMediaName = 0x100067,
  Qv_SetLayerTransparency = 0x10006E,       // percent
  Qv_SetLayerTransparencyDirect = 0x10006F, // 0..256
  Qv_NewLayer = 0x100078,
  Qv_DisposeLayer = 0x100082,
  Qv_LoadLayerFromFile = 0x10008C,
  Qv_AddLayer = 0x1000A0,
  Qv_RemoveLayer = 0x1000AA,
  Qv_SetCurrentLayer = 0x1000B4,
  Qv_CurrentPaintLayer = 0x1000B6,
  Qv_ClearLayer = 0x1000C8,
  Qv_FillLayer = 0x1000D2,
  Qv_InvertImage = 0x1000DC,
  Qv_InvertLayer = 0x1000E6,
  Qv_ClearLayerData = 0x1001F4,
  Qv_FillLayerData = 0x1001FE,
  Qv_SetSecondaryImage = 0x100226,
  Qv_SetAlphaImage = 0x100230,
  Qv_SetSecondaryImagePos = 0x10023A,
  Qv_SetAlphaImagePos = 0x100244,
  Qv_MoveLayer = 0x10024E,
  Qv_LayerToTop = 0x100262,
  Qv_RaiseLayer = 0x10026C,
  Qv_LowerLayer = 0x100276,
  Qv_LayerToBottom = 0x100280,
  Qv_MoveLayerAfter = 0x10028A,
  // Qv_ImageDataModified = 0x100294 is declared in Vls/lib/record/image.h.
  Qv_LayerModified = 0x10029E,
  Qv_AlphaImageModified = 0x1002A8,
  Qv_SecondaryImageModified = 0x1002B2,
  Qv_ImageLayerModified = 0x1002B3,
  Qv_SelectionModified = 0x1002B4,
  Qv_ShowLayer = 0x1002BC,
  Qv_HideLayer = 0x1002C6,
  Qv_OpenImageViewWindow = 0x1002DA,
  Qv_CloseImageViewWindow = 0x1002E4,
  Qv_ActivateImageView = 0x1002EE,
  Qv_HideImageView = 0x1002F8,
  Qv_NewImageView = 0x100302,
  Qv_CloseImageView = 0x10030C,
  Qv_SetLayerRedTransparency = 0x100320,
  Qv_SetLayerGreenTransparency = 0x100334,
  Qv_SetLayerBlueTransparency = 0x100348,
  Qv_SetLayerHueTransparency = 0x10035C,
  Qv_SetLayerSaturationTransparency = 0x100370,
  Qv_SetLayerValueTransparency = 0x100384,
  Qv_SetLayerHighlightTransparency = 0x100398,
  Qv_SetLayerMidtoneTransparency = 0x1003AC,
  Qv_SetLayerShadowTransparency = 0x1003C0,
  Qv_SetLayerVignetteMode = 0x1003E8,
  Qv_GetLayerVignetteMode = 0x1003F2,
  Qv_SetLayerVignetteSize = 0x1003FC,
  Qv_GetLayerVignetteSize = 0x100406,
  Qv_SetLayerVignetteSoftness = 0x100410,
  Qv_GetLayerVignetteSoftness = 0x10041A,
  Qv_SetLayerVignetteInvert = 0x100424,
  Qv_GetLayerVignetteInvert = 0x10042E,
  Qv_SetLayerTexture = 0x10044C,
  Qv_FlattenImage = 0x100456,
  Qv_SetPreserveTransparency = 0x100474,
  Qv_GetPreserveTransparency = 0x10047E,
  Qv_SetImageFrame = 0x100488,
  Qv_GetImageFrame = 0x100492,
  Qv_PlaySequence = 0x10049C,
  Qv_SequenceStopped = 0x1004A6,
  Qv_SequenceBuffering = 0x1004B0,
  Qv_SequenceBuffered = 0x1004BA,
  Qv_SetImageExposure = 0x1004C4,
  Qv_GetImageExposure = 0x1004CE,
  Qv_SetImageGamma = 0x1004D8,
  Qv_GetImageGamma = 0x1004E2,

  // Application commands of the root image (class word 0x13).
  Qv_AddImageToListMethod = 0x13000A,
  Qv_RemoveImageFromListMethod = 0x130014,
  Qv_SetActiveImage = 0x13001E,
  Qv_OpenImage = 0x13003C,
  Qv_OpenImageQuiet = 0x13003D,
  Qv_OpenImageFlagged = 0x13003E,
  Qv_SetLayerColourR = 0x130050,
  Qv_SetLayerColourG = 0x130051,
  Qv_SetLayerColourB = 0x130052,
  Qv_SetLayerColourRGB = 0x130053,
  Qv_SetGlobalColourRGB = 0x13005D,
  Qv_ImageCursorPosition = 0x130064,
  Qv_ToolDragging = 0x130078,
  Qv_LayerEdited = 0x13008C,
  Qv_ProgressStart = 0x130096,
  Qv_ProgressUpdate = 0x1300A0,
  Qv_ProgressEnd = 0x1300AA,
  Qv_SetLayerColourFloat = 0x130488,
  Qv_SetGlobalColourFloat = 0x130492,
  Qv_TakeTwainImage = 0x131388,
  Qv_ClosePlugin = 0x3E80046,
};

// Percent id of each opacity slot; the direct id (0..256) is 10 above, except
// for the overall slot whose direct id is one above.
constexpr ULONG Qv_OpacityPercentIds[10] = {
    Qv_SetLayerTransparency,          Qv_SetLayerRedTransparency,
    Qv_SetLayerGreenTransparency,     Qv_SetLayerBlueTransparency,
    Qv_SetLayerHueTransparency,       Qv_SetLayerSaturationTransparency,
    Qv_SetLayerValueTransparency,     Qv_SetLayerHighlightTransparency,
    Qv_SetLayerMidtoneTransparency,   Qv_SetLayerShadowTransparency};

// Opacity stored for a transparency given in percent: t = p x 256 / 100
// (integer division), opacity = 256 - t. p is clamped to 0..100.
constexpr UWORD Qv_OpacityFromPercent(LONG percent) {
  LONG p = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  return static_cast<UWORD>(256 - p * 256 / 100);
}
// Opacity stored for a direct transparency t (0..256, clamped).
constexpr UWORD Qv_OpacityFromTransparency(LONG t) {
  LONG c = t < 0 ? 0 : (t > 256 ? 256 : t);
  return static_cast<UWORD>(256 - c);
}
