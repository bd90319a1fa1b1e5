// Colour management (Vls/Qv/colourmanagement.h).
#include "Vls/Qv/colourmanagement.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "Qv/Button.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/Requester.h"
#include "Qv/StringEdit.h"
#include "Vls/ImageView.h"
#include "Vls/Qv/filelistwindow.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/graphics/rastport.h"

namespace qvcolour {
namespace {

constexpr ULONG kDialogID = 0x1631;
constexpr ULONG kPathChars = 4096;  // paths are kept whole

std::mutex gLock;  // guards gCurrent and gStored; a leaf
Setup gCurrent;    // what the host layer matches with
Setup gStored;     // what the preferences hold (the same but for refused files)

// Every field but Monitor and Printer falls through to the target path, Flags included, so a
// caller must deal with Flags before it comes here, as SetStored does.
std::string &PathOf(Setup &setup, Field field) {
  return field == Field::Monitor ? setup.monitor : field == Field::Printer ? setup.printer : setup.target;
}

// Both callers hold gLock across this call, so the host layer and gCurrent change together. The
// pointers put in host are borrowed from setup's strings and hold only while setup stays
// unchanged. reason, when given, is overwritten on success too.
bool HandToHost(const Setup &setup, std::string *reason) {
  Qv_ColourSetup host;
  host.flags = setup.flags;
  host.monitor = setup.monitor.c_str();
  host.printer = setup.printer.c_str();
  host.target = setup.target.c_str();
  char text[2 * kPathChars] = "";  // the reason names the file whole
  const bool applied = Qv_ApplyColourSetup(host, text, sizeof text);
  if (reason) *reason = text;
  return applied;
}

// ---- the dialog -------------------------------------------------------------

struct ChooseContext {
  ULONG field;
  const char *title;
};

// "Choose...": the toolkit's file requester in the folder of the path shown.
void ChooseProfile(IPTR userData, ULONG, ULONG, IPTR *) {
  const auto *context = reinterpret_cast<const ChooseContext *>(userData);
  const char *shown = reinterpret_cast<const char *>(Qv_DoMethod(context->field, Qv_GetStringEditText));
  const std::string path = shown ? shown : "";
  const size_t slash = path.rfind('/');
  // "/a/b/c.icc" splits into the drawer "/a/b/", its slash kept, and the file "c.icc". A bare
  // "c.icc" or an empty field has no slash, so the requester opens in the system's ICC folder.
  std::string drawer = slash == std::string::npos ? std::string("/usr/share/color/icc") : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const TagItem tags[] = {{Qv_SetFileRequesterPattern, reinterpret_cast<IPTR>("#?.(icc|icm)")}, {QvTAG_Done, 0}};
  // A cancelled request or an empty file name leaves the field as it was.
  if (!Qv_FileRequestPaths(context->title, &drawer, &file, nullptr, Qv_FileRequestKeep, tags) || file.empty())
    return;
  // The requester may hand the drawer back without its closing slash; without this "/a/b" and
  // "c.icc" would join as "/a/bc.icc".
  if (!drawer.empty() && drawer.back() != '/') drawer += '/';
  Qv_DoMethod(context->field, Qv_SetStringEditText, (drawer + file).c_str());
}

// Indexed in step with gChoose and the path arrays of BuildDialogContent and ReadDialog: monitor,
// printer, target. A change of order must be made in all four.
const char *const kPathLabels[3] = {"Monitor profile", "Printer profile", "Proofing target profile"};
// One context per path field; the dialog is modal, so one set serves.
ChooseContext gChoose[3] = {{0, "Monitor Profile"}, {0, "Printer Profile"}, {0, "Proofing Target Profile"}};

ULONG PathRow(const char *label, const std::string &path, ULONG *field, ChooseContext *context) {
  ULONG button = 0;
  const ULONG row = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenLabel, label,
        Qv_TokenHGroup,
          Qv_TokenStringEdit, Qv_SetStringEditMaxChars, kPathChars, Qv_TokenStoreHandle, field, Qv_TokenEnd,
          Qv_TokenChild, "Button", Qv_SetLabel, "Choose...", Qv_SetObjectWeight, 0,
            Qv_TokenStoreHandle, &button, Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!row || !*field || !button) {
    Qv_DisposeObject(row);
    return 0;
  }
  Qv_DoMethod(*field, Qv_SetStringEditText, path.c_str());
  // ChooseProfile finds its text field through the context, so the handle goes in before the
  // button's notification is added. The button keeps the context's address, which must therefore
  // outlive it; gChoose is static for that reason.
  context->field = *field;
  Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, ChooseProfile, reinterpret_cast<IPTR>(context));
  return row;
}

}  // namespace

Setup Current() {
  std::lock_guard<std::mutex> lock(gLock);
  return gCurrent;
}

Setup Stored() {
  std::lock_guard<std::mutex> lock(gLock);
  return gStored;
}

// The host is asked first: when it refuses, both setups and the image base's flags stay as they
// were and reason says why. Success makes gCurrent and gStored equal.
bool Apply(const Setup &setup, std::string *reason) {
  std::lock_guard<std::mutex> lock(gLock);
  if (!HandToHost(setup, reason)) return false;
  gCurrent = gStored = setup;
  if (Qv_ImageBase) Qv_ImageBase->ColourManagement = setup.flags;
  return true;
}

// Unlike Apply, this keeps a refused value in gStored, so the preferences do not lose a path whose
// file cannot be used at the moment. The whole stored setup is handed over each time, not just the
// changed field, and gCurrent follows only when the host accepts it.
void SetStored(Field field, ULONG flags, const char *path) {
  std::lock_guard<std::mutex> lock(gLock);
  if (field == Field::Flags) gStored.flags = flags & (QvICM_Off | QvICM_Proofing);
  else PathOf(gStored, field) = path ? path : "";
  std::string reason;
  if (HandToHost(gStored, &reason)) gCurrent = gStored;
  else std::fprintf(stderr, "Vellichrome: colour management: %s\n", reason.c_str());
}

const char *StoredPath(Field field) {
  std::lock_guard<std::mutex> lock(gLock);
  return PathOf(gStored, field).c_str();
}

ULONG BuildDialogContent(const Setup &setup, DialogParts *parts) {
  const ULONG content = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupFrame, 3,
        Qv_TokenChild, "CheckBox", Qv_SetLabel, "Match colours to the profiles",
          Qv_TokenStoreHandle, &parts->matching, Qv_TokenEnd,
        Qv_TokenChild, "CheckBox", Qv_SetLabel, "Proof on the monitor as the target prints",
          Qv_TokenStoreHandle, &parts->proofing, Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!content || !parts->matching || !parts->proofing) {
    Qv_DisposeObject(content);
    return 0;
  }
  // The check box is the reverse of the flag: ticked means QvICM_Off is clear. ReadDialog turns it
  // back.
  Qv_DoMethod(parts->matching, Qv_SetCheckBoxState, (setup.flags & QvICM_Off) ? 0 : 1);
  Qv_DoMethod(parts->proofing, Qv_SetCheckBoxState, (setup.flags & QvICM_Proofing) ? 1 : 0);
  const std::string *paths[3] = {&setup.monitor, &setup.printer, &setup.target};
  for (int i = 0; i < 3; ++i) {
    const ULONG row = PathRow(kPathLabels[i], *paths[i], &parts->paths[i], &gChoose[i]);
    if (!row) {
      Qv_DisposeObject(content);
      return 0;
    }
    Qv_DoMethod(content, Qv_AddTail, row);
  }
  return content;
}

Setup ReadDialog(const DialogParts &parts, const Setup &base) {
  Setup setup = base;
  // The flags are built afresh from the two boxes: with both ticked the result is QvICM_Proofing
  // alone, with neither it is QvICM_Off alone.
  setup.flags = (Qv_DoMethod(parts.matching, Qv_GetCheckBoxState) ? 0 : QvICM_Off) |
                (Qv_DoMethod(parts.proofing, Qv_GetCheckBoxState) ? QvICM_Proofing : 0);
  std::string *paths[3] = {&setup.monitor, &setup.printer, &setup.target};
  for (int i = 0; i < 3; ++i) {
    const char *text = reinterpret_cast<const char *>(Qv_DoMethod(parts.paths[i], Qv_GetStringEditText));
    *paths[i] = text ? text : "";
  }
  return setup;
}

// Writes to setup only when the dialog is confirmed; after a cancel or a failed build it is
// untouched and the result is false. An empty accept lets every edit through.
bool AskSetup(Setup *setup, const std::function<bool(const Setup &)> &accept) {
  Qv_FileListWindow w;
  w.window = Qv__MakeFileListFrame("Colour Management", kDialogID);
  if (!w.window) return false;
  DialogParts parts;
  const ULONG content = BuildDialogContent(*setup, &parts);
  const auto accepted = [&] { return !accept || accept(ReadDialog(parts, *setup)); };
  bool confirmed = false;
  // The controls are read again here because accept was given only a temporary copy, and it must
  // happen before the window is disposed of below.
  if (content && Qv__FillFileListFrame(&w, content) && Qv__RunFileListWindow(w, accepted)) {
    *setup = ReadDialog(parts, *setup);
    confirmed = true;
  }
  Qv_DisposeObject(w.window);
  return confirmed;
}

}  // namespace qvcolour

namespace {

// Every image window shows its pixels again through the new matching.
void RedrawEveryImage() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  std::vector<Qv_ImageRef> images;
  // The lock covers only the gathering of references; the redraws run after its release, so the
  // list is not held during them. A reference that comes back empty is skipped.
  ObtainSemaphore(&base->ListLock);
  for (Qv_Image *image = first_image(base); image; image = next_image(image))
    images.push_back(Qv_ImageFromHandle(Qv_GetImageHandle(image)));
  ReleaseSemaphore(&base->ListLock);
  for (const Qv_ImageRef &image : images)
    if (image) Qv_FullRedrawImage(image.get());
}

}  // namespace

ULONG Qv__DoColourManagement() {
  // Starts from the stored setup, not the current one, so that a profile the host refused earlier
  // is shown and can be corrected.
  qvcolour::Setup setup = qvcolour::Stored();
  // A profile that cannot be used is told over the dialog, which stays
  // open with what was typed so that the user can put it right.
  const auto applied = [](const qvcolour::Setup &edited) {
    std::string reason;
    if (qvcolour::Apply(edited, &reason)) return true;
    Qv_MessageBoxA("Colour Management", reason.c_str(), Qv_MessageWarning);
    return false;
  };
  if (!qvcolour::AskSetup(&setup, applied)) return 0;
  RedrawEveryImage();
  return 1;
}
