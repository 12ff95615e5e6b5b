// Every string a reader takes from a file is held to the load's memory budget, not only a run's
// text: a field's instruction, a link's target, a bookmark's name of a few hundred megabytes (a
// file of a few hundred kilobytes) end the conversion with the budget's error, and the process
// never grows past the budget on the way, measured over the whole conversion. The files are made
// here; the budget is small and the strings a few times larger, so that a load the budget does not
// hold fails within seconds instead of filling the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ChildPeak.h"
#include "DeflatedZip.h"
#include "TestSupport.h"
#include "component/QuorvelCore.h"
#include "foundation/KDNMemoryBudget.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace string_budget_test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kBudget = int64_t{64} << 20;
// Each string fits in the budget as the file holds it, but not copied a few times as text of two
// bytes a character.
constexpr size_t kLong = size_t{24} << 20;

std::string Docx(const std::string &ABody, const std::string &ALinks = std::string()) {
  return test::DeflatedDocx(ABody, ALinks);
}

std::string DocxField(const std::string &AInstrElement, const std::string &AInstr) {
  return Docx("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:" + AInstrElement +
              " xml:space=\"preserve\">" + AInstr + "</w:" + AInstrElement +
              "></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>shown</w:t></w:r><w:r>"
              "<w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
}

std::string DocxLink(const std::string &ATarget) {
  return Docx("<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>",
              "<Relationship Id=\"rId9\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"" +
                  ATarget + "\" TargetMode=\"External\"/>");
}

std::string DocxBookmark(const std::string &AName) {
  return Docx("<w:p><w:bookmarkStart w:id=\"1\" w:name=\"" + AName +
              "\"/><w:r><w:t>marked</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>");
}

// An ODF text document whose one paragraph is AText, its content part in AEncoding.
std::string Odt(const std::string &AText, const std::string &AEncoding = "UTF-8") {
  return test::DeflatedOdt("<text:p>" + AText + "</text:p>", AEncoding);
}

std::string DocxRun(const std::string &AText) {
  return Docx("<w:p><w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r></w:p>");
}

enum { kSaved = 0, kOverBudget = 1, kOtherError = 2 };

// Converts AFile to text in a child process (where the load takes its memory afresh) under the
// budget, as the program's convert does; the peak is the highest growth over the whole conversion.
test::TChildOutcome Convert(const fs::path &AFile, const fs::path &AOut, int64_t ABudget = kBudget) {
  return test::InChildMeasured([&](test::TPeakMeasure &AMeasure) {
    KDNSetMemoryBudget(ABudget);
    const String in = UTF8ToString(AFile.string());
    TQuorvelCore core;
    core.BeginConversion(in);
    AMeasure.Start();
    try {
      core.LoadFromFile(in);
      core.SaveToFile(UTF8ToString(AOut.string()));
      return static_cast<int>(kSaved);
    } catch (const EKDNMemoryBudget &) {
      return static_cast<int>(kOverBudget);
    } catch (...) {
      return static_cast<int>(kOtherError);
    }
  }, test::kRunawayLimit);
}

struct TCase {
  const char *File;
  std::function<std::string()> Make;
};

// Each file is converted under the budget: the conversion ends with the budget's error, and the
// process's growth at its highest over the whole conversion stays within a tenth over the budget.
void ExpectEachEndsWithinTheBudget(const std::vector<TCase> &ACases) {
  const fs::path dir = test::FreshTestFolder("quorvel-string-budget-");
  for (const auto &c : ACases) {
    SCOPED_TRACE(c.File);
    const fs::path file = dir / c.File;
    std::ofstream(file, std::ios::binary) << c.Make();
    const test::TChildOutcome outcome = Convert(file, dir / "out.txt");
    EXPECT_EQ(outcome.Code, kOverBudget) << "the conversion ended with " << outcome.Code;
    EXPECT_GT(outcome.Peak, 0);
    EXPECT_LE(outcome.Peak, kBudget * 11 / 10) << "the conversion took " << (outcome.Peak >> 20) << " MB";
    fs::remove(file);
  }
  fs::remove_all(dir);
}

// An attribute's value: a link's target in a package's relationships, a bookmark's name, an HTML
// link. An HTML file is held whole a few times over before its tags are read: its link is shorter.
TEST(StringBudget, ALongAttributeValueEndsTheLoadWithinTheBudget) {
  const std::string blanks(kLong, ' '), letters(kLong, 'q');
  const std::string htmlBlanks(kLong / 2, ' '), htmlLetters(kLong / 2, 'q');
  ExpectEachEndsWithinTheBudget({
      {"link-target.docx", [&] { return DocxLink("http://example.org/" + letters); }},
      {"link-target-blanks.docx", [&] { return DocxLink("http://example.org/a" + blanks + "b"); }},
      {"bookmark.docx", [&] { return DocxBookmark(letters); }},
      {"bookmark-blanks.docx", [&] { return DocxBookmark("m" + blanks + "n"); }},
      {"href.html",
       [&] { return "<html><body><p><a href=\"http://example.org/" + htmlLetters + "\">link</a></p></body></html>"; }},
      {"href-blanks.html",
       [&] { return "<html><body><p><a href=\"a" + htmlBlanks + "b\">link</a></p></body></html>"; }},
  });
}

// A text node that a reader keeps whole: a field's instruction, also a deleted one.
TEST(StringBudget, ALongTextNodeEndsTheLoadWithinTheBudget) {
  const std::string blanks(kLong, ' ');
  ExpectEachEndsWithinTheBudget({
      {"instruction.docx", [&] { return DocxField("instrText", "PAGE" + blanks); }},
      {"deleted-instruction.docx", [&] { return DocxField("delInstrText", "PAGE" + blanks); }},
  });
}

// Every string of RTF: its reader gathers a destination's text a character at a time, past any
// place the XML reader sees. These end with the budget's error far past the budget until that
// reader asks before its text grows; run with --gtest_also_run_disabled_tests.
TEST(StringBudget, ALongRtfStringEndsTheLoadWithinTheBudget) {
  const std::string blanks(kLong, ' '), letters(kLong, 'q');
  ExpectEachEndsWithinTheBudget({
      {"bookmark.rtf", [&] { return "{\\rtf1\\ansi {\\*\\bkmkstart " + letters + "}marked\\par}"; }},
      {"bookmark-end.rtf", [&] { return "{\\rtf1\\ansi marked{\\*\\bkmkend " + letters + "}\\par}"; }},
      {"hyperlink.rtf",
       [&] { return "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"" + letters + "\"}{\\fldrslt link}}\\par}"; }},
      {"hyperlink-blanks.rtf",
       [&] { return "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"a" + blanks + "b\"}{\\fldrslt link}}\\par}"; }},
  });
}

// Strings a reader takes whole, a few times smaller than above, under budgets from less than their
// conversion takes to more than it: each conversion ends with its text saved or with the budget's
// error, and whichever copy of the string a reader, the model or the save makes, the process never
// grows past the budget (a tenth over) on the way. A copy that does not ask the budget first passes
// it at one of these budgets.
TEST(StringBudget, EveryBudgetHoldsTheConversionOfALongString) {
  const size_t size = kLong / 3;
  const std::string blanks(size, ' '), letters(size, 'q');
  const std::string accented(size / 2, '\xE9');  // two bytes a character once widened
  const std::vector<TCase> cases = {
      {"instruction.docx", [&] { return DocxField("instrText", "PAGE" + blanks); }},
      {"run.docx", [&] { return DocxRun(letters); }},
      {"link-target.docx", [&] { return DocxLink("http://example.org/" + letters); }},
      {"paragraph.odt", [&] { return Odt(letters); }},
      {"latin1-paragraph.odt", [&] { return Odt(accented, "ISO-8859-1"); }},
      {"bookmark.rtf", [&] { return "{\\rtf1\\ansi {\\*\\bkmkstart " + letters + "}marked\\par}"; }},
      {"data-picture.html",
       [&] {
         return "<html><body><p><img src=\"data:image/png;base64," + std::string(size / 2, 'Q') +
                "\"></p></body></html>";
       }},
  };
  // Conversions known to pass the budget at some of these budgets: what in them takes more than
  // it asks for. Each is still converted (and must end saved or with the budget's error); once it
  // holds every budget it comes off this list.
  const std::map<std::string, std::string> known = {};
  const fs::path dir = test::FreshTestFolder("quorvel-string-budgets-");
  for (const auto &c : cases) {
    const fs::path file = dir / c.File;
    std::ofstream(file, std::ios::binary) << c.Make();
    const bool held = known.count(c.File) == 0;
    bool passed = false;
    for (int64_t budget = int64_t{24} << 20; budget <= (int64_t{120} << 20); budget += int64_t{16} << 20) {
      SCOPED_TRACE(std::string(c.File) + " within " + std::to_string(budget >> 20) + " MB");
      const test::TChildOutcome outcome = Convert(file, dir / "out.txt", budget);
      EXPECT_TRUE(outcome.Code == kSaved || outcome.Code == kOverBudget)
          << "the conversion ended with " << outcome.Code;
      EXPECT_GT(outcome.Peak, 0);
      passed = passed || outcome.Peak > budget * 11 / 10;
      if (held) {
        EXPECT_LE(outcome.Peak, budget * 11 / 10) << "the conversion took " << (outcome.Peak >> 20) << " MB";
      }
    }
    if (!held) {
      EXPECT_TRUE(passed) << c.File << " now holds every budget: take it off the list of those that do not ("
                          << known.at(c.File) << ")";
    }
    fs::remove(file);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace string_budget_test
}  // namespace kdn
