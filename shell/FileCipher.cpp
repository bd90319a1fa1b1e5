#include "shell/FileCipher.h"

#include <nettle/twofish.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "host/dos/dos.h"

namespace {

constexpr size_t kClearTail = 512;

// The key: four 32-bit words, each the next output of a xorshift generator
// seeded with a fixed constant, times a fixed multiplier, laid out little
// endian. Fixed, so anything the program scrambled it can unscramble.
constexpr uint32_t kKeySeed = 0x7E11C4A5u;
constexpr uint32_t kKeyMultiplier = 0x9E3779B1u;

void BuildKey(uint8_t key[16]) {
  uint32_t state = kKeySeed;
  for (int word = 0; word < 4; ++word) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const uint32_t value = state * kKeyMultiplier;
    for (int byte = 0; byte < 4; ++byte) key[word * 4 + byte] = static_cast<uint8_t>(value >> (8 * byte));
  }
}

enum class Direction { kEncipher, kDecipher };

ULONG Transform(const char *path, Direction direction) {
  if (!path || !*path) return 0;
  std::vector<unsigned char> bytes;
  if (!Qv_ReadRegularFile(path, std::numeric_limits<size_t>::max() / 2, &bytes)) return 0;
  const size_t part = Qv_CipherPartLength(bytes.size());
  if (part == 0) return 1;  // too short: nothing to do, and nothing rewritten

  uint8_t key[16];
  BuildKey(key);
  twofish_ctx cipher;
  twofish128_set_key(&cipher, key);
  // Each 16-byte block on its own: electronic-codebook mode.
  if (direction == Direction::kEncipher) twofish_encrypt(&cipher, part, bytes.data(), bytes.data());
  else twofish_decrypt(&cipher, part, bytes.data(), bytes.data());
  return Qv_ReplaceFileContents(path, bytes.data(), bytes.size());
}

}  // namespace

size_t Qv_CipherPartLength(size_t length) {
  if (length < kClearTail) return 0;
  return (length - kClearTail) / TWOFISH_BLOCK_SIZE * TWOFISH_BLOCK_SIZE;
}

ULONG Qv_EncryptFile(const char *path) { return Transform(path, Direction::kEncipher); }

ULONG Qv_DecryptFile(const char *path) { return Transform(path, Direction::kDecipher); }

ULONG Qv_ExportDecryptFile(const char *path) { return Qv_DecryptFile(path); }
