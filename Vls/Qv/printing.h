// Printing an image on paper: the paper sizes of the page set-up, fitting
// the image between the margins, the one PostScript page that carries it,
// and the CUPS destinations that take the page (or a file instead).
//
// Lengths are millimetres unless a name says points (1/72 inch).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/exec/types.h"

struct Qv_Image;

namespace qvprint {

constexpr double kInchesPerMm = 0.03937;
constexpr double kPointsPerMm = 72.0 / 25.4;

struct Paper {
  const char *name;
  float width, height;  // 0 for the custom entries: the sizes stay as typed
  ULONG unit;           // the measurement unit the paper edits show: 1 cm, 3 inches
};
constexpr int kPapers = 5;
const Paper &PaperAt(int index);  // "Letter", "Legal", "A4", "Custom (inches)", "Custom (cm)"

struct Margins {
  double left = 10, right = 10, top = 10, bottom = 10;
};

// The largest printed size of a width x height pixel image, in its own
// proportions, between the margins of a paper. 0 x 0 when nothing fits.
struct PrintedSize {
  double width = 0, height = 0;
};
PrintedSize FitToPage(double paperWidth, double paperHeight, const Margins &margins, ULONG width, ULONG height);
// Dots per inch of `pixels` printed over `mm`; 0 when mm is not positive.
double ResolutionFor(ULONG pixels, double mm);

// Where the image lands on the page, in points from the page's lower left
// corner (PostScript's own origin).
struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};
// The box at the left and top margins, each at least the printer's own
// margin (what it cannot print on), with the printed size.
Box PlaceOnPage(double paperHeight, const Margins &margins, const Margins &printerMargins, PrintedSize printed);

// The picture to print: width x height pixels of packed R, G, B bytes, top
// row first.
struct Picture {
  ULONG width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
// Copies the image's pixels as the screen shows them (a float image through
// its exposure and display curve), holding the image's shared lock only for
// the copy. False when the image could not be locked or has no pixels.
bool CopyPicture(Qv_Image *image, Picture *picture);
// With colour management on and a printer profile set, converts the
// picture from sRGB to the printer's colours; otherwise leaves it.
void MatchToPrinter(Picture *picture);

// One PostScript page of paperWidth x paperHeight millimetres with the
// picture drawn into the box.
std::string PostScriptPage(const Picture &picture, double paperWidth, double paperHeight, const Box &box,
                           const std::string &title);

struct Destination {
  std::string name;
  bool isDefault = false;
};
// The CUPS destinations (printers and classes) this user can print to.
std::vector<Destination> PrinterDestinations();
// The margins of the destination's default media (mm); all 0 when it
// reports none.
Margins PrinterMargins(const std::string &destination);
// Sends the page as one job titled `title`. False with a reason on failure.
bool SendToPrinter(const std::string &destination, const std::string &title, const std::string &page,
                   std::string *error);
// Writes the page to a file (replacing it). False with a reason on failure.
bool WriteToFile(const std::string &path, const std::string &page, std::string *error);

}  // namespace qvprint

namespace qvprint {

// Where a page goes: a CUPS destination, or a PostScript file.
struct PrintTarget {
  bool toFile = false;
  std::string destination;  // when not to a file
  std::string path;         // when to a file
};

// The print dialog: the destinations (the default one chosen) and "Print to
// file" with its file name. False when it was cancelled or closed. OK with
// "Print to file" and no name is told and the dialog stays, as it does when
// the user does not agree to replace the file named, or when `accept`,
// given, refuses the target chosen (it has told the user why): the dialog
// as the user left it.
bool AskPrintTarget(PrintTarget *target, const std::function<bool(const PrintTarget &)> &accept = {});

// Prints the image on one page with the page set-up's paper, margins and
// printed size (its defaults when the page set-up was never used for this
// image). False with a reason when nothing was printed.
bool PrintImageTo(Qv_Image *image, const PrintTarget &target, std::string *error);

}  // namespace qvprint

// The print command: the print dialog, then the page. 1 when a page was
// printed; a failure is told to the user over the dialog, which stays open
// for another destination or file name.
ULONG Qv__PrintImage(Qv_Image *image);
