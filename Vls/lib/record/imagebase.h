// Qv_ImageBase: the application-wide record of the image side - the image
// lists and the lock that guards them, the active and the root image, the
// shell's objects, the I/O library's global record, the global paint colour
// and media, and the option words the preferences edit. There is one,
// reached through the exported pointer Qv_ImageBase (the I/O library and the
// camera plug-in use it too). The record's type is Qv_ImageBaseData, so that
// the pointer can keep the name everybody uses.
//
// Lock order: ListLock guards Images, LiveImages, ActiveImage, the global
// colours and DefaultModeName (the panel thread chooses the current mode
// while image threads give it to new layers). It is held only for list edits, membership tests and those short
// reads and writes, never while an image lock is
// awaited and never while calling into an image; notifications are fired
// after it is released. It comes after every image lock a thread holds.
#pragma once

#include "host/exec/types.h"
#include "host/dos/dos.h"           // QvMAX_PATH
#include "host/exec/exec.h"         // List, SignalSemaphore
#include "Vls/lib/record/actionids.h" // Qv_Gradient, Qv_FrameCache

struct Qv_Image;
struct QVIO_GlobalData;

struct Qv_ImageBaseData {
  ULONG OpenCount;             // nesting of Qv_InitImageBase
  struct List Images;          // top-level images, in order of addition
  struct List LiveImages;      // every record from construction to disposal
  struct SignalSemaphore ListLock;
  Qv_Image *ActiveImage;
  char LoadPath[QvMAX_PATH];
  char LoadName[QvMAX_PATH];
  char SavePath[QvMAX_PATH];
  char SaveName[QvMAX_PATH];
  ULONG RedrawMode;
  ULONG App;
  char DefaultModeName[128];   // "Paint"; under ListLock (Qv_SetDefaultModeName)
  char DefaultMediaName[128];  // "AirBrush"
  ULONG GlobalColour[3];       // 100, 177, 255
  float GlobalFColour[3];
  Qv_Image *RootImage;         // 8 x 8, depth 24; its thread is the application's worker
  ULONG ThumbWidth, ThumbHeight;  // 64, 48
  ULONG MainWindow;
  ULONG PanelWindow;
  ULONG AutoRedo;
  ULONG GlobalMedia;
  ULONG ModeOptionsGroup, CurrentTool, ToolOptionsGroup, ToolOptionsPanel, ModeOptionsPanel,
      InspectionPanel, ImageControlPanel;
  ULONG ScaleFlags;            // 5
  ULONG Screen;
  ULONG Prefs;
  ULONG TipOfTheDay;           // the tip-of-the-day window (shell), 0 none
  char NativeFormatName[128];  // "Vellichrome"
  char PrintName[128];
  QVIO_GlobalData *QVIOGlobal;
  APTR QvGlobal;               // Qv_GlobalData
  APTR QvLibBase, QVIOLibBase;
  ULONG UndoBudget;            // counted in image-sized buffers (1)
  ULONG BandRows;              // 256
  const char *const *LocaleStrings;
  ULONG PreviewPanel;          // the preview panel's ImageIcon (PreviewPlugin), 0 none
  ULONG ThumbRedraw, AskOnClose, CreateBackups, RequesterType, LoadSetsSave;
  ULONG RoundZoom;             // 1
  ULONG MediaAdjustId;         // 0x110014
  ULONG NoUndo;
  Qv_Gradient GlobalGradient;
  ULONG MediaList;
  ULONG PageSetup;
  APTR RedrawLock;
  APTR RedrawBuffer;
  ULONG Version, Release;      // 6, 178
  ULONG GridWidth, GridHeight; // 16, 16
  LONG GridOffsetX, GridOffsetY;
  ULONG ShowGrid;
  ULONG CloseViewFirst;
  ULONG FloatLevel;            // 32
  ULONG FrameActionFlags;
  Qv_FrameCache *FrameCache;
  ULONG ThumbDisplayMode, ThumbSortMode;
  ULONG FileCellWidth, FileCellHeight;    // 160, 120
  ULONG FileThumbWidth, FileThumbHeight;  // 160, 120
  char SwapFolder[QvMAX_PATH];
  float DisplayGamma[3];       // 2.2 each
  ULONG Convert8To32;
  ULONG CustomLUT;
  ULONG DisplayLUTDirty;       // 1
  float ChannelGamma[3];       // 1.7 each
  char SwapFolder2[QvMAX_PATH];
  ULONG ShowSelectionOutline;  // 1
  ULONG PaintTarget;           // 1 layer, 2 selection; handed to new actions
  float Gamma16;               // gamma of 16-bit input (2.2)
  char DefaultSaveFormat[128]; // "Save with defaults": the saver's label ("" asks)
  ULONG DefaultSaver;          // and its I/O object with options (0 none)
  ULONG CalibrationLevel[3];   // the display calibration's red, green, blue levels (127 each)
  char CustomLUTPath[QvMAX_PATH];      // the custom display look-up table (preference)
  char DefaultFTPProfile[QvMAX_PATH];  // preference
  char CaptionPath[QvMAX_PATH];        // preference
  ULONG ColourManagement;      // preference: colour matching of the colour-managed windows
  ULONG DrawTool;              // the first freehand tool made (requesters and the clone tool return to it)
  ULONG TransGradientPanel;    // the fill-gradient options panel the filled tools show, 0 none
  // The load/save panel's choices, which its open and save buttons use: the
  // formats' names and their I/O objects with options (0 none).
  char CurrentLoaderName[128];
  char CurrentSaverName[128];
  ULONG CurrentLoader, CurrentSaver;
  ULONG LoadSavePanel;         // the load/save panel, 0 when none is open
  ULONG MainMenuObject;        // what the main-menu strip takes in (MainMenuPlugin), 0 none
};

// The exported pointer; null until Qv__InitImageBaseRecord points it at the
// static record.
extern Qv_ImageBaseData *Qv_ImageBase;

// The global colour as one 0x00BBGGRR word.
inline ULONG Qv_GlobalColourWord(const Qv_ImageBaseData *base) {
  return (base->GlobalColour[0] & 0xFF) | (base->GlobalColour[1] & 0xFF) << 8 | (base->GlobalColour[2] & 0xFF) << 16;
}
// The current mode name, the one new layers take: set and copied out under
// ListLock, so a panel may change it while an image thread reads it. The
// copy is "" without an image base.
void Qv_SetDefaultModeName(Qv_ImageBaseData *base, const char *name);
void Qv_CopyDefaultModeName(Qv_ImageBaseData *base, char *out, size_t size);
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
