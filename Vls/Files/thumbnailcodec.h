// The file requester's thumbnail pictures through the image I/O library:
// loading any image file the library knows into a small picture, and
// saving thumbnails as JPEG files through the JPEG format class.
//
// Qv_InstallImageFileHooks installs the one codec of the program
// (Qv_SetThumbnailCodec, Qv/ThumbnailDatabase.h). Every call runs on the
// caller's thread (the requesters' worker threads); the codec keeps no
// state, so several requesters may use it at once.
#pragma once

#include <memory>

#include "Qv/ThumbnailDatabase.h"

struct Qv_Image;

class Qv_ImageFileThumbnailCodec : public Qv_ThumbnailCodec {
 public:
  // A stored thumbnail (a file inside the thumbnail database) is loaded
  // whole and quietly (load flags 0x14); any other file with the format's
  // own preview allowed (0x94), which reports the full image's size.
  Qv_LoadOutcome Load(const std::string &path, Qv_LoadedPicture *out) override;
  // Writes through JPEGQVIO at that quality; the class-wide JPEG quality
  // of the user's own saves is put back afterwards. TRUE when written.
  BOOL SaveJPEG(const Qv_ThumbnailPicture &picture, const std::string &path, LONG quality) override;
};

// The program's codec (a static object).
Qv_ThumbnailCodec *Qv_GetImageFileThumbnailCodec();

// The pixels of an image record of depth 24 or 96 as a picture (a float
// image through its inverse gamma, as the depth conversion does); null for
// another depth or a record without data.
std::shared_ptr<Qv_ThumbnailPicture> Qv__PictureFromImage(const Qv_Image *image);
