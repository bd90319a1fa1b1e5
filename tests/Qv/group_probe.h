// A member class for the Group and Window tests: fixed sizes given as
// attributes, a colour it fills its box with, and records of the draws,
// input events and shortcut calls it received (with the task each ran on).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "host/exec/exec.h"

namespace probe {

// Attributes: sizes packed as width | height << 16.
enum : ULONG {
  kProbeClassID = 0x7F90000,
  kSetMin = 0x7F9000A,
  kSetMax = 0x7F90014,
  kSetNominal = 0x7F9001E,
  kSetColour = 0x7F90028,  // 0x00BBGGRR; the box is filled with it when drawn
  kBlock = 0x7F90032,      // blocks the calling thread until Release()
  kShortcut = 0x7F9003C,   // records that a shortcut ran
};

constexpr IPTR Pack(LONG w, LONG h) { return static_cast<IPTR>(w) | (static_cast<IPTR>(h) << 16); }

struct Record {
  std::mutex lock;
  std::vector<ULONG> draws;            // objects drawn on a window thread, in order
  std::vector<Task *> drawTasks;
  std::vector<std::pair<ULONG, Qv_InputEvent>> events;  // consumed button events
  std::vector<ULONG> shortcuts;
  // The blocking method.
  std::condition_variable released;
  bool blocked = false, open = false;
};

inline Record &Log() {
  static Record record;
  return record;
}

inline void Reset() {
  Record &r = Log();
  std::lock_guard<std::mutex> g(r.lock);
  r.draws.clear();
  r.drawTasks.clear();
  r.events.clear();
  r.shortcuts.clear();
  r.blocked = r.open = false;
}

inline void Release() {
  Record &r = Log();
  {
    std::lock_guard<std::mutex> g(r.lock);
    r.open = true;
  }
  r.released.notify_all();
}

inline bool WaitBlocked(int ms) {
  for (int i = 0; i < ms; ++i) {
    {
      std::lock_guard<std::mutex> g(Log().lock);
      if (Log().blocked) return true;
    }
    Delay(1);
  }
  return false;
}

struct ProbeObject {
  Qv_Object Header;
  LONG minW, minH, maxW, maxH, w, h;
  ULONG colour;
};

inline bool SetUpProbe(Qv_Object *obj, TagItem *) {
  auto *self = reinterpret_cast<ProbeObject *>(obj);
  self->maxW = self->maxH = 0x7FFF;
  self->colour = 0xFFFFFFFF;
  return true;
}

inline Qv_ObjectBox *BoxOf(ULONG object) {
  return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
}

inline IPTR DoProbe(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<ProbeObject *>(obj);
  const ULONG handle = obj->Handle;
  switch (id) {
    case kSetMin: self->minW = args[0] & 0xFFFF; self->minH = (args[0] >> 16) & 0xFFFF; return 0;
    case kSetMax: self->maxW = args[0] & 0xFFFF; self->maxH = (args[0] >> 16) & 0xFFFF; return 0;
    case kSetNominal: self->w = args[0] & 0xFFFF; self->h = (args[0] >> 16) & 0xFFFF; return 0;
    case kSetColour: self->colour = static_cast<ULONG>(args[0]); return 0;
    case Qv_AskObjectSize: {
      Qv_ObjectBox *b = BoxOf(handle);
      b->MinWidth = self->minW;
      b->MinHeight = self->minH;
      b->MaxWidth = self->maxW;
      b->MaxHeight = self->maxH;
      b->Width = std::max(self->w, self->minW);
      b->Height = std::max(self->h, self->minH);
      return 0;
    }
    case Qv_DrawObject: {
      Qv_DrawInfo *di = Qv_LockDrawInfo(handle);  // queued when not on the window's thread
      if (!di) return 0;
      {
        std::lock_guard<std::mutex> g(Log().lock);
        Log().draws.push_back(handle);
        Log().drawTasks.push_back(FindTask(nullptr));
      }
      const Qv_ObjectBox *b = BoxOf(handle);
      if (self->colour != 0xFFFFFFFF) Qv_FillRectRGB(di, b->X, b->Y, b->Width, b->Height, 0, self->colour);
      Qv_UnlockDrawInfo(handle);
      return 0;
    }
    case Qv_HandleIDCMP: {
      const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
      if (event->Class != QvIDCMP_MouseButtons) return 2;
      if (!Qv_IsCoordOverObject(handle, event->MouseX, event->MouseY)) return 2;
      std::lock_guard<std::mutex> g(Log().lock);
      Log().events.push_back({handle, *event});
      return 1;
    }
    case kBlock: {
      std::unique_lock<std::mutex> g(Log().lock);
      Log().blocked = true;
      Log().released.wait_for(g, std::chrono::seconds(5), [] { return Log().open; });
      return 0;
    }
    case kShortcut: {
      std::lock_guard<std::mutex> g(Log().lock);
      Log().shortcuts.push_back(handle);
      return 1;
    }
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

inline constexpr qv::ClassInfo kProbeInfo{.Name = "LayoutProbe",
                                          .Super = "Root",
                                          .ClassID = kProbeClassID,
                                          .InstanceSize = sizeof(ProbeObject),
                                          .Do = DoProbe,
                                          .Setup = SetUpProbe};

// Registers the class once per run of the object system.
inline void Register() { ASSERT_TRUE(qv::ClassOf<kProbeInfo>::Init()); }

// A probe with a minimum size and optionally a maximum and weight.
inline ULONG Make(LONG minW, LONG minH, LONG maxW = 0x7FFF, LONG maxH = 0x7FFF, LONG weight = 100) {
  ULONG p = Qv_CreateObject("LayoutProbe", kSetMin, Pack(minW, minH), kSetMax, Pack(maxW, maxH));
  Qv_DoMethod(p, Qv_SetObjectWeight, weight);
  return p;
}

}  // namespace probe
