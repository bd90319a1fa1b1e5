// The image classes below open and save files through Qv_ImageHooks; this
// sets the entries this folder answers (and clears them again, each only
// while it still holds the function set here).
#include "Vls/Files/imagefiles.h"
#include "Vls/Files/thumbnailcodec.h"
#include "Vls/lib/record/imagehooks.h"

namespace {

void PutFileHooks(bool put) {
  Qv_PutImageHooks(put, QvHook{&Qv_ImageHooks::LoadImage, &Qv__LoadImageA},
                   QvHook{&Qv_ImageHooks::FillImage, &Qv___LoadImageA},
                   QvHook{&Qv_ImageHooks::SaveImage, &Qv__SaveImageA});
}

}  // namespace

void Qv_InstallImageFileHooks() {
  PutFileHooks(true);
  Qv_SetThumbnailCodec(Qv_GetImageFileThumbnailCodec());
}

void Qv_RemoveImageFileHooks() {
  PutFileHooks(false);
  if (Qv_GetThumbnailCodec() == Qv_GetImageFileThumbnailCodec()) Qv_SetThumbnailCodec(nullptr);
}
