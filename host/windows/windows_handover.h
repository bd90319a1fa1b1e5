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

// TRUE when the process at the other end of the socket runs as our user.
bool PeerIsOurUser(int fd);
// An absolute path of 1 to 4095 bytes without NUL bytes.
bool ValidPath(const std::string &path);
// Checks the 12-byte header and gives the path length.
bool ParseHeader(const uint8_t header[kHeaderBytes], uint32_t *length);
// Reads and checks one request from a connected socket.
bool ReadRequest(int fd, std::string *path);
// The request record for a path.
std::vector<uint8_t> EncodeRequest(const std::string &path);
// Hands a copy of the path to the OpenPath hook.
void Deliver(const std::string &path);

}  // namespace qv::handover
