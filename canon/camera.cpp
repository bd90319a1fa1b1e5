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
#ifdef VC_WITH_GPHOTO2
  if (!SimulatedCameraForced()) {
    std::string reason;
    if (std::unique_ptr<Camera> tethered = OpenTetheredCamera(&reason)) return tethered;
    // A camera is there but cannot be used: say why rather than pretend.
    if (!reason.empty()) {
      if (error) *error = reason;
      return nullptr;
    }
  }
#else
  (void)error;
#endif
  return std::make_unique<SimulatedCamera>();
}

}  // namespace canon
