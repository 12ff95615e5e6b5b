// The example program: converts and renders documents with the library.
//   quorvel --version
//   quorvel convert IN OUT         formats by the file extensions
//   quorvel render IN OUT-%d.png   one picture per page
#include <cstdio>
#include <string>

#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// Exit codes: 0 done, 1 a file could not be read or written, 2 wrong use, 3 not available yet.
enum { kDone = 0, kFileError = 1, kUsage = 2, kNotAvailable = 3 };

int Usage() {
  std::fprintf(stderr,
               "usage: quorvel --version\n"
               "       quorvel convert IN OUT       (formats by extension: docx rtf html htm odt doc txt pdf)\n"
               "       quorvel render IN OUT-%%d.png  (one picture per page)\n");
  return kUsage;
}

void Say(const String &text) {
  std::fprintf(stderr, "quorvel: %s\n", StringToUTF8(text).c_str());
}

// The format name of a file extension, empty when it is not a document format.
String FormatOf(const String &fileName) {
  String ext = LowerCase(ExtractFileExt(fileName));
  struct Entry {
    const char16_t *ext, *name;
  } table[] = {{u".docx", u"DOCX"}, {u".doc", u"DOC"}, {u".rtf", u"RTF"}, {u".html", u"HTML"},
               {u".htm", u"HTML"},  {u".odt", u"ODT"}, {u".txt", u"TXT"}, {u".pdf", u"PDF"}};
  for (const auto &e : table)
    if (ext == e.ext) return e.name;
  return String();
}

// The formats this build can read and write; they grow as the readers and writers arrive.
bool CanRead(const String &) {
  return false;
}
bool CanWrite(const String &) {
  return false;
}

// Opens the input once, so that a missing file is reported as such.
bool CheckInput(const String &in) {
  try {
    TFileStream f(in, fmOpenRead | fmShareDenyWrite);
    return true;
  } catch (const Exception &e) {
    Say(e.Message());
    return false;
  }
}

int Convert(const String &in, const String &out) {
  String from = FormatOf(in), to = FormatOf(out);
  if (from.empty()) {
    Say(Format(u"%s: unknown input format (use .docx, .rtf, .html, .odt, .doc or .txt)", {in}));
    return kUsage;
  }
  if (to.empty() || to == u"DOC" || to == u"ODT") {
    Say(Format(u"%s: cannot write this format (use .docx, .rtf, .html, .txt or .pdf)", {out}));
    return kUsage;
  }
  if (from == u"PDF") {
    Say(Format(u"%s: PDF files cannot be read", {in}));
    return kUsage;
  }
  if (!CheckInput(in)) return kFileError;
  if (!CanRead(from) || !CanWrite(to)) {
    String missing;
    if (!CanRead(from)) missing = Format(u"no %s reader", {from});
    if (!CanWrite(to)) missing += (missing.empty() ? u"" : u" and ") + Format(u"no %s writer", {to});
    Say(Format(u"cannot convert %s to %s yet: this build has %s", {in, out, missing}));
    return kNotAvailable;
  }
  return kDone;
}

int Render(const String &in, const String &out) {
  if (Pos(u"%d", out) == 0 || LowerCase(ExtractFileExt(out)) != u".png") {
    Say(Format(u"%s: the output name must hold %%d (the page number) and end in .png", {out}));
    return kUsage;
  }
  String from = FormatOf(in);
  if (from.empty() || from == u"PDF") {
    Say(Format(u"%s: unknown input format (use .docx, .rtf, .html, .odt, .doc or .txt)", {in}));
    return kUsage;
  }
  if (!CheckInput(in)) return kFileError;
  Say(Format(u"cannot render %s yet: this build has no %s reader and no page layout", {in, from}));
  return kNotAvailable;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "--version" && argc == 2) {
    std::printf("quorvel %s\n", QUORVEL_VERSION);
    return kDone;
  }
  if ((cmd == "convert" || cmd == "render") && argc == 4) {
    String in = UTF8ToString(argv[2]), out = UTF8ToString(argv[3]);
    return cmd == "convert" ? Convert(in, out) : Render(in, out);
  }
  return Usage();
}
