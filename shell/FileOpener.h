// Opening files that come from outside the program's own requesters: the
// names handed over by a second start, files and folders dropped on a
// window, and the files named on the command line. Each open runs on the
// root image's thread, like the Open command, so that the window and
// hand-over threads that deliver the names never wait for a load.
//
// The opener is an object of its own (class "VellichromeFileOpener"), the
// target of the calls queued to the root image: a queued call names it,
// and it runs the open and frees the name afterwards. A name whose call
// never ran (the program ended first) is freed when the opener stops.
#pragma once

#include "host/exec/types.h"

inline constexpr const char *Qv_FileOpenerClassName = "VellichromeFileOpener";
inline constexpr ULONG Qv_FileOpenerClassID = 0x7F20000;

enum : ULONG {
  // (path): Qv_OpenImage with the path on the root image, then frees it.
  Qv_OpenPathNow = 0x7F2000A,
  // (folder): the folder becomes the load folder, then Qv_OpenImage asks
  // for a file; frees the folder.
  Qv_OpenFolderNow = 0x7F20014,
  // (): the new-image requester, then the new image (Qv_DoNewImageReq).
  Qv_NewImageNow = 0x7F2001E,
  // (): a new image from a screen grab (the ScreenGrabQVIO source).
  Qv_GrabScreenNow = 0x7F20028,
};

// Registers the class and makes the one opener (after Qv_InitImageBase);
// 0 on failure.
ULONG Qv_StartFileOpener();
// Disposes the opener (after the root image has gone, so that no queued
// call runs any more) and frees the names still queued.
void Qv_StopFileOpener();

// Queue an open on the root image's thread. Each takes over `path`
// (malloc'd) and frees it in every case; nothing is queued while no root
// image or opener exists.
void Qv_QueueOpenPath(char *path);
void Qv_QueueOpenFolder(char *path);
// Queue the new-image requester or a screen grab on the root image's
// thread; 1 when queued.
ULONG Qv_QueueNewImage();
ULONG Qv_QueueScreenGrab();
