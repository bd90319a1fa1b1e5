// The image information requester: facts about an image (file name and
// type, size, depth, layers, memory) and its IPTC caption record (press
// caption, credits, keywords, origin and transmission fields), which can be
// cleared, loaded from and saved to ".iptc" files, and kept as a default set
// in the prefs folder ("Prefs/Default.iptc").
//
// Text fields hold at most their size in bytes; list fields (supplemental
// categories, keywords) are edited one item per line and kept joined by
// CR LF, as the I/O library reads and writes them.
#pragma once

#include <string>

#include "host/exec/types.h"

struct Qv_Image;
struct IPTCInfo;

// Shows the requester for the image. 0 for no image, or when it is
// cancelled or cannot be built; 1 after Ok (the controls are then copied
// into the image's record).
ULONG Qv_ShowImageInfoReq(Qv_Image *image);

// The requester's state (apart for the tests).
struct Qv_ImageInfoState {
  Qv_Image *image;
  IPTCInfo *record;     // the image's record, or 0 when none could be made
  ULONG root;
  ULONG edits[21];      // one per text control, in the table's order
  ULONG date_edit;
  ULONG envelope_priority, editorial_priority;  // Cycle objects
  ULONG buttons[5];
};

// The action buttons' user words.
enum : ULONG {
  Qv_ImageInfoLoad = 1,
  Qv_ImageInfoClear = 2,
  Qv_ImageInfoSaveAs = 4,
  Qv_ImageInfoRestoreDefaults = 5,
  Qv_ImageInfoSaveDefaults = 6,
};

// Builds the controls for the image (its record made when missing, its
// date set to today when empty). 1, or 0 with nothing left.
ULONG Qv__BuildImageInfoReq(Qv_ImageInfoState *state, Qv_Image *image);
void Qv__DisposeImageInfoReq(Qv_ImageInfoState *state);
// Every control from the record.
void Qv__IPTCToGadgets(Qv_ImageInfoState *state);
// Every control into the record; 1 when the record then holds anything
// besides its date, else 0 (the date is then left empty).
ULONG Qv__GadgetsToIPTC(Qv_ImageInfoState *state);
// Today's local date as YYYYMMDD in the record's date created.
void Qv__SetIPTCDateToday(IPTCInfo *record);
// The action buttons, by user word.
void Qv__ImageInfoCallBack(IPTR state, ULONG source, ULONG attribute, IPTR *values);
// How reading a caption file went.
enum class Qv_CaptionRead { Unreadable, Loaded, Damaged };
// Replaces the record with the caption in an ".iptc" file (its date set to
// today): Loaded; the record stays unchanged when the file cannot be read
// (Unreadable) or a field in it is cut short (Damaged).
Qv_CaptionRead Qv__LoadIPTCFile(IPTCInfo *record, CONST_STRPTR path);
// The name a caption is saved under: ".iptc" appended unless the name
// already ends in exactly ".iptc".
std::string Qv__IPTCFileName(const std::string &chosen);
// The summary texts.
std::string Qv__ImageInfoDimensions(const Qv_Image *image);
// width x height x 6, plus width x height for each paint layer and 4 times
// that for other layers, in KB (truncated).
unsigned long long Qv__ImageInfoMemoryKB(const Qv_Image *image);
