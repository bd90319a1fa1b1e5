// Method ids, creation tags and notifications of the Image class (class word
// 0x10) and the application commands of the root image (class word 0x13).
#pragma once

#include "Qv/main.h"
#include "host/exec/types.h"

// The Image class's methods (Qv/main_class.h). Width, height, depth, kind
// and owner size and place the record: they are creation tags only, refused
// once the object is made. Opacity setters take a transparency in percent
// (the direct forms, ten above, 0..256; the overall direct form is one above).
constexpr ULONG QvClassID_Image = 0x100000;

#define QV_IMAGE_METHODS(M, A) \
  /* Creation tags (also methods with one argument word). */ \
  A(Qv_ImageWidth, 0x10000A, Qv_MethodCreationOnly, 0, Qv_FormatLong, 0, 0x7FFFFFFF) \
  A(Qv_ImageHeight, 0x100014, Qv_MethodCreationOnly, 0, Qv_FormatLong, 0, 0x7FFFFFFF) \
  A(Qv_ImageDepth, 0x10001E, Qv_MethodCreationOnly, 0, Qv_FormatLong, 0, 96) \
  A(Qv_ImageKind, 0x10001F, Qv_MethodCreationOnly, 0, Qv_FormatLong, 0, 2) /* 0 image, 1 paint layer, 2 image layer */ \
  M(Qv_GetImageRecord, 0x100028) /* -> the record pointer */ \
  A(Qv_ImageOwner, 0x1000BE, Qv_MethodCreationOnly, 0, Qv_FormatNone, QV_ANY) \
  /* Layers. */ \
  M(Qv_SetImageMediaAttribute, 0x100032) \
  M(Qv_FixLayer, 0x100046) \
  M(Qv_RefixLayer, 0x100054) \
  M(Qv_SetLayerMode, 0x10005A) \
  M(Qv_SetImageMedia, 0x100064) \
  M(Qv_SetGlobalImageMediaName, 0x100065) \
  M(Qv_GetGlobalImageMediaName, 0x100067) \
  A(Qv_SetLayerTransparency, 0x10006E, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) /* percent */ \
  A(Qv_SetLayerTransparencyDirect, 0x10006F, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) /* 0..256 */ \
  M(Qv_NewLayer, 0x100078) \
  M(Qv_DisposeLayer, 0x100082) \
  M(Qv_LoadLayerFromFile, 0x10008C) \
  M(Qv_AddLayer, 0x1000A0) \
  M(Qv_RemoveLayer, 0x1000AA) \
  M(Qv_SetCurrentLayer, 0x1000B4) \
  M(Qv_CurrentPaintLayer, 0x1000B6) \
  M(Qv_ClearLayer, 0x1000C8) \
  M(Qv_FillLayer, 0x1000D2) \
  M(Qv_InvertImage, 0x1000DC) \
  M(Qv_InvertLayer, 0x1000E6) \
  M(Qv_ClearLayerData, 0x1001F4) \
  M(Qv_FillLayerData, 0x1001FE) \
  M(Qv_SetSecondaryImage, 0x100226) \
  M(Qv_SetAlphaImage, 0x100230) \
  M(Qv_SetSecondaryImagePos, 0x10023A) \
  M(Qv_SetAlphaImagePos, 0x100244) \
  M(Qv_MoveLayer, 0x10024E) \
  M(Qv_LayerToTop, 0x100262) \
  M(Qv_RaiseLayer, 0x10026C) \
  M(Qv_LowerLayer, 0x100276) \
  M(Qv_LayerToBottom, 0x100280) \
  M(Qv_MoveLayerAfter, 0x10028A) \
  M(Qv_ImageDataModified, 0x100294) /* notification: kind, record, x1, y1, x2, y2 */ \
  M(Qv_LayerModified, 0x10029E) \
  M(Qv_AlphaImageModified, 0x1002A8) \
  M(Qv_SecondaryImageModified, 0x1002B2) \
  M(Qv_ImageLayerModified, 0x1002B3) \
  M(Qv_SelectionModified, 0x1002B4) \
  M(Qv_ShowLayer, 0x1002BC) \
  M(Qv_HideLayer, 0x1002C6) \
  M(Qv_OpenImageViewWindow, 0x1002DA) \
  M(Qv_CloseImageViewWindow, 0x1002E4) \
  M(Qv_ActivateImageView, 0x1002EE) \
  M(Qv_HideImageView, 0x1002F8) \
  M(Qv_NewImageView, 0x100302) \
  M(Qv_CloseImageView, 0x10030C) \
  A(Qv_SetLayerRedTransparency, 0x100320, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) \
  A(Qv_SetLayerRedTransparencyDirect, 0x10032A, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) \
  A(Qv_SetLayerGreenTransparency, 0x100334, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) \
  A(Qv_SetLayerGreenTransparencyDirect, 0x10033E, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) \
  A(Qv_SetLayerBlueTransparency, 0x100348, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) \
  A(Qv_SetLayerBlueTransparencyDirect, 0x100352, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) \
  A(Qv_SetLayerHueTransparency, 0x10035C, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) \
  A(Qv_SetLayerHueTransparencyDirect, 0x100366, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) \
  A(Qv_SetLayerSaturationTransparency, 0x100370, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) \
  A(Qv_SetLayerSaturationTransparencyDirect, 0x10037A, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) \
  A(Qv_SetLayerValueTransparency, 0x100384, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) \
  A(Qv_SetLayerValueTransparencyDirect, 0x10038E, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) \
  A(Qv_SetLayerHighlightTransparency, 0x100398, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) \
  A(Qv_SetLayerHighlightTransparencyDirect, 0x1003A2, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) \
  A(Qv_SetLayerMidtoneTransparency, 0x1003AC, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) \
  A(Qv_SetLayerMidtoneTransparencyDirect, 0x1003B6, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) \
  A(Qv_SetLayerShadowTransparency, 0x1003C0, Qv_MethodSetter, 0, Qv_FormatLong, 0, 100) \
  A(Qv_SetLayerShadowTransparencyDirect, 0x1003CA, Qv_MethodSetter, 0, Qv_FormatLong, 0, 256) \
  M(Qv_SetLayerVignetteMode, 0x1003E8) \
  M(Qv_GetLayerVignetteMode, 0x1003F2) \
  M(Qv_SetLayerVignetteSize, 0x1003FC) \
  M(Qv_GetLayerVignetteSize, 0x100406) \
  M(Qv_SetLayerVignetteSoftness, 0x100410) \
  M(Qv_GetLayerVignetteSoftness, 0x10041A) \
  M(Qv_SetLayerVignetteInvert, 0x100424) \
  M(Qv_GetLayerVignetteInvert, 0x10042E) \
  M(Qv_SetLayerTexture, 0x10044C) \
  M(Qv_FlattenImage, 0x100456) \
  M(Qv_SetPreserveTransparency, 0x100474) \
  M(Qv_GetPreserveTransparency, 0x10047E) \
  M(Qv_SetImageFrame, 0x100488) \
  M(Qv_GetImageFrame, 0x100492) \
  M(Qv_PlaySequence, 0x10049C) \
  M(Qv_SequenceStopped, 0x1004A6) \
  M(Qv_SequenceBuffering, 0x1004B0) \
  M(Qv_SequenceBuffered, 0x1004BA) \
  M(Qv_SetImageExposure, 0x1004C4) \
  M(Qv_GetImageExposure, 0x1004CE) \
  M(Qv_SetImageGamma, 0x1004D8) \
  M(Qv_GetImageGamma, 0x1004E2) \
  /* Selection commands (Vls/lib/record/selection.h). */ \
  M(Qv_SelectAll, 0x1004EC) \
  M(Qv_SelectNone, 0x1004F6) \
  M(Qv_InvertSelection, 0x100500)

QV_DECLARE_METHODS(QV_IMAGE_METHODS);
QV_METHOD_TABLE(Qv_ImageMethods, QvClassID_Image, QV_IMAGE_METHODS);

enum : ULONG {
  // The quit question (OK closes the App); served by the root image.
  Qv_QuitProgram = 0x7000A,
  // Application commands of the root image (class word 0x13).
  Qv_AddImageToListMethod = 0x13000A,
  Qv_RemoveImageFromListMethod = 0x130014,
  Qv_SetActiveImage = 0x13001E,
  Qv_OpenImage = 0x13003C,
  Qv_OpenImageBrowse = 0x13003D,
  Qv_OpenImageFlagged = 0x13003E,
  Qv_SaveImage = 0x130046,
  Qv_SaveImageAs = 0x130047,
  Qv_SaveImageCopyAs = 0x130048,
  Qv_SaveImageWithDefaults = 0x130049,
  Qv_SetLayerColourR = 0x130050,
  Qv_SetLayerColourG = 0x130051,
  Qv_SetLayerColourB = 0x130052,
  Qv_SetLayerColourRGB = 0x130053,
  Qv_SetGlobalColourR = 0x13005A,
  Qv_SetGlobalColourG = 0x13005B,
  Qv_SetGlobalColourB = 0x13005C,
  Qv_SetGlobalColourRGB = 0x13005D,
  Qv_GetGlobalColourRGB = 0x13005E,
  Qv_ImageCursorPosition = 0x130064,
  Qv_ToolDragging = 0x130078,
  Qv_LayerEdited = 0x13008C,
  Qv_ProgressStart = 0x130096,
  Qv_ProgressUpdate = 0x1300A0,
  Qv_ProgressEnd = 0x1300AA,
  Qv_SetLayerColourFloat = 0x130488,
  Qv_SetGlobalColourFloat = 0x130492,
  // (block, byte length): a scanned picture, u32 width, u32 height, two
  // unread u32, then rows bottom-up of blue, green, red bytes, each row
  // padded to a multiple of 4 bytes. The block is a malloc()ed copy that
  // the command frees.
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
