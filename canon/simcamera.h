// A camera without hardware: each shot renders a fixed synthetic scene as
// the set shutter time exposes it, into a JPEG whose Exif data holds that
// time, and keeps it on a card that already holds older photos. It is the
// camera when no real one is connected, and the tests' camera: faults can
// be asked for (a refused setting, a failed shot, a download that breaks
// off, names a camera should never send).
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "canon/camera.h"

namespace canon {

class SimulatedCamera : public Camera {
 public:
  static constexpr int kWidth = 48, kHeight = 32;

  struct StoredFile {
    CardFile file;
    std::vector<uint8_t> bytes;
  };
  struct Faults {
    bool refuseQuality = false, refuseAperture = false, refuseZoom = false;
    std::set<int> failedShots;      // shot numbers (from 0) that take no picture
    std::set<int> brokenDownloads;  // shot numbers whose picture download breaks off half-way
    std::deque<std::string> names;  // names for the next shots' pictures, instead of IMG_nnnn.JPG
  };

  explicit SimulatedCamera(int olderPhotos = 10);

  bool SetQuality(bool best) override;
  bool SetAperture(uint8_t code) override;
  bool MaximumOpticalZoom(uint32_t *position) override;
  bool SetZoom(uint32_t position) override;
  bool SetShutter(uint8_t code) override;
  bool Shoot(std::vector<CardFile> *made) override;
  bool Download(const CardFile &file, int fd) override;
  bool Delete(const CardFile &file) override;

  // The scene's light at pixel x (the same in every row); a picture's value
  // there is (light x time x kGain) ^ (1 / 2.2), clipped at white.
  static double SceneLight(int x, int channel);
  static constexpr double kGain = 8.0;

  const std::vector<StoredFile> &Card() const { return card_; }
  Faults faults;
  // What the camera was told.
  bool best = false;
  uint8_t aperture = 0;
  uint32_t zoom = 0;
  std::vector<uint8_t> shutterCodesShot;  // the code of every picture taken

 private:
  CardFile Store(const std::string &name, std::vector<uint8_t> bytes);
  const StoredFile *Find(const CardFile &file) const;

  std::vector<StoredFile> card_;
  uint64_t nextId_ = 1;
  int nextNumber_ = 1;
  int shots_ = 0;
  int shutterIndex_ = 23;
};

// The picture of the scene at a shutter time, as JPEG bytes with the time in
// their Exif data (empty on failure).
std::vector<uint8_t> RenderSceneJPEG(uint32_t numerator, uint32_t denominator);

}  // namespace canon
