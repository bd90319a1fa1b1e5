// Start-up and shutdown of the program as a whole.
#pragma once

// Runs the program with its command line; returns the process exit code.
int Qv_VellichromeMain(int argc, char **argv);

// Starts the parts of the program in order: the host kernel, the object
// system with its built-in classes, the image side (with the application's
// classes, the I/O library and the root image: shell/imagebase.h), the
// shell's hooks, the work area class and the file opener. false (with the reason on stderr, and
// whatever had started stopped again) when a part cannot start.
bool Qv_StartProgram();
// Stops what Qv_StartProgram started, in the reverse order.
void Qv_StopProgram();
