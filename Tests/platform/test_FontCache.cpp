// The font cache, from the outside: fresh processes of the probe program ask for faces as
// conversions do, each with a cache folder of the test's own. Their answers are compared with
// fontconfig's own answers, asked here directly; whether a process started fontconfig is told by
// fontconfig itself, asked (FC_DEBUG) to report each configuration file it loads.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "gdi/KDNFontCache.h"
#include "gdi/KDNFontsLinux.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string &AText) {
  std::string q = "'";
  for (char c : AText) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct TProbeRun {
  std::map<std::string, std::string> Answers;
  bool StartedFontconfig = false;
};

// Runs the probe program over the requests with the variables given ("NAME=VALUE") added to the
// environment.
TProbeRun RunProbe(const std::vector<std::string> &AVariables, const std::vector<std::string> &ARequests) {
  std::string command = "env";
  for (const std::string &v : AVariables) command += " " + Quoted(v);
  command += " FC_DEBUG=1024 " + Quoted(QUORVEL_FONT_CACHE_PROBE);
  for (const std::string &r : ARequests) command += " " + Quoted(r);
  TProbeRun run;
  std::istringstream out(test::CommandOutput(command + " 2>/dev/null"));
  for (std::string line; std::getline(out, line);) {
    if (line.find("Loading config file") != std::string::npos) run.StartedFontconfig = true;
    if (line.rfind("= ", 0) != 0) continue;
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) run.Answers[line.substr(2, tab - 2)] = line.substr(tab + 1);
  }
  return run;
}

// fontconfig's best face for a pattern, as "file<tab>index", with the face's family and whether
// it has a character.
struct TMatch {
  std::string Face = "none";
  std::string Family;
  bool HasChar = false;
};

TMatch Match(FcPattern *APattern, char32_t AChar) {
  FcPatternAddBool(APattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, APattern, FcMatchPattern);
  FcDefaultSubstitute(APattern);
  FcResult result;
  TMatch m;
  if (FcPattern *match = FcFontMatch(nullptr, APattern, &result)) {
    FcChar8 *file = nullptr, *family = nullptr;
    int index = 0;
    FcCharSet *chars = nullptr;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      m.Face = std::string(reinterpret_cast<char *>(file)) + "\t" + std::to_string(index);
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) m.Family = reinterpret_cast<char *>(family);
    m.HasChar = FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, AChar);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(APattern);
  return m;
}

TMatch MatchFamily(const std::string &AFamily, bool ABold, bool AItalic, char32_t AChar = 0) {
  FcInit();
  FcPattern *p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(AFamily.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, ABold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, AItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return Match(p, AChar);
}

TMatch MatchChar(char32_t AChar) {
  FcInit();
  FcPattern *p = FcPatternCreate();
  FcCharSet *chars = FcCharSetCreate();
  FcCharSetAddChar(chars, AChar);
  FcPatternAddCharSet(p, FC_CHARSET, chars);
  FcCharSetDestroy(chars);
  return Match(p, AChar);
}

// The face a document font name gets, in a document that says the font is of AKind ("serif",
// "fixed", or none): its stand-in family when fontconfig has a face of that family; else the face
// fontconfig puts in for the name (it knows the kind of many common names), unless that is only
// its sans-serif default and the document says serif or fixed, which then decides.
std::string ExpectedFace(const std::string &AName, bool ABold, bool AItalic, const std::string &AKind = "") {
  const std::string family = StringToUTF8(KDNFontAlias(UTF8ToString(AName)));
  const TMatch named = MatchFamily(family, ABold, AItalic);
  if (strcasecmp(named.Family.c_str(), family.c_str()) == 0 || (AKind != "serif" && AKind != "fixed") ||
      named.Face != MatchFamily("sans-serif", ABold, AItalic).Face)
    return named.Face;
  const std::string stand = AKind == "serif" ? "Liberation Serif" : "Liberation Mono";
  const TMatch m = MatchFamily(stand, ABold, AItalic);
  return strcasecmp(m.Family.c_str(), stand.c_str()) == 0
             ? m.Face
             : MatchFamily(AKind == "serif" ? "serif" : "monospace", ABold, AItalic).Face;
}

// The face for a character the regular DejaVu Sans lacks: DejaVu Sans or Serif when they have it,
// else the face fontconfig finds for it if that face has it, else DejaVu Sans itself.
std::string ExpectedFallback(char32_t AChar) {
  for (const std::string &f : {std::string("DejaVu Sans"), std::string("DejaVu Serif")}) {
    const TMatch m = MatchFamily(f, false, false, AChar);
    if (strcasecmp(m.Family.c_str(), f.c_str()) == 0 && m.HasChar) return m.Face;
  }
  const TMatch m = MatchChar(AChar);
  return m.HasChar ? m.Face : ExpectedFace("DejaVu Sans", false, false);
}

// The installed families, as a set of lower-case names.
std::set<std::string> FamilySet(const std::string &AList) {
  std::set<std::string> set;
  std::istringstream in(AList);
  for (std::string f; std::getline(in, f, '|');) {
    for (char &c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!f.empty() && f[0] != '@') set.insert(f);
  }
  return set;
}

std::string ExpectedFamilies() {
  FcInit();
  std::string list;
  FcPattern *pattern = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet *fonts = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8 *family = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
        list += std::string(reinterpret_cast<char *>(family)) + "|";
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return list;
}

// What fontconfig answers, request by request, for the probe's requests.
std::map<std::string, std::string> Expected(const std::vector<std::string> &ARequests) {
  std::map<std::string, std::string> expected;
  for (const std::string &r : ARequests) {
    if (r == "families") {
      expected[r] = ExpectedFamilies();
    } else if (r.rfind("U+", 0) == 0) {
      expected[r] = ExpectedFallback(static_cast<char32_t>(std::strtoul(r.c_str() + 2, nullptr, 16)));
    } else {
      std::string name = r, kind;
      if (name.find('/') != name.rfind('/')) {
        kind = name.substr(name.rfind('/') + 1);
        name.resize(name.rfind('/'));
      }
      const std::string style = name.substr(name.rfind('/') + 1);
      expected[r] = ExpectedFace(name.substr(0, name.rfind('/')), style.find('b') != std::string::npos,
                                 style.find('i') != std::string::npos, kind);
    }
  }
  return expected;
}

void ExpectAnswers(const TProbeRun &ARun, const std::map<std::string, std::string> &AExpected,
                   const std::string &AWhen) {
  for (const auto &[request, answer] : AExpected) {
    auto it = ARun.Answers.find(request);
    ASSERT_NE(it, ARun.Answers.end()) << AWhen << ": no answer for " << request;
    if (request == "families")
      EXPECT_EQ(FamilySet(it->second), FamilySet(answer)) << AWhen;
    else
      EXPECT_EQ(it->second, answer) << AWhen << ": " << request;
  }
}

const std::vector<std::string> kRequests = {
    "Arial/r",
    "Arial/b",
    "Times New Roman/i",
    "Calibri/bi",
    "Cambria/r",
    "Courier New/r",
    "DejaVu Sans/b",
    "Symbol/r",
    "monospace/r",
    "Quorvel No Such Family/r",
    "U+4E2D",
    "U+2603",
    "U+1F600",
    "families",
    // Fonts a document says are serif or fixed pitch: fontconfig's face where it knows the name.
    "Palatino/r/serif",
    "Georgia/bi/fixed",
    "Quorvel No Such Family/b/serif",
    "Quorvel No Such Family/i/fixed",
    "DejaVu Sans/r/serif",
    "Quorvel No Such Family/r/sans",
};

TEST(FontCache, AWarmProcessAnswersAsFontconfigWithoutStartingIt) {
  const fs::path dir = test::FreshTestFolder("quorvel-fontcache-");
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + dir.string()};
  const auto expected = Expected(kRequests);
  ASSERT_EQ(expected.at("Arial/r").find("none"), std::string::npos) << "no fonts installed";
  // A font the system lacks and fontconfig knows as serif gets fontconfig's face, not the
  // document's stand-in for its kind (before: Palatino said to be serif was set in Liberation Serif,
  // a fifth narrower than the DejaVu Serif every other program shows for it).
  ASSERT_NE(expected.at("Palatino/r/serif"), ExpectedFace("Liberation Serif", false, false))
      << "fontconfig here knows nothing of Palatino: this test cannot see the fault";

  const TProbeRun cold = RunProbe(env, kRequests);
  ASSERT_TRUE(cold.StartedFontconfig) << "fontconfig reports no start: this test cannot see one";
  ExpectAnswers(cold, expected, "cold");
  const TProbeRun warm = RunProbe(env, kRequests);
  EXPECT_FALSE(warm.StartedFontconfig);
  ExpectAnswers(warm, expected, "warm");

  // A new request goes to fontconfig; then the old and the new are both known.
  const std::vector<std::string> more = {"Arial/i", "Calibri/r"};
  const TProbeRun added = RunProbe(env, more);
  EXPECT_TRUE(added.StartedFontconfig);
  ExpectAnswers(added, Expected(more), "a new request");
  std::vector<std::string> all = kRequests;
  all.insert(all.end(), more.begin(), more.end());
  const TProbeRun both = RunProbe(env, all);
  EXPECT_FALSE(both.StartedFontconfig);
  ExpectAnswers(both, Expected(all), "warm again");
  fs::remove_all(dir);
}

TEST(FontCache, AFontAddedToAConfiguredFolderIsFound) {
  KDN_REQUIRE_TOOL(test::HavePythonModule("fontTools"), "python3-fonttools");
  const fs::path dir = test::FreshTestFolder("quorvel-fontcache-");
  fs::create_directories(dir / "fonts");
  fs::create_directories(dir / "fccache");
  FcInit();
  FcChar8 *system = FcConfigFilename(nullptr);
  ASSERT_NE(system, nullptr);
  // fontconfig's own cache of the new folder goes to a folder of the test's too.
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>"
                                    << (dir / "fccache").string() << "</cachedir>\n  <include>"
                                    << reinterpret_cast<char *>(system) << "</include>\n  <dir>"
                                    << (dir / "fonts").string() << "</dir>\n</fontconfig>\n";
  FcStrFree(system);
  // A copy of DejaVu Sans under a family of its own.
  const std::string source = MatchFamily("DejaVu Sans", false, false).Face;
  ASSERT_NE(source, "none");
  const std::string family = "Quorvel Cache Test Sans";
  std::ofstream(dir / "rename.py") << "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
                                      "for r in f['name'].names:\n"
                                      "    if r.nameID in (1, 4, 16, 21): r.string = sys.argv[3]\n"
                                      "    elif r.nameID in (6, 20): r.string = sys.argv[3].replace(' ', '')\n"
                                      "f.save(sys.argv[2])\n";
  const fs::path renamed = dir / "renamed.ttf";
  ASSERT_EQ(
      std::system(("/usr/bin/python3 " + Quoted((dir / "rename.py").string()) + " " +
                   Quoted(source.substr(0, source.find('\t'))) + " " + Quoted(renamed.string()) + " " + Quoted(family))
                      .c_str()),
      0);

  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + (dir / "cache").string(),
                                        "FONTCONFIG_FILE=" + (dir / "fonts.conf").string()};
  // DejaVu Sans is asked too, so that the last step has every answer in the cache.
  const std::vector<std::string> request = {family + "/r", "DejaVu Sans/r"};
  const std::string dejavu = ExpectedFace("DejaVu Sans", false, false);
  TProbeRun run = RunProbe(env, request);
  EXPECT_EQ(run.Answers[request[0]], dejavu) << "before the font is there";
  run = RunProbe(env, request);
  EXPECT_FALSE(run.StartedFontconfig) << "the cache serves this configuration";
  EXPECT_EQ(run.Answers[request[0]], dejavu);

  const fs::path added = dir / "fonts" / "added.ttf";
  fs::copy_file(renamed, added);
  run = RunProbe(env, request);
  EXPECT_TRUE(run.StartedFontconfig) << "the font folder changed";
  EXPECT_EQ(run.Answers[request[0]], added.string() + "\t0");
  run = RunProbe(env, request);
  EXPECT_FALSE(run.StartedFontconfig);
  EXPECT_EQ(run.Answers[request[0]], added.string() + "\t0");

  // The font spoilt where it is: its folder looks as it did, but the face cannot be opened.
  std::ofstream(added, std::ios::binary | std::ios::trunc) << "not a font";
  run = RunProbe(env, request);
  EXPECT_TRUE(run.StartedFontconfig) << "a cached face that cannot be opened";
  EXPECT_EQ(run.Answers[request[0]], dejavu);
  fs::remove_all(dir);
}

// A process that asks fontconfig for new answers saves them once, as it ends, added at the end of
// the file: the file stays the same file with the same bytes, grown by the new answers alone, so
// that adding to a large cache costs what is added (before: the whole file was read and written
// again at the first new answer, at each doubling of their number and at the end).
TEST(FontCache, NewAnswersAreAddedToTheFileOnce) {
  const fs::path dir = test::FreshTestFolder("quorvel-fontcache-");
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + dir.string()};
  ASSERT_TRUE(RunProbe(env, kRequests).StartedFontconfig);
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir / "quorvel")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string before = test::ReadFileBytes(files[0]);
  struct stat st;
  ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
  const ino_t inode = st.st_ino;

  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (dir / "quorvel").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  std::vector<std::string> more;
  for (int i = 1; i <= 6; ++i) more.push_back("Quorvel Added Family " + std::to_string(i) + "/r");
  for (const char *c : {"U+2654", "U+2655", "U+2656"}) more.emplace_back(c);
  const TProbeRun added = RunProbe(env, more);
  EXPECT_TRUE(added.StartedFontconfig);
  ExpectAnswers(added, Expected(more), "new requests");
  int writes = 0;
  alignas(inotify_event) char events[16384];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
    for (ssize_t at = 0; at < n;) {
      const auto *e = reinterpret_cast<const inotify_event *>(events + at);
      if (e->len > 0 && files[0].filename() == e->name) ++writes;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  ::close(watch);
  EXPECT_EQ(writes, 1) << "the file is written once";
  const std::string after = test::ReadFileBytes(files[0]);
  ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode) << "added to, not replaced";
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_GT(after.size(), before.size());
  EXPECT_LT(after.size() - before.size(), 2048u) << "nine answers";

  std::vector<std::string> all = kRequests;
  all.insert(all.end(), more.begin(), more.end());
  const TProbeRun warm = RunProbe(env, all);
  EXPECT_FALSE(warm.StartedFontconfig);
  ExpectAnswers(warm, Expected(all), "the added answers read back");
  fs::remove_all(dir);
}

// A process reads the answers it asks for and not the others: one damaged answer it does not ask
// for costs it nothing (before: the whole file was read and checked at every start, so that one
// damaged byte anywhere, as every answer ever kept, weighed on each process). The damaged answer
// itself is asked of fontconfig again and the file written anew with every answer.
TEST(FontCache, AProcessReadsOnlyTheAnswersItAsksFor) {
  const fs::path dir = test::FreshTestFolder("quorvel-fontcache-");
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + dir.string()};
  const std::vector<std::string> asked = {"Arial/r", "U+4E2D", "families"};
  const std::vector<std::string> other = {"Quorvel Other Family/b", "U+2603"};
  std::vector<std::string> all = asked;
  all.insert(all.end(), other.begin(), other.end());
  ASSERT_TRUE(RunProbe(env, all).StartedFontconfig);
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir / "quorvel")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  std::string bytes = test::ReadFileBytes(files[0]);
  const size_t name = bytes.find("Quorvel Other Family");
  ASSERT_NE(name, std::string::npos);
  bytes[name + 8] ^= 0x20;
  std::ofstream(files[0], std::ios::binary | std::ios::trunc) << bytes;

  const TProbeRun run = RunProbe(env, asked);
  EXPECT_FALSE(run.StartedFontconfig);
  ExpectAnswers(run, Expected(asked), "the damaged answer not asked for");
  const TProbeRun damaged = RunProbe(env, other);
  EXPECT_TRUE(damaged.StartedFontconfig);
  ExpectAnswers(damaged, Expected(other), "the damaged answer asked for");
  const TProbeRun again = RunProbe(env, all);
  EXPECT_FALSE(again.StartedFontconfig) << "the file is written anew with every answer";
  ExpectAnswers(again, Expected(all), "written anew");
  fs::remove_all(dir);
}

// The answers added at the end of the file are looked up as the sorted ones are: a process reads
// those it asks for, and a damaged added answer it does not ask for costs it nothing (before: every
// added answer was read and decoded at each start, and the added answers after a damaged one were
// not used at all). The damaged one asked for is asked of fontconfig again and the file written
// anew with every answer.
TEST(FontCache, AProcessReadsOnlyTheAddedAnswersItAsksFor) {
  const fs::path dir = test::FreshTestFolder("quorvel-fontcache-");
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + dir.string()};
  const std::vector<std::string> first = {"Quorvel Tail Family One/r"};
  const std::vector<std::string> later = {"Quorvel Tail Family Two/b", "U+2654", "Arial/r"};
  ASSERT_TRUE(RunProbe(env, {"Arial/r"}).StartedFontconfig);
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir / "quorvel")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const uintmax_t whole = fs::file_size(files[0]);
  ASSERT_TRUE(RunProbe(env, first).StartedFontconfig);
  ASSERT_TRUE(RunProbe(env, later).StartedFontconfig);
  ASSERT_GT(fs::file_size(files[0]), whole) << "the answers were added, not written whole";
  std::string bytes = test::ReadFileBytes(files[0]);
  const size_t name = bytes.find("Quorvel Tail Family One");
  ASSERT_NE(name, std::string::npos);
  ASSERT_GT(name, whole) << "among the added answers";
  bytes[name + 8] ^= 0x20;
  std::ofstream(files[0], std::ios::binary | std::ios::trunc) << bytes;

  // And a record cut short at the end, as a process ended in the middle of adding leaves it.
  bytes += std::string("\x20\0\0\0\x01Quo", 8);
  std::ofstream(files[0], std::ios::binary | std::ios::trunc) << bytes;

  const TProbeRun run = RunProbe(env, later);
  EXPECT_FALSE(run.StartedFontconfig) << "the added answers after a damaged one that is not asked for";
  ExpectAnswers(run, Expected(later), "added answers");
  const TProbeRun damaged = RunProbe(env, first);
  EXPECT_TRUE(damaged.StartedFontconfig);
  ExpectAnswers(damaged, Expected(first), "the damaged added answer asked for");
  std::vector<std::string> all = first;
  all.insert(all.end(), later.begin(), later.end());
  const TProbeRun again = RunProbe(env, all);
  EXPECT_FALSE(again.StartedFontconfig) << "the file is written anew with every answer";
  ExpectAnswers(again, Expected(all), "written anew");
  fs::remove_all(dir);
}

// A warm process reads the cache file once: looking an answer up costs no system call (before:
// each probe of the halving read its entry's offset, length and record, three reads, some 1,700 in
// a one-page conversion). The kernel counts the process's reads; a process asking many requests
// makes as many as one asking one.
TEST(FontCache, ALookUpCostsNoSystemCall) {
  const fs::path dir = test::FreshTestFolder("quorvel-fontcache-");
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + dir.string()};
  // Many names that fontconfig knows nothing of, each answered by the same face, and characters:
  // the requests differ in the cache's look-ups alone.
  std::vector<std::string> many;
  for (int i = 1; i <= 60; ++i) many.push_back("Quorvel Unknown Family " + std::to_string(i) + "/r");
  for (const char *c : {"U+2654", "U+2655", "U+2656", "U+2657", "U+4E2D"}) many.emplace_back(c);
  ASSERT_TRUE(RunProbe(env, many).StartedFontconfig);
  const std::vector<std::string> one = {many.front(), many.back(), "reads"};
  std::vector<std::string> all = many;
  all.emplace_back("reads");
  const TProbeRun few = RunProbe(env, one), lots = RunProbe(env, all);
  ASSERT_FALSE(few.StartedFontconfig);
  ASSERT_FALSE(lots.StartedFontconfig);
  ExpectAnswers(lots, Expected(many), "warm");
  const long fewReads = std::stol(few.Answers.at("reads")), lotsReads = std::stol(lots.Answers.at("reads"));
  EXPECT_LE(lotsReads - fewReads, 4) << fewReads << " reads for 2 requests, " << lotsReads << " for " << many.size();
  fs::remove_all(dir);
}

TEST(FontCache, ADamagedOrStaleCacheIsNotUsed) {
  const fs::path dir = test::FreshTestFolder("quorvel-fontcache-");
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + dir.string()};
  const std::vector<std::string> requests = {"Arial/r", "Quorvel No Such Family/b", "U+4E2D", "families"};
  const auto expected = Expected(requests);
  ExpectAnswers(RunProbe(env, requests), expected, "cold");
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir / "quorvel")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string good = test::ReadFileBytes(files[0]);
  ASSERT_GT(good.size(), 64u);

  std::string garbage(4000, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x20;
  // A whole header, then a text that claims four gigabytes.
  std::string huge = good.substr(0, 8 + 4 + 1 + 4) + "E" + std::string("\xF0\xFF\xFF\xFF", 4);
  const struct {
    const char *Name;
    std::string Bytes;
  } damages[] = {
      {"garbage", garbage},
      {"half of it", good.substr(0, good.size() / 2)},
      {"one byte changed", flipped},
      {"empty", ""},
      {"a length past its end", huge},
  };
  for (const auto &d : damages) {
    std::ofstream(files[0], std::ios::binary | std::ios::trunc) << d.Bytes;
    const TProbeRun run = RunProbe(env, requests);
    EXPECT_TRUE(run.StartedFontconfig) << d.Name;
    ExpectAnswers(run, expected, d.Name);
    EXPECT_FALSE(RunProbe(env, requests).StartedFontconfig) << d.Name << ": the cache is written anew";
  }

  // A setting fontconfig reads that changed: the language it prefers faces for.
  EXPECT_TRUE(RunProbe({env[0], "FC_LANG=ja"}, requests).StartedFontconfig);

  // A cache folder that cannot be made: no cache, the same answers.
  std::ofstream(dir / "a-file") << "x";
  const std::vector<std::string> nowhere = {"XDG_CACHE_HOME=" + (dir / "a-file").string()};
  ExpectAnswers(RunProbe(nowhere, requests), expected, "no cache folder");
  EXPECT_TRUE(RunProbe(nowhere, requests).StartedFontconfig);
  fs::remove_all(dir);
}

// The file's reader takes back what its writer wrote, and nothing less or changed.
TEST(FontCache, TheReaderRefusesEveryCutOrChangedFile) {
  TKDNFontAnswersFile data;
  data.FontconfigVersion = 21401;
  data.Environment = {{"HOME", true, "/home/u"}, {"FONTCONFIG_FILE", false, ""}};
  data.Stamps = {{"/etc/fonts/fonts.conf", true, 1, 2, 3, 4}, {"/home/u/.fonts", false, 0, 0, 0, 0}};
  data.Families[{"Liberation Sans", 1}] = {true, "/f/LiberationSans-Bold.ttf", 0, "Liberation Sans"};
  data.Families[{"Nothing", 0}] = {};
  data.Files = {"/f/wqy.ttc"};
  data.Fallbacks = {{0x2603, TKDNFontFallbackAnswer::kNoFace, 0}, {0x4E2D, 0, 1}};
  data.Listed = true;
  data.Listing = {"Carlito", "DejaVu Sans"};
  const std::string bytes = KDNFontCacheEncode(data);
  TKDNFontAnswersFile read;
  ASSERT_TRUE(KDNFontCacheDecode(bytes.data(), bytes.size(), read));
  EXPECT_EQ(read, data);
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(KDNFontCacheDecode(bytes.data(), n, read)) << "cut to " << n << " bytes";
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string changed = bytes;
    changed[i] ^= 0x01;
    EXPECT_FALSE(KDNFontCacheDecode(changed.data(), changed.size(), read)) << "byte " << i << " changed";
  }
}

}  // namespace
}  // namespace kdn
