// The times of the start-up steps. With VELLICHROME_STARTUP_TIMES set in
// the environment each step, when it ends, writes one line to standard
// error: "startup: <milliseconds since the program began> <step>". Without
// it a step costs one test of a flag.
#pragma once

// Notes the end of a step (a plain text that names it).
void Qv_StartupStep(const char *step);
