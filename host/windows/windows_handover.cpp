// Single-instance hand-over: a second start of the program asks the running
// one to open a file through a per-user Unix socket.
//
// The request is outside input from another process: the peer must be our
// own user (SO_PEERCRED), and the payload is one bounded record, read field
// by field:
//   4 bytes  "QVHO"
//   u32 LE   0x13003C (open this path)
//   u32 LE   path length, 1 to 4095
//   bytes    the path: absolute, without NUL bytes
// Nothing may follow. The answer is one byte: 'Y' accepted, 'N' refused.
// Each accepted path reaches the OpenPath hook as a copy of its own, and the
// frame is brought to the front.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/windows/windows_handover.h"
#include "host/windows/windows_private.h"

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'H', 'O'};
constexpr uint32_t kOpenPathTag = 0x13003C;
constexpr int kIoTimeoutMs = 2000;

uint32_t ReadLE32(const uint8_t *bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WriteLE32(uint8_t *bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

// Reads exactly `size` bytes within the time-out; false on time-out, end or error.
bool ReadFully(int fd, uint8_t *buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, kIoTimeoutMs) <= 0) return false;
    ssize_t got = recv(fd, buffer + done, size - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

bool WriteFully(int fd, const uint8_t *buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t sent = send(fd, buffer + done, size - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    done += size_t(sent);
  }
  return true;
}

bool FillAddress(const std::string &path, sockaddr_un &address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Brings the frame to the front on its own thread.
void RaiseFrame() {
  Screen *screen = Qv_GetDefaultScreen();
  if (!screen || !screen->Host) return;
  qv::win::HostScreen *host = screen->Host;
  host->Post([host](bool run) {
    if (run) host->Conn()->raise(host->Surface());
  });
}

class Server {
 public:
  bool Start(const std::string &socketPath) {
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) return false;
    // A socket left by an instance that ended is replaced; one that
    // answers belongs to a running instance.
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    bool running = connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(probe);
    if (running) return false;
    unlink(socketPath.c_str());
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        chmod(socketPath.c_str(), 0600) != 0 || listen(listener_, 8) != 0) {
      close(listener_);
      listener_ = -1;
      return false;
    }
    stop_ = eventfd(0, EFD_CLOEXEC);
    path_ = socketPath;
    thread_ = std::thread([this] { Serve(); });
    return true;
  }

  void Stop() {
    if (listener_ < 0) return;
    uint64_t one = 1;
    ssize_t written = write(stop_, &one, sizeof one);
    (void)written;
    thread_.join();
    close(listener_);
    close(stop_);
    unlink(path_.c_str());
    listener_ = stop_ = -1;
  }

 private:
  void Serve() {
    for (;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string path;
      bool accepted = qv::handover::PeerIsOurUser(client) && qv::handover::ReadRequest(client, &path);
      // Handed over before the answer: 'Y' means the application has it.
      if (accepted) {
        qv::handover::Deliver(path);
        RaiseFrame();
      }
      uint8_t answer = accepted ? 'Y' : 'N';
      WriteFully(client, &answer, 1);
      close(client);
    }
  }

  int listener_ = -1;
  int stop_ = -1;
  std::string path_;
  std::thread thread_;
};

std::mutex gServerLock;
Server gServer;
bool gServing = false;

}  // namespace

namespace qv::handover {

bool PeerIsOurUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
  return peer.uid == geteuid();
}

bool ValidPath(const std::string &path) {
  return !path.empty() && path.size() <= kMaxPathBytes && path[0] == '/' &&
         path.find('\0') == std::string::npos;
}

bool ParseHeader(const uint8_t header[kHeaderBytes], uint32_t *length) {
  if (std::memcmp(header, kMagic, 4) != 0 || ReadLE32(header + 4) != kOpenPathTag) return false;
  *length = ReadLE32(header + 8);
  return *length >= 1 && *length <= kMaxPathBytes;
}

bool ReadRequest(int fd, std::string *path) {
  uint8_t header[kHeaderBytes];
  uint32_t length;
  if (!ReadFully(fd, header, sizeof header) || !ParseHeader(header, &length)) return false;
  std::string text(length, '\0');
  if (!ReadFully(fd, reinterpret_cast<uint8_t *>(text.data()), length)) return false;
  // The record ends here: a peer that sends more is not speaking this protocol.
  uint8_t extra;
  if (recv(fd, &extra, 1, MSG_DONTWAIT) > 0) return false;
  if (!ValidPath(text)) return false;
  *path = std::move(text);
  return true;
}

std::vector<uint8_t> EncodeRequest(const std::string &path) {
  std::vector<uint8_t> record(kHeaderBytes + path.size());
  std::memcpy(record.data(), kMagic, 4);
  WriteLE32(record.data() + 4, kOpenPathTag);
  WriteLE32(record.data() + 8, uint32_t(path.size()));
  std::memcpy(record.data() + kHeaderBytes, path.data(), path.size());
  return record;
}

void Deliver(const std::string &path) {
  QvWindowHooks hooks = qv::win::Hooks();
  if (!hooks.OpenPath) return;
  if (char *copy = strdup(path.c_str())) hooks.OpenPath(copy);
}

}  // namespace qv::handover

std::string Qv_HandOverSocketPath() {
  // Only a private runtime folder of ours: anything else could let another
  // user place or read the socket.
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  struct stat info;
  if (stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH))) {
    return {};
  }
  return std::string(runtime) + "/vellichrome.socket";
}

BOOL Qv_HandOverPathTo(const char *socketPath, const char *path) {
  if (!socketPath || !path) return FALSE;
  std::string absolute = path;
  if (absolute.empty()) return FALSE;
  if (absolute[0] != '/') {
    char *resolved = realpath(path, nullptr);
    if (!resolved) return FALSE;
    absolute = resolved;
    std::free(resolved);
  }
  if (!qv::handover::ValidPath(absolute)) return FALSE;
  sockaddr_un address;
  if (!FillAddress(socketPath, address)) return FALSE;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  bool accepted = false;
  if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
    std::vector<uint8_t> record = qv::handover::EncodeRequest(absolute);
    uint8_t answer = 0;
    accepted = WriteFully(fd, record.data(), record.size()) && ReadFully(fd, &answer, 1) && answer == 'Y';
  }
  close(fd);
  return accepted ? TRUE : FALSE;
}

BOOL Qv_HandOverPath(const char *path) {
  std::string socketPath = Qv_HandOverSocketPath();
  return socketPath.empty() ? FALSE : Qv_HandOverPathTo(socketPath.c_str(), path);
}

BOOL Qv_StartHandOverServer(const char *socketPath) {
  std::lock_guard lock(gServerLock);
  if (gServing) return TRUE;
  std::string path = socketPath ? socketPath : Qv_HandOverSocketPath();
  gServing = !path.empty() && gServer.Start(path);
  return gServing ? TRUE : FALSE;
}

void Qv_StopHandOverServer() {
  std::lock_guard lock(gServerLock);
  if (!gServing) return;
  gServer.Stop();
  gServing = false;
}
