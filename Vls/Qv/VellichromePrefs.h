// VellichromePrefs (class id 0x3E80004, superclass Window; its superclass
// part is the window itself): the preferences window, and the preferences.
// Its stored attributes are the preference keys; the preferences file
// ($XDG_CONFIG_HOME/Ostrel/Vellichrome/Data/Prefs/VellichromePrefs.QvStr) is
// the object's stored-object text, written beside the old file and renamed
// over it, and read back by calling each stored setter in file order.
//
// The settings live in the program's globals (fields of the image base and
// of the object system's global record) and in the window's controls. A
// setter sets its control (where there is one) and its global; a getter
// reads the control or the global as the table says. Keys without a
// control (smart refresh, the two window spacings, the screen mode id) keep
// the values they were read with.
//
// | key (setter / getter ids)                       | fmt | control          | read back from   |
// |-------------------------------------------------|-----|------------------|------------------|
// | SmartRefreshPrefs 0x3E8000E / 0x3E80018         | %ld | -                | value read       |
// | IconRedrawPrefs 0x3E8005E / 0x3E80068           | %ld | check box        | control          |
// | MagnifyRedrawPrefs 0x3E80086 / 0x3E80090        | %ld | check box        | control          |
// | AreYouSurePrefs 0x3E80072 / 0x3E8007C           | %ld | check box        | control          |
// | CreateBackupsPrefs 0x3E800D6 / 0x3E800E0        | %ld | check box        | control          |
// | ToolTipsPrefs 0x3E8009A / 0x3E800A4             | %ld | check box        | control          |
// | FileRequesterTypePrefs 0x3E800EA / 0x3E800F4    | %ld | check box        | control          |
// | FileRequesterThumbnailSortModePrefs 0x3E8020C   | %ld | -                | image base       |
// | FileRequesterThumbnailDisplayModePrefs 0x3E80220| %ld | -                | image base       |
// | GlobalColourRGB 0x3E80340 / 0x3E8034A           | %lx | -                | root image       |
// | GlobalImageMediaName 0x3E80354 / 0x3E8035E      | %s  | -                | image base       |
// | MaxUndoRedoSize 0x3E80022 / 0x3E8002C           | %ld | number field     | control          |
// | RedrawMode 0x3E80036 / 0x3E80040                | %ld | -                | instance         |
// | ScreenModeID 0x3E80368 / 0x3E80372              | %lx | -                | value read       |
// | TabModePrefs 0x3E800FE / 0x3E80108              | %ld | check box        | control          |
// | RoundZoomTo25PercentMode 0x3E80194 / 0x3E8019E  | %ld | check box        | control          |
// | UseSameLoadSavePathPrefs 0x3E80112 / 0x3E8011C  | %ld | check box        | control          |
// | SavePath 0x3E800C2 / 0x3E800CC                  | %s  | -                | image base       |
// | LoadPath 0x3E800AE / 0x3E800B8                  | %s  | -                | image base       |
// | WindowXSpacingPrefs 0x3E80126 / 0x3E80130       | %ld | -                | value read       |
// | WindowYSpacingPrefs 0x3E8013A / 0x3E80144       | %ld | -                | value read       |
// | Default8BitGamma 0x3E80248 / 0x3E80252          | %f  | float field      | image base       |
// | Default16BitGamma 0x3E80266 / 0x3E80270         | %f  | float field      | image base       |
// | DefaultDisplayGamma 0x3E8027A / 0x3E80284       | %f  | float field      | image base       |
// | Convert8BitTo32BitMode 0x3E802A2 / 0x3E802AC    | %ld | check box        | control          |
// | CustomDisplayGammaFileMode 0x3E80299 / 0x3E8029A| %ld | choice           | image base       |
// | CustomDisplayGammaFile 0x3E8028E / 0x3E80298    | %s  | text field       | image base       |
// | DefaultFTPProfile 0x3E802B6 / 0x3E802C0         | %s  | -                | image base       |
// | CaptionPath 0x3E8031A / 0x3E80324               | %s  | -                | image base       |
// | FrameCacheSize 0x3E8032E / 0x3E80338            | %ld | number field     | frame cache      |
// | ICMPrefs 0x3E801A8 / 0x3E801B2                  | %ld | -                | image base       |
// | ICMMonitorProfile 0x3E80380 / 0x3E8038A         | %s  | -                | colour set-up    |
// | ICMPrinterProfile 0x3E80394 / 0x3E8039E         | %s  | -                | colour set-up    |
// | ICMTargetProfile 0x3E803A8 / 0x3E803B2          | %s  | -                | colour set-up    |
// (every key is "Qv_Set" + the name shown; the three keys whose names other
// classes use for their own methods carry ids of this class.) Gammas are
// held to 0.1 .. 10, paths to 259 characters but for the three profile
// paths, which are kept whole. ICMPrefs keeps bits 1 (colour management
// off) and 2 (proofing); it and the profiles go to Vls/Qv/colourmanagement.h.
//
// | id        | name                   | effect                                              |
// |-----------|------------------------|-----------------------------------------------------|
// | 0x3E8004A | Qv_ApplyPrefs          | the apply step on the caller's thread               |
// | 0x3E80176 | Qv_SavePrefs           | writes the preferences file; 1 when written         |
// | 0x3E8018A | Qv_RefreshPrefsGadgets | refills every control from the globals              |
// Also Qv_AddTail (a stored member goes to the hidden inner container) and
// Qv_StoreChildObjects (its members); the rest goes to the window.
//
// The window: pages "General" (check boxes), "Memory" (undo budget, frame
// cache) and "HDR" (gammas, 8-to-32 conversion, display look-up table), and
// the buttons Save, Use and Cancel. Use applies the controls on a thread of
// the object's own ("Vellichrome Prefs temp thread"), Save applies them
// there and then writes the file, so that it holds what the window showed
// (the gammas and the frame cache are read back from the globals); Cancel and the close box close the window and refill every
// control from the globals, dropping changes not applied.
//
// The apply step copies the controls into the globals and, when the screen
// object has a host screen (opened first when it has none), resets the
// view redraw for it.
//
// Threads: the window and its buttons run on the window's thread; the
// apply step on the temporary thread or the caller's (start-up). The
// globals are plain words written without a lock.
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"

constexpr ULONG Qv_VellichromePrefsClassID = 0x3E80004;
constexpr ULONG Qv_VellichromePrefsMethodWord = 0x3E80000;

// The rows in key order (the file's order). F rows are keys whose names
// other classes' methods carry (the file writes "Qv_SetScreenModeID"): a row
// F(SetScreenModeID, ...) declares this class's id Qv_PrefsSetScreenModeID,
// so that no name stands for two ids.
#define QV_PREFS_METHODS(M, A, F)                                                                               \
  A(Qv_SetSmartRefreshPrefs, 0x3E8000E, Qv_MethodSetter, Qv_GetSmartRefreshPrefs, Qv_FormatLong, QV_ANY)          \
  A(Qv_GetSmartRefreshPrefs, 0x3E80018, Qv_MethodStoredGetter, Qv_SetSmartRefreshPrefs, Qv_FormatLong, QV_ANY)    \
  A(Qv_SetIconRedrawPrefs, 0x3E8005E, Qv_MethodSetter, Qv_GetIconRedrawPrefs, Qv_FormatLong, QV_ANY)              \
  A(Qv_GetIconRedrawPrefs, 0x3E80068, Qv_MethodStoredGetter, Qv_SetIconRedrawPrefs, Qv_FormatLong, QV_ANY)        \
  A(Qv_SetMagnifyRedrawPrefs, 0x3E80086, Qv_MethodSetter, Qv_GetMagnifyRedrawPrefs, Qv_FormatLong, QV_ANY)        \
  A(Qv_GetMagnifyRedrawPrefs, 0x3E80090, Qv_MethodStoredGetter, Qv_SetMagnifyRedrawPrefs, Qv_FormatLong, QV_ANY)  \
  A(Qv_SetAreYouSurePrefs, 0x3E80072, Qv_MethodSetter, Qv_GetAreYouSurePrefs, Qv_FormatLong, QV_ANY)              \
  A(Qv_GetAreYouSurePrefs, 0x3E8007C, Qv_MethodStoredGetter, Qv_SetAreYouSurePrefs, Qv_FormatLong, QV_ANY)        \
  A(Qv_SetCreateBackupsPrefs, 0x3E800D6, Qv_MethodSetter, Qv_GetCreateBackupsPrefs, Qv_FormatLong, QV_ANY)        \
  A(Qv_GetCreateBackupsPrefs, 0x3E800E0, Qv_MethodStoredGetter, Qv_SetCreateBackupsPrefs, Qv_FormatLong, QV_ANY)  \
  A(Qv_SetToolTipsPrefs, 0x3E8009A, Qv_MethodSetter, Qv_GetToolTipsPrefs, Qv_FormatLong, QV_ANY)                  \
  A(Qv_GetToolTipsPrefs, 0x3E800A4, Qv_MethodStoredGetter, Qv_SetToolTipsPrefs, Qv_FormatLong, QV_ANY)            \
  A(Qv_SetFileRequesterTypePrefs, 0x3E800EA, Qv_MethodSetter, Qv_GetFileRequesterTypePrefs, Qv_FormatLong, QV_ANY) \
  A(Qv_GetFileRequesterTypePrefs, 0x3E800F4, Qv_MethodStoredGetter, Qv_SetFileRequesterTypePrefs, Qv_FormatLong,   \
    QV_ANY)                                                                                                         \
  A(Qv_SetFileRequesterThumbnailSortModePrefs, 0x3E8020C, Qv_MethodSetter,                                         \
    Qv_GetFileRequesterThumbnailSortModePrefs, Qv_FormatLong, QV_ANY)                                               \
  A(Qv_GetFileRequesterThumbnailSortModePrefs, 0x3E80216, Qv_MethodStoredGetter,                                   \
    Qv_SetFileRequesterThumbnailSortModePrefs, Qv_FormatLong, QV_ANY)                                               \
  A(Qv_SetFileRequesterThumbnailDisplayModePrefs, 0x3E80220, Qv_MethodSetter,                                      \
    Qv_GetFileRequesterThumbnailDisplayModePrefs, Qv_FormatLong, QV_ANY)                                            \
  A(Qv_GetFileRequesterThumbnailDisplayModePrefs, 0x3E8022A, Qv_MethodStoredGetter,                                \
    Qv_SetFileRequesterThumbnailDisplayModePrefs, Qv_FormatLong, QV_ANY)                                            \
  F(SetGlobalColourRGB, 0x3E80340, Qv_MethodSetter, GetGlobalColourRGB, Qv_FormatHex, QV_ANY)               \
  F(GetGlobalColourRGB, 0x3E8034A, Qv_MethodStoredGetter, SetGlobalColourRGB, Qv_FormatHex, QV_ANY)         \
  F(SetGlobalImageMediaName, 0x3E80354, Qv_MethodSetter, GetGlobalImageMediaName, Qv_FormatString, QV_ANY)  \
  F(GetGlobalImageMediaName, 0x3E8035E, Qv_MethodStoredGetter, SetGlobalImageMediaName, Qv_FormatString,    \
    QV_ANY)                                                                                                         \
  A(Qv_SetMaxUndoRedoSize, 0x3E80022, Qv_MethodSetter, Qv_GetMaxUndoRedoSize, Qv_FormatLong, QV_ANY)              \
  A(Qv_GetMaxUndoRedoSize, 0x3E8002C, Qv_MethodStoredGetter, Qv_SetMaxUndoRedoSize, Qv_FormatLong, QV_ANY)        \
  A(Qv_SetRedrawMode, 0x3E80036, Qv_MethodSetter, Qv_GetRedrawMode, Qv_FormatLong, QV_ANY)                        \
  A(Qv_GetRedrawMode, 0x3E80040, Qv_MethodStoredGetter, Qv_SetRedrawMode, Qv_FormatLong, QV_ANY)                  \
  F(SetScreenModeID, 0x3E80368, Qv_MethodSetter, GetScreenModeID, Qv_FormatHex, QV_ANY)                     \
  F(GetScreenModeID, 0x3E80372, Qv_MethodStoredGetter, SetScreenModeID, Qv_FormatHex, QV_ANY)               \
  A(Qv_SetTabModePrefs, 0x3E800FE, Qv_MethodSetter, Qv_GetTabModePrefs, Qv_FormatLong, QV_ANY)                    \
  A(Qv_GetTabModePrefs, 0x3E80108, Qv_MethodStoredGetter, Qv_SetTabModePrefs, Qv_FormatLong, QV_ANY)              \
  A(Qv_SetRoundZoomTo25PercentMode, 0x3E80194, Qv_MethodSetter, Qv_GetRoundZoomTo25PercentMode, Qv_FormatLong,     \
    QV_ANY)                                                                                                         \
  A(Qv_GetRoundZoomTo25PercentMode, 0x3E8019E, Qv_MethodStoredGetter, Qv_SetRoundZoomTo25PercentMode,              \
    Qv_FormatLong, QV_ANY)                                                                                          \
  A(Qv_SetUseSameLoadSavePathPrefs, 0x3E80112, Qv_MethodSetter, Qv_GetUseSameLoadSavePathPrefs, Qv_FormatLong,     \
    QV_ANY)                                                                                                         \
  A(Qv_GetUseSameLoadSavePathPrefs, 0x3E8011C, Qv_MethodStoredGetter, Qv_SetUseSameLoadSavePathPrefs,              \
    Qv_FormatLong, QV_ANY)                                                                                          \
  A(Qv_SetSavePath, 0x3E800C2, Qv_MethodSetter, Qv_GetSavePath, Qv_FormatString, QV_ANY)                          \
  A(Qv_GetSavePath, 0x3E800CC, Qv_MethodStoredGetter, Qv_SetSavePath, Qv_FormatString, QV_ANY)                    \
  A(Qv_SetLoadPath, 0x3E800AE, Qv_MethodSetter, Qv_GetLoadPath, Qv_FormatString, QV_ANY)                          \
  A(Qv_GetLoadPath, 0x3E800B8, Qv_MethodStoredGetter, Qv_SetLoadPath, Qv_FormatString, QV_ANY)                    \
  A(Qv_SetWindowXSpacingPrefs, 0x3E80126, Qv_MethodSetter, Qv_GetWindowXSpacingPrefs, Qv_FormatLong, QV_ANY)      \
  A(Qv_GetWindowXSpacingPrefs, 0x3E80130, Qv_MethodStoredGetter, Qv_SetWindowXSpacingPrefs, Qv_FormatLong, QV_ANY) \
  A(Qv_SetWindowYSpacingPrefs, 0x3E8013A, Qv_MethodSetter, Qv_GetWindowYSpacingPrefs, Qv_FormatLong, QV_ANY)      \
  A(Qv_GetWindowYSpacingPrefs, 0x3E80144, Qv_MethodStoredGetter, Qv_SetWindowYSpacingPrefs, Qv_FormatLong, QV_ANY) \
  A(Qv_SetDefault8BitGamma, 0x3E80248, Qv_MethodSetter, Qv_GetDefault8BitGamma, Qv_FormatFloat, 0.1, 10)          \
  A(Qv_GetDefault8BitGamma, 0x3E80252, Qv_MethodStoredGetter, Qv_SetDefault8BitGamma, Qv_FormatFloat, QV_ANY)     \
  A(Qv_SetDefault16BitGamma, 0x3E80266, Qv_MethodSetter, Qv_GetDefault16BitGamma, Qv_FormatFloat, 0.1, 10)        \
  A(Qv_GetDefault16BitGamma, 0x3E80270, Qv_MethodStoredGetter, Qv_SetDefault16BitGamma, Qv_FormatFloat, QV_ANY)   \
  A(Qv_SetDefaultDisplayGamma, 0x3E8027A, Qv_MethodSetter, Qv_GetDefaultDisplayGamma, Qv_FormatFloat, 0.1, 10)    \
  A(Qv_GetDefaultDisplayGamma, 0x3E80284, Qv_MethodStoredGetter, Qv_SetDefaultDisplayGamma, Qv_FormatFloat, QV_ANY) \
  A(Qv_SetConvert8BitTo32BitMode, 0x3E802A2, Qv_MethodSetter, Qv_GetConvert8BitTo32BitMode, Qv_FormatLong, QV_ANY) \
  A(Qv_GetConvert8BitTo32BitMode, 0x3E802AC, Qv_MethodStoredGetter, Qv_SetConvert8BitTo32BitMode, Qv_FormatLong,   \
    QV_ANY)                                                                                                         \
  A(Qv_SetCustomDisplayGammaFileMode, 0x3E80299, Qv_MethodSetter, Qv_GetCustomDisplayGammaFileMode,                \
    Qv_FormatLong, QV_ANY)                                                                                          \
  A(Qv_GetCustomDisplayGammaFileMode, 0x3E8029A, Qv_MethodStoredGetter, Qv_SetCustomDisplayGammaFileMode,          \
    Qv_FormatLong, QV_ANY)                                                                                          \
  A(Qv_SetCustomDisplayGammaFile, 0x3E8028E, Qv_MethodSetter, Qv_GetCustomDisplayGammaFile, Qv_FormatString,       \
    QV_ANY)                                                                                                         \
  A(Qv_GetCustomDisplayGammaFile, 0x3E80298, Qv_MethodStoredGetter, Qv_SetCustomDisplayGammaFile,                  \
    Qv_FormatString, QV_ANY)                                                                                        \
  A(Qv_SetDefaultFTPProfile, 0x3E802B6, Qv_MethodSetter, Qv_GetDefaultFTPProfile, Qv_FormatString, QV_ANY)        \
  A(Qv_GetDefaultFTPProfile, 0x3E802C0, Qv_MethodStoredGetter, Qv_SetDefaultFTPProfile, Qv_FormatString, QV_ANY)  \
  A(Qv_SetCaptionPath, 0x3E8031A, Qv_MethodSetter, Qv_GetCaptionPath, Qv_FormatString, QV_ANY)                    \
  A(Qv_GetCaptionPath, 0x3E80324, Qv_MethodStoredGetter, Qv_SetCaptionPath, Qv_FormatString, QV_ANY)              \
  A(Qv_SetFrameCacheSize, 0x3E8032E, Qv_MethodSetter, Qv_GetFrameCacheSize, Qv_FormatLong, QV_ANY)                \
  A(Qv_GetFrameCacheSize, 0x3E80338, Qv_MethodStoredGetter, Qv_SetFrameCacheSize, Qv_FormatLong, QV_ANY)          \
  A(Qv_SetICMPrefs, 0x3E801A8, Qv_MethodSetter, Qv_GetICMPrefs, Qv_FormatLong, QV_ANY)                            \
  A(Qv_GetICMPrefs, 0x3E801B2, Qv_MethodStoredGetter, Qv_SetICMPrefs, Qv_FormatLong, QV_ANY)                      \
  A(Qv_SetICMMonitorProfile, 0x3E80380, Qv_MethodSetter, Qv_GetICMMonitorProfile, Qv_FormatString, QV_ANY)      \
  A(Qv_GetICMMonitorProfile, 0x3E8038A, Qv_MethodStoredGetter, Qv_SetICMMonitorProfile, Qv_FormatString, QV_ANY)\
  A(Qv_SetICMPrinterProfile, 0x3E80394, Qv_MethodSetter, Qv_GetICMPrinterProfile, Qv_FormatString, QV_ANY)      \
  A(Qv_GetICMPrinterProfile, 0x3E8039E, Qv_MethodStoredGetter, Qv_SetICMPrinterProfile, Qv_FormatString, QV_ANY)\
  A(Qv_SetICMTargetProfile, 0x3E803A8, Qv_MethodSetter, Qv_GetICMTargetProfile, Qv_FormatString, QV_ANY)        \
  A(Qv_GetICMTargetProfile, 0x3E803B2, Qv_MethodStoredGetter, Qv_SetICMTargetProfile, Qv_FormatString, QV_ANY)  \
  M(Qv_ApplyPrefs, 0x3E8004A)                                                                                     \
  M(Qv_SavePrefs, 0x3E80176)                                                                                      \
  M(Qv_RefreshPrefsGadgets, 0x3E8018A)

#define QV_PREFS_SKIP(...)
#define QV_PREFS_ID_OF_KEY(key, id, ...) Qv_Prefs##key = (id),
#define QV_PREFS_ROW_OF_KEY(key, id, access, paired, format, ...) \
  qv::MethodRow(Qv_Prefs##key, "Qv_" #key, access, Qv_Prefs##paired, format, __VA_ARGS__),

enum : ULONG { QV_PREFS_METHODS(QV_ID_OF_METHOD, QV_ID_OF_ATTR, QV_PREFS_SKIP) };

namespace qvprefs {

enum : ULONG { QV_PREFS_METHODS(QV_PREFS_SKIP, QV_PREFS_SKIP, QV_PREFS_ID_OF_KEY) };

inline constexpr Qv_Method Qv_VellichromePrefsMethods[] = {
    QV_PREFS_METHODS(QV_ROW_OF_METHOD, QV_ROW_OF_ATTR, QV_PREFS_ROW_OF_KEY) qv::MethodRow()};
static_assert(qv::WellFormedTable(Qv_VellichromePrefsMethods, Qv_VellichromePrefsMethodWord),
              "Qv_VellichromePrefsMethods is not a well-formed method table");

}  // namespace qvprefs

// The preferences file's name in the per-user prefs folder, and the copy
// the program ships (its data folder) for a first run.
inline constexpr const char *Qv_PrefsFileName = "VellichromePrefs.QvStr";
inline constexpr const char *Qv_ShippedPrefsFile = "Data/Prefs/VellichromePrefs.QvStr";

// Waits until the apply step started by Use or Save has ended (tests and
// shutdown).
void Qv__WaitForPrefsApply(ULONG prefs);

ULONG Qv_InitVellichromePrefsClass(Qv_GlobalData *gd);
void Qv_CleanupVellichromePrefsClass();
