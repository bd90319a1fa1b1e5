// The byte reader and the run-length decoder that several format classes
// share (Targa, BMP, PPM, the clipboard's bitmaps).
//
// A ByteReader reads either the operation's stream through a block of 1024
// bytes, so that packet bytes do not each cost a stream call, or a block in
// memory. Every reader and decoder belongs to one load: two loads on two
// threads never share state.
//
// The exported C functions (QVIO_RLEDecode, QVIO__ReadBuffered,
// QVIO_ReadDataLocal) keep the library's old calling form for plug-ins; their
// state belongs to the calling thread and to the header it is used with.
#pragma once

#include <cstddef>
#include <vector>

#include "host/exec/types.h"
#include "qvio/formatio.h"
#include "qvio/qvio_buffer.h"

namespace qvio {

class ByteReader {
 public:
  static constexpr size_t kBlock = 1024;
  // The header's stream from where it stands now.
  explicit ByteReader(QVIO_Header *header) : header_(header) {}
  // A block in memory (not copied; it must outlive the reader).
  ByteReader(const UBYTE *data, size_t size) : memory_(data), memorySize_(size) {}

  // Delivers up to n bytes; the number delivered (fewer only at the end).
  size_t Read(void *destination, size_t n);
  bool Byte(UBYTE *value) { return Read(value, 1) == 1; }
  // Passes over n bytes; false when the data ends first.
  bool Skip(size_t n);
  // Bytes delivered so far.
  size_t Position() const { return position_; }

 private:
  bool Refill();

  QVIO_Header *header_ = nullptr;
  const UBYTE *memory_ = nullptr;
  size_t memorySize_ = 0;
  UBYTE block_[kBlock];
  size_t at_ = 0, valid_ = 0;  // read position and valid bytes of block_
  size_t position_ = 0;
};

// The Targa run-length packets: a header byte h, then with bit 7 set one
// pixel repeated (h & 127) + 1 times, else (h & 127) + 1 pixels as they are.
// Packets may cross the rows the caller asks for; what a packet holds beyond
// one request is carried into the next.
class RunDecoder {
 public:
  RunDecoder(ByteReader &in, size_t pixelBytes) : in_(in), pixelBytes_(pixelBytes) {}
  // Delivers count bytes (whole pixels); the number delivered, fewer when
  // the data ends early.
  size_t Decode(UBYTE *destination, size_t count);

 private:
  ByteReader &in_;
  size_t pixelBytes_;
  UBYTE carried_[128 * 4]{};
  size_t carriedPixels_ = 0;  // pixels of carried_ still to deliver
  size_t carriedAt_ = 0;      // index of the next carried pixel
  bool carriedRun_ = false;   // carried_ holds one pixel repeated
};

// Packs one row of pixels into Targa packets (runs of 2 to 128 equal pixels,
// raw packets of 1 to 128); output needs 2 x rowBytes bytes at most (one
// header byte per pixel in the worst case plus the pixels). The number of
// bytes written.
size_t TgaEncodeLine(UBYTE *output, size_t outputSize, const UBYTE *row, size_t rowBytes, size_t pixelBytes);

}  // namespace qvio

extern "C" {
// With mode 0xFFFFFFFF forgets the calling thread's decoder state for the
// header; otherwise delivers byteCount bytes of decoded pixels (pixel size =
// the buffer's depth / 8) and returns byteCount, fewer when the stream ends,
// or QVIO_NOMEMORY.
__attribute__((visibility("default"))) ULONG QVIO_RLEDecode(UBYTE *destination, ULONG mode, ULONG byteCount,
                                                             QVIO_Header *header);
// QVIO_ReadData in the decoder's form.
__attribute__((visibility("default"))) ULONG QVIO_ReadDataLocal(UBYTE *destination, ULONG size, ULONG count,
                                                                 QVIO_Header *header);
// Reads count bytes through the calling thread's block for the header;
// count 0xFFFFFFFF forgets the block. The number of bytes delivered.
__attribute__((visibility("default"))) ULONG QVIO__ReadBuffered(UBYTE *destination, ULONG count,
                                                                 QVIO_Header *header);
}
