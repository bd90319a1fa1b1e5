// Fuzz target: convolution matrix files (ParseMtrx).
//
// The bytes are a heap block of exactly their size, so that a read past
// the file shows under AddressSanitizer. An accepted matrix is square, 1
// to 5 a side, with a divisor of at least 1, and its written text reads
// back as the same matrix.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "modes/mtrx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace qv::modes;
  if (size > kMtrxMaxBytes) return 0;  // the file reader refuses these
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);
  ConvolveMatrix m;
  if (!ParseMtrx(bytes.get(), size, &m)) return 0;
  if (m.size < 1 || m.size > kMtrxMaxFileSize || m.divisor < 1) std::abort();
  const std::string text = FormatMtrx(m);
  ConvolveMatrix again;
  if (!ParseMtrx(reinterpret_cast<const unsigned char *>(text.data()), text.size(), &again) ||
      !(again == m))
    std::abort();
  return 0;
}
