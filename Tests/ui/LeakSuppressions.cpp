// fontconfig keeps its configuration and caches for the life of the process (the canvas's text
// goes through it); not our leaks.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
