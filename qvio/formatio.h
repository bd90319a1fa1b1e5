// What the simpler format classes share: a buffered reader over the
// operation's stream that counts what it could not read, checked writes,
// the progress step, big-endian fields and the making of a class's RootQVIO
// part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "Qv/IFFChunks.h"
#include "host/exec/types.h"
#include "qvio/qvio.h"

namespace qvio {

using qv::iff::Get16;
using qv::iff::Get32;
using qv::iff::Put16;
using qv::iff::Put32;

inline uint16_t GetLE16(const UBYTE *p) { return uint16_t(p[0] | p[1] << 8); }

// Reads the header's stream through a block of its own (many formats read a
// byte or two at a time). Reading starts where the stream stands or at a
// given offset; a short read leaves the bytes it got and answers false.
class StreamReader {
 public:
  explicit StreamReader(QVIO_Header *header, size_t block = 64 * 1024);
  // Moves to a file offset; false when the stream cannot seek there.
  bool Seek(uint64_t offset);
  // Exactly n bytes, or false.
  bool Read(void *out, size_t n);
  // The next byte, or -1 at the end of the data.
  int Byte() {
    if (at_ == end_ && !Fill()) return -1;
    return block_[at_++];
  }
  // The file offset of the next byte.
  uint64_t Position() const { return base_ + at_; }

 private:
  bool Fill();
  std::FILE *file_;
  std::vector<UBYTE> block_;
  size_t at_ = 0, end_ = 0;
  uint64_t base_ = 0;  // file offset of block_[0]
};

// Writes n bytes through the header's stream; false when not all were
// written.
inline bool WriteAll(QVIO_Header *header, const void *data, size_t n) {
  return n == 0 || QVIO_WriteData(data, 1, ULONG(n), header) == n;
}

// The progress step after `done` of `total` rows: every rows_per_step rows
// the display is asked; false when the user cancelled.
bool StepProgress(QVIO_Header *header, ULONG done, ULONG total);

// Writes the buffer's rows from the top, each fetched with
// QVIO_GetBufferData in `format` into a zeroed row of rowBytes (so padding
// stays 0); `encode`, when given, turns a fetched row into the bytes to
// write. The progress step follows every row. QVIO_OK, QVIO_NOMEMORY,
// QVIO_WRITEERROR or QVIO_CANCELLED.
using RowEncoder = std::function<std::pair<const UBYTE *, size_t>(const UBYTE *row)>;
ULONG WriteRows(QVIO_Header *header, ULONG format, size_t rowBytes, const RowEncoder &encode = {});

// The RootQVIO part of a format class: capabilities, class flags, the
// file name extension (none for sources without files) and the buffer
// depths it saves (QVIO_SAVES_*; 0: every depth).
ULONG MakeFormatSuper(ULONG capabilities, ULONG flags, CONST_STRPTR extension, ULONG savesDepths = 0);
// The same for a plain file format.
inline ULONG MakeFormatPart(ULONG capabilities, CONST_STRPTR extension, ULONG savesDepths = 0) {
  return MakeFormatSuper(capabilities, QVIO_FLAG_FILEFORMAT, extension, savesDepths);
}

// Exactly n bytes at a file offset through the header's stream.
bool ReadAt(QVIO_Header *header, uint64_t offset, void *out, size_t n);

}  // namespace qvio
