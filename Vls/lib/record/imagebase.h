// Qv_ImageBase: the application-wide record of the image side - the image
// lists and the lock that guards them, the active and the root image, the
// shell's objects, the I/O library's global record, the global paint colour
// and media, and the option words the preferences edit. There is one,
// reached through the exported pointer Qv_ImageBase (the I/O library and the
// camera plug-in use it too). The record's type is Qv_ImageBaseData, so that
// the pointer can keep the name everybody uses.
//
// The record's fields stand in groups, each saying which threads write and
// read it and under which lock: the record's own words, the image lists,
// the image side's objects, the shell's window handles, the settings and
// the display.
//
// Lock order: ListLock guards Images, LiveImages, ActiveImage, the global
// colours, DefaultModeName (the panel thread chooses the current mode
// while image threads give it to new layers) and the global medium and its
// name (an image thread or the preferences choose it while the media
// panel's thread and new images read it). It is held only for list
// edits, membership tests and those short reads and writes, never while an
// image lock is awaited and never while calling into an image;
// notifications are fired after it is released. It comes after every image
// lock a thread holds. The settings' texts have a lock of their own, a
// leaf (Qv_SetBaseText).
#pragma once

#include <string>

#include "host/exec/types.h"
#include "host/dos/dos.h"           // QvMAX_PATH
#include "host/exec/exec.h"         // List, SignalSemaphore
#include "Vls/lib/record/actionids.h" // Qv_Gradient, Qv_FrameCache

struct Qv_Image;
struct QVIO_GlobalData;

struct Qv_ImageBaseData {
  // ---- The record: filled by Qv__InitImageBaseRecord and cleared by the
  // last Qv__CleanupImageBaseRecord, before any other thread starts and
  // after the last has ended; read-only in between.
  ULONG OpenCount;             // nesting of Qv_InitImageBase
  ULONG Version, Release;      // 6, 178

  // ---- The image lists: under ListLock (LOCKS.md, image side 3). Taken
  // after every image lock a thread holds, only for list edits, membership
  // tests and the short reads and writes of these fields.
  struct List Images;          // top-level images, in order of addition
  struct List LiveImages;      // every record from construction to disposal
  struct SignalSemaphore ListLock;
  Qv_Image *ActiveImage;       // under ListLock (Qv__SetActiveImage, Qv__GetActiveImage)
  char DefaultModeName[128];   // "Paint"; under ListLock (Qv_SetDefaultModeName)
  // The global colour: under ListLock (Image's colour setters, the
  // preferences object's setter through Qv_SetGlobalColourWord, readers
  // through Qv_ReadGlobalColour).
  ULONG GlobalColour[3];       // 100, 177, 255
  float GlobalFColour[3];

  // ---- The image side's objects: made by the image side's start-up
  // (shell/imagebase.cpp) before the first image thread runs and disposed
  // at shutdown after the last has ended; read-only in between. The objects
  // guard themselves: the frame cache by its own lock (Vls/Actions/
  // framecache.cpp), the redraw buffer by the redraw semaphore
  // RedrawLock (LOCKS.md, image side 4), the media list by its object lock.
  Qv_Image *RootImage;         // 8 x 8, depth 24; its thread is the application's worker
  QVIO_GlobalData *QVIOGlobal;
  APTR QvGlobal;               // Qv_GlobalData
  APTR QvLibBase, QVIOLibBase;
  const char *const *LocaleStrings;
  APTR RedrawLock;             // the redraw semaphore
  APTR RedrawBuffer;           // under RedrawLock
  Qv_FrameCache *FrameCache;   // its own lock
  ULONG MediaList;             // the media objects (a list object)
  // The global medium and its name: under ListLock (Qv_SetGlobalMedia,
  // Qv_GetGlobalMedia, Qv_CopyDefaultMediaName). Set on the thread that
  // chooses the medium (Qv_SetGlobalImageMediaName: an image thread, or
  // the preferences when they are read) and read by the media panel's
  // thread and by new images.
  ULONG GlobalMedia;           // under ListLock
  char DefaultMediaName[128];  // "AirBrush"; under ListLock
  Qv_Gradient GlobalGradient;  // the fill gradient: no lock; set and read by the gradient panel's and the tools' threads
  ULONG PaintTarget;           // 1 layer, 2 selection; handed to new actions. No lock: one word

  // ---- The shell's window handles: the shell's objects the image side
  // calls. The application, the screen, the windows and the preferences
  // object are set by the start-up on the main thread before the image
  // threads and the windows' threads run, and cleared at shutdown after
  // they have ended. A panel's handle is set by the panel when it is made
  // and cleared when it goes, on its window's thread, and read on others
  // without a lock (one word; a reader may still see a panel that is
  // going, and calls it through its handle, which the object system
  // checks). CurrentTool is set by tool selection on the main window's
  // thread and read by the views' threads: an atomic word (currenttool.h).
  ULONG App;
  ULONG Screen;
  ULONG MainWindow;
  ULONG PanelWindow;
  ULONG Prefs;
  ULONG TipOfTheDay;           // the tip-of-the-day window (shell), 0 none
  ULONG PageSetup;
  ULONG DrawTool;              // the first freehand tool made (requesters and the clone tool return to it)
  ULONG CurrentTool;
  ULONG ModeOptionsGroup, ToolOptionsGroup, ToolOptionsPanel, ModeOptionsPanel, InspectionPanel,
      ImageControlPanel;
  ULONG PreviewPanel;          // the preview panel's ImageIcon (PreviewPlugin), 0 none
  ULONG TransGradientPanel;    // the fill-gradient options panel the filled tools show, 0 none
  ULONG LoadSavePanel;         // the load/save panel, 0 when none is open
  ULONG MainMenuObject;        // what the main-menu strip takes in (MainMenuPlugin), 0 none

  // ---- Settings: the option words and texts the preferences edit, the
  // menus toggle and the load and save panels choose. The words have no
  // lock: each is written whole on the thread that applies it (the
  // preferences' apply thread, the main window's thread, a panel's thread)
  // and read by the image and view threads, which take the value they find
  // at the start of their work. AutoRedo is turned by the toolbar and the
  // menu as an atomic word (std::atomic_ref); the image threads test it as
  // one word. The texts marked "text lock" are written by image threads,
  // windows and the preferences while others read them: they are read and
  // written only through Qv_SetBaseText / Qv_GetBaseText and the folder
  // setters below, never in place. The others are set at start-up and only
  // read.
  ULONG AutoRedo;
  char LoadPath[QvMAX_PATH];   // text lock
  char LoadName[QvMAX_PATH];   // text lock
  char SavePath[QvMAX_PATH];   // text lock
  char SaveName[QvMAX_PATH];   // text lock
  ULONG RedrawMode;
  ULONG ThumbWidth, ThumbHeight;  // 64, 48
  ULONG ScaleFlags;            // 5
  char NativeFormatName[128];  // "Vellichrome"
  char PrintName[128];
  ULONG UndoBudget;            // counted in image-sized buffers (1)
  ULONG BandRows;              // 256
  ULONG ThumbRedraw, AskOnClose, CreateBackups, RequesterType, LoadSetsSave;
  ULONG RoundZoom;             // 1
  ULONG MediaAdjustId;         // 0x110014
  ULONG NoUndo;
  ULONG GridWidth, GridHeight; // 16, 16
  LONG GridOffsetX, GridOffsetY;
  ULONG ShowGrid;
  ULONG CloseViewFirst;
  ULONG FloatLevel;            // 32
  ULONG FrameActionFlags;
  ULONG ThumbDisplayMode, ThumbSortMode;
  ULONG FileCellWidth, FileCellHeight;    // 160, 120
  ULONG FileThumbWidth, FileThumbHeight;  // 160, 120
  char SwapFolder[QvMAX_PATH];
  char SwapFolder2[QvMAX_PATH];
  ULONG ShowSelectionOutline;  // 1
  char DefaultSaveFormat[128]; // text lock; "Save with defaults": the saver's label ("" asks)
  ULONG DefaultSaver;          // and its I/O object with options (0 none)
  char CustomLUTPath[QvMAX_PATH];      // text lock; the custom display look-up table (preference)
  char DefaultFTPProfile[QvMAX_PATH];  // text lock; preference
  char CaptionPath[QvMAX_PATH];        // text lock; preference
  ULONG ColourManagement;      // preference: colour matching of the colour-managed windows
  // The load/save panel's choices, which its open and save buttons use: the
  // formats' names and their I/O objects with options (0 none).
  char CurrentLoaderName[128]; // text lock
  char CurrentSaverName[128];  // text lock
  ULONG CurrentLoader, CurrentSaver;

  // ---- The display: gammas and the look-up table the views draw through
  // (Vls/lib/display). No lock: set by the preferences and the gamma
  // calibration, which mark the table dirty; a view's thread rebuilds the
  // table when it finds it dirty.
  float DisplayGamma[3];       // 2.2 each
  float ChannelGamma[3];       // 1.7 each
  float Gamma16;               // gamma of 16-bit input (2.2)
  ULONG Convert8To32;
  ULONG CustomLUT;
  ULONG DisplayLUTDirty;       // 1
  ULONG CalibrationLevel[3];   // the display calibration's red, green, blue levels (127 each)
};

// The exported pointer; null until Qv__InitImageBaseRecord points it at the
// static record.
extern Qv_ImageBaseData *Qv_ImageBase;

// The global colour as one 0x00BBGGRR word; the caller holds ListLock.
inline ULONG Qv_GlobalColourWord(const Qv_ImageBaseData *base) {
  return (base->GlobalColour[0] & 0xFF) | (base->GlobalColour[1] & 0xFF) << 8 | (base->GlobalColour[2] & 0xFF) << 16;
}
// The same word read under ListLock (0 without an image base), and the
// colour set from one under it.
ULONG Qv_ReadGlobalColour(Qv_ImageBaseData *base);
void Qv_SetGlobalColourWord(Qv_ImageBaseData *base, ULONG rgb);
// The global medium, the one new images take, and its name: set together
// and read under ListLock, so a medium chosen on an image thread never
// shows half a name to another thread. The preferences set the name alone
// while they are read, before the medium is made. Without an image base
// the medium is 0 and the name "".
void Qv_SetGlobalMedia(Qv_ImageBaseData *base, ULONG medium, const char *name);
void Qv_SetDefaultMediaName(Qv_ImageBaseData *base, const char *name);
ULONG Qv_GetGlobalMedia(Qv_ImageBaseData *base);
void Qv_CopyDefaultMediaName(Qv_ImageBaseData *base, char *out, size_t size);
// The name copied for the calling thread, for a getter that answers a
// string: valid until the thread asks again.
const char *Qv_DefaultMediaNameOfThread(Qv_ImageBaseData *base);
// The current mode name, the one new layers take: set and copied out under
// ListLock, so a panel may change it while an image thread reads it. The
// copy is "" without an image base.
void Qv_SetDefaultModeName(Qv_ImageBaseData *base, const char *name);
void Qv_CopyDefaultModeName(Qv_ImageBaseData *base, char *out, size_t size);
// The texts of the settings group marked "text lock": each is copied in or
// out whole under the texts' lock, a leaf held for nothing but the copy (so
// any thread may call these, whatever it holds), and a reader never sees
// half of a text another thread is writing. A text longer than its field is
// cut to fit. Without an image base a setter does nothing and a getter
// answers "".
using Qv_BasePathField = char (Qv_ImageBaseData::*)[QvMAX_PATH];
using Qv_BaseNameField = char (Qv_ImageBaseData::*)[128];
void Qv_SetBaseText(Qv_ImageBaseData *base, Qv_BasePathField field, const char *text);
void Qv_SetBaseText(Qv_ImageBaseData *base, Qv_BaseNameField field, const char *text);
std::string Qv_GetBaseText(const Qv_ImageBaseData *base, Qv_BasePathField field);
std::string Qv_GetBaseText(const Qv_ImageBaseData *base, Qv_BaseNameField field);
// The text copied for the calling thread, for a getter that answers a
// string: valid until the thread asks for the same text again.
const char *Qv_BaseTextOfThread(const Qv_ImageBaseData *base, Qv_BasePathField field);
// A folder chosen to load from (to save to) becomes the load (save)
// folder; with LoadSetsSave on, the other folder follows it in the same
// step.
void Qv_SetLoadFolder(Qv_ImageBaseData *base, const char *folder);
void Qv_SetSaveFolder(Qv_ImageBaseData *base, const char *folder);
// The image side's library base word that class libraries copy (also kept in
// the object system's global record beside the image base); 0 until the
// image base is up.
extern IPTR Qv_ImageBaseLib;

// Points Qv_ImageBase at the static record (when null) and fills the
// start-up values above, lists empty and ListLock ready. Nested: counts
// OpenCount. Returns the record.
Qv_ImageBaseData *Qv__InitImageBaseRecord();
// Counts OpenCount down; the last call tears the lists' lock down and clears
// the record. Images must have been disposed before.
void Qv__CleanupImageBaseRecord();
