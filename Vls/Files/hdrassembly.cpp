// HDR assembly from a series of exposures of one scene: the first file is
// opened as an ordinary image with its view, and every further file is
// loaded without a view, merged into it (Qv__MergeHDRExposure, the weighted
// blend of Vls/lib/convert/hdr.h) and thrown away, its views told of the
// change after each so that the user watches the result build up. A file that cannot be
// read, has no exposure value or is of another size is left out. The
// result is an untitled image. Cancel in the progress window stops the
// assembly before the next exposure and takes the half-made image away;
// so does Cancel in the window of an exposure's load.
//
// Threads: runs on the caller's thread (the HDR dialog's worker, the camera
// capture). The reference image is listed and shown while it is built, so
// the user may close it meanwhile: it is pinned for the whole run (its
// record cannot be freed under us) and every write to its planes holds its
// exclusive lock, which the view's redraw (a shared lock, on the window's
// thread) waits for. A refused lock means the image is being disposed: the
// assembly stops and answers 0.
#include "Vls/Files/hdrassembly.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/Requester.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/ImageView.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/convert/hdr.h"
#include "Vls/lib/record/image.h"
#include "host/dos/dos.h"
#include "qvio/exif.h"
#include "qvio/qvio_buffer.h"

namespace {

// The title of the I/O library's messages about a file, which the user meets
// here for a file that cannot be read.
constexpr const char *kProgressTitle = "Assemble HDR Image from Multiple Exposures...";
constexpr const char *kProgressLabel = "Assembling HDR Image";
// Further exposures: linear, without a view (not made active), without undo planes.
constexpr ULONG kExposureFlags = ULONG(QVIO_LOAD_LINEAR) | Qv_LoadNoView | Qv_LoadNoUndo;

// The progress window (on the image base's screen) for the length of a
// scope, through the image library's hooks as the depth conversion's.
class Progress {
 public:
  Progress() : display_(Qv__BeginProgress(kProgressTitle, kProgressLabel)) {}
  ~Progress() { Qv__EndProgress(display_); }
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  // false when the user asked to stop (Cancel, the close box).
  bool Step(ULONG done, ULONG total) { return Qv__PollProgress(display_, done, total); }

 private:
  Qv_ProgressDisplay *display_;
};

// The ratio that brings exposure i to the reference's exposure, or 0 when
// either value is unknown (0, negative, not a number): such a file would
// pull every pixel towards black or towards infinity, so it is left out.
double RatioOf(const double *exposures, ULONG i) {
  const double ratio = exposures[i] / exposures[0];
  return exposures[0] > 0.0 && exposures[i] > 0.0 && std::isfinite(ratio) ? ratio : 0.0;
}

// An exposure of another size than the reference is not a picture of the
// same framing: merged at the top left, it would leave its edges across the
// result. It is left out, and the user told which file and why.
bool FitsTheReference(const Qv_Image *reference, const Qv_Image *exposure, CONST_STRPTR name) {
  if (exposure->width == reference->width && exposure->height == reference->height) return true;
  char text[QvMAX_PATH + 160];
  std::snprintf(text, sizeof text,
                "%s\nThis picture is %lu x %lu pixels, the first exposure %lu x %lu: it is left out.", name,
                static_cast<unsigned long>(exposure->width), static_cast<unsigned long>(exposure->height),
                static_cast<unsigned long>(reference->width), static_cast<unsigned long>(reference->height));
  Qv_MessageBoxA(Qv_GetCatalogString(kTextImageFileError), text, Qv_MessageWarning);
  return false;
}

// What became of one further exposure.
enum class Merge {
  Done,     // merged, or skipped (the load path or FitsTheReference said why)
  Gone,     // the reference is going away (its lock refused)
  Stopped,  // the user cancelled its load: the assembly stops, as at Cancel
            // in the assembly's own window, rather than go on without it
};

// Loads one further exposure and merges it into the reference.
Merge MergeFile(Qv_Image *reference, CONST_STRPTR name, double ratio, float threshold) {
  if (!name || !(ratio > 0.0)) return Merge::Done;
  ULONG loaded = QVIO_OK;
  Qv_Image *exposure = Qv__LoadImage(name, nullptr, 0, kExposureFlags, ULONG(QVIOA_Result), &loaded);
  if (!exposure) return loaded == QVIO_CANCELLED ? Merge::Stopped : Merge::Done;
  if (!FitsTheReference(reference, exposure, name)) {
    Qv_DisposeImageObject(exposure);
    return Merge::Done;
  }
  bool alive;
  {
    Qv_ImageLockGuard lock(reference, QvImageLock_Exclusive);
    alive = bool(lock);
    if (alive) Qv__MergeHDRExposure(reference, exposure, ratio, threshold);
  }
  Qv_DisposeImageObject(exposure);
  // A change of every pixel, told as such: a view keeps what it made of the
  // pixels (its smaller copies, the words of a zoomed-out float view) until
  // a notice says they changed, and a bare redraw would show those again.
  if (alive) Qv_ModifiedAllImageData(reference);
  return alive ? Merge::Done : Merge::Gone;
}

// Makes the merged pixels the committed base of the image, so that the
// pipeline composites its layers over them.
bool Commit(Qv_Image *reference) {
  Qv_ImageLockGuard lock(reference, QvImageLock_Exclusive);
  if (!lock) return false;
  Qv_CopyImageToUndoData(reference, 0, 0, LONG(reference->width) - 1, LONG(reference->height) - 1, 0, 0);
  return true;
}

// The result is a picture of its own, in no file yet: it keeps neither the
// first exposure's path (a Save would write the HDR picture over that
// photograph, in its format) nor a capture's (its folder goes with the
// downloaded copies). Untitled and changed, it asks for a name when saved
// and asks before it closes.
void MakeUntitled(Qv_Image *reference) {
  {
    Qv_ImageLockGuard lock(reference, QvImageLock_Exclusive);
    if (!lock) return;
    reference->path[0] = '\0';
    if (reference->change_count == 0) reference->change_count = 1;
  }
  // The views take their titles again.
  Qv__FireImageDataModified(reference, QvModified_Saved, 0, 0, LONG(reference->width), LONG(reference->height));
}

// A stopped assembly leaves no picture: the half-made one goes with its
// view, unasked (nothing in it is the user's work yet). Let go of first,
// as a close does: the record is freed once no one holds it. It had taken
// the place of the active image (`before`, 0 when none was): with it gone
// none is active, and the panels would show nothing for the picture left
// open, so that picture is made active again unless another became so.
void Discard(Qv_ImageRef reference, ULONG before) {
  Qv_Image *record = reference.get();
  reference.Reset();
  Qv_DisposeImageObject(record);
  if (Qv__GetActiveImage()) return;
  if (Qv_ImageRef left = Qv_ImageFromHandle(before)) Qv_DoImageMethod(left.get(), Qv_SetActiveImage, left.get());
}

// The handle of the active image, 0 when none is.
ULONG ActiveHandle() {
  Qv_ImageRef active = Qv_PinActiveImage();
  return active ? Qv_GetImageHandle(active.get()) : 0;
}

}  // namespace

Qv_Image *Qv_CreateHDRImageFromSequence(char **names, const double *exposures, ULONG count,
                                        float threshold, float /*upper: the usable range's top, not used*/) {
  if (!names || !exposures || count == 0 || !names[0]) return nullptr;
  Progress progress;
  const ULONG before = ActiveHandle();
  Qv_Image *first = Qv__LoadImageA(names[0], nullptr, 0, QVIO_LOAD_LINEAR, nullptr);
  if (!first) return nullptr;
  Qv_ImageRef reference = Qv_ImageFromHandle(Qv_GetImageHandle(first));
  if (!reference) return nullptr;  // closed as soon as it opened
  // Under the reference's exclusive lock, which the change takes itself: the
  // views drawing the 8-bit planes it frees have let them go. Without a
  // progress window of its own: the assembly's is the one the user stops
  // it with (a Cancel there is seen before the first further exposure),
  // whereas a Cancel in a second window would only have stopped the
  // conversion and left the first exposure open, 8-bit and unmerged.
  if (!Qv_ChangeImageDepthFrom8BitToFloat(reference.get(), QvDepth_ConvertData | QvDepth_Quiet,
                                          reference->inv_gamma))
    return reference.get();  // shown as loaded, nothing merged

  // Asked before every further exposure is loaded: a stop waits for the
  // conversion above, or one load and merge, at most.
  for (ULONG i = 1;; ++i) {
    const Merge merged =
        !progress.Step(i - 1, count - 1) ? Merge::Stopped
        : i == count                     ? Merge::Done
                                         : MergeFile(reference.get(), names[i], RatioOf(exposures, i), threshold);
    if (merged == Merge::Stopped) {
      Discard(std::move(reference), before);
      return nullptr;
    }
    if (merged == Merge::Gone) return nullptr;
    if (i == count) break;
  }
  if (!Commit(reference.get())) return nullptr;
  MakeUntitled(reference.get());
  // Each exposure merged in was the active image while it was open, and
  // none is once it has gone: the result becomes the active one again, so
  // that the menus and panels address it at once.
  Qv_DoImageMethod(reference.get(), Qv_SetActiveImage, reference.get());
  return reference.get();
}

double Qv_GetExposureValueFromFile(CONST_STRPTR path) {
  ULONG time[2] = {0, 0};  // numerator, denominator in seconds
  if (!path || !Qv_GetShutterSpeedFromFile(path, time) || time[0] == 0) return 0.0;
  return double(time[1]) / double(time[0]);
}

void Qv_GetExposureValuesFromFiles(char *const *names, ULONG count, double *values) {
  for (ULONG i = 0; i < count; ++i) values[i] = Qv_GetExposureValueFromFile(names[i]);
}
