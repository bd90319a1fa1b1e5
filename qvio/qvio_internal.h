// What the library's own files share and nobody else uses.
#pragma once

#include <string>
#include <vector>

#include "Qv/CatalogTexts.h"
#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"

struct Qv_ProgressDisplay;

namespace qvio {

// A zeroed buffer record with an empty layer list; null without memory.
QVIO_ImageBuffer *NewRecord();
// A buffer with its pixel memory, or null (no message).
QVIO_ImageBuffer *NewBuffer(ULONG width, ULONG height, ULONG depth, ULONG bytes_per_row, ULONG type);

// A copy of the labels of one of the library's lists, taken under the
// start-up lock, so a driver walks it while other threads start or stop the
// library. Empty when the library is not started.
enum class ListKind { All, Loaders, Savers, Printers };
std::vector<std::string> ListLabels(ListKind kind);

// Rows stored with QVIO_SetBufferData by this thread since the last reset:
// the load driver resets it before a class loads, so that a class that
// stops short after storing rows is known to have read part of its file.
void ResetStoredRows();
ULONG StoredRows();

// The words a class gives for the kind of file it found well formed but
// does not read (before it answers QVIO_UNSUPPORTED): this thread's message
// for that code shows them in place of the general words. The load drivers
// clear them before each load.
void NoteUnreadKind(std::string words);
void ClearUnreadKind();

// A catalog text (Qv/CatalogTexts.h) as a string.
std::string CatalogText(const Qv_CatalogText &text);
// Shows text titled with the catalog's error title through the program's
// message box (or the log).
ULONG ShowMessage(CONST_STRPTR text);
// The same under a title of the caller's.
ULONG ShowMessage(CONST_STRPTR title, CONST_STRPTR text);
// The words of QVIO_FileErrorRequest: the reason alone, without the name.
std::string FailureText(ULONG code, int systemError, bool saving);
// The options requester through the program's user interface.
ULONG ShowRequester(CONST_STRPTR title, ULONG panel);

// Progress display around one operation; a null display stays null.
Qv_ProgressDisplay *BeginProgress(const Qv_CatalogText &title, CONST_STRPTR formatName);
// 1 to go on, 0 when the user cancelled or the task has a break pending.
ULONG PollProgress(Qv_ProgressDisplay *display, ULONG done, ULONG total);
void EndProgress(Qv_ProgressDisplay *display);

// The header's table of 16-bit samples to floats (the image core's 16-bit
// gamma), made on first use and freed with the header; null without header
// or memory.
const float *Table16(QVIO_Header *header);

// Rows a class handles between progress updates: height / 20, at least 32.
inline ULONG RowsPerStep(ULONG height) { return height / 20 < 32 ? 32 : height / 20; }

// Creates "<label>QVIO" when the label is a plain identifier; 0 otherwise.
ULONG CreateFormatObject(CONST_STRPTR label);

}  // namespace qvio
