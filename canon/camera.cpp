#include "canon/camera.h"

#include <cstdlib>
#include <cstring>

#include "canon/simcamera.h"
#ifdef VC_WITH_GPHOTO2
#include "canon/gphotocamera.h"
#endif

namespace canon {

bool SimulatedCameraForced() {
  const char *which = std::getenv("VELLICHROME_CAMERA");
  return which && std::strcmp(which, "simulated") == 0;
}

std::unique_ptr<Camera> OpenCamera(std::string *error) {
  // The simulated camera stands in for one only when asked for by name: a
  // made-up scene is never passed off as a capture.
  if (SimulatedCameraForced()) return std::make_unique<SimulatedCamera>();
#ifdef VC_WITH_GPHOTO2
  std::string reason;
  if (std::unique_ptr<Camera> tethered = OpenTetheredCamera(&reason)) return tethered;
  // Empty when no camera is there; else why the one there cannot be used.
  if (error) *error = reason;
#else
  if (error) error->clear();
#endif
  return nullptr;
}

}  // namespace canon
