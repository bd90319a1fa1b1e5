#include "Vls/Qv/scanner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Qv/Catalog.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/PopUpList.h"
#include "Qv/Requester.h"
#include "Vls/Qv/filelistwindow.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "scanhelper/protocol.h"

extern char **environ;

namespace qvscan {
namespace {

uint32_t Word(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutWord(std::vector<uint8_t> *out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// The most a reply of each kind may carry.
uint64_t MostPayload(uint32_t magic) {
  switch (magic) {
    case scanproto::kImageMagic:
      return scanproto::kImageHeader + scanproto::RowBytes(scanproto::kMostSide) * scanproto::kMostSide;
    case scanproto::kListMagic:
    case scanproto::kFailMagic: return scanproto::kMostListBytes;
    default: return 0;
  }
}

// Whether a reply of that kind answers the request: a message, or what the
// request asked for.
bool Answers(uint32_t code, uint32_t magic) {
  if (magic == scanproto::kFailMagic) return true;
  return code == scanproto::kScan ? magic == scanproto::kImageMagic : magic == scanproto::kListMagic;
}

// The image's size from its header, when the payload's length is that of
// such an image; else 0.
uint64_t ImageRows(const uint8_t header[scanproto::kImageHeader], uint64_t length, uint64_t *stride) {
  const uint64_t width = Word(header), height = Word(header + 4);
  if (width == 0 || height == 0 || width > scanproto::kMostSide || height > scanproto::kMostSide) return 0;
  *stride = scanproto::RowBytes(width);
  // At most 2^16 x 2^16 x 3 bytes: no overflow in 64 bits.
  return length == scanproto::kImageHeader + *stride * height ? height : 0;
}

}  // namespace

Helper::~Helper() {
  if (fd_ >= 0) ::close(fd_);  // the helper ends when its socket closes
  if (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, &status, 0);
    }
  }
}

bool Helper::Start(const std::string &path, std::string *error) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return *error = std::strerror(errno), false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy.
  posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
  char *argv[] = {const_cast<char *>(path.c_str()), nullptr};
  const int rc = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pair[1]);
  if (rc != 0) {
    ::close(pair[0]);
    pid_ = -1;
    *error = "The scanner helper " + path + " cannot be started: " + std::strerror(rc);
    return false;
  }
  fd_ = pair[0];
  return true;
}

bool Helper::ReadExactly(void *data, size_t n, int timeoutMs) {
  auto *p = static_cast<uint8_t *>(data);
  while (n > 0) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
    const ssize_t got = ::read(fd_, p, n > (1u << 20) ? (1u << 20) : n);
    if (got <= 0) return false;
    p += got, n -= size_t(got);
  }
  return true;
}

bool Helper::Ask(uint32_t code, const std::string &device, Reply *reply, std::string *error, int timeoutMs) {
  if (fd_ < 0 || device.size() > scanproto::kMostNameBytes) return *error = "The scanner helper is not running.", false;
  // The socket is the pair this process made for its child (the peer
  // credentials of a socket pair are its maker's), so nobody else can be
  // at the other end: our end is never inherited (close-on-exec).
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid != ::getpid())
    return *error = "The scanner helper's socket is not its own.", false;
  std::vector<uint8_t> request;
  PutWord(&request, code);
  PutWord(&request, uint32_t(device.size()));
  request.insert(request.end(), device.begin(), device.end());
  if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
    return *error = "The scanner helper does not answer.", false;
  uint8_t head[8];
  if (!ReadExactly(head, sizeof head, timeoutMs)) return *error = "The scanner helper does not answer.", false;
  reply->magic = Word(head);
  const uint64_t length = Word(head + 4);
  reply->payload.clear();
  if (!Answers(code, reply->magic) || length > MostPayload(reply->magic))
    return *error = "The scanner helper's answer is not understood.", false;
  if (reply->magic == scanproto::kImageMagic) return ReadImage(length, reply, error, timeoutMs);
  reply->payload.assign(size_t(length), 0);
  if (!ReadExactly(reply->payload.data(), size_t(length), timeoutMs))
    return *error = "The scanner helper's answer broke off.", false;
  if (reply->magic == scanproto::kFailMagic) {
    *error = std::string(reply->payload.begin(), reply->payload.end());
    if (error->empty()) *error = "The scanner helper gave no reason for its failure.";
    return false;
  }
  return true;
}

bool Helper::ReadImage(uint64_t length, Reply *reply, std::string *error, int timeoutMs) {
  // The header first: the rows are taken only as far as it and the length
  // agree, and one row at a time as they arrive, so a helper that claims a
  // large picture and sends little costs no more than what it sent.
  uint8_t header[scanproto::kImageHeader];
  uint64_t stride = 0;
  if (length < sizeof header || !ReadExactly(header, sizeof header, timeoutMs))
    return *error = "The scanned picture has no header.", false;
  const uint64_t rows = ImageRows(header, length, &stride);
  if (rows == 0) return *error = "The scanned picture's size does not match its length.", false;
  reply->payload.assign(header, header + sizeof header);
  for (uint64_t y = 0; y < rows; ++y) {
    const size_t at = reply->payload.size();
    reply->payload.resize(at + size_t(stride));
    if (!ReadExactly(reply->payload.data() + at, size_t(stride), timeoutMs)) {
      reply->payload.clear();
      return *error = "The scanner helper's answer broke off.", false;
    }
  }
  return true;
}

bool CheckImagePayload(const std::vector<uint8_t> &payload, std::string *error) {
  if (payload.size() < scanproto::kImageHeader) return *error = "The scanned picture has no header.", false;
  uint64_t stride = 0;
  if (ImageRows(payload.data(), payload.size(), &stride) == 0)
    return *error = "The scanned picture's size does not match its length.", false;
  return true;
}

std::vector<Device> ParseDeviceList(const std::vector<uint8_t> &payload) {
  std::vector<Device> devices;
  const std::string text(payload.begin(), payload.end());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t tab = line.find('\t');
    if (!line.empty()) devices.push_back(Device{line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
    start = end + 1;
  }
  return devices;
}

std::string HelperPath() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "vellichrome-scanhelper";
  std::string path(self, size_t(n));
  return path.substr(0, path.rfind('/') + 1) + "vellichrome-scanhelper";
}

std::string &ChosenDevice() {
  static std::string device;
  return device;
}

ULONG MakeDeviceChooser(const std::vector<Device> &devices, std::vector<std::string> *labels, ULONG *chooser) {
  *chooser = 0;
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel, "Scanner", Qv_TokenChild, "PopUpList",
                                         Qv_TokenStoreHandle, chooser, Qv_TokenEnd, Qv_TokenEnd, 0);
  if (!content || !*chooser) {
    Qv_DisposeObject(content);
    return 0;
  }
  labels->clear();
  for (const Device &device : devices) labels->push_back(device.name + "  (" + device.description + ")");
  ULONG active = 0;
  for (size_t i = 0; i < devices.size(); ++i) {
    Qv_AddObject(*chooser, "Text", Qv_SetLabel, (*labels)[i].c_str());
    if (devices[i].name == ChosenDevice()) active = ULONG(i);
  }
  Qv_DoMethod(*chooser, Qv_SetActivePage, active);
  return content;
}

}  // namespace qvscan

namespace {

// The device list in a chooser; the choice becomes the device to scan from.
bool ChooseDevice(const std::vector<qvscan::Device> &devices) {
  // The list's items keep their labels by pointer: the texts live as long
  // as the window that shows them.
  std::vector<std::string> labels;
  ULONG chooser = 0;
  const ULONG content = qvscan::MakeDeviceChooser(devices, &labels, &chooser);
  if (!content) return false;
  Qv_FileListWindow w;
  w.window = Qv__MakeFileListFrame("Select Source", 0x7e9);
  bool chosen = false;
  if (w.window && Qv__FillFileListFrame(&w, content) && Qv__RunFileListWindow(w)) {
    const ULONG index = ULONG(Qv_DoMethod(chooser, Qv_GetActivePage));
    if (index < devices.size()) qvscan::ChosenDevice() = devices[index].name, chosen = true;
  }
  Qv_DisposeObject(w.window);
  return chosen;
}

void Tell(const std::string &text) { Qv_MessageBoxA("Scanner", text.c_str(), Qv_MessageWarning); }

}  // namespace

ULONG Qv__LaunchTwainHelper(ULONG message, ULONG, ULONG) {
  if (message != scanproto::kScan && message != scanproto::kListDevices) return 0;
  qvscan::Helper helper;
  qvscan::Reply reply;
  std::string error;
  if (!helper.Start(qvscan::HelperPath(), &error) ||
      !helper.Ask(message, message == scanproto::kScan ? qvscan::ChosenDevice() : "", &reply, &error)) {
    Tell(error);
    return 0;
  }
  if (message == scanproto::kListDevices) {
    const std::vector<qvscan::Device> devices = qvscan::ParseDeviceList(reply.payload);
    if (devices.empty()) Tell("No scanner was found.");
    return !devices.empty() && ChooseDevice(devices) ? 1 : 0;
  }
  if (reply.magic != scanproto::kImageMagic) return 0;
  Qv_Image *root = Qv_ImageBase ? Qv_ImageBase->RootImage : nullptr;
  void *block = std::malloc(reply.payload.size());
  if (!root || !block) {
    std::free(block);
    return 0;
  }
  std::memcpy(block, reply.payload.data(), reply.payload.size());
  // The root image takes the block and frees it.
  Qv_DoImageMethod(root, Qv_TakeTwainImage, block, reply.payload.size());
  return 1;
}
