// BitMap: the toolkit's picture object (see BitMap.h).
//
// The picture read from a file is kept as its planar host BitMap and drawn
// through a 256-entry palette; there is no separate chunky copy, because
// the host's blitter draws planar pictures directly.
#include "Qv/BitMap.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/ILBMCodec.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/dos/dos.h"
#include "host/graphics/rastport.h"

namespace {

// Picture files larger than this are not toolkit pictures.
constexpr long kMaxFileSize = 64L << 20;
constexpr ULONG kIconSide = 48;

// After a file was read, Display and Planar are the same pointer, so only Planar is freed, and
// only while OwnsData is 1. With a caller's or a shared BitMap, Planar is null and OwnsData 0.
struct Qv_BitMapObject {
  Qv_Object Header;
  BitMap *Display;        // what is drawn: the file's planes, a caller's or a shared BitMap
  BitMap *Planar;         // read from the file (owned when OwnsData)
  BitMap *Mask;           // the caller's; kept, never drawn or freed
  char *Path;             // owned copy
  char *ToolBarName;      // owned copy
  // While nonzero, BitMap_SetFile answers 1 and loads nothing.
  ULONG ResourceID;
  ULONG *Palette;         // 256 colours 0x00BBGGRR, owned; null before a CMAP or a share
  ULONG Spare1, Spare2;
  // Written by the setters, a file read and a share, but not by BitMap_SetDisplay. A nonzero value
  // overrides the picture's own size in BitMap_AskSize.
  WORD DisplayWidth, DisplayHeight;   // 0: not set
  WORD Transparency;
  WORD PictureWidth, PictureHeight;
  UBYTE Selected;
  UBYTE HasPicture;
  UBYTE OwnsData;
};

Qv_Class *gBitMapRecord;
using BitMapAttributes = qv::Attributes<Qv_BitMapMethods>;

Qv_BitMapObject *BitMapOf(Qv_Object *obj) { return reinterpret_cast<Qv_BitMapObject *>(obj); }

Qv_ObjectBox *BoxOf(Qv_Object *obj) {
  return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(obj->Handle, Qv_GetObjectBox));
}

// The BitMap part of an object of this class or of a subclass.
Qv_BitMapObject *BitMapPart(ULONG handle) {
  // A subclass object reaches its BitMap part by following SuperHandle, one class per step. The
  // limit of 64 steps ends the search should the chain ever run in a circle; an object of an
  // unrelated class gives null.
  for (int depth = 0; handle && depth < 64; ++depth) {
    Qv_Object *obj = Qv_GetObjectInstance(handle);
    if (!obj) return nullptr;
    if (obj->Class == gBitMapRecord) return BitMapOf(obj);
    handle = obj->SuperHandle;
  }
  return nullptr;
}

char *CopyText(const char *text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text) + 1;
  char *copy = static_cast<char *>(std::malloc(length));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

// Drops the current picture. Only what the object read itself is freed: a
// caller's BitMap and mask, and a shared picture, belong to someone else.
void DropPicture(Qv_BitMapObject *self) {
  if (self->OwnsData && self->Planar) FreeBitMap(self->Planar);
  self->Planar = nullptr;
  // Display may point at the planes just freed, so it is cleared with Planar. The sizes,
  // Transparency, ResourceID and ToolBarName stay as they are.
  self->Display = nullptr;
  std::free(self->Palette);
  self->Palette = nullptr;
  std::free(self->Path);
  self->Path = nullptr;
  self->HasPicture = 0;
  self->OwnsData = 0;
}

bool ReadWholeFile(const char *path, std::vector<uint8_t> &data) {
  struct stat info {};
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 || info.st_size > kMaxFileSize) {
    return false;
  }
  FILE *file = std::fopen(path, "rb");
  if (!file) return false;
  data.resize(static_cast<size_t>(info.st_size));
  const size_t got = std::fread(data.data(), 1, data.size(), file);
  std::fclose(file);
  // The vector is cut to the bytes that arrived, so that after a short read the decoder does not
  // take the zeros behind them for file data.
  data.resize(got);
  return got > 0;
}

// Copies the decoded planes into a planar host BitMap (its rows are padded
// to a multiple of four bytes).
BitMap *MakePlanarBitMap(const qv::ilbm::Picture &picture) {
  const qv::ilbm::BitMapHeader &h = picture.header;
  // BMF_CLEAR zeroes the padding at the end of each row, which the copy below does not write.
  BitMap *bm = AllocBitMap(h.width, h.height, h.planes, BMF_CLEAR, nullptr);
  if (!bm) return nullptr;
  for (ULONG k = 0; k < h.planes; ++k) {
    for (ULONG y = 0; y < h.height; ++y) {
      // The decoder's planes lie one whole plane after another. With height 48 and rowBytes 6, row
      // 5 of plane 2 is row 2 * 48 + 5 = 101 and starts at byte 606. The target steps by its own
      // BytesPerRow, so rows are copied one at a time.
      std::memcpy(bm->Planes[k] + size_t{y} * bm->BytesPerRow,
                  picture.planes.data() + (size_t{k} * h.height + y) * picture.rowBytes, picture.rowBytes);
    }
  }
  return bm;
}

// 256 colours from the CMAP (red, green, blue bytes): 2^planes entries at
// most and no more than the CMAP holds; the rest stay black.
ULONG *MakePalette(const qv::ilbm::Picture &picture) {
  auto *palette = static_cast<ULONG *>(std::calloc(256, sizeof(ULONG)));
  if (!palette) return nullptr;
  // With 8 planes and a CMAP of 96 bytes this is min(256, 32) = 32 colours; with 4 planes it is
  // min(16, 32) = 16. The table holds 256 entries, so planes must not exceed 8.
  const size_t count = std::min<size_t>(size_t{1} << picture.header.planes, picture.palette.size() / 3);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *rgb = picture.palette.data() + 3 * i;
    // Red goes into the low byte: the bytes 0x10, 0x20, 0x30 become 0x00302010.
    palette[i] = ULONG{rgb[0]} | ULONG{rgb[1]} << 8 | ULONG{rgb[2]} << 16;
  }
  return palette;
}

IPTR BitMap_SetFile(Qv_BitMapObject *self, const char *path) {
  if (!path) return 0;
  // An object with a resource id keeps the picture it has. The 1 tells this apart from the usual
  // 0, which does not say whether the load worked.
  if (self->ResourceID) return 1;
  char *copy = CopyText(path);  // before dropping: the path may be our own
  DropPicture(self);
  self->Path = copy;
  if (Qv__DoILBM(self->Header.Handle, path)) self->HasPicture = 1;
  return 0;
}

IPTR BitMap_SetToolBarName(Qv_BitMapObject *self, const char *name) {
  char *copy = CopyText(name);  // before freeing: the name may be our own
  std::free(self->ToolBarName);
  self->ToolBarName = copy;
  // A null name only forgets the stored one; the picture on show stays.
  if (!name) return 0;
  const std::string path = std::string("Qv_Images:ToolBar/") + name;
  return BitMap_SetFile(self, path.c_str());
}

IPTR BitMap_SetDisplay(Qv_BitMapObject *self, BitMap *display) {
  DropPicture(self);
  self->Display = display;
  self->HasPicture = display ? 1 : 0;
  if (display) {
    // A BitMap without a Width is measured by its row length: 8 bytes per row give 64 pixels, any
    // row padding included.
    self->PictureWidth = static_cast<WORD>(display->Width ? display->Width : display->BytesPerRow * 8u);
    self->PictureHeight = static_cast<WORD>(display->Rows);
  }
  return 0;
}

IPTR BitMap_Share(Qv_BitMapObject *self, ULONG other) {
  Qv_BitMapObject *source = BitMapPart(other);
  // Sharing with itself must stop here, as DropPicture would throw away the very picture to be
  // copied. Comparing the BitMap parts also catches a subclass handle of the same object.
  if (!source || source == self) return 0;
  DropPicture(self);
  // Only the pointer is taken and OwnsData stays 0: the planes remain the source's, which has to
  // keep them as long as this object shows them.
  self->Display = source->Display;
  self->HasPicture = source->HasPicture;
  self->DisplayWidth = source->DisplayWidth;
  self->DisplayHeight = source->DisplayHeight;
  self->PictureWidth = source->PictureWidth;
  self->PictureHeight = source->PictureHeight;
  self->Transparency = source->Transparency;
  self->ResourceID = source->ResourceID;
  if (source->Palette) {
    // DropPicture frees the palette of whichever object it is called for, so each needs a table of
    // its own.
    self->Palette = static_cast<ULONG *>(std::malloc(256 * sizeof(ULONG)));
    if (self->Palette) std::memcpy(self->Palette, source->Palette, 256 * sizeof(ULONG));
  }
  return 1;
}

IPTR BitMap_AskSize(Qv_BitMapObject *self) {
  Qv_ObjectBox *box = BoxOf(&self->Header);
  if (!box || !Qv_LockDrawInfoForInspection(self->Header.Handle)) return 0;
  if (self->HasPicture && self->Display) {
    // The picture's size fills in only a minimum that is still 0, so one set by Qv_SetObjectWidth
    // stands. DisplayWidth then beats both: a file 48 pixels wide sets it to 48, and an earlier
    // minimum of 60 becomes 48.
    if (!box->MinWidth) box->MinWidth = self->PictureWidth;
    if (!box->MinHeight) box->MinHeight = self->PictureHeight;
  }
  if (self->DisplayWidth) box->MinWidth = self->DisplayWidth;
  if (self->DisplayHeight) box->MinHeight = self->DisplayHeight;
  box->Width = box->MaxWidth = box->MinWidth;
  box->Height = box->MaxHeight = box->MinHeight;
  Qv_UnlockDrawInfoForInspection(self->Header.Handle);
  return 0;
}

void DrawPicture(Qv_BitMapObject *self, RastPort *rp, LONG x, LONG y, LONG w, LONG h) {
  if (!self->HasPicture || !self->Display || !rp) return;
  // The colours go into a local table because entry 0 may be changed for this one target; the
  // object's own palette stays as read. Without a palette the entries start out black.
  ULONG palette[256] = {};
  if (self->Palette) std::memcpy(palette, self->Palette, sizeof palette);
  if (self->Transparency == 1) {
    // Colour 0 is not skipped but painted in the target's pen 0; the host's table serves a
    // RastPort that has none of its own.
    const ULONG *table = rp->ColorTable ? rp->ColorTable : Qv_HostColorTable();
    palette[0] = table[0];
  }
  Qv_BltBitMapRastPort(self->Display, 0, 0, rp, x, y, w, h, palette);
}

IPTR BitMap_Draw(Qv_BitMapObject *self) {
  Qv_ObjectBox *box = BoxOf(&self->Header);
  if (!box || box->Width <= 0 || box->Height <= 0) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(self->Header.Handle);
  if (!di) return 0;
  DrawPicture(self, di->rp, box->X, box->Y, box->Width, box->Height);
  Qv_UnlockDrawInfo(self->Header.Handle);
  return 0;
}

IPTR BitMap_Select(Qv_BitMapObject *self, bool select, bool at, IPTR *args) {
  if (at) {
    const Qv_ObjectBox *box = BoxOf(&self->Header);
    const LONG x = Qv_WordToLONG(args[0]), y = Qv_WordToLONG(args[1]);
    // The right and bottom edges lie outside: with X 10 and Width 48, x from 10 to 57 counts. A
    // miss leaves Selected alone.
    if (!box || x < box->X || y < box->Y || x >= box->X + box->Width || y >= box->Y + box->Height) return 0;
  }
  self->Selected = select ? 1 : 0;
  return self->Header.Handle;
}

bool BitMap_Setup(Qv_Object *obj, TagItem *) {
  BitMapOf(obj)->Transparency = 1;
  return true;
}

void BitMap_Release(Qv_Object *obj) {
  Qv_BitMapObject *self = BitMapOf(obj);
  DropPicture(self);
  // The toolbar name outlives a change of picture, so DropPicture leaves it and it is freed here.
  std::free(self->ToolBarName);
  self->ToolBarName = nullptr;
}

IPTR Qv_DoBitMapClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_BitMapObject *self = BitMapOf(obj);
  static IPTR zeros[8] = {};
  // A call without arguments reads as all zeros, so the cases can use args[0] to args[4] untested;
  // the superclass gets the zeros too.
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetBitMapToolBarName: return BitMap_SetToolBarName(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetBitMapToolBarName: return reinterpret_cast<IPTR>(self->ToolBarName);
    case Qv_SetBitMapFile:
    case Qv_SetBitMapFileWide: return BitMap_SetFile(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetBitMapFile: return reinterpret_cast<IPTR>(self->Path);
    case Qv_SetBitMapDisplay:
    case Qv_SetBitMapDisplayWide: return BitMap_SetDisplay(self, Qv_WordToPtr<BitMap>(args[0]));
    case Qv_GetBitMapDisplay:
    case Qv_GetBitMapDisplayWide: return reinterpret_cast<IPTR>(self->Display);
    case Qv_SetBitMapMask: self->Mask = Qv_WordToPtr<BitMap>(args[0]); return 0;
    case Qv_GetBitMapMask: return reinterpret_cast<IPTR>(self->Mask);
    case Qv_SetBitMapSpare1: self->Spare1 = static_cast<ULONG>(args[0]); return 0;
    case Qv_SetBitMapSpare2: self->Spare2 = static_cast<ULONG>(args[0]); return 0;
    case Qv_SetBitMapDisplayWidth:
      BitMapAttributes::Set<Qv_SetBitMapDisplayWidth>(obj, self->DisplayWidth, args[0], Qv_SetQuiet);
      return 0;
    case Qv_SetBitMapDisplayHeight:
      BitMapAttributes::Set<Qv_SetBitMapDisplayHeight>(obj, self->DisplayHeight, args[0], Qv_SetQuiet);
      return 0;
    case Qv_SetBitMapTransparency:
      BitMapAttributes::Set<Qv_SetBitMapTransparency>(obj, self->Transparency, args[0]);
      return 0;
    case Qv_ShareBitMap: return BitMap_Share(self, static_cast<ULONG>(args[0]));
    case Qv_SetBitMapResource: self->ResourceID = static_cast<ULONG>(args[0]); return 0;
    case Qv_DrawBitMapAt: {
      auto *di = Qv_WordToPtr<Qv_DrawInfo>(args[0]);
      // The caller brings the DrawInfo, so unlike in BitMap_Draw no lock is taken here.
      if (di) {
        DrawPicture(self, di->rp, Qv_WordToLONG(args[1]), Qv_WordToLONG(args[2]), Qv_WordToLONG(args[3]),
                    Qv_WordToLONG(args[4]));
      }
      return 0;
    }
    case Qv_SetObjectWidth:
    case Qv_SetObjectHeight: {
      Qv_ObjectBox *box = BoxOf(obj);
      if (!box) return 0;
      (id == Qv_SetObjectWidth ? box->MinWidth : box->MinHeight) = Qv_WordToLONG(args[0]);
      (id == Qv_SetObjectWidth ? box->Width : box->Height) = Qv_WordToLONG(args[0]);
      return 0;
    }
    case Qv_AskObjectSize: return BitMap_AskSize(self);
    case Qv_DrawObject: return BitMap_Draw(self);
    case Qv_SelectObject: return BitMap_Select(self, true, false, args);
    case Qv_DeselectObject: return BitMap_Select(self, false, false, args);
    case Qv_SelectObjectAt: return BitMap_Select(self, true, true, args);
    case Qv_DeselectObjectAt: return BitMap_Select(self, false, true, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

ULONG Qv_PicturePath(CONST_STRPTR name, STRPTR out) {
  if (!out) return 0;
  out[0] = 0;
  if (!name || !*name) return 0;
  if (name[0] == '/') {
    // out must hold QvMAX_PATH bytes; the longest absolute path accepted is one character shorter,
    // which leaves room for the terminating zero.
    if (std::strlen(name) >= QvMAX_PATH) return 0;
    std::strcpy(out, name);
    return 1;
  }
  static const char kImagesAssign[] = "Qv_Images:";
  // sizeof counts the terminating zero, so 1 is taken off to compare just the 10 characters of the
  // prefix.
  if (std::strncmp(name, kImagesAssign, sizeof kImagesAssign - 1) == 0) {
    const std::string relative = std::string("Images/") + (name + sizeof kImagesAssign - 1);
    return Qv_GetDataPath(relative.c_str(), out);
  }
  return Qv_GetDataPath(name, out);
}

ULONG Qv__DoILBM(ULONG object, CONST_STRPTR name) {
  Qv_BitMapObject *self = BitMapPart(object);
  char path[QvMAX_PATH];
  if (!self || !Qv_PicturePath(name, path)) return 0;
  std::vector<uint8_t> data;
  if (!ReadWholeFile(path, data)) return 0;
  qv::ilbm::Picture picture;
  if (!qv::ilbm::Read(data.data(), data.size(), picture, nullptr)) return 0;
  BitMap *planar = MakePlanarBitMap(picture);
  // No field has been written up to here, so each failure above leaves the object as it was.
  if (!planar) return 0;
  // A palette still present is kept. BitMap_SetFile drops the old one first, so there the file's
  // colours apply; a picture without a CMAP then leaves Palette null.
  if (picture.hasPalette && !self->Palette) self->Palette = MakePalette(picture);
  const qv::ilbm::BitMapHeader &h = picture.header;
  // The file's size replaces any display size set before, so Qv_SetBitMapDisplayWidth has to come
  // after the file to have an effect.
  self->DisplayWidth = self->PictureWidth = static_cast<WORD>(h.width);
  self->DisplayHeight = self->PictureHeight = static_cast<WORD>(h.height);
  // The old pointers are overwritten, not freed: the caller drops the previous picture first, as
  // BitMap_SetFile does. HasPicture is also left to BitMap_SetFile, which sets it on a nonzero
  // answer.
  self->Planar = planar;
  self->Display = planar;
  self->OwnsData = 1;
  if (h.width == kIconSide && h.height == kIconSide) self->Transparency = 0;  // tool icons keep their colour 0
  return 1;
}

namespace {
constexpr qv::ClassInfo kBitMapInfo{.Name = "BitMap",
                                    .Super = "Root",
                                    .ClassID = Qv_BitMapClassID,
                                    .InstanceSize = sizeof(Qv_BitMapObject),
                                    .Do = Qv_DoBitMapClassMethod,
                                    .Methods = Qv_BitMapMethods,
                                    .Setup = BitMap_Setup,
                                    .Release = BitMap_Release};
using BitMapClass = qv::ClassOf<kBitMapInfo>;
}  // namespace

ULONG Qv_InitBitMapClass(Qv_GlobalData *gd) {
  // Set before the class is registered, since BitMapPart compares against it to find the BitMap
  // part of an object.
  gBitMapRecord = &BitMapClass::Record;
  return BitMapClass::Init(gd);
}
void Qv_CleanupBitMapClass() { BitMapClass::Cleanup(); }
