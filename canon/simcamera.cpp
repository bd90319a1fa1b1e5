/*
 * Renders a fixed brightness ramp as a JPEG and keeps the pictures in memory as the card. Shoot
 * exposes the scene with the shutter index last accepted by SetShutter, or the initial one, and
 * stores the result; Download and Delete then find it by its id, not by its name. The public
 * `faults` are consulted at each setting and shot, so they must be filled in before the call they
 * should affect.
 */
#include "canon/simcamera.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <stdexcept>

// clang-format off
#include <jpeglib.h>
#include <libexif/exif-data.h>
// clang-format on

#include "canon/exposures.h"

namespace canon {
namespace {

// Inclusive: SetZoom accepts positions 0 to 7.
constexpr uint32_t kMostOpticalZoom = 7;
constexpr int kOlderPhotoShutter = 32;  // 1/60 s

// An Exif block ("Exif\0\0" and a TIFF structure) holding ExposureTime.
std::vector<uint8_t> ExifWithExposure(uint32_t numerator, uint32_t denominator) {
  // Stays empty when libexif cannot allocate or save; RenderSceneJPEG then writes the picture
  // without an Exif marker.
  std::vector<uint8_t> block;
  ExifData *data = exif_data_new();
  if (!data) return block;
  exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
  ExifEntry *entry = exif_entry_new();
  if (entry) {
    entry->tag = EXIF_TAG_EXPOSURE_TIME;
    entry->format = EXIF_FORMAT_RATIONAL;
    entry->components = 1;
    entry->size = 8;
    // The entry takes ownership and libexif releases this with free, so it must come from the C
    // allocator. Eight bytes hold two 32-bit numbers.
    entry->data = static_cast<unsigned char *>(std::calloc(1, 8));
    if (entry->data) exif_set_rational(entry->data, EXIF_BYTE_ORDER_INTEL, ExifRational{numerator, denominator});
    exif_content_add_entry(data->ifd[EXIF_IFD_EXIF], entry);
    // The content holds its own reference by now; dropping ours leaves `data` as the sole owner.
    exif_entry_unref(entry);
  }
  unsigned char *bytes = nullptr;
  unsigned int size = 0;
  exif_data_save_data(data, &bytes, &size);
  if (bytes) block.assign(bytes, bytes + size);
  std::free(bytes);
  exif_data_unref(data);
  return block;
}

// libjpeg's standard error_exit ends the process, and a replacement must not return. Throwing
// carries the failure to the catch in RenderSceneJPEG.
[[noreturn]] void JpegFailed(j_common_ptr) { throw std::runtime_error("jpeg"); }

}  // namespace

// For channel 0 the light runs from 0.02 at x = 0 to 0.02 x 256 = 5.12 at x = 47.
double SimulatedCamera::SceneLight(int x, int channel) {
  // Eight stops from left to right, the channels slightly apart.
  static constexpr double kTint[3] = {1.0, 0.9, 0.75};
  return 0.02 * std::exp2(8.0 * x / (kWidth - 1)) * kTint[channel];
}

// `denominator` must not be 0. At 1/60 s, channel 0 at the right edge gives 5.12 x 8 / 60 = 0.683,
// stored as 214; at 1 s it would be 40.96 and clips to 255.
std::vector<uint8_t> RenderSceneJPEG(uint32_t numerator, uint32_t denominator) {
  const double time = double(numerator) / double(denominator);
  // One row is enough, as the scene does not vary with y; it is written kHeight times.
  std::vector<uint8_t> row(size_t(SimulatedCamera::kWidth) * 3);
  for (int x = 0; x < SimulatedCamera::kWidth; ++x)
    for (int c = 0; c < 3; ++c) {
      const double v = std::min(1.0, SimulatedCamera::SceneLight(x, c) * time * SimulatedCamera::kGain);
      row[size_t(x) * 3 + c] = uint8_t(std::lround(255.0 * std::pow(v, 1.0 / 2.2)));
    }
  const std::vector<uint8_t> exif = ExifWithExposure(numerator, denominator);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  // Must follow jpeg_std_error, which fills in every handler.
  jerr.error_exit = JpegFailed;
  unsigned char *out = nullptr;
  unsigned long outSize = 0;
  std::vector<uint8_t> bytes;
  try {
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = SimulatedCamera::kWidth;
    cinfo.image_height = SimulatedCamera::kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg takes markers only after jpeg_start_compress and before the first scanline. Exif
    // data belongs in APP1.
    if (!exif.empty()) jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    for (int y = 0; y < SimulatedCamera::kHeight; ++y) {
      JSAMPROW line = row.data();
      jpeg_write_scanlines(&cinfo, &line, 1);
    }
    // Finishing flushes the encoder and sets the final `out` and `outSize`, so the bytes can be
    // copied only afterwards.
    jpeg_finish_compress(&cinfo);
    bytes.assign(out, out + outSize);
  } catch (const std::exception &) {
    bytes.clear();
  }
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

// The older photos share one rendering and use up the first numbers: with 10 of them, the first
// shot is IMG_0011.JPG.
SimulatedCamera::SimulatedCamera(int olderPhotos) {
  const ShutterTime &older = ShutterTimeAt(kOlderPhotoShutter);
  const std::vector<uint8_t> photo = RenderSceneJPEG(older.numerator, older.denominator);
  for (int i = 0; i < olderPhotos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", nextNumber_++);
    Store(name, photo);
  }
}

bool SimulatedCamera::SetQuality(bool b) {
  if (faults.refuseQuality) return false;
  best = b;
  return true;
}

bool SimulatedCamera::SetAperture(uint8_t code) {
  if (faults.refuseAperture) return false;
  aperture = code;
  return true;
}

bool SimulatedCamera::MaximumOpticalZoom(uint32_t *position) {
  *position = kMostOpticalZoom;
  return true;
}

bool SimulatedCamera::SetZoom(uint32_t position) {
  if (faults.refuseZoom || position > kMostOpticalZoom) return false;
  zoom = position;
  return true;
}

bool SimulatedCamera::SetShutter(uint8_t code) {
  // An unknown code leaves the previous shutter time in force.
  const int index = ShutterIndexOfCode(code);
  if (index < 0) return false;
  shutterIndex_ = index;
  return true;
}

bool SimulatedCamera::Shoot(std::vector<CardFile> *made) {
  made->clear();
  // Counts attempts, failed ones included, so the shot numbers in `faults` are those of the calls
  // to Shoot.
  const int shot = shots_++;
  if (faults.failedShots.count(shot)) return false;
  const ShutterTime &time = ShutterTimeAt(shutterIndex_);
  std::vector<uint8_t> bytes = RenderSceneJPEG(time.numerator, time.denominator);
  if (bytes.empty()) return false;
  std::string name;
  if (!faults.names.empty()) {
    // A listed name is used up only by a shot that rendered, and leaves the IMG number where it
    // was.
    name = faults.names.front();
    faults.names.pop_front();
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "IMG_%04d.JPG", nextNumber_++);
    name = text;
  }
  CardFile file = Store(name, std::move(bytes));
  // Ids count up from 1, so the top bit is free to serve as the flag that Download reads.
  if (faults.brokenDownloads.count(shot)) file.id |= uint64_t{1} << 63;  // marks the broken one
  // Store kept the id without the flag; unless the card's copy is updated, Find would miss the
  // file the caller was given.
  card_.back().file = file;
  made->push_back(file);
  shutterCodesShot.push_back(ShutterCode(shutterIndex_));
  return true;
}

bool SimulatedCamera::Download(const CardFile &file, int fd) {
  const StoredFile *stored = Find(file);
  if (!stored) return false;
  const bool broken = (stored->file.id >> 63) != 0;
  // A broken download writes the first half, then reports failure: of 1001 bytes, 500 reach `fd`.
  const size_t size = broken ? stored->bytes.size() / 2 : stored->bytes.size();
  size_t done = 0;
  // write may accept fewer bytes than asked, so the rest is offered again.
  while (done < size) {
    const ssize_t n = ::write(fd, stored->bytes.data() + done, size - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return !broken;
}

bool SimulatedCamera::Delete(const CardFile &file) {
  for (auto it = card_.begin(); it != card_.end(); ++it)
    if (it->file.id == file.id) {
      // Erasing invalidates the iterator, so the loop must end here.
      card_.erase(it);
      return true;
    }
  return false;
}

CardFile SimulatedCamera::Store(const std::string &name, std::vector<uint8_t> bytes) {
  // Ids are not reused after a deletion, so an old key cannot match a newer picture, even one of
  // the same name.
  CardFile file{name, nextId_++, false};
  card_.push_back(StoredFile{file, std::move(bytes)});
  return file;
}

// The pointer goes into `card_` and holds only until the next Store or Delete.
const SimulatedCamera::StoredFile *SimulatedCamera::Find(const CardFile &file) const {
  for (const StoredFile &stored : card_)
    if (stored.file.id == file.id) return &stored;
  return nullptr;
}

}  // namespace canon
