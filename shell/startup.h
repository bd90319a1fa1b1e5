// Start-up and shutdown of the program as a whole.
#pragma once

// Runs the program with its command line; returns the process exit code.
int Qv_VellichromeMain(int argc, char **argv);
