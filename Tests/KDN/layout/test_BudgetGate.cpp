// The budget's gate: every string a reader takes from a file is held to the load's memory budget,
// however the reader, layout, painting or a save copy it, found without being told which. A small
// document per reader (Tests/data/budget-gate, made by its script) is cut into its slots: each
// attribute value and text node of each XML part of a package, each text and control word
// argument of RTF, each attribute, text and CSS value (in style sheets and in style attributes) of
// HTML. Each slot is inflated in turn to a few times less than the budget as the file holds it
// (a few times more as the model's text of two bytes a character, copied), the document is loaded,
// laid out and painted to PDF and saved as DOCX in a child process, and the child's growth at its
// highest over all of it must stay within a tenth over the budget, however the conversion ends.
//
// Every slot is inflated, each in a child of its own, so that a failure names the one slot (its
// kind and its place among the slots of that kind): a string that one element takes and another
// of the same name does not (a note's text, a comment's author) is found as well. The time is held
// by the fixtures: each kind of content stands in them once or a few times, and the runs that give
// a name used by many are few (the default font's name, which 8 runs take: DOCX defaults, the ODF
// default style, RTF's \deff, the HTML body's font-family), enough that a copy of the name per run
// would pass the budget several times over. A slot inflated to a fraction of this size under a
// budget as much smaller would not do: what any conversion takes (fonts, the PDF's buffers, some
// 30 MB under the sanitizers) does not shrink with it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChildPeak.h"
#include "DeflatedZip.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "component_pdf/KDNExportPDF.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNZip5.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace budget_gate_test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kBudget = int64_t{64} << 20;
// An inflated slot: within the budget as the file's bytes, past it once widened and copied twice.
constexpr size_t kSlot = size_t{12} << 20;

enum { kDone = 0, kOverBudget = 1, kOtherError = 2 };

std::string ReadFile(const fs::path &APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

uint32_t Get16(const std::string &AData, size_t AAt) {
  return static_cast<uint8_t>(AData[AAt]) | (static_cast<uint32_t>(static_cast<uint8_t>(AData[AAt + 1])) << 8);
}
uint32_t Get32(const std::string &AData, size_t AAt) {
  return Get16(AData, AAt) | (Get16(AData, AAt + 2) << 16);
}

// The entries of a zip archive as the fixture script writes them (stored or deflated), in order.
std::vector<std::pair<std::string, std::string>> Unzip(const std::string &AZip) {
  std::vector<std::pair<std::string, std::string>> entries;
  const size_t end = AZip.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) return entries;
  size_t at = Get32(AZip, end + 16);
  for (uint32_t n = Get16(AZip, end + 10); n > 0; --n) {
    const uint32_t method = Get16(AZip, at + 10), packed = Get32(AZip, at + 20), size = Get32(AZip, at + 24);
    const uint32_t nameLen = Get16(AZip, at + 28), extra = Get16(AZip, at + 30), comment = Get16(AZip, at + 32);
    const uint32_t local = Get32(AZip, at + 42);
    std::string name = AZip.substr(at + 46, nameLen);
    const size_t data = local + 30 + Get16(AZip, local + 26) + Get16(AZip, local + 28);
    std::string out(size, '\0');
    if (method == 0) {
      out = AZip.substr(data, size);
    } else {
      z_stream z{};
      inflateInit2(&z, -15);
      z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AZip.data() + data));
      z.avail_in = packed;
      z.next_out = reinterpret_cast<Bytef *>(out.data());
      z.avail_out = size;
      inflate(&z, Z_FINISH);
      inflateEnd(&z);
    }
    entries.emplace_back(std::move(name), std::move(out));
    at += 46 + nameLen + extra + comment;
  }
  return entries;
}

// A place in a file's text whose characters a reader takes as a string, and what kind it is.
struct TSlot {
  size_t Part = 0;  // the package entry, 0 for a file of one part
  size_t At = 0, Len = 0;
  std::string Kind;
};

bool Blank(const std::string &AText) {
  return AText.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The values of CSS declarations in AText (a style sheet's rules, or one style attribute) at AAt.
void CssSlots(const std::string &AText, size_t AAt, size_t APart, const std::string &AWhere,
              std::vector<TSlot> &ASlots) {
  size_t i = 0;
  while (i < AText.size()) {
    const size_t colon = AText.find(':', i);
    if (colon == std::string::npos) break;
    size_t nameStart = AText.find_last_of("{;\"", colon);
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::string prop = AText.substr(nameStart, colon - nameStart);
    prop.erase(0, prop.find_first_not_of(" \t\r\n"));
    const size_t valueEnd = std::min(AText.find_first_of(";}", colon), AText.size());
    if (prop.find_first_of("{}") == std::string::npos && prop.find(' ') == std::string::npos && !prop.empty()) {
      size_t v = colon + 1;
      while (v < valueEnd && AText[v] == ' ') ++v;
      if (v < valueEnd) ASlots.push_back({APart, AAt + v, valueEnd - v, AWhere + " css " + prop});
    }
    i = valueEnd + 1;
  }
}

// Every attribute value and text node of an XML or HTML text; in HTML, the CSS values too.
void MarkupSlots(const std::string &AText, size_t APart, const std::string &APartName, bool AHtml,
                 std::vector<TSlot> &ASlots) {
  std::string element;
  size_t i = 0;
  while (i < AText.size()) {
    const size_t open = AText.find('<', i);
    const size_t textEnd = open == std::string::npos ? AText.size() : open;
    if (textEnd > i && !Blank(AText.substr(i, textEnd - i))) {
      if (AHtml && element == "style")
        CssSlots(AText.substr(i, textEnd - i), i, APart, "sheet", ASlots);
      else
        ASlots.push_back({APart, i, textEnd - i, APartName + " " + element + " text"});
    }
    if (open == std::string::npos) break;
    const size_t close = AText.find('>', open);
    if (close == std::string::npos) break;
    const std::string tag = AText.substr(open + 1, close - open - 1);
    i = close + 1;
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      element.clear();
      continue;
    }
    const size_t nameEnd = tag.find_first_of(" \t\r\n/");
    element = tag.substr(0, nameEnd);
    // Attributes: name="value" or name='value'.
    size_t a = nameEnd;
    while (a != std::string::npos && a < tag.size()) {
      const size_t eq = tag.find('=', a);
      if (eq == std::string::npos || eq + 1 >= tag.size()) break;
      const char quote = tag[eq + 1];
      if (quote != '"' && quote != '\'') {
        a = eq + 1;
        continue;
      }
      size_t nameStart = tag.find_last_of(" \t\r\n", eq);
      nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
      const std::string attr = tag.substr(nameStart, eq - nameStart);
      const size_t end = tag.find(quote, eq + 2);
      if (end == std::string::npos) break;
      const size_t at = open + 1 + eq + 2, len = end - eq - 2;
      if (attr.rfind("xmlns", 0) != 0) {
        ASlots.push_back({APart, at, len, APartName + " " + element + " @" + attr});
        if (AHtml && attr == "style") CssSlots(tag.substr(eq + 2, len), at, APart, "attribute", ASlots);
      }
      a = end + 1;
    }
    if (AHtml && tag.back() != '/' && element == "style") continue;
  }
}

// RTF: each run of text (its kind the control word that opens its group) and each control word's
// numeric argument.
void RtfSlots(const std::string &AText, std::vector<TSlot> &ASlots) {
  std::vector<std::string> groups{"document"};
  bool groupStart = false;
  for (size_t i = 0; i < AText.size();) {
    const char c = AText[i];
    if (c == '{') {
      groups.push_back(groups.back());
      groupStart = true;
      ++i;
    } else if (c == '}') {
      if (groups.size() > 1) groups.pop_back();
      ++i;
    } else if (c == '\\' && i + 1 < AText.size() && std::isalpha(static_cast<unsigned char>(AText[i + 1]))) {
      size_t j = i + 1;
      while (j < AText.size() && std::isalpha(static_cast<unsigned char>(AText[j]))) ++j;
      const std::string word = AText.substr(i + 1, j - i - 1);
      if (groupStart) groups.back() = word;
      groupStart = false;
      size_t k = j;
      if (k < AText.size() && AText[k] == '-') ++k;
      const size_t digits = k;
      while (k < AText.size() && std::isdigit(static_cast<unsigned char>(AText[k]))) ++k;
      if (k > digits) ASlots.push_back({0, digits, k - digits, "\\" + word + " argument"});
      i = k < AText.size() && AText[k] == ' ' ? k + 1 : k;
    } else if (c == '\\') {
      i += AText.compare(i, 2, "\\'") == 0 ? 4 : 2;
    } else if (c == '\r' || c == '\n') {
      ++i;
    } else {
      size_t j = i;
      while (j < AText.size() && AText[j] != '\\' && AText[j] != '{' && AText[j] != '}' && AText[j] != '\r' &&
             AText[j] != '\n')
        ++j;
      if (!Blank(AText.substr(i, j - i))) ASlots.push_back({0, i, j - i, groups.back() + " text"});
      if (!Blank(AText.substr(i, j - i))) groupStart = false;
      i = j;
    }
  }
}

// The slot's text made kSlot bytes long of its own characters (letters where it has none a
// reader would take as they are).
std::string Inflated(const std::string &AValue) {
  std::string unit;
  for (const char c : AValue)
    if (c != '&' && c != ';' && c != '"' && c != '\'') unit += c;
  if (unit.empty() || Blank(unit)) unit = "q";
  std::string out;
  out.reserve(kSlot + unit.size());
  while (out.size() < kSlot) out += unit;
  return out;
}

// Starts the conversion of AFile in a child process under the budget: loads it, lays it out and
// paints it to PDF, and saves it as DOCX. The child ends itself once it has grown far past the
// budget (a runaway), so that a gate that fails does so within moments in every build.
test::TChildRunning StartConversion(const fs::path &AFile) {
  return test::StartChildMeasured(
      [AFile](test::TPeakMeasure &AMeasure) {
        KDNSetMemoryBudget(kBudget);
        const String in = UTF8ToString(AFile.string());
        TQuorvelCore core;
        core.BeginConversion(in);
        AMeasure.Start();
        try {
          core.LoadFromFile(in);
          KDNExportPDFToFile(core.Editor(), UTF8ToString(AFile.string() + ".pdf"), TKDNPdfExportOptions());
          core.SaveToFile(UTF8ToString(AFile.string() + ".docx"));
          return int(kDone);
        } catch (const EKDNMemoryBudget &) {
          return int(kOverBudget);
        } catch (...) {
          return int(kOtherError);
        }
      },
      kBudget * 4);
}

// The fonts started in this process before its children (test::StartFontsBeforeChildren): each
// fixture converted to PDF here.
void StartFonts() {
  test::StartFontsBeforeChildren([] {
    const fs::path dir = test::FreshTestFolder("quorvel-budget-gate-fonts-");
    for (const char *file : {"gate.docx", "gate.odt", "gate.rtf", "gate.html"}) {
      TQuorvelCore core;
      core.LoadFromFile(UTF8ToString((test::DataDir() / "budget-gate" / file).string()));
      KDNExportPDFToFile(core.Editor(), UTF8ToString((dir / "fonts.pdf").string()), TKDNPdfExportOptions());
    }
    fs::remove_all(dir);
  });
}

// Conversions run two at a time (a machine of two cores, the least CI has).
constexpr size_t kAtOnce = 2;

struct TFixture {
  const char *File;
  bool Zip;
  bool Html;
  bool Rtf;
};

// Every slot of AFixture, each named by its kind and, where the kind comes more than once, by its
// place among the slots of that kind (a failure names the one slot that failed).
std::vector<TSlot> AllSlots(const std::vector<std::pair<std::string, std::string>> &AParts, const TFixture &AFixture) {
  std::vector<TSlot> all;
  for (size_t p = 0; p < AParts.size(); ++p) {
    const std::string &name = AParts[p].first;
    if (AFixture.Rtf)
      RtfSlots(AParts[p].second, all);
    else if (name != "mimetype")
      MarkupSlots(AParts[p].second, p, name, AFixture.Html, all);
  }
  std::map<std::string, size_t> count, seen;
  for (const TSlot &s : all) ++count[s.Kind];
  for (TSlot &s : all)
    if (count[s.Kind] > 1) s.Kind += " #" + std::to_string(++seen[s.Kind]);
  return all;
}

// Slots known to pass the budget, by the start of their kind, and why (none now). Each is still
// converted and must end cleanly; its peak is reported, not held to the budget, until what copies
// it asks the budget. A line none of whose slots comes near the budget any more (each within five
// eighths of it, clear of the runs' spread) fails: it is no longer needed, and is taken out.
const std::vector<std::pair<std::string, std::string>> kKnown = {};

// The line of kKnown that AKind starts with; kKnown.size() for none.
size_t KnownLine(const std::string &AKind) {
  for (size_t i = 0; i < kKnown.size(); ++i)
    if (AKind.rfind(kKnown[i].first, 0) == 0) return i;
  return kKnown.size();
}

class BudgetGate : public testing::TestWithParam<TFixture> {};

TEST_P(BudgetGate, EveryStringOfTheFileIsHeldToTheBudget) {
  const TFixture &fixture = GetParam();
  const std::string original = ReadFile(test::DataDir() / "budget-gate" / fixture.File);
  ASSERT_FALSE(original.empty());
  std::vector<std::pair<std::string, std::string>> parts =
      fixture.Zip ? Unzip(original) : std::vector<std::pair<std::string, std::string>>{{fixture.File, original}};
  ASSERT_FALSE(parts.empty());
  std::vector<TSlot> slots = AllSlots(parts, fixture);
  // The fixtures hold many kinds; a scanner that found few would make the gate pass by itself.
  EXPECT_GE(slots.size(), 30u);
  StartFonts();
  const fs::path dir = test::FreshTestFolder("quorvel-budget-gate-");
  struct TRunning {
    test::TChildRunning Child;
    size_t Slot = 0;
    fs::path File;
  };
  std::vector<TRunning> running;
  int over = 0;
  // Per line of kKnown: whether a slot of this fixture is under it, and whether one still needs it.
  std::vector<bool> lineMet(kKnown.size()), lineNeeded(kKnown.size());
  auto finishOldest = [&] {
    const TRunning r = running.front();
    running.erase(running.begin());
    test::TChildOutcome outcome = test::FinishChild(r.Child);
    // A child whose measure did not come back is converted again, alone.
    if (outcome.Peak < 0 && outcome.Code < test::kChildRunaway) outcome = test::FinishChild(StartConversion(r.File));
    const TSlot &slot = slots[r.Slot];
    const std::string value = parts[slot.Part].second.substr(slot.At, slot.Len);
    // A conversion refused before it took a page (the optimised build asks the budget before the
    // first copy) grows by nothing at all: its measure is 0, where -1 says none came back.
    auto isHeld = [](const test::TChildOutcome &AOutcome) {
      const bool ended = AOutcome.Code == kDone || AOutcome.Code == kOverBudget || AOutcome.Code == kOtherError;
      return ended && AOutcome.Peak >= 0 && AOutcome.Peak <= kBudget * 11 / 10;
    };
    // A slot past the budget is converted again, alone, and fails only if it passes it again: a
    // string the budget does not see takes the same memory each time, where the process's peak of
    // a conversion that the budget holds varies between runs by some megabytes (where the
    // sanitizers' allocator puts freed blocks), once past the tenth it is allowed.
    if (!isHeld(outcome) && outcome.Code != test::kChildRunaway) {
      const test::TChildOutcome again = test::FinishChild(StartConversion(r.File));
      if (isHeld(again)) {
        std::cout << fixture.File << ": " << slot.Kind << " took " << (outcome.Peak >> 20) << " MB, and "
                  << (again.Peak >> 20) << " MB converted again\n";
        outcome = again;
      }
    }
    const bool ended = outcome.Code == kDone || outcome.Code == kOverBudget || outcome.Code == kOtherError;
    const bool held = isHeld(outcome);
    if (!held) ++over;
    if (const size_t line = KnownLine(slot.Kind);
        line < kKnown.size() && (ended || outcome.Code == test::kChildRunaway)) {
      lineMet[line] = true;
      if (!ended || outcome.Peak <= 0 || outcome.Peak > kBudget * 5 / 8) lineNeeded[line] = true;
      if (!held) {
        std::cout << fixture.File << ": " << slot.Kind << " took " << (outcome.Peak >> 20)
                  << " MB (known: " << kKnown[line].second << ")\n";
      }
    } else {
      EXPECT_TRUE(held) << fixture.File << ": " << slot.Kind << " (\"" << value.substr(0, 40)
                        << "\") inflated: the conversion ended with " << outcome.Code << " and took "
                        << (outcome.Peak >> 20) << " MB of a budget of " << (kBudget >> 20) << " MB";
    }
    fs::remove(r.File);
    fs::remove(r.File.string() + ".pdf");
    fs::remove(r.File.string() + ".docx");
  };
  for (size_t i = 0; i < slots.size(); ++i) {
    const TSlot &slot = slots[i];
    std::string &text = parts[slot.Part].second;
    const std::string value = text.substr(slot.At, slot.Len), inflated = Inflated(value);
    text.replace(slot.At, slot.Len, inflated);
    const fs::path file = dir / (std::to_string(i) + "-" + fixture.File);
    {
      std::ofstream out(file, std::ios::binary);
      if (fixture.Zip)
        out << test::DeflatedZip(parts, 1);
      else
        out << text;
    }
    text.replace(slot.At, inflated.size(), value);
    if (running.size() == kAtOnce) finishOldest();
    running.push_back({StartConversion(file), i, file});
  }
  while (!running.empty()) finishOldest();
  for (size_t line = 0; line < kKnown.size(); ++line)
    EXPECT_TRUE(!lineMet[line] || lineNeeded[line])
        << fixture.File << ": the known line \"" << kKnown[line].first << "\" is no longer needed: each of its slots "
        << "stays within the budget";
  std::cout << fixture.File << ": " << slots.size() << " slots inflated, " << over << " past the budget\n";
  fs::remove_all(dir);
}

// Word 97-2003 slots known to pass the budget, and why (none now), held as kKnown's lines are: still
// converted and ending cleanly, reported, and a line whose slot stays within five eighths of the
// budget fails.
const std::vector<std::pair<std::string, std::string>> kKnownDoc = {};

// Word 97-2003: the tests' own writer (Tests/support/word97.py) names the string slots it can fill
// (SLOTS), and the gate asks it for them, so that a slot the writer learns is inflated too. Each is
// written to kSlot bytes of the file into a document of a few runs in fonts in turn, and converted as
// the other fixtures are. A slot the writer cannot make that long (the font table's entry gives a
// name's size in a byte) is said and left.
TEST(BudgetGateDOC, EveryStringSlotOfTheWriterIsHeldToTheBudget) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  const fs::path writer = test::DataDir().parent_path() / "support" / "word97.py";
  ASSERT_TRUE(fs::exists(writer));
  // The reader as the deliverable that carries it puts it in the table of formats.
  KDNRegisterReadRoute(aftDOC, [](TKDNLogDocEditor *AEditor, TStream *AStream, const String &) {
    TKDNReadDOC reader(AEditor);
    reader.LoadFromStream(AStream);
  });
  std::istringstream listed(test::CommandOutput("/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); "
                                                "import word97; print(\"\\n\".join(word97.SLOTS))' '" +
                                                writer.parent_path().string() + "'"));
  std::vector<std::string> slots;
  for (std::string line; std::getline(listed, line);)
    if (!line.empty()) slots.push_back(line);
  // The writer offers several; a listing that found none would make the gate pass by itself.
  ASSERT_GE(slots.size(), 4u);
  StartFonts();
  const fs::path dir = test::FreshTestFolder("quorvel-budget-gate-doc-");
  int made = 0;
  for (const std::string &slot : slots) {
    SCOPED_TRACE(slot);
    const fs::path file = dir / (slot + ".doc");
    // kSlot bytes in the file: half as many characters where the file holds them in UTF-16 (the
    // text, a bookmark's name), as many where it holds them in bytes.
    auto write = [&](size_t AChars) {
      fs::remove(file);
      test::CommandOutput("/usr/bin/python3 '" + writer.string() + "' runs 8 '" + file.string() + "' --string " + slot +
                          "=" + std::to_string(AChars) + " 2>&1");
      return fs::exists(file) ? fs::file_size(file) : 0;
    };
    if (write(kSlot / 2) < kSlot) write(kSlot);
    if (!fs::exists(file) || fs::file_size(file) < kSlot) {
      std::cout << "gate.doc: the writer makes no " << slot << " of " << (kSlot >> 20) << " MB\n";
      fs::remove(file);
      continue;
    }
    ++made;
    const test::TChildOutcome outcome = test::FinishChild(StartConversion(file));
    const bool ended = outcome.Code == kDone || outcome.Code == kOverBudget || outcome.Code == kOtherError;
    const bool held = ended && outcome.Peak >= 0 && outcome.Peak <= kBudget * 11 / 10;
    const auto known =
        std::find_if(kKnownDoc.begin(), kKnownDoc.end(), [&](const auto &AKnown) { return AKnown.first == slot; });
    if (known != kKnownDoc.end()) {
      EXPECT_TRUE(ended) << "gate.doc: " << slot << " inflated: the conversion ended with " << outcome.Code;
      EXPECT_TRUE(!ended || outcome.Peak > kBudget * 5 / 8)
          << "gate.doc: the known line \"" << slot << "\" is no longer needed: its slot stays within the budget";
      if (!held) std::cout << "gate.doc: " << slot << " (known: " << known->second << ")\n";
    } else {
      EXPECT_TRUE(held) << "gate.doc: " << slot << " inflated: the conversion ended with " << outcome.Code
                        << " and took " << (outcome.Peak >> 20) << " MB of a budget of " << (kBudget >> 20) << " MB";
    }
    std::cout << "gate.doc: " << slot << " took " << (outcome.Peak >> 20) << " MB, ending with " << outcome.Code << "\n";
    fs::remove(file);
    fs::remove(file.string() + ".pdf");
    fs::remove(file.string() + ".docx");
  }
  EXPECT_GE(made, 4);
  std::cout << "gate.doc: " << made << " slots inflated\n";
  fs::remove_all(dir);
}

// A string held twice at its peak is what the gate finds in a large conversion; these find the two
// such copies mended, in small: each string is handed over or read where it lies, not copied.

// The bytes of a part kept for a save (a font table) are read where the document keeps them while
// the save writes them, and an archive writes what they hold, as its stored form or deflated anew.
TEST(BudgetCopies, AKeptPartIsWrittenFromWhereItLies) {
  std::string bytes;
  for (int i = 0; bytes.size() < (size_t{1} << 20); ++i) bytes += "<w:font w:name=\"Face " + std::to_string(i) + "\"/>";
  for (TZipCompressionType compression : {ctSuperFast, ctNormal}) {
    SCOPED_TRACE(compression);
    // The stored form the bytes came with: an archive's deflated entry, its CRC-32 and size.
    TMemoryStream first;
    {
      TPruvZipArchive zip;
      zip.OpenWrite(&first);
      zip.FWriteCompression = ctSuperFast;
      TMemoryStream src;
      src.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
      zip.AddStream(u"word/fontTable.xml", &src);
      zip.Close();
    }
    first.SetPosition(0);
    TPruvZipArchive stored;
    stored.OpenRead(&first);
    ASSERT_EQ(stored.Count(), 1);
    std::string packed;
    ASSERT_TRUE(stored.Items(0)->ReadDeflated(packed));
    TPruvRepackStream kept(bytes, packed, stored.Items(0)->FLocalFile.Crc32, stored.Items(0)->UncompressedSize());
    EXPECT_EQ(static_cast<const void *>(kept.Memory()), static_cast<const void *>(bytes.data()));
    EXPECT_EQ(kept.Size(), static_cast<Int64>(bytes.size()));
    EXPECT_EQ(kept.Write("x", 1), 0);  // the bytes are the document's
    TMemoryStream out;
    {
      TPruvZipArchive zip;
      zip.OpenWrite(&out);
      zip.FWriteCompression = compression;
      zip.AddStream(u"word/fontTable.xml", &kept);
      zip.Close();
    }
    out.SetPosition(0);
    TPruvZipArchive again;
    again.OpenRead(&out);
    ASSERT_EQ(again.Count(), 1);
    TMemoryStream read;
    again.Items(0)->_SaveToStream(&read);
    EXPECT_TRUE(read.Size() == static_cast<Int64>(bytes.size()) &&
                std::memcmp(read.Memory(), bytes.data(), bytes.size()) == 0);
  }
}

// A bookmark handed its name (a reader's table of names gives it up) keeps that very string; the
// one given a name to copy, and a name taken already, behave as ever.
TEST(BudgetCopies, ABookmarkTakesTheNameItIsHanded) {
  test::TreeTestDoc doc;
  TKDNLogPara *para = test::AddParas(&doc.Body, {u"abc def"});
  String name(100000, u'm');
  const Char *held = name.data();
  TKDNBookmark *bm = para->AppendBookmark(std::move(name));
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->Name().data(), held);
  EXPECT_EQ(bm->Name(), String(100000, u'm'));
  EXPECT_EQ(doc.Model.Bookmarks.Find(String(100000, u'M')), bm);
  EXPECT_EQ(para->AppendBookmark(String(100000, u'M')), nullptr);
  const String copied = u"Copied";
  TKDNBookmark *other = para->AppendBookmark(copied);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Name(), copied);
  EXPECT_EQ(doc.Model.Bookmarks.Count(), 2);
  EXPECT_EQ(doc.Model.Errors.ErrorCount(), 1);
}

// The bookmark list files a name by the bookmark's own string: filing a long name and finding it by
// another case take no copy of it (its lower-cased key and that key's hash entry took two).
TEST(BudgetCopies, ABookmarkListHoldsNoCopyOfAName) {
  static size_t taken = 0;
  const auto count = [](size_t ABytes) { taken += ABytes; };
  constexpr size_t kChars = size_t{4} << 20;
  test::TreeTestDoc doc;
  String name(kChars, u'm');
  const String asked(kChars, u'M');
  // Every string block counted, as a budget counts them.
  const auto look = rtl_detail::G_BlockLook;
  rtl_detail::G_BlockLook = count;
  rtl_detail::G_BlockWatch = true;
  rtl_detail::G_BlockBytes = 0;
  TKDNBookmark *bm = doc.Model.Bookmarks.Add(std::move(name), nullptr);
  TKDNBookmark *found = doc.Model.Bookmarks.Find(asked);
  taken += rtl_detail::G_BlockBytes;
  rtl_detail::G_BlockWatch = false;
  rtl_detail::G_BlockLook = look;
  EXPECT_EQ(found, bm);
  EXPECT_LT(taken, kChars * sizeof(Char) / 8) << "strings of " << taken << " bytes taken";
}

INSTANTIATE_TEST_SUITE_P(Readers, BudgetGate,
                         testing::Values(TFixture{"gate.docx", true, false, false},
                                         TFixture{"gate.odt", true, false, false},
                                         TFixture{"gate.rtf", false, false, true},
                                         TFixture{"gate.html", false, true, false}),
                         [](const testing::TestParamInfo<TFixture> &AInfo) {
                           std::string name = AInfo.param.File;
                           return name.substr(name.find('.') + 1);
                         });

}  // namespace
}  // namespace budget_gate_test
}  // namespace kdn
