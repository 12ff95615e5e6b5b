// The census of what a DOCX save keeps: every corpus DOCX is saved DOCX -> DOCX, and for each part
// (document, headers, footers, notes, comments, settings, numbering, styles) the count of every
// element name and of every attribute name (per element) of the save is set against the file's.
// A kind whose count falls fails, unless the one list below names it as a normalisation, with its
// reason. A save of that save writes the same kinds as often as the first. Counted by a plain tag
// scan of the package's bytes (the zip reader alone), not by the XML reader the library shares.
// Docx_census.py beside it makes the same census through the command-line converter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DocxPackageCheck.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// What a save writes otherwise without losing anything of the document: each kind (an element
// "<name", or an attribute "element@name", "*" for any element) whose count may fall, and why.
struct TCensusNormalisation {
  const char *Kind;
  const char *Reason;
};
constexpr TCensusNormalisation kCensusNormalisations[] = {
    {"*@w:rsidR", "revision-session ids: bookkeeping of the program that last edited the file"},
    {"*@w:rsidRDefault", "revision-session ids"},
    {"*@w:rsidP", "revision-session ids"},
    {"*@w:rsidRPr", "revision-session ids"},
    {"*@w:rsidDel", "revision-session ids"},
    {"*@w:rsidSect", "revision-session ids"},
    {"*@w:rsidTr", "revision-session ids"},
    {"*@w14:paraId", "paragraph ids of the editing program (bookkeeping); comment threads keep theirs"},
    {"*@w14:textId", "paragraph text ids (bookkeeping)"},
    {"<w:proofErr", "spelling and grammar marks: the checker's state, made again"},
    {"w:proofErr@w:type", "spelling and grammar marks"},
    {"<w:lastRenderedPageBreak", "where the last program laid a page out: a layout cache"},
    {"<w:r", "runs of the same formatting are merged"},
    {"<w:rPr", "runs of the same formatting are merged"},
    {"<w:t", "runs of the same formatting are merged"},
    {"w:t@xml:space", "runs of the same formatting are merged"},
    {"<w:fldSimple", "a simple field is written as a complex field (begin, instruction, result, end)"},
    {"w:fldSimple@w:instr", "a simple field is written as a complex field"},
    {"<mc:Fallback", "alternate content is written once, as the choice read (its fallback is made again)"},
};

bool CensusNormalised(const std::string &AKind) {
  const size_t at = AKind.find('@');
  const std::string any = at == std::string::npos ? std::string() : "*" + AKind.substr(at);
  return std::any_of(std::begin(kCensusNormalisations), std::end(kCensusNormalisations),
                     [&](const TCensusNormalisation &N) { return AKind == N.Kind || (!any.empty() && any == N.Kind); });
}

// The kinds a save still drops (a list under Tests/data/docx-census, each group with its reason):
// "part kind" lines, a kind "prefix:*" standing for every name of that prefix.
std::set<std::string> CensusKnownLosses(const std::string &AList) {
  std::set<std::string> lines;
  const std::string text = test::ReadFileBytes(test::DataFile("docx-census/" + AList));
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] != '#') lines.insert(line);
  }
  return lines;
}

// The known-loss line that covers kind AKind of part APart, empty when none does.
std::string CensusKnownLoss(const std::set<std::string> &AKnown, const std::string &APart, const std::string &AKind) {
  if (AKnown.count(APart + " " + AKind)) return APart + " " + AKind;
  const std::string name = AKind.substr(AKind[0] == '<' ? 1 : 0, AKind.find('@'));
  if (const size_t colon = name.find(':'); colon != std::string::npos)
    if (const std::string any = APart + " " + name.substr(0, colon + 1) + "*"; AKnown.count(any)) return any;
  return std::string();
}

// Files the reader refuses, each with its reason; every other corpus file loads.
const std::map<std::string, std::string> kCensusKnownBroken = {
    {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-4959857092198400.docx", "not a zip archive"},
    {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-6733884933668864.docx",
     "its theme part fails its CRC: the package is refused"},
};

// Files whose save of the save differs still, each with its reason.
const std::map<std::string, std::string> kCensusSavedAgainDiffers = {};

using TCensusCounts = std::map<std::string, int>;           // kind -> count
using TCensus = std::map<std::string, TCensusCounts>;  // part kind -> counts

// The kind of part a package name is, empty for the parts the census does not count.
std::string CensusPartKind(const std::string &AName) {
  static const std::pair<const char *, std::regex> kinds[] = {
      {"document", std::regex(R"(^word/document\d*\.xml$)", std::regex::icase)},
      {"header", std::regex(R"(^word/header\d*\.xml$)", std::regex::icase)},
      {"footer", std::regex(R"(^word/footer\d*\.xml$)", std::regex::icase)},
      {"footnotes", std::regex(R"(^word/footnotes\.xml$)", std::regex::icase)},
      {"endnotes", std::regex(R"(^word/endnotes\.xml$)", std::regex::icase)},
      {"comments", std::regex(R"(^word/comments\.xml$)", std::regex::icase)},
      {"settings", std::regex(R"(^word/settings\.xml$)", std::regex::icase)},
      {"numbering", std::regex(R"(^word/numbering\.xml$)", std::regex::icase)},
      {"styles", std::regex(R"(^word/styles\.xml$)", std::regex::icase)}};
  for (const auto &[kind, pattern] : kinds)
    if (std::regex_match(AName, pattern)) return kind;
  return std::string();
}

// The prefixes a save writes for the namespaces it writes: a name is counted under the prefix of
// its namespace, whatever prefix the file declared for it (a part written with "ns0:" for the
// WordprocessingML namespace holds the same names as one written with "w:").
constexpr std::pair<std::string_view, std::string_view> kCensusPrefixes[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r"},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", "mc"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/math", "m"},
    {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "wp"},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
    {"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic"},
    {"urn:schemas-microsoft-com:vml", "v"},
    {"urn:schemas-microsoft-com:office:office", "o"},
    {"urn:schemas-microsoft-com:office:word", "w10"},
    {"http://schemas.microsoft.com/office/word/2010/wordml", "w14"},
};

// The counts of a part's names. Not counted: the content of a fallback (alternate content's
// second telling), the bookmark a word processor leaves where the caret was (_GoBack), and a run
// and its properties where the run before it in its paragraph has the same properties (a save
// merges such runs).
void CensusCountNames(std::string_view AXml, TCensusCounts &ACounts) {
  int skipDepth = 0;  // > 0 inside mc:Fallback or a merged run's properties
  std::map<std::string, std::string, std::less<>> prefixes;  // declared prefix -> the one counted
  auto counted = [&](std::string AName) {
    const size_t colon = AName.find(':');
    if (colon == std::string::npos) return AName;
    const auto known = prefixes.find(std::string_view(AName).substr(0, colon));
    return known == prefixes.end() ? AName : known->second + AName.substr(colon);
  };
  std::set<std::string> goBack;
  std::string_view lastRunProps;
  bool lastWasRun = false;  // a run stood before in the paragraph
  size_t at = 0;
  while ((at = AXml.find('<', at)) != std::string_view::npos) {
    if (AXml.compare(at, 4, "<!--") == 0) {
      at = AXml.find("-->", at);
      if (at == std::string_view::npos) break;
      continue;
    }
    if (AXml.compare(at, 9, "<![CDATA[") == 0) {
      at = AXml.find("]]>", at);
      if (at == std::string_view::npos) break;
      continue;
    }
    if (at + 1 < AXml.size() && (AXml[at + 1] == '?' || AXml[at + 1] == '!')) {
      ++at;
      continue;
    }
    const bool closing = at + 1 < AXml.size() && AXml[at + 1] == '/';
    size_t end = at + 1;
    char quote = 0;
    for (; end < AXml.size() && (quote || AXml[end] != '>'); ++end)
      if (quote ? AXml[end] == quote : (AXml[end] == '"' || AXml[end] == '\'')) quote = quote ? 0 : AXml[end];
    if (end >= AXml.size()) break;
    const std::string_view tag = AXml.substr(at + (closing ? 2 : 1), end - at - (closing ? 2 : 1));
    at = end + 1;
    size_t n = 0;
    while (n < tag.size() && tag[n] != ' ' && tag[n] != '\t' && tag[n] != '\r' && tag[n] != '\n' && tag[n] != '/') ++n;
    std::string name(tag.substr(0, n));
    const bool empty = !tag.empty() && tag.back() == '/';
    if (closing) {
      if (skipDepth > 0) --skipDepth;
      continue;
    }
    if (skipDepth > 0) {
      if (!empty) ++skipDepth;
      continue;
    }
    // The attributes: name="value" pairs.
    std::vector<std::pair<std::string, std::string>> attrs;
    for (size_t p = n; p < tag.size();) {
      while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t' || tag[p] == '\r' || tag[p] == '\n' || tag[p] == '/')) ++p;
      const size_t from = p;
      while (p < tag.size() && tag[p] != '=' && tag[p] != ' ') ++p;
      if (p >= tag.size()) break;
      const std::string attr(tag.substr(from, p - from));
      const size_t q = tag.find_first_of("\"'", p);
      if (q == std::string_view::npos) break;
      const size_t close = tag.find(tag[q], q + 1);
      if (close == std::string_view::npos) break;
      attrs.emplace_back(attr, std::string(tag.substr(q + 1, close - q - 1)));
      p = close + 1;
    }
    for (const auto &[attr, v] : attrs)
      if (attr.rfind("xmlns:", 0) == 0)
        for (const auto &[uri, prefix] : kCensusPrefixes)
          if (v == uri) prefixes[attr.substr(6)] = prefix;
    name = counted(name);
    for (auto &[attr, v] : attrs)
      if (attr.rfind("xmlns", 0) != 0) attr = counted(attr);
    auto value = [&](const char *AName) {
      for (const auto &[k, v] : attrs)
        if (k == AName) return v;
      return std::string();
    };
    if (name == "w:bookmarkStart" && value("w:name") == "_GoBack") {
      goBack.insert(value("w:id"));
      continue;
    }
    if (name == "w:bookmarkEnd" && goBack.count(value("w:id"))) continue;
    if (name == "w:p") lastRunProps = std::string_view(), lastWasRun = false;
    if (name == "w:r" && !empty) {
      // The run's properties as they stand; one like the run's before is a merged run.
      std::string_view props;
      size_t first = at;
      while (first < AXml.size() && (AXml[first] == ' ' || AXml[first] == '\r' || AXml[first] == '\n' || AXml[first] == '\t'))
        ++first;
      if (AXml.compare(first, 7, "<w:rPr>") == 0) {
        const size_t close = AXml.find("</w:rPr>", first);
        if (close != std::string_view::npos) props = AXml.substr(first, close + 8 - first);
      }
      const bool merged = lastWasRun && props == lastRunProps;
      lastRunProps = props;
      lastWasRun = true;
      if (merged) {
        if (!props.empty()) at = first + props.size();
        continue;
      }
    }
    ++ACounts["<" + name];
    for (const auto &[attr, v] : attrs)
      if (attr.rfind("xmlns", 0) != 0) ++ACounts[name + "@" + attr];
    if (name == "mc:Fallback" && !empty) skipDepth = 1;
  }
}

TCensus CensusOf(TMemoryStream &APackage) {
  TCensus census;
  APackage.SetPosition(0);
  auto zip = CreateZipArchiveIntf(true);
  zip->LoadFromStream(&APackage);
  for (int i = 0; i < zip->Count(); ++i) {
    const String name = zip->Zip()->GetItems(i)->Name();
    const std::string kind = CensusPartKind(StringToUTF8(name));
    if (kind.empty()) continue;
    TCensusCounts counts;
    CensusCountNames(test::package_check::EntryBytes(*zip, name), counts);
    // A notes or comments part of its top element alone holds nothing a save could keep: one
    // that writes no such part loses nothing.
    if (kind == "footnotes" || kind == "endnotes" || kind == "comments")
      if (std::count_if(counts.begin(), counts.end(), [](const auto &AKind) { return AKind.first[0] == '<'; }) <= 1)
        continue;
    for (const auto &[k, n] : counts) census[kind][k] += n;
  }
  APackage.SetPosition(0);
  return census;
}

// Saves each of AFiles DOCX -> DOCX and that save again, and fails for a kind that falls beyond
// the known losses of list AKnownList, for a line of it no file needs, for a file refused that
// AKnownBroken does not name (or named that loads) and for a save of the save that differs.
void CensusCheck(const std::vector<fs::path> &AFiles, const std::string &AKnownList,
                 const std::map<std::string, std::string> &AKnownBroken,
                 const std::map<std::string, std::string> &ASavedAgainDiffers) {
  int saved = 0;
  std::string faults, savedAlike;
  const std::set<std::string> knownLosses = CensusKnownLosses(AKnownList);
  std::set<std::string> needed;  // the known losses some file still has
  std::map<std::string, std::set<std::string>> fallenKinds;  // kind -> files
  for (const fs::path &file : AFiles) {
    const std::string base = file.filename().string();
    TCensus before;
    {
      TMemoryStream original;
      const std::string bytes = test::ReadFileBytes(file.string());
      original.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      try {
        before = CensusOf(original);
      } catch (const std::exception &) {
        // A package the zip reader refuses: the loader must refuse it too.
      }
    }
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &e) {
      EXPECT_TRUE(AKnownBroken.count(base)) << base << " is refused: " << StringToUTF8(e.Message());
      continue;
    }
    EXPECT_FALSE(AKnownBroken.count(base)) << base << " loads now: take it off the known-broken list";
    TMemoryStream once;
    TKDNWriteDOCX(&doc).SaveToStream(&once);
    EXPECT_EQ(test::DocxPackageFaults(once), "") << base;
    const TCensus first = CensusOf(once);
    for (const auto &[part, counts] : before)
      for (const auto &[kind, n] : counts) {
        const int now = first.count(part) && first.at(part).count(kind) ? first.at(part).at(kind) : 0;
        if (now >= n || CensusNormalised(kind)) continue;
        if (const std::string known = CensusKnownLoss(knownLosses, part, kind); !known.empty()) {
          needed.insert(known);
          continue;
        }
        fallenKinds[part + " " + kind].insert(base);
        faults += base + ": " + part + " " + kind + " " + std::to_string(n) + " -> " + std::to_string(now) + "\n";
      }
    // A save of the save writes what the save wrote.
    TKDNErrorManager againErrors;
    TKDNLogDocEditor again(aldtMain, &againErrors, nullptr);
    TKDNReadDOCX(&again).LoadFromStream(&once);
    TMemoryStream twice;
    TKDNWriteDOCX(&again).SaveToStream(&twice);
    const TCensus second = CensusOf(twice);
    // (What the first save still loses, as the known losses say, may be lost again or re-expressed.)
    auto differs = [&](const TCensus &AFrom, const TCensus &ATo) {
      std::string out;
      for (const auto &[part, counts] : AFrom)
        for (const auto &[kind, n] : counts) {
          const int now = ATo.count(part) && ATo.at(part).count(kind) ? ATo.at(part).at(kind) : 0;
          if (now < n && !CensusNormalised(kind) && CensusKnownLoss(knownLosses, part, kind).empty())
            out += "  " + part + " " + kind + " " + std::to_string(n) + " -> " + std::to_string(now) + "\n";
        }
      return out;
    };
    const std::string lost = differs(first, second), grown = differs(second, first);
    EXPECT_TRUE((lost.empty() && grown.empty()) || ASavedAgainDiffers.count(base))
        << base << ": a save of the save differs from the save\n fell:\n" << lost << " grew:\n" << grown;
    if (lost.empty() && grown.empty() && ASavedAgainDiffers.count(base)) savedAlike += "  " + base + "\n";
    ++saved;
  }
  std::string summary;
  for (const auto &[kind, where] : fallenKinds)
    summary += "  " + kind + " in " + std::to_string(where.size()) + " files (" + *where.begin() + " ...)\n";
  std::printf("DOCX census: %zu files, %d saved, %zu kinds fall beyond the %zu known losses (%zu still needed)\n",
              AFiles.size(), saved, fallenKinds.size(), knownLosses.size(), needed.size());
  EXPECT_TRUE(faults.empty()) << "kinds a save drops:\n" << summary << "\nby file:\n" << faults;
  std::string stale;
  for (const std::string &line : knownLosses)
    if (!needed.count(line)) stale += "  " + line + "\n";
  EXPECT_TRUE(stale.empty()) << "known losses no file has any more (take them off the list):\n" << stale;
  EXPECT_TRUE(savedAlike.empty()) << "files listed as saved again otherwise whose save of the save is alike now "
                                     "(take them off the list):\n"
                                  << savedAlike;
}

TEST(DocxCensus, CorpusSaveKeepsEveryKind) {
  KDN_REQUIRE_CORPUS();
  const std::vector<fs::path> files = test::CorpusFiles("docx", {".docx", ".docm"});
  ASSERT_FALSE(files.empty());
  CensusCheck(files, "known-losses.txt", kCensusKnownBroken, kCensusSavedAgainDiffers);
}

// LibreOffice's DOCX of every fixture under Tests/data (DOCX, ODT, RTF, Word 97-2003): files as
// another word processor writes them, with what it writes that our own fixture scripts do not
// (ignorable namespaces, alternate content, explicit values, its drawings and frames). Converted
// here in one run, each is then saved and counted as the corpus is, against its own list.
std::vector<fs::path> LibreOfficeDocxOfTheFixtures(const fs::path &ADir) {
  std::vector<fs::path> sources;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(test::DataDir())) {
    const std::string ext = e.path().extension().string(), where = e.path().string();
    if (!e.is_regular_file() || (ext != ".docx" && ext != ".odt" && ext != ".rtf" && ext != ".doc")) continue;
    if (where.find("damaged") != std::string::npos) continue;  // files made to be refused
    sources.push_back(e.path());
  }
  std::sort(sources.begin(), sources.end());
  fs::create_directories(ADir / "in");
  for (const fs::path &source : sources) {
    // One name per fixture: its folder and its kind are part of it.
    const std::string ext = source.extension().string();
    std::string name = fs::relative(source, test::DataDir()).string();
    std::replace(name.begin(), name.end(), '/', '_');
    name = name.substr(0, name.size() - ext.size()) + "-" + ext.substr(1) + ext;
    fs::copy_file(source, ADir / "in" / name, fs::copy_options::overwrite_existing);
  }
  auto convert = [&] {
    std::string missing;
    for (const fs::directory_entry &e : fs::directory_iterator(ADir / "in"))
      if (!fs::exists(ADir / "lo" / (e.path().stem().string() + ".docx")))
        missing += " 'in/" + e.path().filename().string() + "'";
    if (!missing.empty())
      test::CommandOutput("cd '" + ADir.string() + "' && timeout -k 10 900 soffice -env:UserInstallation=file://" +
                          (ADir / "profile").string() +
                          " --headless --norestore --convert-to 'docx:MS Word 2007 XML' --outdir lo" + missing +
                          " >/dev/null 2>&1");
  };
  // A run that stops at a file it cannot read leaves those after it: once more for them.
  convert();
  convert();
  std::vector<fs::path> files;
  if (fs::exists(ADir / "lo"))
    for (const fs::directory_entry &e : fs::directory_iterator(ADir / "lo")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  EXPECT_GE(files.size() * 100, sources.size() * 97) << "LibreOffice converted " << files.size() << " of " << sources.size();
  return files;
}

TEST(DocxCensus, LibreOfficeDocxOfTheFixturesKeepsEveryKind) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::vector<fs::path> files = LibreOfficeDocxOfTheFixtures(test::FreshTestFolder("docx-census-lo"));
  ASSERT_FALSE(files.empty());
  // Files whose save of the save differs still, each with its reason.
  const std::map<std::string, std::string> savedAgainDiffers = {};
  CensusCheck(files, "known-losses-libreoffice.txt", {}, savedAgainDiffers);
}

// The counting itself, on a small part: names per element, fallbacks and _GoBack left out.
TEST(DocxCensus, CountsNames) {
  TCensusCounts counts;
  CensusCountNames(R"(<?xml version="1.0"?><w:document xmlns:w="x"><w:body><w:p w:rsidR="1"><w:r><w:t xml:space="preserve"> a</w:t></w:r>)"
             R"(<w:bookmarkStart w:id="7" w:name="_GoBack"/><w:bookmarkEnd w:id="7"/><!-- <w:p/> -->)"
             R"(<mc:AlternateContent><mc:Choice Requires="wps"><w:drawing/></mc:Choice><mc:Fallback><w:pict><v:shape/></w:pict></mc:Fallback></mc:AlternateContent>)"
             R"(</w:p></w:body></w:document>)",
             counts);
  const TCensusCounts expected = {{"<w:document", 1}, {"<w:body", 1},        {"<w:p", 1},
                            {"w:p@w:rsidR", 1},  {"<w:r", 1},           {"<w:t", 1},
                            {"w:t@xml:space", 1}, {"<mc:AlternateContent", 1}, {"<mc:Choice", 1},
                            {"mc:Choice@Requires", 1}, {"<w:drawing", 1}, {"<mc:Fallback", 1}};
  EXPECT_EQ(counts, expected);
}

// A name counts under the prefix of its namespace: the same part under other prefixes counts alike,
// and a prefix declared for a namespace of no known prefix counts as written.
TEST(DocxCensus, CountsNamesUnderTheirNamespacesPrefix) {
  TCensusCounts counts;
  CensusCountNames(R"(<ns0:document xmlns:ns0="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                   R"(xmlns:x="urn:x" xmlns:ve="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
                   R"(ve:Ignorable="x"><ns0:body><ns0:sectPr ns0:type="continuous"><x:y x:z="1"/></ns0:sectPr>)"
                   R"(</ns0:body></ns0:document>)",
                   counts);
  const TCensusCounts expected = {{"<w:document", 1}, {"w:document@mc:Ignorable", 1}, {"<w:body", 1},
                                  {"<w:sectPr", 1},   {"w:sectPr@w:type", 1},         {"<x:y", 1},
                                  {"x:y@x:z", 1}};
  EXPECT_EQ(counts, expected);
}

}  // namespace
