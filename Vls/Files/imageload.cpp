// Opening image files: Qv__LoadImageA (ask for files, make an image per
// file, list it with a first layer and a view) and Qv___LoadImageA (fill a
// record from the I/O library's buffer: pixels, header names, layers,
// history marker, IPTC caption, file gamma, sequence frames).
//
// The record takes the buffer's planes and caption over instead of copying
// them: they are cleared in the buffer before it is freed. Until the image
// is listed no other thread reaches it.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/DrawInfo.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/ListTree.h"
#include "Vls/Actions/framesequence.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/Files/imageloadinternal.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/dos/dos.h"
#include "qvio/qvio.h"

namespace {

// A loader object that reads no file (clipboard, screen grab, camera):
// anything but a loader of files.
bool IsSourceWithoutFile(ULONG loader) {
  return loader && Qv_DoMethod(loader, Qv_GetQVIOCapabilities) != QVIO_CAPS_LOADONLY;
}

// The library's buffers of one load and the library's use count: the
// buffer the file was read into, and the copy converted to planar RGB when
// the file's type was another. Both are freed, and the library let go, when
// the load ends, however it ends.
class LoadedBuffers {
 public:
  LoadedBuffers() : started_(QVIO_Init(Qv_GetGlobalData()) != nullptr) {}
  ~LoadedBuffers() {
    QVIO_FreeBuffer(converted);
    QVIO_FreeBuffer(read);
    if (started_) QVIO_Cleanup(Qv_GetGlobalData());
  }
  LoadedBuffers(const LoadedBuffers &) = delete;
  LoadedBuffers &operator=(const LoadedBuffers &) = delete;
  bool Started() const { return started_; }
  // The buffer that holds the pixels.
  QVIO_ImageBuffer *Pixels() const { return converted ? converted : read; }

  QVIO_ImageBuffer *read = nullptr;
  QVIO_ImageBuffer *converted = nullptr;

 private:
  bool started_;
};

QVIO_ImageBuffer *ReadBuffer(CONST_STRPTR path, ULONG loader, ULONG flags, const TagItem *tags) {
  ULONG result = 0;
  QVIO_ImageBuffer *buffer = nullptr;
  if (IsSourceWithoutFile(loader)) buffer = QVIO_LoadBufferFromQVIOA(loader, flags, &result, tags);
  if (!buffer && path) buffer = QVIO_AutoLoadBufferA(path, flags, &result, tags);
  return buffer;
}

// The types the library turns into planar RGB; it fails on them only when
// memory runs out.
bool IsConvertible(ULONG type) {
  return type == QVIO_BUF_GREY8 || type == QVIO_BUF_CLUT8 || type == QVIO_BUF_BITPLANES ||
         type == QVIO_BUF_RGBA8PLANAR;
}

// A buffer the record cannot take: the library's message for the code,
// naming the file, unless the load is quiet. 0.
ULONG Refuse(CONST_STRPTR path, ULONG flags, ULONG code) {
  if (!(flags & QVIO_LOAD_QUIET)) QVIO_FileErrorRequest(code, path, 0, 0);
  return 0;
}

void TellOutOfMemory(ULONG flags) {
  if (flags & QVIO_LOAD_QUIET) return;
  if (auto outOfMemory = Qv_GetImageHooks().OutOfMemory) outOfMemory(nullptr);
}

// The record's image data planes are the buffer's own (their rows carry the
// spare rows the record wants); the undo planes get a copy.
void TakePixels(Qv_Image *image, QVIO_ImageBuffer *buffer) {
  if (buffer->type == QVIO_BUF_RGBFLOAT) {
    float **(&planes)[4] = buffer->fplane_handles;
    image->fdata_r = std::exchange(planes[0], nullptr);
    image->fdata_g = std::exchange(planes[1], nullptr);
    image->fdata_b = std::exchange(planes[2], nullptr);
    buffer->fred = buffer->fgreen = buffer->fblue = nullptr;
  } else {
    UBYTE **(&planes)[4] = buffer->plane_handles;
    image->data_r = std::exchange(planes[0], nullptr);
    image->data_g = std::exchange(planes[1], nullptr);
    image->data_b = std::exchange(planes[2], nullptr);
    buffer->red = buffer->green = buffer->blue = nullptr;
  }
  Qv__InitImageTempLines(image);
  Qv_CopyImageToUndoData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
}

bool HasPlanes(const QVIO_ImageBuffer *buffer) {
  if (buffer->type == QVIO_BUF_RGBFLOAT)
    return buffer->fplane_handles[0] && buffer->fplane_handles[1] && buffer->fplane_handles[2];
  return buffer->plane_handles[0] && buffer->plane_handles[1] && buffer->plane_handles[2];
}

ULONG AllocFlagsFor(ULONG loadFlags) {
  ULONG flags = QvImageFlag_OwnData;
  if (loadFlags & Qv_LoadBare) flags |= QvImageFlag_Spans | QvImageFlag_NoUndo;
  if (loadFlags & Qv_LoadNoUndo) flags |= QvImageFlag_NoUndo;
  return flags;
}

// A name into a field of the record, cut to fit.
void CopyName(char *field, size_t size, const char *name) {
  const size_t length = strnlen(name, size - 1);
  std::memcpy(field, name, length);
  field[length] = '\0';
}

// The file's name, and from the header of the buffer the file was read
// into the format that read it and the bits the loader gives the image.
// (The library lets go of the header's name when the load ends.)
void TakeHeader(Qv_Image *image, QVIO_Header *header, CONST_STRPTR path) {
  if (!header) return;
  const char *name = header->file_name && header->file_name[0] ? header->file_name : path;
  if (name) CopyName(image->path, sizeof(image->path), name);
  CopyName(image->loaded_format_name, sizeof(image->loaded_format_name), header->loader_name);
  CopyName(image->format_name, sizeof(image->format_name), header->loader_name);
  image->extra_image_bits |= header->extra_image_bits;
}

void TakeCaption(Qv_Image *image, QVIO_Header *header) {
  if (!header || !header->iptc) return;
  if (image->iptc) QVIO_FreeIPTC(image->iptc);
  image->iptc = std::exchange(header->iptc, nullptr);
}

// Whether the frame's file exists beside the one loaded.
bool FrameExists(CONST_STRPTR path, LONG frame) {
  char other[QvMAX_PATH];
  return Qv_ChangeFileNameFrameNumber(path, other, sizeof(other), frame) && Qv_DoesFileExist(other);
}

// A file whose name carries a frame number may be one of a numbered
// sequence: when the next (or, failing that, the previous) frame exists,
// the user is asked whether to open the sequence.
void OfferSequence(Qv_Image *image, CONST_STRPTR path) {
  const LONG frame = path ? Qv_GetFrameNumberFromFileName(path) : -1;
  if (frame < 0) return;
  image->frame = ULONG(frame);
  const bool next = frame < 0x7FFFFFFF && FrameExists(path, frame + 1);
  if (next || (frame > 0 && FrameExists(path, frame - 1))) Qv__ImageSequenceRequester(image);
}

// ---- opening --------------------------------------------------------------------

// The image becomes the one commands address (the command acts the same
// sent to any image).
void MakeActive(Qv_Image *image) { Qv_DoImageMethod(image, Qv_SetActiveImage, image); }

// A file without layers gets one paint layer of its size to paint on (a
// token one of 4 x 4 when undo is off), and the loaded state its marker.
void GiveFirstLayer(Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  const bool small = base && base->NoUndo;
  const ULONG depth = image->depth == 96 ? 32 : 8;
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, small ? 4 : image->width,
                   small ? 4 : image->height, depth);
  if (image->current_layer) Qv__RecordLoadedState(image);
}

// Asks for files (several may be chosen) and opens each; the last one's
// image, or 0 when the user cancelled.
Qv_Image *OpenChosenFiles(CONST_STRPTR name, ULONG loader, ULONG flags, const TagItem *tags) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return nullptr;
  ULONG handle = 0;
  // The requester works on copies: the folder others read is set whole
  // once the user has chosen. The name field starts empty: a name kept from
  // the last open would open that file again on Ok, whatever folder the
  // requester shows.
  char drawer[QvMAX_PATH], file[QvMAX_PATH] = "";
  std::snprintf(drawer, sizeof(drawer), "%s", Qv_GetBaseText(base, &Qv_ImageBaseData::LoadPath).c_str());
  Qv_DrawInfo *drawInfo = base->MainWindow ? Qv_LockDrawInfoForInspection(base->MainWindow) : nullptr;
  const ULONG ok = Qv_FileRequest(Qv_GetCatalogString(kTextOpenImage), drawer, file, drawInfo,
                                  Qv_FileRequestKeep, Qv_SetListTreeMultiSelect, 1, Qv_FileRequestHandlePtr, &handle);
  if (base->MainWindow) Qv_UnlockDrawInfoForInspection(base->MainWindow);
  if (!ok) {
    if (handle) Qv_EndFileRequest(handle);
    return nullptr;
  }
  Qv_SetLoadFolder(base, drawer);
  Qv_SetBaseText(base, &Qv_ImageBaseData::LoadName, file);
  // The rows chosen in the list, or else the name typed in the field.
  std::vector<std::string> names;
  for (CONST_STRPTR chosen = handle ? Qv_GetFirstFileRequestSelection(handle) : nullptr; chosen;
       chosen = Qv_GetNextFileRequestSelection(handle, chosen))
    names.emplace_back(chosen);
  if (names.empty() && file[0]) names.emplace_back(file);
  Qv_Image *last = nullptr;
  for (const std::string &chosen : names) {
    char path[QvMAX_PATH];
    std::memcpy(path, drawer, sizeof(path));
    last = AddPart(path, chosen.c_str(), sizeof(path)) ? Qv__LoadImageA(path, name, loader, flags, tags) : nullptr;
  }
  if (handle) Qv_EndFileRequest(handle);
  return last;
}

}  // namespace

// The marker is a barrier that keeps the layers as the file gave them: a
// layer rebuilt from its history (a later stroke undone, a deleted layer
// brought back) starts from the loaded pixels, not from an empty layer,
// since the file holds the layers' pixels but none of the steps that made
// them.
void Qv__RecordLoadedState(Qv_Image *image) { Qv_RecordLayersAsTheyStand(image); }

ULONG Qv___LoadImageA(Qv_Image *image, CONST_STRPTR path, CONST_STRPTR, ULONG loader, ULONG flags,
                      const TagItem *tags) {
  if (!image) return 0;
  LoadedBuffers buffers;
  if (!buffers.Started()) return 0;
  buffers.read = ReadBuffer(path, loader, flags, tags);
  if (!buffers.read) return 0;  // the library has said why, unless quiet
  QVIO_ImageBuffer *read = buffers.read;
  if (read->type != QVIO_BUF_RGB8PLANAR && read->type != QVIO_BUF_RGBFLOAT) {
    buffers.converted = QVIO_ConvertBufferFormat(read, QVIO_BUF_RGB8PLANAR);
    if (!buffers.converted) return Refuse(path, flags, IsConvertible(read->type) ? QVIO_NOMEMORY : QVIO_BADDATA);
  }
  QVIO_ImageBuffer *pixels = buffers.Pixels();
  if (!HasPlanes(pixels)) return Refuse(path, flags, QVIO_BADDATA);
  const ULONG depth = pixels->type == QVIO_BUF_RGBFLOAT ? 96 : 24;
  if (!Qv_AllocImage(image, pixels->width, pixels->height, depth, AllocFlagsFor(flags))) {
    TellOutOfMemory(flags);
    return 0;
  }
  TakePixels(image, pixels);
  TakeHeader(image, read->header, path);

  Qv__LoadLayersFromBuffer(image, read);
  if (image->current_layer) {
    Qv_FullProcessImage(image);
    Qv__RecordLoadedState(image);
  }
  image->change_count = 0;
  TakeCaption(image, read->header);
  if (read->file_gamma != 0.0f) image->inv_gamma = 1.0f / read->file_gamma;
  if (flags & Qv_LoadSequence) OfferSequence(image, path);
  return 1;
}

Qv_Image *Qv__LoadImageA(CONST_STRPTR path, CONST_STRPTR name, ULONG loader, ULONG flags,
                         const TagItem *tags) {
  if (!path && !IsSourceWithoutFile(loader)) return OpenChosenFiles(name, loader, flags, tags);
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", QvTAG_Done));
  if (!image) return nullptr;
  if (!Qv___LoadImageA(image, path, name, loader, flags, tags)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  if (flags & Qv_LoadBare) return image;

  Qv_ImageBaseData *base = Qv_ImageBase;
  if (base && base->Convert8To32 && image->depth < 32) {
    const float gamma = base->DisplayGamma[0] > 0.0f ? base->DisplayGamma[0] : 2.2f;
    Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_ConvertData, 1.0f / gamma);
  }
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  if (!image->current_layer) GiveFirstLayer(image);
  if (!(flags & Qv_LoadNoView)) {
    Qv_DoImageMethod(image, Qv_NewImageView);
    MakeActive(image);
  }
  // A picture from a source without a file (the clipboard, a screen grab, a
  // camera) is in no file until it is saved: it counts as changed, so that
  // closing it or quitting asks first and names it.
  image->change_count = path ? 0 : 1;
  return image;
}
