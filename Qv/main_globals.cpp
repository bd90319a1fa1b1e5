// Start and stop of the object system and its global record.
//
// Qv_Init is nested: the first call builds the system, later calls only
// count; Qv_CleanUp stops it when the count falls back to 0. Both are meant
// for the main thread during start-up and shutdown.
#include <atomic>
#include <cstdio>
#include <mutex>

#include "Qv/classes.h"
#include "Qv/main_internal.h"

Qv_GlobalData *Qv_GlobalDataPtr = nullptr;
IPTR QvBase = 0;
Library *DOSBase = nullptr;
Library *GfxBase = nullptr;
Library *UtilityBase = nullptr;
Library *IconBase = nullptr;
Library *LayersBase = nullptr;
Library *CyberGfxBase = nullptr;

namespace {

Qv_GlobalData gStaticGlobalData;
std::mutex gStartLock;   // serialises Qv_Init and Qv_CleanUp

// The button-face colour of the desktop. Linux has no system colour for it;
// this is the light neutral grey of the classic desktop look (0x00BBGGRR).
constexpr ULONG kButtonFaceColour = 0xC8D0D4;
constexpr ULONG kDefaultDarkColour = 0xFFB6AA;

void SetDefaults(Qv_GlobalData *gd) {
  gd->AlwaysOne = 1;
  gd->ToolTipsOn = 0;
  gd->ToolTipDelay = 5;
  gd->DialogBorder = 8;
  gd->WindowXSpacing = 8;
  gd->WindowYSpacing = 8;
  gd->ButtonFaceColour = kButtonFaceColour;
  gd->LightColour = gd->ButtonFaceColour;
  if (gd->DarkColour == 0) gd->DarkColour = kDefaultDarkColour;
  gd->WhiteColour1 = 0xFFFFFF;
  gd->WhiteColour2 = 0xFFFFFF;
  gd->DarkColourCopy = gd->DarkColour;
}

// The processor flags; the compiler's probe reads CPUID once.
void ProbeProcessor(Qv_GlobalData *gd) {
  __builtin_cpu_init();
  gd->HasMMX = __builtin_cpu_supports("mmx") ? 1 : 0;
  gd->HasSSE = __builtin_cpu_supports("sse") ? 1 : 0;
  gd->HasSSE2 = __builtin_cpu_supports("sse2") ? 1 : 0;
}

void StartSystem(Qv_GlobalData *gd) {
  qv::ResetHandleTable();
  QvBase = reinterpret_cast<IPTR>(gd);
  gd->QvBase = QvBase;
  DOSBase = OpenLibrary("dos.library", 0);
  GfxBase = OpenLibrary("graphics.library", 0);
  UtilityBase = OpenLibrary("utility.library", 0);
  IconBase = OpenLibrary("icon.library", 0);
  LayersBase = OpenLibrary("layers.library", 0);
  CyberGfxBase = OpenLibrary("cybergraphics.library", 40);
  InitSemaphore(&gd->Lock);
  InitSemaphore(&gd->Lock2);
  gd->FirstClass = nullptr;
  NewList(&gd->SearchPaths);
  NewList(&gd->ShortcutKeys);
  NewList(&gd->WindowGeometry);
  InitSemaphore(&gd->WindowGeometryLock);
  SetDefaults(gd);
  ProbeProcessor(gd);
  qv::CreateNotifyLock();
  // Classes that fail stop the registration; Qv_Init answers the record anyway.
  Qv_InitBuiltInClasses(gd);
}

void StopSystem(Qv_GlobalData *gd) {
  // Asynchronous disposals and window threads count themselves as pending.
  // Each end of such work wakes this wait, which sleeps in between.
  std::atomic_ref<LONG> pending(gd->PendingWork);
  for (LONG left = pending.load(); left > 0; left = pending.load()) pending.wait(left);
  qv::StopAsyncDisposer();
  if (CyberGfxBase) CloseLibrary(CyberGfxBase);
  CyberGfxBase = nullptr;
  qv::ClearSearchPaths();
  Qv_CleanupBuiltInClasses();
  qv::FreeNotifyLock();
  qv::FreeHandleTable();
  CleanupSemaphore(&gd->WindowGeometryLock);
  CleanupSemaphore(&gd->Lock2);
  CleanupSemaphore(&gd->Lock);
}

}  // namespace

Qv_GlobalData *Qv_GetGlobalData() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    if (!Qv_GlobalDataPtr) Qv_GlobalDataPtr = &gStaticGlobalData;
  });
  return Qv_GlobalDataPtr;
}

Qv_GlobalData *Qv_Init() {
  std::lock_guard<std::mutex> guard(gStartLock);
  Qv_GlobalData *gd = Qv_GetGlobalData();
  if (++gd->InitCount == 1) StartSystem(gd);
  return gd;
}

void Qv_CleanUp() {
  std::lock_guard<std::mutex> guard(gStartLock);
  Qv_GlobalData *gd = Qv_GetGlobalData();
  if (gd->InitCount == 0) return;
  if (--gd->InitCount == 0) StopSystem(gd);
}

ULONG Qv_GetQualifier() {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  return __atomic_load_n(&gd->Qualifier, __ATOMIC_RELAXED);
}

void Qv_BeginPendingWork() { __atomic_add_fetch(&Qv_GetGlobalData()->PendingWork, 1, __ATOMIC_SEQ_CST); }

void Qv_EndPendingWork() {
  std::atomic_ref<LONG> pending(Qv_GetGlobalData()->PendingWork);
  pending.fetch_sub(1);
  pending.notify_all();  // the global record outlives Qv_CleanUp
}

namespace qv {

void Warn(CONST_STRPTR title, CONST_STRPTR text) {
  if (Qv_GlobalDataPtr && Qv_GlobalDataPtr->Debug) Qv_DebugReport(title, text);
}

}  // namespace qv
