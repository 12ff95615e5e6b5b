// fontconfig keeps its configuration and caches for the life of the process (there is no
// finalisation the library could call safely while fonts are open); so do GTK and the libraries
// under it (type system, display connection, themes) for the window host's test. Not our leaks.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libpango\n"
         "leak:libX11.so\n"
         "leak:libatk\n"
         "leak:libdbus-1.so\n";
}
