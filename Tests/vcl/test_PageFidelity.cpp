// Do our pages look like the independent word processor's? Each word's box on our PDF pages
// (read with pdftotext -bbox) against the same word's box on the word processor's PDF of the same
// file (read once the same way and committed in Tests/data/layout-fidelity, with the script that
// re-makes it). Words are matched in reading order page by page, by their text; a word stands
// alike when its left edge lies within 6 pt and its bottom within 3 pt of the reference's. A
// file's share is the part of the reference's words that stand alike: a blank or shifted page
// scores 0. Skipped where pdftotext is not installed.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PlacedWords.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component/KDNPagePictures.h"
#include "gdi/KDNFontsLinux.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

struct Word {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::string Text;
};
struct Page {
  double Width = 0, Height = 0;
  std::vector<Word> Words;
};

constexpr double kSlackX = 6, kSlackY = 3;

// A committed reference (gzip-compressed): "pages N", then "page W H" and "X0 Y0 X1 Y1 WORD" lines.
std::vector<Page> ReadReference(const std::filesystem::path &APath) {
  std::vector<Page> pages;
  gzFile in = gzopen(APath.c_str(), "rb");
  if (!in) return pages;
  char buf[4096];
  while (gzgets(in, buf, sizeof buf)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::istringstream s(line);
    if (line.rfind("pages ", 0) == 0) continue;
    if (line.rfind("page ", 0) == 0) {
      std::string tag;
      pages.emplace_back();
      s >> tag >> pages.back().Width >> pages.back().Height;
    } else if (!pages.empty()) {
      Word w;
      if (!(s >> w.X0 >> w.Y0 >> w.X1 >> w.Y1)) continue;
      s.get();
      std::getline(s, w.Text);
      pages.back().Words.push_back(std::move(w));
    }
  }
  gzclose(in);
  return pages;
}

std::string Attr(const std::string &ALine, const std::string &AName) {
  const size_t at = ALine.find(AName + "=\"");
  if (at == std::string::npos) return {};
  const size_t from = at + AName.size() + 2;
  return ALine.substr(from, ALine.find('"', from) - from);
}

std::string Unescape(std::string AText) {
  static const std::pair<const char *, const char *> entities[] = {{"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
                                                                   {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (auto [from, to] : entities)
    for (size_t at = AText.find(from); at != std::string::npos; at = AText.find(from, at + 1))
      AText.replace(at, std::strlen(from), to);
  return AText;
}

// The pages and word boxes of pdftotext -bbox's output.
std::vector<Page> ParseBBox(const std::string &AHtml) {
  std::vector<Page> pages;
  std::istringstream in(AHtml);
  for (std::string line; std::getline(in, line);) {
    if (line.find("<page ") != std::string::npos) {
      pages.emplace_back();
      pages.back().Width = std::atof(Attr(line, "width").c_str());
      pages.back().Height = std::atof(Attr(line, "height").c_str());
    } else if (const size_t at = line.find("<word "); at != std::string::npos && !pages.empty()) {
      Word w;
      w.X0 = std::atof(Attr(line, "xMin").c_str());
      w.Y0 = std::atof(Attr(line, "yMin").c_str());
      w.X1 = std::atof(Attr(line, "xMax").c_str());
      w.Y1 = std::atof(Attr(line, "yMax").c_str());
      const size_t open = line.find('>', at) + 1, close = line.rfind("</word>");
      w.Text = Unescape(line.substr(open, close - open));
      pages.back().Words.push_back(std::move(w));
    }
  }
  return pages;
}

bool HavePdfToText() {
  return test::HaveCommand("pdftotext");
}

// Our PDF of a file, read back with pdftotext.
std::vector<Page> OurPages(const std::filesystem::path &ADocx) {
  TQuorvelVcl doc;
  // Read as DOCX whatever the extension (macro-enabled documents and templates too).
  TFileStream in(UTF8ToString(ADocx.string()), fmOpenRead);
  doc.LoadFromStream(&in, aftDOCX);
  const std::string pdf = (std::filesystem::temp_directory_path() /
                           ("quorvel-fidelity-" + std::to_string(getpid()) + "-" + ADocx.stem().string() + ".pdf"))
                              .string();
  doc.SaveToFilePDF(UTF8ToString(pdf), false, String(), String(), {});
  const std::string html = test::CommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  std::filesystem::remove(pdf);
  if (std::getenv("QUORVEL_SAVE_FIDELITY")) {
    std::ofstream(std::filesystem::temp_directory_path() / ("quorvel-fidelity-" + ADocx.stem().string() + ".html"))
        << html;
  }
  return ParseBBox(html);
}

struct Score {
  size_t Alike = 0, Total = 0;
  double Share() const { return Total ? static_cast<double>(Alike) / static_cast<double>(Total) : 1.0; }
};

// Words of AOurs matched to AReference's in reading order (the longest common sequence of their
// texts), counted alike when they stand where the reference's stand.
Score ComparePage(const Page &AReference, const Page &AOurs) {
  const std::vector<Word> &a = AReference.Words, &b = AOurs.Words;
  const size_t n = a.size(), m = b.size();
  std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint32_t & { return lcs[i * (m + 1) + j]; };
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      at(i, j) = a[i].Text == b[j].Text ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  Score score;
  score.Total = n;
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (a[i].Text == b[j].Text && at(i, j) == at(i + 1, j + 1) + 1) {
      if (std::abs(a[i].X0 - b[j].X0) <= kSlackX && std::abs(a[i].Y1 - b[j].Y1) <= kSlackY) ++score.Alike;
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return score;
}

Score CompareFile(const std::vector<Page> &AReference, const std::vector<Page> &AOurs) {
  Score score;
  for (size_t p = 0; p < AReference.size(); ++p) {
    const Score s = p < AOurs.size() ? ComparePage(AReference[p], AOurs[p]) : Score{0, AReference[p].Words.size()};
    score.Alike += s.Alike;
    score.Total += s.Total;
  }
  return score;
}

bool FontsOfTheSetup() {
  for (auto [name, family] : {std::pair{u"Calibri", u"Carlito"}, std::pair{u"Cambria", u"Caladea"}})
    if (KDNResolveFont(name, false, false)->Family != family) return false;
  return true;
}

// The measure itself: the same boxes agree, a blank page and a page shifted by more than the
// slack do not, a missing word counts against the file.
TEST(PageFidelity, TheMeasureFailsBlankAndShiftedPages) {
  Page ref;
  ref.Words = {{72, 72, 100, 84, "One"}, {104, 72, 130, 84, "two"}, {72, 86, 100, 98, "three"}};
  auto moved = [&](double dx, double dy) {
    Page p = ref;
    for (Word &w : p.Words) {
      w.X0 += dx;
      w.X1 += dx;
      w.Y0 += dy;
      w.Y1 += dy;
    }
    return p;
  };
  Page missing = ref;
  missing.Words.erase(missing.Words.begin() + 1);
  Page extra = ref;
  extra.Words.push_back({300, 300, 320, 312, "four"});
  const struct {
    const char *what;
    Page ours;
    double share;
  } cases[] = {{"the same page", ref, 1.0},          {"within the slack", moved(5, 2.5), 1.0},
               {"a blank page", Page{}, 0.0},        {"shifted across", moved(7, 0), 0.0},
               {"shifted down", moved(0, 3.5), 0.0}, {"a word missing", missing, 2.0 / 3},
               {"a word of ours more", extra, 1.0}};
  for (const auto &c : cases) EXPECT_NEAR(CompareFile({ref}, {c.ours}).Share(), c.share, 1e-9) << c.what;
  EXPECT_EQ(CompareFile({ref, ref}, {ref}).Share(), 0.5) << "a page missing";
}

// Small documents, one for each way our pages went astray, each with the share it reaches now:
// every page with its own section's size, and its words where the reference has them.
TEST(PageFidelity, FixturesStandWhereTheReferencePutsThem) {
  KDN_REQUIRE_TOOL(HavePdfToText(), "poppler-utils");
  KDN_REQUIRE_TOOL(FontsOfTheSetup(), "the fonts of scripts/setup");
  const struct {
    const char *name;
    double floor;
  } cases[] = {
      // Single-spaced lines: the line pitch is the font's Windows line height.
      {"lines_calibri", 0.95},
      // Caladea asks for its typographic metrics (1.15 em a line, where its Windows ones give 1.3).
      {"lines_cambria", 0.95},
      {"lines_arial", 0.95},
      {"lines_times", 0.95},
      {"lines_courier", 0.95},
      {"lines_dejavu", 0.95},
      // Portrait, landscape, portrait pages.
      {"sections_orientation", 0.9},
      // Headings numbered with an empty label stand at the margin.
      {"numbering_empty_label", 0.9},
      // Columns as the grid and the table's width place them.
      {"table_widths", 0.9},
      // The room between paragraphs: the larger of the spaces after and before, or (where the
      // settings ask for it) their sum.
      {"spacing_larger", 0.95},
      {"spacing_added", 0.95},
      // Automatic spacing: 14 pt, none above the first paragraph, none between items of a list.
      {"spacing_auto", 0.95},
      // Lines of an exact and of a least height.
      {"spacing_exact", 0.9},
      // Shaded and bordered paragraphs, a footnote.
      {"shading_band", 0.9},
      // Text boxes where their drawing group puts them, scaled by its coordinate space.
      {"group_boxes", 0.95},
      {"group_vml", 0.95},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto docx = test::DataFile(std::string("layout-fidelity/fixtures/") + c.name + ".docx");
    const std::vector<Page> ref =
        ReadReference(test::DataFile(std::string("layout-fidelity/fixtures-reference/") + c.name + ".txt.gz"));
    ASSERT_FALSE(ref.empty());
    const std::vector<Page> ours = OurPages(docx);
    ASSERT_EQ(ours.size(), ref.size());
    for (size_t p = 0; p < ref.size(); ++p) {
      EXPECT_NEAR(ours[p].Width, ref[p].Width, 1) << "page " << p + 1;
      EXPECT_NEAR(ours[p].Height, ref[p].Height, 1) << "page " << p + 1;
    }
    const double share = CompareFile(ref, ours).Share();
    std::printf("%-24s %.3f\n", c.name, share);
    EXPECT_GE(share, c.floor);
  }
}

// Shading as the reference paints it, down one pixel column of the first page at 96 ppi: two
// paragraphs of one shading and one top border make one band (no white, no second line between
// them), two of one shading without borders one band, two of different shadings two bands with
// white between. The footnote's reference is raised and smaller than its neighbours, as its
// character style says, in our PDF as in the reference's.
TEST(PageFidelity, ShadedParagraphsFormTheReferenceBands) {
  KDN_REQUIRE_TOOL(FontsOfTheSetup(), "the fonts of scripts/setup");
  const auto docx = test::DataFile("layout-fidelity/fixtures/shading_band.docx");
  struct Run {
    int Class, Y1, Y2;
  };
  std::vector<Run> ref;
  std::ifstream in(test::DataFile("layout-fidelity/fixtures-reference/shading_band.bands.txt"));
  for (Run r; in >> r.Class >> r.Y1 >> r.Y2;) ref.push_back(r);
  ASSERT_EQ(ref.size(), 9u);
  TQuorvelVcl doc;
  TFileStream file(UTF8ToString(docx.string()), fmOpenRead);
  doc.LoadFromStream(&file, aftDOCX);
  TKDNPagePictures pictures(doc.Editor(), 96);
  Integer width = 0, height = 0;
  const std::vector<uint32_t> pixels = pictures.PagePixels(0, width, height);
  ASSERT_GT(width, 650);
  // The classes of make_bands.sh: white, the first fill, the second; other colours passed over.
  const uint32_t fills[] = {0xFFFFFF, 0xD9E2F3, 0xFBE4D5};
  std::vector<Run> ours;
  for (int y = 0; y < height; ++y) {
    const uint32_t px = pixels[static_cast<size_t>(y) * width + 650];
    for (int c = 0; c < 3; ++c) {
      bool near = true;
      for (int shift : {16, 8, 0})
        near = near &&
               std::abs(static_cast<int>((px >> shift) & 0xFF) - static_cast<int>((fills[c] >> shift) & 0xFF)) <= 4;
      if (!near) continue;
      if (!ours.empty() && ours.back().Class == c)
        ours.back().Y2 = y;
      else
        ours.push_back({c, y, y});
      break;
    }
  }
  ASSERT_EQ(ours.size(), ref.size());
  for (size_t i = 0; i + 1 < ref.size(); ++i) {
    EXPECT_EQ(ours[i].Class, ref[i].Class) << "run " << i;
    EXPECT_NEAR(ours[i].Y2, ref[i].Y2, 6) << "run " << i;
  }
  KDN_REQUIRE_TOOL(HavePdfToText(), "poppler-utils");
  // The reference "1" after "note" against "note" itself.
  auto raised = [](const Page &APage) {
    for (size_t i = 0; i + 1 < APage.Words.size(); ++i)
      if (APage.Words[i].Text == "note" && APage.Words[i + 1].Text == "1") {
        const Word &w = APage.Words[i], &r = APage.Words[i + 1];
        return r.Y1 - r.Y0 < 0.85 * (w.Y1 - w.Y0) && r.Y1 < w.Y1 - 2;
      }
    return false;
  };
  EXPECT_TRUE(raised(ReadReference(test::DataFile("layout-fidelity/fixtures-reference/shading_band.txt.gz"))[0]));
  EXPECT_TRUE(raised(OurPages(docx)[0]));
}

// Floating pictures placed on the page and beside their anchor character stand where the reference
// puts them (its boxes at 72 ppi, so pixels are points, made by the placement folder's script). A
// picture centred on its character stood at the left margin before.
TEST(PageFidelity, FloatingPicturesStandWhereTheReferencePutsThem) {
  KDN_REQUIRE_TOOL(FontsOfTheSetup(), "the fonts of scripts/setup");
  std::ifstream in(test::DataFile("layout/placement/reference.txt"));
  int fixtures = 0;
  for (std::string name; in >> name;) {
    int left = 0, top = 0, width = 0, height = 0;
    in >> left >> top >> width >> height;
    SCOPED_TRACE(name);
    ++fixtures;
    TQuorvelVcl doc;
    TFileStream file(UTF8ToString(test::DataFile("layout/placement/" + name + ".docx").string()), fmOpenRead);
    doc.LoadFromStream(&file, aftDOCX);
    TKDNPagePictures pictures(doc.Editor(), 72);
    Integer w = 0, h = 0;
    const std::vector<uint32_t> pixels = pictures.PagePixels(0, w, h);
    int x1 = w, y1 = h, x2 = -1, y2 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t px = pixels[static_cast<size_t>(y) * w + x];
        if (((px >> 16) & 255) > 200 && ((px >> 8) & 255) < 60 && (px & 255) < 60) {
          x1 = std::min(x1, x);
          y1 = std::min(y1, y);
          x2 = std::max(x2, x);
          y2 = std::max(y2, y);
        }
      }
    ASSERT_GE(x2, 0) << "no picture painted";
    EXPECT_NEAR(x1, left, 3);
    EXPECT_NEAR(y1, top, 3);
    EXPECT_NEAR(x2 - x1 + 1, width, 2);
    EXPECT_NEAR(y2 - y1 + 1, height, 2);
  }
  EXPECT_EQ(fixtures, 3);
}

// Pages break at the same lines whatever the device: pictures at any resolution have the pages
// of the PDF. The fixture's body leaves the last line of a page a fraction of a point to spare, so
// a device that measured the lines a little taller would put it on the next page.
TEST(PageFidelity, PagesBreakTheSameAtEveryResolution) {
  KDN_REQUIRE_TOOL(HavePdfToText(), "poppler-utils");
  const auto docx = test::DataFile("layout-fidelity/fixtures/pages_every_resolution.docx");
  const size_t pdfPages = OurPages(docx).size();
  // 100 lines, 50 to a page.
  EXPECT_EQ(pdfPages, 2u);
  for (Integer dpi : {48, 72, 96, 150, 300}) {
    TQuorvelVcl doc;
    TFileStream in(UTF8ToString(docx.string()), fmOpenRead);
    doc.LoadFromStream(&in, aftDOCX);
    EXPECT_EQ(static_cast<size_t>(TKDNPagePictures(doc.Editor(), dpi).Count()), pdfPages) << dpi << " dpi";
  }
}

// The words of LibreOffice's PDF of a fixture of Tests/data/pages2 (its make_fixtures.py): "page N"
// lines, then "X0 Y0 X1 Y1 WORD".
std::vector<Page> ReadWords(const std::filesystem::path &APath) {
  std::vector<Page> pages;
  for (const std::vector<test::TPlacedWord> &listed : test::PlacedPagesOfList(APath))
    for (Page &page = pages.emplace_back(); const test::TPlacedWord &w : listed)
      page.Words.push_back({w.Left, w.Top, w.Right, w.Bottom, w.Text});
  return pages;
}

// Our PDF of a file of any format we read, by its extension.
std::vector<Page> OurPagesOf(const std::filesystem::path &AFile) {
  TQuorvelVcl doc;
  doc.LoadFromFile(UTF8ToString(AFile.string()));
  const std::filesystem::path pdf =
      std::filesystem::temp_directory_path() /
      ("quorvel-fidelity-" + std::to_string(getpid()) + "-" + AFile.filename().string() + ".pdf");
  doc.SaveToFilePDF(UTF8ToString(pdf.string()), false, String(), String(), {});
  const std::string html = test::CommandOutput("pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null");
  std::filesystem::remove(pdf);
  return ParseBBox(html);
}

// Of LibreOffice's words with one of the texts given, those we do not draw on the same page within
// 2 pt across of where it draws them (each of ours answers one of its), in its reading order. A
// text ending in "*" stands for the words it begins, whose right ends must agree too (a word that
// runs on in dots to a tab stop).
std::vector<std::string> WordsAstray(const std::vector<Page> &AReference, const std::vector<Page> &AOurs,
                                     const std::vector<std::string> &ATexts) {
  auto pattern = [&](const std::string &AWord) -> const std::string * {
    for (const std::string &t : ATexts)
      if (t == AWord || (!t.empty() && t.back() == '*' && AWord.rfind(t.substr(0, t.size() - 1), 0) == 0)) return &t;
    return nullptr;
  };
  std::vector<std::string> astray;
  for (size_t p = 0; p < AReference.size(); ++p) {
    std::vector<bool> used(p < AOurs.size() ? AOurs[p].Words.size() : 0, false);
    for (const Word &w : AReference[p].Words) {
      const std::string *text = pattern(w.Text);
      if (!text) continue;
      const bool prefix = text->back() == '*';
      bool found = false;
      for (size_t k = 0; !found && k < used.size(); ++k) {
        const Word &o = AOurs[p].Words[k];
        if (!used[k] && pattern(o.Text) == text && (prefix || o.Text == w.Text) && std::abs(o.X0 - w.X0) <= 2 &&
            (!prefix || std::abs(o.X1 - w.X1) <= 2))
          found = used[k] = true;
      }
      if (!found) astray.push_back((prefix ? *text : w.Text) + "@" + std::to_string(p + 1));
    }
  }
  return astray;
}

// Words that were drawn astray, each where LibreOffice draws it, in DOCX, RTF and Word 97-2003
// fixtures: tables centred and at the right (they stood at the left margin; the RTF and Word 97-2003
// readers kept no row alignment), a dot leader of a tab that ends its paragraph (none was drawn),
// and note numbers of two and more
// characters, 10 to 12 and the lower-case roman ii and iii (the notes area showed "1" and "i" for
// them, and RTF's body marks too), paragraphs in frames placed on the page, at the right of the
// margins and two in one frame (they stood in the text, full width). Words still astray for a cause outside layout are
// listed with it: the test fails when they come right, to take them off the list.
TEST(PageFidelity, FixtureWordsStandWhereLibreOfficeDrawsThem) {
  KDN_REQUIRE_TOOL(HavePdfToText(), "poppler-utils");
  KDN_REQUIRE_TOOL(FontsOfTheSetup(), "the fonts of scripts/setup");
  const std::vector<std::string> tables = {"CentreA", "CentreB", "RightA", "RightB", "LeftA",
                                           "LeftB",   "FloatA",  "FloatB", "Before", "Closing"};
  const std::vector<std::string> notes = {"10", "11", "12", "i", "ii", "iii", "Endnote3"};
  const std::vector<std::string> frames = {"Opening", "Boxed", "text", "Body", "Righted", "Under", "Closing"};
  const std::vector<std::string> leaders = {"Chapter*", "Closing"};
  const std::vector<std::string> fields = {"Pick",  "textfield", "Next",  "Last",   "Tick",
                                           "Label", "Box",       "Plain", "Closing"};
  const std::vector<std::string> nested = {"H",     "C",       "Headed", "kappa",   "Tagged",
                                           "Tail",  "Opening", "Celled", "epsilon", "gamma",
                                           "alpha", "Framed",  "Beside", "Closing", "Unmoved"};
  const struct {
    const char *file, *words;
    const std::vector<std::string> &texts;
    std::vector<std::string> astray;  // still, with the cause
    const char *why;
  } cases[] = {
      {"aligned_tables.docx", "aligned_tables.words", tables, {}, ""},
      {"aligned_tables.rtf",
       "aligned_tables-rtf.words",
       tables,
       {"LeftA@1", "LeftB@1"},
       "LibreOffice sets a row's text at \\trleft, where the file's word processor sets its cells' edge"},
      // LibreOffice's Word 97-2003 files of the two.
      {"aligned_tables.doc", "aligned_tables-doc.words", tables, {}, ""},
      {"aligned_tables_rtf.doc", "aligned_tables_rtf-doc.words", tables, {}, ""},
      {"notes.docx",
       "notes.words",
       notes,
       {"i@2", "ii@2", "iii@2", "Endnote3@2"},
       "LibreOffice sets the endnotes on a page of their own"},
      {"notes.rtf",
       "notes-rtf.words",
       notes,
       {"i@2", "ii@2", "iii@2", "Endnote3@2"},
       "LibreOffice sets the endnotes on a page of their own"},
      {"frames.docx", "frames.words", frames, {}, ""},
      {"frames.rtf", "frames-rtf.words", frames, {}, ""},
      {"leaders.docx", "leaders.words", leaders, {}, ""},
      {"leaders.rtf", "leaders-rtf.words", leaders, {}, ""},
      // Dropped capitals in a header and a cell, the lines beside them set in (they were paragraphs
      // of their own), a frame at the right of a header's margins (it stood at the left) and a framed
      // paragraph in a cell, which stays in the cell's text as LibreOffice sets it; a paragraph after
      // one of a single line that a capital drops into stays at the margin. LibreOffice sets
      // an RTF file's dropped capitals without the text around them: the RTF file, which holds the
      // same, is held to its words of the DOCX file.
      {"nested_frames.docx", "nested_frames.words", nested, {}, ""},
      {"nested_frames.rtf", "nested_frames.words", nested, {}, ""},
      {"formfields.rtf",
       "formfields-rtf.words",
       fields,
       {"Pick@1", "textfield@1", "Next@1", "Last@1"},
       "LibreOffice sets a row's text at \\trleft, where the file's word processor sets its cells' edge"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<Page> ref = ReadWords(test::DataFile(std::string("pages2/") + c.words));
    ASSERT_FALSE(ref.empty());
    const std::vector<Page> ours = OurPagesOf(test::DataFile(std::string("pages2/") + c.file));
    EXPECT_EQ(WordsAstray(ref, ours, c.texts), c.astray) << c.why;
  }
}

// Form fields take the room LibreOffice gives them, wherever the table they stand in begins: a
// drop-down its shown entry and its arrow once (its result counted too, the entry ran over its cell
// and made its row two lines high), a check box of the text's size or an exact one the box it is
// drawn as (its result's room was added). Each word is measured from another of LibreOffice's
// words: across from the first word of its line, down from the first line's.
TEST(PageFidelity, FormFieldsTakeTheRoomLibreOfficeGivesThem) {
  KDN_REQUIRE_TOOL(HavePdfToText(), "poppler-utils");
  KDN_REQUIRE_TOOL(FontsOfTheSetup(), "the fonts of scripts/setup");
  const std::vector<Page> ref = ReadWords(test::DataFile("pages2/formfields-rtf.words"));
  const std::vector<Page> ours = OurPagesOf(test::DataFile("pages2/formfields.rtf"));
  ASSERT_FALSE(ref.empty());
  ASSERT_FALSE(ours.empty());
  auto find = [](const Page &APage, const std::string &AText) -> const Word * {
    for (const Word &w : APage.Words)
      if (w.Text == AText) return &w;
    return nullptr;
  };
  const struct {
    const char *Word, *From;
    bool Across;
  } cases[] = {{"textfield", "Pick", true}, {"Next", "Pick", true},  {"Label", "Tick", true},
               {"Plain", "Box", true},      {"Tick", "Pick", false}, {"Closing", "Pick", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Word) + " from " + c.From);
    const Word *rw = find(ref[0], c.Word), *rf = find(ref[0], c.From);
    const Word *ow = find(ours[0], c.Word), *of = find(ours[0], c.From);
    ASSERT_TRUE(rw && rf && ow && of);
    if (c.Across)
      EXPECT_NEAR(ow->X0 - of->X0, rw->X0 - rf->X0, 2);
    else
      EXPECT_NEAR(ow->Y0 - of->Y0, rw->Y0 - rf->Y0, 2);
  }
}

TEST(PageFidelity, CorpusWordsStandWhereTheReferencePutsThem) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(HavePdfToText(), "poppler-utils");
  KDN_REQUIRE_TOOL(FontsOfTheSetup(), "the fonts of scripts/setup");
  // Files we do not read, with the reason.
  const std::map<std::string, std::string> broken = {
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-6733884933668864",
       "a damaged ZIP archive that only a repairing reader opens"}};
  std::vector<double> shares;
  int files = 0, samePages = 0;
  for (const auto &entry : std::filesystem::directory_iterator(test::DataFile("layout-fidelity/corpus"))) {
    const std::string name = entry.path().filename().string();
    std::string stem = name.substr(0, name.find(".txt.gz"));
    // References kept under a name other than their corpus file's (make_reference.sh).
    if (stem == "pandoc-punctuation_marks") stem = "pandoc-special_punctuation";
    std::filesystem::path docx;
    for (const char *ext : {".docx", ".docm", ".dotx"})
      if (auto f = test::CorpusDir() / "docx" / (stem + ext); std::filesystem::exists(f)) docx = f;
    if (docx.empty()) continue;
    const std::vector<Page> ref = ReadReference(entry.path());
    if (ref.empty()) continue;
    std::vector<Page> ours;
    try {
      ours = OurPages(docx);
    } catch (const std::exception &e) {
      if (!broken.count(stem)) ADD_FAILURE() << stem << ": " << e.what();
      continue;
    }
    EXPECT_FALSE(broken.count(stem)) << stem << " reads now: take it off the list of broken files";
    ++files;
    if (ours.size() != ref.size()) {
      std::printf("%-48s %3zu pages, reference %3zu: not compared\n", stem.c_str(), ours.size(), ref.size());
      continue;
    }
    ++samePages;
    const Score s = CompareFile(ref, ours);
    if (s.Total == 0) continue;
    std::printf("%-48s %3zu pages %5zu words %.3f\n", stem.c_str(), ref.size(), s.Total, s.Share());
    shares.push_back(s.Share());
  }
  ASSERT_FALSE(shares.empty());
  std::sort(shares.begin(), shares.end());
  const double median = shares[shares.size() / 2];
  const auto reaching = std::count_if(shares.begin(), shares.end(), [](double s) { return s >= 0.8; });
  const double pageShare = static_cast<double>(samePages) / files;
  std::printf("page counts alike %d of %d (%.3f); of %zu compared files: median %.3f, %ld at 0.8 or more\n", samePages,
              files, pageShare, shares.size(), median, static_cast<long>(reaching));
  RecordProperty("page_counts_alike", std::to_string(pageShare));
  RecordProperty("median_share", std::to_string(median));
  RecordProperty("files_at_0_8", std::to_string(reaching));
  RecordProperty("files_compared", std::to_string(shares.size()));
  // Recorded: page counts alike on 111 of 114 files (0.974); of the 108 compared, a median share
  // of 0.864 and 57 files at 0.8 or more (0.333 and 30 before the line heights, section pages,
  // grid widths and empty labels were mended; 0.500 and 40 before fonts that ask for their
  // typographic metrics were spaced by them; 0.750 and 50 before the room between paragraphs
  // became the larger of the two spaces; 0.812 and 55 before lines of an exact height were;
  // 110 of 114 alike and 0.833 with 56 before automatic spacing was). Page breaks before
  // paragraphs made it 110 of 114, median 1.000 and 63 files at 0.8 or more: the heading after the
  // empty paragraph that follows a section end in pandoc-0_level_headers now starts a page of its
  // own, as in the reference, which shows the page too many that its title page already takes.
  // 72 files at 0.8 or more (70 before) once the paragraph a page break puts atop a page kept its
  // space before there.
  EXPECT_GE(pageShare, 0.96);
  EXPECT_GE(median, 0.86);
  EXPECT_GE(reaching, 72);
}

}  // namespace
}  // namespace kdn
