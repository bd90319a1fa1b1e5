// PSQVIO: the PostScript and EPS writer (qvio/PSQVIO.h).
//
// Lengths are held in millimetres (1 mm = 0.03937 inch, 1 inch = 72
// points). A busy count makes the handlers ignore the notifications their
// own updates of the panel's fields cause.
#include "qvio/PSQVIO.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/Space.h"
#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

// Lays an image out on a printed page and writes it as PostScript or EPS text. Panel fields notify
// the object, DoPSMethod turns each notification into a change of page, image size or resolution,
// and FitImage recomputes the layout and shows it in the fields again. Save takes the resulting
// sizes and borders, and WriteDocument puts out the prolog, the pixels as hex digits and the
// trailer. The layout needs an image, which arrives through Qv_SetQVIOBuffer or, failing that,
// with the save itself.
constexpr ULONG kPSClassID = 7003;
constexpr float kInchPerMm = 0.03937f;
// The resolution a new object starts with, and the DPI handed to the measurement fields.
constexpr float kPanelDpi = 75.0f;

// One row of the page pop-up; a zero width marks a custom row, which changes the unit but not the
// size.
struct PageSize {
  const char *label;
  float width, height;  // mm; 0 keeps the current size
  ULONG unit;           // shown in the page fields
};
// The order is that of the pop-up's rows and of the PSQVIO_ row constants, because SetPageSize
// uses the row as index. It takes PSQVIO_CustomCm as the highest row, so a new page size needs the
// constants changed as well.
const PageSize kPages[] = {{"Letter", 215.9f, 279.4f, Qv_UnitInches},
                           {"Legal", 215.9f, 355.6f, Qv_UnitInches},
                           {"A4", 210.0f, 297.0f, Qv_UnitCm},
                           {"Custom (inches)", 0, 0, Qv_UnitInches},
                           {"Custom (cm)", 0, 0, Qv_UnitCm}};

// The floats hold the layout that gets written; the panel's fields show it and feed changes back.
struct PSObject {
  Qv_Object header;
  // Control handles; 0 means there is no such control, and the helpers below then skip it or use
  // the stored value.
  ULONG pagePopUp, pageWidthField, pageHeightField, imageWidthField, imageHeightField, resolutionField;
  ULONG borderFields[4];  // left, right, top, bottom
  ULONG fitBox;
  float resolution, pageWidth, pageHeight, imageWidth, imageHeight;
  float borders[4];
  // A count and not a flag, so that nested updates do not clear it too early.
  ULONG busy;
  ULONG fit;
  ULONG encapsulated;
  // Borrowed: it is read for the image's size and compared in Save, and not freed here.
  QVIO_ImageBuffer *buffer;
};

PSObject *Self(Qv_Object *obj) { return reinterpret_cast<PSObject *>(obj); }

// Lengths travel through method calls as a ULONG made by Qv_FloatToULONG, so they have to be
// converted back and not merely cast.
float FieldValue(ULONG field, float fallback) {
  return field ? Qv_ULONGToFloat(ULONG(Qv_DoMethod(field, Qv_GetMeasurementValue))) : fallback;
}

// The count must be up while the field is set, because the notification sent during that call is
// what the handlers have to ignore.
void ShowValue(PSObject *self, ULONG field, float value) {
  if (!field) return;
  ++self->busy;
  Qv_DoMethod(field, Qv_SetMeasurementValue, Qv_FloatToULONG(value));
  --self->busy;
}

// Border fields notify without passing their value, so the borders are fetched here whenever they
// are needed. Without a field the stored border stays.
void ReadBorders(PSObject *self) {
  for (int i = 0; i < 4; ++i) self->borders[i] = FieldValue(self->borderFields[i], self->borders[i]);
}

// Makes the image as large as the borders allow while keeping its proportions. Letter with 10 mm
// borders leaves 195.9 x 259.4 mm; an 800 x 600 image becomes 195.9 x 146.9 mm at about 103.7 dots
// an inch. Nothing happens while busy, with fitting off or without an image.
ULONG FitImage(PSObject *self) {
  if (self->busy || !self->fit || !self->buffer || !self->buffer->width || !self->buffer->height) return 0;
  ReadBorders(self);
  const float pw = float(self->buffer->width), ph = float(self->buffer->height);
  const float aw = self->pageWidth - self->borders[0] - self->borders[1];
  const float ah = self->pageHeight - self->borders[2] - self->borders[3];
  // Borders that use up the whole page leave the previous layout in place.
  if (aw <= 0 || ah <= 0) return 0;
  float width, height;
  // The shorter side of the area is filled first, and the other side is corrected if it then
  // sticks out.
  if (aw > ah) {
    height = ah, width = ah * pw / ph;
    if (width > aw) width = aw, height = ph * aw / pw;
  } else {
    width = aw, height = ph * aw / pw;
    // On the Letter area, 600 x 1200 pixels first give 195.9 x 391.8 mm, too tall, and end as
    // 129.7 x 259.4.
    if (height > ah) height = ah, width = pw * ah / ph;
  }
  self->imageWidth = width;
  self->imageHeight = height;
  // Pixels divided by inches; the width alone is enough because both sides have the same scale.
  self->resolution = pw / (width * kInchPerMm);
  ShowValue(self, self->resolutionField, self->resolution);
  ShowValue(self, self->imageWidthField, width);
  ShowValue(self, self->imageHeightField, height);
  return 0;
}

ULONG SetPageSize(PSObject *self, ULONG row) {
  // The row is unsigned, so a negative one is refused here too.
  if (row > PSQVIO_CustomCm) return 0;
  const PageSize &page = kPages[row];
  // Changing a field's unit is an update of our own, so it is covered by the count like a new
  // value.
  ++self->busy;
  for (ULONG field : {self->pageWidthField, self->pageHeightField})
    if (field) Qv_DoMethod(field, Qv_SetMeasurementUnit, page.unit);
  --self->busy;
  if (page.width > 0) {
    self->pageWidth = page.width;
    self->pageHeight = page.height;
    ShowValue(self, self->pageWidthField, page.width);
    ShowValue(self, self->pageHeightField, page.height);
  }
  // This has to follow the decrement, since FitImage returns at once while the count is up.
  return FitImage(self);
}

// A length typed into a page field makes the page custom, in the unit the
// field shows.
ULONG SetPageSide(PSObject *self, float *side, ULONG field, ULONG value) {
  // Without this test, the sizes SetPageSize shows for Letter would come back here and turn the
  // page into a custom one.
  if (self->busy) return 0;
  *side = Qv_ULONGToFloat(value);
  const ULONG unit = field ? ULONG(Qv_DoMethod(field, Qv_GetMeasurementUnit)) : Qv_UnitCm;
  const ULONG row = unit == Qv_UnitInches ? PSQVIO_CustomInches : PSQVIO_CustomCm;
  ++self->busy;
  // The pop-up's notification leads to SetPageSize, which does not test the count itself. For a
  // custom row it only sets the units, and its FitImage stops at the count, so the fit is done
  // once, below.
  if (self->pagePopUp) Qv_DoMethod(self->pagePopUp, Qv_SetActivePage, row);
  --self->busy;
  return FitImage(self);
}

// The check box is updated under the count, so its notification does not reach the code that would
// fit the image again.
void SetFitFlag(PSObject *self, ULONG fit) {
  self->fit = fit ? 1 : 0;
  if (self->fitBox) {
    ++self->busy;
    Qv_DoMethod(self->fitBox, Qv_SetCheckBoxState, self->fit);
    --self->busy;
  }
}

// A new resolution turns fitting off and rescales both sides, so the
// aspect ratio stays.
ULONG SetResolution(PSObject *self, float resolution) {
  // The finite test is needed as well, because a NaN passes the comparison with zero.
  if (self->busy || resolution <= 0 || !std::isfinite(resolution)) return 0;
  if (!self->buffer) return 0;
  SetFitFlag(self, 0);
  // A zero here would shrink both sides to nothing for good. Going from 100 to 200 dots an inch
  // halves a side of 150 mm to 75.
  const float old = self->resolution > 0 ? self->resolution : 1;
  self->resolution = resolution;
  self->imageWidth *= old / resolution;
  self->imageHeight *= old / resolution;
  ShowValue(self, self->resolutionField, resolution);
  ShowValue(self, self->imageWidthField, self->imageWidth);
  ShowValue(self, self->imageHeightField, self->imageHeight);
  return 0;
}

// A typed image side sets the resolution that gives it.
ULONG SetImageSide(PSObject *self, ULONG pixels, float mm) {
  // 800 pixels typed as 100 mm give 800 / 3.937, about 203.2 dots an inch. SetResolution then
  // rescales both sides, so the other one follows and fitting goes off.
  if (!self->busy && self->buffer && mm > 0 && std::isfinite(mm)) SetResolution(self, float(pixels) / (mm * kInchPerMm));
  return 0;
}

// ---- writing -------------------------------------------------------------

const char kColourImageProlog[] =
    "\n/colorimage where\n\t{ pop }\n\t{\n\t\t/colortogray {\n\t\t\t/rgbdata exch store\n\t\t\trgbdata length 3 "
    "idiv\n\t\t\t/npixls exch store\n\t\t\t/rgbindx 0 store\n\t\t\t0 1 npixls 1 sub {\n\t\t\t\tgrays "
    "exch\n\t\t\t\trgbdata rgbindx \t\t\tget 20 mul\n\t\t\t\trgbdata rgbindx 1 add get 32 mul\n\t\t\t\trgbdata "
    "rgbindx 2 add get 12 mul\n\t\t\t\tadd add 64 idiv\n\t\t\t\tput\n\t\t\t\t/rgbindx rgbindx 3 add store\n\t\t\t} "
    "for\n\t\t\tgrays 0 npixls getinterval\n\t\t} bind def\n\n\t\t/mergeprocs {\n\t\t\tdup length\n\t\t\t3 -1 "
    "roll\n\t\t\tdup\n\t\t\tlength\n\t\t\tdup\n\t\t\t5 1 roll\n\t\t\t3 -1 roll\n\t\t\tadd\n\t\t\tarray "
    "cvx\n\t\t\tdup\n\t\t\t3 -1 roll\n\t\t\t0 exch\n\t\t\tputinterval\n\t\t\tdup\n\t\t\t4 2 "
    "roll\n\t\t\tputinterval\n\t\t} bind def\n\n\t\t/colorimage {\n\t\t\tpop pop\n\t\t\t{colortogray} "
    "mergeprocs\n\t\t\timage\n\t\t} bind def\n\t} ifelse\n";

// Remembers the first failure and drops later output, so a run of writes can be checked once
// through ok().
class Writer {
 public:
  explicit Writer(FILE *file) : file_(file) {}
  // The attribute counts the hidden this as argument 1, which makes the format 2.
  __attribute__((format(printf, 2, 3))) void Put(const char *format, ...) {
    if (!ok_) return;
    va_list args;
    va_start(args, format);
    if (std::vfprintf(file_, format, args) < 0) ok_ = false;
    va_end(args);
  }
  // The text is written as it stands, so "%%" stays two percent signs, while Put needs four to
  // produce them.
  void Raw(const char *text) {
    if (ok_ && std::fputs(text, file_) < 0) ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  FILE *file_;
  bool ok_ = true;
};

// The title comment keeps only the file's own name, printable.
std::string TitleOf(const char *path) {
  std::string name = path ? path : "";
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // A line break kept in the name would end the title comment, and the rest would be read as
  // program text.
  for (char &c : name)
    if (c < 32 || c > 126) c = '?';
  return name;
}

ULONG WriteDocument(PSObject *self, QVIO_Header *header, FILE *file) {
  QVIO_ImageBuffer *b = header->buffer;
  const unsigned long pw = b->width, ph = b->height;
  const double toPoints = kInchPerMm * 72.0;
  // PostScript measures from the bottom left corner, so the left and bottom borders place the
  // image. A border of 10 mm is 28.35 points and becomes 28.
  const unsigned long llx = (unsigned long)(self->borders[0] * toPoints + 0.5);
  const unsigned long lly = (unsigned long)(self->borders[3] * toPoints + 0.5);
  const double w = self->imageWidth * toPoints, h = self->imageHeight * toPoints;
  Writer out(file);
  out.Put("%%!PS-Adobe-2.0%s\n", self->encapsulated ? " EPSF-2.0" : "");
  out.Put("%%%%Title: %s\n", TitleOf(header->file_name).c_str());
  out.Raw("%%Creator: Vellichrome\n");
  // The box starts at the same rounded corner that translate uses below, so the two agree.
  out.Put("%%%%BoundingBox: %lu %lu %lu %lu\n", llx, lly, llx + (unsigned long)(w + 0.5),
          lly + (unsigned long)(h + 0.5));
  if (!self->encapsulated) out.Raw("%%Pages: 1\n");
  out.Raw("%%DocumentFonts:\n%%EndComments\n%%EndProlog\n\n");
  out.Raw(self->encapsulated ? "gsave\n" : "%%Page: 1 1\n\n/origstate save def\n");
  out.Raw("20 dict begin\n/rgbindx 0 def\n/npixls 0 def\n/grays 40 string def\n");
  // Holds one image row of three bytes a pixel, which readhexstring fills at each call.
  out.Put("/scan %lu string def\n", pw * 3);
  out.Put("%lu %lu translate\n", llx, lly);
  // The image is drawn in a unit square, so the scale is its size in points.
  out.Put("%.5f %.5f scale\n", w, h);
  out.Raw(kColourImageProlog);
  out.Put("%lu %lu 8\n", pw, ph);
  // Rows are written from the top while PostScript's y axis points up, so the matrix flips them.
  // With 600 rows, the top edge y = 1 maps to -600 + 600 = row 0.
  out.Put("[%lu 0 0 %ld 0 %lu]\n\n", pw, -long(ph), ph);
  // The pixel data must follow this line directly, because the procedure reads it from the program
  // file itself.
  out.Raw("{currentfile scan readhexstring pop}\nfalse 3 colorimage\n");
  if (!out.ok()) return QVIO_WRITEERROR;

  std::vector<UBYTE> row(size_t(pw) * 3);
  std::vector<char> line;
  ULONG shown = 0;
  uint64_t pixels = 0;
  static const char kHex[] = "0123456789abcdef";
  for (ULONG y = 0; y < ph; ++y) {
    // Progress is reported in fiftieths and polled only when the step changes: with 600 rows,
    // every 12 rows. A cancel is therefore noticed only at those rows.
    const ULONG step = ULONG(double(y) / ph * 50);
    if (step != shown) {
      shown = step;
      if (!qvio::PollProgress(header->progress, step, 50)) return QVIO_CANCELLED;
    }
    if (!QVIO_GetBufferData(b, 0, LONG(y), LONG(pw), 1, ULONG(row.size()), QVIO_PIX_RGB24, row.data()))
      return QVIO_BADDATA;
    line.clear();
    for (ULONG x = 0; x < pw; ++x) {
      for (int c = 0; c < 3; ++c) {
        line.push_back(kHex[row[3 * x + c] >> 4]);
        line.push_back(kHex[row[3 * x + c] & 15]);
      }
      // The count is not reset at a row's end: with 10 pixels a row, the first break comes after
      // the second pixel of the second row. readhexstring skips the line breaks.
      if (++pixels % 12 == 0) line.push_back('\n');  // 72 hex digits a line, across rows
    }
    // This goes past the Writer to the same stream, so its result is checked here and not by ok().
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) return QVIO_WRITEERROR;
  }
  out.Raw("\n");
  out.Raw(self->encapsulated ? "\ngrestore end\ngrestore\n" : "\nshowpage\nend\norigstate restore\n");
  out.Raw("\n%%Trailer\n%%EOF\n");
  return out.ok() ? QVIO_OK : QVIO_WRITEERROR;
}

ULONG Save(PSObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (!b || !b->width || !b->height || !header->file_name) return QVIO_BADDATA;
  // The image to save may differ from the one the panel was laid out for; it is then fitted first,
  // if fitting is on.
  if (self->buffer != b) {
    self->buffer = b;
    FitImage(self);
  }
  // FitImage may have been skipped or have returned early, and WriteDocument needs the current
  // left and bottom borders.
  ReadBorders(self);
  if (self->imageWidth <= 0 || self->imageHeight <= 0) return QVIO_BADDATA;
  // A new file beside the target replaces it only when it is complete.
  char temp[4096];
  if (!QVIO_MakeReplacementName(header->file_name, temp, sizeof temp)) return QVIO_CANTOPEN;
  FILE *file = std::fopen(temp, "wb");
  if (!file) {
    QVIO_CommitReplacement(temp, nullptr, 0);
    return QVIO_CANTOPEN;
  }
  ULONG rc = WriteDocument(self, header, file);
  // Buffered output can still fail at the close, so its result counts, but an earlier error is
  // kept.
  if (std::fclose(file) != 0 && rc == QVIO_OK) rc = QVIO_WRITEERROR;
  // The file must be closed before it takes the target's place; on failure the same call is told
  // not to keep it.
  if (!QVIO_CommitReplacement(temp, header->file_name, rc == QVIO_OK) && rc == QVIO_OK) rc = QVIO_WRITEERROR;
  return rc;
}

// ---- the panel -----------------------------------------------------------

ULONG Field(ULONG row, const char *label, ULONG baseUnit, ULONG unit, float value) {
  // Adds a label and its edit field to the row and returns the field's handle. Values are
  // exchanged in baseUnit and shown in unit.
  Qv_AddObject(row, "Text", Qv_SetLabel, label);
  return Qv_AddObject(row, "MeasurementEdit", Qv_SetMeasurementBaseUnit, baseUnit, Qv_SetMeasurementUnit, unit,
                      Qv_SetMeasurementDPI, Qv_FloatToULONG(kPanelDpi), Qv_SetMeasurementValue,
                      Qv_FloatToULONG(value));
}

ULONG FramedGroup(ULONG panel, const char *title) {
  const ULONG group = Qv_AddObject(panel, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 3);
  if (group) Qv_AddObject(group, "Text", Qv_SetLabel, title);
  return group;
}

ULONG Row(ULONG group) { return Qv_AddObject(group, "Group", Qv_SetGroupType, Qv_GroupHorizontal); }

// The 2 counts the words sent: the method and the value that triggered it.
void Notify(ULONG control, ULONG attribute, ULONG target, ULONG method) {
  if (control) Qv_AddNotify(control, attribute, Qv_EveryValue, target, 2, method, Qv_TriggerValue);
}

void BuildPanel(PSObject *self, Qv_Object *obj) {
  const ULONG panel = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenSpaceWidth, 170, Qv_TokenEnd);
  if (!panel) return;
  const ULONG page = FramedGroup(panel, "Page Size");
  const ULONG popUpRow = Row(page);
  Qv_AddObject(popUpRow, "Space", Qv_SetSpaceSize, 1);
  self->pagePopUp = Qv_AddObject(popUpRow, "PopUpList", Qv_SetObjectWeight, 0);
  Qv_AddObject(popUpRow, "Space", Qv_SetSpaceSize, 1);
  // Added in table order, so the row number the pop-up reports is an index into kPages.
  for (const PageSize &p : kPages) Qv_AddObject(self->pagePopUp, "Text", Qv_SetLabel, p.label);
  self->pageWidthField = Field(Row(page), "Width: ", Qv_UnitMm, Qv_UnitInches, self->pageWidth);
  self->pageHeightField = Field(Row(page), "Height: ", Qv_UnitMm, Qv_UnitInches, self->pageHeight);
  const ULONG borders = FramedGroup(panel, "Page Borders");
  const char *const kBorderLabels[4] = {"Left: ", "Right: ", "Top: ", "Bottom: "};
  for (int i = 0; i < 4; ++i)
    self->borderFields[i] = Field(Row(borders), kBorderLabels[i], Qv_UnitMm, Qv_UnitMm, self->borders[i]);
  const ULONG image = FramedGroup(panel, "Image Size");
  self->imageWidthField = Field(Row(image), "Width: ", Qv_UnitMm, Qv_UnitMm, self->imageWidth);
  self->imageHeightField = Field(Row(image), "Height: ", Qv_UnitMm, Qv_UnitMm, self->imageHeight);
  self->resolutionField = Field(Row(image), "Resolution: ", Qv_UnitDPI, Qv_UnitDPI, self->resolution);
  // Starts checked to match the fit flag that SetupPS sets before building the panel.
  self->fitBox = Qv_AddObject(panel, "CheckBox", Qv_SetLabel, "Fit to page", Qv_SetCheckBoxState, 1);

  // Notifications are added once the controls exist with their first values, so filling the panel
  // does not call the handlers.
  const ULONG me = obj->Handle;
  Notify(self->pagePopUp, Qv_SetActivePage, me, Qv_SetPSQVIOPageSize);
  Notify(self->fitBox, Qv_SetCheckBoxState, me, Qv_SetPSQVIOFitToPage);
  Notify(self->pageWidthField, Qv_SetMeasurementValue, me, Qv_SetPSQVIOPageWidth);
  Notify(self->pageHeightField, Qv_SetMeasurementValue, me, Qv_SetPSQVIOPageHeight);
  Notify(self->imageWidthField, Qv_SetMeasurementValue, me, Qv_SetPSQVIOImageWidth);
  Notify(self->imageHeightField, Qv_SetMeasurementValue, me, Qv_SetPSQVIOImageHeight);
  Notify(self->resolutionField, Qv_SetMeasurementValue, me, Qv_SetPSQVIOResolution);
  // Only one word, the method, is sent: FitImage reads all four borders from the fields itself.
  for (ULONG field : self->borderFields)
    if (field) Qv_AddNotify(field, Qv_SetMeasurementValue, Qv_EveryValue, me, 1, Qv_PSQVIOFitImage);
  Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOSaveOptions, panel);
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_SAVEONLY, QVIO_FLAG_OWNFILE, "ps");
}

bool SetupPS(Qv_Object *obj, struct TagItem *) {
  PSObject *self = Self(obj);
  // These values must be set before BuildPanel, which copies them into the fields.
  self->fit = 1;
  self->resolution = kPanelDpi;
  self->pageWidth = kPages[0].width;
  self->pageHeight = kPages[0].height;
  for (float &border : self->borders) border = 10.0f;
  BuildPanel(self, obj);
  // Legal, then Letter: the page comes through the pop-up's notification.
  if (self->pagePopUp) {
    Qv_DoMethod(self->pagePopUp, Qv_SetActivePage, PSQVIO_Legal);
    Qv_DoMethod(self->pagePopUp, Qv_SetActivePage, PSQVIO_Letter);
  }
  return true;
}

IPTR DoPSMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  PSObject *self = Self(obj);
  switch (id) {
    case Qv_SetPSQVIOPageSize: return SetPageSize(self, ULONG(args[0]));
    case Qv_SetPSQVIOPageWidth: return SetPageSide(self, &self->pageWidth, self->pageWidthField, ULONG(args[0]));
    case Qv_SetPSQVIOPageHeight: return SetPageSide(self, &self->pageHeight, self->pageHeightField, ULONG(args[0]));
    case Qv_SetPSQVIOResolution: return SetResolution(self, Qv_ULONGToFloat(ULONG(args[0])));
    case Qv_PSQVIOFitImage: return FitImage(self);
    case Qv_SetPSQVIOFitToPage:
      // A change made by SetFitFlag itself ends here.
      if (self->busy) return self->fit;
      self->fit = args[0] ? 1 : 0;
      if (self->fit) FitImage(self);
      return self->fit;
    case Qv_GetPSQVIOFitToPage: return self->fit;
    case Qv_SetPSQVIOImageWidth:
      // Without an image the pixel count is 0 and SetImageSide does nothing; the answer is the
      // width in force, which may not be the one asked for.
      SetImageSide(self, self->buffer ? self->buffer->width : 0, Qv_ULONGToFloat(ULONG(args[0])));
      return Qv_FloatToULONG(self->imageWidth);
    case Qv_GetPSQVIOImageWidth: return Qv_FloatToULONG(self->imageWidth);
    case Qv_SetPSQVIOImageHeight:
      SetImageSide(self, self->buffer ? self->buffer->height : 0, Qv_ULONGToFloat(ULONG(args[0])));
      return Qv_FloatToULONG(self->imageHeight);
    case Qv_GetPSQVIOImageHeight: return Qv_FloatToULONG(self->imageHeight);
    case Qv_SetPSQVIOEncapsulated:
      self->encapsulated = args[0] ? 1 : 0;
      return 0;
    case Qv_SetQVIOBuffer: {
      // The superclass handles the buffer first and its answer is returned; the image is then
      // remembered and fitted. A null buffer makes FitImage return at once.
      const IPTR answer = Qv_DoMethodA(obj->SuperHandle, id, args);
      self->buffer = Qv_WordToPtr<QVIO_ImageBuffer>(args[0]);
      FitImage(self);
      return answer;
    }
    case Qv_QVIOIdentify: return QVIO_UNKNOWNFORMAT;
    case Qv_QVIOLoad: return QVIO_NOLOADER;
    case Qv_QVIOSave: return Save(self, Qv_WordToPtr<QVIO_Header>(args[0]));
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kPSInfo{.Name = "PSQVIO",
                                .Super = "RootQVIO",
                                .ClassID = kPSClassID,
                                .InstanceSize = sizeof(PSObject),
                                .Do = DoPSMethod,
                                .Setup = SetupPS,
                                .MakeSuper = MakeSuper};
using PSClass = qv::ClassOf<kPSInfo>;

}  // namespace

ULONG Qv_InitPSQVIOClass(Qv_GlobalData *gd) { return PSClass::Init(gd); }
void Qv_CleanupPSQVIOClass() { PSClass::Cleanup(); }
