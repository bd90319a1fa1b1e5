// Image class: the application commands (class word 0x13) and the quit
// question. The shell's menus, toolbar and panels and the frame window send
// them to the root image of the image base, mostly posted, so that they run
// on the root image's thread; sent to another image they act the same way
// (the save commands save the image they are sent to).
//
//   id        name                       args                    result
//   0x7000A   Qv_QuitProgram             -                       1 when the App was closed
//   0x13000A  Qv_AddImageToListMethod    -                       1 when added
//   0x130014  Qv_RemoveImageFromListMethod -                     1 when removed
//   0x13001E  Qv_SetActiveImage          image or 0              0 unchanged, else 1
//   0x13003C  Qv_OpenImage               path or 0 (ask)         the new image or 0
//   0x13003D  Qv_OpenImageBrowse         path or 0               the same, own requester
//   0x13003E  Qv_OpenImageFlagged        path or 0               the same, sequence look-up
//   0x130046  Qv_SaveImage               -                       the save's result
//   0x130047  Qv_SaveImageAs             -                       the save's result
//   0x130048  Qv_SaveImageCopyAs         -                       the save's result
//   0x130049  Qv_SaveImageWithDefaults   -                       the save's result
//   0x13005A..C Qv_SetGlobalColourR/G/B  component               the component
//   0x13005D  Qv_SetGlobalColourRGB      0x00BBGGRR              0 unchanged, else 1
//   0x13005E  Qv_GetGlobalColourRGB      -                       0x00BBGGRR
//   0x130492  Qv_SetGlobalColourFloat    r, -, g, -, b (float bits) 0 unchanged, else 1
//   0x131388  Qv_TakeTwainImage          block, byte length      the new image or 0
//
// Opening and saving go through the image hooks LoadImage and SaveImage
// (the file code lives above this layer). Images, ActiveImage and the global
// colour change under the image base's ListLock; notifications are fired
// after it is released, and no image lock is held while another image is
// called: the colour word and the float colour reach the active image's
// paint layer posted to its thread.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/FloatColour.h"
#include "Qv/Requester.h"
#include "Vls/ImageInternal.h"
#include "Vls/UnsavedImages.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/exec/exec.h"

namespace {

constexpr ULONG kLoadNoUndo = 0x400;     // the record gets no undo planes
constexpr ULONG kLoadSequence = 0x800;   // look for further frames
constexpr ULONG kSaveCopy = 0x20;        // the image keeps its name and format
constexpr size_t kScanHeader = 16;       // width, height, two unread words
// The largest scanned picture taken (each side).
constexpr uint64_t kMaxScanSide = 1u << 16;

Qv_Image *RootImage() { return Qv_ImageBase ? Qv_ImageBase->RootImage : nullptr; }

// Notifies each distinct record of the list once (null entries skipped).
template <class... Values>
void NotifyEach(std::initializer_list<Qv_Image *> records, ULONG id, Values... values) {
  const Qv_Image *done[4] = {};
  size_t count = 0;
  for (Qv_Image *record : records) {
    if (!record || std::find(done, done + count, record) != done + count) continue;
    if (count < 4) done[count++] = record;
    Qv_DoImageNotify(record, id, values...);
  }
}

// ---- quit, lists, active image -------------------------------------------

// The name an image goes by in the quit question: its file's name, or
// "Untitled" for one never saved.
std::string ShownName(const Qv_Image *image) {
  const char *name = image->path[0] ? image->path : "Untitled";
  if (const char *slash = std::strrchr(name, '/')) name = slash + 1;
  return name;
}

IPTR QuitProgram() {
  const std::string text = Qv__QuitQuestion();
  if (Qv_MessageBoxA("Vellichrome", text.c_str(), Qv_MessageOkCancel) != 1) return 0;
  const ULONG app = Qv_ImageBase ? Qv_ImageBase->App : 0;
  if (app) Qv_DoMethod(app, Qv_CloseObject);
  return app ? 1 : 0;
}

IPTR AddToList(Qv_Image *image) {
  const BOOL added = Qv_AddImageToList(image);
  Qv_DoImageNotify(image, Qv_AddImageToListMethod, image);
  return added;
}

IPTR RemoveFromList(Qv_Image *image) {
  const BOOL removed = Qv_RemoveImageFromList(image);
  Qv_DoImageNotify(image, Qv_RemoveImageFromListMethod, image);
  return removed;
}

IPTR SetActiveImage(Qv_Image *self, Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return 0;
  ObtainSemaphore(&base->ListLock);
  const bool same = base->ActiveImage == image;
  if (!same) base->ActiveImage = image;
  ReleaseSemaphore(&base->ListLock);
  if (same) return 0;
  Qv_Image *root = RootImage();
  NotifyEach({self, root, image}, Qv_SetActiveImage, image);
  Qv_Image *layer = image ? image->current_layer : nullptr;
  Qv_Image *paint = image ? image->paint_layer : nullptr;
  NotifyEach({root, image}, Qv_SetCurrentLayer, layer);
  NotifyEach({root, image}, Qv_CurrentPaintLayer, paint);
  return 1;
}

// ---- opening and saving ------------------------------------------------------

IPTR Open(CONST_STRPTR path, ULONG flags) {
  const auto load = Qv_GetImageHooks().LoadImage;
  if (!load) return 0;
  return reinterpret_cast<IPTR>(load(path, nullptr, 0, flags, nullptr));
}

IPTR OpenImage(CONST_STRPTR path) {
  return Open(path, Qv_ImageBase && Qv_ImageBase->NoUndo ? kLoadNoUndo : 0);
}

// The program's own file requester for this one request. Every open asks
// with that requester (the file-requester-type preference only chooses
// how a save asks for its format), so the preference is neither read nor
// changed here: another image's save meanwhile asks as the preference says,
// and a preference applied while the requester is open stays.
IPTR OpenImageBrowse(CONST_STRPTR path) { return OpenImage(path); }

// The save works on a copy of the image's path: the saver may rewrite the
// name's extension, and a failed save leaves the image's own name alone.
IPTR Save(Qv_Image *image, bool ask, CONST_STRPTR format, ULONG saver, ULONG flags) {
  const auto save = Qv_GetImageHooks().SaveImage;
  if (!save) return 0;
  char path[QvMAX_PATH];
  std::memcpy(path, image->path, sizeof(path));
  path[sizeof(path) - 1] = '\0';
  return save(image, ask ? nullptr : path, format, saver, flags, nullptr);
}

// Every save command brings the open load/save panel forward on its save
// page, showing the format the save uses.
void ShowSavePanel(CONST_STRPTR format) {
  if (const auto refresh = Qv_GetImageHooks().RefreshSaveFormats) refresh(format);
}

// The format a save offers first: the file's own, and for a picture in no
// file yet the program's own, which keeps every picture whole (a float
// one, its layers). An untitled picture may still carry the name of the
// format it was read from (an HDR assembly's first exposure, a screen
// grab), which need not keep it or save at all.
const char *OfferedFormat(const Qv_Image *image) {
  if (image->path[0]) return image->format_name;
  return Qv_ImageBase ? Qv_ImageBase->NativeFormatName : "Vellichrome";
}

IPTR SaveImage(Qv_Image *image) {
  const char *format = OfferedFormat(image);
  ShowSavePanel(format);
  return Save(image, !image->path[0], format, 0, 0);
}

IPTR SaveImageAs(Qv_Image *image, ULONG flags) {
  const char *format = OfferedFormat(image);
  ShowSavePanel(format);
  return Save(image, true, format, 0, flags);
}

IPTR SaveImageWithDefaults(Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return 0;
  const std::string format = Qv_GetBaseText(base, &Qv_ImageBaseData::DefaultSaveFormat);
  return Save(image, true, format.c_str(), base->DefaultSaver, 0);
}

// ---- global colour -----------------------------------------------------------

IPTR GetGlobalRGB() { return Qv_ReadGlobalColour(Qv_ImageBase); }

IPTR SetGlobalComponent(Qv_Image *self, ULONG id, ULONG component, ULONG value) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return 0;
  value &= 0xFF;
  ObtainSemaphore(&base->ListLock);
  base->GlobalColour[component] = value;
  ReleaseSemaphore(&base->ListLock);
  if (Qv_ImageRef active = Qv_PinActiveImage()) {
    Qv_ImageLockGuard locked(active.get(), QvImageLock_Shared);
    if (locked && active->paint_layer)
      Qv_DoImageMethod(active->paint_layer, Qv_SetLayerColourR + component, value);
  }
  Qv_DoImageNotify(self, id, value);
  return value;
}

// Posts the call with its words to the active image's paint layer (its
// thread is the active image's), holding the active image shared meanwhile.
template <class... Words>
void PostToActivePaintLayer(ULONG id, Words... words) {
  Qv_ImageRef active = Qv_PinActiveImage();
  if (!active) return;
  Qv_ImageLockGuard locked(active.get(), QvImageLock_Shared);
  if (locked && active->paint_layer) Qv_DoAsyncImageMethod(active->paint_layer, id, words...);
}

IPTR SetGlobalRGB(Qv_Image *self, ULONG rgb) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return 0;
  rgb &= 0xFFFFFF;
  ObtainSemaphore(&base->ListLock);
  const bool same = Qv_GlobalColourWord(base) == rgb;
  for (ULONG c = 0; c < 3 && !same; ++c) base->GlobalColour[c] = (rgb >> (8 * c)) & 0xFF;
  ReleaseSemaphore(&base->ListLock);
  if (same) return 0;
  PostToActivePaintLayer(Qv_SetLayerColourRGB, rgb);
  Qv_DoImageNotify(self, Qv_SetGlobalColourRGB, rgb);
  return 1;
}

IPTR SetGlobalFloat(Qv_Image *self, const IPTR *words) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return 0;
  float rgb[3];
  Qv_UnpackFloatColour(words, rgb);
  ObtainSemaphore(&base->ListLock);
  const bool same = std::memcmp(rgb, base->GlobalFColour, sizeof(rgb)) == 0;
  if (!same) std::memcpy(base->GlobalFColour, rgb, sizeof(rgb));
  ReleaseSemaphore(&base->ListLock);
  if (same) return 0;
  const Qv_FloatColourWords w = Qv_PackFloatColour(rgb[0], rgb[1], rgb[2]);
  PostToActivePaintLayer(Qv_SetLayerColourFloat, w.word[0], w.word[1], w.word[2], w.word[3], w.word[4]);
  Qv_DoImageNotify(self, Qv_SetGlobalColourFloat, w.word[0], w.word[1], w.word[2], w.word[3], w.word[4]);
  return 1;
}

// ---- scanned pictures --------------------------------------------------------

ULONG ReadU32(const UBYTE *p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

// The block's rows (bottom-up, blue green red, padded to 4 bytes) into the
// image's planes, top row first.
void CopyScannedRows(Qv_Image *image, const UBYTE *pixels, size_t stride) {
  const ULONG w = image->width, h = image->height;
  for (ULONG y = 0; y < h; ++y) {
    const UBYTE *src = pixels + size_t(h - 1 - y) * stride;
    UBYTE *r = image->data_r[y], *g = image->data_g[y], *b = image->data_b[y];
    for (ULONG x = 0; x < w; ++x, src += 3) {
      b[x] = src[0];
      g[x] = src[1];
      r[x] = src[2];
    }
  }
}

Qv_Image *ImageFromScan(const UBYTE *block, size_t length) {
  if (!block || length < kScanHeader) return nullptr;
  const uint64_t w = ReadU32(block), h = ReadU32(block + 4);
  if (w == 0 || h == 0 || w > kMaxScanSide || h > kMaxScanSide) return nullptr;
  const uint64_t stride = (w * 3 + 3) & ~uint64_t(3);
  if (stride * h > length - kScanHeader) return nullptr;  // the rows are not all there
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image) return nullptr;
  if (!Qv_AllocImage(image, ULONG(w), ULONG(h), 24, 0)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  CopyScannedRows(image, block + kScanHeader, size_t(stride));
  Qv_CopyImageToUndoData(image, 0, 0, LONG(w) - 1, LONG(h) - 1, 0, 0);
  return image;
}

IPTR TakeScannedImage(Qv_Image *self, UBYTE *block, size_t length) {
  Qv_Image *image = ImageFromScan(block, length);
  std::free(block);
  if (!image) return 0;
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, image->width, image->height, 8);
  Qv_DoImageMethod(RootImage() ? RootImage() : self, Qv_SetActiveImage, image);
  Qv_DoImageMethod(image, Qv_NewImageView);
  return reinterpret_cast<IPTR>(image);
}

}  // namespace

std::vector<std::string> Qv__UnsavedImageNames() {
  std::vector<std::string> names;
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return names;
  // The list does not change while it is walked; the records stay while
  // they are listed.
  ObtainSemaphore(&base->ListLock);
  for (Qv_Image *image = first_image(base); image; image = next_image(image))
    if (image->change_count != 0) names.push_back(ShownName(image));
  ReleaseSemaphore(&base->ListLock);
  return names;
}

std::string Qv__UnsavedImagesQuestion(const char *ask) {
  const std::vector<std::string> names = Qv__UnsavedImageNames();
  if (names.empty()) return "";
  constexpr size_t kNamesShown = 8;
  std::string text = names.size() == 1 ? Qv_GetCatalogString(kTextThisImageHasUnsavedChanges)
                                       : Qv_GetCatalogString(kTextTheseImagesHaveUnsavedChanges);
  text += "\n";
  for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) text += "    " + names[i] + "\n";
  if (names.size() > kNamesShown) {
    char more[80];
    std::snprintf(more, sizeof more, Qv_GetCatalogString(kTextAndMore),
                  static_cast<unsigned long>(names.size() - kNamesShown));
    text = text + "    " + more + "\n";
  }
  return text + (ask ? ask : "");
}

// Quitting drops every change that was not saved: the question names the
// images that have some, so that the user can keep working and save them.
// With nothing unsaved it is the plain question.
std::string Qv__QuitQuestion() {
  const std::string unsaved = Qv__UnsavedImagesQuestion(Qv_GetCatalogString(kTextQuitUnsaved));
  return unsaved.empty() ? Qv_GetCatalogString(kTextDoYouReallyWantToQuitVellichrome) : unsaved;
}

IPTR Qv__ImageCommandMethod(Qv_Image *image, ULONG id, IPTR *args, bool *handled) {
  *handled = true;
  const auto path = [&] { return reinterpret_cast<CONST_STRPTR>(args[0]); };
  switch (id) {
    case Qv_QuitProgram: return QuitProgram();
    case Qv_AddImageToListMethod: return AddToList(image);
    case Qv_RemoveImageFromListMethod: return RemoveFromList(image);
    case Qv_SetActiveImage: return SetActiveImage(image, reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_OpenImage: return OpenImage(path());
    case Qv_OpenImageBrowse: return OpenImageBrowse(path());
    case Qv_OpenImageFlagged: return Open(path(), kLoadSequence);
    case Qv_SaveImage: return SaveImage(image);
    case Qv_SaveImageAs: return SaveImageAs(image, 0);
    case Qv_SaveImageCopyAs: return SaveImageAs(image, kSaveCopy);
    case Qv_SaveImageWithDefaults: return SaveImageWithDefaults(image);
    case Qv_SetGlobalColourR:
    case Qv_SetGlobalColourG:
    case Qv_SetGlobalColourB: return SetGlobalComponent(image, id, id - Qv_SetGlobalColourR, ULONG(args[0]));
    case Qv_SetGlobalColourRGB: return SetGlobalRGB(image, ULONG(args[0]));
    case Qv_GetGlobalColourRGB: return GetGlobalRGB();
    case Qv_SetGlobalColourFloat: return SetGlobalFloat(image, args);
    case Qv_TakeTwainImage: return TakeScannedImage(image, reinterpret_cast<UBYTE *>(args[0]), size_t(args[1]));
    default: *handled = false; return 0;
  }
}
