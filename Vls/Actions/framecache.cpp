// The frame cache, going to a frame and playing a sequence (framecache.h).
#include "Vls/Actions/framecache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Qv/main.h"
#include "Vls/Actions/framesequence.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/lib/record/imageids.h"

namespace {

// A frame loads as a bare record (0x10) without messages (4) or undo
// planes (0x400).
constexpr ULONG kLoadFrame = 0x414;
// A frame is written quietly (4) and without a backup file (0x40).
constexpr ULONG kSaveFrame = 0x44;
constexpr float kDefaultFps = 30.0f;

class CacheLock {
 public:
  explicit CacheLock(Qv_FrameCache *cache) : cache_(cache) { ObtainSemaphore(&cache_->lock); }
  ~CacheLock() { ReleaseSemaphore(&cache_->lock); }
  CacheLock(const CacheLock &) = delete;
  CacheLock &operator=(const CacheLock &) = delete;

 private:
  Qv_FrameCache *cache_;
};

ULONG SizeKB(const Qv_Image *frame) {
  const uint64_t kb = uint64_t(frame->width) * frame->height * 3 / 1024;
  return ULONG(frame->depth == 96 ? kb * 4 : kb);
}

// Takes the oldest unused entries out while the cache is over its limit;
// the caller disposes their frames once the lock is released.
std::vector<Qv_Image *> TrimLocked(Qv_FrameCache *cache) {
  std::vector<Qv_Image *> dropped;
  const uint64_t limit_kb = uint64_t(cache->limit_mb.load()) * 1024;
  for (auto it = cache->entries.end(); it != cache->entries.begin() && cache->total_kb > limit_kb;) {
    --it;
    if (it->uses != 0) continue;
    cache->total_kb -= it->size_kb;
    dropped.push_back(it->frame);
    it = cache->entries.erase(it);
  }
  return dropped;
}

void DisposeAll(const std::vector<Qv_Image *> &frames) {
  for (Qv_Image *frame : frames) Qv_DisposeImageObject(frame);
}

Qv_Image *FromCache(Qv_FrameCache *cache, const char *path) {
  for (Qv_FrameCacheEntry &entry : cache->entries)
    if (std::strcmp(entry.frame->path, path) == 0) {
      ++entry.uses;
      return entry.frame;
    }
  return nullptr;
}

Qv_Image *RootImage() { return Qv_ImageBase ? Qv_ImageBase->RootImage : nullptr; }

// Tells the image and the root image.
template <class... Values>
void NotifyBoth(Qv_Image *image, ULONG id, Values... values) {
  Qv_DoImageNotify(image, id, values...);
  if (RootImage() && RootImage() != image) Qv_DoImageNotify(RootImage(), id, values...);
}

// The image's path with frame n put in; empty when it carries no number.
std::string FramePath(const Qv_Image *image, LONG n) {
  std::string name(std::strlen(image->path) + 16, '\0');
  if (!Qv_ChangeFileNameFrameNumber(image->path, name.data(), ULONG(name.size()), n)) return {};
  name.resize(std::strlen(name.c_str()));
  return name;
}

// Secondary and alpha images that follow the frames move with the image.
void MoveFollowers(Qv_Image *image, LONG n) {
  for (Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer)) {
    if (layer->lock_secondary_frame && layer->secondary_image)
      Qv_DoImageMethod(layer->secondary_image, Qv_SetImageFrame, layer->secondary_frame_offset + n);
    if (layer->lock_alpha_frame && layer->alpha_image)
      Qv_DoImageMethod(layer->alpha_image, Qv_SetImageFrame, layer->alpha_frame_offset + n);
  }
}

}  // namespace

Qv_FrameCache *Qv__NewFrameCache() {
  auto *cache = new Qv_FrameCache;
  InitSemaphore(&cache->lock);
  return cache;
}

void Qv__FreeFrameCache(Qv_FrameCache *cache) {
  if (!cache) return;
  std::vector<Qv_Image *> frames;
  {
    CacheLock hold(cache);
    for (const Qv_FrameCacheEntry &entry : cache->entries) frames.push_back(entry.frame);
    cache->entries.clear();
    cache->total_kb = 0;
  }
  DisposeAll(frames);
  CleanupSemaphore(&cache->lock);
  delete cache;
}

void Qv__SetFrameCacheLimit(Qv_FrameCache *cache, ULONG mb) {
  if (cache) cache->limit_mb.store(mb);
}

Qv_Image *Qv__ObtainCachedFrame(Qv_FrameCache *cache, CONST_STRPTR path) {
  if (!cache || !path || !*path) return nullptr;
  std::vector<Qv_Image *> dropped;
  {
    CacheLock hold(cache);
    if (Qv_Image *frame = FromCache(cache, path)) return frame;
    dropped = TrimLocked(cache);
  }
  DisposeAll(dropped);
  const auto load = Qv_GetImageHooks().LoadImage;
  Qv_Image *frame = load ? load(path, nullptr, 0, kLoadFrame, nullptr) : nullptr;
  if (!frame) return nullptr;
  // The entry is keyed by the name asked for.
  std::snprintf(frame->path, sizeof(frame->path), "%s", path);
  CacheLock hold(cache);
  cache->entries.push_front(Qv_FrameCacheEntry{frame, 1, SizeKB(frame)});
  cache->total_kb += cache->entries.front().size_kb;
  return frame;
}

void Qv__ReleaseCachedFrame(Qv_FrameCache *cache, Qv_Image *frame) {
  if (!cache || !frame) return;
  CacheLock hold(cache);
  for (Qv_FrameCacheEntry &entry : cache->entries)
    if (entry.frame == frame) {
      if (entry.uses) --entry.uses;
      return;
    }
}

void Qv__StoreFrameToCache(Qv_FrameCache *cache, Qv_Image *image) {
  if (!image || !image->path[0]) return;
  if (const auto save = Qv_GetImageHooks().SaveImage) {
    char path[QvMAX_PATH];
    std::snprintf(path, sizeof(path), "%s", image->path);
    save(image, path, image->format_name, 0, kSaveFrame, nullptr);  // the save says why it failed
  }
  if (!cache) return;
  CacheLock hold(cache);
  for (Qv_FrameCacheEntry &entry : cache->entries)
    if (std::strcmp(entry.frame->path, image->path) == 0) {
      Qv_BlitImageToImage(entry.frame, 0, 0, image, 0, 0, LONG(image->width), LONG(image->height), 255, 0);
      return;
    }
}

ULONG Qv__GoToFrame(Qv_Image *image, LONG n, ULONG flags) {
  if (!image || n < 0) return 0;
  Qv_FrameCache *cache = Qv_ImageBase ? Qv_ImageBase->FrameCache : nullptr;
  if (flags & QvFrame_WriteChanges) Qv__StoreFrameToCache(cache, image);
  if (flags & QvFrame_FixEachFrame)
    for (Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer)) {
      Qv_DoLayerDoesntNeedsFixing(layer);
      Qv_DoImageMethod(layer, Qv_ClearLayerData);
    }
  const std::string path = FramePath(image, n);
  if (path.empty() || path.size() >= sizeof(image->path)) return 0;
  std::memcpy(image->path, path.c_str(), path.size() + 1);
  Qv_Image *frame = Qv__ObtainCachedFrame(cache, image->path);
  if (!frame) return 0;
  {
    Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
    if (locked)
      Qv_BlitImageToImage(image, 0, 0, frame, 0, 0, LONG(image->width), LONG(image->height), 255, QvBlit_ToUndo);
  }
  Qv__ReleaseCachedFrame(cache, frame);
  image->frame = ULONG(n);
  MoveFollowers(image, n);
  NotifyBoth(image, Qv_SetImageFrame, n);
  if (!image->restore_pending) Qv_FullProcessImage(image);
  else Qv_CopyUndoToImageData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
  // Every pixel changed: a view drawn smaller renews its reduced copies and
  // the thumbnails follow, where a plain redraw would show the frame left.
  // The views take their titles from the frame's file name.
  Qv_ModifiedAllImageData(image);
  Qv__FireImageDataModified(image, QvModified_Saved, 0, 0, LONG(image->width), LONG(image->height));
  return 1;
}

namespace {

// Loads the frames the cache has room for, from the current one on; false
// when a newer call arrived meanwhile.
bool BufferAhead(Qv_FrameCache *cache, Qv_Image *image) {
  const uint64_t count = Qv__FramesToBuffer(cache, image);
  for (uint64_t i = 0; i < count; ++i) {
    if (Qv_CheckImageMsgPort(image)) return false;
    const std::string path = FramePath(image, LONG(image->frame + i));
    if (Qv_Image *frame = Qv__ObtainCachedFrame(cache, path.c_str())) Qv__ReleaseCachedFrame(cache, frame);
  }
  return true;
}

}  // namespace

ULONG Qv__FramesToBuffer(Qv_FrameCache *cache, const Qv_Image *image) {
  if (!cache || !image || image->frame > image->last_frame) return 0;
  // Frames in use stay; the rest of the limit holds frames of this size.
  uint64_t in_use_kb = 0;
  {
    CacheLock hold(cache);
    for (const Qv_FrameCacheEntry &entry : cache->entries) in_use_kb += entry.uses ? entry.size_kb : 0;
  }
  const uint64_t limit_kb = uint64_t(cache->limit_mb.load()) * 1024;
  const uint64_t frame_kb = std::max<uint64_t>(SizeKB(image), 1);
  const uint64_t room = limit_kb > in_use_kb ? (limit_kb - in_use_kb) / frame_kb : 0;
  const uint64_t left = uint64_t(image->last_frame) - image->frame + 1;
  return ULONG(std::min<uint64_t>(std::clamp<uint64_t>(room, 1, left), 0xFFFFFFFFu));
}

void Qv__PlayFrameSequence(Qv_FrameCache *cache, Qv_Image *image) {
  if (!cache || !image) return;
  if (image->frame == image->last_frame) Qv_DoImageMethod(image, Qv_SetImageFrame, image->first_frame);
  NotifyBoth(image, Qv_SequenceBuffering, image->frame);
  const bool buffered = BufferAhead(cache, image);
  NotifyBoth(image, Qv_SequenceBuffered);
  if (!buffered) return;
  NotifyBoth(image, Qv_PlaySequence, image->frame);
  // Frame k of the run is due at start + k periods: the thread sleeps until
  // each frame's time, so slow frames do not push the later ones back (a
  // frame already late is shown at once).
  const float fps = image->fps > 0.0f ? image->fps : kDefaultFps;
  const std::chrono::duration<double> period(1.0 / fps);
  const auto start = std::chrono::steady_clock::now();
  const ULONG first = image->frame;
  for (ULONG f = first; f <= image->last_frame; ++f) {
    const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * double(f - first));
    std::this_thread::sleep_until(due);
    if (Qv_CheckImageMsgPort(image)) break;
    Qv_DoImageMethod(image, Qv_SetImageFrame, f);
    if (f == 0xFFFFFFFFu) break;
  }
  NotifyBoth(image, Qv_SequenceStopped);
}
