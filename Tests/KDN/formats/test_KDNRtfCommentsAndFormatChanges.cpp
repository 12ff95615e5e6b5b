// A comment's fields and links, and tracked formatting changes of runs and paragraphs, through RTF
// both ways, on the small fixtures of Tests/data/rtf/comments/make_comments.py: each RTF fixture is
// read, saved as RTF and read back, and saved as DOCX and read back; each DOCX fixture is saved as
// RTF and read back. LibreOffice's reading of our RTF says the same where it can tell.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "KDNReadRTFTestSupport.h"
#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNRevision.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace rtf_comments {
namespace {

namespace fs = std::filesystem;
using test::U8;

using Doc = test::TRtfDoc;

fs::path Fixture(const std::string &AName) {
  return test::DataFile("rtf/comments/" + AName);
}

void Load(TKDNLogDocEditor *ADoc, const std::string &AName) {
  test::LoadFixtureFile(ADoc, Fixture(AName));
}

// A fixture's reading as ASignature gives it (which may change the document): as read, after an
// RTF save read back and after a DOCX save read back.
void ExpectKept(const std::string &AName, const std::string &AWant,
                const std::function<std::string(TKDNLogDocEditor *)> &ASignature) {
  test::ExpectKeptThrough(Fixture(AName), AWant, ASignature, true);
}

// ---- comments

// XML text with its five named references replaced.
std::string Unescaped(std::string AText) {
  static const std::pair<const char *, const char *> named[] = {
      {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto &[from, to] : named)
    for (size_t at = AText.find(from); at != std::string::npos; at = AText.find(from, at + 1))
      AText.replace(at, std::strlen(from), to);
  return AText;
}

// Each comment as its kept paragraphs say it, a line a paragraph after "N: ": words as they are,
// bold words as *WORDS*, a field as {[INSTRUCTION]|RESULT} ({[INSTRUCTION]} without a result), a
// link as <ADDRESS>WORDS</> (#NAME for a bookmark's). A comment that keeps no paragraphs gives
// "N= " and its lines.
std::string CommentSignature(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNComments *comments = ADoc->Comments();
  for (int i = 0; comments && i < comments->Count(); ++i) {
    const TKDNComment *comment = comments->Items(i);
    const std::string head = std::to_string(i + 1);
    if (comment->FKeptXml.empty() || comment->Text()->Text() != comment->FKeptText) {
      for (int l = 0; l < comment->Text()->Count(); ++l) out += head + "= " + U8(comment->Text()->Strings(l)) + "\n";
      continue;
    }
    const std::string &xml = comment->FKeptXml;
    auto address = [&](const std::string &AId) {
      if (comment->FKeptRelated)
        for (const TKDNPackagePart &part : comment->FKeptRelated->Parts)
          if (U8(part.Id) == AId) return U8(part.Target);
      return std::string("?");
    };
    static const std::regex token(
        "<w:p>|<w:p [^>]*>|</w:p>|<w:r>|<w:r [^>]*>|<w:b/>|<w:t(?: [^>]*)?>([^<]*)</w:t>|"
        "<w:instrText(?: [^>]*)?>([^<]*)</w:instrText>|<w:fldChar [^>]*w:fldCharType=\"(\\w+)\"[^>]*>|"
        "<w:fldSimple [^>]*w:instr=\"([^\"]*)\"[^>/]*(/?)>|</w:fldSimple>|<w:hyperlink ([^>]*)>|</w:hyperlink>");
    bool bold = false;
    std::string line;
    for (auto t = std::sregex_iterator(xml.begin(), xml.end(), token); t != std::sregex_iterator(); ++t) {
      const std::smatch &m = *t;
      const std::string all = m[0];
      auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        s.erase(s.find_last_not_of(' ') + 1);
        return Unescaped(s);
      };
      if (all.starts_with("<w:p>") || all.starts_with("<w:p "))
        line.clear();
      else if (all == "</w:p>")
        out += head + ": " + line + "\n";
      else if (all.starts_with("<w:r>") || all.starts_with("<w:r "))
        bold = false;
      else if (all == "<w:b/>")
        bold = true;
      else if (m[1].matched)
        line += bold ? "*" + Unescaped(m[1]) + "*" : Unescaped(m[1]);
      else if (m[2].matched)
        line += "[" + trim(m[2]) + "]";
      else if (m[3].matched)
        line += m[3] == "begin" ? "{" : m[3] == "separate" ? "|" : "}";
      else if (m[4].matched)
        line += "{[" + trim(m[4]) + "]" + (m[5] == "/" ? "}" : "|");
      else if (all == "</w:fldSimple>" || all == "</w:hyperlink>")
        line += all == "</w:hyperlink>" ? "</>" : "}";
      else if (m[6].matched) {
        const std::string attrs = m[6];
        std::smatch a;
        if (std::regex_search(attrs, a, std::regex("r:id=\"([^\"]*)\""))) line += "<" + address(a[1]);
        if (std::regex_search(attrs, a, std::regex("w:anchor=\"([^\"]*)\""))) line += "<#" + Unescaped(a[1]);
        line += ">";
      }
    }
  }
  return out;
}

TEST(RtfComments, FieldsAndLinksInACommentStayFieldsAndLinks) {
  // Before, the reader kept a field's result as the comment's words and lost the field, and the
  // writer wrote a kept comment's fields and links as their words.
  struct TCase {
    const char *Name, *Want;
  };
  const TCase cases[] = {
      {"comment_fields.rtf",
       "1: Dear {[MERGEFIELD Salutation]|\xC2\xABSalutation\xC2\xBB} *BoldWord*{[DATE \\@ \"yyyy\"]}\n"},
      {"comment_nested.rtf",
       "1: Page {[PAGE]|7} then {[IF]{[MERGEFIELD Gender]}[= \"F\" \"Madam\" \"Sir\"]|Madam} end\n"},
      {"comment_links.rtf", "1: See <http://example.com/page>PageLink</> and <#Target>MarkLink</> too\n"},
      {"comment_links2.rtf", "1: First line\n1: <http://example.org/x?a=1&b=2>*BoldLink* words</> end\n"},
      {"comment_fields.docx",
       "1: Dear {[MERGEFIELD Salutation]|\xC2\xABSalutation\xC2\xBB} *BoldWord*\n"
       "1: Total {[NUMPAGES]|3}\n"},
      {"comment_links.docx", "1: See <http://example.com/page>PageLink</> and <#Target>MarkLink</>\n"},
  };
  for (const TCase &c : cases) ExpectKept(c.Name, c.Want, CommentSignature);
}

TEST(RtfComments, AFieldInACommentLeavesTheCommentOnItsRange) {
  // The field's group ended as a child of the annotation, which took the field's instruction for
  // the range the annotation names: the comment was made where the annotation stands, and its
  // range's comment was dropped.
  for (const char *name : {"comment_fields.rtf", "comment_links.rtf"}) {
    SCOPED_TRACE(name);
    Doc doc;
    Load(&doc.Editor, name);
    ASSERT_EQ(doc.Editor.Comments()->Count(), 1);
    const std::string body = test::DumpParas(doc.Editor.Paras());
    EXPECT_NE(body.find("<c>Commented"), std::string::npos) << body;
  }
}

TEST(RtfComments, ADocxSaveRelatesACommentsLinksFromTheCommentsPart) {
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-comment-links");
  for (const char *name : {"comment_links.rtf", "comment_links2.rtf"}) {
    SCOPED_TRACE(name);
    Doc doc;
    Load(&doc.Editor, name);
    const fs::path docx = dir / (std::string(name) + ".docx");
    TKDNWriteDOCX(&doc.Editor).SaveToFile(UTF8ToString(docx.string()));
    const std::string comments = test::CommandOutput("unzip -p '" + docx.string() + "' word/comments.xml");
    const std::string rels = test::CommandOutput("unzip -p '" + docx.string() + "' word/_rels/comments.xml.rels");
    std::smatch id;
    ASSERT_TRUE(std::regex_search(comments, id, std::regex("<w:hyperlink r:id=\"([^\"]+)\""))) << comments;
    EXPECT_TRUE(std::regex_search(rels, std::regex("Id=\"" + id[1].str() + "\"[^>]*Target=\"http://example")) ||
                std::regex_search(rels, std::regex("Target=\"http://example[^>]*Id=\"" + id[1].str() + "\"")))
        << rels;
  }
  fs::remove_all(dir);
}

// ---- tracked formatting changes

std::string Look(const TKDNCHPX *ACHPX) {
  std::string look;
  if (ACHPX && ACHPX->GetBold()) look += " bold";
  if (ACHPX && ACHPX->GetItalic()) look += " italic";
  if (ACHPX && ACHPX->Assigned(kdciColor) && ACHPX->GetColor() != 0 && ACHPX->GetColor() != KDN_NO_COLOR) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", ACHPX->GetColor() & 0xFFFFFF);
    look += std::string(" ") + hex;
  }
  return look.empty() ? "plain" : look.substr(1);
}

std::string Alignment(const TKDNParaData &AData) {
  static const char *const names[] = {"left", "center", "right", "justify"};
  return names[AData.FAlignment & 3];
}

std::string Change(const TKDNRevisionData *ARevision) {
  Word year, month, day, hour, minute, second, msec;
  DecodeDateTime(ARevision->FDate, year, month, day, hour, minute, second, msec);
  char when[32];
  std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u", year, month, day, hour, minute);
  return " by " + U8(ARevision->FAuthor) + " " + when;
}

// Per paragraph: its alignment and, for a changed one, "(was ALIGN by AUTHOR TIME)"; then each run
// of text with its look, a changed run's with "(was LOOK by AUTHOR TIME)".
std::string FormatChanges(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int p = 0; p < paras->Count(); ++p) {
    auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(p));
    if (!para) continue;
    TKDNParaData data;
    para->SetupParaData(&data);
    out += Alignment(data);
    if (const TKDNRevisionDataPAPX *change = para->PAPX() ? para->PAPX()->GetRevision() : nullptr) {
      TKDNParaData before;
      before.Reset(ADoc->GetMasterPAP());
      if (change->FPAPX) before.Apply(change->FPAPX.get());
      out += " (was " + Alignment(before) + Change(change) + ")";
    }
    out += ":";
    for (int r = 0; r < para->Count(); ++r) {
      const TKDNCharRun *run = para->Items(r);
      if (run->Type_() != acrtText || run->FText.empty()) continue;
      out += " [" + U8(run->FText) + "] " + Look(run->CHPX());
      if (const TKDNRevisionDataCHPX *change = run->CHPX() ? run->CHPX()->GetRevision() : nullptr)
        out += " (was " + Look(change->FCHPX.get()) + Change(change) + ")";
    }
    out += "\n";
  }
  return out;
}

// The signature after every change is accepted, and after every change is rejected.
std::string Accepted(TKDNLogDocEditor *ADoc) {
  ADoc->Revision()->AcceptAll();
  return FormatChanges(ADoc);
}
std::string Rejected(TKDNLogDocEditor *ADoc) {
  ADoc->Revision()->RejectAll();
  return FormatChanges(ADoc);
}

TEST(RtfFormatChanges, RunsAndParagraphsKeepTheirFormerLookAuthorAndTime) {
  // Before, \crauth, \crdate, \prauth, \prdate and their former looks were not read, and the writer
  // wrote no formatting change: accept-all and reject-all both gave the changed look.
  const std::string runs =
      "left: [Before ] plain [BoldNow] bold (was plain by Ann 2026-01-02 03:04) [ middle ] plain "
      "[ItalicRedNow] italic FF0000 (was bold by Bob 2026-01-02 03:05) [ after] plain\n";
  const std::string paras =
      "center (was left by Ann 2026-01-02 03:04): [CentredNow] plain\n"
      "right (was center by Bob 2026-01-02 03:05): [RightNow] plain\n"
      "left: [Plain paragraph] plain\n";
  struct TCase {
    const char *Name;
    std::string Want, Accepted, Rejected;
  };
  const TCase cases[] = {
      {"format_runs.rtf", runs,
       "left: [Before ] plain [BoldNow] bold [ middle ] plain [ItalicRedNow] italic FF0000 [ after] plain\n",
       "left: [Before ] plain [BoldNow] plain [ middle ] plain [ItalicRedNow] bold [ after] plain\n"},
      {"format_runs.docx", runs,
       "left: [Before ] plain [BoldNow] bold [ middle ] plain [ItalicRedNow] italic FF0000 [ after] plain\n",
       "left: [Before ] plain [BoldNow] plain [ middle ] plain [ItalicRedNow] bold [ after] plain\n"},
      {"format_paras.rtf", paras,
       "center: [CentredNow] plain\nright: [RightNow] plain\nleft: [Plain paragraph] plain\n",
       "left: [CentredNow] plain\ncenter: [RightNow] plain\nleft: [Plain paragraph] plain\n"},
      {"format_paras.docx", paras,
       "center: [CentredNow] plain\nright: [RightNow] plain\nleft: [Plain paragraph] plain\n",
       "left: [CentredNow] plain\ncenter: [RightNow] plain\nleft: [Plain paragraph] plain\n"},
  };
  // Every fixture is judged through RTF and through a DOCX save (which once wrote a run's change
  // without its former look, so that rejecting it gave plain text).
  for (const TCase &c : cases) {
    ExpectKept(c.Name, c.Want, FormatChanges);
    ExpectKept(c.Name, c.Accepted, Accepted);
    ExpectKept(c.Name, c.Rejected, Rejected);
  }
}

TEST(RtfFormatChanges, AChangesWordsEndWithItsRun) {
  // A tab after a changed run is written without \plain of its own: it does not take the change.
  Doc doc, again;
  Load(&doc.Editor, "format_runs.rtf");
  auto *para = static_cast<TKDNLogPara *>(doc.Editor.Paras()->GetItems(0));
  para->Runs()->Insert(2, std::make_unique<TKDNCharRunTab>(para->Runs()));
  const std::string saved = test::RtfSaved(&doc.Editor);
  test::RtfRead(&again.Editor, saved);
  auto *back = static_cast<TKDNLogPara *>(again.Editor.Paras()->GetItems(0));
  int changed = 0;
  for (int r = 0; r < back->Count(); ++r)
    if (back->Items(r)->CHPX() && back->Items(r)->CHPX()->GetRevision()) ++changed;
  EXPECT_EQ(changed, 2) << saved;
}

// ---- LibreOffice's reading of our RTF

TEST(RtfCommentsPeer, LibreOfficeReadsOurRtfsCommentsAndChangedLooksAsItReadsTheirPackages) {
  // LibreOffice keeps a comment's links and looks (it leaves out the fields of a comment whatever
  // it reads, a package too), and reads no formatting change from RTF: what it shows of our RTF is
  // the changed look. Our words for fields, links and changes must not disturb that reading.
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-comments-peer");
  const char *const names[] = {"comment_fields.docx", "comment_links.docx", "format_runs.docx", "format_paras.docx"};
  for (const char *name : names) {
    Doc doc;
    Load(&doc.Editor, name);
    std::ofstream(dir / (fs::path(name).stem().string() + ".rtf"), std::ios::binary) << test::RtfSaved(&doc.Editor);
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 600 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to docx --outdir lo *.rtf >/dev/null 2>&1");
  auto part = [&](const char *AName, const char *APart) {
    return test::CommandOutput("unzip -p '" + (dir / "lo" / AName).string() + "' " + APart + " 2>/dev/null");
  };
  // Each word and its look in a part: "WORD bold|italic|plain", in order.
  auto looks = [](const std::string &AXml) {
    std::string out;
    static const std::regex run("<w:r>(?:<w:rPr>([\\s\\S]*?)</w:rPr>)?<w:t[^>]*>([^<]*)</w:t>");
    for (auto r = std::sregex_iterator(AXml.begin(), AXml.end(), run); r != std::sregex_iterator(); ++r) {
      const std::string props = (*r)[1], text = (*r)[2];
      if (text.find_first_not_of(' ') == std::string::npos) continue;
      const bool bold = std::regex_search(props, std::regex("<w:b/>")),
                 italic = std::regex_search(props, std::regex("<w:i/>"));
      out += text + (bold ? " bold" : "") + (italic ? " italic" : "") + (bold || italic ? "" : " plain") + "|";
    }
    return out;
  };
  // The words around the field ("Dear " and " ") and the bold word, as LibreOffice reads the package.
  EXPECT_EQ(looks(part("comment_fields.docx", "word/comments.xml")), "Dear   plain|BoldWord bold|Total  plain|");
  const std::string links = part("comment_links.docx", "word/comments.xml");
  std::smatch id;
  ASSERT_TRUE(std::regex_search(links, id, std::regex("<w:hyperlink r:id=\"([^\"]+)\""))) << links;
  EXPECT_TRUE(std::regex_search(part("comment_links.docx", "word/_rels/comments.xml.rels"),
                                std::regex("Id=\"" + id[1].str() + "\"[^>]*Target=\"http://example.com/page\"")));
  EXPECT_TRUE(std::regex_search(links, std::regex("w:anchor=\"Target\"[^>]*>[\\s\\S]*?MarkLink"))) << links;
  EXPECT_EQ(looks(part("format_runs.docx", "word/document.xml")),
            "Before  plain|BoldNow bold| middle  plain|ItalicRedNow italic| after plain|");
  const std::string paras = part("format_paras.docx", "word/document.xml");
  EXPECT_TRUE(std::regex_search(paras, std::regex("<w:jc w:val=\"center\"/>[\\s\\S]*?CentredNow[\\s\\S]*?"
                                                  "<w:jc w:val=\"(end|right)\"/>[\\s\\S]*?RightNow")))
      << paras;
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace rtf_comments
}  // namespace kdn
