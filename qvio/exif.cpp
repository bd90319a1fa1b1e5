// Exif exposure time (qvio/exif.h).
//
// JPEG files go to libexif whole. A TIFF's Exif directory is found by
// libtiff; libexif then reads the file's first 65535 bytes as one Exif
// block, so it never looks past them and follows the TIFF's own byte order.
#include "qvio/exif.h"

#include <libexif/exif-data.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qvio/tifftags.h"

namespace {

constexpr size_t kTiffWindow = 65535;
constexpr char kExifHead[] = "Exif\0\0";  // six bytes before the TIFF header in an Exif block

bool ExposureOf(ExifData *data, ULONG exposure[2]) {
  if (!data) return false;
  ExifEntry *entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_EXPOSURE_TIME);
  if (!entry || entry->format != EXIF_FORMAT_RATIONAL || entry->components < 1 || entry->size < 8 || !entry->data)
    return false;
  const ExifRational r = exif_get_rational(entry->data, exif_data_get_byte_order(data));
  exposure[0] = r.numerator;
  exposure[1] = r.denominator;
  return true;
}

bool FromExifFile(const char *fileName, ULONG exposure[2]) {
  ExifData *data = exif_data_new_from_file(fileName);
  const bool found = ExposureOf(data, exposure);
  if (data) exif_data_unref(data);
  return found;
}

bool FromTiff(const char *fileName, ULONG exposure[2]) {
  int errors = 0;
  TIFF *tif = OpenTiffCounted(fileName, "rm", &errors);
  if (!tif) return false;
  uint64_t exifOffset = 0;
  const bool hasExif = TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset) && exifOffset > 0;
  CloseTiffWithTags(tif);
  if (!hasExif || exifOffset >= kTiffWindow) return false;
  std::vector<unsigned char> block(sizeof kExifHead - 1 + kTiffWindow, 0);
  std::memcpy(block.data(), kExifHead, sizeof kExifHead - 1);
  FILE *file = std::fopen(fileName, "rb");
  if (!file) return false;
  const size_t got = std::fread(block.data() + sizeof kExifHead - 1, 1, kTiffWindow, file);
  std::fclose(file);
  ExifData *data = exif_data_new();
  if (!data) return false;
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data, block.data(), unsigned(sizeof kExifHead - 1 + got));
  const bool found = ExposureOf(data, exposure);
  exif_data_unref(data);
  return found;
}

bool EndsWithCrw(const std::string &name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 3);
  for (char &c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == "crw";
}

}  // namespace

extern "C" ULONG Qv_GetShutterSpeedFromFile(const char *fileName, ULONG exposure[2]) {
  if (!fileName || !exposure) return 0;
  if (FromExifFile(fileName, exposure) || FromTiff(fileName, exposure)) return 1;
  std::string name = fileName;
  if (!EndsWithCrw(name)) return 0;
  name.replace(name.size() - 3, 3, "THM");  // the camera's companion thumbnail
  return Qv_GetShutterSpeedFromFile(name.c_str(), exposure);
}
