// The headless backend: surfaces are memory images, events come from tests.
#include "platform/headless.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>

#include "platform/eventqueue.h"
#include "platform/linkpool.h"

namespace qv::headless {
namespace {

using platform::Event;
using platform::EventKind;
using platform::PixelBuffer;
using platform::PixelRect;
using platform::SurfaceId;
using platform::SurfaceSpec;

class HeadlessConnection;

// The owner pointer stays good because a connection removes its surfaces under gRegistryLock
// before it goes. The image holds width times height pixels row by row, so the size and the image
// must change together under that lock.
struct Surface {
  HeadlessConnection *owner = nullptr;
  SurfaceSpec spec;
  int x = 0, y = 0, width = 0, height = 0;
  uint64_t stacking = 0;
  int puts = 0;
  uint32_t pointer = 0;
  std::vector<uint32_t> shown;
};

struct Desktop {
  int width = 1280, height = 1024;
  bool pressureDevice = false;
};

// Lock order: gRegistryLock, then a connection's queue lock.
std::mutex gRegistryLock;
std::map<SurfaceId, Surface> gSurfaces;
// Ids start at 1 and are not reused, which leaves 0 free for a failed createSurface and for no
// focus.
SurfaceId gNextSurface = 1;
uint64_t gNextStacking = 1;
Desktop gDesktop;
SurfaceId gFocused = 0;  // the surface that took the focus last

// A client of the headless window server, counted and limited as an X
// server counts its clients, so that tests see how many links the
// connections hold.
std::atomic<int> gClients{0};

class HeadlessLink {
 public:
  static std::unique_ptr<HeadlessLink> Open() {
    // Counting first and checking the old value keeps two threads from both taking the last place.
    // With a limit of 2 and 2 clients open, fetch_add returns 2, so the link is refused and the
    // count taken back.
    if (gClients.fetch_add(1) >= kMaxClients) {
      gClients.fetch_sub(1);
      return nullptr;
    }
    return std::make_unique<HeadlessLink>();
  }
  // Gives back the place that Open counted, so a link made in any other way would upset the count.
  ~HeadlessLink() { gClients.fetch_sub(1); }
  bool usable() const { return true; }
};

class HeadlessConnection final : public platform::Connection {
 public:
  // The pool is held by reference and must outlive the connection, which hands its link back on
  // destruction.
  HeadlessConnection(platform::LinkPool<HeadlessLink> &pool, HeadlessLink *link) : pool_(pool), link_(link) {}
  ~HeadlessConnection() override {
    {
      // The surfaces go first, while queue_ still exists. Inject looks up the owner and pushes
      // under this same lock, so afterwards it can no longer reach this connection's queue.
      std::lock_guard registry(gRegistryLock);
      for (auto it = gSurfaces.begin(); it != gSurfaces.end();) {
        it = it->second.owner == this ? gSurfaces.erase(it) : std::next(it);
      }
    }
    pool_.release(link_);
  }

  SurfaceId createSurface(const SurfaceSpec &spec) override {
    if (spec.width <= 0 || spec.height <= 0) return 0;
    SurfaceId id;
    {
      std::lock_guard registry(gRegistryLock);
      id = gNextSurface++;
      Surface &s = gSurfaces[id];
      s.owner = this;
      s.spec = spec;
      s.x = spec.x;
      s.y = spec.y;
      s.width = spec.width;
      s.height = spec.height;
      s.stacking = gNextStacking++;
      s.shown.assign(size_t(spec.width) * size_t(spec.height), spec.background);
    }
    // A newly shown surface is exposed whole, as a window system would.
    Event expose;
    // Pushed after the registry lock is released, with the whole size from the spec.
    expose.kind = EventKind::Exposed;
    expose.surface = id;
    expose.width = spec.width;
    expose.height = spec.height;
    push(std::move(expose));
    return id;
  }

  void destroySurface(SurfaceId surface) override {
    std::lock_guard registry(gRegistryLock);
    auto it = gSurfaces.find(surface);
    // Another connection's surface is left alone. Events already queued for the surface stay
    // queued, and its children stay registered, though ComposeDesktop no longer paints them.
    if (it != gSurfaces.end() && it->second.owner == this) gSurfaces.erase(it);
  }

  void moveResize(SurfaceId surface, int x, int y, int width, int height) override {
    Event configure;
    {
      std::lock_guard registry(gRegistryLock);
      auto it = gSurfaces.find(surface);
      // An unknown surface or an empty size changes nothing and queues no event; any other call
      // queues a Configure, even if nothing moved.
      if (it == gSurfaces.end() || width <= 0 || height <= 0) return;
      Surface &s = it->second;
      if (width != s.width || height != s.height) {
        // The part common to both sizes keeps its pixels and the rest becomes background. Going
        // from 4x3 to 2x5 copies two pixels in each of rows 0 to 2 and leaves rows 3 and 4 blank.
        // The old s.width is the source's row length, so it must not be updated before this copy.
        std::vector<uint32_t> shown(size_t(width) * size_t(height), s.spec.background);
        for (int row = 0; row < std::min(height, s.height); ++row) {
          std::copy_n(&s.shown[size_t(row) * s.width], std::min(width, s.width), &shown[size_t(row) * width]);
        }
        s.shown.swap(shown);
      }
      s.x = x;
      s.y = y;
      s.width = width;
      s.height = height;
      configure.kind = EventKind::Configure;
      configure.surface = surface;
      configure.x = configure.rootX = x;
      configure.y = configure.rootY = y;
      configure.width = width;
      configure.height = height;
    }
    push(std::move(configure));
  }

  void setTitle(SurfaceId surface, const std::string &title) override {
    std::lock_guard registry(gRegistryLock);
    auto it = gSurfaces.find(surface);
    if (it != gSurfaces.end()) it->second.spec.title = title;
  }

  void raise(SurfaceId surface) override {
    std::lock_guard registry(gRegistryLock);
    auto it = gSurfaces.find(surface);
    // A fresh highest number puts the surface on top without renumbering the others. For a child
    // this counts only among the children of the same parent.
    if (it != gSurfaces.end()) it->second.stacking = gNextStacking++;
  }

  void focus(SurfaceId surface) override;

  void setPointer(SurfaceId surface, uint32_t shape) override {
    std::lock_guard registry(gRegistryLock);
    auto it = gSurfaces.find(surface);
    if (it != gSurfaces.end()) it->second.pointer = shape;
  }

  void put(SurfaceId surface, const PixelBuffer &buffer, const PixelRect &area) override {
    std::lock_guard registry(gRegistryLock);
    auto it = gSurfaces.find(surface);
    if (it == gSurfaces.end()) return;
    Surface &s = it->second;
    // The area is cut to both the surface and the buffer, with x1 and y1 exclusive. An area from
    // -5 to 50 on a surface 40 wide, from a buffer 100 wide, copies columns 0 to 39.
    int x0 = std::max(area.x0, 0), y0 = std::max(area.y0, 0);
    int x1 = std::min({area.x1, s.width, buffer.width}), y1 = std::min({area.y1, s.height, buffer.height});
    for (int y = y0; y < y1; ++y) {
      // Rows are stepped in bytes, since bytesPerRow may be more than the pixels of a row need.
      auto row = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(buffer.pixels) +
                                                    size_t(y) * buffer.bytesPerRow);
      std::copy(row + x0, row + std::max(x0, x1), &s.shown[size_t(y) * s.width + x0]);
    }
    // Counts calls on an existing surface, including those whose area was clipped to nothing.
    ++s.puts;
  }

  // Nothing is held back, as put writes straight into the surface's image.
  void flush() override {}

  bool nextEvent(Event &event, int timeoutMs) override { return queue_.take(event, timeoutMs); }
  void wake() override { queue_.wake(); }
  void eventHandled() override { queue_.handled(); }
  void push(Event event) { queue_.push(std::move(event)); }

 private:
  platform::LinkPool<HeadlessLink> &pool_;
  HeadlessLink *link_;
  platform::EventQueue queue_;
};

void HeadlessConnection::focus(SurfaceId surface) {
  std::lock_guard registry(gRegistryLock);
  // An unknown id leaves the focus where it was. No event is queued; only grab reads the result.
  if (gSurfaces.count(surface)) gFocused = surface;
}

// Where the surface stands on the desktop (a child's position is inside
// its frame).
void DesktopOrigin(const Surface &s, int *x, int *y) {
  *x = s.x, *y = s.y;
  // Only one level of parent is added: a child at 10,20 in a frame at 100,50 stands at 110,70.
  // Without its parent it keeps its own position. The caller holds gRegistryLock.
  if (s.spec.role != platform::SurfaceRole::Child) return;
  auto parent = gSurfaces.find(s.spec.parent);
  if (parent != gSurfaces.end()) *x += parent->second.x, *y += parent->second.y;
}

// The desktop as it looks: top-level surfaces in stacking order, each with
// its children above it. Called with gRegistryLock held.
std::vector<uint32_t> ComposeDesktop() {
  std::vector<uint32_t> desktop(size_t(gDesktop.width) * size_t(gDesktop.height), 0);
  auto byStacking = [](const Surface *a, const Surface *b) { return a->stacking < b->stacking; };
  std::vector<const Surface *> tops;
  // Pointers into the map stay valid here because the caller's lock keeps surfaces from being
  // erased.
  for (const auto &[id, s] : gSurfaces)
    if (s.spec.role != platform::SurfaceRole::Child) tops.push_back(&s);
  std::sort(tops.begin(), tops.end(), byStacking);
  auto paint = [&](const Surface &s) {
    int ox, oy;
    DesktopOrigin(s, &ox, &oy);
    // Clips to the desktop by starting inside the surface: at ox -30 painting begins with column
    // 30, and at ox 1270 on a desktop 1280 wide it stops after column 9.
    for (int y = std::max(0, -oy); y < s.height && oy + y < gDesktop.height; ++y)
      for (int x = std::max(0, -ox); x < s.width && ox + x < gDesktop.width; ++x)
        desktop[size_t(oy + y) * gDesktop.width + size_t(ox + x)] = s.shown[size_t(y) * s.width + x];
  };
  // Children are painted right after their own top-level surface, so that the next one up covers
  // them too. A child of a child matches no top-level surface and is not painted.
  for (const Surface *top : tops) {
    paint(*top);
    std::vector<const Surface *> children;
    for (const auto &[id, s] : gSurfaces)
      if (s.spec.role == platform::SurfaceRole::Child && gSurfaces.count(s.spec.parent) &&
          &gSurfaces.at(s.spec.parent) == top)
        children.push_back(&s);
    std::sort(children.begin(), children.end(), byStacking);
    for (const Surface *child : children) paint(*child);
  }
  return desktop;
}

class HeadlessBackend final : public platform::Backend {
 public:
  const char *name() const override { return "headless"; }
  std::unique_ptr<platform::Connection> connect() override {
    HeadlessLink *link = pool_.acquire();
    if (!link) return nullptr;
    return std::make_unique<HeadlessConnection>(pool_, link);
  }
  size_t serverLinks() override { return pool_.openLinks(); }
  platform::DesktopInfo desktop() override {
    std::lock_guard registry(gRegistryLock);
    platform::DesktopInfo info;
    info.width = gDesktop.width;
    info.height = gDesktop.height;
    info.depth = 24;
    info.pressureDevice = gDesktop.pressureDevice;
    return info;
  }
  platform::Clipboard *clipboard() override { return clipboard_.get(); }

  // The frame buffers as the desktop shows them; headless windows have no
  // frame of their own, so both window areas are the focused surface.
  bool grab(platform::GrabArea area, platform::GrabbedImage *out) override {
    std::lock_guard registry(gRegistryLock);
    int x = 0, y = 0, width = gDesktop.width, height = gDesktop.height;
    if (area != platform::GrabArea::Desktop) {
      // gFocused may name a surface destroyed since; as ids are not reused, the lookup then fails
      // instead of finding a newer surface.
      auto it = gSurfaces.find(gFocused);
      if (it == gSurfaces.end()) return false;
      DesktopOrigin(it->second, &x, &y);
      width = it->second.width, height = it->second.height;
      // The far edges must be worked out before x and y are raised to 0. A surface 100 wide at x
      // -20 ends at 80, so 80 columns are grabbed, not 100.
      const int x1 = std::min(x + width, gDesktop.width), y1 = std::min(y + height, gDesktop.height);
      x = std::max(x, 0), y = std::max(y, 0);
      width = x1 - x, height = y1 - y;
      if (width <= 0 || height <= 0) return false;
    }
    // The whole desktop is composed and then cut, so surfaces lying above the focused one appear
    // in the grab.
    const std::vector<uint32_t> desktop = ComposeDesktop();
    out->width = width;
    out->height = height;
    out->pixels.resize(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
      std::copy_n(&desktop[size_t(y + row) * gDesktop.width + x], width, &out->pixels[size_t(row) * width]);
    return true;
  }

 private:
  // Connections keep a reference to this pool, so the backend must outlive them.
  platform::LinkPool<HeadlessLink> pool_{[] { return HeadlessLink::Open(); }};
  std::unique_ptr<platform::Clipboard> clipboard_ = platform::MakeLocalClipboard();
};

}  // namespace

void SetDesktop(int width, int height, bool pressureDevice) {
  // Surfaces are neither moved nor resized; the new size takes effect at the next grab or desktop
  // query.
  std::lock_guard registry(gRegistryLock);
  gDesktop.width = width;
  gDesktop.height = height;
  gDesktop.pressureDevice = pressureDevice;
}

bool Inject(SurfaceId surface, Event event) {
  std::lock_guard registry(gRegistryLock);
  auto it = gSurfaces.find(surface);
  if (it == gSurfaces.end()) return false;
  event.surface = surface;
  // Root coordinates of 0,0 count as not given and are derived: an event at 5,7 in a surface at
  // 100,50 gets 105,57. If either one is set, both are kept.
  if (event.rootX == 0 && event.rootY == 0) {
    event.rootX = it->second.x + event.x;
    event.rootY = it->second.y + event.y;
  }
  // Pushing with the registry lock held keeps the owner alive until the event is queued.
  it->second.owner->push(std::move(event));
  return true;
}

// The promise lives only in the queued call: when the surface's connection
// goes before the call runs (its window closed meanwhile), the promise goes
// with the queue and the wait ends at once, false, not at the time-out.
bool Sync(SurfaceId surface) {
  std::future<void> handled;
  {
    // The end of this block drops the local pointer, leaving the queued call as the promise's only
    // holder. The caller must not be the surface's own GUI thread, which could not take the call
    // while it waits here.
    auto done = std::make_shared<std::promise<void>>();
    handled = done->get_future();
    Event event;
    event.kind = EventKind::Call;
    event.call = [done] { done->set_value(); };
    if (!Inject(surface, std::move(event))) return false;
  }
  if (handled.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return false;
  try {
    // A promise dropped unfulfilled also makes the future ready, so only get tells the two apart,
    // by throwing.
    handled.get();
    return true;
  } catch (const std::future_error &) {
    return false;
  }
}

SurfaceState Describe(SurfaceId surface) {
  std::lock_guard registry(gRegistryLock);
  SurfaceState state;
  auto it = gSurfaces.find(surface);
  // An unknown surface yields the state as constructed, with exists not set here.
  if (it == gSurfaces.end()) return state;
  const Surface &s = it->second;
  state.exists = true;
  state.role = s.spec.role;
  state.parent = s.spec.parent;
  state.x = s.x;
  state.y = s.y;
  state.width = s.width;
  state.height = s.height;
  state.title = s.spec.title;
  state.stacking = s.stacking;
  state.puts = s.puts;
  state.pointer = s.pointer;
  return state;
}

uint32_t ShownPixel(SurfaceId surface, int x, int y) {
  std::lock_guard registry(gRegistryLock);
  auto it = gSurfaces.find(surface);
  if (it == gSurfaces.end()) return 0;
  const Surface &s = it->second;
  // Coordinates are the surface's own, and whatever covers it is ignored. The 0 returned outside
  // it looks the same as a black pixel.
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  return s.shown[size_t(y) * s.width + x];
}

int Clients() { return gClients.load(); }

std::vector<SurfaceId> Surfaces() {
  std::lock_guard registry(gRegistryLock);
  std::vector<SurfaceId> ids;
  // The map is sorted by id, so the list is in order of creation.
  for (const auto &entry : gSurfaces) ids.push_back(entry.first);
  return ids;
}

}  // namespace qv::headless

namespace qv::platform {

// Nothing is reported through the string, which is left untouched.
std::unique_ptr<Backend> MakeHeadlessBackend(std::string *) { return std::make_unique<headless::HeadlessBackend>(); }

}  // namespace qv::platform
