// The example program: converts and renders documents with the library.
#include <cstdio>
#include <cstring>
#include <string>

static int Usage() {
  std::fprintf(stderr,
               "usage: quorvel --version\n"
               "       quorvel convert IN OUT     (formats by extension)\n"
               "       quorvel render IN OUT-%%d.png\n");
  return 2;
}

int main(int argc, char **argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "--version") {
    std::printf("quorvel %s\n", QUORVEL_VERSION);
    return 0;
  }
  if ((cmd == "convert" || cmd == "render") && argc == 4) {
    std::fprintf(stderr, "quorvel: %s %s -> %s: not available yet: this build has no document reader or writer\n",
                 cmd.c_str(), argv[2], argv[3]);
    return 3;
  }
  return Usage();
}
