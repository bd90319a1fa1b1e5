// The scanner helper: a small program the editor starts with its end of a
// socket pair as descriptor 3. It answers each request (scanhelper/
// protocol.h) through SANE and ends when the socket closes. Scanner
// drivers run here, outside the editor's process.
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scanhelper/protocol.h"

namespace {

// Serves requests one at a time over a single socket: main reads an eight-byte head and a device
// name, then hands them to the listing or the scan, and each of these sends its own reply. A scan
// opens the device, asks for colour, reads one whole frame into memory as RGB, closes the device
// and only then builds the reply. A scanner error becomes a text reply and the loop goes on; a
// failed read or write on the socket ends the program.
constexpr int kSocket = 3;

// Loops because a stream socket may hand over fewer bytes than asked. End of stream counts as
// failure; n of 0 succeeds without a read, as for an empty device name.
bool ReadAll(void *data, size_t n) {
  auto *p = static_cast<uint8_t *>(data);
  while (n > 0) {
    const ssize_t got = ::read(kSocket, p, n);
    if (got <= 0) return false;
    p += got, n -= size_t(got);
  }
  return true;
}

bool WriteAll(const void *data, size_t n) {
  const auto *p = static_cast<const uint8_t *>(data);
  while (n > 0) {
    const ssize_t put = ::write(kSocket, p, n);
    if (put <= 0) return false;
    p += put, n -= size_t(put);
  }
  return true;
}

// Low byte first whatever the host's order: 2024 (0x7E8) goes out as E8 07 00 00.
void PutWord(std::vector<uint8_t> *out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

bool Reply(uint32_t magic, const std::vector<uint8_t> &payload) {
  std::vector<uint8_t> head;
  PutWord(&head, magic);
  PutWord(&head, uint32_t(payload.size()));
  return WriteAll(head.data(), head.size()) && WriteAll(payload.data(), payload.size());
}

// True means the message was sent, so a failed scan still leaves main's loop running.
bool Fail(const std::string &text) { return Reply(scanproto::kFailMagic, std::vector<uint8_t>(text.begin(), text.end())); }

bool ListDevices() {
  const SANE_Device **devices = nullptr;
  if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices) return Fail("No scanner was found.");
  std::string list;
  for (int i = 0; devices[i]; ++i)
    list += std::string(devices[i]->name) + "\t" + devices[i]->vendor + " " + devices[i]->model + "\n";
  return Reply(scanproto::kListMagic, std::vector<uint8_t>(list.begin(), list.end()));
}

// Asks for colour when the device offers a "Color" mode.
void ChooseColour(SANE_Handle handle) {
  // Option 0 holds the option count, so the search starts at 1; a null descriptor marks the end.
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, i);
    if (!d) return;
    if (!d->name || std::strcmp(d->name, SANE_NAME_SCAN_MODE) != 0 || d->type != SANE_TYPE_STRING) continue;
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return;
    for (const SANE_String_Const *s = d->constraint.string_list; *s; ++s)
      if (std::strcmp(*s, SANE_VALUE_SCAN_MODE_COLOR) == 0) {
        // Zero-filled and one byte longer than the option, so the copied string stays terminated.
        std::vector<char> value(size_t(d->size) + 1, 0);
        std::strncpy(value.data(), SANE_VALUE_SCAN_MODE_COLOR, value.size() - 1);
        // The result is ignored because ReadFrame accepts grey as well.
        sane_control_option(handle, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
      }
    return;
  }
}

// Reads one frame of 8-bit grey or RGB into rows of R, G, B.
bool ReadFrame(SANE_Handle handle, std::vector<uint8_t> *rgb, uint32_t *width, uint32_t *height, std::string *error) {
  if (sane_start(handle) != SANE_STATUS_GOOD) return *error = "The scan could not be started.", false;
  SANE_Parameters p{};
  // Asked after sane_start, when the values are exact and no longer estimates. A line count of -1
  // (length unknown) is refused, as is a frame with others to follow, such as one pass per colour.
  if (sane_get_parameters(handle, &p) != SANE_STATUS_GOOD || p.depth != 8 || p.lines <= 0 ||
      p.pixels_per_line <= 0 || uint64_t(p.pixels_per_line) > scanproto::kMostSide ||
      uint64_t(p.lines) > scanproto::kMostSide ||
      (p.format != SANE_FRAME_RGB && p.format != SANE_FRAME_GRAY) || !p.last_frame)
    return *error = "The scanner sends a kind of picture this program cannot take.", false;
  const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
  if (p.bytes_per_line != p.pixels_per_line * channels) return *error = "The scanner's rows are not understood.", false;
  std::vector<uint8_t> raw(size_t(p.bytes_per_line) * size_t(p.lines));
  size_t got = 0;
  for (;;) {
    SANE_Int n = 0;
    const size_t room = raw.size() - got;
    // Capped at 1 MiB a call, so the size fits SANE_Int. Once the buffer is full, either EOF or a
    // good status ends the loop.
    const SANE_Status status =
        sane_read(handle, raw.data() + got, SANE_Int(room > (1 << 20) ? (1 << 20) : room), &n);
    if (status == SANE_STATUS_EOF || (status == SANE_STATUS_GOOD && room == 0)) break;
    if (status != SANE_STATUS_GOOD) return *error = "The scan broke off.", false;
    got += size_t(n);
  }
  if (got != raw.size()) return *error = "The scan ended early.", false;
  *width = uint32_t(p.pixels_per_line), *height = uint32_t(p.lines);
  rgb->resize(size_t(*width) * *height * 3);
  // Grey samples are repeated into all three channels.
  for (size_t i = 0; i < size_t(*width) * *height; ++i)
    for (int c = 0; c < 3; ++c) (*rgb)[i * 3 + c] = raw[i * channels + (channels == 3 ? c : 0)];
  return true;
}

bool Scan(const std::string &device) {
  std::string name = device;
  if (name.empty()) {
    const SANE_Device **devices = nullptr;
    if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices || !devices[0])
      return Fail("No scanner was found.");
    name = devices[0]->name;
  }
  SANE_Handle handle = nullptr;
  if (sane_open(name.c_str(), &handle) != SANE_STATUS_GOOD) return Fail("The scanner " + name + " cannot be opened.");
  ChooseColour(handle);
  std::vector<uint8_t> rgb;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = ReadFrame(handle, &rgb, &width, &height, &error);
  // Runs after success and failure alike, so the device is released before any reply.
  sane_cancel(handle);
  sane_close(handle);
  if (!read) return Fail(error);
  std::vector<uint8_t> payload;
  PutWord(&payload, width);
  PutWord(&payload, height);
  PutWord(&payload, 0);
  PutWord(&payload, 0);
  const size_t stride = size_t(scanproto::RowBytes(width));
  // Zeros also fill the row padding: width 5 takes 15 bytes, padded to 16, so two rows give 16 +
  // 32 = 48 bytes.
  payload.resize(scanproto::kImageHeader + stride * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    // Row 0 of the scan lands last, as the protocol sends rows bottom up.
    uint8_t *row = payload.data() + scanproto::kImageHeader + size_t(height - 1 - y) * stride;
    const uint8_t *src = rgb.data() + size_t(y) * width * 3;
    for (uint32_t x = 0; x < width; ++x) {
      row[x * 3] = src[x * 3 + 2];
      row[x * 3 + 1] = src[x * 3 + 1];
      row[x * 3 + 2] = src[x * 3];
    }
  }
  return Reply(scanproto::kImageMagic, payload);
}

uint32_t Word(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

int main() {
  SANE_Int version = 0;
  if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return 1;
  for (;;) {
    uint8_t head[8];
    if (!ReadAll(head, sizeof head)) break;
    const uint32_t code = Word(head), length = Word(head + 4);
    // Checked before allocating.
    if (length > scanproto::kMostNameBytes) break;
    std::string device(length, '\0');
    if (!ReadAll(device.data(), length)) break;
    // The name has been read even for an unknown code, so the next read starts at a request head.
    const bool answered = code == scanproto::kListDevices ? ListDevices()
                          : code == scanproto::kScan      ? Scan(device)
                                                          : Fail("Unknown request.");
    if (!answered) break;
  }
  sane_exit();
  return 0;
}
