// Shared reading and writing of the simpler format classes (formatio.h).
#include "qvio/formatio.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Qv/main.h"
#include "Vls/lib/convert/depth.h"

namespace qvio {

// Moves bytes between a format class and its file, in blocks for small reads and row by row for
// saves. StreamReader keeps one block, and Byte and Read drain it from at_ up to end_, calling
// Fill once it is used up. WriteRows passes each buffer row through the optional encoder to
// WriteAll, then asks StepProgress, and stops at the first failure or cancel.
StreamReader::StreamReader(QVIO_Header *header, size_t block)
    : file_(header ? header->stream : nullptr), block_(block) {
  if (file_) {
    const off_t at = ftello(file_);
    base_ = at > 0 ? uint64_t(at) : 0;
  }
}

bool StreamReader::Seek(uint64_t offset) {
  // Inside the block already read: no system call.
  if (offset >= base_ && offset <= base_ + end_) {
    // The block's end counts as inside: with base_ 1000 and end_ 500, offset 1500 sets at_ to 500,
    // and the next read refills from 1500.
    at_ = size_t(offset - base_);
    return true;
  }
  if (!file_ || offset > uint64_t(INT64_MAX) || fseeko(file_, off_t(offset), SEEK_SET) != 0) return false;
  base_ = offset;
  at_ = end_ = 0;
  return true;
}

bool StreamReader::Fill() {
  if (!file_) return false;
  // Runs only when the block is used up, so the next one begins end_ bytes further on. Seeking to
  // base_ each time keeps the data right even if ReadAt has moved the shared stream in between.
  base_ += end_;
  at_ = end_ = 0;
  if (fseeko(file_, off_t(base_), SEEK_SET) != 0) return false;
  end_ = std::fread(block_.data(), 1, block_.size(), file_);
  return end_ > 0;
}

bool StreamReader::Read(void *out, size_t n) {
  auto *dst = static_cast<UBYTE *>(out);
  while (n > 0) {
    if (at_ == end_) {
      // A large read goes straight to the caller's memory.
      if (n >= block_.size() && file_) {
        base_ += end_;
        at_ = end_ = 0;
        if (fseeko(file_, off_t(base_), SEEK_SET) != 0) return false;
        const size_t got = std::fread(dst, 1, n, file_);
        // The block stays empty here, so Position() equals base_ and counts the bytes got even
        // after a short read.
        base_ += got;
        return got == n;
      }
      if (!Fill()) return false;
    }
    const size_t take = std::min(n, end_ - at_);
    std::memcpy(dst, block_.data() + at_, take);
    at_ += take;
    dst += take;
    n -= take;
  }
  return true;
}

bool StepProgress(QVIO_Header *header, ULONG done, ULONG total) {
  const ULONG step = header->rows_per_step ? header->rows_per_step : 32;
  // With a step of 32 and 100 rows, the poll runs at 32, 64 and 96; other rows pass without one.
  return done % step != 0 || Qv__PollProgress(header->progress, done, total);
}

ULONG WriteRows(QVIO_Header *header, ULONG format, size_t rowBytes, const RowEncoder &encode) {
  QVIO_ImageBuffer *b = header->buffer;
  std::vector<UBYTE> row;
  try {
    row.assign(rowBytes, 0);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  for (ULONG y = 0; y < b->height; ++y) {
    QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, ULONG(rowBytes), format, row.data());
    const std::pair<const UBYTE *, size_t> out = encode ? encode(row.data()) : std::pair{row.data(), rowBytes};
    if (!WriteAll(header, out.first, out.second)) return QVIO_WRITEERROR;
    if (!StepProgress(header, y + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG MakeFormatSuper(ULONG capabilities, ULONG flags, CONST_STRPTR extension, ULONG savesDepths) {
  if (extension)
    return Qv_CreateObject("RootQVIO", Qv_SetQVIOCapabilities, capabilities, Qv_SetQVIOFlags, flags,
                           Qv_SetQVIOSaveDepths, savesDepths, Qv_SetQVIOExtension, extension);
  return Qv_CreateObject("RootQVIO", Qv_SetQVIOCapabilities, capabilities, Qv_SetQVIOFlags, flags,
                         Qv_SetQVIOSaveDepths, savesDepths);
}

bool ReadAt(QVIO_Header *header, uint64_t offset, void *out, size_t n) {
  if (!header->stream || offset > uint64_t(INT64_MAX) || fseeko(header->stream, off_t(offset), SEEK_SET) != 0)
    return false;
  return n == 0 || std::fread(out, 1, n, header->stream) == n;
}

}  // namespace qvio
