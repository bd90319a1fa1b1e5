// A tethered camera through libgphoto2. Only gphotocamera.cpp calls the
// library; the rest of the plug-in sees a canon::Camera. Built only when
// libgphoto2 was found at configure time (VC_WITH_GPHOTO2).
//
// The capture's settings map onto the camera's own configuration: the
// shutter time onto "shutterspeed" (or "shutterspeed2"), the aperture onto
// "aperture" (or "f-number"), each the listed value nearest the wanted one;
// the quality onto the plain JPEG format of "imageformat" or
// "imagequality" (camerachoices.h); the zoom onto a "zoom" range. A
// setting the camera does not offer is left to the camera, except the
// shutter time, without which no bracketed shot is taken. A shot is the
// file the capture call names plus the files the camera reports as added
// right after it (a raw file beside the JPEG); those and no others are
// downloaded and deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "canon/camera.h"

namespace canon {

class GPhotoCamera : public Camera {
 public:
  // The camera of `model` (libgphoto2's model name) on `port` ("usb:001,004",
  // "disk:/folder"); null with the reason in `error` when it cannot be opened.
  static std::unique_ptr<GPhotoCamera> Open(const std::string &model, const std::string &port, std::string *error);
  ~GPhotoCamera() override;

  bool SetQuality(bool best) override;
  bool SetAperture(uint8_t code) override;
  bool MaximumOpticalZoom(uint32_t *position) override;
  bool SetZoom(uint32_t position) override;
  bool SetShutter(uint8_t code) override;
  bool Shoot(std::vector<CardFile> *made) override;
  bool Download(const CardFile &file, int fd) override;
  bool Delete(const CardFile &file) override;

  // A file on the card, known from now on by the returned key (the shots'
  // files are known this way as they are made).
  CardFile Track(const std::string &folder, const std::string &name);

 private:
  struct Device;
  explicit GPhotoCamera(std::unique_ptr<Device> device);
  std::unique_ptr<Device> device_;
};

// The first camera libgphoto2 detects. Null with an empty `error` when
// none is connected (or the library finds no port drivers); null with the
// reason when one is connected but cannot be opened (another program holds
// it, say).
std::unique_ptr<Camera> OpenTetheredCamera(std::string *error);

}  // namespace canon
