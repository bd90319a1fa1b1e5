// Start-up and shutdown of the image side: the image base record, the
// object system's share in it, the class search folders, the language
// catalog, the application's classes, the image I/O library, the root
// image (whose thread is the application's worker), the media list and the
// preferences object.
//
// Both run on the main thread; during start-up only the root image's
// thread runs beside it. Calls nest: a second Qv_InitImageBase only counts
// and needs a second Qv_CleanupImageBase before anything stops.
#pragma once

#include "Vls/lib/record/imagebase.h"

// Starts the image side in its fixed order, or counts one more user when
// it runs. The record, or 0 when a part could not start: a missing catalog
// or I/O library is told to the user in one "Serious Error" box; whatever
// had started is stopped again, so a failed start leaves nothing behind.
Qv_ImageBaseData *Qv_InitImageBase();
// Counts one user less; the last takes the image side down in the reverse
// order. The root image, the media list, the prefs object and the images
// must have gone before (Qv_DisposeImageBaseObjects).
void Qv_CleanupImageBase();

// Disposes what the shell keeps in the image base before the last cleanup:
// the root image first (its thread ends, and with it every call queued to
// it), then every listed image (with its views: the screen they live on
// must still be there), the media list and the preferences object.
void Qv_DisposeImageBaseObjects();

// The catalog the image side opens, as a data name (Qv/Catalog.h); a test
// points it at a missing file to see the start fail.
extern const char *Qv_ImageBaseCatalogName;
