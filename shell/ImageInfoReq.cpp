// The image information requester (see ImageInfoReq.h).
#include "shell/ImageInfoReq.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Cycle.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/Pages.h"
#include "Qv/Requester.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Qv/prefsfolder.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"
#include "qvio/iptc.h"
#include "qvio/qvio_buffer.h"

namespace {

constexpr char kTitle[] = "Image Information";
constexpr ULONG kGeometryId = 0x494E464F;  // "INFO"
constexpr ULONG kDefaultWidth = 290, kDefaultHeight = 330;
// Looked up in the prefs folder by DefaultsPath; Restore Defaults and Save As Defaults both go
// through that one path.
constexpr char kDefaultsName[] = "Default.iptc";
// A caption file is a few KB; anything larger is not one.
constexpr std::size_t kMostIPTCFileBytes = 1 << 20;

// The text controls, each on its page, with the record field it edits.
struct TextControl {
  int page;  // 1 credits, 2 caption, 3 keywords, 4 origin
  const char *label;
  // The size is that of the whole array. Text may fill it to the last byte, so a field must be
  // read with its size and not as a terminated string.
  std::size_t offset, size;
  bool multiLine;
};

// Expands to two initialisers, offset and size, so a row cannot pair one field's offset with
// another's size.
#define QV_IPTC(field) offsetof(IPTCInfo, field), sizeof(IPTCInfo::field)
// A row's index here is also its index in the state's `edits`, for building, filling and reading
// back alike. Within a page the controls appear in table order. The date and the two priorities
// have no row and are handled by hand beside each loop.
constexpr TextControl kControls[] = {
    {1, "Headline", QV_IPTC(headline), false},
    {1, "By-line", QV_IPTC(byline), false},
    {1, "By-line Title", QV_IPTC(byline_title), false},
    {1, "Credit", QV_IPTC(credit), false},
    {1, "Source", QV_IPTC(source), false},
    {1, "Copyright Notice", QV_IPTC(copyright_notice), false},
    {2, "Caption", QV_IPTC(caption), true},
    {2, "Caption Writer", QV_IPTC(writer_editor), false},
    {2, "Special Instructions", QV_IPTC(special_instructions), true},
    {3, "Category", QV_IPTC(category), false},
    {3, "Supplemental Categories (one per line)", QV_IPTC(supplemental_categories), true},
    {3, "Keywords (one per line)", QV_IPTC(keywords), true},
    {3, "Object Name", QV_IPTC(object_name), false},
    {4, "City", QV_IPTC(city), false},
    {4, "Province-State", QV_IPTC(province_state), false},
    {4, "Country Name", QV_IPTC(country_name), false},
    {4, "Code", QV_IPTC(country_code), false},
    {4, "Original Transmission Reference", QV_IPTC(original_transmission_ref), false},
    {4, "Destination", QV_IPTC(destination), false},
    {4, "Service Identifier", QV_IPTC(service_identifier), false},
    {4, "Product ID", QV_IPTC(product_identifier), false},
};
#undef QV_IPTC
constexpr std::size_t kControlCount = sizeof kControls / sizeof kControls[0];
// Stops the build when a row is added or removed without resizing `edits`, which the loops over
// this table index without a check.
static_assert(kControlCount == sizeof(Qv_ImageInfoState::edits) / sizeof(ULONG));

// The position is the value: entry n stands for the digit '1' + n in the record, so entries must
// stay in this order. The limits passed to PriorityIndex, 8 here and 7 for the editorial list, are
// the last indexes of these lists.
const char *const kEnvelopePriorities[] = {"1 (High)", "2", "3", "4", "5 (Normal)", "6", "7", "8 (Low)", "9 (Custom)",
                                           nullptr};
const char *const kEditorialPriorities[] = {"1 (High)", "2", "3", "4", "5 (Normal)", "6", "7", "8 (Low)", nullptr};
// An index, not the digit: 4 selects "5 (Normal)".
constexpr ULONG kNormalPriority = 4;

char *FieldOf(IPTCInfo *record, const TextControl &c) { return reinterpret_cast<char *>(record) + c.offset; }

// The field's text as the control shows it: at most its size (a full field
// has no terminator), list items one per line.
std::string FieldText(const char *field, std::size_t size) {
  std::string text(field, strnlen(field, size));
  std::string shown;
  // CR LF in the record becomes a plain LF for the control: "cat\r\ndog" is shown as "cat\ndog".
  // StoreField puts the CR back for multi-line fields.
  for (char c : text)
    if (c != '\r') shown += c;
  return shown;
}

// The control's text into the field: lines joined by CR LF, at most the
// field's size, zero-padded.
void StoreField(char *field, std::size_t size, const char *text, bool multiLine) {
  // A null text counts as empty. Each added CR lengthens the text: "cat\ndog" is 7 characters in
  // the control and 8 bytes in the field. Text that fitted the control's limit can therefore
  // outgrow the field, and the copy below cuts it at `size`.
  std::string stored;
  for (const char *at = text ? text : ""; *at; ++at) {
    if (multiLine && *at == '\n') stored += '\r';
    stored += *at;
  }
  // Clearing first keeps the tail of a longer earlier value from showing behind a shorter new one.
  std::memset(field, 0, size);
  std::memcpy(field, stored.data(), std::min(stored.size(), size));
}

// `last` is the highest index the cycle offers. With last = 7, '7' gives 6, while '9' lies past
// the limit '8' and gives the normal 4; an empty field gives 4 too.
ULONG PriorityIndex(const char *field, ULONG last) {
  const char c = field[0];
  return c >= '1' && c <= char('1' + last) ? ULONG(c - '1') : kNormalPriority;
}

// The control is synced before its text is fetched, so the two calls must stay in this order. The
// result is a copy; a null answer becomes an empty string.
std::string EditText(ULONG edit) {
  Qv_DoMethod(edit, Qv_SyncStringEditText);
  const char *text = reinterpret_cast<const char *>(Qv_DoMethod(edit, Qv_GetStringEditText));
  return text ? text : "";
}

// Goes over raw bytes instead of named fields, so a field added to the record is covered without a
// change here.
bool RecordHoldsAnything(const IPTCInfo &record) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i)
    if (bytes[i]) return true;
  return false;
}

ULONG DefaultsPath(char *out) { return Qv__PrefsFilePath(kDefaultsName, out); }

// Where the file requester last was for a caption (for the run).
struct CaptionPlace {
  std::string drawer, file;
};
// Shared by Load and Save As, and kept when the requester closes, since the static lives as long
// as the program.
CaptionPlace &LastCaptionPlace() {
  static CaptionPlace place;
  return place;
}

void Warn(const char *text) { Qv_MessageBoxA(kTitle, text, Qv_MessageWarning); }

void LoadChosenCaption(Qv_ImageInfoState *s) {
  CaptionPlace &place = LastCaptionPlace();
  // The request works on copies; after a cancel the remembered place is still the old one.
  std::string drawer = place.drawer, file = place.file;
  if (!Qv_FileRequestPaths("Select a Caption to Load", &drawer, &file, nullptr, 0,
                           Qv_TagList(Qv_SetFileRequesterPattern, ".iptc", QvTAG_Done).data()))
    return;
  place = {drawer, file};
  // Without a drawer the name stands alone; joining regardless would turn "a.iptc" into "/a.iptc",
  // a file in the root folder.
  const std::string path = drawer.empty() ? file : drawer + "/" + file;
  // The record changes only on Loaded, so the controls are refilled only then. In the other two
  // cases both the record and any unsaved typing stay as they were.
  switch (Qv__LoadIPTCFile(s->record, path.c_str())) {
    case Qv_CaptionRead::Loaded: Qv__IPTCToGadgets(s); return;
    case Qv_CaptionRead::Damaged:
      return Warn(Qv_GetCatalogString(kTextCaptionDamaged));
    case Qv_CaptionRead::Unreadable: return Warn("That file could not be read as a caption.");
  }
}

void SaveCaptionAs(Qv_ImageInfoState *s) {
  // The image's record takes the edits before a file is asked for, so it holds them even when the
  // request is cancelled.
  Qv__GadgetsToIPTC(s);
  CaptionPlace &place = LastCaptionPlace();
  // Only the drawer is carried over from last time; the name starts as the bare suffix.
  std::string drawer = place.drawer, file = ".iptc";
  if (!Qv_FileRequestPaths(Qv_GetCatalogString(kTextSaveImage), &drawer, &file, nullptr,
                           Qv_FileRequestSave, nullptr))
    return;
  // The suffix goes on before the place is remembered, so the next Load offers the name that was
  // really written.
  file = Qv__IPTCFileName(file);
  place = {drawer, file};
  const std::string path = drawer.empty() ? file : drawer + "/" + file;
  if (!Qv_WriteIPTCInfoToFile(path.c_str(), s->record)) Warn("The caption could not be saved.");
}

void RestoreDefaults(Qv_ImageInfoState *s) {
  char path[QvMAX_PATH];
  // Without a prefs path, a defaults file or a readable caption in it, nothing happens and no
  // message appears.
  if (DefaultsPath(path) && Qv_DoesFileExist(path) &&
      Qv__LoadIPTCFile(s->record, path) == Qv_CaptionRead::Loaded) Qv__IPTCToGadgets(s);
}

void SaveDefaults(Qv_ImageInfoState *s) {
  // As in Save As, the record takes the edits first, whatever the answer to the question below.
  Qv__GadgetsToIPTC(s);
  if (!Qv_MessageBoxA(kTitle, "Are you sure you wish to overwrite the current IPTC defaults?", Qv_MessageOkCancel))
    return;
  char path[QvMAX_PATH];
  if (!DefaultsPath(path) || !Qv_WriteIPTCInfoToFile(path, s->record)) Warn("The IPTC defaults could not be saved.");
}

// For literals and catalogue strings, which outlive the object. A text built at run time has to go
// through OwnLabel.
ULONG Label(const char *text) { return Qv_CreateObject("Text", Qv_SetLabel, text); }

ULONG FramedGroup(ULONG parent, const char *title) {
  return Qv_AddObject(parent, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 3, Qv_SetLabel, title);
}

// A Text keeps its label by pointer: the value's copy goes with the Text.
ULONG OwnLabel(const std::string &text) {
  char *copy = strdup(text.c_str());
  const ULONG label = copy ? Label(copy) : 0;
  // Once attached, the copy belongs to the object. If no object was made nobody else holds the
  // copy, so it is freed here; freeing null is harmless.
  if (label) Qv_DoMethod(label, Qv_AttachMemory, copy);
  else free(copy);
  return label;
}

void AddFact(ULONG group, const char *name, const std::string &value) {
  const ULONG row = Qv_AddObject(group, "Group", Qv_SetGroupType, Qv_GroupHorizontal);
  Qv_DoMethod(row, Qv_AddTail, Label(name));
  Qv_DoMethod(row, Qv_AddTail, OwnLabel(value));
}

ULONG SummaryPage(Qv_ImageInfoState *s) {
  const Qv_Image *image = s->image;
  const ULONG page = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  const ULONG iptc = FramedGroup(page, "IPTC Information");
  struct ButtonRow {
    ULONG word;
    const char *label;
  };
  // The word attached to each button, not its position, selects the action in
  // Qv__ImageInfoCallBack, so rows can be reordered freely. A further row also needs a higher loop
  // bound and a larger `buttons`.
  const ButtonRow rows[] = {{Qv_ImageInfoClear, Qv_GetCatalogString(kTextClear)},
                            {Qv_ImageInfoLoad, "Load..."},
                            {Qv_ImageInfoSaveAs, Qv_GetCatalogString(kTextSaveAs)},
                            {Qv_ImageInfoRestoreDefaults, "Restore Defaults"},
                            {Qv_ImageInfoSaveDefaults, "Save As Defaults"}};
  for (std::size_t i = 0; i < 5; ++i) {
    s->buttons[i] = Qv_AddObject(iptc, "Button", Qv_SetUserData, rows[i].word);
    Qv_DoMethod(s->buttons[i], Qv_AddTail, Label(rows[i].label));
    // The callback receives the address of the state, so the state must neither move nor end
    // before the controls are disposed.
    Qv_AddCallBackNotify(s->buttons[i], Qv_ButtonPressed, Qv_EveryValue, Qv__ImageInfoCallBack,
                         reinterpret_cast<IPTR>(s));
  }
  const ULONG file = FramedGroup(page, "File");
  AddFact(file, "File Name:", image->path[0] ? FilePart(image->path) : "");
  AddFact(file, "File Type:", image->loaded_format_name);
  const ULONG facts = FramedGroup(page, "Image");
  AddFact(facts, "Dimensions:", Qv__ImageInfoDimensions(image));
  AddFact(facts, "Display Depth:", std::to_string(image->depth) + " Bits per Pixel");
  // Counts the entries of the layer list only; the image itself is not included.
  ULONG layers = 0;
  for (const Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer)) ++layers;
  AddFact(facts, "Number of Layers:", std::to_string(layers));
  AddFact(facts, "Memory Used:", std::to_string(Qv__ImageInfoMemoryKB(image)) + "KB");
  return page;
}

// The limit is the field's full size in characters as typed, before StoreField adds any CR.
ULONG MakeEdit(ULONG parent, const TextControl &c) {
  const ULONG flags = c.multiLine ? ULONG(Qv_StringEditMultiLine) : 0;
  return Qv_AddObject(parent, "StringEdit", Qv_SetStringEditFlags, flags, Qv_SetStringEditMaxChars, ULONG(c.size));
}

// Leaves the controls of other pages alone: each call fills only the `edits` entries whose row
// carries its number, and the four calls together fill them all.
ULONG FieldPage(Qv_ImageInfoState *s, int number) {
  const ULONG page = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (kControls[i].page != number) continue;
    Qv_DoMethod(page, Qv_AddTail, Label(kControls[i].label));
    s->edits[i] = MakeEdit(page, kControls[i]);
  }
  if (number == 1) {
    Qv_DoMethod(page, Qv_AddTail, Label("Envelope Priority"));
    s->envelope_priority = Qv_AddObject(page, "Cycle", Qv_SetCycleLabels, kEnvelopePriorities);
    Qv_DoMethod(page, Qv_AddTail, Label("Editorial Priority"));
    s->editorial_priority = Qv_AddObject(page, "Cycle", Qv_SetCycleLabels, kEditorialPriorities);
  }
  if (number == 3) {
    Qv_DoMethod(page, Qv_AddTail, Label("Date Created"));
    // Eight characters, the length of the year, month and day digits Qv__SetIPTCDateToday writes.
    s->date_edit = Qv_AddObject(page, "StringEdit", Qv_SetStringEditMaxChars, 8);
  }
  return page;
}

// The builders do not check each control as they make it; a failure shows up here as a 0. This
// relies on the state having been cleared before building.
bool AllMade(const Qv_ImageInfoState *s) {
  for (ULONG edit : s->edits)
    if (!edit) return false;
  for (ULONG button : s->buttons)
    if (!button) return false;
  return s->date_edit && s->envelope_priority && s->editorial_priority;
}

}  // namespace

std::string Qv__ImageInfoDimensions(const Qv_Image *image) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld x %ld Pixels", long(image->width), long(image->height));
  return text;
}

// An estimate from pixel counts: 6 bytes per pixel for the image, 1 for a paint layer, 4 for any
// other layer. A 1000 x 800 image with one paint layer of the same size gives 4,800,000 + 800,000
// = 5,600,000 bytes, shown as 5468 after rounding down. The cast widens before multiplying, so
// large images do not overflow.
unsigned long long Qv__ImageInfoMemoryKB(const Qv_Image *image) {
  const auto area = [](const Qv_Image *i) { return (unsigned long long)i->width * i->height; };
  unsigned long long bytes = area(image) * 6;
  for (const Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer))
    bytes += layer->kind == QvImageKind_PaintLayer ? area(layer) : area(layer) * 4;
  return bytes / 1024;
}

// The comparison is case-sensitive: "a.iptc" stays as it is, "a.IPTC" becomes "a.IPTC.iptc".
std::string Qv__IPTCFileName(const std::string &chosen) {
  constexpr char kSuffix[] = ".iptc";
  return chosen.ends_with(kSuffix) ? chosen : chosen + kSuffix;
}

void Qv__SetIPTCDateToday(IPTCInfo *record) {
  if (!record) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[40];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions: a tm_mon of 2 prints as "03".
  std::snprintf(date, sizeof date, "%04ld%02ld%02ld", long(local.tm_year + 1900), long(local.tm_mon + 1),
                long(local.tm_mday));
  std::memset(record->date_created, 0, sizeof record->date_created);
  // Copies at most one byte less than the field, so the last byte stays zero as terminator.
  std::memcpy(record->date_created, date, std::min(std::strlen(date), sizeof record->date_created - 1));
}

Qv_CaptionRead Qv__LoadIPTCFile(IPTCInfo *record, CONST_STRPTR path) {
  std::vector<unsigned char> bytes;
  if (!record || !path || !Qv_ReadRegularFile(path, kMostIPTCFileBytes, &bytes)) return Qv_CaptionRead::Unreadable;
  // The cast loses nothing, as the read above refuses files over kMostIPTCFileBytes.
  const ULONG length = ULONG(bytes.size());
  if (!Qv__IPTCDataIsWhole(bytes.data(), length)) return Qv_CaptionRead::Damaged;
  IPTCInfo fresh{};
  // Tries the bytes as image resources holding a caption first, then as bare caption data. Parsing
  // goes into a fresh record so that fields missing from the file end up empty instead of keeping
  // their old values.
  if (!Qv_ExtractIPTCFromResources(&fresh, bytes.data(), length)) Qv_ExtractIPTCInfo(&fresh, bytes.data(), length);
  *record = fresh;
  // Replaces whatever date the file carried with today's.
  Qv__SetIPTCDateToday(record);
  return Qv_CaptionRead::Loaded;
}

void Qv__IPTCToGadgets(Qv_ImageInfoState *s) {
  // Without a record the controls show an empty one: blank texts and both priorities at "5
  // (Normal)".
  IPTCInfo empty{};
  IPTCInfo *record = s->record ? s->record : &empty;
  for (std::size_t i = 0; i < kControlCount; ++i)
    Qv_DoMethod(s->edits[i], Qv_SetStringEditText,
                FieldText(FieldOf(record, kControls[i]), kControls[i].size).c_str());
  Qv_DoMethod(s->date_edit, Qv_SetStringEditText,
              FieldText(record->date_created, sizeof record->date_created).c_str());
  Qv_DoMethod(s->envelope_priority, Qv_SetCycleActive, PriorityIndex(record->envelope_priority, 8));
  Qv_DoMethod(s->editorial_priority, Qv_SetCycleActive, PriorityIndex(record->urgency, 7));
}

ULONG Qv__GadgetsToIPTC(Qv_ImageInfoState *s) {
  IPTCInfo *record = s->record;
  if (!record) return 0;
  for (std::size_t i = 0; i < kControlCount; ++i)
    StoreField(FieldOf(record, kControls[i]), kControls[i].size, EditText(s->edits[i]).c_str(),
               kControls[i].multiLine);
  // The reverse of PriorityIndex: index 4 is stored as '5'.
  const auto priority = [](ULONG cycle) { return char('1' + Qv_DoMethod(cycle, Qv_GetCycleActive)); };
  record->envelope_priority[0] = priority(s->envelope_priority);
  record->envelope_priority[1] = 0;
  record->urgency[0] = priority(s->editorial_priority);
  record->urgency[1] = 0;
  std::memset(record->date_created, 0, sizeof record->date_created);
  if (!RecordHoldsAnything(*record)) return 0;
  // One byte less than the field, so the date stays terminated, unlike the table's fields, which
  // may be filled completely.
  StoreField(record->date_created, sizeof record->date_created - 1, EditText(s->date_edit).c_str(), false);
  return 1;
}

void Qv__ImageInfoCallBack(IPTR state, ULONG source, ULONG, IPTR *) {
  auto *s = reinterpret_cast<Qv_ImageInfoState *>(state);
  // Without a record there is nothing to load into, clear or save, so every button is ignored.
  if (!s->record) return;
  switch (ULONG(Qv_DoMethod(source, Qv_GetUserData))) {
    case Qv_ImageInfoLoad: LoadChosenCaption(s); break;
    case Qv_ImageInfoClear:
      *s->record = IPTCInfo{};
      // A cleared caption still gets today's date; the controls are refilled afterwards so that
      // they show it.
      Qv__SetIPTCDateToday(s->record);
      Qv__IPTCToGadgets(s);
      break;
    case Qv_ImageInfoSaveAs: SaveCaptionAs(s); break;
    case Qv_ImageInfoRestoreDefaults: RestoreDefaults(s); break;
    case Qv_ImageInfoSaveDefaults: SaveDefaults(s); break;
    default: break;
  }
}

ULONG Qv__BuildImageInfoReq(Qv_ImageInfoState *s, Qv_Image *image) {
  *s = Qv_ImageInfoState{};
  if (!image) return 0;
  s->image = image;
  // The image owns the record, and one allocated here stays with it after the requester closes. If
  // the allocation fails the requester still opens, with blank fields and buttons that do nothing.
  if (!image->iptc) image->iptc = QVIO_AllocIPTC();
  s->record = image->iptc;
  // Only an empty date is filled in; one the image already carries is kept.
  if (s->record && !s->record->date_created[0]) Qv__SetIPTCDateToday(s->record);
  s->root = Qv_CreateObject("Pages");
  if (!s->root) return 0;
  // Children added while this is 1 are the tab labels, those added after it goes back to 0 are the
  // pages. Both sets must have the same order: File is the summary page, then Credits, Caption,
  // Keywords and Origin are field pages 1 to 4.
  Qv_DoMethod(s->root, Qv_AddingPageLabelsTag, 1);
  for (const Qv_CatalogText &tab : {kTextFile, kTextCredits, kTextCaption, kTextKeywords})
    Qv_DoMethod(s->root, Qv_AddTail, Label(Qv_GetCatalogString(tab)));
  Qv_DoMethod(s->root, Qv_AddTail, Label("Origin"));
  Qv_DoMethod(s->root, Qv_AddingPageLabelsTag, 0);
  Qv_DoMethod(s->root, Qv_AddTail, SummaryPage(s));
  for (int page = 1; page <= 4; ++page) Qv_DoMethod(s->root, Qv_AddTail, FieldPage(s, page));
  Qv_DoMethod(s->root, Qv_SetActivePage, 0);
  // Has to come before Qv__IPTCToGadgets, which calls methods on every control without checking
  // it.
  if (!AllMade(s)) {
    Qv__DisposeImageInfoReq(s);
    return 0;
  }
  Qv__IPTCToGadgets(s);
  return 1;
}

void Qv__DisposeImageInfoReq(Qv_ImageInfoState *s) {
  // The caption record is left alone, because it belongs to the image.
  Qv_DisposeObject(s->root);
  s->root = 0;
}

ULONG Qv_ShowImageInfoReq(Qv_Image *image) {
  Qv_ImageInfoState state;
  if (!Qv__BuildImageInfoReq(&state, image)) return 0;
  const ULONG ok = Qv_ShowRequester(kTitle, state.root, Qv_RequesterOkOnly, Qv_ImageBase ? Qv_ImageBase->Screen : 0,
                                    0, Qv_SetWindowID, kGeometryId, Qv_SetWindowDefaultW, kDefaultWidth,
                                    Qv_SetWindowDefaultH, kDefaultHeight, QvTAG_Done);
  // The controls must be read before they are disposed. Edits not yet taken over by one of the
  // save buttons reach the image's record only here, after Ok.
  if (ok) Qv__GadgetsToIPTC(&state);
  Qv__DisposeImageInfoReq(&state);
  return ok ? 1 : 0;
}
