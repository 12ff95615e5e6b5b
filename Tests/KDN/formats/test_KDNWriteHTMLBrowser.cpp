// Saved pages as a browser shows them: three corpus documents written as HTML (pictures beside
// them) and rendered by a headless browser. The pictures it made when they were committed were
// looked at; a run checks that the page still renders to about as much ink as then, never blank,
// that the browser lays nested list items out where the document has them, and that no two words
// of a line print over each other.
// QUORVEL_HTML_BROWSER_OUT=<folder> keeps this run's pictures there, to look at or commit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PictureDocx.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNWriteHTML.h"
#include "foundation/KDNErrors.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

std::string Browser() {
  return test::HaveCommand("chromium") ? "chromium" : "";
}

// The share of pixels that are not close to white.
double InkShare(const TKDNRasterImage &AImage) {
  size_t ink = 0;
  for (uint32_t p : AImage.Pixels) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    ink += r < 215 || g < 215 || b < 215;
  }
  return AImage.Pixels.empty() ? 0 : double(ink) / double(AImage.Pixels.size());
}

TKDNRasterImage DecodeFile(const fs::path &AFile) {
  const std::string bytes = test::ReadFileBytes(AFile);
  return KDNDecodePNG(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

TEST(HtmlWriteBrowser, SavedPagesShowInABrowser) {
  KDN_REQUIRE_CORPUS();
  const std::string browser = Browser();
  KDN_REQUIRE_TOOL(!browser.empty(), "a headless browser (chromium)");
  const char *keep = std::getenv("QUORVEL_HTML_BROWSER_OUT");
  const fs::path root = fs::temp_directory_path() / ("quorvel-htmlw-browser-" + std::to_string(::getpid()));
  for (const char *name : {"pandoc-tables", "pandoc-inline_images", "pandoc-lists"}) {
    SCOPED_TRACE(name);
    const fs::path docx = test::CorpusDir() / "docx" / (std::string(name) + ".docx");
    ASSERT_TRUE(fs::exists(docx));
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(docx.string()));
    const fs::path folder = root / name;
    fs::create_directories(folder);
    const fs::path page = folder / "page.html", shot = folder / "page.png";
    TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
    const std::string command = browser +
                                " --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=800,1000"
                                " --screenshot='" +
                                shot.string() + "' 'file://" + page.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const TKDNRasterImage now = DecodeFile(shot);
    const TKDNRasterImage then = DecodeFile(test::DataFile("html-writer/browser/" + std::string(name) + ".png"));
    EXPECT_EQ(now.Width, then.Width);
    EXPECT_EQ(now.Height, then.Height);
    // Fonts differ between machines; the amount of text and pictures on the page does not.
    const double inkNow = InkShare(now), inkThen = InkShare(then);
    EXPECT_GT(inkThen, 0.003);
    EXPECT_GT(inkNow, inkThen / 2) << inkNow << " against " << inkThen;
    EXPECT_LT(inkNow, inkThen * 2) << inkNow << " against " << inkThen;
    if (keep) fs::copy_file(shot, fs::path(keep) / (std::string(name) + ".png"), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(root);
}

// The browser's own measure of where each list item's text starts: the page with a script that
// writes, for each item's paragraph, the left edge of its first character from the body's edge
// in points, one a line, into an element of its own, and the page as the browser then holds it.
std::vector<double> MeasuredItemStarts(const std::string &ABrowser, const fs::path &APage) {
  std::string html = test::ReadFileBytes(APage);
  const size_t end = html.rfind("</body>");
  if (end == std::string::npos) return {};
  html.insert(
      end,
      "<pre id=probe></pre><script>\n"
      "var b = document.body.getBoundingClientRect().left, out = '';\n"
      "document.querySelectorAll('li > p').forEach(function (p) {\n"
      "  var w = document.createTreeWalker(p, NodeFilter.SHOW_TEXT), t = w.nextNode(), r = document.createRange();\n"
      "  r.setStart(t, 0); r.setEnd(t, 1);\n"
      "  out += ((r.getClientRects()[0].left - b) * 0.75).toFixed(1) + '\\n';\n"
      "});\n"
      "document.getElementById('probe').textContent = out;\n"
      "</script>");
  const fs::path probe = APage.parent_path() / "probe.html", dom = APage.parent_path() / "probe.txt";
  std::ofstream(probe, std::ios::binary) << html;
  const std::string command = ABrowser + " --headless --no-sandbox --disable-gpu --dump-dom 'file://" + probe.string() +
                              "' >'" + dom.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  const std::string out = test::ReadFileBytes(dom);
  const size_t from = out.find("<pre id=\"probe\">"), to = out.find("</pre>", from);
  if (from == std::string::npos || to == std::string::npos) return {};
  std::istringstream lines(out.substr(from + 16, to - from - 16));
  std::vector<double> starts;
  for (double x; lines >> x;) starts.push_back(x);
  return starts;
}

// The page with a script run over it in the browser: the script writes its findings into the
// element "probe", and the text of that element is returned.
std::string RunProbe(const std::string &ABrowser, const fs::path &APage, const std::string &AScript) {
  std::string html = test::ReadFileBytes(APage);
  const size_t end = html.rfind("</body>");
  if (end == std::string::npos) return {};
  html.insert(end, "<pre id=probe></pre><script>\n" + AScript + "</script>");
  const fs::path probe = APage.parent_path() / "probe.html", dom = APage.parent_path() / "probe.txt";
  std::ofstream(probe, std::ios::binary) << html;
  const std::string command = ABrowser +
                              " --headless --no-sandbox --disable-gpu --window-size=800,1000 --dump-dom 'file://" +
                              probe.string() + "' >'" + dom.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  const std::string out = test::ReadFileBytes(dom);
  const size_t from = out.find("<pre id=\"probe\">"), to = out.find("</pre>", from);
  if (from == std::string::npos || to == std::string::npos) return {};
  return out.substr(from + 16, to - from - 16);
}

// Every word's box as the browser lays the page out, and the pairs of words on one line whose
// boxes overlap: "words N", then one line "A|B" for each such pair.
const char *const OverlapScript =
    "var words = [], out = '';\n"
    "var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), t;\n"
    "while ((t = w.nextNode())) {\n"
    "  if (t.parentNode.id == 'probe' || t.parentNode.nodeName == 'SCRIPT') continue;\n"
    "  var re = /\\S+/g, m;\n"
    "  while ((m = re.exec(t.data))) {\n"
    "    var r = document.createRange(); r.setStart(t, m.index); r.setEnd(t, m.index + m[0].length);\n"
    "    var b = r.getBoundingClientRect();\n"
    "    if (b.width > 0) words.push({s: m[0], l: b.left, r: b.right, t: b.top, b: b.bottom});\n"
    "  }\n"
    "}\n"
    "out += 'words ' + words.length + '\\n';\n"
    "for (var i = 0; i < words.length; ++i) for (var j = i + 1; j < words.length; ++j) {\n"
    "  var a = words[i], c = words[j];\n"
    "  var v = Math.min(a.b, c.b) - Math.max(a.t, c.t), h = Math.min(a.r, c.r) - Math.max(a.l, c.l);\n"
    "  if (v > 0.5 * Math.min(a.b - a.t, c.b - c.t) && h > 0.5) out += a.s + '|' + c.s + '\\n';\n"
    "}\n"
    "document.getElementById('probe').textContent = out;\n";

// The bundled sample as a page: a tab after a long run of text takes the text after it on, never
// back over the text before it, so no two words of a line overlap.
TEST(HtmlWriteBrowser, WordsOfTheSampleStandApart) {
  const std::string browser = Browser();
  KDN_REQUIRE_TOOL(!browser.empty(), "a headless browser (chromium)");
  const fs::path sample = test::DataDir() / ".." / ".." / "Tools" / "samples" / "sample.docx";
  ASSERT_TRUE(fs::exists(sample)) << sample;
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(sample.string()));
  const fs::path folder = fs::temp_directory_path() / ("quorvel-htmlw-words-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path page = folder / "page.html";
  TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
  const std::string found = RunProbe(browser, page, OverlapScript);
  fs::remove_all(folder);
  ASSERT_EQ(found.rfind("words ", 0), 0u) << found;
  EXPECT_GT(std::stoi(found.substr(6)), 20) << found;
  EXPECT_EQ(found.substr(found.find('\n') + 1), "") << found;
}

// Nested lists as the browser lays them out: each item's text stands at its paragraph's left
// indent, as in the document, however deep its list.
TEST(HtmlWriteBrowser, ListItemsStandAtTheirIndent) {
  KDN_REQUIRE_CORPUS();
  const std::string browser = Browser();
  KDN_REQUIRE_TOOL(!browser.empty(), "a headless browser (chromium)");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString((test::CorpusDir() / "docx" / "pandoc-lists.docx").string()));
  std::vector<double> indents;
  for (int i = 0; i < doc.Paras()->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(doc.Paras()->Items(i));
    if (!para || !para->PAPX() || !para->PAPX()->GetStyledNumbering()) continue;
    TKDNParaData data;
    para->SetupParaData(&data);
    indents.push_back(data.FIndentLeft);
  }
  ASSERT_GE(indents.size(), 8u);
  const fs::path folder = fs::temp_directory_path() / ("quorvel-htmlw-lists-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path page = folder / "page.html";
  TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
  const std::vector<double> starts = MeasuredItemStarts(browser, page);
  fs::remove_all(folder);
  ASSERT_EQ(starts.size(), indents.size());
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], indents[i], 1.0) << "item " << i;
}

// A page's picture between two paragraphs, read and saved again as a page: the browser shows it
// between them, at its size, over neither.
TEST(HtmlWriteBrowser, APagesPictureStaysBetweenItsParagraphs) {
  const std::string browser = Browser();
  KDN_REQUIRE_TOOL(!browser.empty(), "a headless browser (chromium)");
  const fs::path folder = test::FreshTestFolder("quorvel-htmlw-flow");
  std::ofstream(folder / "red.png", std::ios::binary) << test::SolidPng(120, 60, 0xFF0000);
  std::ofstream(folder / "in.html", std::ios::binary)
      << "<html><body><p>Before.</p><p><img src=\"red.png\"></p><p>After: this line must be below the red box.</p>"
         "</body></html>";
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadHTML(&doc).LoadFromFile(UTF8ToString((folder / "in.html").string()));
  const fs::path page = folder / "page.html";
  TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
  const std::string found =
      RunProbe(browser, page,
               "var out = '', ps = document.querySelectorAll('p'), before, after;\n"
               "ps.forEach(function (p) {\n"
               "  if (p.textContent.indexOf('Before.') >= 0) before = p.getBoundingClientRect();\n"
               "  if (p.textContent.indexOf('After:') >= 0) after = p.getBoundingClientRect();\n"
               "});\n"
               "var i = document.querySelector('img').getBoundingClientRect();\n"
               "out = [before.bottom, i.top, i.bottom, after.top, i.width, i.height].join(' ');\n"
               "document.getElementById('probe').textContent = out;\n");
  fs::remove_all(folder);
  std::istringstream values(found);
  double beforeBottom = 0, top = 0, bottom = 0, afterTop = 0, width = 0, height = 0;
  ASSERT_TRUE(values >> beforeBottom >> top >> bottom >> afterTop >> width >> height) << found;
  EXPECT_GE(top, beforeBottom - 0.5) << found;
  EXPECT_LE(bottom, afterTop + 0.5) << found;
  EXPECT_NEAR(width, 120, 0.5) << found;
  EXPECT_NEAR(height, 60, 0.5) << found;
}

// Tables as the browser lays the page out: a floating table stands to its side, as far from the
// text's edge and below the text before it as the document places it, and each row of a table
// stands across the text where the document has it, whatever its table's alignment. The documents
// and the places are those of the script Tests/data/html-writer/make_placed.py.
TEST(HtmlWriteBrowser, TablesStandWhereTheDocumentPlacesThem) {
  const std::string browser = Browser();
  KDN_REQUIRE_TOOL(!browser.empty(), "a headless browser (chromium)");
  const fs::path folder = test::FreshTestFolder("quorvel-htmlw-placed");
  for (const std::string kind : {"placed-one", "placed-two"}) {
    SCOPED_TRACE(kind);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("html-writer/" + kind + ".docx").string()));
    const fs::path page = folder / (kind + ".html");
    TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
    // "float TEXT SIDE X Y" (points) for a floated table, "row TEXT SIDE" for each row of the others.
    const std::string found = RunProbe(
        browser, page,
        "var out = '', b = document.body.getBoundingClientRect();\n"
        "document.querySelectorAll('table').forEach(function (t) {\n"
        "  var side = getComputedStyle(t).cssFloat, r = t.getBoundingClientRect();\n"
        "  if (side == 'left' || side == 'right') {\n"
        "    var before = t.previousElementSibling.getBoundingClientRect();\n"
        "    var x = side == 'left' ? r.left - b.left : b.right - r.right;\n"
        "    out += 'float ' + t.querySelector('td').textContent.trim() + ' ' + side + ' ' + (x * 0.75).toFixed(1) +\n"
        "           ' ' + ((r.top - before.bottom) * 0.75).toFixed(1) + '\\n';\n"
        "    return;\n"
        "  }\n"
        "  t.querySelectorAll('tr').forEach(function (tr) {\n"
        "    var cells = tr.querySelectorAll('td'), l = cells[0].getBoundingClientRect().left,\n"
        "        rr = cells[cells.length - 1].getBoundingClientRect().right;\n"
        "    var stand = Math.abs((l - b.left) - (b.right - rr)) < 2 ? 'center' : Math.abs(b.right - rr) < 2 ? 'right' "
        ":\n"
        "                Math.abs(l - b.left) < 2 ? 'left' : 'elsewhere';\n"
        "    out += 'row ' + cells[0].textContent.trim() + ' ' + stand + '\\n';\n"
        "  });\n"
        "});\n"
        "document.getElementById('probe').textContent = out;\n");
    std::istringstream want(test::ReadFileBytes(test::DataFile("html-writer/" + kind + ".expected.txt")));
    std::istringstream got(found);
    for (std::string line, shown; std::getline(want, line);) {
      ASSERT_TRUE(std::getline(got, shown)) << found;
      std::istringstream w(line), g(shown);
      std::string kindW, textW, sideW, kindG, textG, sideG;
      w >> kindW >> textW >> sideW;
      g >> kindG >> textG >> sideG;
      EXPECT_EQ(kindG + " " + textG + " " + sideG, kindW + " " + textW + " " + sideW) << found;
      if (kindW != "float") continue;
      double xW = 0, yW = 0, xG = 0, yG = 0;
      w >> xW >> yW;
      g >> xG >> yG;
      EXPECT_NEAR(xG, xW, 1.0) << line << "\n" << found;
      EXPECT_NEAR(yG, yW, 1.0) << line << "\n" << found;
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kdn
