// The pieces of the single-instance hand-over, for its own tests. The
// program uses the calls in host/windows/windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::handover {

inline constexpr size_t kHeaderBytes = 12;
inline constexpr size_t kMaxPathBytes = 4095;
// The whole of one request must arrive within this time.
inline constexpr int kRequestTimeoutMs = 1000;
// How long a sender waits for the whole exchange; longer than a request may
// take, so that a valid request is answered within it.
inline constexpr int kAnswerWaitMs = 3000;

// Takes the bytes of one request as they arrive.
class RequestReader {
 public:
  enum State { kNeedMore, kComplete, kRefused };
  // Takes received bytes; bytes past the record refuse it.
  State Take(const uint8_t *bytes, size_t size);
  State Current() const { return state_; }
  const std::string &Path() const { return path_; }

 private:
  uint8_t header_[kHeaderBytes] = {};
  size_t headerHave_ = 0;
  uint32_t length_ = 0;
  std::string path_;
  State state_ = kNeedMore;
};

// TRUE when the process at the other end of the socket runs as our user.
bool PeerIsOurUser(int fd);
// An absolute path of 1 to 4095 bytes without NUL bytes.
bool ValidPath(const std::string &path);
// Checks the 12-byte header and gives the path length.
bool ParseHeader(const uint8_t header[kHeaderBytes], uint32_t *length);
// Reads and checks one request from a connected socket, all of it within
// kRequestTimeoutMs.
bool ReadRequest(int fd, std::string *path);
// The request record for a path.
std::vector<uint8_t> EncodeRequest(const std::string &path);
// Hands a copy of the path to the OpenPath hook.
void Deliver(const std::string &path);

}  // namespace qv::handover
