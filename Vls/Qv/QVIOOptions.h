// QVIOOptions (class id 0x3E80016, superclass Root; its superclass part is
// the outer vertical group of its tree): the save-format chooser. A "File
// Format" pop-up list of the I/O library's savers and, below it, the
// save-options group of the chosen format's I/O object. The save requester
// embeds it in the file requester; the batch window in its output options.
//
// | id       | name                        | argument        | effect; result                     |
// |----------|-----------------------------|-----------------|------------------------------------|
// | 0x3E80020| Qv_SetSaveFormat            | label or 0      | refills the list from the savers,  |
// |          |                             |                 | chooses the label (the first entry |
// |          |                             |                 | when none matches), rebuilds; 0.   |
// |          |                             |                 | Also a creation tag                |
// | 0x3E8002A| Qv_GetSaveFormat            | -               | the chosen label, or 0             |
// | 0x3E80034| Qv_SetSaveNameGadget        | StringEdit      | the field whose name follows the   |
// |          |                             |                 | format's extension                 |
// | 0x3E8003E| Qv_GetSaveFormatObject      | -               | the chosen format's I/O object     |
// |          |                             |                 | with its options; 0 for a format   |
// |          |                             |                 | without save options               |
// | 0x3E80048| Qv_SetSaveOptionsResize     | flag            | the enclosing window takes the size|
// |          |                             |                 | the options need after each        |
// |          |                             |                 | rebuild; creation tag              |
// | 7221     | Qv_SetQVIOBuffer            | QVIO_ImageBuffer| handed to every format object made |
// |          |                             |                 | (and to the current one); 0        |
// | 0x4E00BE | Qv_GetFileRequesterNameEdit | -               | the address of the name-field slot:|
// |          |                             |                 | a file requester that embeds the   |
// |          |                             |                 | group stores its name field there  |
// Everything else goes to the outer group.
//
// Rebuild (a choice in the list, or Qv_SetSaveFormat): choosing the label
// already shown changes nothing. Otherwise the old format object's options
// group leaves the holder and the object is disposed; "<label>QVIO" is made
// with the buffer; the name field (when set and not empty) takes the new
// format's extension; the object's save-options group joins the holder, or
// the object is disposed when it has none.
//
// The list's entries and the labels they show are the object's own copies,
// so the library's lists may change while it lives. Runs on the thread of
// the window that shows it (creation and Qv_SetSaveFormat on any thread
// before it is shown).
#pragma once

#include "Qv/main.h"
#include "host/exec/types.h"

constexpr ULONG QvClassID_QVIOOptions = 0x3E80016;
// The class word its own ids carry (the application's dialogs share it).
constexpr ULONG Qv_QVIOOptionsMethodWord = 0x3E80000;

// Labels are copied (127 characters at most); handles and pointers travel
// as words; nothing is stored.
#define QV_QVIOOPTIONS_METHODS(M, A)                                                       \
  A(Qv_SetSaveFormat, 0x3E80020, Qv_MethodSetter, Qv_GetSaveFormat, Qv_FormatString, QV_ANY) \
  A(Qv_GetSaveFormat, 0x3E8002A, Qv_MethodGetter, Qv_SetSaveFormat, Qv_FormatString, QV_ANY) \
  A(Qv_SetSaveNameGadget, 0x3E80034, Qv_MethodSetter, 0, Qv_FormatNone, QV_ANY)            \
  M(Qv_GetSaveFormatObject, 0x3E8003E)                                                     \
  A(Qv_SetSaveOptionsResize, 0x3E80048, Qv_MethodSetter, 0, Qv_FormatLong, 0, 1)

QV_DECLARE_METHODS(QV_QVIOOPTIONS_METHODS);
QV_METHOD_TABLE(Qv_QVIOOptionsMethods, Qv_QVIOOptionsMethodWord, QV_QVIOOPTIONS_METHODS);

// The rebuild, also run by the list's choice notification (handle of the
// QVIOOptions object).
void Qv__QVIOOptionsCallBack(IPTR options, ULONG source, ULONG attribute, IPTR *values);

ULONG Qv_InitQVIOOptionsClass(Qv_GlobalData *gd);
void Qv_CleanupQVIOOptionsClass();
