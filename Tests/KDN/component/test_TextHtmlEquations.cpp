// What an HTML or a text save does with equations, which neither format holds: each is written as
// its text, and the save says once how many it wrote so. The documents are scripted DOCX files
// with equations in lines, on their own lines and in tables inside tables; the equations and
// their texts are the script's (Tests/data/html-writer/make_equations.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "component/QuorvelCore.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace html_text_equations {
namespace {

namespace fs = std::filesystem;

struct TExpected {
  int Count = 0;
  std::vector<std::string> Texts;
};

TExpected Expected(const std::string &AKind) {
  std::istringstream lines(test::ReadFileBytes(test::DataFile("html-writer/" + AKind + ".expected.txt")));
  TExpected e;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("equations ", 0) == 0) e.Count = std::stoi(line.substr(10));
    if (line.rfind("text ", 0) == 0) e.Texts.push_back(line.substr(5));
  }
  return e;
}

// The warnings of the document's error list that speak of equations, one a line.
std::string EquationWarnings(const TKDNErrorManager &AErrors) {
  std::string s;
  for (const TKDNErrorEntry &e : AErrors.Entries()) {
    const std::string text = StringToUTF8(e.Text);
    if (e.Number >= 3000 && e.Number <= 3999 && text.find("equation") != std::string::npos) s += text + "\n";
  }
  return s;
}

// The saves, with what each calls what it writes and the text a reader of it sees.
struct TSave {
  const char *Ext;
  const char *Where;
};
const TSave kSaves[] = {{".html", "the page"}, {".txt", "the file"}};

std::string ShownText(const std::string &AExt, const std::string &ABytes) {
  if (AExt != ".html") return ABytes;
  const size_t body = ABytes.find("<body");
  return std::regex_replace(ABytes.substr(body == std::string::npos ? 0 : body), std::regex("<[^>]*>"), "");
}

// Before, both saves wrote the equations' text and said nothing of them.
TEST(HtmlTextEquations, EachSaveWritesTheTextAndSaysSoOnce) {
  const fs::path dir = test::FreshTestFolder("quorvel-equations-as-text");
  for (const std::string kind : {"equations-one", "equations-two"}) {
    const TExpected want = Expected(kind);
    ASSERT_GT(want.Count, 0);
    for (const TSave &save : kSaves) {
      SCOPED_TRACE(kind + save.Ext);
      TQuorvelCore core;
      core.LoadFromFile(UTF8ToString(test::DataFile("html-writer/" + kind + ".docx").string()));
      const std::string before = EquationWarnings(*core.Editor()->Errors());
      const fs::path out = dir / (kind + save.Ext);
      core.SaveToFile(UTF8ToString(out.string()));
      const std::string said = EquationWarnings(*core.Editor()->Errors()).substr(before.size());
      EXPECT_EQ(said, "equations lost: " + std::to_string(want.Count) + " equations of the document written to " +
                          save.Where + " as their text, not as equations\n");
      // Each equation's text, in the document's order.
      const std::string shown = ShownText(save.Ext, test::ReadFileBytes(out));
      size_t at = 0;
      for (const std::string &text : want.Texts) {
        const size_t found = shown.find(text, at);
        EXPECT_NE(found, std::string::npos) << text << " in\n" << shown;
        if (found != std::string::npos) at = found + text.size();
      }
    }
  }
  fs::remove_all(dir);
}

// Text that only looks like an equation is no equation: no save speaks of one.
TEST(HtmlTextEquations, PlainTextIsNoEquation) {
  const fs::path dir = test::FreshTestFolder("quorvel-equations-none");
  for (const TSave &save : kSaves) {
    SCOPED_TRACE(save.Ext);
    TQuorvelCore core;
    core.Editor()->Paras()->AppendPara(u"E=mc2 and a+1b");
    core.SaveToFile(UTF8ToString((dir / (std::string("plain") + save.Ext)).string()));
    EXPECT_EQ(EquationWarnings(*core.Editor()->Errors()), "");
  }
  fs::remove_all(dir);
}

// The warnings of the document's error list from AFrom on that name a loss of a save, one a line.
std::string LossWarnings(const TKDNErrorManager &AErrors, size_t AFrom) {
  std::string s;
  for (size_t i = AFrom; i < AErrors.Entries().size(); ++i) {
    const TKDNErrorEntry &e = AErrors.Entries()[i];
    const std::string text = StringToUTF8(e.Text);
    if (e.Number >= 3000 && e.Number <= 3999 && text.find(" lost: ") != std::string::npos) s += text + "\n";
  }
  return s;
}

// What neither save can hold is said: the two imported chunks of another format (an XHTML page
// and an RTF letter, kept for a DOCX save: Tests/data/docx-kept/make_kept_content.py), and the
// text saves' WordArt ("Quarterly Results" drawn along a path in the body,
// Tests/data/pdf-pictures/make_wordart.py), whose text the page shows as text. Before, both were
// left out and nothing said.
TEST(HtmlTextEquations, WordArtAndImportedChunksAreWrittenOrSaidLost) {
  const fs::path dir = test::FreshTestFolder("quorvel-text-losses");
  const struct {
    const char *Fixture;
    const char *Ext;
    std::string Said;
    const char *Shown;  // text the output shows, when any
  } cases[] = {
      {"docx-kept/ruby-chunks.docx", ".html",
       "imported chunks lost: 2 chunks of another format imported into the document left out of the page\n", nullptr},
      {"docx-kept/ruby-chunks.docx", ".txt",
       "imported chunks lost: 2 chunks of another format imported into the document left out of the file\n", nullptr},
      {"docx-kept/ruby-chunks.docx", ".rtf",
       "imported chunks lost: 2 chunks of another format imported into the document left out of the file\n"
       "ruby lost: 2 phonetic guides of the document written to the file as the base text only, without the guide "
       "above it\n",
       nullptr},
      {"pdf-pictures/wordart_body.docx", ".html", "", "Quarterly Results"},
      {"pdf-pictures/wordart_body.docx", ".txt",
       "WordArt lost: 1 shape drawing its text along a path of the document left out of the file, its text with it\n",
       nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Fixture) + c.Ext);
    TQuorvelCore core;
    core.LoadFromFile(UTF8ToString(test::DataFile(c.Fixture).string()));
    const size_t before = core.Editor()->Errors()->Entries().size();
    const fs::path out = dir / (std::string("out") + c.Ext);
    core.SaveToFile(UTF8ToString(out.string()));
    EXPECT_EQ(LossWarnings(*core.Editor()->Errors(), before), c.Said);
    if (c.Shown) {
      EXPECT_NE(ShownText(c.Ext, test::ReadFileBytes(out)).find(c.Shown), std::string::npos);
    }
  }
  fs::remove_all(dir);
}

// The check-box form field of a Word file (Tests/data/rtf/frames/make_frames.py: one, unchecked,
// as Word writes it) is a check-box input of the page (before: four blanks).
TEST(HtmlTextEquations, AWordFilesCheckBoxesAreThePagesInputs) {
  const fs::path dir = test::FreshTestFolder("quorvel-html-checkboxes");
  TQuorvelCore core;
  core.LoadFromFile(UTF8ToString(test::DataFile("rtf/frames/frames.docx").string()));
  core.SaveToFile(UTF8ToString((dir / "frames.html").string()));
  const std::string html = test::ReadFileBytes(dir / "frames.html");
  size_t inputs = 0;
  for (size_t at = html.find("<input type=\"checkbox\""); at != std::string::npos;
       at = html.find("<input type=\"checkbox\"", at + 1))
    ++inputs;
  EXPECT_EQ(inputs, 1u) << html;
  EXPECT_EQ(html.find(" checked"), std::string::npos) << html;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace html_text_equations
}  // namespace kdn
