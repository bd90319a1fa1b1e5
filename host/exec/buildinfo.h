// Facts about the build the program was made by.
#pragma once

// The source tree of the build; a program run from its build folder reads
// the data folder of that tree.
const char *Qv_BuildSourceFolder();
