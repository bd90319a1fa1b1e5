// Object queries: composition, containment, class ids, boxes.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Qv/LinkedList.h"
#include "Qv/main_internal.h"
#include "host/dos/dos.h"

namespace {

// Guards the walks below against a damaged chain that loops.
constexpr int kMaxChain = 1 << 16;

// Each caller below tests the result for null before it reads the box.
Qv_ObjectBox *BoxOf(ULONG handle) {
  return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(handle, Qv_GetObjectBox));
}


// Reads a header word of a live object (pinned while read); false when the
// handle is invalid.
bool HeaderWord(ULONG handle, ULONG Qv_Object::*field, ULONG *value) {
  // The pin keeps the object's memory from going away between finding the object and reading the
  // word. It is released on the one path that took it.
  Qv_Object *instance = qv::FindInstance(handle, true, false);
  if (!instance) return false;
  *value = instance->*field;
  qv::Unpin(instance);
  return true;
}

// One formatted line of the report (the format is always the program's own).
__attribute__((format(printf, 1, 2))) std::string Line(const char *format, ...) {
  va_list args, again;
  va_start(args, format);
  // The measuring pass uses up its argument list, so the writing pass needs a copy taken
  // beforehand.
  va_copy(again, args);
  // With no buffer and size 0 this only returns the length, without the terminating zero. A
  // negative result means a formatting error and gives an empty line.
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line(length > 0 ? size_t(length) : 0, '\0');
  // The size passed includes the terminator, which lands on the zero that std::string keeps after
  // its last character.
  if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  return line;
}

}  // namespace

// Follows DerivedHandle from a superclass part outwards to the object that nothing derives from.
// If part 5 belongs to object 9, both 5 and 9 give 9. Handle 0, or a handle in the chain that is
// no longer valid, gives 0.
ULONG Qv_GetTopMostObject(ULONG handle) {
  for (int step = 0; handle && step < kMaxChain; ++step) {
    ULONG derived = 0;
    if (!HeaderWord(handle, &Qv_Object::DerivedHandle, &derived)) return 0;
    if (derived == 0) return handle;
    handle = derived;
  }
  return handle;
}

// The opposite walk: follows SuperHandle inwards until a part has no superclass part of its own.
// Invalid handles and chains longer than kMaxChain give 0.
ULONG Qv_GetRootPart(ULONG handle) {
  for (int step = 0; handle && step < kMaxChain; ++step) {
    ULONG inner = 0;
    if (!HeaderWord(handle, &Qv_Object::SuperHandle, &inner)) return 0;
    if (inner == 0) return handle;
    handle = inner;
  }
  return 0;
}

// The parent is read atomically and without a lock, so it may already have changed by the time the
// caller uses it. An object without a box has no parent here.
ULONG Qv_GetParentObject(ULONG handle) {
  Qv_ObjectBox *box = BoxOf(handle);
  return box ? __atomic_load_n(&box->Parent, __ATOMIC_ACQUIRE) : 0;
}

// Answers for exactly the part the handle names, not for the topmost object. 0 stands both for an
// invalid handle and for an object without a class.
ULONG Qv_GetObjectClassID(ULONG handle) {
  Qv_Object *instance = Qv_LockObjectInstance(handle);
  if (!instance) return 0;
  const ULONG id = instance->Class ? instance->Class->ClassID : 0;
  Qv_UnlockObjectInstance(instance);
  return id;
}

// Starts at the parent, so the object itself never counts as a match. The answer is the ancestor's
// topmost handle, even when it was one of its superclass parts that carried the class id.
ULONG Qv_SearchHierachyForClassId(ULONG handle, ULONG classId) {
  ULONG current = Qv_GetTopMostObject(handle);
  for (int step = 0; current && step < kMaxChain; ++step) {
    // The stored parent may be a superclass part, so it is raised to its topmost object before its
    // parts are searched. At the root the parent is 0, which stays 0 and ends the search.
    const ULONG ancestor = Qv_GetTopMostObject(Qv_GetParentObject(current));
    if (!ancestor) return 0;
    // The ancestor's own class, or that of any of its superclass parts.
    for (ULONG part = ancestor; part;) {
      Qv_Object *instance = Qv_LockObjectInstance(part);
      if (!instance) break;
      const bool match = instance->Class && instance->Class->ClassID == classId;
      // Read before unlocking, because the instance must not be touched once the lock is given
      // back.
      const ULONG inner = instance->SuperHandle;
      Qv_UnlockObjectInstance(instance);
      if (match) return ancestor;
      part = inner;
    }
    current = ancestor;
  }
  return 0;
}

// The successor is asked for only after the method has run, so the method must leave the member in
// the list. Every member gets the same argument words, and the step limit ends a list that loops.
void Qv_DoMethodForAllA(ULONG listObject, ULONG methodId, IPTR *args) {
  ULONG member = static_cast<ULONG>(Qv_DoMethod(listObject, Qv_GetFirstItem));
  for (int step = 0; member && step < (1 << 24); ++step) {
    Qv_DoMethodA(member, methodId, args);
    member = static_cast<ULONG>(Qv_DoMethod(listObject, Qv_GetNextItem, member));
  }
}

ULONG Qv_IsCoordOverObject(ULONG handle, LONG x, LONG y) {
  if (!handle) return 0;
  Qv_ObjectBox *box = BoxOf(handle);
  if (!box || Qv_DoMethod(handle, Qv_GetHideCount) != 0) return 0;
  // The right and bottom edges are exclusive: with X 10 and Width 5, x from 10 to 14 is inside and
  // 15 is not. Neighbouring boxes therefore never both claim a point.
  return x >= box->X && x < box->X + box->Width && y >= box->Y && y < box->Y + box->Height;
}

void Qv_RelayoutAndRedrawObject(ULONG handle) {
  Qv_ObjectBox *box = BoxOf(handle);
  if (!box) return;
  // Copied before the method calls, which may change the box, so that the object is laid out again
  // in the same place with the same clip region.
  const LONG x = box->X, y = box->Y, width = box->Width, height = box->Height;
  Region *clip = box->ClipRegion;
  // The order matters: sizes are asked for first, then the box is set from them, then the clip
  // region is put back, and drawing comes last.
  Qv_DoMethod(handle, Qv_AskObjectSize);
  Qv_DoMethod(handle, Qv_SetObjectBox, x, y, width, height);
  if (clip) Qv_DoMethod(handle, Qv_SetClipRegion, clip);
  Qv_DoMethod(handle, Qv_DrawObject);
}

void Qv_DebugDoClassMethod(Qv_Object *, ULONG methodId, IPTR *) {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ObtainSemaphore(&gd->Lock);
  for (Qv_Class *c = gd->FirstClass; c; c = c->Succ) {
    // The upper 16 bits of a method id are the class id: 0x138A0028 belongs to class 0x138A0000.
    if (c->ClassID != (methodId & 0xFFFF0000u)) continue;
    const Qv_Method *found = nullptr;
    // The method table ends at an entry whose MethodID is 0.
    for (const Qv_Method *m = c->Methods; m && m->MethodID; ++m) {
      if (m->MethodID == methodId) {
        found = m;
        break;
      }
    }
    if (found) {
      std::printf("Method=%s, (Class=%s)\n", found->Name, c->Name);
    } else {
      // Without a name, the number within the class is printed in decimal, so 0x138A0028 shows as
      // 40.
      std::printf("Method=%ld (Class=%s)\n", static_cast<long>(methodId & 0xFFFF), c->Name);
    }
    break;
  }
  ReleaseSemaphore(&gd->Lock);
}

// Writes "objects.txt" in the program's cache folder (never the current
// folder, which may be anything): the live objects per class.
void Qv__ReportObjectUsage() {
  char path[QvMAX_PATH];
  if (!Qv_GetCachePath("objects.txt", path)) return;
  std::string out;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  unsigned long totalCount = 0, totalBytes = 0;
  ObtainSemaphore(&gd->Lock);
  for (Qv_Class *c = gd->FirstClass; c; c = c->Succ) {
    // A relaxed load is enough for a statistic; objects may come and go while the report is built.
    const unsigned long live = __atomic_load_n(&c->LiveObjects, __ATOMIC_RELAXED);
    if (!live) continue;
    const unsigned long bytes = live * c->InstanceSize;
    out += Line("Class %s has %lu Objects, total size %lu\n", c->Name, live, bytes);
    totalCount += live;
    totalBytes += bytes;
  }
  ReleaseSemaphore(&gd->Lock);
  // The figure before "kb" is a byte count: readers of the report rely on it.
  out += Line("Total of %lu Objects, total size %lukb\n\n", totalCount, totalBytes);
  // The file is written after the lock is released, so that disk access does not hold up users of
  // the class list.
  Qv_ReplaceFileContents(path, out.data(), out.size());
}
