// The file requester's thumbnail codec through the image I/O library.
#include "Vls/Files/thumbnailcodec.h"

#include <cstdlib>
#include <vector>

#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/JPEGQVIO.h"
#include "qvio/qvio.h"

namespace {

// Stored thumbnails: bare and quiet. The user's files: the same, with the
// format's own preview allowed.
constexpr ULONG kStoredFlags = ULONG(Qv_LoadBare) | QVIO_LOAD_QUIET;
constexpr ULONG kFileFlags = kStoredFlags | QVIO_LOAD_PREVIEW;

// Whether the path names a file inside the thumbnail database.
bool IsStoredThumbnail(const std::string &path) {
  const Qv_ThumbnailDatabase *db = Qv_GetThumbnailDatabase();
  if (!db || db->Root().empty()) return false;
  const std::string &root = db->Root();
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// One row of three 8-bit channels into 0x00BBGGRR words.
void PackRow(ULONG *out, const UBYTE *r, const UBYTE *g, const UBYTE *b, ULONG width) {
  for (ULONG x = 0; x < width; ++x) out[x] = ULONG(r[x]) | ULONG(g[x]) << 8 | ULONG(b[x]) << 16;
}

// The rows of the three planes, each as bytes: 8-bit rows as they are,
// float rows through the image's inverse gamma into scratch lines.
template <class T>
void PackPlanes(Qv_ThumbnailPicture &picture, T *const *planes[3], float invGamma) {
  const ULONG width = picture.width;
  std::vector<UBYTE> scratch(sizeof(T) == 1 ? 0 : size_t{width} * 3);
  for (ULONG y = 0; y < picture.height; ++y) {
    const UBYTE *rows[3];
    for (int c = 0; c < 3; ++c) {
      if constexpr (sizeof(T) == 1) {
        rows[c] = planes[c][y];
      } else {
        UBYTE *line = scratch.data() + size_t{width} * c;
        Qv__LineFloatTo8(line, planes[c][y], width, invGamma);
        rows[c] = line;
      }
    }
    PackRow(picture.pixels.data() + size_t{width} * y, rows[0], rows[1], rows[2], width);
  }
}

// A JPEGQVIO object set to one quality for its life; the class-wide quality
// (which the object's setter also changes) is put back when it goes.
class JPEGSaver {
 public:
  explicit JPEGSaver(LONG quality) : object_(Qv_CreateObject("JPEGQVIO", QvTAG_Done)) {
    if (!object_) return;
    previous_ = ULONG(Qv_DoMethod(object_, Qv_GetJPEGQVIOQuality));
    Qv_DoMethod(object_, Qv_SetJPEGQVIOQuality, quality < 1 ? 1 : (quality > 100 ? 100 : quality));
  }
  ~JPEGSaver() {
    if (!object_) return;
    Qv_DoMethod(object_, Qv_SetJPEGQVIOQuality, previous_);
    Qv_DisposeObject(object_);
  }
  JPEGSaver(const JPEGSaver &) = delete;
  JPEGSaver &operator=(const JPEGSaver &) = delete;
  ULONG Object() const { return object_; }

 private:
  ULONG object_;
  ULONG previous_ = 0;
};

// The library's user count for a scope.
class LibraryUse {
 public:
  LibraryUse() : global_(QVIO_Init(Qv_GetGlobalData())) {}
  ~LibraryUse() {
    if (global_) QVIO_Cleanup(Qv_GetGlobalData());
  }
  LibraryUse(const LibraryUse &) = delete;
  LibraryUse &operator=(const LibraryUse &) = delete;
  explicit operator bool() const { return global_ != nullptr; }

 private:
  QVIO_GlobalData *global_;
};

// Writes an RGB buffer of the picture through the saver object.
ULONG SaveBuffer(const Qv_ThumbnailPicture &picture, const std::string &path, ULONG saver) {
  QVIO_ImageBuffer *buffer = QVIO_AllocBuffer(picture.width, picture.height, 24, 0, QVIO_BUF_RGB8PLANAR, 0);
  if (!buffer) return QVIO_NOMEMORY;
  ULONG rc = QVIO_NOMEMORY;
  auto *header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  if (header && QVIO_SetBufferData(buffer, 0, 0, LONG(picture.width), LONG(picture.height), picture.width * 4,
                                   QVIO_PIX_RGBX32, picture.pixels.data())) {
    header->buffer = buffer;
    header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
    header->pref_grey_type = QVIO_BUF_GREY8;
    header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
    buffer->header = header;
    ULONG flags = ULONG(QVIO_LOAD_QUIET) | Qv_SaveNoBackup;
    rc = QVIO_SaveBufferA(header, path.c_str(), "JPEG", saver, &flags);
  }
  buffer->header = nullptr;  // made here: freed here, not by the library
  std::free(header);
  QVIO_FreeBuffer(buffer);
  return rc;
}

}  // namespace

std::shared_ptr<Qv_ThumbnailPicture> Qv__PictureFromImage(const Qv_Image *image) {
  if (!image || !image->width || !image->height) return nullptr;
  auto picture = std::make_shared<Qv_ThumbnailPicture>();
  picture->width = image->width;
  picture->height = image->height;
  picture->pixels.resize(size_t{image->width} * image->height);
  if (image->depth == 24 && image->data_r && image->data_g && image->data_b) {
    UBYTE *const *planes[3] = {image->data_r, image->data_g, image->data_b};
    PackPlanes(*picture, planes, 1.0f);
  } else if (image->depth == 96 && image->fdata_r && image->fdata_g && image->fdata_b) {
    float *const *planes[3] = {image->fdata_r, image->fdata_g, image->fdata_b};
    PackPlanes(*picture, planes, image->inv_gamma);
  } else {
    return nullptr;
  }
  return picture;
}

Qv_LoadOutcome Qv_ImageFileThumbnailCodec::Load(const std::string &path, Qv_LoadedPicture *out) {
  if (!Qv_ImageBase) return Qv_LoadFailed;  // no image side running: nothing can be opened
  ULONG result = QVIO_OK, fullWidth = 0, fullHeight = 0, preview = 0;
  const bool stored = IsStoredThumbnail(path);
  auto tags = Qv_TagList(ULONG(QVIOA_Result), &result, stored ? ULONG(QvTAG_Done) : ULONG(QVIOA_FullWidth), &fullWidth,
                         QVIOA_FullHeight, &fullHeight, QVIOA_PreviewLoaded, &preview, QvTAG_Done);
  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, stored ? kStoredFlags : kFileFlags, tags.data());
  if (!image) return result == QVIO_UNKNOWNFORMAT ? Qv_LoadNotImage : Qv_LoadFailed;
  std::shared_ptr<Qv_ThumbnailPicture> picture = Qv__PictureFromImage(image);
  Qv_DisposeImageObject(image);
  if (!picture) return Qv_LoadFailed;
  out->picture = std::move(picture);
  out->fullWidth = fullWidth;
  out->fullHeight = fullHeight;
  out->preview = preview != 0;
  return Qv_LoadDone;
}

BOOL Qv_ImageFileThumbnailCodec::SaveJPEG(const Qv_ThumbnailPicture &picture, const std::string &path,
                                          LONG quality) {
  if (!picture.width || !picture.height || picture.pixels.size() != size_t{picture.width} * picture.height ||
      path.empty())
    return FALSE;
  const LibraryUse library;
  if (!library) return FALSE;
  const JPEGSaver saver(quality);
  if (!saver.Object()) return FALSE;
  return SaveBuffer(picture, path, saver.Object()) == QVIO_OK ? TRUE : FALSE;
}

Qv_ThumbnailCodec *Qv_GetImageFileThumbnailCodec() {
  static Qv_ImageFileThumbnailCodec codec;
  return &codec;
}
