// The GIF LZW coder (qvio/gif_lzw.h).
#include "qvio/gif_lzw.h"

namespace qvio::gif {

// Turns GIF codes into pixel strings and pixels into length-prefixed blocks of codes. The decoder
// needs Start before its first Code call, and each call leaves a string in string_ from *start to
// the end of the array. The encoder emits a clear code on construction, takes pixels through Put
// and needs Finish to write out the last string and bits. Both sides build the same table, so
// their code widths must change at the same code.
bool LzwDecoder::Start(int minCodeSize) {
  if (minCodeSize < 2 || minCodeSize > 8) return false;
  min_ = minCodeSize;
  clear_ = 1 << min_;
  next_ = clear_ + 2;
  width_ = min_ + 1;
  previous_ = -1;
  bits_ = 0;
  count_ = 0;
  ended_ = false;
  for (int i = 0; i < clear_; ++i) suffix_[i] = UBYTE(i);
  return true;
}

LzwDecoder::Status LzwDecoder::Code(int code, int *start) {
  if (code == clear_) {
    next_ = clear_ + 2;
    width_ = min_ + 1;
    previous_ = -1;
    return Status::More;
  }
  if (code == clear_ + 1) {
    ended_ = true;
    return Status::End;
  }
  // A code may be at most the entry about to be made, and the first one after a clear must be a
  // plain pixel, since no string precedes it.
  if (code > next_ || (code == next_ && previous_ < 0) || (previous_ < 0 && code > clear_)) return Status::Bad;
  int pos = kStringSize;
  int c = code;
  // With a minimum size of 2, pixels 1 1 1 arrive as codes 4, 1, 6: code 6 equals next_, so the
  // string is 1 followed by first_, also 1.
  if (code == next_) {  // the string before, and its own first pixel again
    string_[--pos] = first_;
    c = previous_;
  }
  // Following prefixes yields the last pixel first, so the string is filled backwards. Each prefix
  // is smaller than its own code, which ends the walk.
  while (c >= clear_) {
    string_[--pos] = suffix_[c];
    c = prefix_[c];
  }
  string_[--pos] = UBYTE(c);
  first_ = UBYTE(c);
  if (previous_ >= 0 && next_ < kMaxCodes) {
    prefix_[next_] = uint16_t(previous_);
    suffix_[next_] = first_;
    ++next_;
    if (next_ == (1 << width_) && width_ < kMaxCodeBits) ++width_;
  }
  previous_ = code;
  *start = pos;
  return Status::More;
}

LzwEncoder::LzwEncoder(int minCodeSize)
    : init_bits_(minCodeSize + 1),
      bits_width_(minCodeSize + 1),
      max_code_((1 << (minCodeSize + 1)) - 1),
      clear_code_(1 << minCodeSize),
      end_code_((1 << minCodeSize) + 1),
      free_code_((1 << minCodeSize) + 2),
      hash_(kHashSize, -1),
      codes_(kHashSize, 0) {
  Output(clear_code_);
}

void LzwEncoder::ClearTable() {
  std::fill(hash_.begin(), hash_.end(), -1);
  free_code_ = clear_code_ + 2;
  // Set before Output, which still writes the clear code at the old width and only then returns to
  // the first width.
  clear_pending_ = true;
  Output(clear_code_);
}

void LzwEncoder::Put(UBYTE pixel) {
  if (current_ < 0) {
    current_ = pixel;
    return;
  }
  // Pixel above, prefix code below: keys are unique and not negative, so -1 can mark a free slot.
  const int32_t key = (int32_t(pixel) << kMaxCodeBits) + current_;
  int i = (int(pixel) << 4) ^ current_;  // the primary probe
  if (hash_[size_t(i)] == key) {
    current_ = codes_[size_t(i)];
    return;
  }
  if (hash_[size_t(i)] >= 0) {
    const int step = i == 0 ? 1 : kHashSize - i;  // the secondary probe
    do {
      i -= step;
      if (i < 0) i += kHashSize;
      if (hash_[size_t(i)] == key) {
        current_ = codes_[size_t(i)];
        return;
      }
    } while (hash_[size_t(i)] >= 0);
  }
  Output(current_);
  current_ = pixel;
  if (free_code_ < kMaxCodes) {
    // The probe ended on a free slot, so i is where the new string belongs.
    codes_[size_t(i)] = uint16_t(free_code_++);
    hash_[size_t(i)] = key;
  } else {
    ClearTable();
  }
}

void LzwEncoder::Finish() {
  if (current_ >= 0) Output(current_);
  Output(end_code_);
  while (accumulated_ > 0) {
    packet_[packet_length_++] = UBYTE(accumulator_ & 0xFF);
    accumulator_ >>= 8;
    accumulated_ = accumulated_ > 8 ? accumulated_ - 8 : 0;
    if (packet_length_ >= 254) FlushPacket();
  }
  FlushPacket();
}

void LzwEncoder::Output(int code) {
  // Fewer than 8 bits wait here, and new codes go above them: 4 then 1 at 3 bits gives 4 + 8 = 12.
  accumulator_ |= uint32_t(code) << accumulated_;
  accumulated_ += bits_width_;
  while (accumulated_ >= 8) {
    packet_[packet_length_++] = UBYTE(accumulator_ & 0xFF);
    accumulator_ >>= 8;
    accumulated_ -= 8;
    if (packet_length_ >= 254) FlushPacket();
  }
  // The width grows once the next free code no longer fits; a clear code
  // starts again at the first width.
  if (clear_pending_) {
    clear_pending_ = false;
    bits_width_ = init_bits_;
    max_code_ = (1 << bits_width_) - 1;
  } else if (free_code_ > max_code_) {
    ++bits_width_;
    max_code_ = bits_width_ >= kMaxCodeBits ? kMaxCodes : (1 << bits_width_) - 1;
  }
}

void LzwEncoder::FlushPacket() {
  // An empty packet would write a length of 0, which in GIF ends the image data.
  if (packet_length_ == 0) return;
  blocks_.push_back(UBYTE(packet_length_));
  blocks_.insert(blocks_.end(), packet_, packet_ + packet_length_);
  packet_length_ = 0;
}

}  // namespace qvio::gif
