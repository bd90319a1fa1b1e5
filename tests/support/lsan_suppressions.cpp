// Leak checking in every test program: fontconfig keeps a few bytes of its
// parsed system configuration for the life of the process.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
