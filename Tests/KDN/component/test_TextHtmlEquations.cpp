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

}  // namespace
}  // namespace html_text_equations
}  // namespace kdn
