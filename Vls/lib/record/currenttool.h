// The selected tool, Qv_ImageBase->CurrentTool: the main window's thread
// selects a tool while the views' threads hand it their input, so the word
// is read and written only here, atomically.
#pragma once

#include <atomic>

#include "Vls/lib/record/imagebase.h"

// The selected tool (0 none, or no image side).
inline ULONG Qv_CurrentTool() {
  return Qv_ImageBase ? std::atomic_ref<ULONG>(Qv_ImageBase->CurrentTool).load() : 0;
}

inline void Qv_SetCurrentTool(ULONG tool) {
  if (Qv_ImageBase) std::atomic_ref<ULONG>(Qv_ImageBase->CurrentTool).store(tool);
}

// A tool going away: no longer the selected one, if it was.
inline void Qv_ForgetCurrentTool(ULONG tool) {
  if (Qv_ImageBase) std::atomic_ref<ULONG>(Qv_ImageBase->CurrentTool).compare_exchange_strong(tool, 0);
}
