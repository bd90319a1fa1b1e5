// Colour management: the program's one set-up record (the flags word and
// the monitor, printer and proofing-target ICC profile files), its dialog,
// and the command that applies it to the host layer's matching and redraws
// every image window. The flags word is the stored preference
// Qv_SetICMPrefs; the three paths are the preferences Qv_SetICMMonitorProfile,
// Qv_SetICMPrinterProfile and Qv_SetICMTargetProfile. Paths are kept whole.
//
// The record is read and written on the dispatcher's and the preferences'
// threads, under its own lock (a leaf: nothing is awaited while it is held).
#pragma once

#include <functional>
#include <string>

#include "host/exec/types.h"

namespace qvcolour {

// Flags: 1 matching off, 2 proofing on (host/graphics/rastport.h's QvICM_*).
// The intents are kept as the set-up gives them (0: perceptual).
struct Setup {
  ULONG flags = 0;
  std::string monitor, printer, target;
  ULONG renderingIntent = 0, proofingIntent = 0;
  bool operator==(const Setup &) const = default;
};

// A copy of the set-up in use, and of the one the preferences hold (the
// same but for profiles that could not be used when they were read).
Setup Current();
Setup Stored();

// Hands the set-up to the host layer. When every profile it names can be
// used it becomes the current one (and the image base's flags word): true.
// Else nothing changes and `reason` says which file and why.
bool Apply(const Setup &setup, std::string *reason);

// What the preferences file sets, one field at a time: the stored set-up
// takes the value and is applied; a profile that cannot be used is noted on
// stderr and the matching stays as it was (the value is kept, so the dialog
// shows it and a later save does not lose it).
enum class Field { Flags, Monitor, Printer, Target };
void SetStored(Field field, ULONG flags, const char *path);
// The stored path of a field (valid until that field is set again).
const char *StoredPath(Field field);

// The dialog's controls: the two check boxes and the three path fields.
struct DialogParts {
  ULONG matching = 0, proofing = 0;
  ULONG paths[3] = {0, 0, 0};  // monitor, printer, target
};
// The dialog's content filled from `setup`, with a "Choose..." button
// (the toolkit's file requester) beside each path; 0 when it cannot be made.
ULONG BuildDialogContent(const Setup &setup, DialogParts *parts);
// The set-up the controls show (the intents from `base`).
Setup ReadDialog(const DialogParts &parts, const Setup &base);
// The modal dialog: true with the edited set-up for OK, false for Cancel.
// `accept`, when given, is asked on OK with the set-up shown: false (it has
// told the user why) keeps the dialog open as the user left it.
bool AskSetup(Setup *setup, const std::function<bool(const Setup &)> &accept = {});

}  // namespace qvcolour

// The Colour Management command: the dialog (showing the stored set-up),
// then the set-up applied and every image window redrawn. A profile that
// cannot be used is told to the user over the dialog, which stays open with
// what was typed; the old matching stays. 1 when a new set-up took effect.
ULONG Qv__DoColourManagement();
