// The image base record: the exported pointer and its start-up values.
#include "Vls/lib/record/imagebase.h"

#include <cstring>
#include <list>
#include <mutex>

Qv_ImageBaseData *Qv_ImageBase = nullptr;
IPTR Qv_ImageBaseLib = 0;

namespace {

// The one record; zeroed until the image side starts.
Qv_ImageBaseData g_image_base;

void CopyText(char *dest, size_t size, const char *text) {
  std::strncpy(dest, text, size - 1);
  dest[size - 1] = '\0';
}

void FillStartValues(Qv_ImageBaseData *b) {
  NewList(&b->Images);
  NewList(&b->LiveImages);
  InitSemaphore(&b->ListLock);
  CopyText(b->DefaultModeName, sizeof(b->DefaultModeName), "Paint");
  CopyText(b->DefaultMediaName, sizeof(b->DefaultMediaName), "AirBrush");
  b->GlobalColour[0] = 100, b->GlobalColour[1] = 177, b->GlobalColour[2] = 255;
  b->ThumbWidth = 64, b->ThumbHeight = 48;
  b->ScaleFlags = 5;
  CopyText(b->NativeFormatName, sizeof(b->NativeFormatName), "Vellichrome");
  CopyText(b->PrintName, sizeof(b->PrintName), "Vellichrome Image");
  b->UndoBudget = 1;
  b->BandRows = 256;
  b->RoundZoom = 1;
  b->MediaAdjustId = 0x110014;
  b->GlobalGradient.opacity = 255;
  b->Version = 6, b->Release = 178;
  b->GridWidth = 16, b->GridHeight = 16;
  b->FloatLevel = 32;
  b->FileCellWidth = 160, b->FileCellHeight = 120;
  b->FileThumbWidth = 160, b->FileThumbHeight = 120;
  // Swap files live in the user's cache folder on Linux; these names are
  // kept only as the record's first and second swap folder names.
  CopyText(b->SwapFolder, sizeof(b->SwapFolder), "/tmp/VellichromeSwapFiles");
  CopyText(b->SwapFolder2, sizeof(b->SwapFolder2), "/tmp/VellichromeSwapFiles2");
  for (int i = 0; i < 3; ++i) {
    b->DisplayGamma[i] = 2.2f;
    b->ChannelGamma[i] = 1.7f;
    b->CalibrationLevel[i] = 127;
  }
  b->DisplayLUTDirty = 1;
  b->ShowSelectionOutline = 1;
  b->PaintTarget = 1;
  b->Gamma16 = 2.2f;
}

// A name the record keeps under ListLock.
using LockedName = char (Qv_ImageBaseData::*)[128];

void SetLockedName(Qv_ImageBaseData *base, LockedName field, const char *name) {
  if (!base || !name) return;
  ObtainSemaphore(&base->ListLock);
  CopyText(base->*field, sizeof(base->*field), name);
  ReleaseSemaphore(&base->ListLock);
}

void CopyLockedName(Qv_ImageBaseData *base, LockedName field, char *out, size_t size) {
  if (!out || !size) return;
  out[0] = '\0';
  if (!base) return;
  ObtainSemaphore(&base->ListLock);
  CopyText(out, size, base->*field);
  ReleaseSemaphore(&base->ListLock);
}

// The lock of the settings' texts: a leaf, held only to copy one in or out.
std::mutex g_text_lock;

template <size_t N>
void SetText(Qv_ImageBaseData *base, char (Qv_ImageBaseData::*field)[N], const char *text) {
  if (!base) return;
  std::lock_guard<std::mutex> guard(g_text_lock);
  CopyText(base->*field, N, text ? text : "");
}

template <size_t N>
std::string GetText(const Qv_ImageBaseData *base, char (Qv_ImageBaseData::*field)[N]) {
  if (!base) return {};
  std::lock_guard<std::mutex> guard(g_text_lock);
  return std::string(base->*field, strnlen(base->*field, N));
}

// Sets `to` and, with LoadSetsSave on, `follower` to the same folder.
void SetFolderPair(Qv_ImageBaseData *base, Qv_BasePathField to, Qv_BasePathField follower, const char *folder) {
  if (!base) return;
  std::lock_guard<std::mutex> guard(g_text_lock);
  CopyText(base->*to, QvMAX_PATH, folder ? folder : "");
  if (base->LoadSetsSave) CopyText(base->*follower, QvMAX_PATH, base->*to);
}

}  // namespace

void Qv_SetBaseText(Qv_ImageBaseData *base, Qv_BasePathField field, const char *text) { SetText(base, field, text); }
void Qv_SetBaseText(Qv_ImageBaseData *base, Qv_BaseNameField field, const char *text) { SetText(base, field, text); }
std::string Qv_GetBaseText(const Qv_ImageBaseData *base, Qv_BasePathField field) { return GetText(base, field); }
std::string Qv_GetBaseText(const Qv_ImageBaseData *base, Qv_BaseNameField field) { return GetText(base, field); }

const char *Qv_BaseTextOfThread(const Qv_ImageBaseData *base, Qv_BasePathField field) {
  // One copy per text, so that the answers for two texts may be held at
  // once (a list: a new entry moves none of the others).
  thread_local std::list<std::pair<Qv_BasePathField, std::string>> copies;
  auto it = copies.begin();
  while (it != copies.end() && it->first != field) ++it;
  if (it == copies.end()) it = copies.emplace(copies.end(), field, std::string());
  it->second = GetText(base, field);
  return it->second.c_str();
}

void Qv_SetLoadFolder(Qv_ImageBaseData *base, const char *folder) {
  SetFolderPair(base, &Qv_ImageBaseData::LoadPath, &Qv_ImageBaseData::SavePath, folder);
}

void Qv_SetSaveFolder(Qv_ImageBaseData *base, const char *folder) {
  SetFolderPair(base, &Qv_ImageBaseData::SavePath, &Qv_ImageBaseData::LoadPath, folder);
}

void Qv_SetDefaultModeName(Qv_ImageBaseData *base, const char *name) {
  SetLockedName(base, &Qv_ImageBaseData::DefaultModeName, name);
}

void Qv_CopyDefaultModeName(Qv_ImageBaseData *base, char *out, size_t size) {
  CopyLockedName(base, &Qv_ImageBaseData::DefaultModeName, out, size);
}

ULONG Qv_ReadGlobalColour(Qv_ImageBaseData *base) {
  if (!base) return 0;
  ObtainSemaphore(&base->ListLock);
  const ULONG rgb = Qv_GlobalColourWord(base);
  ReleaseSemaphore(&base->ListLock);
  return rgb;
}

void Qv_SetGlobalColourWord(Qv_ImageBaseData *base, ULONG rgb) {
  if (!base) return;
  ObtainSemaphore(&base->ListLock);
  for (int c = 0; c < 3; ++c) base->GlobalColour[c] = (rgb >> (8 * c)) & 0xFF;
  ReleaseSemaphore(&base->ListLock);
}

void Qv_SetGlobalMedia(Qv_ImageBaseData *base, ULONG medium, const char *name) {
  if (!base || !name) return;
  ObtainSemaphore(&base->ListLock);
  base->GlobalMedia = medium;
  CopyText(base->DefaultMediaName, sizeof(base->DefaultMediaName), name);
  ReleaseSemaphore(&base->ListLock);
}

void Qv_SetDefaultMediaName(Qv_ImageBaseData *base, const char *name) {
  SetLockedName(base, &Qv_ImageBaseData::DefaultMediaName, name);
}

ULONG Qv_GetGlobalMedia(Qv_ImageBaseData *base) {
  if (!base) return 0;
  ObtainSemaphore(&base->ListLock);
  const ULONG medium = base->GlobalMedia;
  ReleaseSemaphore(&base->ListLock);
  return medium;
}

void Qv_CopyDefaultMediaName(Qv_ImageBaseData *base, char *out, size_t size) {
  CopyLockedName(base, &Qv_ImageBaseData::DefaultMediaName, out, size);
}

const char *Qv_DefaultMediaNameOfThread(Qv_ImageBaseData *base) {
  thread_local char copy[sizeof(Qv_ImageBaseData::DefaultMediaName)];
  Qv_CopyDefaultMediaName(base, copy, sizeof(copy));
  return copy;
}

Qv_ImageBaseData *Qv__InitImageBaseRecord() {
  if (!Qv_ImageBase) Qv_ImageBase = &g_image_base;
  Qv_ImageBaseData *b = Qv_ImageBase;
  if (b->OpenCount++ == 0) {
    FillStartValues(b);
    Qv_ImageBaseLib = reinterpret_cast<IPTR>(b);
  }
  return b;
}

void Qv__CleanupImageBaseRecord() {
  Qv_ImageBaseData *b = Qv_ImageBase;
  if (!b || b->OpenCount == 0 || --b->OpenCount > 0) return;
  CleanupSemaphore(&b->ListLock);
  Qv_ImageBaseLib = 0;
  // The record is plain data apart from the lock just cleaned up.
  std::memset(static_cast<void *>(b), 0, sizeof(*b));
  // Closed: callers see no base rather than a zeroed one whose lock they
  // would make anew and the next start-up would overwrite.
  Qv_ImageBase = nullptr;
}
