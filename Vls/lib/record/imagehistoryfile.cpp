// History files (imagehistory.h): the history list written as stored-object
// text, and read back as outside input.
//
// A history file is checked before anything is made from it: every block
// name in it must be a registered class (so no class library is ever looked
// up by a name read from the file) - the list, an action class (a class
// derived from RootAction) or PointAction - and the counts of entries and
// points stay within limits. What the reader builds is checked again (one
// list, whose members are all actions, as many as the file names, every
// point within reach of the image) before the image's history is touched. Setters of stored text attributes copy their
// text: the file's text is freed once the actions are made.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/FileRequest.h"
#include "Qv/LinkedList.h"
#include "Qv/ListTree.h"
#include "Qv/StoredText.h"
#include "Qv/StoredTextSyntax.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

constexpr int kMaxClassDepth = 64;

// Whether the registered class derives from RootAction (or is it).
bool IsActionClass(const Qv_Class *cl) {
  for (int depth = 0; cl && depth < kMaxClassDepth; ++depth) {
    if (std::strcmp(cl->Name, "RootAction") == 0) return true;
    cl = cl->SuperClass ? cl->SuperClass : (cl->SuperName ? Qv_FindClassFromName(cl->SuperName) : nullptr);
  }
  return false;
}

struct Census {
  ULONG entries = 0;  // action blocks inside the list
  ULONG points = 0;
  std::string refusal;
};

// Reads the block structure of the text (a copy: the syntax helpers work in
// place). Every field followed by "{" is taken as a block name, which is a
// superset of the names the reader will open.
Census Survey(std::string text) {
  using namespace qv::storedtext;
  Census census;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  const StripResult stripped = Strip(buffer.data(), text.size());
  SyntaxError error = stripped.error;
  std::vector<char *> fields;
  if (error == SyntaxError::None) fields = SplitFields(buffer.data(), stripped.length, &error);
  if (error != SyntaxError::None) {
    census.refusal = "the text is cut short or damaged";
    return census;
  }
  int depth = 0;
  bool list_seen = false;
  for (size_t i = 0; i < fields.size() && census.refusal.empty(); ++i) {
    if (std::strcmp(fields[i], "}") == 0) {
      if (--depth < 0) census.refusal = "a block closes twice";
      continue;
    }
    if (i + 1 >= fields.size() || std::strcmp(fields[i + 1], "{") != 0) continue;
    const char *name = fields[i];
    const Qv_Class *cl = IsPlainIdentifier(name) ? Qv_FindClassFromName(name) : nullptr;
    if (!cl) {
      census.refusal = std::string("unknown class ") + (IsPlainIdentifier(name) ? name : "(not a name)");
    } else if (depth == 0) {
      if (list_seen || std::strcmp(name, "ListTree") != 0) census.refusal = "not a history list";
      list_seen = true;
    } else if (depth == 1) {
      if (!IsActionClass(cl)) census.refusal = std::string(name) + " is no action";
      else if (++census.entries > QvHistory_MaxEntries) census.refusal = "too many entries";
    } else if (depth == 2) {
      if (std::strcmp(name, "PointAction") != 0) census.refusal = std::string(name) + " is no point";
      else if (++census.points > QvHistory_MaxPoints) census.refusal = "too many points";
    } else {
      census.refusal = "blocks nested too deep";
    }
    ++depth;
    ++i;
  }
  if (census.refusal.empty() && depth != 0) census.refusal = "the text ends inside a block";
  if (census.refusal.empty() && !list_seen) census.refusal = "no history list";
  return census;
}

bool ReadWholeFile(const std::string &path, std::string *text) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  struct stat info {};
  bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
            uint64_t(info.st_size) <= Qv_StoredTextMaxFileSize;
  if (ok) {
    text->resize(size_t(info.st_size));
    ok = std::fread(text->data(), 1, text->size(), file) == text->size();
  }
  std::fclose(file);
  return ok && text->find('\0') == std::string::npos;
}

// Whether the built list is what the survey promised: one list, all of
// whose members are actions, as many as the file named.
bool WellBuilt(const Qv_StoredTextResult &built, ULONG entries) {
  if (!built.Object || built.Unowned.size() != 1 || Qv_GetObjectClassID(built.Object) != Qv_ListTreeClassID)
    return false;
  ULONG count = 0;
  for (ULONG m = ULONG(Qv_DoMethod(built.Object, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(built.Object, Qv_GetNextItem, m))) {
    const ULONG id = Qv_GetObjectClassID(m);
    if (id == QvClassID_PointAction || id == Qv_ListTreeClassID) return false;
    ++count;
  }
  return count == entries;
}

// How far beyond the edges of the layer the loaded steps go to a loaded
// point may lie: the layer's larger side, and at least this much (a stroke
// dragged past the edge of a small picture shown in a large view).
constexpr int64_t kPointReachAtLeast = 1 << 14;

// Whether every point of every loaded step lies within reach of the
// record the steps are performed on; a point far beyond it (a damaged
// number, clamped to 2^31 - 1 when read) is refused rather than drawn.
bool PointsWithinReach(ULONG list, const Qv_Image *record) {
  const int64_t w = record->width, h = record->height;
  const int64_t reach = std::max({w, h, kPointReachAtLeast});
  for (ULONG a = ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); a; a = ULONG(Qv_DoMethod(list, Qv_GetNextItem, a))) {
    const ULONG points = ULONG(Qv_DoMethod(a, Qv_GetActionPoints));
    for (ULONG p = points ? ULONG(Qv_DoMethod(points, Qv_GetFirstItem)) : 0; p;
         p = ULONG(Qv_DoMethod(points, Qv_GetNextItem, p))) {
      const int64_t x = Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionX));
      const int64_t y = Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionY));
      if (x < -reach || x >= w + reach || y < -reach || y >= h + reach) return false;
    }
  }
  return true;
}

// Asks for a file in the remembered folder; the joined path (its full
// length), or empty when the user cancelled.
std::string AskPath(const Qv_CatalogText &title, bool load) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return {};
  std::string drawer = Qv_GetBaseText(base, load ? &Qv_ImageBaseData::LoadPath : &Qv_ImageBaseData::SavePath);
  std::string file = Qv_GetBaseText(base, load ? &Qv_ImageBaseData::LoadName : &Qv_ImageBaseData::SaveName);
  const TagItem done[] = {{QvTAG_Done, 0}};
  if (!Qv_FileRequestPaths(Qv_GetCatalogString(title), &drawer, &file, nullptr, 0, done) || file.empty())
    return {};
  if (!drawer.empty() && drawer.back() != '/') drawer += '/';
  return drawer + file;
}

void DisposeAll(const Qv_StoredTextResult &built) {
  for (ULONG object : built.Unowned) Qv_DisposeObject(object);
}

// Replaces the image's lists with the loaded entries, oldest first, each
// recorded and performed.
void Install(Qv_Image *image, ULONG loaded) {
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  Qv__ClearHistoryList(image, image->history);
  Qv__ClearHistoryList(image, image->history2);
  while (const ULONG oldest = ULONG(Qv_DoMethod(loaded, Qv_GetLastItem))) {
    Qv_DoMethod(loaded, Qv_Remove, oldest);
    if (Qv_AddImageAction(image, oldest, 0)) Qv_DoMethod(oldest, Qv_PerformAction);
    else Qv_DisposeObject(oldest);
  }
}

}  // namespace

ULONG Qv_LoadImageActions(Qv_Image *image, CONST_STRPTR path) {
  image = Qv_RootImageOf(image);
  if (!image || !image->history) return 0;
  const std::string file = path ? std::string(path) : AskPath(kTextLoadHistory, true);
  std::string text;
  if (file.empty() || !ReadWholeFile(file, &text)) return 0;
  const Census census = Survey(text);
  if (!census.refusal.empty()) {
    std::fprintf(stderr, "Vellichrome: history %s refused: %s\n", file.c_str(), census.refusal.c_str());
    return 0;
  }
  const Qv_StoredTextResult built = Qv_CreateObjectsFromStringResult(text.data());
  if (built.Error != Qv_StoredTextOK || !WellBuilt(built, census.entries)) {
    std::fprintf(stderr, "Vellichrome: history %s refused: %s\n", file.c_str(),
                 built.Reason.empty() ? "not a list of actions" : built.Reason.c_str());
    DisposeAll(built);
    return 0;
  }
  const Qv_Image *record = image->current_layer ? image->current_layer : image;
  if (!PointsWithinReach(built.Object, record)) {
    std::fprintf(stderr, "Vellichrome: history %s refused: a point lies far outside the image\n", file.c_str());
    DisposeAll(built);
    return 0;
  }
  Install(image, built.Object);
  DisposeAll(built);
  return 1;
}

ULONG Qv_SaveImageActions(Qv_Image *image, CONST_STRPTR path) {
  image = Qv_RootImageOf(image);
  if (!image || !image->history) return 0;
  const std::string file = path ? std::string(path) : AskPath(kTextSaveHistory, false);
  if (file.empty()) return 0;
  Qv_ImageLockGuard locked(image, QvImageLock_Shared);
  if (!locked) return 0;
  return Qv_StoreObjectToDisk(image->history, file.c_str(), 0);
}
