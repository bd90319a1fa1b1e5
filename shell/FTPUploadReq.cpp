// The "Send via FTP" requester (see FTPUploadReq.h).
#include "shell/FTPUploadReq.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/ListTree.h"
#include "Qv/Requester.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Qv/prefsfolder.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"

namespace {

// Lets the user edit the settings of an FTP upload and keep them as named profile files. An
// FTPUploadStruct joins one profile record to the handles of its widgets; Qv__WriteFTPGadgets
// carries the record to the widgets and Qv__ReadFTPGadgets carries it back, so code that needs
// what was typed must read first. Building the requester starts from the default profile, and
// accepting it copies the record into the settings shared by the whole run, then saves it as the
// new default. The single-image and batch entries both lead to Qv_ShowFTPUploadRequester.
constexpr char kTitle[] = "Send via FTP";
constexpr char kDefaultProfile[] = "Default Profile";
constexpr char kNewProfile[] = "New Profile";
constexpr ULONG kDefaultWidth = 240;
constexpr ULONG kGeometryId = 0x46545055;  // "FTPU"
constexpr ULONG kGap = 3;
constexpr std::size_t kMostBatchFiles = 100;

// Copies a text into a field of N bytes, cut to fit and terminated.
template <std::size_t N>
void SetText(char (&field)[N], const char *text) {
  // N comes from the array itself, so a plain pointer does not compile here. A field of 4 bytes
  // given "abcdef" holds "abc", and a null text gives an empty field.
  std::snprintf(field, N, "%s", text ? text : "");
}

// Without an edit the field keeps its old value. The edit is synced before its text is fetched,
// and the trim works on the field's copy, not on the edit.
template <std::size_t N>
void ReadEdit(char (&field)[N], ULONG edit) {
  if (!edit) return;
  Qv_DoMethod(edit, Qv_SyncStringEditText);
  SetText(field, reinterpret_cast<const char *>(Qv_DoMethod(edit, Qv_GetStringEditText)));
  Qv__TrimOneTrailingBlank(field);
}

void WriteEdit(ULONG edit, const char *text) {
  if (edit) Qv_DoMethod(edit, Qv_SetStringEditText, text);
}

ULONG ScreenObject() { return Qv_ImageBase ? Qv_ImageBase->Screen : 0; }

// The "FTP" folder of the prefs folder, made when missing.
ULONG ProfileFolder(char *out) {
  // The folder is made only when its path could be formed. The buffer must hold QvMAX_PATH
  // characters, as the callers' buffers do.
  return Qv__PrefsFilePath("FTP", out) && Qv_CreateDir(out) ? 1 : 0;
}

// Later steps overwrite earlier ones: first the built-in values and the run's settings, then the
// default profile, last the remote file name. The name comes last so that one stored in a profile
// cannot replace the name of the file being sent.
void StartProfile(FTPProfileRecord *profile, CONST_STRPTR remoteFileName) {
  const Qv_FTPSettings &settings = Qv_GetFTPSettings();
  *profile = FTPProfileRecord{};
  SetText(profile->ProfileName, kDefaultProfile);
  profile->Passive = settings.Passive;
  // The password is the one typed earlier in this run; no file holds it.
  SetText(profile->Password, settings.Password);
  const std::string defaultPath = Qv_GetBaseText(Qv_ImageBase, &Qv_ImageBaseData::DefaultFTPProfile);
  // The result is not needed, since the requester opens with or without a default profile.
  if (!defaultPath.empty()) Qv__LoadFTPProfile(profile, defaultPath.c_str());
  SetText(profile->RemoteFileName, remoteFileName);
}

// RemoteFileName is left alone, so a new profile still names the file about to be sent.
void ClearProfile(FTPProfileRecord *profile) {
  SetText(profile->ServerName, "");
  SetText(profile->UserName, "");
  SetText(profile->Password, "");
  SetText(profile->RemoteDirectory, "");
  profile->ShowListing = 0;
  profile->Passive = Qv_GetFTPSettings().Passive;
  SetText(profile->ProfileName, kNewProfile);
}

void TellProfileNotSaved() {
  Qv_MessageBoxA(kTitle,
                 "The profile could not be saved. A profile name may not be empty, start with '.', "
                 "or hold '/', \"..\" or control characters.",
                 Qv_MessageWarning);
}

// Works on the record alone, so the caller reads the widgets into it first. The path is used only
// if it could be made, and either failure brings the same message.
void SaveChosenProfile(FTPUploadStruct *state) {
  char path[QvMAX_PATH];
  if (!Qv__FTPProfilePath(&state->Profile, path) || !Qv__SaveFTPProfile(&state->Profile, path)) TellProfileNotSaved();
}

void OpenChosenProfile(FTPUploadStruct *state) {
  char folder[QvMAX_PATH];
  char file[QvMAX_PATH] = "";
  if (!ProfileFolder(folder)) return;
  // The request changes folder and file in place, so the path below is built from the folder the
  // user ended in. Cancelling leaves the record, the widgets and the default profile as they were.
  if (!Qv_FileRequest("Select a Profile to Load", folder, file, nullptr, 0, Qv_SetFileRequesterPattern,
                      reinterpret_cast<IPTR>(".*")))
    return;
  char path[QvMAX_PATH];
  // Both buffers have the same size, so the whole array is copied. AddPart then joins the file
  // name in place and fails when the result does not fit.
  std::memcpy(path, folder, sizeof path);
  if (!AddPart(path, file, sizeof path)) return;
  if (!Qv__LoadFTPProfile(&state->Profile, path)) {
    Qv_MessageBoxA(kTitle, "That file is not an FTP profile.", Qv_MessageWarning);
    return;
  }
  // Only a profile that loaded becomes the default, which StartProfile picks up the next time. The
  // widgets are written last, to show the new record.
  Qv_SetBaseText(Qv_ImageBase, &Qv_ImageBaseData::DefaultFTPProfile, path);
  Qv__WriteFTPGadgets(state);
}

// One labelled row: the label above its edit.
#define QV_FTP_FIELD(label, handle) Qv_TokenLabel, label, Qv_TokenStringEdit, Qv_TokenStoreHandle, handle, Qv_TokenEnd

// Makes the widget tree and stores each handle in the state. On success the buttons hold the
// state's address, so it must neither move nor be freed before Root is disposed.
ULONG BuildControls(FTPUploadStruct *s) {
  s->Root = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenLabel, "Profile Name",
        Qv_TokenHGroup,
          Qv_TokenStringEdit, Qv_TokenStoreHandle, &s->ProfileNameEdit, Qv_TokenEnd,
          Qv_TokenSpaceWidth, kGap,
          Qv_TokenChild, "Button", Qv_SetUserData, Qv_FTPNewProfile, Qv_SetObjectWeight, 0,
              Qv_TokenStoreHandle, &s->NewButton,
            Qv_TokenPicture, "Data/Images/ToolBar/New", Qv_TokenEnd,
          Qv_TokenChild, "Button", Qv_SetUserData, Qv_FTPOpenProfile, Qv_SetObjectWeight, 0,
              Qv_TokenStoreHandle, &s->OpenButton,
            Qv_TokenPicture, "Data/Images/ToolBar/Open", Qv_TokenEnd,
          Qv_TokenChild, "Button", Qv_SetUserData, Qv_FTPSaveProfile, Qv_SetObjectWeight, 0,
              Qv_TokenStoreHandle, &s->SaveButton,
            Qv_TokenPicture, "Data/Images/ToolBar/Save", Qv_TokenEnd,
        Qv_TokenEnd,
        QV_FTP_FIELD("FTP Server Name", &s->ServerEdit),
        QV_FTP_FIELD("User Name", &s->UserEdit),
        Qv_TokenLabel, "Password (kept until the program ends, never saved)",
        Qv_TokenStringEdit, Qv_SetStringEditFlags, Qv_StringEditPassword, Qv_SetStringEditMaxChars, 63,
          Qv_TokenStoreHandle, &s->PasswordEdit, Qv_TokenEnd,
        Qv_TokenLabel, "Remote Directory",
        Qv_TokenHGroup,
          Qv_TokenStringEdit, Qv_TokenStoreHandle, &s->RemoteDirectoryEdit, Qv_TokenEnd,
          Qv_TokenSpaceWidth, kGap,
          // Kept for the layout users know; it has no action.
          Qv_TokenChild, "Button", Qv_SetUserData, Qv_FTPRemoteDirectoryButton, Qv_SetObjectWeight, 0,
              Qv_TokenStoreHandle, &s->RemoteDirectoryButton,
            Qv_TokenLabel, Qv_GetCatalogString(kTextBrowse), Qv_TokenEnd,
        Qv_TokenEnd,
        QV_FTP_FIELD("Remote File Name", &s->RemoteFileNameEdit),
        Qv_TokenSpaceHeight, kGap,
        Qv_TokenChild, "CheckBox", Qv_SetLabel, "Use Passive Transfer Mode", Qv_TokenStoreHandle, &s->PassiveBox,
        Qv_TokenEnd,
        Qv_TokenSpaceHeight, kGap,
        Qv_TokenChild, "CheckBox", Qv_SetLabel, "Show listing when done", Qv_TokenStoreHandle, &s->ListingBox,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  const ULONG needed[] = {s->ProfileNameEdit, s->ServerEdit, s->UserEdit, s->PasswordEdit, s->RemoteDirectoryEdit,
                          s->RemoteFileNameEdit, s->PassiveBox, s->ListingBox, s->NewButton, s->OpenButton,
                          s->SaveButton};
  // One missing widget fails the whole build. The partial tree is disposed here because
  // Qv_ShowFTPUploadRequester returns at once on failure, without disposing anything.
  for (ULONG handle : needed)
    if (!handle) {
      Qv_DisposeObject(s->Root);
      s->Root = 0;
      return 0;
    }
  for (ULONG button : {s->NewButton, s->OpenButton, s->SaveButton})
    Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, Qv__FTPUploadEventFunc, reinterpret_cast<IPTR>(s));
  return 1;
}

#undef QV_FTP_FIELD

}  // namespace

// One object for the whole run, made on the first call with passive mode on and everything else
// zero. Callers get a reference, so what Qv__AcceptFTPUploadReq stores is what the next
// StartProfile sees.
Qv_FTPSettings &Qv_GetFTPSettings() {
  static Qv_FTPSettings settings = [] {
    Qv_FTPSettings fresh{};
    fresh.Passive = 1;
    return fresh;
  }();
  return settings;
}

// Forms the path of a profile's file; out must hold QvMAX_PATH characters, all of which are copied
// on success. It is emptied first, so a failure leaves an empty string and not an old path.
ULONG Qv__FTPProfilePath(const FTPProfileRecord *profile, char *out) {
  out[0] = 0;
  char folder[QvMAX_PATH];
  if (!ProfileFolder(folder)) return 0;
  // A profile without a name goes by its server: an empty ProfileName with ServerName "alpha"
  // gives the file "alpha" in the FTP folder. With both empty it is the empty name that goes to
  // the check.
  const char *name = profile->ProfileName[0] ? profile->ProfileName : profile->ServerName;
  if (!Qv__ValidFTPProfileName(name) || !AddPart(folder, name, sizeof folder)) return 0;
  std::memcpy(out, folder, sizeof folder);
  return 1;
}

// The check boxes are used without a test for 0, which holds because BuildControls fails when one
// of them is missing.
void Qv__ReadFTPGadgets(FTPUploadStruct *s) {
  FTPProfileRecord &p = s->Profile;
  ReadEdit(p.ProfileName, s->ProfileNameEdit);
  ReadEdit(p.ServerName, s->ServerEdit);
  ReadEdit(p.UserName, s->UserEdit);
  ReadEdit(p.Password, s->PasswordEdit);
  ReadEdit(p.RemoteDirectory, s->RemoteDirectoryEdit);
  ReadEdit(p.RemoteFileName, s->RemoteFileNameEdit);
  p.ShowListing = ULONG(Qv_DoMethod(s->ListingBox, Qv_GetCheckBoxState));
  p.Passive = ULONG(Qv_DoMethod(s->PassiveBox, Qv_GetCheckBoxState));
}

void Qv__WriteFTPGadgets(FTPUploadStruct *s) {
  const FTPProfileRecord &p = s->Profile;
  WriteEdit(s->ProfileNameEdit, p.ProfileName);
  WriteEdit(s->ServerEdit, p.ServerName);
  WriteEdit(s->UserEdit, p.UserName);
  WriteEdit(s->PasswordEdit, p.Password);
  WriteEdit(s->RemoteDirectoryEdit, p.RemoteDirectory);
  WriteEdit(s->RemoteFileNameEdit, p.RemoteFileName);
  // The record may come from a file, so every nonzero flag is brought to 1 before it reaches the
  // check box.
  Qv_DoMethod(s->ListingBox, Qv_SetCheckBoxState, p.ShowListing ? 1 : 0);
  Qv_DoMethod(s->PassiveBox, Qv_SetCheckBoxState, p.Passive ? 1 : 0);
}

// One function serves the three buttons and tells them apart by their user data. New and a
// successful Open overwrite the widgets from the record, so typing that was not saved is lost;
// Save goes the other way and reads the widgets first.
void Qv__FTPUploadEventFunc(IPTR state, ULONG source, ULONG, IPTR *) {
  auto *s = reinterpret_cast<FTPUploadStruct *>(state);
  switch (ULONG(Qv_DoMethod(source, Qv_GetUserData))) {
    case Qv_FTPNewProfile:
      ClearProfile(&s->Profile);
      Qv__WriteFTPGadgets(s);
      break;
    case Qv_FTPOpenProfile: OpenChosenProfile(s); break;
    case Qv_FTPSaveProfile:
      Qv__ReadFTPGadgets(s);
      SaveChosenProfile(s);
      break;
    default: break;
  }
}

// Fills the state from scratch, so it must not already own a tree. On 0 there is no tree left to
// dispose.
ULONG Qv__BuildFTPUploadReq(FTPUploadStruct *state, CONST_STRPTR remoteFileName) {
  *state = FTPUploadStruct{};
  StartProfile(&state->Profile, remoteFileName);
  char folder[QvMAX_PATH];
  // Called to have the folder in place before the user opens or saves a profile. A failure does
  // not stop the requester, as the settings can be used without a saved profile.
  ProfileFolder(folder);
  if (!BuildControls(state)) return 0;
  Qv__WriteFTPGadgets(state);
  return 1;
}

// The shared settings are set before the profile is saved. A result of 0 therefore speaks only of
// the file: the run's settings already hold what the user entered.
ULONG Qv__AcceptFTPUploadReq(FTPUploadStruct *s) {
  Qv__ReadFTPGadgets(s);
  const FTPProfileRecord &p = s->Profile;
  Qv_FTPSettings &settings = Qv_GetFTPSettings();
  SetText(settings.ServerName, p.ServerName);
  SetText(settings.UserName, p.UserName);
  SetText(settings.Password, p.Password);
  SetText(settings.RemoteDirectory, p.RemoteDirectory);
  SetText(settings.RemoteFileName, p.RemoteFileName);
  settings.Passive = p.Passive;
  settings.ShowListing = p.ShowListing;
  char path[QvMAX_PATH];
  if (!Qv__FTPProfilePath(&p, path) || !Qv__SaveFTPProfile(&p, path)) return 0;
  // Reached only after a successful save, so the default never moves to a path whose save failed.
  Qv_SetBaseText(Qv_ImageBase, &Qv_ImageBaseData::DefaultFTPProfile, path);
  return 1;
}

ULONG Qv_ShowFTPUploadRequester(CONST_STRPTR remoteFileName) {
  // The state outlives the window: the buttons' notifications point at it.
  auto state = std::make_unique<FTPUploadStruct>();
  if (!Qv__BuildFTPUploadReq(state.get(), remoteFileName)) return 0;
  const ULONG ok = Qv_ShowRequester(kTitle, state->Root, 0, ScreenObject(), 0, Qv_SetWindowID, kGeometryId,
                                    Qv_SetWindowDefaultW, kDefaultWidth, QvTAG_Done);
  // Accepting reads the edits, so it has to come before Root is disposed. A profile that could not
  // be saved is reported, but the answer stays 1.
  if (ok && !Qv__AcceptFTPUploadReq(state.get())) TellProfileNotSaved();
  // The tree goes while the state still exists; the state itself is freed when the function
  // returns.
  Qv_DisposeObject(state->Root);
  return ok ? 1 : 0;
}

ULONG Qv_DoFTPUploadRequester(Qv_Image *image) {
  // A path "Pics/cat.png" offers "cat.png" as the remote name. A missing image or an empty path
  // offers "Untitled".
  const char *name = image && image->path[0] ? FilePart(image->path) : "Untitled";
  Qv_ShowFTPUploadRequester(name);
  return 0;
}

ULONG Qv_DoBatchFTPUploadRequester() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return 0;
  ULONG handle = 0;
  // The requester works on copies of the load folder and name, which are
  // set whole once chosen.
  char drawer[QvMAX_PATH], file[QvMAX_PATH];
  SetText(drawer, Qv_GetBaseText(base, &Qv_ImageBaseData::LoadPath).c_str());
  SetText(file, Qv_GetBaseText(base, &Qv_ImageBaseData::LoadName).c_str());
  // The keep flag and the handle let the list of chosen files be walked after the request has
  // returned. The handle is released at the end whatever the answer was.
  const ULONG ok = Qv_FileRequest(kTitle, drawer, file, nullptr, Qv_FileRequestKeep, Qv_SetListTreeMultiSelect, 1,
                                  Qv_FileRequestHandlePtr, &handle);
  if (ok) {
    // The shared load folder and name change only on OK, so cancelling leaves them alone.
    Qv_SetBaseText(base, &Qv_ImageBaseData::LoadPath, drawer);
    Qv_SetBaseText(base, &Qv_ImageBaseData::LoadName, file);
  }
  std::vector<std::string> paths;
  // Without OK or a handle the walk starts at null and the loop body does not run. The limit
  // counts the paths kept, so a name too long to join is skipped and takes none of the 100 places.
  for (CONST_STRPTR chosen = ok && handle ? Qv_GetFirstFileRequestSelection(handle) : nullptr;
       chosen && paths.size() < kMostBatchFiles; chosen = Qv_GetNextFileRequestSelection(handle, chosen)) {
    char path[QvMAX_PATH];
    // Each path starts again from the folder, because AddPart changes its buffer: without the
    // fresh copy the second name would be joined to the first.
    std::memcpy(path, drawer, sizeof path);
    if (AddPart(path, chosen, sizeof path)) paths.emplace_back(path);
  }
  if (!paths.empty()) Qv_ShowFTPUploadRequester("");
  // This must follow the loop, which takes its names from the handle.
  if (handle) Qv_EndFileRequest(handle);
  return 0;
}
