// The library's own TIFF tags. libtiff knows only the standard tags; the
// native layered format needs the private tag 50256 (a counted byte array,
// the layer record) and the Exif readers the shutter speed. They are
// registered with libtiff's tag-extender interface as custom fields, so
// libtiff stores their values per directory itself: nothing of ours lives in
// the TIFF, and every directory read starts with no value.
//
// Every TIFF the library reads or writes is opened through OpenTiffWithTags
// (which installs the extender once per process) and closed with
// CloseTiffWithTags.
//
// Tag                          type       count      value type (TIFFSetField / TIFFGetField)
// 50256 Vellichrome            UNDEFINED  variable   uint32 count, const void * bytes
// 61235 MySingleLongTag        LONG       1          uint32 (no default: unset until written)
// 61236 MyAsciiTag             ASCII      variable   const char *
// 37377 ShutterSpeedValue      SRATIONAL  1          float on read, double on write
// 513 (JPEGInterchangeFormat) and 34665 (the Exif directory) are standard
// tags libtiff knows already.
#pragma once

#include <tiffio.h>

#include "host/exec/types.h"

enum : ULONG {
  QVIO_TIFFTAG_LAYERRECORD = 50256,
  QVIO_TIFFTAG_SINGLELONG = 61235,
  QVIO_TIFFTAG_ASCII = 61236,
  QVIO_TIFFTAG_SHUTTERSPEED = 37377,
};

extern "C" {
// Installs the tag extender, once per process; later calls do nothing.
__attribute__((visibility("default"))) void InitTiffTagExtension();
// InitTiffTagExtension, then TIFFOpen: readers use mode "rm", writers "wm".
__attribute__((visibility("default"))) TIFF *OpenTiffWithTags(const char *fileName, const char *mode);
// OpenTiffWithTags for one operation of the library: libtiff's errors are
// counted into *errors (never printed; the class answers a result code) and
// its warnings dropped, for this TIFF only, so operations on other threads
// keep their own counts; and no single allocation of libtiff for this file
// may exceed a quarter of a gigabyte, whatever its directories claim.
__attribute__((visibility("default"))) TIFF *OpenTiffCounted(const char *fileName, const char *mode, int *errors);
// TIFFClose; null is ignored.
__attribute__((visibility("default"))) void CloseTiffWithTags(TIFF *tif);
}
