// The image classes below open and save files through Qv_ImageHooks; this
// sets the entries this folder answers (and clears them again, each only
// while it still holds the function set here).
#include "Vls/Files/imagefiles.h"
#include "Vls/Files/thumbnailcodec.h"
#include "Vls/lib/record/imagehooks.h"

void Qv_InstallImageFileHooks() {
  Qv_SetImageHook(&Qv_ImageHooks::LoadImage, &Qv__LoadImageA);
  Qv_SetImageHook(&Qv_ImageHooks::FillImage, &Qv___LoadImageA);
  Qv_SetImageHook(&Qv_ImageHooks::SaveImage, &Qv__SaveImageA);
  Qv_SetThumbnailCodec(Qv_GetImageFileThumbnailCodec());
}

void Qv_RemoveImageFileHooks() {
  Qv_ClearImageHook(&Qv_ImageHooks::LoadImage, &Qv__LoadImageA);
  Qv_ClearImageHook(&Qv_ImageHooks::FillImage, &Qv___LoadImageA);
  Qv_ClearImageHook(&Qv_ImageHooks::SaveImage, &Qv__SaveImageA);
  if (Qv_GetThumbnailCodec() == Qv_GetImageFileThumbnailCodec()) Qv_SetThumbnailCodec(nullptr);
}
