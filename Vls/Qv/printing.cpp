/*
 * Turns an image into one page of PostScript text and hands that text to CUPS or to a file. The
 * pixels are first copied to packed RGB under the image's lock; the later steps work on that copy,
 * so colour matching and page building need no lock. Sizes stay in millimetres until PlaceOnPage
 * and PostScriptPage convert them to points. Each CUPS function fetches its own destination list
 * and frees it before returning, so no printer state is kept between calls.
 */
#include "Vls/Qv/printing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Vls/Qv/cupscalls.h"
#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"
#include "host/dos/dos.h"
#include "host/graphics/rastport.h"

namespace qvprint {
namespace {

// The row order is the index PaperAt takes. Sizes are in millimetres even where the unit is
// inches: Letter is 8.5 x 25.4 = 215.9 wide. A missing row would leave an entry with a null name.
constexpr Paper kPaperTable[kPapers] = {{"Letter", 215.9f, 279.4f, 3},
                                        {"Legal", 215.9f, 355.6f, 3},
                                        {"A4", 210.0f, 297.0f, 1},
                                        {"Custom (inches)", 0, 0, 3},
                                        {"Custom (cm)", 0, 0, 1}};

// The text a PostScript comment can hold: printable ASCII only.
std::string CommentText(const std::string &text) {
  std::string out;
  // Line breaks become '?' too, so a title cannot end its comment line and have the rest run as
  // PostScript. A UTF-8 letter of two bytes gives two marks.
  for (const unsigned char c : text) out += (c >= 0x20 && c < 0x7f) ? char(c) : '?';
  // The cap keeps a long path from pushing the rest of the header out of PostScriptPage's fixed
  // buffer.
  return out.substr(0, 200);
}

// The caller must hold the image's lock, have checked the planes for this depth and have sized
// picture->rgb; a depth without a case here would leave its rows unwritten.
void CopyRows(Qv_Image *image, Picture *picture) {
  const ULONG w = image->width;
  std::vector<UBYTE> line(size_t(w) * 3);
  for (ULONG y = 0; y < image->height; ++y) {
    uint8_t *out = picture->rgb.data() + size_t(y) * w * 3;
    switch (image->depth) {
      case 24: Qv_MakeRGBLine(image->data_r[y], image->data_g[y], image->data_b[y], line.data(), w); break;
      case 96:
        Qv_MakeRGBLine32f(image->fdata_r[y], image->fdata_g[y], image->fdata_b[y], line.data(), w,
                          image->inv_gamma, image->exposure);
        break;
      // The single plane is passed for red, green and blue alike, which gives a grey line.
      case 8: Qv_MakeRGBLine(image->data_single[y], image->data_single[y], image->data_single[y], line.data(), w); break;
      case 32:
        Qv_MakeRGBLine32f(image->fdata_single[y], image->fdata_single[y], image->fdata_single[y], line.data(), w,
                          image->inv_gamma, image->exposure);
        break;
    }
    // A display line is packed blue, green, red.
    for (ULONG x = 0; x < w; ++x) {
      // Swaps the outer bytes: 10, 20, 30 in the line becomes 30, 20, 10 in the picture.
      out[x * 3] = line[x * 3 + 2];
      out[x * 3 + 1] = line[x * 3 + 1];
      out[x * 3 + 2] = line[x * 3];
    }
  }
}

}  // namespace

// Any index is accepted: -1 gives the first paper and 9 the last.
const Paper &PaperAt(int index) { return kPaperTable[std::clamp(index, 0, kPapers - 1)]; }

// Fills one side of the area between the margins, then falls back to the other side if the result
// is too long. On A4 with 10 mm margins the area is 190 x 277: a 4000 x 3000 image becomes 190 x
// 142.5, while a 1000 x 2000 one would be 380 high and so becomes 138.5 x 277.
PrintedSize FitToPage(double paperWidth, double paperHeight, const Margins &m, ULONG iw, ULONG ih) {
  const double a = paperWidth - m.left - m.right, b = paperHeight - m.top - m.bottom;
  if (a <= 0 || b <= 0 || iw == 0 || ih == 0) return {};
  PrintedSize s;
  if (a > b) {
    // The length is multiplied in before the division, so the whole sum is done in double; `iw /
    // ih` alone would drop the fraction.
    s.height = b, s.width = b * iw / ih;
    if (s.width > a) s.width = a, s.height = ih * a / iw;
  } else {
    s.width = a, s.height = ih * a / iw;
    if (s.height > b) s.height = b, s.width = iw * b / ih;
  }
  return s;
}

// 3000 pixels over 254 mm, about 10 inches, come to about 300.
double ResolutionFor(ULONG pixels, double mm) { return mm > 0 ? pixels / (mm * kInchesPerMm) : 0; }

Box PlaceOnPage(double paperHeight, const Margins &margins, const Margins &printer, PrintedSize printed) {
  // The larger margin wins, they are not added: 10 mm set and 4 mm needed by the printer stay 10,
  // while 12 mm needed gives 12.
  const double left = std::max(margins.left, printer.left), top = std::max(margins.top, printer.top);
  Box box;
  box.x = left * kPointsPerMm;
  box.width = printed.width * kPointsPerMm;
  box.height = printed.height * kPointsPerMm;
  // PostScript measures upwards from the bottom, so the top margin and the height are both taken
  // off. On A4 with a top of 10 mm and a height of 142.5 mm, y is 144.5 mm, about 409.6 points.
  box.y = (paperHeight - top) * kPointsPerMm - box.height;
  return box;
}

bool CopyPicture(Qv_Image *image, Picture *picture) {
  if (!image) return false;
  // Held until return, so the size, the plane pointers and the rows all belong to the same state
  // of the image.
  Qv_ImageLockGuard lock(image, QvImageLock_Shared);
  if (!lock || image->width == 0 || image->height == 0) return false;
  // The depth decides which planes CopyRows reads, so the matching pointer is tested here; another
  // depth fails instead of printing the black that the buffer starts with.
  const bool planes = (image->depth == 24 && image->data_r) || (image->depth == 96 && image->fdata_r) ||
                      (image->depth == 8 && image->data_single) || (image->depth == 32 && image->fdata_single);
  if (!planes) return false;
  picture->width = image->width;
  picture->height = image->height;
  picture->rgb.assign(size_t(image->width) * image->height * 3, 0);
  CopyRows(image, picture);
  return true;
}

void MatchToPrinter(Picture *picture) {
  if (!Qv_PrinterMatchingActive()) return;
  for (ULONG y = 0; y < picture->height; ++y)
    Qv_ColorMatchToPrinter(picture->rgb.data() + size_t(y) * picture->width * 3, picture->width);
}

std::string PostScriptPage(const Picture &p, double paperWidth, double paperHeight, const Box &box,
                           const std::string &title) {
  // The page size is rounded to whole points, A4 giving 595 x 842, while the box below keeps four
  // decimals.
  const long pw = std::lround(paperWidth * kPointsPerMm), ph = std::lround(paperHeight * kPointsPerMm);
  char head[1024];
  // The operator draws into a unit square, which translate and scale stretch over the box. The
  // negative height in the matrix puts the first row at the top. `line` holds one row of width x 3
  // bytes and is refilled from the text after the header.
  std::snprintf(head, sizeof head,
                "%%!PS-Adobe-3.0\n%%%%Title: %s\n%%%%Creator: Vellichrome\n%%%%BoundingBox: 0 0 %ld %ld\n"
                "%%%%Pages: 1\n%%%%EndComments\n%%%%BeginSetup\n<< /PageSize [%ld %ld] >> setpagedevice\n"
                "%%%%EndSetup\n%%%%Page: 1 1\ngsave\n%.4f %.4f translate %.4f %.4f scale\n"
                "/line %lu string def\n%lu %lu 8 [%lu 0 0 -%lu 0 %lu]\n"
                "{ currentfile line readhexstring pop } false 3 colorimage\n",
                CommentText(title).c_str(), pw, ph, pw, ph, box.x, box.y, box.width, box.height,
                (unsigned long)p.width * 3, (unsigned long)p.width, (unsigned long)p.height, (unsigned long)p.width,
                (unsigned long)p.height, (unsigned long)p.height);
  std::string out = head;
  static constexpr char kHex[] = "0123456789abcdef";
  // Two digits a byte, a line break every 36 bytes (covered by the 1/32) and the closing lines, so
  // the string need not grow in the loop.
  out.reserve(out.size() + p.rgb.size() * 2 + p.rgb.size() / 32 + 64);
  for (size_t i = 0; i < p.rgb.size(); ++i) {
    out += kHex[p.rgb[i] >> 4];
    out += kHex[p.rgb[i] & 15];
    // 72 digits a line. Breaks need not fall at the ends of picture rows, since readhexstring
    // skips them.
    if (i % 36 == 35) out += '\n';
  }
  out += "\ngrestore\nshowpage\n%%EOF\n";
  return out;
}

std::vector<Destination> PrinterDestinations() {
  std::vector<Destination> found;
  // No reason is asked for: without CUPS the list is empty and the dialog still offers the file.
  const QvCupsCalls *cups = Qv_CupsCalls(nullptr);
  if (!cups) return found;
  cups_dest_t *dests = nullptr;
  const int count = cups->get_dests2(CUPS_HTTP_DEFAULT, &dests);
  // Entries with an instance name are saved option sets of a printer, so skipping them lists each
  // printer once.
  for (int i = 0; i < count; ++i)
    if (!dests[i].instance) found.push_back(Destination{dests[i].name, dests[i].is_default != 0});
  cups->free_dests(count, dests);
  return found;
}

Margins PrinterMargins(const std::string &name) {
  Margins margins{0, 0, 0, 0};
  const QvCupsCalls *cups = Qv_CupsCalls(nullptr);
  if (!cups) return margins;
  cups_dest_t *dests = nullptr;
  const int count = cups->get_dests2(CUPS_HTTP_DEFAULT, &dests);
  // `dest` points into `dests`, so the list may be freed only after the last use of `dest`.
  cups_dest_t *dest = cups->get_dest(name.c_str(), nullptr, count, dests);
  cups_dinfo_t *info = dest ? cups->copy_dest_info(CUPS_HTTP_DEFAULT, dest) : nullptr;
  cups_size_t size{};
  if (info && cups->get_dest_media_default(CUPS_HTTP_DEFAULT, dest, info, 0, &size)) {
    // hundredths of a millimetre
    margins = Margins{size.left / 100.0, size.right / 100.0, size.top / 100.0, size.bottom / 100.0};
  }
  if (info) cups->free_dest_info(info);
  cups->free_dests(count, dests);
  return margins;
}

bool SendToPrinter(const std::string &name, const std::string &title, const std::string &page, std::string *error) {
  const QvCupsCalls *cups = Qv_CupsCalls(error);
  if (!cups) return false;
  cups_dest_t *dests = nullptr;
  const int count = cups->get_dests2(CUPS_HTTP_DEFAULT, &dests);
  cups_dest_t *dest = cups->get_dest(name.c_str(), nullptr, count, dests);
  cups_dinfo_t *info = dest ? cups->copy_dest_info(CUPS_HTTP_DEFAULT, dest) : nullptr;
  bool sent = false;
  int job = 0;
  if (!dest || !info) {
    *error = "The printer " + name + " cannot be reached.";
  } else if (cups->create_dest_job(CUPS_HTTP_DEFAULT, dest, info, &job, title.c_str(), 0, nullptr) != IPP_STATUS_OK) {
    *error = cups->last_error_string();
  } else if (cups->start_dest_document(CUPS_HTTP_DEFAULT, dest, info, job, title.c_str(), CUPS_FORMAT_POSTSCRIPT, 0,
                                       nullptr, 1) != HTTP_STATUS_CONTINUE) {
    *error = cups->last_error_string();
    // The job already exists at this point and would stay in the queue without a document. The
    // error text is read first, because this call can replace it.
    cups->cancel_dest_job(CUPS_HTTP_DEFAULT, dest, job);
  } else {
    const bool written =
        cups->write_request_data(CUPS_HTTP_DEFAULT, page.data(), page.size()) == HTTP_STATUS_CONTINUE;
    // The document is finished even after a failed write, to close the request; with `written`
    // tested first, the call would be skipped.
    sent = cups->finish_dest_document(CUPS_HTTP_DEFAULT, dest, info) == IPP_STATUS_OK && written;
    if (!sent) *error = cups->last_error_string();
  }
  if (info) cups->free_dest_info(info);
  cups->free_dests(count, dests);
  return sent;
}

bool WriteToFile(const std::string &path, const std::string &page, std::string *error) {
  // Cleared so that an error left by some earlier call is not given as the reason; if it stays 0,
  // the general text is used.
  errno = 0;
  if (Qv_ReplaceFileContents(path.c_str(), page.data(), page.size())) return true;
  *error = path + ": " + (errno ? std::strerror(errno) : "the page could not be written");
  return false;
}

}  // namespace qvprint
