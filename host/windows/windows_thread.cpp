// The GUI thread of a host window or of the screen: its connection, its
// event loop (the 100 ms tick is the poll time-out only while the window
// wants ticks; otherwise it sleeps until something happens), the requests
// other threads queue for it, and putting damaged areas of its frame buffer.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include <unistd.h>

#include "host/exec/hugeblocks.h"
#include "host/windows/windows_private.h"
#include "platform/eventqueue.h"

namespace qv::win {
namespace {

// A frame buffer whose first fill spans this much is mapped in huge pages.
constexpr size_t kHugeSpan = size_t(2) << 20;

std::atomic<bool> gDisplayLost{false};
std::atomic<void (*)()> gDisplayLostHook{nullptr};

// Once, on the first GUI thread that hears of it.
void DisplayLost() {
  if (gDisplayLost.exchange(true)) return;
  std::fputs("vellichrome: the connection to the display was lost; the program ends\n", stderr);
  if (void (*hook)() = gDisplayLostHook.load()) hook();
  // The orderly end may block in Xlib on a connection whose server has gone
  // (a call made before its loss was seen): give it time, then end anyway,
  // taking the hand-over socket along, rather than hang without a display.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::fputs("vellichrome: the windows did not close in time; ending without them\n", stderr);
    unlink(Qv_HandOverSocketPath().c_str());
    _exit(1);
  }).detach();
}

}  // namespace

uint64_t &HandledEventOrder() {
  thread_local uint64_t order = 0;
  return order;
}

GuiThread::~GuiThread() {
  if (started_) StopAndJoin();
  if (!abandoned_) FreeFrameBuffer();
}

bool GuiThread::Start(const char *name) {
  // A thread of our own size: the loop, the backend and the hooks into the
  // toolkit run on it.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 1024 * 1024);
  pthread_t handle;
  auto entry = [](void *self) -> void * {
    static_cast<GuiThread *>(self)->Main();
    return nullptr;
  };
  int failed = pthread_create(&handle, &attributes, entry, this);
  pthread_attr_destroy(&attributes);
  if (failed) return false;
  pthread_setname_np(handle, name);
  nativeThread_ = handle;
  started_ = true;
  return true;
}

// The wake-up is called with requestLock_ held: Main clears wake_ under
// that lock before it destroys the connection, so the connection is alive
// for the call. The connection never takes requestLock_.
//
// Once the display is lost, a thread that was inside Xlib at that moment
// may wait there for ever; it is given a while and then left to the
// process's end, which follows the loss.
bool GuiThread::StopAndJoin() {
  {
    std::lock_guard lock(requestLock_);
    quit_ = true;
    if (wake_) wake_();
  }
  if (!started_ || OnThisThread()) return true;
  if (!JoinAfterLoss()) {
    pthread_detach(nativeThread_);
    started_ = false;
    abandoned_ = true;
    return false;
  }
  started_ = false;
  return true;
}

// false: the display is lost and the thread did not end in time.
bool GuiThread::JoinAfterLoss() {
  while (!gDisplayLost.load()) {
    timespec soon;
    clock_gettime(CLOCK_REALTIME, &soon);
    soon.tv_nsec += 100 * 1000 * 1000;
    if (soon.tv_nsec >= 1000 * 1000 * 1000) {
      soon.tv_nsec -= 1000 * 1000 * 1000;
      ++soon.tv_sec;
    }
    if (pthread_timedjoin_np(nativeThread_, nullptr, &soon) == 0) return true;
  }
  timespec limit;
  clock_gettime(CLOCK_REALTIME, &limit);
  limit.tv_sec += 2;
  return pthread_timedjoin_np(nativeThread_, nullptr, &limit) == 0;
}

void GuiThread::Main() {
  threadId_.store(std::this_thread::get_id());
  platform::Backend *backend = Backend();
  conn_ = backend ? backend->connect() : nullptr;
  bool ok = conn_ && SetUp();
  if (ok) {
    {
      std::lock_guard lock(requestLock_);
      platform::Connection *conn = conn_.get();
      wake_ = [conn] { conn->wake(); };
    }
    Opened(true);
    FinishFillAfterOpening(true);
    Loop();
    TearDown();
  } else {
    FinishFillAfterOpening(false);
    Opened(false);
  }
  {
    std::lock_guard lock(requestLock_);
    wake_ = nullptr;
    quit_ = true;
    ended_ = true;
  }
  RunRequests();  // tells waiting callers that nothing ran
  if (conn_ && surface_) conn_->destroySurface(surface_);
  surface_ = 0;
  conn_.reset();
}

// The loop sleeps in the connection until an event, a request, damage or a
// wake-up comes; only while WantsTicks holds does the tick bound the sleep.
void GuiThread::Loop() {
  using Clock = std::chrono::steady_clock;
  bool ticking = false;
  Clock::time_point nextTick;
  for (;;) {
    {
      std::lock_guard lock(requestLock_);
      if (quit_) return;
    }
    const bool wantsTicks = WantsTicks();
    if (wantsTicks && !ticking) nextTick = Clock::now() + std::chrono::milliseconds(kTickMs);
    ticking = wantsTicks;
    int wait = -1;
    if (ticking) wait = std::max(0, int(std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count()));
    platform::Event event;
    const bool got = conn_->nextEvent(event, wait);
    wakeUps_.fetch_add(1, std::memory_order_relaxed);
    if (got) {
      Dispatch(event);
      // Everything already queued before the requests and the put.
      while (conn_->nextEvent(event, 0)) Dispatch(event);
    }
    RunOrderedBefore(UINT64_MAX);
    RunRequests();
    auto now = Clock::now();
    if (ticking && now >= nextTick) {
      Tick();
      nextTick += std::chrono::milliseconds(kTickMs);
      if (nextTick < now) nextTick = now + std::chrono::milliseconds(kTickMs);
    }
    PutDamage();
  }
}

void GuiThread::Nudge() {
  std::lock_guard lock(requestLock_);
  if (wake_) wake_();
}

// A call injected among the events runs once everything before it is
// handled and shown.
void GuiThread::Dispatch(platform::Event &event) {
  if (event.kind == platform::EventKind::ConnectionLost) {
    DisplayLost();
    return;
  }
  if (event.kind != platform::EventKind::Call) {
    // Button and key input given other windows before this one changes the
    // activation first, and what that activation asked of this thread is
    // done before this event.
    if (platform::IsButtonOrKey(event)) AwaitEarlierEvents(event.order, surface_);
    RunOrderedBefore(event.order);
    HandledEventOrder() = event.order;
    HandleEvent(event);
    HandledEventOrder() = 0;
    conn_->eventHandled();
    return;
  }
  // What the activation asked of this thread before the call is done
  // before it too (a deactivated window's notice).
  RunOrderedBefore(event.order);
  RunRequests();
  PutDamage();
  if (event.call) event.call();
}

void GuiThread::Post(std::function<void(bool)> fn) {
  {
    std::lock_guard lock(requestLock_);
    if (!ended_) {
      requests_.push_back(std::move(fn));
      fn = nullptr;
      if (wake_) wake_();
    }
  }
  if (fn) fn(false);  // the loop is gone: the request cannot run
}

void GuiThread::PostAfterEarlierEvents(uint64_t order, std::function<void()> fn) {
  std::lock_guard lock(requestLock_);
  if (ended_) return;
  ordered_.push_back({order, std::move(fn)});
  if (wake_) wake_();
}

// The events placed before a request's were all queued before it was
// posted (one reader numbers and routes the input), so with the queue
// empty every request may run.
void GuiThread::RunOrderedBefore(uint64_t order) {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(requestLock_);
      auto it = std::find_if(ordered_.begin(), ordered_.end(), [order](const auto &r) { return r.first < order; });
      if (it == ordered_.end() || ended_) return;
      fn = std::move(it->second);
      ordered_.erase(it);
    }
    fn();
  }
}

void GuiThread::RunRequests() {
  for (;;) {
    std::function<void(bool)> fn;
    bool run;
    {
      std::lock_guard lock(requestLock_);
      if (requests_.empty()) return;
      fn = std::move(requests_.front());
      requests_.pop_front();
      run = !ended_;
    }
    fn(run);
  }
}

IPTR GuiThread::Call(const std::function<IPTR()> &fn) {
  if (OnThisThread()) return fn();
  auto result = std::make_shared<std::promise<IPTR>>();
  std::future<IPTR> answer = result->get_future();
  Post([result, &fn](bool run) { result->set_value(run ? fn() : 0); });
  return answer.get();
}

namespace {

platform::PixelRect Bounds(const platform::PixelRect &a, const platform::PixelRect &b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

platform::PixelRect Overlap(const platform::PixelRect &a, const platform::PixelRect &b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace

void GuiThread::AddDamage(const platform::PixelRect &area) {
  if (area.empty()) return;
  {
    std::lock_guard lock(damageLock_);
    drawn_ = Bounds(drawn_, area);
  }
  QueueDamage(area);
}

void GuiThread::AddExposed(const platform::PixelRect &area) {
  platform::PixelRect shown;
  {
    std::lock_guard lock(damageLock_);
    shown = Overlap(area, drawn_);
  }
  if (!shown.empty()) QueueDamage(shown);
}

void GuiThread::QueueDamage(const platform::PixelRect &area) {
  bool wasEmpty;
  {
    std::lock_guard lock(damageLock_);
    wasEmpty = damage_.empty();
    damage_ = Bounds(damage_, area);
  }
  if (wasEmpty && !OnThisThread()) {
    std::lock_guard lock(requestLock_);
    if (wake_) wake_();
  }
}

void GuiThread::PutDamage() {
  platform::PixelRect area;
  {
    std::lock_guard lock(damageLock_);
    area = damage_;
    damage_ = platform::PixelRect();
  }
  area.x1 = std::min(area.x1, surfaceWidth_);
  area.y1 = std::min(area.y1, surfaceHeight_);
  if (area.empty() || !surface_ || !pixels_) return;
  platform::PixelBuffer buffer{pixels_, size_t(stride_) * 4, capacityWidth_, capacityHeight_};
  {
    std::lock_guard pixels(pixelLock_);
    conn_->put(surface_, buffer, area);
  }
  conn_->flush();
}

bool GuiThread::AllocFrameBuffer(int width, int height, int rowsFilled) {
  width = std::max(width, 1);
  height = std::clamp(height, 1, 65535);
  width = std::min(width, 65535);
  // Zero pages either way: rows never drawn cost nothing.
  const size_t rowBytes = size_t(width) * 4, bytes = rowBytes * size_t(height);
  const bool hugePages = rowBytes * size_t(std::clamp(rowsFilled, 0, height)) >= kHugeSpan;
  void *block = hugePages ? Qv_MapHugeBlock(bytes) : Qv_MapSmallPageBlock(bytes);
  if (block) mappedBytes_ = bytes;
  pixels_ = static_cast<uint32_t *>(block);
  if (!pixels_) pixels_ = static_cast<uint32_t *>(std::calloc(bytes, 1));
  if (!pixels_) return false;
  stride_ = width;
  capacityWidth_ = width;
  capacityHeight_ = height;
  Qv_InitFrameBuffer(&bitmap_, pixels_, ULONG(width), ULONG(height), ULONG(width) * 4);
  bitmap_.PixelLock = &pixelLock_;
  return true;
}

void GuiThread::FreeFrameBuffer() {
  if (mappedBytes_) {
    Qv_UnmapHugeBlock(pixels_, mappedBytes_);
  } else {
    std::free(pixels_);
  }
  pixels_ = nullptr;
  mappedBytes_ = 0;
}

void GuiThread::FillAfterOpening(int x0, int y0, int x1, int y1, uint32_t pixel) {
  if (!fillPending_) pixelLock_.lock();
  fillPending_ = true;
  pendingFill_ = {x0, y0, x1, y1};
  pendingFillPixel_ = pixel;
}

void GuiThread::FinishFillAfterOpening(bool opened) {
  if (!fillPending_) return;
  if (opened) Fill(pendingFill_.x0, pendingFill_.y0, pendingFill_.x1, pendingFill_.y1, pendingFillPixel_);
  fillPending_ = false;
  pixelLock_.unlock();
}

void GuiThread::Fill(int x0, int y0, int x1, int y1, uint32_t pixel) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, capacityWidth_);
  y1 = std::min(y1, capacityHeight_);
  std::lock_guard pixels(pixelLock_);
  for (int y = y0; y < y1; ++y) std::fill(Row(y) + x0, Row(y) + std::max(x0, x1), pixel);
}

}  // namespace qv::win

void Qv_SetDisplayLostHook(void (*hook)()) { qv::win::gDisplayLostHook.store(hook); }

BOOL Qv_DisplayWasLost() { return qv::win::gDisplayLost.load() ? TRUE : FALSE; }
