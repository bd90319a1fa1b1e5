#include "shell/startup.h"

#include <cstdio>
#include <cstring>

#include "Qv/main.h"
#include "host/kernel.h"

int Qv_VellichromeMain(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Vellichrome 0.1\n");
      return 0;
    }
  }
  if (!Qv_InitHostKernel()) {
    std::fprintf(stderr, "vellichrome: the host kernel could not start\n");
    return 1;
  }
  if (!Qv_Init()) {
    std::fprintf(stderr, "vellichrome: the object system could not start\n");
    Qv_CleanupHostKernel();
    return 1;
  }
  Qv_CleanUp();
  Qv_CleanupHostKernel();
  return 0;
}
