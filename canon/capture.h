// One bracketed capture: settings to the camera, the series of shots, and
// the download of exactly the files those shots made into a private
// folder. The pictures' exposure values come from their Exif times (the
// time that was set when a picture has none).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canon/camera.h"

namespace canon {

struct CaptureSettings {
  bool best = false;   // "Best Mode", else "Preview Mode"
  int aperture = 12;   // aperture index
  uint32_t zoom = 0;   // percent of the optical range
  int longest = 23, shortest = 44;  // shutter indices
  int count = 3;
};

enum class CaptureStop {
  Done,           // pictures downloaded
  BadSettings,    // the series cannot be scheduled: nothing was sent
  SettingFailed,  // the camera refused a setting: nothing was shot
  NothingShot,    // every shot failed
  NoFolder,       // the local folder could not be made: nothing left the card
  NothingDownloaded,
};

struct CaptureResult {
  CaptureStop stop = CaptureStop::BadSettings;
  std::string folder;                // the private folder of the copies (empty when none was made)
  std::vector<std::string> pictures; // full paths of the downloaded pictures, in shooting order
  std::vector<double> values;        // 1 / exposure time of each picture
  std::vector<std::string> local;    // every file written into the folder
};

// Told the label and step of the progress (step of total).
using CaptureProgress = std::function<void(const char *label, int step, int total)>;

CaptureResult RunCapture(Camera &camera, const CaptureSettings &settings, const CaptureProgress &progress = {});

// Removes the copies and their folder.
void RemoveCaptureFiles(const CaptureResult &result);

// Whether a camera's file name can be used as it stands: a plain base name,
// no '/', not "." or "..", no control characters, at most 255 bytes.
bool IsPlainBaseName(const std::string &name);

}  // namespace canon
