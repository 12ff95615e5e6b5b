// fontconfig keeps its configuration and caches for the life of the process (there is no
// finalisation the library could call safely while fonts are open); not our leaks.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
