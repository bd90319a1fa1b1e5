// Frame numbers in file names and the sequence question (framesequence.h).
#include "Vls/Actions/framesequence.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Qv/Requester.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"

namespace {

// Reads and rewrites the frame number in a sequence file's name, and asks the user which frames to
// play. FindRun locates the digits, and the reader and the writer both rely on it, so they agree
// on which digits are the number. The range search writes neighbouring numbers into the path and
// tests for those files; the requester takes that range as its limits and stores the answer in the
// image's first_frame, last_frame and fps, which playback reads.
constexpr ULONG kMinRun = 3;         // digits a frame number needs
constexpr ULONG kMaxRunDigits = 30;   // longer runs are no frame numbers
constexpr ULONG kRowSequence = 1;     // "Open Image Sequence"
constexpr float kDefaultFps = 30.0f, kMinFps = 1.0f, kMaxFps = 100.0f;

struct DigitRun {
  size_t start = 0, length = 0;
};

// The digits right before the last '.' of the last path part (or before
// its end), not reaching into the folder.
DigitRun FindRun(const char *name) {
  const size_t length = std::strlen(name);
  const char *slash = std::strrchr(name, '/');
  const size_t base = slash ? size_t(slash - name) + 1 : 0;
  size_t end = length;
  for (size_t i = length; i > base; --i)
    if (name[i - 1] == '.') {
      end = i - 1;
      break;
    }
  size_t start = end;
  while (start > base && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  return DigitRun{start, end - start};
}

}  // namespace

LONG Qv_GetFrameNumberFromFileName(CONST_STRPTR name) {
  if (!name || !*name) return -1;
  const DigitRun run = FindRun(name);
  // A run longer than the work buffer is refused, never read in part (its
  // first digits would name another frame).
  if (run.length < kMinRun || run.length > kMaxRunDigits) return -1;
  uint64_t value = 0;
  for (size_t i = 0; i < run.length; ++i) {
    value = value * 10 + ULONG(name[run.start + i] - '0');
    // Tested after each digit, so value enters the next step at no more than 0x7FFFFFFF and the
    // multiplication cannot wrap 64 bits, even with 30 digits.
    if (value > 0x7FFFFFFFu) return -1;  // no frame number a 32-bit word holds
  }
  return LONG(value);
}

// Returns the count of digits written, or 0 when no number was put in; out then holds the source
// name, cut to fit if need be. Frame 100 in "shot0099.tif" gives "shot0100.tif" and 4; frame 12345
// gives "shot12345.tif" and 5. Unlike the reader, it also replaces runs of one or two digits.
ULONG Qv_ChangeFileNameFrameNumber(CONST_STRPTR name, STRPTR out, ULONG size, LONG frame) {
  if (!out || size == 0) return 0;
  // Working on a copy lets name and out be the same buffer, as out is written only at the end.
  const std::string source = name ? name : "";
  const DigitRun run = source.empty() ? DigitRun{} : FindRun(source.c_str());
  std::string result = source;
  ULONG written = 0;
  if (run.length > kMaxRunDigits) {
    written = 0;  // refused: not a frame number (see above)
  } else if (run.length > 0 && frame >= 0) {
    // Zero-padded to the run's length; a longer number is kept whole (a
    // cut number would name another frame's file).
    const std::string digits = [&] {
      char text[16];
      std::snprintf(text, sizeof(text), "%ld", long(frame));
      std::string d = text;
      if (d.size() < run.length) d.insert(0, run.length - d.size(), '0');
      return d;
    }();
    result.replace(run.start, run.length, digits);
    written = ULONG(digits.size());
  }
  if (result.size() >= size) {
    written = 0;
    result = source.substr(0, size - 1);
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return written;
}

// Widens from n one file at a time and stops at the first gap each way: with files 3, 4, 5 and 7
// and n = 4 the range is 3..5. The file of n itself is not tested.
void Qv__FindSequenceRange(CONST_STRPTR path, LONG n, LONG *first, LONG *last) {
  *first = *last = n;
  // A LONG frame has at most 10 digits and replaces at least one, so 16 spare bytes cover the
  // growth and the terminator.
  std::string name(std::strlen(path) + 16, '\0');
  const auto exists = [&](LONG frame) {
    // The result must be tested first: after a 0 the buffer holds the unchanged path, whose file
    // may exist, and the search would run on.
    return Qv_ChangeFileNameFrameNumber(path, name.data(), ULONG(name.size()), frame) != 0 &&
           Qv_DoesFileExist(name.c_str()) != 0;
  };
  while (*first > 0 && exists(*first - 1)) --*first;
  while (*last < 0x7FFFFFFF && exists(*last + 1)) ++*last;
}

namespace {

struct SequenceRequester {
  ULONG root = 0, choice = 0, first = 0, last = 0, fps = 0;
};

bool BuildRequester(SequenceRequester *r, LONG first, LONG last) {
  r->root = Qv_CreateObjects(
      0, Qv_TokenVGroup,
        Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(kTextOptions),
          Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &r->choice,
            Qv_TokenLabel, "Open Single Image Only", Qv_TokenLabel, "Open Image Sequence",
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenHGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, "Frame Selection",
          Qv_TokenVGroup,
            Qv_TokenLabel, "First Frame", Qv_TokenLabel, "Last Frame", Qv_TokenLabel, "Frame Rate per Second",
          Qv_TokenEnd,
          Qv_TokenVGroup,
            Qv_TokenChild, "NumericEdit", Qv_TokenStoreHandle, &r->first, Qv_SetNumericFormat, "%ld",
              Qv_SetNumericMin, first, Qv_SetNumericMax, last, Qv_SetNumericValue, first, Qv_TokenEnd,
            Qv_TokenChild, "NumericEdit", Qv_TokenStoreHandle, &r->last, Qv_SetNumericFormat, "%ld",
              Qv_SetNumericMin, first, Qv_SetNumericMax, last, Qv_SetNumericValue, last, Qv_TokenEnd,
            Qv_TokenChild, "NumericEdit", Qv_TokenStoreHandle, &r->fps, Qv_SetNumericFlags, 2,
              Qv_SetNumericFormat, "%g", Qv_SetNumericMin, Qv_FloatToULONG(kMinFps),
              Qv_SetNumericMax, Qv_FloatToULONG(kMaxFps), Qv_SetNumericValue, Qv_FloatToULONG(kDefaultFps),
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // On false the caller still owns root and disposes it.
  if (!r->root || !r->choice || !r->first || !r->last || !r->fps) return false;
  Qv_DoMethod(r->choice, Qv_SetMutualExcludeActive, kRowSequence);
  return true;
}

}  // namespace

void Qv__ImageSequenceRequester(Qv_Image *image) {
  if (!image || !image->path[0]) return;
  const LONG n = Qv_GetFrameNumberFromFileName(image->path);
  if (n < 0) return;
  LONG first, last;
  Qv__FindSequenceRange(image->path, n, &first, &last);
  SequenceRequester r;
  if (!BuildRequester(&r, first, last)) {
    Qv_DisposeObject(r.root);
    return;
  }
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  const ULONG ok = Qv_ShowRequester("Image Sequence", r.root, 0, screen, 0, QvTAG_Done);
  // Cancelling or choosing the single image leaves the image's range and rate as they were.
  if (ok && Qv_DoMethod(r.choice, Qv_GetMutualExcludeActive) == kRowSequence) {
    const LONG chosen_first = Qv_WordToLONG(Qv_DoMethod(r.first, Qv_GetNumericValue));
    const LONG chosen_last = Qv_WordToLONG(Qv_DoMethod(r.last, Qv_GetNumericValue));
    image->first_frame = ULONG(chosen_first);
    // The two fields are edited independently, so the last frame is held to at least the first: 20
    // and 10 become 20..20.
    image->last_frame = ULONG(chosen_last < chosen_first ? chosen_first : chosen_last);
    image->fps = Qv_ULONGToFloat(ULONG(Qv_DoMethod(r.fps, Qv_GetNumericValue)));
  }
  Qv_DisposeObject(r.root);
}
