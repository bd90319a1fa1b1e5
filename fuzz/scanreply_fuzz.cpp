// Fuzz target: the scanner helper's replies (Vls/Qv/scanner.h).
//
// The first byte chooses the request (a scan or the device list); the rest
// is what the helper sends back over the socket pair, read by
// qvscan::Helper::Ask as the editor reads it. A reply taken as an image
// must pass the image check; a device list is parsed.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Vls/Qv/scanner.h"
#include "scanhelper/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const uint32_t code = data[0] & 1 ? scanproto::kScan : scanproto::kListDevices;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  const int room = 256 * 1024;
  setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  if (size > 1 && send(pair[1], data + 1, size - 1, MSG_NOSIGNAL) != ssize_t(size - 1)) std::abort();
  shutdown(pair[1], SHUT_WR);  // the helper has said all it says
  {
    qvscan::Helper helper;
    helper.Attach(pair[0]);
    qvscan::Reply reply;
    std::string error;
    if (helper.Ask(code, "", &reply, &error, 100)) {
      if (reply.magic == scanproto::kImageMagic) {
        if (code != scanproto::kScan || !qvscan::CheckImagePayload(reply.payload, &error)) std::abort();
      } else if (reply.magic == scanproto::kListMagic) {
        if (code != scanproto::kListDevices) std::abort();
        qvscan::ParseDeviceList(reply.payload);
      } else {
        std::abort();
      }
    } else if (error.empty()) {
      std::abort();  // a refusal always says why
    }
  }
  close(pair[1]);
  // The checks on their own, on the raw bytes.
  std::string error;
  const std::vector<uint8_t> raw(data + 1, data + size);
  qvscan::CheckImagePayload(raw, &error);
  qvscan::ParseDeviceList(raw);
  return 0;
}
