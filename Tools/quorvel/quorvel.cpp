// The example program: converts and renders documents with the library, through its front door.
//   quorvel --version
//   quorvel convert IN OUT [PDF options]   formats by the file extensions; options anywhere
//   quorvel render IN OUT-%d.png [--dpi N] one picture per page
#include <malloc.h>
#include <quorvel/quorvel.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kdn;

// fontconfig keeps its configuration for the life of the process; in a sanitizer build that is no
// leak of ours, and the program's exit code must not say otherwise. The program carries fontconfig
// itself, so its blocks are known by its functions' prefix rather than by its shared library.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:^Fc\n";
}

namespace {

// Exit codes: 0 done, 1 a file could not be read or written, 2 wrong use.
enum { kDone = 0, kFileError = 1, kUsage = 2 };

// This program carries what the VCL deliverable carries.
constexpr uint8_t kCarried = kdnVclPkg;

// The extensions of the formats this program reads (writes), from the table of formats.
std::string Extensions(bool AWrite) {
  std::string list;
  for (const TKDNFormat &format : KDNFormats()) {
    if (!((AWrite ? format.Writes : format.Reads) & kCarried)) continue;
    for (size_t i = 0; i < format.Extensions.size() && format.Extensions[i]; ++i) {
      if (AWrite && i >= format.WrittenAs) break;
      if (!list.empty()) list += ' ';
      list += StringToUTF8(format.Extensions[i]).substr(1);
    }
  }
  return list;
}

// Asked for (--help) it goes to stdout and the program succeeds; after wrong use, to stderr.
int Usage(bool AAsked = false) {
  std::fprintf(AAsked ? stdout : stderr,
               "usage: quorvel --version\n"
               "       quorvel convert IN OUT       formats by extension; reads %s, writes %s\n"
               "         PDF options: --pdfa  --user-password P  --owner-password P\n"
               "                      --permissions print,edit,copy,annotate,forms,extract,assemble,print-high\n"
               "       quorvel render IN OUT.png [--dpi N]  one picture per page, numbered where OUT holds\n"
               "                      %%d (or %%03d ...); 96 dpi by default\n"
               "       Options may stand before or after the file names (\"--\" ends them); OUT may not be IN.\n",
               Extensions(false).c_str(), Extensions(true).c_str());
  return AAsked ? kDone : kUsage;
}

// "1 page", "2 pages".
String Counted(Integer ACount, const char16_t *AOne, const char16_t *AMany) {
  return IntToStr(ACount) + u" " + (ACount == 1 ? AOne : AMany);
}

void Say(const String &text) {
  std::fprintf(stderr, "quorvel: %s\n", StringToUTF8(text).c_str());
}

// The format a file to read is in; says why and answers nullptr when this program reads none.
const TKDNFormat *ReadFormat(const String &AFile) {
  const TKDNFormat *format = KDNFormatOfFile(AFile);
  if (format && (format->Reads & kCarried)) return format;
  Say(Format(u"%s: %s (use %s)", {AFile, String(format ? u"this format cannot be read" : u"unknown input format"),
                                  UTF8ToString(Extensions(false))}));
  return nullptr;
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
  } catch (const Exception &e) {
    Say(AboutFile(AFile, e.Message()));
    return kFileError;
  } catch (const std::bad_alloc &) {
    Say(AboutFile(AFile, u"out of memory"));
    return kFileError;
  }
}

bool SameFile(const String &AIn, const String &AOut) {
  return KDNSameFile(AIn, AOut);
}

bool RefuseSameFile(const String &AIn, const String &AOut) {
  try {
    KDNRefuseSameFile(AIn, AOut);
    return false;
  } catch (const Exception &e) {
    Say(e.Message());
    return true;
  }
}

// Damage the reader recovered from goes to stderr: a half-read document never passes for whole.
// So does what a save could not hold: the warnings from AFrom on are said, and the count of all
// is returned, so that a save's own warnings can be told apart from the load's.
Integer SayWarnings(const String &AFile, const TQuorvelVcl &ADoc, Integer AFrom = 0) {
  TKDNErrorManager *errors = ADoc.Editor() ? ADoc.Editor()->Errors() : nullptr;
  if (!errors) return 0;
  TStringList warnings;
  errors->GetWarnings(warnings);
  for (Integer i = AFrom; i < warnings.Count(); ++i) Say(AboutFile(AFile, u"warning: " + warnings[i]));
  return warnings.Count();
}

// Pictures that drew as nothing (damaged bytes, or too large to decode even scaled down) are said
// too: a page with a blank box never passes for whole.
void SayPicturesNotShown(const String &AFile, const TQuorvelVcl &ADoc) {
  const TKDNPictures *pictures = ADoc.Editor() ? ADoc.Editor()->Pictures() : nullptr;
  if (!pictures || pictures->NotShown() == 0) return;
  Say(AboutFile(AFile, u"warning: pictures not drawn: " + Counted(pictures->NotShown(), u"picture", u"pictures") +
                           u" of the document could not be decoded (damaged, or too large to draw)"));
}

// The options given with IN OUT, as (name, value) pairs; an option that takes a value must have one.
struct Options {
  std::vector<std::pair<std::string, std::string>> Given;
  // Fills Given from AArgs; false (after saying why) on an unknown option or a missing value.
  bool Parse(const std::vector<std::string> &AArgs, const std::vector<std::string> &AFlags,
             const std::vector<std::string> &AWithValue) {
    for (size_t i = 0; i < AArgs.size(); ++i) {
      const std::string &a = AArgs[i];
      if (std::find(AFlags.begin(), AFlags.end(), a) != AFlags.end()) {
        Given.emplace_back(a, std::string());
      } else if (std::find(AWithValue.begin(), AWithValue.end(), a) != AWithValue.end()) {
        // A value that looks like the next option is that option, not this one's value.
        if (i + 1 >= AArgs.size() || AArgs[i + 1].rfind("--", 0) == 0) {
          Say(Format(u"%s needs a value", {UTF8ToString(a)}));
          return false;
        }
        Given.emplace_back(a, AArgs[++i]);
      } else {
        Say(Format(u"unknown option \"%s\"", {UTF8ToString(a)}));
        return false;
      }
    }
    return true;
  }
};

struct PdfOptions {
  bool Used = false;
  bool PDFA = false;
  String UserPassword, OwnerPassword;
  bool PermissionsGiven = false;
  TKDNPdfEncryptionPermissions Permissions;
};

// Fills AOptions from the options given with IN OUT; false (after saying why) on wrong use.
bool ParsePdfOptions(const std::vector<std::string> &AArgs, PdfOptions &AOptions) {
  Options options;
  if (!options.Parse(AArgs, {"--pdfa"}, {"--user-password", "--owner-password", "--permissions"})) return false;
  for (const auto &[name, value] : options.Given) {
    AOptions.Used = true;
    if (name == "--pdfa") {
      AOptions.PDFA = true;
    } else if (name == "--user-password" || name == "--owner-password") {
      // An empty password is none: said as what it is, not as a missing option.
      if (value.empty()) {
        Say(Format(u"%s takes a password that is not empty", {UTF8ToString(name)}));
        return false;
      }
      (name == "--user-password" ? AOptions.UserPassword : AOptions.OwnerPassword) = UTF8ToString(value);
    } else {
      AOptions.PermissionsGiven = true;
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
      const std::string list = value + ",";
      for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
        const std::string word = list.substr(start, comma - start);
        if (word.empty() || word == "none") continue;
        bool found = false;
        for (const auto &n : names)
          if (word == n.name) AOptions.Permissions.Include(n.value), found = true;
        if (!found) {
          Say(Format(u"unknown permission \"%s\"", {UTF8ToString(word)}));
          return false;
        }
      }
    }
  }
  const bool encrypted = !AOptions.UserPassword.empty() || !AOptions.OwnerPassword.empty();
  if (AOptions.PDFA && encrypted) {
    Say(u"a PDF/A file cannot be encrypted: --pdfa takes no password");
    return false;
  }
  if (AOptions.PermissionsGiven && !encrypted) {
    Say(u"permissions hold only in an encrypted file: --permissions needs --owner-password");
    return false;
  }
  if (!AOptions.UserPassword.empty() && AOptions.OwnerPassword.empty()) {
    Say(u"a user password needs an owner password too (--owner-password)");
    return false;
  }
  // Without a list, an encrypted file allows everything but editing.
  if (!AOptions.PermissionsGiven && encrypted)
    AOptions.Permissions = {epPrinting,     epContentCopy,       epAuthoringComment,
                            epFillingForms, epContentExtraction, epPrintingHighResolution};
  return true;
}

void TestSignal(const char *APoint);

int Convert(const String &in, const String &out, const std::vector<std::string> &args) {
  if (!ReadFormat(in)) return kUsage;
  const TKDNFormat *to = KDNFormatOfFile(out);
  if (!to || !(to->Writes & kCarried) || !KDNWrittenAs(*to, out)) {
    Say(Format(u"%s: cannot write this format (use %s)", {out, UTF8ToString(Extensions(true))}));
    return kUsage;
  }
  PdfOptions pdf;
  if (!ParsePdfOptions(args, pdf)) return kUsage;
  if (pdf.Used && to->Type != aftPDF) {
    Say(u"the PDF options need a .pdf output");
    return kUsage;
  }
  if (RefuseSameFile(in, out)) return kUsage;
  TQuorvelVcl doc;
  // The load and what is made of it are held to one memory budget together.
  doc.BeginConversion(in);
  int rc = Guarded(in, [&] { doc.LoadFromFile(in); });
  if (rc != kDone) return rc;
  const Integer loadWarnings = SayWarnings(in, doc);
  // The conversion's work ends with its save: a signal once the new file is in place waits, and
  // the program ends as if none came.
  KDNHoldSignalsAfterSave();
  rc = Guarded(out, [&] {
    if (pdf.Used)
      doc.SaveToFilePDF(out, pdf.PDFA, pdf.UserPassword, pdf.OwnerPassword, pdf.Permissions);
    else
      doc.SaveToFile(out);
  });
  TestSignal("saved");
  if (rc == kDone) {
    SayWarnings(out, doc, loadWarnings);
    SayPicturesNotShown(in, doc);
  }
  return rc;
}

// The page-name pattern of render: one printf-style page number (%d, %3d, %03d), "%%" for a
// percent sign, nothing else after a '%'. A width pads with zeros whether or not it says so: %3d
// gives 001 as %03d does, never blanks in a file's name.
struct PageNames {
  std::string Pattern;  // UTF-8, as given, with a width's '0'
  bool Parse(const std::string &AOut) {
    int numbers = 0;
    std::string pattern;
    for (size_t i = 0; i < AOut.size(); ++i) {
      pattern += AOut[i];
      if (AOut[i] != '%') continue;
      if (i + 1 < AOut.size() && AOut[i + 1] == '%') {
        pattern += AOut[++i];
        continue;
      }
      size_t j = i + 1;
      if (j < AOut.size() && AOut[j] == '0') ++j;
      const size_t width = j;
      while (j < AOut.size() && AOut[j] >= '0' && AOut[j] <= '9') ++j;
      if (j >= AOut.size() || AOut[j] != 'd' || j - width > 2) return false;
      if (j > width && width == i + 1) pattern += '0';
      pattern += AOut.substr(i + 1, j - i);
      ++numbers;
      i = j;
    }
    Pattern = pattern;
    return numbers == 1;
  }
  String Name(int APage) const {
    std::vector<char> name(Pattern.size() + 64);
    std::snprintf(name.data(), name.size(), Pattern.c_str(), APage);
    return UTF8ToString(name.data());
  }
};

// A whole decimal number, nothing after it.
bool WholeNumber(const std::string &AText, int &AValue) {
  if (AText.empty() || AText.size() > 9) return false;
  for (char c : AText)
    if (c < '0' || c > '9') return false;
  AValue = std::atoi(AText.c_str());
  return true;
}

// The ending signals wait from here to the end of the process (they are never let through again):
// the program then ends as it would have without them.
void HoldEndingSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

// For the program's own tests: QUORVEL_TEST_SIGNAL=POINT:NUMBER sends the process that signal at
// that point of a render (page-written, page-committed, done) or of a convert (saved), so that a stop at each point is
// tested without depending on timing.
void TestSignal(const char *APoint) {
  static const char *wanted = std::getenv("QUORVEL_TEST_SIGNAL");
  if (!wanted) return;
  const char *colon = std::strchr(wanted, ':');
  if (!colon || std::strncmp(wanted, APoint, static_cast<size_t>(colon - wanted)) != 0 ||
      std::strlen(APoint) != static_cast<size_t>(colon - wanted))
    return;
  ::kill(::getpid(), std::atoi(colon + 1));
}

// A render holds a file open for each page until all are written: the process may open as many
// files as the system lets it, not only the default number.
void AllowOpenFiles(Integer APages) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= static_cast<rlim_t>(APages) + 64) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

int Render(const String &in, const String &out, const std::vector<std::string> &args) {
  PageNames names;
  if (!names.Parse(StringToUTF8(out)) || LowerCase(ExtractFileExt(out)) != u".png") {
    Say(Format(u"%s: the output name must hold one page number (%%d, or %%03d for 001 ...) and end in .png", {out}));
    return kUsage;
  }
  Options options;
  if (!options.Parse(args, {}, {"--dpi"})) return kUsage;
  int dpi = 96;
  for (const auto &given : options.Given) {
    if (!WholeNumber(given.second, dpi) || dpi < KDNPagePictureMinDpi || dpi > KDNPagePictureMaxDpi) {
      Say(Format(u"--dpi takes a whole number from %d to %d, not \"%s\"",
                 {KDNPagePictureMinDpi, KDNPagePictureMaxDpi, UTF8ToString(given.second)}));
      return kUsage;
    }
  }
  if (!ReadFormat(in)) return kUsage;
  TQuorvelVcl doc;
  // The load and what is made of it are held to one memory budget together.
  doc.BeginConversion(in);
  int rc = Guarded(in, [&] { doc.LoadFromFile(in); });
  if (rc != kDone) return rc;
  SayWarnings(in, doc);
  // Every page is written to a temporary file first, each held open until all are written: a
  // file that cannot be made, a full disk or a signal on the way leaves the older pictures of
  // these names as they were. Only then are they put in place, all at once as a signal sees it.
  std::vector<std::unique_ptr<TKDNSafeFile>> pages;
  std::vector<String> pageNames;
  // Said here rather than by Guarded: they name the input and the page, not the output pattern.
  struct PageTooLarge {
    Integer Page;
  };
  struct PageIsInput {
    String Name;
  };
  try {
    rc = Guarded(out, [&] {
      TKDNPagePictures pictures(doc.Editor(), dpi);
      AllowOpenFiles(pictures.Count());
      for (Integer i = 0; i < pictures.Count(); ++i) {
        const String name = names.Name(i + 1);
        if (SameFile(in, name)) throw PageIsInput{name};
        // The page goes to its file as it is encoded: it is held once, in the page's picture, which
        // is asked of the memory budget before it is taken.
        auto file = std::make_unique<TKDNSafeFile>(name);
        try {
          file->Write([&](TStream *AStream) { pictures.WritePagePNG(i, AStream); });
        } catch (const std::bad_alloc &) {
          throw PageTooLarge{i + 1};
        }
        pages.push_back(std::move(file));
        pageNames.push_back(name);
        TestSignal("page-written");
      }
    });
  } catch (const PageTooLarge &e) {
    Say(AboutFile(in, Format(u"page %d is too large to render at %d dpi", {e.Page, dpi})));
    return kFileError;
  } catch (const PageIsInput &e) {
    RefuseSameFile(in, e.Name);
    return kUsage;
  }
  if (rc != kDone) return rc;
  // From here to the end of the process a signal waits: a finished set of pages is never taken for
  // a stopped one, and a stop never finds a part of the set in place.
  HoldEndingSignals();
  size_t committed = 0;
  rc = Guarded(out, [&] {
    for (; committed < pages.size(); ++committed) {
      pages[committed]->Commit();
      TestSignal("page-committed");
    }
  });
  if (rc != kDone) {
    // A page the system would not put in place (seldom: the disk failed while writing it out):
    // those already in place go too, as a partial set would pass for whole.
    KDNRemoveCreated(
        std::vector<String>(pageNames.begin(), pageNames.begin() + static_cast<std::ptrdiff_t>(committed)));
    return rc;
  }
  TestSignal("done");
  SayPicturesNotShown(in, doc);
  return kDone;
}

}  // namespace

int main(int argc, char **argv) {
  // A write past the shell's limit on a file's size (ulimit -f) would end the process at once and
  // leave its temporary files beside the output; refused instead, it fails like a full disk: the
  // save says "File too large" and removes what it wrote.
  std::signal(SIGXFSZ, SIG_IGN);
  // Ctrl-C, Ctrl-\, a kill or a closed terminal during a save remove what the save made so far.
  KDNRemoveCreatedOnSignals();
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
  if (cmd == "convert" || cmd == "render") {
    // Options may stand anywhere after the command, before the file names as well as after them;
    // "--" ends them (for a file whose name starts with "--").
    const std::vector<std::string> withValue =
        cmd == "convert" ? std::vector<std::string>{"--user-password", "--owner-password", "--permissions"}
                         : std::vector<std::string>{"--dpi"};
    std::vector<std::string> files, options;
    bool ended = false;
    for (int i = 2; i < argc; ++i) {
      const std::string a = argv[i];
      if (ended || a.rfind("--", 0) != 0) {
        files.push_back(a);
      } else if (a == "--") {
        ended = true;
      } else {
        options.push_back(a);
        // A value that looks like the next option is left to it (the option then says it needs one).
        if (std::find(withValue.begin(), withValue.end(), a) != withValue.end() && i + 1 < argc &&
            std::string(argv[i + 1]).rfind("--", 0) != 0)
          options.push_back(argv[++i]);
      }
    }
    // What is wrong is said before the usage: an option of the other command, a file name that
    // an option took as its value, a count of names that is not two.
    const std::vector<std::string> other =
        cmd == "convert" ? std::vector<std::string>{"--dpi"}
                         : std::vector<std::string>{"--pdfa", "--user-password", "--owner-password", "--permissions"};
    for (const std::string &o : options)
      if (std::find(other.begin(), other.end(), o) != other.end()) {
        Say(Format(u"%s is an option of %s, not of %s",
                   {UTF8ToString(o), String(cmd == "convert" ? u"render" : u"convert"), UTF8ToString(cmd)}));
        return Usage();
      }
    if (files.size() == 2) {
      String in = UTF8ToString(files[0]), out = UTF8ToString(files[1]);
      return cmd == "convert" ? Convert(in, out, options) : Render(in, out, options);
    }
    String given;
    for (const std::string &f : files) given += (given.empty() ? u"" : u", ") + String(u"\"") + UTF8ToString(f) + u"\"";
    String took;
    for (size_t i = 0; i + 1 < options.size(); ++i)
      if (std::find(withValue.begin(), withValue.end(), options[i]) != withValue.end() && files.size() < 2)
        took += Format(u"; %s took \"%s\" as its value", {UTF8ToString(options[i]), UTF8ToString(options[i + 1])});
    Say(Format(u"%s needs two file names, IN and OUT; given %s%s%s",
               {UTF8ToString(cmd), Counted(static_cast<Integer>(files.size()), u"name", u"names"),
                String(given.empty() ? u"" : u": ") + given, took}));
    return Usage();
  }
  if (cmd == "--help" || cmd == "-h" || cmd == "--version")
    Say(Format(u"%s takes nothing after it", {UTF8ToString(cmd)}));
  else if (cmd.rfind("-", 0) == 0)
    Say(Format(u"\"%s\" stands before the command: the command (convert or render) comes first, its options after it",
               {UTF8ToString(cmd)}));
  else
    Say(Format(u"unknown command \"%s\" (use convert or render)", {UTF8ToString(cmd)}));
  return Usage();
}
