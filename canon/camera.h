// What the tethered capture asks of a camera: its settings, one shot at a
// time, and the files on its card. The capture never trusts what a camera
// reports: names are checked before they become file names, and a download
// counts only when every byte arrived.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace canon {

// A file on the camera's card, as the camera names it.
struct CardFile {
  std::string name;     // the camera's name for it (not yet a safe file name)
  uint64_t id = 0;      // the camera's own key for the file
  bool companion = false;  // a side file of a picture (a ".THM" thumbnail)
};

class Camera {
 public:
  virtual ~Camera() = default;
  // The settings; false when the camera refused one.
  virtual bool SetQuality(bool best) = 0;
  virtual bool SetAperture(uint8_t code) = 0;
  // The zoom's longest optical position; false when the camera has no zoom.
  virtual bool MaximumOpticalZoom(uint32_t *position) = 0;
  virtual bool SetZoom(uint32_t position) = 0;
  virtual bool SetShutter(uint8_t code) = 0;
  // Takes one picture; `made` receives the files the shot put on the card
  // (the picture first). False when no picture was taken.
  virtual bool Shoot(std::vector<CardFile> *made) = 0;
  // Writes the file to the open descriptor; false unless every byte of it
  // was written.
  virtual bool Download(const CardFile &file, int fd) = 0;
  virtual bool Delete(const CardFile &file) = 0;
};

// The camera the capture uses: the simulated camera when it is asked for
// (below), else a tethered camera through libgphoto2 when the plug-in was
// built with it and one is connected. Null when there is none (`error`
// empty) or the connected one cannot be opened (`error` says why).
std::unique_ptr<Camera> OpenCamera(std::string *error);

// Whether the environment asks for the simulated camera, the tests' stand-in
// for a camera (VELLICHROME_CAMERA=simulated); never chosen otherwise.
bool SimulatedCameraForced();

}  // namespace canon
