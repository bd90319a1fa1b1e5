// The print command: the print dialog and the page (Vls/Qv/printing.h).
#include <cstdlib>
#include <string>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/PopUpList.h"
#include "Qv/StringEdit.h"
#include "Qv/Requester.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/Qv/PageSetup.h"
#include "Vls/Qv/filelistwindow.h"
#include "Vls/Qv/printing.h"
#include "Vls/lib/record/image.h"
#include "host/dos/dos.h"

namespace qvprint {
namespace {

constexpr ULONG kPrintDialogID = 0x162f;

// The chooser's entries: the destinations, then "Print to file".
struct DialogParts {
  // Both handles are written by Qv_CreateObjects through the store tokens, and 0 means the gadget
  // was not made.
  ULONG chooser = 0, fileEdit = 0;
  // The order here is the order of the chooser's rows, since ReadChoice uses the active row as an
  // index into this list.
  std::vector<Destination> destinations;
};

ULONG BuildDialogContent(DialogParts *parts) {
  const ULONG content = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupFrame, 3,
        Qv_TokenLabel, "Printer",
        Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, &parts->chooser, Qv_TokenEnd,
        Qv_TokenLabel, "File name (Print to file)",
        Qv_TokenStringEdit, Qv_TokenStoreHandle, &parts->fileEdit, Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // A tree without both gadgets is of no use to ReadChoice, so it is disposed here and the caller
  // sees only 0.
  if (!content || !parts->chooser || !parts->fileEdit) {
    Qv_DisposeObject(content);
    return 0;
  }
  // Without a default the first row is chosen; were several marked as default, the last of them
  // would win.
  ULONG chosen = 0;
  for (size_t i = 0; i < parts->destinations.size(); ++i) {
    Qv_AddObject(parts->chooser, "Text", Qv_SetLabel, parts->destinations[i].name.c_str());
    if (parts->destinations[i].isDefault) chosen = ULONG(i);
  }
  // This row must be added last, as its index is then destinations.size(). With two printers the
  // rows are 0 and 1 and the file is 2; with no printer the file is row 0 and starts active.
  Qv_AddObject(parts->chooser, "Text", Qv_SetLabel, "Print to file");
  Qv_DoMethod(parts->chooser, Qv_SetActivePage, parts->destinations.empty() ? 0 : chosen);
  // Only an absolute HOME is used, so the suggested name never depends on the current directory;
  // otherwise it is "/tmp/print.ps".
  const char *home = std::getenv("HOME");
  const std::string path = std::string(home && home[0] == '/' ? home : "/tmp") + "/print.ps";
  Qv_DoMethod(parts->fileEdit, Qv_SetStringEditText, path.c_str());
  return content;
}

bool ReadChoice(const DialogParts &parts, PrintTarget *target) {
  const ULONG index = ULONG(Qv_DoMethod(parts.chooser, Qv_GetActivePage));
  // An index past the printers means the file row, which also keeps the lookup below within the
  // list.
  target->toFile = index >= parts.destinations.size();
  if (!target->toFile) {
    target->destination = parts.destinations[index].name;
    return true;
  }
  const char *text = reinterpret_cast<const char *>(Qv_DoMethod(parts.fileEdit, Qv_GetStringEditText));
  target->path = text ? text : "";
  return !target->path.empty();
}

}  // namespace

// The destinations are read once, before the dialog opens, and both the rows and the later choice
// refer to that one list.
bool AskPrintTarget(PrintTarget *target, const std::function<bool(const PrintTarget &)> &accept) {
  DialogParts parts;
  parts.destinations = PrinterDestinations();
  Qv_FileListWindow w;
  w.window = Qv__MakeFileListFrame(Qv_GetCatalogString(kTextPrintTitle), kPrintDialogID);
  if (!w.window) return false;
  const ULONG content = BuildDialogContent(&parts);
  // Runs while the window is still open, and its false keeps the dialog up. It reads into a local
  // target, so a refused choice leaves the caller's target untouched.
  const auto accepted = [&] {
    PrintTarget chosen;
    if (!ReadChoice(parts, &chosen)) {
      Qv_MessageBoxA(Qv_GetCatalogString(kTextPrintTitle), Qv_GetCatalogString(kTextPleaseEnterAFileName),
                     Qv_MessageWarning);
      return false;
    }
    // A file named for the page may be anything the user keeps: it is
    // replaced only when the user agrees, as a save asks.
    if (chosen.toFile && Qv_DoesFileExist(chosen.path.c_str()) &&
        !Qv_MessageBoxA(Qv_GetCatalogString(kTextPrintTitle), Qv_ReplaceQuestion(chosen.path.c_str()).c_str(),
                        Qv_MessageOkCancel))
      return false;
    return !accept || accept(chosen);
  };
  // The chain stops at the first failure, so nothing runs without content. ReadChoice is called
  // again because the callback's target was its own, and it has to come before the window and its
  // gadgets are disposed.
  const bool chosen =
      content && Qv__FillFileListFrame(&w, content) && Qv__RunFileListWindow(w, accepted) && ReadChoice(parts, target);
  Qv_DisposeObject(w.window);
  return chosen;
}

// Gathers the paper, margins and printed size from the page set-up object, then copies, colour
// matches, places and writes out the picture. The set-up must first hold this image, or the sizes
// read would belong to another one.
bool PrintImageTo(Qv_Image *image, const PrintTarget &target, std::string *error) {
  const ULONG setup = Qv__PageSetupObject();
  if (!image || !setup) {
    *error = "There is no image to print.";
    return false;
  }
  // Printing before the page set-up was used for this image: its defaults.
  if (reinterpret_cast<Qv_Image *>(Qv_DoMethod(setup, Qv_GetPageSetupImage)) != image)
    Qv_DoMethod(setup, Qv_SetPageSetupImage, image);
  // The set-up object hands its floats back packed in a ULONG, which are unpacked here and widened
  // for the page arithmetic.
  const auto get = [setup](ULONG id) { return double(Qv_ULONGToFloat(ULONG(Qv_DoMethod(setup, id)))); };
  const double paperWidth = get(Qv_GetPageSetupPaperWidth), paperHeight = get(Qv_GetPageSetupPaperHeight);
  const Margins margins{get(Qv_GetPageSetupLeft), get(Qv_GetPageSetupRight), get(Qv_GetPageSetupTop),
                        get(Qv_GetPageSetupBottom)};
  const PrintedSize printed{get(Qv_GetPageSetupImageWidth), get(Qv_GetPageSetupImageHeight)};
  // Written as a negated test so that a NaN size is turned down along with zero and negative ones.
  if (!(paperWidth > 0 && paperHeight > 0 && printed.width > 0 && printed.height > 0)) {
    *error = "The page set-up gives no printed size.";
    return false;
  }
  Picture picture;
  if (!CopyPicture(image, &picture)) {
    *error = "The image's pixels could not be read.";
    return false;
  }
  // Works on the copied bytes, after CopyPicture has let go of the lock, so the image on screen
  // keeps its colours.
  MatchToPrinter(&picture);
  // A file has no device behind it, so only the page set-up's margins move the picture.
  const Margins printer = target.toFile ? Margins{0, 0, 0, 0} : PrinterMargins(target.destination);
  const Box box = PlaceOnPage(paperHeight, margins, printer, printed);
  const std::string title = image->path[0] ? image->path : "Vellichrome image";
  const std::string page = PostScriptPage(picture, paperWidth, paperHeight, box, title);
  return target.toFile ? WriteToFile(target.path, page, error) : SendToPrinter(target.destination, title, page, error);
}

}  // namespace qvprint

// The printing itself happens in the callback that AskPrintTarget runs on OK. `target` is filled
// again afterwards but not used, because the page has already gone out by then. A null image
// returns 0 without opening the dialog.
ULONG Qv__PrintImage(Qv_Image *image) {
  qvprint::PrintTarget target;
  // The page is printed while the dialog is open, so that a file that
  // cannot be written or a printer that refuses the job is told with the
  // dialog still there, as the user left it, for another choice.
  const auto printed = [image](const qvprint::PrintTarget &chosen) {
    std::string error;
    if (qvprint::PrintImageTo(image, chosen, &error)) return true;
    Qv_MessageBoxA("Print", error.c_str(), Qv_MessageWarning);
    return false;
  };
  return image && qvprint::AskPrintTarget(&target, printed) ? 1 : 0;
}
