// BatchProcess (class id 0x570000, superclass Window): the "Batch Convert"
// window. The user lists image files, picks an output folder and a file
// format with its options; after OK every listed file is loaded and saved
// again in that format into the output folder.
//
// | id       | name                               | effect; result                     |
// |----------|------------------------------------|------------------------------------|
// | 0x570046 | Qv_DoBatchProcess                  | runs the window modally; after OK, |
// |          |                                    | converts the listed files; 0       |
// | 0x570064 | Qv_SetBatchProcessTitle            | the window's title                 |
// | 0x57006E | Qv_GetBatchProcessTitle            | the window's title                 |
// | 0x5700D2 | Qv_AddBatchProcessFiles            | asks for files, adds new ones; 0   |
// | 0x5700DC | Qv_RemoveSelectedBatchProcessFiles | removes the selected rows; 0       |
// | 0x5700E6 | Qv_ClearBatchProcessFiles          | removes every row; 0               |
// | 0x5700F0 | Qv_ChooseBatchProcessOutputDir     | asks for the output folder; 0      |
// Everything else goes to the window.
//
// OK with files listed and no such output folder is told over the window,
// which stays as the user left it.
//
// A conversion never writes over a listed file: an output whose name is
// taken by a source, or by an earlier output of the run, gets "-2", "-3",
// ... before its extension. Files already in the output folder that are
// not part of the batch are replaced only after one question for the whole
// run. At the end the user is told how many files were converted and which
// failed, and why.
#pragma once

#include <string>
#include <vector>

#include "Qv/main.h"
#include "host/exec/types.h"

constexpr ULONG Qv_BatchProcessClassID = 0x570000;

enum : ULONG {
  Qv_DoBatchProcess = 0x570046,
  Qv_SetBatchProcessTitle = 0x570064,
  Qv_GetBatchProcessTitle = 0x57006E,
  Qv_AddBatchProcessFiles = 0x5700D2,
  Qv_RemoveSelectedBatchProcessFiles = 0x5700DC,
  Qv_ClearBatchProcessFiles = 0x5700E6,
  Qv_ChooseBatchProcessOutputDir = 0x5700F0,
};

// Where each source goes: the output folder joined with its file part, with
// the format's extension, made distinct from every source and from earlier
// outputs. Apart for the tests.
std::vector<std::string> Qv__PlanBatchOutputs(const std::vector<std::string> &sources, const std::string &folder,
                                              CONST_STRPTR format);

// One run's outcome.
struct Qv_BatchReport {
  ULONG converted = 0;
  std::vector<std::string> failures;  // "name: why", in list order
  bool cancelled = false;
};
// Converts the sources into the folder with the format. `replace` answers
// whether outputs that already exist may be replaced (asked once, only
// when there are such files). A progress window shows the file in work.
Qv_BatchReport Qv__ConvertBatch(const std::vector<std::string> &sources, const std::string &folder,
                                CONST_STRPTR format, bool (*replace)(ULONG existing));
// The text the user is shown at the end.
std::string Qv__BatchReportText(const Qv_BatchReport &report, ULONG listed);

// The window's parts, for the tests: adds a row as the add button does
// (0 when listed already), the output folder edit and the format chooser.
ULONG Qv__AddBatchProcessFile(ULONG object, CONST_STRPTR path);
ULONG Qv__BatchProcessOutputEdit(ULONG object);
ULONG Qv__BatchProcessFormatChooser(ULONG object);
std::vector<std::string> Qv__BatchProcessFiles(ULONG object);
