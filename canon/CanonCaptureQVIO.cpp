// CanonCaptureQVIO (class id 7602, superclass RootQVIO): tethered bracketed
// capture, a source class. Its load-options panel sets quality, aperture,
// zoom, the longest and shortest shutter time, the number of exposures and
// the usable range of pixels; identify runs the whole capture (capture.h),
// hands the downloaded series to the HDR assembly and answers
// QVIO_SILENTSTOP, so the load driver stops without a message or a buffer:
// the assembled image is shown by the image core. The values last used
// hold for the rest of the run.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Qv/CatalogTexts.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/PopUpList.h"
#include "Qv/StringEdit.h"
#include "Qv/ValueProtocol.h"
#include "Qv/CreateObjects.h"
#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/ProgressDisplay.h"
#include "canon/capture.h"
#include "canon/classes.h"
#include "canon/exposures.h"
#include "Qv/Catalog.h"
#include "qvio/formatio.h"
#include "qvio/formatsupport.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

// CanonQVIO registers with the same number, so the two classes are told apart by their names and
// not by this id.
constexpr ULONG kCaptureClassID = 7602;
constexpr ULONG kCaptureFlags = QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE | QVIO_FLAG_PREVIEW;
constexpr const char *kTitle = "Capture HDR Image from USB Tethered Canon G2/S30/S40 Camera...";
// What the capture tells the user comes under a title naming it: no file
// is at fault.
constexpr const char *kMessageTitle = "Capture HDR Image";

// The values the last capture used.
struct LastValues {
  // Aperture, longest and shortest are positions in the panel's lists, not physical values: 12 is
  // the last aperture text BuildPanel fetches, and 23 and 44 index the shutter table. Zoom, low
  // and high are percentages.
  ULONG quality = 0, aperture = 12, zoom = 0, longest = 23, shortest = 44, count = 3, low = 10, high = 95;
};
// One copy serves every object of the class. Only ReadPanel writes it, so a panel that is opened
// but never leads to a capture leaves no trace here.
LastValues gLast;

// The header must stay the first member, because Self casts the object pointer straight to this
// type. The other fields are object handles, and zero is taken to mean that the control does not
// exist.
struct CaptureObject {
  Qv_Object header;
  ULONG group, quality, lowEdit, highEdit, longestList, shortestList, apertureList, countSlider, zoomSlider;
};

CaptureObject *Self(Qv_Object *obj) { return reinterpret_cast<CaptureObject *>(obj); }

// Entries go in by table index, so a list's active page is itself the shutter index that
// SettingsOfLast passes on. Sorting or skipping entries here would select wrong times.
void AddExposureTimeItems(ULONG list) {
  for (int i = 0; i < canon::kShutterTimes; ++i) Qv_AddObject(list, "Text", Qv_SetLabel, canon::ShutterTimeAt(i).text);
}

void SetEdit(ULONG edit, ULONG value) {
  const std::string text = std::to_string(value);
  if (edit) Qv_DoMethod(edit, Qv_SetStringEditText, text.c_str());
}

// Gives a percentage from 0 to 100. A missing control or empty text keeps the fallback, but text
// without a leading number counts as 0. So "12abc" gives 12, "abc" gives 0, "-5" gives 0 and "250"
// gives 100.
ULONG EditValue(ULONG edit, ULONG fallback) {
  if (!edit) return fallback;
  const char *text = reinterpret_cast<const char *>(Qv_DoMethod(edit, Qv_GetStringEditText));
  if (!text || !*text) return fallback;
  const long value = std::strtol(text, nullptr, 10);
  return value < 0 ? 0 : value > 100 ? 100 : ULONG(value);
}

// On false the group may already exist; SetupCapture then disposes of it.
bool BuildPanel(CaptureObject *self) {
  const char *const apertures[canon::kApertures] = {
      canon::ApertureText(0), canon::ApertureText(1), canon::ApertureText(2),  canon::ApertureText(3),
      canon::ApertureText(4), canon::ApertureText(5), canon::ApertureText(6),  canon::ApertureText(7),
      canon::ApertureText(8), canon::ApertureText(9), canon::ApertureText(10), canon::ApertureText(11),
      canon::ApertureText(12)};
  // Each store-handle token writes the new control's handle into the field that follows it. Every
  // group and child needs its own end token, and the final 0 closes the whole list. "Preview Mode"
  // comes before "Best Mode", which makes them choices 0 and 1; SettingsOfLast relies on that
  // order.
  self->group = Qv_CreateObjects(
      0, Qv_TokenVGroup, Qv_SetGroupBorder, 4,
      Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_TokenLabel, "Quality Level",
      Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->quality, Qv_TokenLabel, "Preview Mode",
      Qv_TokenLabel, "Best Mode", Qv_TokenEnd, Qv_TokenEnd,
      Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetGroupSpacing, 2, Qv_TokenLabel, "Camera Options",
      Qv_TokenLabel, "Aperture Value", Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, &self->apertureList,
      Qv_TokenEnd, Qv_TokenLabel, "Optical Zoom",
      Qv_TokenHGroup, Qv_SetGroupSpacing, 3, Qv_TokenFreeLabel, "Wide", Qv_TokenChild, "Slider",
      Qv_TokenStoreHandle, &self->zoomSlider, Qv_TokenEnd, Qv_TokenFreeLabel, "Tele", Qv_TokenEnd, Qv_TokenEnd,
      Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetGroupSpacing, 2, Qv_TokenLabel, "Bracketing Options",
      Qv_TokenLabel, "Longest Exposure Time (s)", Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle,
      &self->longestList, Qv_TokenEnd, Qv_TokenLabel, "Shortest Exposure Time (s)", Qv_TokenChild, "PopUpList",
      Qv_TokenStoreHandle, &self->shortestList, Qv_TokenEnd, Qv_TokenLabel, "Number of Exposures",
      Qv_TokenChild, "CompactSlider", Qv_TokenStoreHandle, &self->countSlider, Qv_TokenEnd, Qv_TokenEnd,
      Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_TokenLabel, "Options", Qv_TokenLabel, "Usable Range of Pixels (%)",
      Qv_TokenHGroup, Qv_TokenFreeLabel, Qv_GetCatalogString(kTextMinimum), Qv_TokenStringEditAlt,
      Qv_TokenStoreHandle, &self->lowEdit, Qv_TokenEnd, Qv_TokenFreeLabel, Qv_GetCatalogString(kTextMaximum),
      Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &self->highEdit, Qv_TokenEnd, Qv_TokenEnd, Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // The two range edits are not required here, since SetEdit and EditValue both accept a zero
  // handle.
  if (!self->group || !self->quality || !self->apertureList || !self->longestList || !self->shortestList ||
      !self->countSlider || !self->zoomSlider)
    return false;
  for (const char *text : apertures) Qv_AddObject(self->apertureList, "Text", Qv_SetLabel, text);
  AddExposureTimeItems(self->longestList);
  AddExposureTimeItems(self->shortestList);
  // The stored choices are restored only after the lists are filled, so that the indices refer to
  // entries that exist.
  Qv_DoMethod(self->quality, Qv_SetMutualExcludeActive, gLast.quality);
  Qv_DoMethod(self->apertureList, Qv_SetActivePage, gLast.aperture);
  Qv_DoMethod(self->longestList, Qv_SetActivePage, gLast.longest);
  Qv_DoMethod(self->shortestList, Qv_SetActivePage, gLast.shortest);
  qvio::SetupSlider(self->zoomSlider, 0, 100, LONG(gLast.zoom), "%ld%%", 0, 0);
  // The record of a series holds at most this many shots.
  qvio::SetupSlider(self->countSlider, 1, canon::kMostExposures, LONG(gLast.count), "%ld", 0, 0);
  SetEdit(self->lowEdit, gLast.low);
  SetEdit(self->highEdit, gLast.high);
  return true;
}

ULONG ActiveOf(ULONG control, ULONG method, ULONG fallback) {
  return control ? ULONG(Qv_DoMethod(control, method)) : fallback;
}

// Reads the panel into the last values (a panel never built leaves them).
void ReadPanel(CaptureObject *self) {
  // Any choice other than the first becomes 1, the one value SettingsOfLast takes as best quality.
  gLast.quality = ActiveOf(self->quality, Qv_GetMutualExcludeActive, gLast.quality) ? 1 : 0;
  gLast.aperture = ActiveOf(self->apertureList, Qv_GetActivePage, gLast.aperture);
  gLast.zoom = ActiveOf(self->zoomSlider, Qv_GetSliderValue, gLast.zoom);
  // Only the low 16 bits are kept, so an answer with all bits set becomes 65535 and not a negative
  // number when SettingsOfLast converts it to int.
  gLast.longest = ActiveOf(self->longestList, Qv_GetActivePage, gLast.longest) & 0xffff;
  gLast.shortest = ActiveOf(self->shortestList, Qv_GetActivePage, gLast.shortest) & 0xffff;
  gLast.count = ActiveOf(self->countSlider, Qv_GetSliderValue, gLast.count);
  gLast.low = EditValue(self->lowEdit, gLast.low);
  gLast.high = EditValue(self->highEdit, gLast.high);
}

// The usable pixel range is left out because it plays no part in shooting; Assemble reads it from
// gLast directly.
canon::CaptureSettings SettingsOfLast() {
  canon::CaptureSettings s;
  s.best = gLast.quality == 1;
  s.aperture = int(gLast.aperture);
  s.zoom = gLast.zoom;
  s.longest = int(gLast.longest);
  s.shortest = int(gLast.shortest);
  s.count = int(gLast.count);
  return s;
}

// Capture sends Done to Assemble, so the empty text is only a fallback. With no default label, a
// compiler can warn when a new stop reason lacks its message.
const char *StopText(canon::CaptureStop stop) {
  switch (stop) {
    case canon::CaptureStop::BadSettings:
      // The limits 1 and 64 are written out in the text and must be changed by hand if the
      // capture's limits change.
      return "The series cannot be taken: the shortest exposure time must not be longer than the longest, and "
             "the number of exposures must be between 1 and 64.";
    case canon::CaptureStop::SettingFailed:
      return "The camera refused a setting; nothing was taken.";
    case canon::CaptureStop::NothingShot: return "The camera took no picture.";
    case canon::CaptureStop::NoFolder: return "No temporary folder could be made for the pictures.";
    case canon::CaptureStop::NothingDownloaded: return "No picture could be downloaded from the camera.";
    case canon::CaptureStop::Done: break;
  }
  return "";
}

// The series becomes one HDR image; the copies go once it exists, else the
// user is told where they are.
void Assemble(const canon::CaptureResult &result) {
  // The call takes writable char pointers while the result is const, hence the copy. The names
  // point into these strings, so paths must not be altered or go away before the call returns.
  std::vector<std::string> paths = result.pictures;
  std::vector<char *> names;
  for (std::string &path : paths) names.push_back(path.data());
  // Percentages become fractions: 10 and 95 are passed as 0.1 and 0.95. A single count covers both
  // arrays, so values must hold an entry for each picture, in the same order.
  const Qv_Image *image = Qv_CreateHDRImageFromSequence(names.data(), result.values.data(), ULONG(names.size()),
                                                        float(gLast.low * 0.01), float(gLast.high * 0.01));
  if (image) {
    canon::RemoveCaptureFiles(result);
    return;
  }
  const std::string text = "The HDR image could not be made. The pictures taken are kept in " + result.folder;
  qvio::ShowMessage(kMessageTitle, text.c_str());
}

// The panel is read before the camera is opened, so the user's choices survive even when no camera
// answers. Every path returns the silent stop, as any message has already been shown here.
ULONG Capture(CaptureObject *self) {
  ReadPanel(self);
  std::string error;
  std::unique_ptr<canon::Camera> camera = canon::OpenCamera(&error);
  if (!camera) {
    qvio::ShowMessage(kMessageTitle, error.empty() ? "No camera is connected." : error.c_str());
    return QVIO_SILENTSTOP;
  }
  Qv_ProgressDisplay *progress = Qv_BeginProgressDisplay(0, kTitle, "Initialising Camera");
  const canon::CaptureResult result =
      canon::RunCapture(*camera, SettingsOfLast(), [progress](const char *label, int step, int total) {
        char text[96];
        // A label too long for the buffer is cut to 95 characters.
        std::snprintf(text, sizeof text, "%s %d/%d", label, step, total);
        // A cancel does not stop the series: the camera is already shooting.
        if (progress) Qv_SetProgressDisplay(progress, step, total, text);
      });
  // The display is closed before the assembly or a message follows.
  if (progress) Qv_EndProgressDisplay(progress);
  // The camera is released before the assembly, which needs only the downloaded files.
  camera.reset();
  if (result.stop == canon::CaptureStop::Done)
    Assemble(result);
  else
    qvio::ShowMessage(kMessageTitle, StopText(result.stop));
  return QVIO_SILENTSTOP;
}

ULONG MakeCaptureSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAP_LOAD | QVIO_CAP_SOURCE, kCaptureFlags, "CanonCapture");
}

bool SetupCapture(Qv_Object *obj, struct TagItem *) {
  CaptureObject *self = Self(obj);
  if (!BuildPanel(self)) {
    // The superclass has not been given the group yet, so a half-built panel must be disposed of
    // here.
    if (self->group) Qv_DisposeObject(self->group);
    return false;
  }
  Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOLoadOptions, self->group);
  Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOOptionsTitle,
              Qv_GetCatalogString(kTextCameraCaptureSettings));
  return true;
}

// Identify is the only method that shoots. Preview and load stop at once, so neither can start a
// second series; everything else goes to the superclass.
IPTR DoCaptureMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_QVIOIdentify: return Capture(Self(obj));
    case Qv_QVIOIdentifyPreview:
    case Qv_QVIOLoad: return QVIO_SILENTSTOP;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kCaptureInfo{.Name = "CanonCaptureQVIO",
                                     .Super = "RootQVIO",
                                     .ClassID = kCaptureClassID,
                                     .InstanceSize = sizeof(CaptureObject),
                                     .Do = DoCaptureMethod,
                                     .Setup = SetupCapture,
                                     .MakeSuper = MakeCaptureSuper};

}  // namespace

// Qv_InitExternalClass calls this after CanonQVIO is registered and ignores the result, so a
// failure here leaves raw file loading in place.
ULONG canon::RegisterCaptureClass(Qv_GlobalData *gd) { return qv::ClassOf<kCaptureInfo>::Init(gd); }
