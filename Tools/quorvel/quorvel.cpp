// The example program: converts and renders documents with the library.
//   quorvel --version
//   quorvel convert IN OUT [PDF options]   formats by the file extensions
//   quorvel render IN OUT-%d.png [--dpi N] one picture per page
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PDF/KDNPdfEngine.h"
#include "component/KDNPagePictures.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

using namespace kdn;

// fontconfig keeps its configuration for the life of the process; in a sanitizer build that is no
// leak of ours, and the program's exit code must not say otherwise. The program carries fontconfig
// itself, so its blocks are known by its functions' prefix rather than by its shared library.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:^Fc\n";
}

namespace {

// Exit codes: 0 done, 1 a file could not be read or written, 2 wrong use, 3 not available yet.
enum { kDone = 0, kFileError = 1, kUsage = 2, kNotAvailable = 3 };

// Asked for (--help) it goes to stdout and the program succeeds; after wrong use, to stderr.
int Usage(bool AAsked = false) {
  std::fprintf(AAsked ? stdout : stderr,
               "usage: quorvel --version\n"
               "       quorvel convert IN OUT       (formats by extension: docx rtf html htm odt doc txt pdf;\n"
               "                                     dotx docm dotm are read as docx)\n"
               "         PDF options: --pdfa  --user-password P  --owner-password P\n"
               "                      --permissions print,edit,copy,annotate,forms,extract,assemble,print-high\n"
               "       quorvel render IN OUT-%%d.png [--dpi N]  (one picture per page, 96 dpi by default)\n");
  return AAsked ? kDone : kUsage;
}

void Say(const String &text) {
  std::fprintf(stderr, "quorvel: %s\n", StringToUTF8(text).c_str());
}

// The format name of a file extension, empty when it is not a document format. Templates and
// documents with macros are read as the packages they are, never written.
String FormatOf(const String &fileName, bool AReading = false) {
  String ext = LowerCase(ExtractFileExt(fileName));
  if (AReading && (ext == u".dotx" || ext == u".docm" || ext == u".dotm")) return u"DOCX";
  struct Entry {
    const char16_t *ext, *name;
  } table[] = {{u".docx", u"DOCX"}, {u".doc", u"DOC"}, {u".rtf", u"RTF"}, {u".html", u"HTML"},
               {u".htm", u"HTML"},  {u".odt", u"ODT"}, {u".txt", u"TXT"}, {u".pdf", u"PDF"}};
  for (const auto &e : table)
    if (ext == e.ext) return e.name;
  return String();
}

// A message about a file names it, once.
String AboutFile(const String &AFile, const String &AMessage) {
  if (AFile.empty() || Pos(AFile, AMessage) > 0) return AMessage;
  return AFile + u": " + AMessage;
}

// Runs a library step on AFile; a failure becomes a message naming the file and an exit code.
template <class F>
int Guarded(const String &AFile, const F &step) {
  try {
    step();
    return kDone;
  } catch (const EQuorvelNotAvailable &e) {
    Say(AboutFile(AFile, e.Message()));
    return kNotAvailable;
  } catch (const Exception &e) {
    Say(AboutFile(AFile, e.Message()));
    return kFileError;
  } catch (const std::bad_alloc &) {
    Say(u"out of memory");
    return kFileError;
  }
}

// Damage the reader recovered from goes to stderr: a half-read document never passes for whole.
void SayWarnings(const String &AFile, const TQuorvelVcl &ADoc) {
  TKDNErrorManager *errors = ADoc.Editor() ? ADoc.Editor()->Errors() : nullptr;
  if (!errors) return;
  TStringList warnings;
  errors->GetWarnings(warnings);
  for (Integer i = 0; i < warnings.Count(); ++i) Say(AboutFile(AFile, u"warning: " + warnings[i]));
}

struct PdfOptions {
  bool Used = false;
  bool PDFA = false;
  String UserPassword, OwnerPassword;
  TKDNPdfEncryptionPermissions Permissions;
};

// Fills AOptions from the words after IN OUT; false on a word it does not know.
bool ParsePdfOptions(const std::vector<std::string> &AArgs, PdfOptions &AOptions) {
  bool permissionsGiven = false;
  for (size_t i = 0; i < AArgs.size(); ++i) {
    const std::string &a = AArgs[i];
    bool hasValue = i + 1 < AArgs.size();
    AOptions.Used = true;
    if (a == "--pdfa") {
      AOptions.PDFA = true;
    } else if (a == "--user-password" && hasValue) {
      AOptions.UserPassword = UTF8ToString(AArgs[++i]);
    } else if (a == "--owner-password" && hasValue) {
      AOptions.OwnerPassword = UTF8ToString(AArgs[++i]);
    } else if (a == "--permissions" && hasValue) {
      permissionsGiven = true;
      std::string list = AArgs[++i] + ",";
      static const struct {
        const char *name;
        TPdfEncryptionPermission value;
      } names[] = {{"print", epPrinting},
                   {"edit", epGeneralEditing},
                   {"copy", epContentCopy},
                   {"annotate", epAuthoringComment},
                   {"forms", epFillingForms},
                   {"extract", epContentExtraction},
                   {"assemble", epDocumentAssembly},
                   {"print-high", epPrintingHighResolution}};
      for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
        std::string word = list.substr(start, comma - start);
        if (word.empty() || word == "none") continue;
        bool found = false;
        for (const auto &n : names)
          if (word == n.name) AOptions.Permissions.Include(n.value), found = true;
        if (!found) {
          Say(Format(u"unknown permission \"%s\"", {UTF8ToString(word)}));
          return false;
        }
      }
    } else {
      Say(Format(u"unknown option \"%s\"", {UTF8ToString(a)}));
      return false;
    }
  }
  // Without a list, an encrypted file allows everything but editing.
  if (!permissionsGiven)
    AOptions.Permissions = {epPrinting,     epContentCopy,       epAuthoringComment,
                            epFillingForms, epContentExtraction, epPrintingHighResolution};
  return true;
}

int Convert(const String &in, const String &out, const std::vector<std::string> &options) {
  String from = FormatOf(in, true), to = FormatOf(out);
  if (from.empty()) {
    Say(Format(u"%s: unknown input format (use .docx, .dotx, .docm, .dotm, .rtf, .html, .odt, .doc or .txt)", {in}));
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
  PdfOptions pdf;
  if (!ParsePdfOptions(options, pdf)) return kUsage;
  if (pdf.Used && to != u"PDF") {
    Say(u"the PDF options need a .pdf output");
    return kUsage;
  }
  if (!pdf.UserPassword.empty() && pdf.OwnerPassword.empty()) {
    Say(u"a user password needs an owner password too (--owner-password)");
    return kUsage;
  }
  TQuorvelVcl doc;
  int rc = Guarded(in, [&] { doc.LoadFromFile(in); });
  if (rc != kDone) return rc;
  SayWarnings(in, doc);
  return Guarded(out, [&] {
    if (pdf.Used)
      doc.SaveToFilePDF(out, pdf.PDFA, pdf.UserPassword, pdf.OwnerPassword, pdf.Permissions);
    else
      doc.SaveToFile(out);
  });
}

int Render(const String &in, const String &out, const std::vector<std::string> &options) {
  if (Pos(u"%d", out) == 0 || LowerCase(ExtractFileExt(out)) != u".png") {
    Say(Format(u"%s: the output name must hold %%d (the page number) and end in .png", {out}));
    return kUsage;
  }
  int dpi = 96;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--dpi" && i + 1 < options.size()) {
      dpi = std::atoi(options[++i].c_str());
      if (dpi < 10 || dpi > 768) {
        Say(u"--dpi takes a number from 10 to 768");
        return kUsage;
      }
    } else {
      Say(Format(u"unknown option \"%s\"", {UTF8ToString(options[i])}));
      return kUsage;
    }
  }
  String from = FormatOf(in, true);
  if (from.empty() || from == u"PDF") {
    Say(Format(u"%s: unknown input format (use .docx, .dotx, .docm, .dotm, .rtf, .html, .odt, .doc or .txt)", {in}));
    return kUsage;
  }
  TQuorvelVcl doc;
  int rc = Guarded(in, [&] { doc.LoadFromFile(in); });
  if (rc != kDone) return rc;
  SayWarnings(in, doc);
  std::vector<String> written;
  rc = Guarded(out, [&] {
    TKDNPagePictures pictures(doc.Editor(), dpi);
    for (Integer i = 0; i < pictures.Count(); ++i) {
      String name = StringReplace(out, u"%d", IntToStr(i + 1), {});
      pictures.SavePagePNG(i, name);
      written.push_back(name);
    }
  });
  // A failed render leaves no partial set of pages behind.
  if (rc != kDone)
    for (const String &name : written) DeleteFile(name);
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  // Memory freed is kept for the next page instead of going back to the system: each page picture
  // takes a few megabytes, and faulting them in afresh for every page took most of a render. The
  // process is short; what it keeps goes when it ends.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if ((cmd == "--help" || cmd == "-h") && argc == 2) return Usage(true);
  if (cmd == "--version" && argc == 2) {
    std::printf("quorvel %s\n", QUORVEL_VERSION);
    return kDone;
  }
  if ((cmd == "convert" || cmd == "render") && argc >= 4) {
    String in = UTF8ToString(argv[2]), out = UTF8ToString(argv[3]);
    std::vector<std::string> options(argv + 4, argv + argc);
    return cmd == "convert" ? Convert(in, out, options) : Render(in, out, options);
  }
  return Usage();
}
