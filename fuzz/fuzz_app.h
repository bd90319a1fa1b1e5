// The program's own classes for the targets that read outside input with
// them: the object system, the headless window backend, every class the
// program registers at start-up and the I/O library, and a small picture
// with a paint layer to apply what is read to.
#pragma once

#include <cstdlib>

#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/windows/windows.h"
#include "qvio/qvio.h"
#include "shell/classes.h"

namespace fuzzapp {

inline void Start() {
  Qv_GlobalData *gd = Qv_Init();
  if (!Qv_InitGraphicsBackend("headless")) std::abort();
  Qv_InitApplicationClasses(gd);
  if (!Qv_ImageBase || !QVIO_Init(gd)) std::abort();
}

// A 24-bit picture of width x height with one paint layer (its current
// layer); the program stops when it cannot be made.
inline Qv_Image *NewPicture(ULONG width, ULONG height) {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, width, height, 24, 0)) std::abort();
  if (!Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, width, height, 8)) std::abort();
  return image;
}

}  // namespace fuzzapp
