// The save driver: QVIO_SaveBufferA saves the caller's buffer with a format
// class named by the caller or given as an object.
//
// An existing file is never harmed: a buffer of a depth the class does not
// save is refused before anything is opened (QVIO_CheckSaveA lets the
// caller ask before it makes a backup), the class writes a new file beside
// the target (the driver opens that file for classes that write to the
// header's stream) and only a complete, uncancelled save is renamed over
// the target. The class reads the picture while its image is held
// exclusively (HoldPicture), so the file holds one whole state of it.
#include <cerrno>
#include <cstdio>
#include <string>

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

// The reason the system gave for the failure that just happened (a full
// disk, a folder that may not be written), kept before later calls.
void Note(int *systemError) {
  if (!*systemError) *systemError = errno;
}

// The image a save reads held exclusively while its class writes: a step
// made meanwhile on another thread (a stroke, a filter: they hold the
// image shared) waits until the class has read the last row, and a file
// never holds part of the picture before a step and part after it. The
// class only writes and steps the progress display, which waits for no
// other thread; the error message comes after the hold. A clipboard save
// hands its picture to the host's thread and is not held.
class HoldPicture {
 public:
  HoldPicture(ULONG object, const QVIO_Header *header)
      : image_(Qv_DoMethod(object, Qv_GetQVIOCapabilities) & QVIO_CAP_CLIPBOARD ? nullptr
                                                                                  : header->buffer->source_image) {
    held_ = !image_ || Qv_LockImage(image_, QvImageLock_Exclusive);
  }
  ~HoldPicture() {
    if (image_ && held_) Qv_UnlockImage(image_, QvImageLock_Exclusive);
  }
  HoldPicture(const HoldPicture &) = delete;
  HoldPicture &operator=(const HoldPicture &) = delete;
  // False when the image is going away.
  bool Held() const { return held_; }

 private:
  Qv_Image *image_;
  bool held_ = false;
};

// The class's save, with its picture held.
ULONG RunSave(ULONG object, QVIO_Header *header) {
  const HoldPicture hold(object, header);
  return hold.Held() ? ULONG(Qv_DoMethod(object, Qv_QVIOSave, header)) : QVIO_BADDATA;
}

// Writes through the header's stream into a replacement file; the rename
// happens only when the class succeeded and the user did not cancel.
ULONG SaveThroughStream(QVIO_Header *header, ULONG object, const char *fileName, int *systemError) {
  char replacement[4096];
  errno = 0;
  if (!QVIO_MakeReplacementName(fileName, replacement, sizeof replacement)) {
    Note(systemError);
    return QVIO_CANTOPEN;
  }
  header->stream = std::fopen(replacement, "wb");
  if (!header->stream) {
    Note(systemError);
    QVIO_CommitReplacement(replacement, nullptr, 0);
    return QVIO_CANTOPEN;
  }
  ULONG rc = RunSave(object, header);
  if (rc != QVIO_OK || std::ferror(header->stream)) Note(systemError);
  errno = 0;
  const bool flushed = std::fclose(header->stream) == 0;
  if (!flushed) Note(systemError);
  header->stream = nullptr;
  if (rc == QVIO_OK && !flushed) rc = QVIO_WRITEERROR;
  if (rc == QVIO_OK && !qvio::PollProgress(header->progress, 100, 100)) rc = QVIO_CANCELLED;
  errno = 0;
  if (!QVIO_CommitReplacement(replacement, fileName, rc == QVIO_OK) && rc == QVIO_OK) {
    Note(systemError);
    rc = QVIO_WRITEERROR;
  }
  return rc;
}

// The format object of one save: the caller's, or one made from the format
// name and disposed with the save.
class SaverObject {
 public:
  SaverObject(ULONG saver, const char *formatName, QVIO_ImageBuffer *buffer) : handle_(saver) {
    if (handle_) return;
    handle_ = owned_ = qvio::CreateFormatObject(formatName);
    if (owned_) Qv_DoMethod(owned_, Qv_SetQVIOBuffer, buffer);
  }
  ~SaverObject() { Qv_DisposeObject(owned_); }
  SaverObject(const SaverObject &) = delete;
  SaverObject &operator=(const SaverObject &) = delete;
  ULONG handle() const { return handle_; }

 private:
  ULONG handle_ = 0;
  ULONG owned_ = 0;
};

// Whether the class saves buffers of this depth (QVIO_SAVES_*).
bool SavesDepth(ULONG object, ULONG depth) {
  const ULONG depths = ULONG(Qv_DoMethod(object, Qv_GetQVIOSaveDepths));
  if (depths == 0) return true;
  switch (depth) {
    case 8: return depths & QVIO_SAVES_GREY8;
    case 24: return depths & QVIO_SAVES_RGB8;
    case 96: return depths & QVIO_SAVES_FLOAT;
    default: return false;
  }
}

// QVIO_OK when the object exists and saves the buffer; else the refusal,
// shown unless quiet.
ULONG CheckSaver(ULONG object, const QVIO_ImageBuffer *buffer, const char *fileName, bool quiet) {
  ULONG rc = QVIO_OK;
  if (!object) rc = QVIO_UNKNOWNFORMAT;
  else if (!SavesDepth(object, buffer->depth)) rc = QVIO_NOSAVER;
  if (rc != QVIO_OK && !quiet) QVIO_FileErrorRequest(rc, fileName, 0, 1);
  return rc;
}

}  // namespace

extern "C" ULONG QVIO_CheckSaveA(QVIO_Header *header, const char *formatName, ULONG saver, ULONG *saveFlags) {
  if (!header || !header->buffer) return QVIO_BADDATA;
  const SaverObject object(saver, formatName, header->buffer);
  return CheckSaver(object.handle(), header->buffer, header->file_name, saveFlags && (*saveFlags & QVIO_LOAD_QUIET));
}

extern "C" ULONG QVIO_SaveKeepsFloat(QVIO_Header *header, const char *formatName, ULONG saver) {
  if (!header || !header->buffer) return 0;
  const SaverObject object(saver, formatName, header->buffer);
  return object.handle() && Qv_DoMethod(object.handle(), Qv_GetQVIOKeepsFloat) ? 1 : 0;
}

extern "C" ULONG QVIO_SaveBufferA(QVIO_Header *header, const char *fileName, const char *formatName,
                                  ULONG saver, ULONG *saveFlags) {
  const ULONG flags = saveFlags ? *saveFlags : 0;
  const bool quiet = flags & QVIO_LOAD_QUIET;
  if (!header || !header->buffer) return QVIO_BADDATA;
  if (!fileName) fileName = header->file_name;
  const SaverObject saverObject(saver, formatName, header->buffer);
  const ULONG object = saverObject.handle();
  if (const ULONG refused = CheckSaver(object, header->buffer, fileName, quiet); refused != QVIO_OK) return refused;
  const ULONG classFlags = ULONG(Qv_DoMethod(object, Qv_GetQVIOFlags));
  if (!quiet && !(classFlags & QVIO_FLAG_NOPROGRESS)) header->progress = qvio::BeginProgress(kTextSaving, formatName);
  header->rows_per_step = qvio::RowsPerStep(header->buffer->height);
  ULONG rc;
  int systemError = 0;
  if (classFlags & QVIO_FLAG_OWNFILE) {
    // The class opens the file by the header's name.
    char *const callersName = header->file_name;
    if (!callersName) header->file_name = const_cast<char *>(fileName);
    errno = 0;
    rc = RunSave(object, header);
    if (rc != QVIO_OK) Note(&systemError);
    header->file_name = callersName;
    // The class has renamed its file over the target by now: a cancel
    // pressed after its last row cannot take that back, and reporting it
    // would tell the caller the old file is still there.
    qvio::PollProgress(header->progress, 100, 100);
  } else {
    rc = fileName ? SaveThroughStream(header, object, fileName, &systemError) : QVIO_CANTOPEN;
  }
  qvio::EndProgress(header->progress);
  header->progress = nullptr;
  if (rc != QVIO_OK && rc != QVIO_SILENTSTOP && !quiet) QVIO_FileErrorRequest(rc, fileName, systemError, 1);
  return rc;
}
