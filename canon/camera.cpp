#include "canon/camera.h"

#include "canon/simcamera.h"

namespace canon {

// No tethered camera interface is built in yet: the simulated camera
// answers.
std::unique_ptr<Camera> OpenCamera(std::string *) { return std::make_unique<SimulatedCamera>(); }

}  // namespace canon
