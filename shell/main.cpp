// The program's entry: hands over to the application's start-up.
#include "shell/startup.h"

int main(int argc, char **argv) { return Qv_VellichromeMain(argc, argv); }
