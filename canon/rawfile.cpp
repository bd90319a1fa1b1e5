// Camera raw files through LibRaw (see rawfile.h).
#include "canon/rawfile.h"

#include <libraw/libraw.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace canon {
namespace {

// `ending` must already be lower case, since only the name's characters are folded; ".CRW" as an
// ending would match nothing.
bool EndsWithNoCase(const char *name, size_t length, const char *ending) {
  const size_t n = std::strlen(ending);
  // Without this, the unsigned `length - n` would wrap and index far outside the name.
  if (length < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[length - n + i])) != ending[i]) return false;
  return true;
}

// LibRaw's processor is large (hundreds of KB): it lives on the heap.
std::unique_ptr<LibRaw> Open(const std::string &path) {
  auto raw = std::make_unique<LibRaw>();
  if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS) return nullptr;
  return raw;
}

// LibRaw passes its handler a single void pointer, so the caller's function travels by address and
// must outlive the processing.
struct ProgressContext {
  const std::function<bool(uint32_t, uint32_t)> *progress;
};

// LibRaw asks between its stages; a non-zero answer stops the development.
int OnStage(void *data, enum LibRaw_progress stage, int iteration, int expected) {
  const auto *context = static_cast<ProgressContext *>(data);
  (void)stage;
  // An expected count of 0 or less is passed on as 1, so the callback never sees a total of 0.
  return (*context->progress)(uint32_t(iteration), uint32_t(expected > 0 ? expected : 1)) ? 0 : 1;
}

}  // namespace

bool HasRawName(const char *name) {
  if (!name) return false;
  // CRW, and the TIFF-based raw files: Canon CR2, Nikon NEF, Sony ARW, DNG
  // and raw files named ".tif".
  static constexpr const char *kEndings[] = {".crw", ".cr2", ".nef", ".arw", ".dng", ".tif"};
  const size_t length = std::strlen(name);
  // A bare ending is refused: ".crw" has 4 characters, while "a.crw" just passes.
  if (length < 5) return false;
  for (const char *ending : kEndings)
    if (EndsWithNoCase(name, length, ending)) return true;
  return false;
}

bool ReadRawSize(const std::string &path, RawSize *size) {
  std::unique_ptr<LibRaw> raw = Open(path);
  // Works out the output size, rotation included, without decoding the pixels.
  if (!raw || raw->adjust_sizes_info_only() != LIBRAW_SUCCESS) return false;
  const libraw_image_sizes_t &s = raw->imgdata.sizes;
  if (s.iwidth == 0 || s.iheight == 0) return false;
  size->width = s.iwidth;
  size->height = s.iheight;
  return true;
}

bool DevelopRaw(const std::string &path, bool linear, const RawSize &expected,
                const std::function<void(uint32_t, const uint16_t *)> &row,
                const std::function<bool(uint32_t, uint32_t)> &progress) {
  std::unique_ptr<LibRaw> raw = Open(path);
  if (!raw) return false;
  libraw_output_params_t &params = raw->imgdata.params;
  params.output_bps = 16;
  params.use_camera_wb = 1;
  params.output_color = 1;  // sRGB primaries
  if (linear) {
    // Power 1 and slope 1 make the curve a straight line. Automatic brightening must be off too,
    // as it scales each picture by its own histogram.
    params.gamm[0] = 1.0;
    params.gamm[1] = 1.0;
    params.no_auto_bright = 1;
  }
  ProgressContext context{&progress};
  raw->set_progress_handler(OnStage, &context);
  // A false answer from `progress` makes the running LibRaw call return an error, so a stop during
  // development leaves here.
  if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) return false;
  int error = 0;
  libraw_processed_image_t *image = raw->dcraw_make_mem_image(&error);
  if (!image) return false;
  const bool fits = image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3 && image->bits == 16 &&
                    image->width == expected.width && image->height == expected.height;
  // A picture of another size or format delivers no row at all, yet still reaches the release of
  // `image` below.
  bool going = fits;
  const auto *pixels = reinterpret_cast<const uint16_t *>(image->data);
  for (uint32_t y = 0; going && y < image->height; ++y) {
    // Rows are packed without padding: at width 100, row 2 starts at value 600.
    row(y, pixels + size_t(y) * image->width * 3);
    going = progress(y + 1, image->height);
  }
  LibRaw::dcraw_clear_mem(image);
  return going;
}

bool WriteRawThumbnail(const std::string &path, const std::string &out) {
  std::unique_ptr<LibRaw> raw = Open(path);
  if (!raw || raw->unpack_thumb() != LIBRAW_SUCCESS) return false;
  // dcraw_thumb_writer would write a bitmap thumbnail as a PPM file, so other formats are turned
  // away first.
  if (raw->imgdata.thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG) return false;
  return raw->dcraw_thumb_writer(out.c_str()) == LIBRAW_SUCCESS;
}

}  // namespace canon
