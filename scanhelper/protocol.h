// What the program and its scanner helper say to each other over their
// socket pair. Every word is a 32-bit little-endian value.
//
// Request: code (2024 scan, 2025 list the devices), length n (at most
// kMostNameBytes), then n bytes of the device name (empty: the first one).
// Reply: magic, length n, then n bytes:
//   kImageMagic  width, height, two words not read, then the rows from the
//                bottom up, each pixel blue, green, red, each row padded to
//                a multiple of 4 bytes;
//   kListMagic   the devices, one a line: name, a tab, vendor and model;
//   kFailMagic   a message for the user.
#pragma once

#include <cstdint>

namespace scanproto {

constexpr uint32_t kScan = 2024, kListDevices = 2025;
constexpr uint32_t kImageMagic = 0x54574149;  // "TWAI"
constexpr uint32_t kListMagic = 0x44455653;   // "DEVS"
constexpr uint32_t kFailMagic = 0x4641494c;   // "FAIL"
constexpr uint32_t kMostNameBytes = 1024;
constexpr uint32_t kImageHeader = 16;
constexpr uint64_t kMostSide = 1u << 16;
constexpr uint64_t kMostListBytes = 1u << 20;

// The bytes of one row of `width` pixels, padded.
constexpr uint64_t RowBytes(uint64_t width) { return (width * 3 + 3) & ~uint64_t(3); }

}  // namespace scanproto
