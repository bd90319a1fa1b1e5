// The bounded IFF chunk reader (see IFFChunks.h).
#include "Qv/IFFChunks.h"

#include <algorithm>
#include <cstring>

namespace qv::iff {

// Walks the chunks of one byte range on top of a byte source. Next reads the 8-byte header at the
// current position and moves on past the data, Read fetches bytes of a chunk already found without
// moving the walk, and Group opens a separate walk inside a chunk over the same source.
size_t MemorySource::ReadAt(uint64_t offset, void *out, size_t n) {
  if (offset >= size_) return 0;
  const size_t count = std::min<uint64_t>(n, size_ - offset);
  std::memcpy(out, data_ + offset, count);
  return count;
}

size_t FileSource::ReadAt(uint64_t offset, void *out, size_t n) {
  if (!file_ || offset > uint64_t(INT64_MAX) || fseeko(file_, off_t(offset), SEEK_SET) != 0) return 0;
  return std::fread(out, 1, n, file_);
}

bool Chunk::Is(const char *four) const { return std::memcmp(id, four, 4) == 0; }

bool ChunkReader::Next(Chunk *chunk) {
  // Testing at_ first keeps the unsigned end_ - at_ from wrapping.
  if (at_ >= end_ || end_ - at_ < 8) return false;
  uint8_t head[8];
  if (source_.ReadAt(at_, head, 8) != 8) return false;
  std::memcpy(chunk->id, head, 4);
  chunk->id[4] = 0;
  chunk->size = Get32(head + 4);
  chunk->data = at_ + 8;
  chunk->available = std::min<uint64_t>(chunk->size, end_ - chunk->data);
  // The next chunk starts behind the padded data; a chunk that claims more
  // than the range holds ends the walk.
  const uint64_t padded = (uint64_t{chunk->size} + alignment_ - 1) / alignment_ * alignment_;
  // With alignment 2, a size of 5 moves on by 6; the min covers a missing last pad byte.
  at_ = chunk->size > chunk->available ? end_ : std::min(end_, chunk->data + padded);
  return true;
}

size_t ChunkReader::Read(const Chunk &chunk, uint64_t offset, void *out, size_t n) {
  if (offset >= chunk.available) return 0;
  const size_t count = std::min<uint64_t>(n, chunk.available - offset);
  return source_.ReadAt(chunk.data + offset, out, count);
}

ChunkReader ChunkReader::Group(const Chunk &chunk, uint64_t skip) const {
  const uint64_t begin = chunk.data + std::min(skip, chunk.available);
  return ChunkReader(source_, begin, chunk.data + chunk.available, alignment_);
}

}  // namespace qv::iff
