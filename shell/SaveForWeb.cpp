// The save-for-the-web requester (see SaveForWeb.h).
#include "shell/SaveForWeb.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/DrawInfo.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/Requester.h"
#include "Qv/Slider.h"
#include "Qv/Text.h"
#include "Qv/Thread.h"
#include "Qv/VirtualGroup.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"
#include "host/exec/signals.h"
#include "host/exec/tasks.h"
#include "qvio/GIFQVIO.h"
#include "qvio/JPEGQVIO.h"
#include "qvio/PNGQVIO.h"

namespace {

constexpr ULONG kDefaultWidth = 500, kDefaultHeight = 460;
constexpr ULONG kWorkerStack = 16384;
constexpr char kWorkerName[] = "Qv Web Save Thread";
// quiet, a copy that leaves the image's path and change count alone, no backup
constexpr ULONG kSaveFlags = 4 | Qv_SaveCopy | Qv_SaveNoBackup;
constexpr ULONG kLoadFlags = 4 | Qv_LoadBare;
constexpr std::uint64_t kBytesPerSecond[3] = {2600, 5300, 30000};
constexpr const char *kFormatNames[3] = {"JPEG", "PNG", "GIF"};
constexpr const char *kFormatClasses[3] = {"JPEGQVIO", "PNGQVIO", "GIFQVIO"};

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void CopyText(char *to, std::size_t size, const std::string &text) { std::snprintf(to, size, "%s", text.c_str()); }

ULONG Label(const char *text) { return Qv_CreateObject("Text", Qv_SetLabel, text); }

ULONG AddGroup(ULONG parent, ULONG type, const char *frameTitle = nullptr) {
  if (!frameTitle) return Qv_AddObject(parent, "Group", Qv_SetGroupType, type);
  return Qv_AddObject(parent, "Group", Qv_SetGroupType, type, Qv_SetGroupFrame, 3, Qv_SetLabel, frameTitle);
}

ULONG AddChoice(ULONG parent, const char *const *labels, ULONG count, ULONG active, ULONG userWord) {
  const ULONG choice = Qv_AddObject(parent, "MutualExclude", Qv_SetUserData, userWord);
  for (ULONG i = 0; i < count; ++i) Qv_DoMethod(choice, Qv_AddTail, Label(labels[i]));
  Qv_DoMethod(choice, Qv_SetMutualExcludeActive, active, 1);
  return choice;
}

ULONG AddSlider(ULONG parent, LONG low, LONG high, LONG value, const char *format, ULONG userWord) {
  const ULONG slider = Qv_AddObject(parent, "Slider", Qv_SetUserData, userWord, Qv_SetSliderMin, low,
                                    Qv_SetSliderMax, high, Qv_SetSliderFormat, format, Qv_SetContinuousNotify, 0);
  Qv_DoMethod(slider, Qv_SetSliderValue, value);
  return slider;
}

constexpr const char *kEncodings[] = {"Standard - Image displays line by line.",
                                      "Progressive - A blurry version of the entire image is displayed, which "
                                      "gradually comes into focus."};

// PNG and GIF: line by line or interlaced.
constexpr const char *kInterlacedEncodings[] = {
    kEncodings[0], "Interlaced - A coarse version of the entire image is displayed, which gradually fills in."};

// A slider between two labels: its range and the format of its value.
struct WebSlider {
  const char *low, *high;
  LONG min, max;
  const char *shown;
};

// Every option control, in the order of the format pages: the format whose
// page it stands on, the format object's getter and setter of the value it
// shows, its framed title, and either the two labels of an encoding choice
// (the value read as no or yes) or a slider.
struct WebOption {
  ULONG word;  // Qv_WebJPEGQuality...
  ULONG format;
  ULONG get, set;
  const char *title;
  const char *const *encodings;  // a choice; null: the slider
  WebSlider slider;
};
constexpr WebOption kOptions[] = {
    {Qv_WebJPEGQuality, Qv_WebJPEG, Qv_GetJPEGQVIOQuality, Qv_SetJPEGQVIOQuality, "Quality", nullptr,
     {"Smaller File", "Better Quality", 1, 100, " %ld%%"}},
    {Qv_WebJPEGEncoding, Qv_WebJPEG, Qv_GetJPEGQVIOProgressive, Qv_SetJPEGQVIOProgressive, "Encoding", kEncodings,
     {}},
    // PNG: the compression level and interlacing, the PNG class's own options.
    {Qv_WebPNGCompression, Qv_WebPNG, Qv_GetPNGQVIOCompression, Qv_SetPNGQVIOCompression, "Compression", nullptr,
     {"Faster", "Smaller File", 0, 9, "   %ld   "}},
    {Qv_WebPNGEncoding, Qv_WebPNG, Qv_GetPNGQVIOInterlaced, Qv_SetPNGQVIOInterlaced, "Encoding",
     kInterlacedEncodings, {}},
    {Qv_WebGIFColours, Qv_WebGIF, Qv_GetGIFQVIOColours, Qv_SetGIFQVIOColours, "Number of Colours", nullptr,
     {"2", "256", 2, 256, " %ld  "}},
    {Qv_WebGIFDither, Qv_WebGIF, Qv_GetGIFQVIODither, Qv_SetGIFQVIODither, "Dithering", nullptr,
     {"None", "Full", 0, 100, " %ld%%  "}},
    {Qv_WebGIFEncoding, Qv_WebGIF, Qv_GetGIFQVIOInterlaced, Qv_SetGIFQVIOInterlaced, "Encoding",
     kInterlacedEncodings, {}},
};
static_assert(std::size(kOptions) == sizeof(Qv_WebSaveState::options) / sizeof(ULONG));

// A slider between its two labels, in a framed group.
ULONG AddLabelledSlider(ULONG parent, const char *title, const WebSlider &made, LONG value, ULONG userWord) {
  const ULONG row = AddGroup(AddGroup(parent, Qv_GroupVertical, title), Qv_GroupHorizontal);
  Qv_DoMethod(row, Qv_AddTail, Label(made.low));
  const ULONG slider = AddSlider(row, made.min, made.max, value, made.shown, userWord);
  Qv_DoMethod(row, Qv_AddTail, Label(made.high));
  return slider;
}

ULONG Word(ULONG object, ULONG id) { return ULONG(Qv_DoMethod(object, id)); }

// A page for each format, its controls showing the format object's values.
void BuildOptionPages(Qv_WebSaveState *s) {
  ULONG page = 0;
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    const WebOption &o = kOptions[i];
    if (i == 0 || o.format != kOptions[i - 1].format) page = AddGroup(s->option_pages, Qv_GroupVertical);
    const ULONG value = Word(s->formats[o.format], o.get);
    s->options[o.word] = o.encodings
                             ? AddChoice(AddGroup(page, Qv_GroupVertical, o.title), o.encodings, 2, value ? 1 : 0, o.word)
                             : AddLabelledSlider(page, o.title, o.slider, LONG(value), o.word);
  }
  Qv_DoMethod(s->option_pages, Qv_SetActivePage, 0);
}

// A framed preview: the title over a VirtualGroup holding a view of the image.
ULONG AddPreview(ULONG parent, const char *title, Qv_Image *image, ULONG *group) {
  const ULONG column = AddGroup(parent, Qv_GroupVertical, title);
  *group = Qv_AddObject(column, "VirtualGroup", Qv_SetGroupFrame, 1, Qv_SetVirtualGroupHorizStep, 8,
                        Qv_SetVirtualGroupVertStep, 8);
  const ULONG view = Qv_CreateObject("ImageView", Qv_ImageViewImage, image);
  if (!*group || !view) return view;
  Qv_DoMethod(*group, Qv_AddTail, view);
  if (Qv_ImageView *record = Qv_ImageViewFromHandle(view)) {
    record->head.virtual_group = *group;
    Qv_DoImageViewMethod(record, Qv_SetImageViewZoom, 100, 1);
  }
  return view;
}

// The two previews scroll together: a move of one is copied to the other,
// and the copy's own notification is not copied back.
void MirrorScroll(IPTR state, ULONG source, ULONG attribute, IPTR *values) {
  auto *s = reinterpret_cast<Qv_WebSaveState *>(state);
  static thread_local bool copying = false;
  if (copying) return;
  copying = true;
  const ULONG other = source == Qv_GetRootPart(s->image_group) ? s->preview_group : s->image_group;
  Qv_DoMethod(other, attribute, values[0]);
  copying = false;
}

void BuildTimes(Qv_WebSaveState *s, ULONG parent) {
  s->times_group = AddGroup(AddGroup(parent, Qv_GroupVertical, "Approximate Download Times"), Qv_GroupStacked);
  const ULONG rows = AddGroup(s->times_group, Qv_GroupHorizontal);
  const ULONG names = AddGroup(rows, Qv_GroupVertical), values = AddGroup(rows, Qv_GroupVertical);
  const char *const speeds[] = {"28kbps Modem:  ", "56kbps Modem:  ", "300kbps Broadband:  "};
  for (int i = 0; i < 3; ++i) {
    Qv_DoMethod(names, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, speeds[i], Qv_SetTextMode, Qv_TextRight));
    CopyText(s->time_labels[i], sizeof s->time_labels[i], "????");
    s->time_texts[i] = Qv_AddObject(values, "Text", Qv_SetLabel, s->time_labels[i]);
  }
  Qv_DoMethod(s->times_group, Qv_AddTail, Label("\nWorking...\n"));
  Qv_DoMethod(s->times_group, Qv_SetActivePage, 0);
}

bool AllMade(const Qv_WebSaveState *s) {
  for (ULONG option : s->options)
    if (!option) return false;
  for (ULONG text : s->time_texts)
    if (!text) return false;
  return s->image_view && s->preview_view && s->format_choice && s->size_text && s->times_group;
}

ULONG BuildTree(Qv_WebSaveState *s) {
  s->root = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  if (!s->root) return 0;
  const ULONG previews = AddGroup(s->root, Qv_GroupHorizontal);
  Qv_DoMethod(previews, Qv_SetGroupSpacing, 20);
  s->image_view = AddPreview(previews, "Image", s->image, &s->image_group);
  s->preview_view = AddPreview(previews, "Preview", s->image, &s->preview_group);

  const ULONG sizes = AddGroup(s->root, Qv_GroupHorizontal);
  const std::uint64_t raw = std::uint64_t(s->image->width) * s->image->height * 3;
  CopyText(s->uncompressed_label, sizeof s->uncompressed_label,
           "Uncompressed Size: " + Qv__FormatFileSizeKB(raw));
  Qv_DoMethod(sizes, Qv_AddTail, Label(s->uncompressed_label));
  CopyText(s->size_label, sizeof s->size_label, "Compressed Size: ");
  s->size_text = Qv_AddObject(sizes, "Text", Qv_SetLabel, s->size_label);

  const char *const formats[] = {
      "JPEG is the most widespread lossy format for photographic images on the web.",
      "PNG is a new lossless format supported by the most recent browsers.",
      "GIF is a common format that works best for non-photographic images, and supports up to 256 colours."};
  s->format_choice = AddChoice(AddGroup(s->root, Qv_GroupVertical, "File Format"), formats, 3, 0, Qv_WebFormatChoice);
  s->option_pages = AddGroup(s->root, Qv_GroupStacked);
  BuildOptionPages(s);
  BuildTimes(s, s->root);
  return AllMade(s) ? 1 : 0;
}

void ConnectNotifications(Qv_WebSaveState *s) {
  const IPTR state = reinterpret_cast<IPTR>(s);
  for (const WebOption &o : kOptions)
    Qv_AddCallBackNotify(s->options[o.word], o.encodings ? ULONG(Qv_SetMutualExcludeActive) : ULONG(Qv_SetSliderValue),
                         Qv_EveryValue, &Qv__WebSaveEventFunc, state);
  Qv_AddCallBackNotify(s->format_choice, Qv_SetMutualExcludeActive, Qv_EveryValue, &Qv__WebSaveEventFunc, state);
  for (ULONG group : {s->image_group, s->preview_group})
    for (ULONG attribute : {ULONG(Qv_SetVirtualX), ULONG(Qv_SetVirtualY)})
      Qv_AddCallBackNotify(group, attribute, Qv_EveryValue, &MirrorScroll, state);
}

// The window the tree is shown in, or 0 before it is open.
ULONG ShowingWindow(const Qv_WebSaveState *s) {
  const auto *di = reinterpret_cast<const Qv_DrawInfo *>(Qv_DoMethod(s->size_text, Qv_GetDrawInfo));
  return di ? ULONG(di->windowObject) : 0;
}

// Runs the method on the window's thread, or here when no window shows the
// tree. With wait, returns once the window's thread has run it.
void OnWindowThread(Qv_WebSaveState *s, ULONG target, ULONG id, IPTR first, IPTR second = 0, bool wait = false) {
  const ULONG window = ShowingWindow(s);
  if (!window || !Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, target, id, first, second, 0)) {
    Qv_DoMethod(target, id, first, second);
    return;
  }
  if (wait) Qv_SyncWindowObject(window, 2000);
}

// The window's thread: the worker's texts go into the shown labels.
void TakeTexts(IPTR state, ULONG, ULONG, IPTR *) {
  auto *s = reinterpret_cast<Qv_WebSaveState *>(state);
  {
    std::lock_guard<std::mutex> hold(s->results_lock);
    CopyText(s->size_label, sizeof s->size_label, s->pending_size);
    for (int i = 0; i < 3; ++i) CopyText(s->time_labels[i], sizeof s->time_labels[i], s->pending_times[i]);
  }
  Qv_DoMethod(s->size_text, Qv_SetLabel, s->size_label);
  for (ULONG text : s->time_texts) Qv_DoMethod(text, Qv_SetLabel, Qv_DoMethod(text, Qv_GetLabel));
  Qv_RelayoutAndRedrawObject(s->size_text);
  for (ULONG text : s->time_texts) Qv_RelayoutAndRedrawObject(text);
}

ULONG FormatIndex(const Qv_WebSaveState *s) {
  const ULONG active = Word(s->format_choice, Qv_GetMutualExcludeActive);
  return active <= Qv_WebGIF ? active : Qv_WebJPEG;
}

// The controls' values into the chosen format's object; that object.
ULONG ApplyOptions(Qv_WebSaveState *s, ULONG format) {
  const ULONG object = s->formats[format];
  for (const WebOption &o : kOptions)
    if (o.format == format)
      Qv_DoMethod(object, o.set,
                  Qv_DoMethod(s->options[o.word], o.encodings ? ULONG(Qv_GetMutualExcludeActive) : ULONG(Qv_GetSliderValue)));
  return object;
}

// The preview view shows the image, or the compressed version when there is one.
// The view changes on the window's thread, which has let go of the
// previous image when this returns.
void ShowPreview(Qv_WebSaveState *s, Qv_Image *shown) {
  if (!s->preview_view) return;
  OnWindowThread(s, s->preview_view, Qv_ImageViewImage, reinterpret_cast<IPTR>(shown));
  OnWindowThread(s, s->preview_view, Qv_DrawObject, 0, 0, true);
}

void PublishSize(Qv_WebSaveState *s, std::uint64_t size) {
  std::uint64_t seconds[3];
  Qv__WebDownloadSeconds(size, seconds);
  {
    std::lock_guard<std::mutex> hold(s->results_lock);
    s->compressed_size = size;
    s->pending_size = "Compressed Size: " + Qv__FormatFileSizeKB(size);
    for (int i = 0; i < 3; ++i) s->pending_times[i] = Qv__FormatSeconds(seconds[i]);
  }
  OnWindowThread(s, s->size_text, Qv_FireNotify, s->size_text, reinterpret_cast<IPTR>(s->ready_words));
}

// A save replaces the temporary file whole (a new file renamed over it),
// so a written file is a new file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity &) const = default;
};

FileIdentity IdentityOf(const char *path) {
  struct stat st {};
  if (stat(path, &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

void WorkerEntry(IPTR state) {
  auto *s = reinterpret_cast<Qv_WebSaveState *>(state);
  s->worker.store(FindTask(nullptr));
  for (;;) {
    const ULONG got = Wait(Qv_WebSaveStopSignal | Qv_WebSaveRunSignal);
    if (got & Qv_WebSaveStopSignal) break;
    if (!(got & Qv_WebSaveRunSignal)) continue;
    ObtainSemaphore(&s->lock);
    Qv__WebSaveWorker(s);
    ReleaseSemaphore(&s->lock);
  }
  s->worker.store(nullptr);
}

void SignalWorker(Qv_WebSaveState *s) {
  s->asked.fetch_add(1);
  if (Task *task = s->worker.load()) Signal(task, Qv_WebSaveRunSignal);
}

// The Ok path: the name, the overwrite question, the copy.
void SaveChosenFile(Qv_WebSaveState *s) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  const char *format = s->format_name ? s->format_name : kFormatNames[FormatIndex(s)];
  std::string drawer, file;
  Qv__WebSaveStartPaths(s->image, format, &drawer, &file);
  if (!Qv_FileRequestPaths(Qv_GetCatalogString(kTextSaveImage), &drawer, &file, nullptr,
                           Qv_FileRequestSave, nullptr))
    return;
  if (drawer.size() >= QvMAX_PATH || file.size() >= QvMAX_PATH) return;
  char name[QvMAX_PATH];
  CopyText(name, QvMAX_PATH, file);
  Qv_AutoChangeFileExtension(name, name, format);
  Qv_SetSaveFolder(base, drawer.c_str());
  Qv_SetBaseText(base, &Qv_ImageBaseData::SaveName, name);
  std::string destination = drawer;
  if (!destination.empty() && destination.back() != '/') destination += '/';
  destination += name;
  if (Qv_DoesFileExist(destination.c_str()) &&
      !Qv_MessageBoxA("Vellichrome", Qv_ReplaceQuestion(destination.c_str()).c_str(), Qv_MessageOkCancel))
    return;
  if (!Qv__WebSaveCopyTo(s, destination.c_str()))
    Qv_MessageBoxA("Vellichrome", Qv_GetCatalogString(kTextAnErrorOccurredWhileWritingTheFile),
                   Qv_MessageWarning);
}

}  // namespace

void Qv__WebSaveStartPaths(const Qv_Image *image, const char *format, std::string *drawer, std::string *file) {
  const char *path = image ? image->path : "";
  char folder[QvMAX_PATH];
  const std::string lastSaveFolder =
      Qv_ImageBase ? Qv_GetBaseText(Qv_ImageBase, &Qv_ImageBaseData::SavePath) : std::string();
  Qv__SaveStartFolder(path, lastSaveFolder.c_str(), std::getenv("HOME"), folder, sizeof folder);
  char name[QvMAX_PATH];
  CopyText(name, sizeof name, *path ? std::string(FilePart(path)) : std::string("Untitled"));
  Qv_AutoChangeFileExtension(name, name, format);
  *drawer = folder;
  *file = name;
}

std::string Qv__FormatFileSizeKB(std::uint64_t bytes) {
  const std::uint64_t kb = bytes / 1024;
  if (bytes > 1048576) return Grouped(kb) + "KB";
  return std::to_string(kb ? kb : 1) + "KB";
}

std::string Qv__FormatSeconds(std::uint64_t seconds) { return std::to_string(seconds ? seconds : 1) + "s"; }

void Qv__WebDownloadSeconds(std::uint64_t bytes, std::uint64_t seconds[3]) {
  for (int i = 0; i < 3; ++i) seconds[i] = (bytes + kBytesPerSecond[i] - 1) / kBytesPerSecond[i];
}

void Qv__WebSaveEventFunc(IPTR state, ULONG source, ULONG, IPTR *) {
  auto *s = reinterpret_cast<Qv_WebSaveState *>(state);
  if (Qv_DoMethod(source, Qv_GetUserData) == Qv_WebFormatChoice) {
    Qv_DoMethod(s->option_pages, Qv_SetActivePage, FormatIndex(s));
    Qv_RelayoutAndRedrawObject(s->option_pages);
  }
  SignalWorker(s);
}

void Qv__WebSaveWorker(Qv_WebSaveState *s) {
  OnWindowThread(s, s->times_group, Qv_SetActivePage, 1);
  const ULONG format = FormatIndex(s);
  const ULONG saver = ApplyOptions(s, format);
  const ULONG asked = s->asked.load();
  const FileIdentity before = IdentityOf(s->temp_path);
  Qv__SaveImage(s->image, s->temp_path, nullptr, saver, kSaveFlags);
  if (IdentityOf(s->temp_path) == before) {
    // Not written: a newer change stopped the save (it runs next) or the
    // save failed. The file, its preview and its format stay the last
    // run's, so Ok still names the file by what it holds.
    OnWindowThread(s, s->times_group, Qv_SetActivePage, 0);
    return;
  }
  s->format_name = kFormatNames[format];
  s->answered.store(asked);

  ShowPreview(s, s->image);
  if (s->preview) Qv_DisposeImageObject(s->preview);
  s->preview = Qv__LoadImage(s->temp_path, nullptr, 0, kLoadFlags);
  if (s->preview) ShowPreview(s, s->preview);

  struct stat st {};
  if (s->preview && stat(s->temp_path, &st) == 0) PublishSize(s, std::uint64_t(st.st_size));
  OnWindowThread(s, s->times_group, Qv_SetActivePage, 0);
  s->runs.fetch_add(1);
}

void Qv__WebSaveFinishRuns(Qv_WebSaveState *s) {
  Qv_DisposeObject(s->thread);  // a run under way stops, leaving the file as it was
  s->thread = 0;
  if (s->answered.load() == s->asked.load()) return;
  ObtainSemaphore(&s->lock);
  Qv__WebSaveWorker(s);
  ReleaseSemaphore(&s->lock);
}

ULONG Qv__WebSaveCopyTo(Qv_WebSaveState *s, CONST_STRPTR destination) {
  const bool made = !Qv_DoesFileExist(destination);
  ObtainSemaphore(&s->lock);  // not while a run rewrites the file
  const ULONG copied = Qv_CopyFile(s->temp_path, destination);
  ReleaseSemaphore(&s->lock);
  // A copy made anew takes its source's mode, and the temporary file is
  // readable by this user alone: the page's picture is for others to read,
  // so it gets the mode of any file the user makes (a file replaced keeps
  // its own).
  if (copied && made) chmod(destination, Qv_NewFileMode());
  return copied ? 1 : 0;
}

ULONG Qv__BuildWebSaveReq(Qv_WebSaveState *s, Qv_Image *image) {
  if (!image || !image->width || !image->height) return 0;
  s->image = image;
  InitSemaphore(&s->lock);
  s->lock_made = true;
  if (!Qv_GetTempFileName(s->temp_path)) {
    s->temp_path[0] = 0;
    Qv__DisposeWebSaveReq(s);
    return 0;
  }
  s->pin = Qv_ImageFromHandle(Qv_GetImageHandle(image));
  for (int i = 0; i < 3; ++i) s->formats[i] = Qv_CreateObject(kFormatClasses[i]);
  if (!s->pin || !s->formats[Qv_WebJPEG] || !s->formats[Qv_WebPNG] || !s->formats[Qv_WebGIF] ||
      !BuildTree(s)) {
    Qv__DisposeWebSaveReq(s);
    return 0;
  }
  s->ready_words[0] = Qv_WebSaveTextsReady;
  Qv_AddCallBackNotify(s->size_text, Qv_WebSaveTextsReady, Qv_EveryValue, &TakeTexts, reinterpret_cast<IPTR>(s));
  return 1;
}

ULONG Qv__StartWebSaveWorker(Qv_WebSaveState *s) {
  s->thread = Qv_CreateObject("Thread", Qv_SetThreadEntry, reinterpret_cast<IPTR>(&WorkerEntry),
                              Qv_SetThreadStackSize, kWorkerStack, Qv_SetThreadName, kWorkerName,
                              Qv_SetThreadPriority, -1, Qv_SetUserData, reinterpret_cast<IPTR>(s));
  if (!s->thread || Qv_DoMethod(s->thread, Qv_OpenObject) != 0) return 0;
  while (!s->worker.load()) {
    Delay(1);  // the task records itself at once
  }
  ConnectNotifications(s);
  SignalWorker(s);
  return 1;
}

void Qv__DisposeWebSaveReq(Qv_WebSaveState *s) {
  Qv_DisposeObject(s->thread);  // stops the worker first
  s->thread = 0;
  if (s->preview) {
    ShowPreview(s, s->image);
    Qv_DisposeImageObject(s->preview);
    s->preview = nullptr;
  }
  if (s->temp_path[0]) Qv_DeleteFile(s->temp_path);
  s->temp_path[0] = 0;
  Qv_DisposeObject(s->root);
  s->root = 0;
  for (ULONG &format : s->formats) {
    Qv_DisposeObject(format);
    format = 0;
  }
  s->pin.Reset();
  if (s->lock_made) CleanupSemaphore(&s->lock);
  s->lock_made = false;
}

ULONG Qv__SaveImageForTheWeb(Qv_Image *image) {
  Qv_WebSaveState state{};
  if (!Qv__BuildWebSaveReq(&state, image)) return 0;
  if (!Qv__StartWebSaveWorker(&state)) {
    Qv__DisposeWebSaveReq(&state);
    return 0;
  }
  const char *title = Qv_GetCatalogString(kTextSaveForWeb);
  const ULONG ok = Qv_ShowRequester(title, state.root, 0, Qv_ImageBase ? Qv_ImageBase->Screen : 0, 0,
                                    Qv_SetWindowID, 0x57454253 /* "WEBS" */, Qv_SetWindowDefaultW, kDefaultWidth,
                                    Qv_SetWindowDefaultH, kDefaultHeight, QvTAG_Done);
  if (ok) {
    Qv__WebSaveFinishRuns(&state);
    SaveChosenFile(&state);
  }
  Qv__DisposeWebSaveReq(&state);
  return ok ? 1 : 0;
}
