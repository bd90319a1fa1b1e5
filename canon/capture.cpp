/*
 * Runs a bracketed capture in two passes: the whole series is shot first, then the files are
 * fetched into a fresh temporary folder. RunCapture checks the settings, sends them, and fills one
 * CaptureResult as it goes, leaving early with a stop reason when a stage yields nothing. Each
 * shot carries its shutter index along with its files, so skipped shots do not shift the exposure
 * values of the others. The folder must be set in the result before the downloads start.
 */
#include "canon/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "canon/exposures.h"
#include "qvio/exif.h"

namespace canon {
namespace {

// The system's temporary folder: $TMPDIR when absolute, else /tmp.
std::string TemporaryFolder() {
  const char *tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

// Stops at the first refusal. A camera that reports no zoom is not a failure; its zoom step is
// left out.
bool ApplySettings(Camera &camera, const CaptureSettings &s) {
  if (!camera.SetQuality(s.best) || !camera.SetAperture(ApertureCode(s.aperture))) return false;
  // The product is taken in 64 bits so it cannot wrap, and since RunCapture limits the zoom to 100
  // the position never exceeds the maximum.
  uint32_t most = 0;
  // Unsigned and truncating: 50 % of 7 is position 3.
  if (camera.MaximumOpticalZoom(&most) && !camera.SetZoom(uint32_t(uint64_t(s.zoom) * most / 100))) return false;
  return true;
}

// A new file in the folder for the camera's file: its own name when that is
// a plain base name not taken yet, else a made-up unique one.
int CreateLocalFile(const std::string &folder, const std::string &cameraName, std::string *path) {
  if (IsPlainBaseName(cameraName)) {
    *path = folder + "/" + cameraName;
    // O_EXCL makes a repeated camera name fail with EEXIST instead of overwriting an earlier copy;
    // mode 0600 keeps the file to its owner.
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a taken name leads on to the made-up one; any other error is returned as a negative
    // descriptor.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  std::string pattern = folder + "/shot-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  // mkostemp writes the final name into the pattern, so the path can be copied only after the
  // call.
  if (fd >= 0) *path = pattern;
  return fd;
}

// Downloads one file; the local path, or empty when it did not fully arrive
// (a partial copy is removed).
std::string DownloadOne(Camera &camera, const CardFile &file, const std::string &folder) {
  std::string path;
  const int fd = CreateLocalFile(folder, file.name, &path);
  if (fd < 0) return {};
  bool whole = camera.Download(file, fd);
  // The close stands first in the expression so that it runs even after a failed download, and a
  // close that fails makes the copy count as partial.
  whole = (::close(fd) == 0) && whole;
  if (!whole) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

// The value is the time's reciprocal, denominator over numerator: 1/250 s gives 250, and 16/5 s
// gives 0.3125. A zero numerator from the file falls back to the time that was set.
double ExposureValue(const std::string &path, int shutterIndex) {
  ULONG time[2] = {0, 0};
  if (Qv_GetShutterSpeedFromFile(path.c_str(), time) && time[0] != 0) return double(time[1]) / double(time[0]);
  const ShutterTime &set = ShutterTimeAt(shutterIndex);
  return double(set.denominator) / double(set.numerator);
}

struct Shot {
  int shutterIndex;
  std::vector<CardFile> files;
};

std::vector<Shot> ShootSeries(Camera &camera, const std::vector<int> &schedule, const CaptureProgress &progress) {
  std::vector<Shot> shots;
  const int total = int(schedule.size());
  for (int i = 0; i < total; ++i) {
    if (progress) progress("Capturing Image", i + 1, total);
    Shot shot{schedule[size_t(i)], {}};
    // A shot that fails is skipped; the series goes on.
    if (camera.SetShutter(ShutterCode(shot.shutterIndex)) && camera.Shoot(&shot.files) && !shot.files.empty())
      shots.push_back(std::move(shot));
  }
  return shots;
}

// Pictures and values are appended together, so the same index in both lists means the same shot.
void DownloadSeries(Camera &camera, const std::vector<Shot> &shots, CaptureResult *result,
                    const CaptureProgress &progress) {
  int step = 0;
  for (const Shot &shot : shots) {
    if (progress) progress("Downloading Images", ++step, int(shots.size()));
    bool pictureArrived = false;
    std::string picture;
    for (const CardFile &file : shot.files) {
      const std::string path = DownloadOne(camera, file, result->folder);
      if (path.empty()) continue;  // stays on the card
      result->local.push_back(path);
      // The card's file is deleted only once its local copy is complete. The answer is ignored: a
      // refused deletion does not undo the download.
      camera.Delete(file);
      if (!file.companion && !pictureArrived) {
        pictureArrived = true;
        picture = path;
      }
    }
    if (!pictureArrived) continue;
    result->pictures.push_back(picture);
    result->values.push_back(ExposureValue(picture, shot.shutterIndex));
  }
}

}  // namespace

// Bytes are compared as unsigned, so those from 0x80 up, as in UTF-8 names, are not mistaken for
// control characters.
bool IsPlainBaseName(const std::string &name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (const unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  return true;
}

CaptureResult RunCapture(Camera &camera, const CaptureSettings &settings, const CaptureProgress &progress) {
  CaptureResult result;
  const std::vector<int> schedule = ShutterSchedule(settings.longest, settings.shortest, settings.count);
  // Leaves with the default BadSettings before the camera is touched. The aperture needs its own
  // check because ApertureCode would quietly turn a bad index into index 0.
  if (schedule.empty() || settings.aperture < 0 || settings.aperture >= kApertures || settings.zoom > 100)
    return result;
  if (!ApplySettings(camera, settings)) {
    result.stop = CaptureStop::SettingFailed;
    return result;
  }
  const std::vector<Shot> shots = ShootSeries(camera, schedule, progress);
  if (shots.empty()) {
    result.stop = CaptureStop::NothingShot;
    return result;
  }
  std::string pattern = TemporaryFolder() + "/VelCapture-XXXXXX";
  // mkdtemp fills in the name in place and makes the folder accessible to its owner alone.
  if (!::mkdtemp(pattern.data())) {
    result.stop = CaptureStop::NoFolder;
    return result;
  }
  result.folder = pattern;
  DownloadSeries(camera, shots, &result, progress);
  result.stop = result.pictures.empty() ? CaptureStop::NothingDownloaded : CaptureStop::Done;
  if (result.pictures.empty()) RemoveCaptureFiles(result);
  return result;
}

// Files go first, since rmdir removes only an empty folder; anything in it that is not listed in
// the result keeps it in place.
void RemoveCaptureFiles(const CaptureResult &result) {
  for (const std::string &path : result.local) ::unlink(path.c_str());
  if (!result.folder.empty()) ::rmdir(result.folder.c_str());
}

}  // namespace canon
