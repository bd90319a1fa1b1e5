// The load drivers: QVIO_AutoLoadBufferA chooses the format class of a file
// by content, QVIO_LoadBufferFromQVIOA loads from a format object the
// caller made (clipboard, screen grab, camera). They own the per-operation
// records, the options requester, the progress display and the message; the
// classes only identify and load.
//
// Threads: each call keeps its state in its own records and walks a copy of
// the class list, so several loads may run at once.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "host/exec/tags.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

constexpr ULONG kPeekLength = 512;
constexpr ULONG kMaxIdentifiedSide = 65536;  // a larger size is taken for a misreading
constexpr ULONG kMaxIdentifiedDepth = 96;

void PutTag(const TagItem *tags, ULONG tag, ULONG value) {
  if (!tags) return;
  if (ULONG *target = Qv_WordToPtr<ULONG>(GetTagData(tag, 0, tags))) *target = value;
}

bool PlausibleSize(const QVIO_ImageBuffer *b) {
  return b->width >= 1 && b->width <= kMaxIdentifiedSide && b->height >= 1 && b->height <= kMaxIdentifiedSide &&
         b->depth <= kMaxIdentifiedDepth;
}

// What an earlier candidate left in the buffer must not judge the next one.
void ClearIdentified(QVIO_ImageBuffer *b) { b->width = b->height = b->depth = b->type = b->bytes_per_row = 0; }

ULONG Identify(ULONG object, QVIO_Header *header) {
  ClearIdentified(header->buffer);
  if (header->stream) std::fseek(header->stream, 0, SEEK_SET);
  return ULONG(Qv_DoMethod(object, Qv_QVIOIdentify, header));
}

// One load in progress.
struct Load {
  QVIO_Header *header = nullptr;
  QVIO_ImageBuffer *buffer = nullptr;
  ULONG object = 0;
  bool ownObject = false;
  ULONG flags = 0;
  ULONG classFlags = 0;
  int systemError = 0;  // why the file could not be opened, when the system said

  bool Quiet() const { return flags & QVIO_LOAD_QUIET; }

  // Buffer and header linked, or false without memory.
  bool MakeRecords() {
    buffer = qvio::NewRecord();
    header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
    if (!buffer || !header) return false;
    buffer->header = header;
    header->buffer = buffer;
    header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
    header->pref_grey_type = QVIO_BUF_GREY8;
    header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
    return true;
  }

  void FreeRecords() {
    if (buffer) QVIO_FreeBuffer(buffer);
    else std::free(header);
    buffer = nullptr;
    header = nullptr;
  }

  // The options panel (unless quiet); identify again after Ok, with the
  // sizes checked again: the options may change what the class delivers.
  ULONG AskOptions(bool checkSize) {
    if (Quiet()) return QVIO_OK;
    const ULONG panel = ULONG(Qv_DoMethod(object, Qv_GetQVIOLoadOptions));
    if (!panel) return QVIO_OK;
    if (!QVIO_ShowOptionsRequester(object, panel)) return QVIO_CANCELLED;
    const ULONG rc = Identify(object, header);
    if (rc != QVIO_OK) return rc;
    return !checkSize || PlausibleSize(buffer) ? QVIO_OK : QVIO_BADDATA;
  }

  // Memory, progress display, the class's load and the last progress check.
  ULONG LoadPixels(CONST_STRPTR formatName) {
    if (!QVIO_AllocBufferMem(buffer)) return QVIO_NOMEMORY;
    header->rows_per_step = qvio::RowsPerStep(buffer->height);
    if (!Quiet() && !(classFlags & QVIO_FLAG_NOPROGRESS))
      header->progress = qvio::BeginProgress(kTextLoading, formatName);
    qvio::ResetStoredRows();
    ULONG rc = ULONG(Qv_DoMethod(object, Qv_QVIOLoad, header));
    // A class that stopped short (its data ended or went wrong) after it had
    // stored rows has read part of the file: that part is kept.
    const bool stoppedShort = rc == QVIO_READERROR || rc == QVIO_BADDATA || rc == QVIO_UNKNOWNFORMAT;
    if (stoppedShort && qvio::StoredRows() > 0) rc = QVIO_DAMAGED;
    if (!qvio::PollProgress(header->progress, 100, 100)) rc = QVIO_CANCELLED;
    qvio::EndProgress(header->progress);
    header->progress = nullptr;
    return rc;
  }
};

// The walk over the class list: the accepted object, or 0 with *rc the
// result (QVIO_UNKNOWNFORMAT; QVIO_BADDATA when a class knew the file as its
// own but found it damaged, so that a file cut short is not called of an
// unknown format, or QVIO_UNSUPPORTED when it holds samples the class does
// not read; or QVIO_SILENTSTOP from a class that did all).
ULONG ChooseClass(Load &load, ULONG *rc) {
  *rc = QVIO_UNKNOWNFORMAT;
  for (const std::string &label : qvio::ListLabels(qvio::ListKind::All)) {
    const ULONG object = qvio::CreateFormatObject(label.c_str());
    if (!object) continue;
    Qv_DoMethod(object, Qv_SetQVIOLoadFlags, load.flags);
    load.classFlags = ULONG(Qv_DoMethod(object, Qv_GetQVIOFlags));
    const ULONG answer = Identify(object, load.header);
    if (answer == QVIO_SILENTSTOP) {
      Qv_DisposeObject(object);
      *rc = QVIO_SILENTSTOP;
      return 0;
    }
    if (answer == QVIO_OK && PlausibleSize(load.buffer)) {
      std::snprintf(load.header->loader_name, sizeof load.header->loader_name, "%s", label.c_str());
      return object;
    }
    if (answer == QVIO_BADDATA || answer == QVIO_UNSUPPORTED) *rc = answer;
    Qv_DisposeObject(object);
  }
  return 0;
}

// The preview path. Only QVIO_RELOADTEMP leads to a temporary-file reload;
// any other refusal of the preview falls back to the full load (*fallBack).
ULONG LoadPreview(Load &load, const TagItem *tags, bool *fallBack) {
  *fallBack = false;
  PutTag(tags, QVIOA_FullWidth, load.buffer->width);
  PutTag(tags, QVIOA_FullHeight, load.buffer->height);
  ULONG rc = ULONG(Qv_DoMethod(load.object, Qv_QVIOIdentifyPreview, load.header));
  if (rc == QVIO_RELOADTEMP) return rc;
  if (rc != QVIO_OK || (!load.buffer->preview_decoded && !PlausibleSize(load.buffer))) {
    *fallBack = true;
    return Identify(load.object, load.header);
  }
  if (!load.buffer->preview_decoded) {
    rc = QVIO_AllocBufferMem(load.buffer) ? ULONG(Qv_DoMethod(load.object, Qv_QVIOLoadPreview, load.header))
                                          : QVIO_NOMEMORY;
  }
  PutTag(tags, QVIOA_PreviewLoaded, load.buffer->preview_decoded);
  return rc;
}

QVIO_ImageBuffer *AutoLoad(const char *fileName, ULONG flags, ULONG *result, const TagItem *tags,
                           bool mayReload);

// A class read part of a damaged file: the buffer goes to the caller with
// what could be read, and the user learns that the file is damaged.
QVIO_ImageBuffer *TellDamaged(Load &load, const char *fileName) {
  if (!load.Quiet()) QVIO_FileErrorRequest(QVIO_DAMAGED, fileName, 0, 0);
  return load.buffer;
}

// A class answered QVIO_RELOADTEMP: load the file it wrote, once, and
// delete it - only a file the library's temporary-file call made.
QVIO_ImageBuffer *ReloadTemporary(const char *tempName, ULONG flags, ULONG *result, const TagItem *tags,
                                  bool mayReload, bool *done) {
  *done = false;
  if (!QVIO_IsOwnTempFile(tempName)) return nullptr;
  if (!mayReload) {
    std::remove(tempName);
    return nullptr;
  }
  *done = true;
  QVIO_ImageBuffer *buffer = AutoLoad(tempName, flags, result, tags, false);
  std::remove(tempName);
  return buffer;
}

ULONG OpenFile(const char *fileName, Load &load, FILE **stream, ULONG *size) {
  struct stat st {};
  if (::stat(fileName, &st) != 0) {
    load.systemError = errno;
    return QVIO_CANTOPEN;
  }
  // Only regular files: a pipe or a device would block or never end.
  if (!S_ISREG(st.st_mode)) {
    load.systemError = S_ISDIR(st.st_mode) ? EISDIR : 0;
    return QVIO_CANTOPEN;
  }
  *size = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : ULONG(st.st_size);
  *stream = std::fopen(fileName, "rb");
  if (!*stream) {
    load.systemError = errno;
    return QVIO_CANTOPEN;
  }
  if (!load.MakeRecords()) return QVIO_NOMEMORY;
  load.header->peek = static_cast<UBYTE *>(std::calloc(1, kPeekLength));
  if (!load.header->peek) return QVIO_NOMEMORY;
  // An empty file holds no picture of any format: it is damaged, not
  // unreadable.
  if (std::fread(load.header->peek, 1, kPeekLength, *stream) == 0)
    return std::ferror(*stream) ? QVIO_READERROR : QVIO_BADDATA;
  std::fseek(*stream, 0, SEEK_SET);
  return QVIO_OK;
}

QVIO_ImageBuffer *AutoLoad(const char *fileName, ULONG flags, ULONG *result, const TagItem *tags,
                           bool mayReload) {
  if (!fileName) return nullptr;
  qvio::ClearUnreadKind();
  Load load;
  load.flags = flags;
  FILE *stream = nullptr;
  ULONG fileSize = 0;
  ULONG rc = OpenFile(fileName, load, &stream, &fileSize);
  if (rc == QVIO_OK) {
    QVIO_Header *h = load.header;
    h->peek_length = kPeekLength;
    h->file_name = const_cast<char *>(fileName);
    h->stream = stream;
    h->file_size = fileSize;
    h->pref_float_type = QVIO_BUF_RGBFLOAT;
    load.object = ChooseClass(load, &rc);
  }
  if (load.object) {
    rc = QVIO_OK;
    if (!(flags & QVIO_LOAD_INFOONLY)) {
      load.header->rows_per_step = qvio::RowsPerStep(load.buffer->height);
      bool fullLoad = true;
      if ((flags & QVIO_LOAD_PREVIEW) && (load.classFlags & QVIO_FLAG_PREVIEW)) {
        rc = LoadPreview(load, tags, &fullLoad);
        if (fullLoad && rc == QVIO_OK && !PlausibleSize(load.buffer)) rc = QVIO_BADDATA;
      }
      if (fullLoad && rc == QVIO_OK) rc = load.AskOptions(true);
      if (fullLoad && rc == QVIO_OK) rc = load.LoadPixels(load.header->loader_name);
    }
    Qv_DisposeObject(load.object);
  }
  if (load.header) {
    std::free(load.header->peek);
    load.header->peek = nullptr;
    load.header->stream = nullptr;
    load.header->file_name = nullptr;
  }
  if (stream) std::fclose(stream);
  PutTag(tags, QVIOA_Result, rc);
  if (result) *result = rc;
  if (rc == QVIO_OK) return load.buffer;
  if (rc == QVIO_DAMAGED) return TellDamaged(load, fileName);

  char tempName[sizeof load.header->temp_file] = "";
  if (load.header) std::memcpy(tempName, load.header->temp_file, sizeof tempName - 1);
  load.FreeRecords();
  if (rc == QVIO_RELOADTEMP) {
    bool reloaded;
    QVIO_ImageBuffer *buffer = ReloadTemporary(tempName, flags, result, tags, mayReload, &reloaded);
    if (reloaded) return buffer;
    // No file of its own to load: the class's answer is a failure.
    rc = QVIO_BADDATA;
    PutTag(tags, QVIOA_Result, rc);
    if (result) *result = rc;
  }
  if (rc != QVIO_SILENTSTOP && !(flags & QVIO_LOAD_QUIET)) QVIO_FileErrorRequest(rc, fileName, load.systemError, 0);
  return nullptr;
}

}  // namespace

extern "C" {

QVIO_ImageBuffer *QVIO_AutoLoadBufferA(const char *fileName, ULONG flags, ULONG *result, const TagItem *tags) {
  return AutoLoad(fileName, flags, result, tags, true);
}

QVIO_ImageBuffer *QVIO_LoadBufferFromQVIOA(ULONG object, ULONG flags, ULONG *result, const TagItem *tags) {
  qvio::ClearUnreadKind();
  Load load;
  load.flags = flags;
  load.object = object;
  ULONG rc = load.MakeRecords() ? QVIO_OK : QVIO_NOMEMORY;
  if (rc == QVIO_OK) {
    load.classFlags = ULONG(Qv_DoMethod(object, Qv_GetQVIOFlags));
    rc = load.AskOptions(false);
  }
  if (rc == QVIO_OK) rc = Identify(object, load.header);
  if (rc == QVIO_OK) rc = load.LoadPixels(nullptr);
  PutTag(tags, QVIOA_Result, rc);
  if (result) *result = rc;
  if (rc == QVIO_OK) return load.buffer;
  if (rc == QVIO_DAMAGED) return TellDamaged(load, nullptr);
  load.FreeRecords();
  if (rc != QVIO_SILENTSTOP && !(flags & QVIO_LOAD_QUIET)) QVIO_ErrorNumberRequest(rc);
  return nullptr;
}

}  // extern "C"
