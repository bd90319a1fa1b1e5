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
//
// One server thread serves every connection at once, without blocking on
// any: a request must arrive whole within kRequestTimeoutMs of its
// connection, and what a connection may cost is bounded (one record of at
// most 4107 bytes, its deadline), not how many connect at once. What a new
// connection has already sent is read as it is taken, so a burst of senders
// is served in full; only when kMaxPending connections are open at once do
// the next ones wait in the socket's queue until a place is free. So a slow
// or silent client never holds the socket, and a valid request is answered
// as soon as its bytes are in. A sender refused anyway (its request came
// too late) tries again within its wait before it gives up.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <chrono>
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
// Connections open at once: a bound on the descriptors the server holds,
// far above any burst of starts; more wait in the listen queue.
constexpr size_t kMaxPending = 512;
// After the process ran out of descriptors, the next try to take a connection.
constexpr int kAcceptRetryMs = 50;

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

uint32_t ReadLE32(const uint8_t *bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WriteLE32(uint8_t *bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

// Waits until fd is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd ready{fd, events, 0};
    int result = poll(&ready, 1, MillisecondsUntil(deadline));
    if (result < 0 && errno == EINTR) continue;
    return result > 0;
  }
}

// Reads exactly `size` bytes before the deadline; false on time-out, end or error.
bool ReadFully(int fd, uint8_t *buffer, size_t size, Clock::time_point deadline) {
  size_t done = 0;
  while (done < size) {
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    ssize_t got = recv(fd, buffer + done, size - done, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

bool WriteFully(int fd, const uint8_t *buffer, size_t size, Clock::time_point deadline) {
  size_t done = 0;
  while (done < size) {
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    ssize_t sent = send(fd, buffer + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return false;
    done += size_t(sent);
  }
  return true;
}

// Takes what has arrived on a non-blocking socket; the reader's state after.
qv::handover::RequestReader::State TakeAvailable(int fd, qv::handover::RequestReader &reader) {
  using Reader = qv::handover::RequestReader;
  uint8_t buffer[4096];
  for (;;) {
    ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return reader.Current();
    if (got <= 0) return Reader::kRefused;  // ended or failed before the record was whole
    if (reader.Take(buffer, size_t(got)) != Reader::kNeedMore) break;
  }
  if (reader.Current() != Reader::kComplete) return reader.Current();
  // The record ends here: a peer that sends more is not speaking this protocol.
  uint8_t extra;
  if (recv(fd, &extra, 1, MSG_DONTWAIT) > 0) return Reader::kRefused;
  return Reader::kComplete;
}

bool FillAddress(const std::string &path, sockaddr_un &address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Brings the frame to the front on its own thread, and the program's own
// top-level windows (message boxes, requesters) back above it: a box that
// a handed-over file made must not end up under the frame.
void RaiseFrame() {
  Screen *screen = Qv_GetDefaultScreen();
  if (!screen || !screen->Host) return;
  qv::win::HostScreen *host = screen->Host;
  host->Post([host](bool run) {
    if (!run) return;
    host->Conn()->raise(host->Surface());
    qv::win::RaiseTopLevels(host->Conn());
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
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return false;
    if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        chmod(socketPath.c_str(), 0600) != 0 || listen(listener_, SOMAXCONN) != 0) {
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
  struct Pending {
    int fd;
    Clock::time_point deadline;
    qv::handover::RequestReader reader;
  };

  // Answers and closes a connection; an accepted path is handed over first,
  // so 'Y' means the application has it.
  static void Finish(const Pending &client, bool accepted) {
    if (accepted) {
      qv::handover::Deliver(client.reader.Path());
      RaiseFrame();
    }
    uint8_t answer = accepted ? 'Y' : 'N';
    ssize_t sent = send(client.fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;
    close(client.fd);
  }

  // Takes the waiting connections while there is room, and serves at once
  // each whose request is already whole.
  void AcceptAll() {
    using Reader = qv::handover::RequestReader;
    while (pending_.size() < kMaxPending) {
      int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Out of descriptors: the rest stay queued and are taken a little later.
        if (errno != EAGAIN) acceptAgainAt_ = Clock::now() + std::chrono::milliseconds(kAcceptRetryMs);
        return;
      }
      Pending client{fd, Clock::now() + std::chrono::milliseconds(qv::handover::kRequestTimeoutMs), {}};
      if (!qv::handover::PeerIsOurUser(fd)) {
        Finish(client, false);
        continue;
      }
      const Reader::State state = TakeAvailable(fd, client.reader);
      if (state == Reader::kNeedMore) {
        pending_.push_back(std::move(client));
      } else {
        Finish(client, state == Reader::kComplete);
      }
    }
  }

  // Serves what has arrived and drops what is overdue.
  void ServePending(const pollfd *ready) {
    using Reader = qv::handover::RequestReader;
    const Clock::time_point now = Clock::now();
    std::vector<Pending> waiting;
    for (size_t i = 0; i < pending_.size(); ++i) {
      Pending &client = pending_[i];
      Reader::State state = ready[i].revents ? TakeAvailable(client.fd, client.reader) : Reader::kNeedMore;
      if (state == Reader::kNeedMore && now < client.deadline) {
        waiting.push_back(std::move(client));
      } else {
        Finish(client, state == Reader::kComplete);
      }
    }
    pending_ = std::move(waiting);
  }

  // Whether the listener is watched now: not while the connections fill
  // their bound, nor just after descriptors ran out.
  bool Listening(Clock::time_point now) const { return pending_.size() < kMaxPending && now >= acceptAgainAt_; }

  void Serve() {
    std::vector<pollfd> fds;
    for (;;) {
      const Clock::time_point now = Clock::now();
      const bool listening = Listening(now);
      fds.clear();
      for (const Pending &client : pending_) fds.push_back({client.fd, POLLIN, 0});
      fds.push_back({listening ? listener_ : -1, POLLIN, 0});
      fds.push_back({stop_, POLLIN, 0});
      int timeout = -1;
      for (const Pending &client : pending_) {
        int left = MillisecondsUntil(client.deadline);
        timeout = timeout < 0 ? left : std::min(timeout, left);
      }
      if (!listening && pending_.size() < kMaxPending) {
        const int left = MillisecondsUntil(acceptAgainAt_);
        timeout = timeout < 0 ? left : std::min(timeout, left);
      }
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
      if (fds.back().revents) break;
      ServePending(fds.data());
      if (Listening(Clock::now())) AcceptAll();
    }
    for (const Pending &client : pending_) close(client.fd);
    pending_.clear();
  }

  int listener_ = -1;
  int stop_ = -1;
  std::string path_;
  std::thread thread_;
  std::vector<Pending> pending_;   // server thread only
  Clock::time_point acceptAgainAt_{};  // server thread only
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

RequestReader::State RequestReader::Take(const uint8_t *bytes, size_t size) {
  while (size > 0 && state_ == kNeedMore) {
    if (headerHave_ < kHeaderBytes) {
      size_t part = std::min(size, kHeaderBytes - headerHave_);
      std::memcpy(header_ + headerHave_, bytes, part);
      headerHave_ += part;
      bytes += part;
      size -= part;
      if (headerHave_ == kHeaderBytes && !ParseHeader(header_, &length_)) state_ = kRefused;
      continue;
    }
    size_t part = std::min(size, size_t(length_) - path_.size());
    path_.append(reinterpret_cast<const char *>(bytes), part);
    bytes += part;
    size -= part;
    if (path_.size() == length_) state_ = ValidPath(path_) ? kComplete : kRefused;
  }
  // The record ends with its path: a peer that sends more is not speaking
  // this protocol.
  if (size > 0) state_ = kRefused;
  return state_;
}

bool ReadRequest(int fd, std::string *path) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
  RequestReader reader;
  RequestReader::State state = RequestReader::kNeedMore;
  while (state == RequestReader::kNeedMore) {
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    state = TakeAvailable(fd, reader);
  }
  if (state != RequestReader::kComplete) return false;
  *path = reader.Path();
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

namespace {

// A folder of ours that no one else may enter or write: owned by us, mode
// 0700 or stricter, not a link.
bool IsPrivateFolder(const std::string &folder) {
  struct stat info;
  return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

// The display part of the socket's name: DISPLAY without its screen number,
// the local server's names (none, "unix", "localhost") as one; characters
// other than letters, digits, '.', '-' and '_' become '_'. "" without a
// display.
std::string DisplayKey(const char *display) {
  if (!display || !*display) return {};
  std::string name = display;
  const size_t colon = name.rfind(':');
  std::string host = colon == std::string::npos ? std::string() : name.substr(0, colon);
  std::string number = colon == std::string::npos ? name : name.substr(colon + 1);
  if (!host.empty() && host.back() == ':') host.pop_back();  // DECnet's "host::0"
  if (host == "unix" || host == "localhost") host.clear();
  if (const size_t dot = number.find('.'); dot != std::string::npos) number.resize(dot);
  std::string key = host.empty() ? number : host + "-" + number;
  for (char &c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  constexpr size_t kMaxKey = 48;  // the whole path must fit a socket address
  if (key.size() > kMaxKey) key.resize(kMaxKey);
  return key;
}

std::string SocketName() {
  const std::string key = DisplayKey(std::getenv("DISPLAY"));
  return key.empty() ? "vellichrome.socket" : "vellichrome-" + key + ".socket";
}

// An absolute form of a name that may not exist: resolved when it does,
// else joined to the current folder as it stands. "" when neither works.
std::string AbsoluteName(const char *path) {
  if (path[0] == '/') return path;
  if (char *resolved = realpath(path, nullptr)) {
    std::string absolute = resolved;
    std::free(resolved);
    return absolute;
  }
  char *folder = getcwd(nullptr, 0);
  if (!folder) return {};
  std::string absolute = folder;
  std::free(folder);
  if (absolute.back() != '/') absolute += '/';
  return absolute + path;
}

}  // namespace

std::string Qv_HandOverSocketPath() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime) {
    // The session's runtime folder, when it is private; anything else could
    // let another user place or read the socket.
    struct stat info;
    if (runtime[0] != '/' || stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH))) {
      return {};
    }
    return std::string(runtime) + "/" + SocketName();
  }
  // Without a session runtime folder: a private folder of ours in the
  // temporary folder, made when missing. One that someone else made, or that
  // is open to others, is not used.
  const char *temporary = std::getenv("TMPDIR");
  std::string folder = temporary && temporary[0] == '/' ? temporary : "/tmp";
  folder += "/vellichrome-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!IsPrivateFolder(folder)) return {};
  return folder + "/" + SocketName();
}

namespace {

enum class Answer { kAccepted, kRefused, kNoServer };

// One exchange with the server before the deadline.
Answer AskOnce(const sockaddr_un &address, const std::vector<uint8_t> &record, Clock::time_point deadline) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Answer::kNoServer;
  // A server whose queue is full makes connect wait: no longer than the deadline.
  const int left = std::max(1, MillisecondsUntil(deadline));
  timeval limit{left / 1000, (left % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  Answer answer = Answer::kNoServer;
  if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
    uint8_t reply = 0;
    answer = WriteFully(fd, record.data(), record.size(), deadline) && ReadFully(fd, &reply, 1, deadline) &&
                     reply == 'Y'
                 ? Answer::kAccepted
                 : Answer::kRefused;
  } else if (errno == EAGAIN || errno == EINTR) {
    answer = Answer::kRefused;  // a server is there, only busy
  }
  close(fd);
  return answer;
}

}  // namespace

BOOL Qv_HandOverPathTo(const char *socketPath, const char *path) {
  if (!socketPath || !path) return FALSE;
  if (!path[0]) return FALSE;
  const std::string absolute = AbsoluteName(path);
  if (!qv::handover::ValidPath(absolute)) return FALSE;
  sockaddr_un address;
  if (!FillAddress(socketPath, address)) return FALSE;
  const std::vector<uint8_t> record = qv::handover::EncodeRequest(absolute);
  // One deadline for every try: a request the server refused (it came too
  // late in a burst) is sent again, a little later each time, before this
  // start gives up and opens the file itself.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(qv::handover::kAnswerWaitMs);
  int pauseMs = 10;
  for (;;) {
    const Answer answer = AskOnce(address, record, deadline);
    if (answer != Answer::kRefused) return answer == Answer::kAccepted ? TRUE : FALSE;
    if (MillisecondsUntil(deadline) <= pauseMs) return FALSE;
    poll(nullptr, 0, pauseMs);
    pauseMs = std::min(pauseMs * 2, 200);
  }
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
