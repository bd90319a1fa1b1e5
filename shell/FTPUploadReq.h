// The "Send via FTP" requester: collects the settings for sending a file to
// an FTP server and keeps named sets of them as profiles (shell/ftpprofile.h).
// On Ok the values become the program's current FTP settings and the
// profile is saved and made the default. The program transfers nothing
// itself: nothing is sent.
//
// The password is asked for in the requester and kept for the run only; it
// is never written to a profile.
#pragma once

#include "host/exec/types.h"
#include "shell/ftpprofile.h"

struct Qv_Image;

// The program's current FTP settings (live until the program ends).
struct Qv_FTPSettings {
  char ServerName[256];
  char UserName[64];
  char Password[64];
  char RemoteDirectory[256];
  char RemoteFileName[256];
  ULONG ShowListing;
  ULONG Passive;  // 1 at start
};
Qv_FTPSettings &Qv_GetFTPSettings();

// The requester's state: its controls, then the profile being edited.
struct FTPUploadStruct {
  ULONG Root;
  ULONG ProfileNameEdit, ServerEdit, UserEdit, PasswordEdit, RemoteDirectoryEdit, RemoteDirectoryButton;
  ULONG RemoteFileNameEdit, PassiveBox, ListingBox;
  ULONG NewButton, OpenButton, SaveButton;
  FTPProfileRecord Profile;
};

// The buttons' user words.
enum : ULONG {
  Qv_FTPNewProfile = 0,
  Qv_FTPOpenProfile = 1,
  Qv_FTPSaveProfile = 2,
  Qv_FTPRemoteDirectoryButton = 3,
};

// Shows the requester for a file to be sent as `remoteFileName`. 1 after
// Ok, 0 after Cancel or when it cannot be built.
ULONG Qv_ShowFTPUploadRequester(CONST_STRPTR remoteFileName);
// The requester for an image: the remote name is the file part of its path
// (or "Untitled" when it was never saved). Returns 0.
ULONG Qv_DoFTPUploadRequester(Qv_Image *image);
// Asks for up to 100 files, then shows the requester with an empty remote
// name when at least one was chosen. Returns 0.
ULONG Qv_DoBatchFTPUploadRequester();

// The steps of the requester, apart for the tests.
// Fills the profile from the program's settings and the default profile,
// and builds the controls from it. 1, or 0 with nothing left.
ULONG Qv__BuildFTPUploadReq(FTPUploadStruct *state, CONST_STRPTR remoteFileName);
// Ok: reads the controls into the profile, makes them the program's
// settings and saves the profile (made the default when saved). 1 when the
// profile was saved.
ULONG Qv__AcceptFTPUploadReq(FTPUploadStruct *state);
// The profile buttons, by user word.
void Qv__FTPUploadEventFunc(IPTR state, ULONG source, ULONG attribute, IPTR *values);
// Controls to profile (one trailing blank removed from each text) and back.
void Qv__ReadFTPGadgets(FTPUploadStruct *state);
void Qv__WriteFTPGadgets(FTPUploadStruct *state);
// Where a profile of that name is kept: the prefs folder's "FTP" folder
// joined with the profile name, or with the server name when the profile
// name is empty. 1, or 0 (out empty) when there is no such path.
ULONG Qv__FTPProfilePath(const FTPProfileRecord *profile, char *out);
