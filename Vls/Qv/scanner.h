// Scanning through the scanner helper (scanhelper/): the program starts
// it with posix_spawn, its end of a socket pair as descriptor 3, and asks it
// for the device list or a scan. A reply counts only when it comes from
// that child over that socket, and an image only when its magic, its size
// limits and its exact length (16 + padded row x height) hold.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/exec/types.h"

namespace qvscan {

struct Reply {
  uint32_t magic = 0;
  std::vector<uint8_t> payload;
};

class Helper {
 public:
  Helper() = default;
  ~Helper();
  Helper(const Helper &) = delete;
  Helper &operator=(const Helper &) = delete;
  // Starts the program at `path` (environment as the editor's). False with
  // a reason when it cannot run.
  bool Start(const std::string &path, std::string *error);
  // Talks over a socket of this process already connected to a helper
  // (the fuzz target's end of a pair), which it then owns.
  void Attach(int fd) { fd_ = fd; }
  // Sends one request and reads its reply, waiting at most timeoutMs for
  // each part of it. False with a reason when no valid reply came.
  bool Ask(uint32_t code, const std::string &device, Reply *reply, std::string *error, int timeoutMs = 120000);

 private:
  bool ReadExactly(void *data, size_t n, int timeoutMs);
  // Reads an image reply of `length` bytes into reply->payload row by row.
  bool ReadImage(uint64_t length, Reply *reply, std::string *error, int timeoutMs);
  pid_t pid_ = -1;
  int fd_ = -1;
};

// Whether an image payload is sound: width and height from 1 to 65536 and a
// length of exactly 16 + padded row x height. False with a reason.
bool CheckImagePayload(const std::vector<uint8_t> &payload, std::string *error);

// The devices of a list reply: name and description.
struct Device {
  std::string name, description;
};
std::vector<Device> ParseDeviceList(const std::vector<uint8_t> &payload);

// The helper beside the running program.
std::string HelperPath();

// The device chosen last (empty: the first one the helper finds).
std::string &ChosenDevice();

// The chooser of "Select Source": a group with a pop-up list of the
// devices ("name  (description)"), the one chosen last active. The list
// keeps its labels by pointer: they are held in *labels, which must live
// as long as the group. The group, or 0; the list in *chooser.
ULONG MakeDeviceChooser(const std::vector<Device> &devices, std::vector<std::string> *labels, ULONG *chooser);

}  // namespace qvscan

// The scanner commands: 2024 scans from the chosen device and hands the
// picture to the root image as a new image; 2025 shows the helper's device
// list to choose from. 1 when done, 0 when the helper could not be reached
// or answered nothing usable (the user is told why).
ULONG Qv__LaunchTwainHelper(ULONG message, ULONG wParam, ULONG lParam);
