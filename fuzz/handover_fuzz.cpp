// Fuzz target: the single-instance hand-over request as another process
// sends it (qv::handover::ReadRequest), read from one end of a socket pair
// whose other end wrote the input and was shut.
//
// An accepted request is exactly one valid record: its header announces the
// path length, the path passes ValidPath, and encoding the path gives the
// input back.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/windows/windows_handover.h"

namespace {

constexpr size_t kLargestInput = qv::handover::kHeaderBytes + qv::handover::kMaxPathBytes + 16;

bool SendAll(int fd, const uint8_t *data, size_t size) {
  while (size) {
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= size_t(sent);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Anything longer is refused after the record anyway; a socket buffer
  // holds this much without a reader.
  if (size > kLargestInput) return 0;

  if (size >= qv::handover::kHeaderBytes) {
    uint32_t length = 0;
    if (qv::handover::ParseHeader(data, &length) &&
        (length < 1 || length > qv::handover::kMaxPathBytes)) {
      std::abort();
    }
  }

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  bool sent = SendAll(ends[1], data, size);
  shutdown(ends[1], SHUT_WR);  // the reader sees the end instead of waiting
  std::string path;
  bool accepted = sent && qv::handover::ReadRequest(ends[0], &path);
  close(ends[0]);
  close(ends[1]);
  if (!accepted) return 0;

  if (!qv::handover::ValidPath(path)) std::abort();
  std::vector<uint8_t> record = qv::handover::EncodeRequest(path);
  if (record.size() != size || std::memcmp(record.data(), data, size) != 0) std::abort();
  return 0;
}
