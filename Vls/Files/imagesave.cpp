// Saving images: Qv__SaveImageA and the records it lends the I/O library
// (see imagefiles.h).
//
// The library writes a new file beside the target and renames it over the
// target only after a complete, uncancelled save, so a failure leaves the
// old file as it was. The backup is a second name for the old file (a hard
// link, or a copy where links are refused): the old file stays in place,
// keeps its permissions while the new one is written, and nothing is lost
// if the program stops half way. A failed save takes the backup away again
// or, when the target was replaced after all, puts the old file back.
//
// Every requester answered with Cancel (or an empty name) saves nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/Requester.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Files/formatobject.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/Qv/QVIOOptions.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/pixellock.h"
#include "host/dos/dos.h"
#include "qvio/RootQVIO.h"
#include "qvio/qvio_buffer.h"

namespace {

constexpr char kMessageTitle[] = "Vellichrome";
constexpr char kFormatRequesterTitle[] = "Select File Format for Saving";
// The format requester is as tall as the chosen format's options need (a
// height of 0: its content's own), as it is after a format is chosen in it.
constexpr LONG kFormatRequesterWidth = 240, kFormatRequesterHeight = 0;
constexpr char kFallbackFormat[] = "JPEG";
constexpr char kBackupInfix[] = ".bak";

using Label = char[128];

void CopyText(char *to, size_t size, CONST_STRPTR from) { std::snprintf(to, size, "%s", from ? from : ""); }

// The header and buffer lent to the library: zeroed records of the
// library's types, released with a plain free (never QVIO_FreeBuffer, which
// would free the image's planes and caption).
struct SaveRecords {
  QVIO_Header *header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  QVIO_ImageBuffer *buffer = static_cast<QVIO_ImageBuffer *>(std::calloc(1, sizeof(QVIO_ImageBuffer)));
  SaveRecords() = default;
  SaveRecords(const SaveRecords &) = delete;
  SaveRecords &operator=(const SaveRecords &) = delete;
  ~SaveRecords() {
    std::free(header);
    std::free(buffer);
  }
  bool Made() const { return header && buffer; }
};

// The save-format chooser of one save; disposed with the save.
struct OptionsPanel {
  ULONG object = 0;
  OptionsPanel() = default;
  OptionsPanel(const OptionsPanel &) = delete;
  OptionsPanel &operator=(const OptionsPanel &) = delete;
  ~OptionsPanel() { Qv_DisposeObject(object); }
};

// What the user is asked for and answers.
struct SaveChoice {
  char path[QvMAX_PATH] = "";
  Label format = "";
  ULONG saver = 0;
};

// Without the library's list (the library not started through the image
// base) there is nothing to check against: the library itself says when it
// has no such class.
bool IsListedSaver(CONST_STRPTR format) {
  const ULONG savers = Qv_ImageBase && Qv_ImageBase->QVIOGlobal ? Qv_ImageBase->QVIOGlobal->savers_list : 0;
  if (!savers) return true;
  for (ULONG item = ULONG(Qv_DoMethod(savers, Qv_GetFirstItem)); item;
       item = ULONG(Qv_DoMethod(savers, Qv_GetNextItem, item))) {
    const char *label = Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetLabel));
    if (label && std::strcmp(label, format) == 0) return true;
  }
  return false;
}

ULONG Base(ULONG Qv_ImageBaseData::*field) { return Qv_ImageBase ? Qv_ImageBase->*field : 0; }

// The format requester of the platform-dialog set-up: the chooser alone,
// before the file requester. 1 on Ok (the format and the name's extension
// follow the choice).
ULONG AskFormat(ULONG options, SaveChoice *choice, char *name) {
  const ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_SpaceVFill, Qv_TokenEnd, 0);
  if (!group || !Qv_DoMethod(group, Qv_AddHead, options)) {
    Qv_DisposeObject(group);
    return 0;
  }
  const ULONG ok = Qv_ShowRequester(kFormatRequesterTitle, group, 0, Base(&Qv_ImageBaseData::Screen), 0,
                                    Qv_SetWindowDefaultW, kFormatRequesterWidth, Qv_SetWindowDefaultH,
                                    kFormatRequesterHeight, QvTAG_Done);
  if (ok) {
    CopyText(choice->format, sizeof choice->format, Qv_WordToPtr<const char>(Qv_DoMethod(options, Qv_GetSaveFormat)));
    if (*name) Qv_AutoChangeFileExtension(name, name, choice->format);
  }
  Qv_DoMethod(group, Qv_Remove, options);
  Qv_DisposeObject(group);
  return ok;
}

// The file requester, starting in `folder` (which it leaves holding the
// folder chosen), with the chooser below its fields unless the format was
// asked for already. 1 when a path to write was chosen (and, when the file
// exists, replacing it was allowed).
ULONG AskFile(ULONG options, bool withChooser, char *folder, SaveChoice *choice, char *name) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  auto *nameSlot =
      withChooser ? Qv_WordToPtr<ULONG>(Qv_DoMethod(options, Qv_GetFileRequesterNameEdit)) : nullptr;
  const ULONG ok = Qv_FileRequest(Qv_GetCatalogString(kTextSaveImage), folder, name,
                                  Qv_LockDrawInfoForInspection(base->MainWindow), Qv_FileRequestSave,
                                  Qv_SetFileRequesterExtra, withChooser ? options : 0, Qv_GetFileRequesterNameEdit,
                                  nameSlot, QvTAG_Done);
  if (nameSlot) *nameSlot = 0;  // the requester and its field are gone
  if (!ok) return 0;
  if (!*name) {
    Qv_MessageBoxA(kMessageTitle, Qv_GetCatalogString(kTextPleaseEnterAFileName), Qv_MessageWarning);
    return 0;
  }
  CopyText(choice->format, sizeof choice->format, Qv_WordToPtr<const char>(Qv_DoMethod(options, Qv_GetSaveFormat)));
  Qv_AutoChangeFileExtension(name, name, choice->format);
  Qv_SetBaseText(base, &Qv_ImageBaseData::SaveName, FilePart(name));
  // A whole path typed as the name stands for itself, whatever folder the
  // requester showed.
  CopyText(choice->path, sizeof choice->path, name[0] == '/' ? "" : folder);
  if (!AddPart(choice->path, name, sizeof choice->path)) return 0;
  if (Qv_DoesFileExist(choice->path) &&
      !Qv_MessageBoxA(kMessageTitle, Qv_ReplaceQuestion(choice->path).c_str(), Qv_MessageOkCancel))
    return 0;
  choice->saver = ULONG(Qv_DoMethod(options, Qv_GetSaveFormatObject));
  return 1;
}

// Asks for a format and a name; 1 with choice->path set, 0 when nothing is
// to be saved. formatFirst: the format is chosen in a window of its own
// before the file requester (the file-requester-type preference 0), else
// below the file requester's fields.
ULONG AskUser(Qv_Image *image, QVIO_ImageBuffer *buffer, const char *givenPath, SaveChoice *choice,
              OptionsPanel *panel, bool formatFirst) {
  if (!Qv_ImageBase) return 0;
  panel->object = Qv_CreateObject("QVIOOptions", Qv_SetQVIOBuffer, buffer, Qv_SetSaveFormat,
                                  *choice->format ? choice->format : nullptr, Qv_SetSaveOptionsResize,
                                  formatFirst ? 1 : 0);
  if (!panel->object) return 0;
  CopyText(choice->format, sizeof choice->format,
           Qv_WordToPtr<const char>(Qv_DoMethod(panel->object, Qv_GetSaveFormat)));
  char name[QvMAX_PATH];
  CopyText(name, sizeof name, FilePart(givenPath ? givenPath : image->path));
  if (*name && *choice->format) Qv_AutoChangeFileExtension(name, name, choice->format);
  if (formatFirst && !AskFormat(panel->object, choice, name)) return 0;
  // The format is asked for once: by its own requester, or below the file
  // requester's fields.
  char folder[QvMAX_PATH];
  const std::string lastFolder = Qv_GetBaseText(Qv_ImageBase, &Qv_ImageBaseData::SavePath);
  Qv__SaveStartFolder(givenPath ? givenPath : image->path, lastFolder.c_str(), std::getenv("HOME"), folder,
                      sizeof folder);
  return AskFile(panel->object, !formatFirst, folder, choice, name);
}

// The folder of a file saved through the requester becomes the one the next
// save starts in, once the file is written (a folder where the save failed
// is not remembered).
void RememberSaveFolder(const char *path) {
  if (!*path) return;
  Qv_SetSaveFolder(Qv_ImageBase, std::string(path, PathPart(path)).c_str());
}

// ---- backups ----------------------------------------------------------------

// name.tif -> name.bak.tif; a name without an extension gets ".bak".
std::string BackupName(const char *path) {
  const char *dot = Qv__FindExtensionDot(path);
  if (!dot) return std::string(path) + kBackupInfix;
  return std::string(path, dot) + kBackupInfix + dot;
}

bool SameFile(const char *a, const char *b) {
  struct stat sa {}, sb {};
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The old file under the backup name as well; "" when there is no old file
// or no backup could be made.
std::string MakeBackup(const char *path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const std::string backup = BackupName(path);
  if (backup.size() >= QvMAX_PATH) return {};
  Qv_DeleteFile(backup.c_str());
  if (::link(path, backup.c_str()) == 0 || Qv_CopyFile(path, backup.c_str())) return backup;
  return {};
}

// After a failed save: the old file is the target again and no backup
// remains.
void PutBackup(const std::string &backup, const char *path) {
  if (backup.empty()) return;
  if (SameFile(backup.c_str(), path)) Qv_DeleteFile(backup.c_str());
  else Qv_RenameFile(backup.c_str(), path);
}

// A folder that cannot be written to is said plainly before anything is
// tried (the library could only say that the file did not open). 1 when
// the save may go on.
ULONG FolderWritable(const char *path, ULONG flags) {
  std::string folder(path, PathPart(path));
  if (folder.empty()) folder.assign(1, path[0] == '/' ? '/' : '.');
  if (::access(folder.c_str(), W_OK | X_OK) == 0 || (errno != EACCES && errno != EROFS)) return 1;
  if (!(flags & QVIO_LOAD_QUIET)) {
    const std::string text = std::string(path) +
                             " cannot be saved: the folder it is in cannot be written to. Please choose another folder.";
    Qv_MessageBoxA(kMessageTitle, text.c_str(), Qv_MessageWarning);
  }
  return 0;
}

// Whether the image holds layers of its own making: more than the one
// paint layer every opened or new picture is given to paint on, or an
// image layer.
bool HasAddedLayers(const Qv_Image *image) {
  const Qv_Image *first = first_layer(image);
  return first && (next_layer(first) || first->kind != QvImageKind_PaintLayer);
}

// Whether saving the image to this format would keep only its merged
// picture: every format but the program's own stores a single picture.
bool LayersWouldBeLost(const Qv_Image *image, const char *format) {
  if (!HasAddedLayers(image)) return false;
  const char *native = Qv_ImageBase ? Qv_ImageBase->NativeFormatName : "Vellichrome";
  return !format || std::strcmp(format, native) != 0;
}

// 1 when the user agrees to keep only the merged picture in that file.
ULONG AgreeToMerge(const char *path) {
  char text[QvMAX_PATH + 400];
  std::snprintf(text, sizeof text, Qv_GetCatalogString(kTextFormatDropsLayers), FilePart(path));
  return Qv_MessageBoxA(kMessageTitle, text, Qv_MessageYesNo);
}

// Whether a float image holds a value above 1.0 (brighter than white) in
// any channel; read under the image's shared lock.
bool HasValuesAboveWhite(Qv_Image *image) {
  if (image->depth != 96 || !image->fdata_r || !image->fdata_g || !image->fdata_b) return false;
  const Qv_ImageLockGuard locked(image, QvImageLock_Shared);
  if (!locked) return false;
  float *const *planes[3] = {image->fdata_r, image->fdata_g, image->fdata_b};
  for (float *const *plane : planes)
    for (ULONG y = 0; y < image->height; ++y) {
      const Qv_PixelHold pixels(image, Qv_PixelAccess::Read);
      for (ULONG x = 0; x < image->width; ++x)
        if (plane[y][x] > 1.0f) return true;
    }
  return false;
}

// Whether saving the image to the chosen format and saver would cut its
// values above white to white. The format is asked first: a save to one
// that keeps them (the program's own, the usual one for float work) need
// not read every pixel of the picture.
bool RangeWouldBeLost(Qv_Image *image, QVIO_Header *header, const SaveChoice &choice) {
  const char *format = *choice.format ? choice.format : nullptr;
  return image->depth == 96 && !QVIO_SaveKeepsFloat(header, format, choice.saver) && HasValuesAboveWhite(image);
}

// 1 when the user agrees to have the values above white cut in that file.
ULONG AgreeToClip(const char *path) {
  char text[QvMAX_PATH + 400];
  std::snprintf(text, sizeof text, Qv_GetCatalogString(kTextFormatClipsBrightValues), FilePart(path));
  return Qv_MessageBoxA(kMessageTitle, text, Qv_MessageYesNo);
}

// `counted`: the image's change count when its pixels went to the file. A
// change made since (an undo while the file was written and renamed) is
// not in the file and still counts.
void Saved(Qv_Image *image, const char *path, const char *format, ULONG flags, ULONG counted) {
  if (flags & Qv_SaveCopy) return;
  image->change_count = image->change_count > counted ? image->change_count - counted : 0;
  if (image->path != path) CopyText(image->path, sizeof image->path, path);
  if (*format) CopyText(image->format_name, sizeof image->format_name, format);
  Qv__FireImageDataModified(image, QvModified_Saved, 0, 0, LONG(image->width), LONG(image->height));
  // The menus follow the image's file (Revert needs one).
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_SaveImage, image);
}

// A plane's stride: the distance from row 0 to row 1 (rows are evenly spaced;
// image data planes have spare rows, so row 1 is there even for one row).
// planeDepth is the depth of the one channel: 8 or 32.
template <class T>
ULONG RowStride(T **plane, ULONG width, ULONG planeDepth) {
  if (Qv_ImageDataRows(plane) < 2) return Qv_ImageDataStride(width, planeDepth);
  return ULONG(reinterpret_cast<const UBYTE *>(plane[1]) - reinterpret_cast<const UBYTE *>(plane[0]));
}

}  // namespace

std::string Qv_ReplaceQuestion(const char *path) {
  char text[QvMAX_PATH + 200];
  std::snprintf(text, sizeof text, Qv_GetCatalogString(kTextAlreadyExistsDoYouWantToReplaceIt),
                FilePart(path));
  return text;
}

ULONG Qv__FillSaveBuffer(QVIO_ImageBuffer *buffer, Qv_Image *image) {
  if (!buffer || !image) return 1;
  buffer->source_image = image;
  buffer->width = image->width;
  buffer->height = image->height;
  buffer->depth = image->depth;
  if (image->depth == 8 && image->data_single) {
    buffer->type = QVIO_BUF_GREY8;
    buffer->bytes_per_row = RowStride(image->data_single, image->width, 8);
    buffer->grey = image->data_single[0];
  } else if (image->depth == 24 && image->data_r && image->data_g && image->data_b) {
    buffer->type = QVIO_BUF_RGB8PLANAR;
    buffer->bytes_per_row = RowStride(image->data_r, image->width, 8);
    buffer->red = image->data_r[0];
    buffer->green = image->data_g[0];
    buffer->blue = image->data_b[0];
  } else if (image->depth == 96 && image->fdata_r && image->fdata_g && image->fdata_b) {
    buffer->type = QVIO_BUF_RGBFLOAT;
    buffer->bytes_per_row = RowStride(image->fdata_r, image->width, 32) & ~3u;
    buffer->fred = image->fdata_r[0];
    buffer->fgreen = image->fdata_g[0];
    buffer->fblue = image->fdata_b[0];
  }
  return 1;
}

void Qv__SaveStartFolder(const char *imagePath, const char *lastFolder, const char *home, char *out, size_t size) {
  if (imagePath && *imagePath) {
    CopyText(out, size, imagePath);
    *PathPart(out) = '\0';
    if (*out) return;
  }
  if (lastFolder && *lastFolder) return CopyText(out, size, lastFolder);
  CopyText(out, size, home && *home ? home : "/");
}

ULONG Qv__SaveImageA(Qv_Image *image, STRPTR path, CONST_STRPTR format, ULONG saver, ULONG flags,
                     const TagItem *) {
  if (!image) return 0;
  SaveRecords records;
  if (!records.Made()) return 0;
  QVIO_Header *header = records.header;
  QVIO_ImageBuffer *buffer = records.buffer;
  header->buffer = buffer;
  buffer->header = header;
  header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  header->pref_grey_type = QVIO_BUF_GREY8;
  header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
  header->iptc = image->iptc;
  Qv__FillSaveBuffer(buffer, image);

  ULONG libraryFlags = flags;
  if (saver && Qv_DoMethod(saver, Qv_GetQVIOCapabilities) == QVIO_CAP_CLIPBOARD) {
    QVIO_SaveBufferA(header, path, format, saver, &libraryFlags);
    return 1;
  }

  SaveChoice choice;
  CopyText(choice.path, sizeof choice.path, path);
  CopyText(choice.format, sizeof choice.format, format);
  choice.saver = saver;
  bool ask = !path;
  if (format && !IsListedSaver(format)) {
    // A format that saves nothing (a loader's label): JPEG is offered.
    CopyText(choice.format, sizeof choice.format, kFallbackFormat);
    if (path) Qv_AutoChangeFileExtension(choice.path, choice.path, kFallbackFormat);
    choice.saver = 0;
    ask = true;
  }
  OptionsPanel panel;
  const bool formatFirst = Qv_ImageBase && Qv_ImageBase->RequesterType == 0;
  if (ask && !AskUser(image, buffer, path ? choice.path : nullptr, &choice, &panel, formatFirst)) return 0;
  if (!*choice.path) return 0;
  // A save that would keep only the merged picture of a layered image, or
  // cut a float image's values above white, says so first (after it the
  // image counts as saved, and closing it would lose them without a word);
  // No asks for another name and format, the program's own offered. The
  // format chosen then is checked the same way: it may lose as much.
  OptionsPanel otherFormat;
  const bool mayAsk = !(flags & (QVIO_LOAD_QUIET | Qv_SaveCopy));
  const auto askAgain = [&] {
    CopyText(choice.format, sizeof choice.format, Qv_ImageBase ? Qv_ImageBase->NativeFormatName : "Vellichrome");
    choice.saver = 0;
    Qv_DisposeObject(otherFormat.object);  // the chooser of the format turned down
    otherFormat.object = 0;
    ask = true;
    return AskUser(image, buffer, choice.path, &choice, &otherFormat, formatFirst);
  };
  for (bool agreed = !mayAsk; !agreed;) {
    if (LayersWouldBeLost(image, choice.format) && !AgreeToMerge(choice.path)) {
      if (!askAgain()) return 0;
    } else if (RangeWouldBeLost(image, header, choice) && !AgreeToClip(choice.path)) {
      if (!askAgain()) return 0;
    } else {
      agreed = true;
    }
  }
  // A format that cannot save this image is refused before any file is touched.
  const char *saveFormat = *choice.format ? choice.format : nullptr;
  if (QVIO_CheckSaveA(header, saveFormat, choice.saver, &libraryFlags) != QVIO_OK) return 0;
  if (!FolderWritable(choice.path, flags)) return 0;

  const bool backups = Qv_ImageBase && Qv_ImageBase->CreateBackups && !(flags & Qv_SaveNoBackup);
  const std::string backup = backups ? MakeBackup(choice.path) : std::string();
  // Pixels a medium wrote straight into the picture (a smudge, a picture
  // stamp) lie in its image planes only, and the layered file keeps the
  // committed planes beneath the layers: they are fixed first, as before
  // any step on the whole image, so that the file holds what the view shows.
  Qv_FixEditedPixels(image);
  header->file_name = choice.path;
  const ULONG counted = image->change_count;
  const ULONG rc = QVIO_SaveBufferA(header, choice.path, saveFormat, choice.saver, &libraryFlags);
  header->file_name = nullptr;
  if (rc != QVIO_OK) {
    PutBackup(backup, choice.path);
    return 0;
  }
  if (path && path != image->path) CopyText(path, QvMAX_PATH, choice.path);
  if (ask) RememberSaveFolder(choice.path);
  Saved(image, choice.path, choice.format, flags, counted);
  return 0;
}
