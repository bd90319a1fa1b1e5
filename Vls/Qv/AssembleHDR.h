// AssembleHDR (class id 0x5B0000, superclass Window): the window in which
// the user lists the exposures of one scene, checks or types the exposure
// value of each file ("1/Shutter Speed", read from the file's Exif exposure
// time when it has one), sets the usable range of pixel values and starts
// the assembly of one float HDR image.
//
// | id       | name                              | effect; result                      |
// |----------|-----------------------------------|-------------------------------------|
// | 0x5B0046 | Qv_DoAssembleHDR                  | runs the window modally; after OK,  |
// |          |                                   | assembles the listed files; 0       |
// | 0x5B0064 | Qv_SetAssembleHDRTitle            | the window's title                  |
// | 0x5B006E | Qv_GetAssembleHDRTitle            | the window's title                  |
// | 0x5B00D2 | Qv_AddAssembleHDRFiles            | asks for files, adds new ones; 0    |
// | 0x5B00DC | Qv_RemoveSelectedAssembleHDRFiles | removes the selected rows; 0        |
// | 0x5B00E6 | Qv_ClearAssembleHDRFiles          | removes every row; 0                |
// Everything else goes to the window.
//
// OK with a listed file whose exposure value is unknown (no Exif exposure
// time and none typed) assembles nothing: the user is told which files and
// the window opens again. Each row shows its own path, shortened in the
// middle so that the exposure field beside it stays in view.
//
// The usable range (10 % and 95 % at first) lasts for the run of the
// program: each window starts from the values the last assembly used.
// The caller's thread sleeps in the toolkit's modal wait while the window
// is open; the list's buttons run on the window's thread.
#pragma once

#include <string>
#include <vector>

#include "Qv/main.h"
#include "host/exec/types.h"

constexpr ULONG Qv_AssembleHDRClassID = 0x5B0000;

enum : ULONG {
  Qv_DoAssembleHDR = 0x5B0046,
  Qv_SetAssembleHDRTitle = 0x5B0064,
  Qv_GetAssembleHDRTitle = 0x5B006E,
  Qv_AddAssembleHDRFiles = 0x5B00D2,
  Qv_RemoveSelectedAssembleHDRFiles = 0x5B00DC,
  Qv_ClearAssembleHDRFiles = 0x5B00E6,
};

// What an assembly is handed: the files in list order, their exposure
// values, and the usable range as fractions.
struct Qv_HDRAssemblyRequest {
  std::vector<std::string> names;
  std::vector<double> values;
  float low = 0, high = 0;
};
// Reads the window's rows and range (and keeps the range for the next
// window). Apart for the tests; the object is an AssembleHDR.
Qv_HDRAssemblyRequest Qv__GatherAssembleHDR(ULONG object);
// What the user is told when files of the request have no exposure value
// (none from Exif and none typed, or not above 0): their names, one a line.
// Empty when every value is known. Such a request is not assembled.
std::string Qv__MissingExposuresText(const Qv_HDRAssemblyRequest &request);
// Adds the row for a file as the add button does (its exposure read from
// the file). The row, or 0 when it is listed already.
ULONG Qv__AddAssembleHDRFile(ULONG object, CONST_STRPTR path);
// The exposure edit of a row, and the window's two range edits.
ULONG Qv__AssembleHDRRowEdit(ULONG row);
void Qv__AssembleHDRRangeEdits(ULONG object, ULONG *low, ULONG *high);
