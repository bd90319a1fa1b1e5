// The headless backend's test interface: surfaces live in memory, and
// tests inject the events a window system would report.
//
// Tests normally use the host-level helpers of host/windows/windows_inject.h, which
// take host windows; these take backend surfaces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace qv::headless {

// Desktop set-up, read when the headless backend opens (defaults: 1280 x
// 1024 at 0, 0 and no pressure device).
void SetDesktop(int width, int height, bool pressureDevice);

// Queues an event for the GUI thread that owns the surface (event.surface
// is set here). Returns false when there is no such surface.
bool Inject(platform::SurfaceId surface, platform::Event event);
// Waits (bounded) until the owner of the surface has handled everything
// injected before. Returns false on time-out or for an unknown surface.
bool Sync(platform::SurfaceId surface);

struct SurfaceState {
  bool exists = false;
  platform::SurfaceRole role = platform::SurfaceRole::Child;
  platform::SurfaceId parent = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string title;
  uint64_t stacking = 0;  // higher is nearer the viewer
  int puts = 0;           // number of puts so far
  uint32_t pointer = 0;   // the pointer shape set last
};
SurfaceState Describe(platform::SurfaceId surface);
// The pixel last put at (x, y) of the surface; the background before any put.
uint32_t ShownPixel(platform::SurfaceId surface, int x, int y);
// How many clients the headless window server has now; like an X server
// it takes at most kMaxClients.
inline constexpr int kMaxClients = 256;
int Clients();
// Every surface that exists, oldest first.
std::vector<platform::SurfaceId> Surfaces();

}  // namespace qv::headless
