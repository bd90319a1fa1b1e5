// The LZW coder of GIF image data: variable-width codes of 3 to 12 bits,
// least significant bit first, carried in sub-blocks of up to 255 bytes.
// Each coder belongs to one load or save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/exec/types.h"

namespace qvio::gif {

constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;

class LzwDecoder {
 public:
  enum class Status { More, End, Bad };
  // False when the minimum code size is outside 2..8.
  bool Start(int minCodeSize);
  // Decodes the codes of one sub-block's bytes, handing each pixel to
  // emit(index). End at the end code; Bad at a code that cannot be (above
  // the next free code, or the next free code with nothing before it).
  template <class Emit>
  Status Feed(const UBYTE *data, size_t n, Emit &&emit);

 private:
  // One code: its pixels are string_[*start .. kStringSize).
  Status Code(int code, int *start);
  static constexpr int kStringSize = kMaxCodes + 1;
  int min_ = 0, width_ = 0, clear_ = 0, next_ = 0, previous_ = -1;
  UBYTE first_ = 0;
  uint32_t bits_ = 0;
  int count_ = 0;
  bool ended_ = false;
  uint16_t prefix_[kMaxCodes] = {};
  UBYTE suffix_[kMaxCodes] = {};
  UBYTE string_[kStringSize] = {};
};

class LzwEncoder {
 public:
  // Packs codes for that minimum code size (2..8) and sends the clear code.
  explicit LzwEncoder(int minCodeSize);
  void Put(UBYTE pixel);
  // The pending code, the end code and the last bits.
  void Finish();
  // Complete sub-blocks (count byte and data) made so far; the caller
  // writes and clears them.
  std::vector<UBYTE> &Blocks() { return blocks_; }

 private:
  static constexpr int kHashSize = 5003;  // a prime about 25% above 4096
  void Output(int code);
  void ClearTable();
  void FlushPacket();
  int init_bits_, bits_width_, max_code_, clear_code_, end_code_, free_code_;
  bool clear_pending_ = false;
  int current_ = -1;  // the string being extended, -1 before the first pixel
  uint32_t accumulator_ = 0;
  int accumulated_ = 0;
  UBYTE packet_[255] = {};
  int packet_length_ = 0;
  std::vector<int32_t> hash_;
  std::vector<uint16_t> codes_;
  std::vector<UBYTE> blocks_;
};

template <class Emit>
LzwDecoder::Status LzwDecoder::Feed(const UBYTE *data, size_t n, Emit &&emit) {
  if (ended_) return Status::End;
  for (size_t i = 0; i < n; ++i) {
    bits_ |= uint32_t(data[i]) << count_;
    count_ += 8;
    while (count_ >= width_) {
      const int code = int(bits_ & ((1u << width_) - 1));
      bits_ >>= width_;
      count_ -= width_;
      int start = kStringSize;
      const Status s = Code(code, &start);
      if (s != Status::More) return s;
      for (int p = start; p < kStringSize; ++p) emit(string_[p]);
    }
  }
  return Status::More;
}

}  // namespace qvio::gif
