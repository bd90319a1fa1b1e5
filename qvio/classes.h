// The format classes of the image I/O library (qvio/). Their Init and Cleanup
// functions are exports of libqvio.so.
// X(Name) in registration order; the shell assembles the folders' lists
// (shell/classes.h). A class joins by defining Qv_Init<Name>Class and
// Qv_Cleanup<Name>Class in its own file, which includes this header.
#pragma once

#include "Qv/classes.h"

#define QV_QVIO_CLASSES(X) \
  X(RootQVIO) X(BMPQVIO) X(ILBMQVIO) X(IFFDEEPQVIO) X(JPEGQVIO) X(PCXQVIO) X(PPMQVIO) \
  X(PSDQVIO) X(TARGAQVIO) X(ScreenGrabQVIO) X(PICTQVIO) X(SGIQVIO) X(XBMQVIO) X(XPMQVIO) \
  X(XWDQVIO) X(RASQVIO) X(TIFFQVIO) X(VellichromeQVIO) X(PCDQVIO) X(PSQVIO) X(EPSQVIO) \
  X(PNGQVIO) X(RadianceQVIO) X(NEFQVIO) X(SoftimageQVIO) X(MentalRayQVIO) X(MentalRayMapQVIO) \
  X(CineonQVIO) X(DPXQVIO) X(MayaIFFQVIO) X(FLXQVIO) X(GIFQVIO) X(ClipboardQVIO)

QV_QVIO_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)

extern "C" {
// Registers the library's classes in the order above (those built so far);
// returns how many were registered. Tools, tests and fuzz targets call it;
// the program registers them through its own registry (shell/classes.h).
__attribute__((visibility("default"))) ULONG QVIO_InitLibraryClasses(Qv_GlobalData *gd);
// Removes them in the reverse order.
__attribute__((visibility("default"))) void QVIO_CleanupLibraryClasses();
}
