// The shared byte reader and Targa run-length decoder (qvio/bytereader.h).
#include "qvio/bytereader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace qvio {

// Delivers bytes from a stream or from memory, unpacks Targa run-length packets and packs rows
// into them. ByteReader::Read hands out what block_ holds and calls Refill once at_ has caught up
// with valid_; RunDecoder pulls packets through Read and keeps what one request leaves over for
// the next. The exported functions drive both classes through thread-local state, which lasts
// until the thread uses another header or passes the forget value.
bool ByteReader::Refill() {
  at_ = valid_ = 0;
  if (!header_) return false;
  valid_ = QVIO_ReadData(block_, 1, kBlock, header_);
  return valid_ > 0;
}

size_t ByteReader::Read(void *destination, size_t n) {
  auto *out = static_cast<UBYTE *>(destination);
  if (memory_ || !header_) {
    // The inner min keeps the subtraction from wrapping if position_ is past the size. With
    // neither memory nor header the size is 0, so nothing is delivered.
    const size_t take = std::min(n, memorySize_ - std::min(memorySize_, position_));
    if (take) std::memcpy(out, memory_ + position_, take);
    position_ += take;
    return take;
  }
  size_t done = 0;
  while (done < n) {
    if (at_ == valid_) {
      // Large reads past the block go straight to the stream.
      if (n - done > kBlock / 2) {
        // The block is used up at this point, so the order holds: for n = 2000 with 100 bytes left
        // in the block, those 100 are copied first and the other 1900 are requested here.
        const size_t got = QVIO_ReadData(out + done, 1, ULONG(n - done), header_);
        done += got;
        break;
      }
      if (!Refill()) break;
    }
    const size_t take = std::min(n - done, valid_ - at_);
    std::memcpy(out + done, block_ + at_, take);
    at_ += take;
    done += take;
  }
  position_ += done;
  return done;
}

bool ByteReader::Skip(size_t n) {
  UBYTE scratch[256];
  while (n) {
    const size_t step = std::min(n, sizeof scratch);
    if (Read(scratch, step) != step) return false;
    n -= step;
  }
  return true;
}

size_t RunDecoder::Decode(UBYTE *destination, size_t count) {
  const size_t p = pixelBytes_;
  // carried_ and the local pixel have room for at most 4 bytes a pixel.
  if (p == 0 || p > 4) return 0;
  const size_t wanted = count / p;
  size_t done = 0;
  // Pixels carried from the packet the previous call ended inside.
  while (done < wanted && carriedPixels_) {
    std::memcpy(destination + done * p, carried_ + (carriedRun_ ? 0 : carriedAt_ * p), p);
    ++done;
    ++carriedAt_;
    --carriedPixels_;
  }
  while (done < wanted) {
    UBYTE h;
    if (!in_.Byte(&h)) break;
    const size_t packet = size_t(h & 127) + 1;
    // For example, h = 0x83 is a run of 4; with room for 3 pixels, 3 are written and 1 is carried.
    const size_t take = std::min(packet, wanted - done);
    if (h & 128) {
      UBYTE pixel[4];
      if (in_.Read(pixel, p) != p) break;
      for (size_t i = 0; i < take; ++i) std::memcpy(destination + (done + i) * p, pixel, p);
      if (take < packet) {
        std::memcpy(carried_, pixel, p);
        carriedRun_ = true;
      }
    } else {
      if (in_.Read(destination + done * p, take * p) != take * p) break;
      if (take < packet) {
        // The rest of a raw packet is read at once, so the next call starts at a packet header. If
        // the data ends here, the pixels already written still count and nothing is carried.
        if (in_.Read(carried_, (packet - take) * p) != (packet - take) * p) {
          done += take;
          break;
        }
        carriedRun_ = false;
      }
    }
    done += take;
    carriedPixels_ = packet - take;
    carriedAt_ = 0;
  }
  return done * p;
}

size_t TgaEncodeLine(UBYTE *output, size_t outputSize, const UBYTE *row, size_t rowBytes, size_t p) {
  if (p == 0 || rowBytes < p) return 0;
  const size_t w = rowBytes / p;
  auto same = [&](size_t a, size_t b) { return std::memcmp(row + a * p, row + b * p, p) == 0; };
  size_t out = 0;
  auto emit = [&](size_t start, size_t end, bool run) {
    const size_t n = end - start;
    const size_t bytes = run ? 1 + p : 1 + n * p;
    if (out + bytes > outputSize) return;
    output[out++] = UBYTE((run ? 128 : 0) + n - 1);
    std::memcpy(output + out, row + start * p, run ? p : n * p);
    out += run ? p : n * p;
  };
  // A run ends at the last equal pixel; a raw packet may end with the first
  // pixel of the run that follows it.
  size_t start = 0, next = 1;
  // The pixels A A A B C give a run of 3 (header 130), then a raw packet of 2 (header 1).
  bool run = w > 1 && same(0, 1);
  auto restart = [&] {
    start = next;
    next = start + 1;
    // At the last pixel run keeps its old value, which does no harm: a run of one and a raw packet
    // of one decode alike.
    if (next < w) run = same(start, next);
  };
  while (next < w) {
    if (same(next - 1, next) == run) {
      ++next;
      if (next - start == 128) {
        emit(start, next, run);
        restart();
      }
    } else {
      emit(start, next, run);
      restart();
    }
  }
  if (start < w) emit(start, w, run);
  return out;
}

}  // namespace qvio

namespace {

// The exported functions' state: one per thread, tied to the header it was
// made for.
struct ThreadState {
  QVIO_Header *header = nullptr;
  std::unique_ptr<qvio::ByteReader> reader;
  // Holds a reference to *reader, so it must be destroyed first; being declared last ensures that
  // at thread end.
  std::unique_ptr<qvio::RunDecoder> decoder;
};
thread_local ThreadState tState;

qvio::ByteReader &ReaderFor(QVIO_Header *header) {
  // Headers are compared by address only, so state must be forgotten before a new header can take
  // an old one's address.
  if (tState.header != header || !tState.reader) {
    tState.decoder.reset();
    tState.reader = std::make_unique<qvio::ByteReader>(header);
    tState.header = header;
  }
  return *tState.reader;
}

void Forget() {
  tState.decoder.reset();
  tState.reader.reset();
  tState.header = nullptr;
}

}  // namespace

extern "C" {

ULONG QVIO_RLEDecode(UBYTE *destination, ULONG mode, ULONG byteCount, QVIO_Header *header) {
  if (mode == 0xFFFFFFFF) {
    Forget();
    return 0;
  }
  if (!destination || !header || !header->buffer) return 0;
  // A depth below 8 gives 0, for which Decode delivers nothing. The size is fixed when the decoder
  // is made.
  const size_t pixelBytes = header->buffer->depth / 8;
  qvio::ByteReader &reader = ReaderFor(header);
  if (!tState.decoder) tState.decoder = std::make_unique<qvio::RunDecoder>(reader, pixelBytes);
  return ULONG(tState.decoder->Decode(destination, byteCount));
}

ULONG QVIO_ReadDataLocal(UBYTE *destination, ULONG size, ULONG count, QVIO_Header *header) {
  return QVIO_ReadData(destination, size, count, header);
}

ULONG QVIO__ReadBuffered(UBYTE *destination, ULONG count, QVIO_Header *header) {
  if (count == 0xFFFFFFFF) {
    Forget();
    return 0;
  }
  if (!destination || !header) return 0;
  return ULONG(ReaderFor(header).Read(destination, count));
}

}  // extern "C"
