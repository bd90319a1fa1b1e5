// Camera raw files through LibRaw: what the raw-file class asks of a file.
//
// A raw file is opened, developed (camera white balance, the camera's
// colour matrix into sRGB primaries) and handed over as rows of 16-bit
// R, G, B. A normal development ends in the usual display curve; a linear
// one keeps the values proportional to the light.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace canon {

// The name rule of the class: at least five characters, ending in ".crw",
// ".cr2", ".nef", ".arw", ".dng" or ".tif" in any case.
bool HasRawName(const char *name);

struct RawSize {
  uint32_t width = 0, height = 0;
};
// The developed picture's size, when LibRaw can open the file as a raw
// file (a plain TIFF cannot be).
bool ReadRawSize(const std::string &path, RawSize *size);

// Develops the file. `row` receives each row of width x 3 16-bit values,
// top row first; `progress` is asked between stages and rows (false stops).
// False when the file cannot be developed or was stopped.
bool DevelopRaw(const std::string &path, bool linear, const RawSize &expected,
                const std::function<void(uint32_t y, const uint16_t *rgb)> &row,
                const std::function<bool(uint32_t done, uint32_t total)> &progress);

// Writes the file's embedded JPEG thumbnail to `out`. False when it has
// none (or not a JPEG one) or it cannot be written.
bool WriteRawThumbnail(const std::string &path, const std::string &out);

}  // namespace canon
