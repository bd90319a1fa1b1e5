// A bounded reader of IFF chunks, for every IFF form the program reads:
// ILBM pictures (the toolkit's pictures and the I/O library's class), DEEP
// and the 4-byte-aligned FOR4 variant of Maya images.
//
// A chunk is a 4-byte id, a big-endian u32 data size and the data, padded
// to a multiple of the form's alignment (2 in EA IFF 85, 4 in FOR4). A
// reader walks the chunks of one byte range [begin, end) of a source - the
// whole form, or the inside of a group chunk - and never reads outside it:
// a chunk that claims more than the range holds keeps only what is there
// (`available`) and is the last one.
//
// Plain code without the object system, so the toolkit and the I/O library
// share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qv::iff {

// Where the bytes come from.
class Source {
 public:
  virtual ~Source() = default;
  // Up to n bytes at offset into out; answers how many were read.
  virtual size_t ReadAt(uint64_t offset, void *out, size_t n) = 0;
};

// A block of memory.
class MemorySource final : public Source {
 public:
  MemorySource(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  size_t ReadAt(uint64_t offset, void *out, size_t n) override;

 private:
  const uint8_t *data_;
  size_t size_;
};

// An open stdio stream (positioned by every read).
class FileSource final : public Source {
 public:
  explicit FileSource(std::FILE *file) : file_(file) {}
  size_t ReadAt(uint64_t offset, void *out, size_t n) override;

 private:
  std::FILE *file_;
};

struct Chunk {
  char id[5] = {};         // the four id bytes, zero-terminated
  uint32_t size = 0;       // the size the chunk declares
  uint64_t data = 0;       // offset of its data in the source
  uint64_t available = 0;  // bytes of the data inside the range: min(size, what is left)

  bool Is(const char *four) const;
};

class ChunkReader {
 public:
  ChunkReader(Source &source, uint64_t begin, uint64_t end, unsigned alignment)
      : source_(source), at_(begin), end_(end), alignment_(alignment ? alignment : 1) {}

  // The next chunk header; false when no whole header is left (or a short
  // read ends the source early).
  bool Next(Chunk *chunk);
  // Up to n bytes of the chunk's data from `offset` inside it, never past
  // `available`; answers how many were read.
  size_t Read(const Chunk &chunk, uint64_t offset, void *out, size_t n);
  // A reader over a group chunk's contents behind its `skip` type bytes
  // ("FOR4" size "TBMP" ...), with the same alignment.
  ChunkReader Group(const Chunk &chunk, uint64_t skip) const;

  Source &source() const { return source_; }

 private:
  Source &source_;
  uint64_t at_, end_;
  unsigned alignment_;
};

// The big-endian fields of IFF data.
inline uint16_t Get16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t Get32(const uint8_t *p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
inline void Put16(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void Put32(uint8_t *p, uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}

}  // namespace qv::iff
