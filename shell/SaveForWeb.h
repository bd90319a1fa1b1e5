// The save-for-the-web requester: the active image beside a preview of it
// compressed as JPEG, PNG or GIF with the options chosen, the compressed
// size and the download times over three connection speeds. On Ok the
// previewed file itself is copied where the user chooses, so what is saved
// is byte for byte what was shown.
//
// A worker thread of the requester's own compresses into a temporary file
// (made with mkstemp, removed when the window closes) and loads it back
// after every change of the options; the requester stays usable meanwhile.
// A change that arrives while it runs stops that run (the file stays as
// it was) and the changes are merged into one further run. The
// worker never touches a control of the window: it posts the new texts to
// the window's thread (a notification of the size text, fired there).
//
// The options set on the three format objects are the I/O library's
// class-wide options, so they stay in force for later saves.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "host/exec/semaphores.h"
#include "host/exec/types.h"
#include "Vls/lib/record/image.h"

struct Qv_Image;
struct Task;

// The options' user words (and the format choice's).
enum : ULONG {
  Qv_WebJPEGQuality = 0,
  Qv_WebJPEGEncoding = 1,
  Qv_WebPNGCompression = 2,
  Qv_WebPNGEncoding = 3,
  Qv_WebGIFColours = 4,
  Qv_WebGIFEncoding = 5,
  Qv_WebGIFDither = 6,
  Qv_WebFormatChoice = 7,
};

// The formats, in the order of the choice.
enum : ULONG { Qv_WebJPEG = 0, Qv_WebPNG = 1, Qv_WebGIF = 2 };

// The notification the worker has the size text fire on the window's
// thread when it has new texts.
constexpr ULONG Qv_WebSaveTextsReady = 0x3E8F164;

// The worker's signals: bit 12 ends it (the Thread object's stop), bit 15
// starts one run.
constexpr ULONG Qv_WebSaveStopSignal = 0x1000;
constexpr ULONG Qv_WebSaveRunSignal = 0x8000;

struct Qv_WebSaveState {
  char temp_path[260];
  Qv_Image *image;        // locked shared while the state lives
  Qv_Image *preview;      // the last compressed version loaded back, or 0
  ULONG root;             // the requester's tree
  ULONG image_view, preview_view;  // ImageView handles
  ULONG image_group, preview_group;  // their VirtualGroups
  ULONG format_choice, option_pages, times_group, size_text;
  ULONG time_texts[3];
  ULONG options[7];       // the option controls, by user word
  ULONG formats[3];       // the JPEGQVIO, PNGQVIO and GIFQVIO objects
  char uncompressed_label[96];
  // Shown by the controls (kept by pointer); written on the window's thread.
  char size_label[96];
  char time_labels[3][64];
  // The worker's results, under results_lock until the window thread takes them.
  std::mutex results_lock;
  std::string pending_size, pending_times[3];
  const char *format_name;  // "JPEG", "PNG" or "GIF": the file's, from the last run that wrote it
  std::uint64_t compressed_size;
  ULONG thread;           // the Thread object
  std::atomic<Task *> worker;
  std::atomic<ULONG> runs;  // runs that wrote the file
  std::atomic<ULONG> asked;     // runs asked for: one a change
  std::atomic<ULONG> answered;  // the count of asked runs when the file last written was begun
  SignalSemaphore lock;   // taken by the worker around each run
  bool lock_made;
  // Keeps the image while the dialog shows it. A pin, not the image's lock:
  // the dialog waits for the user and its worker, and no thread waits for
  // another holding an image lock.
  Qv_ImageRef pin;
  IPTR ready_words[8];    // the notification's words (the post carries their address)
};

// Where the save requester starts for the image: the image's own folder
// (else the last save folder, else the home folder) and the image's file
// name ("Untitled" for an image without a file) with the default extension
// of `format` ("JPEG", "PNG" or "GIF").
void Qv__WebSaveStartPaths(const Qv_Image *image, const char *format, std::string *drawer, std::string *file);

// "%ldKB" of the bytes / 1024 (at least 1) up to 1 MiB, beyond it
// "%ld,%03ldKB" with the thousands of that same count (1,572,864 bytes
// read "1,536KB", 3,000,000 read "2,929KB").
std::string Qv__FormatFileSizeKB(std::uint64_t bytes);
// "%lds", at least 1.
std::string Qv__FormatSeconds(std::uint64_t seconds);
// The download seconds of a file of that size at 28, 56 and 300 kbit/s
// (rounded up).
void Qv__WebDownloadSeconds(std::uint64_t bytes, std::uint64_t seconds[3]);

// Shows the requester for the image: 1 when it was closed with Ok (the
// file may still not have been written: the user cancelled the name or
// the overwrite), else 0, also when it could not be built.
ULONG Qv__SaveImageForTheWeb(Qv_Image *image);

// The requester's pieces (apart for the tests). Build locks the image,
// makes the temporary file, the format objects and the tree; 1, or 0 with
// nothing left. StartWorker runs the first preview.
ULONG Qv__BuildWebSaveReq(Qv_WebSaveState *state, Qv_Image *image);
ULONG Qv__StartWebSaveWorker(Qv_WebSaveState *state);
// Stops the worker, removes the temporary file and disposes everything.
void Qv__DisposeWebSaveReq(Qv_WebSaveState *state);
// An option control changed (the window's thread): the format choice
// switches the options page at once; every change asks the worker for a run.
void Qv__WebSaveEventFunc(IPTR state, ULONG source, ULONG attribute, IPTR *values);
// One run of the worker, on the calling thread.
void Qv__WebSaveWorker(Qv_WebSaveState *state);
// Ok: stops the worker and makes here a run asked for that no written file
// answers yet, so that an Ok right after a change saves (and names) the
// file of the options chosen last, not the one before them.
void Qv__WebSaveFinishRuns(Qv_WebSaveState *state);
// Copies the previewed file to the destination. 1 on success.
ULONG Qv__WebSaveCopyTo(Qv_WebSaveState *state, CONST_STRPTR destination);
