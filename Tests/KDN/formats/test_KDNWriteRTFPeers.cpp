// Our RTF as LibreOffice reads it: tracked changes, fields, the even pages' header, paragraph
// styles, a floating picture and letters outside the header's code page. Every case is written
// into one folder and LibreOffice converts them all to DOCX in one run; each test reads its
// case's DOCX parts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "ZipPackage.h"
#include "ZipPartsForTests.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNGraphicTypes.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNRevision.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// ---- the cases

// Deletions and insertions among live words, over three paragraphs.
void Changes(TKDNLogDocEditor *ADoc) {
  const TDateTime when = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
  int id = 0;
  auto add = [&](TKDNLogPara *APara, const char16_t *AText, const char16_t *AAuthor, TKDNRevisionType AType) {
    TKDNCharRun *run = APara->Runs()->Add();
    run->SetText(AText);
    if (AAuthor) run->AddRevision(ADoc->Revision()->FileAdd(++id, when, AAuthor, AType));
  };
  TKDNLogPara *p1 = ADoc->Paras()->AppendPara(u"KeepBefore ");
  TKDNLogPara *p2 = ADoc->Paras()->AppendPara(u"");
  TKDNLogPara *p3 = ADoc->Paras()->AppendPara(u"Third ");
  add(p1, u"GoneWord", u"Ben", artDelete);
  add(p1, u" KeepAfter", nullptr, artInsert);
  add(p2, u"Inserted ", u"Ann", artInsert);
  add(p2, u"Second paragraph stays", nullptr, artInsert);
  add(p3, u"Lost ", u"Ben", artDelete);
  add(p3, u"Added", u"Ann", artInsert);
  add(p3, u" end", nullptr, artInsert);
}

// A DOCX of fields as a word processor stores them: each field a paragraph of its own.
std::string FieldsDocx() {
  auto field = [](const std::string &AInstr, const std::string &AResult, const std::string &AFormData = "") {
    return "<w:p><w:r><w:fldChar w:fldCharType=\"begin\">" + AFormData +
           "</w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> " + AInstr +
           " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t "
           "xml:space=\"preserve\">" +
           AResult + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  };
  const std::string body =
      field("DATE \\@ \"d.M.yyyy\"", "5.3.2024") + field("AUTHOR", "Ann Author") +
      field("MERGEFIELD Surname", "\xC2\xABSurname\xC2\xBB") +
      field("FORMCHECKBOX", "",
            "<w:ffData><w:name w:val=\"Agreed\"/><w:checkBox><w:sizeAuto/><w:checked/></w:checkBox></w:ffData>") +
      field("FORMTEXT", "typed words",
            "<w:ffData><w:name w:val=\"Remark\"/><w:textInput><w:default w:val=\"typed "
            "words\"/></w:textInput></w:ffData>");
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
  return test::ZipPackage({
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"" +
           rel + "\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml",
       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body +
           "</w:body></w:document>"},
  });
}

void Fields(TKDNLogDocEditor *ADoc) {
  const std::string docx = FieldsDocx();
  TMemoryStream in;
  in.WriteBuffer(docx.data(), static_cast<Int64>(docx.size()));
  in.SetPosition(0);
  TKDNReadDOCX(ADoc).LoadFromStream(&in);
}

// Three pages with a header for odd and one for even pages.
void EvenHeader(TKDNLogDocEditor *ADoc) {
  ADoc->Headers()->AddDefault()->Paras()->GetParas(0)->Runs()->GetItems(0)->SetText(u"OddPagesHeader");
  ADoc->Headers()->AddEven()->Paras()->GetParas(0)->Runs()->GetItems(0)->SetText(u"EvenPagesHeader");
  for (const char16_t *text : {u"Page one.", u"Page two.", u"Page three."}) {
    TKDNLogPara *p = ADoc->Paras()->AppendPara(text);
    if (ADoc->Paras()->Count() > 1) p->AddPAPX()->SetPageBreakBefore(true);
  }
}

// A heading, a paragraph of another style and one without a style.
void Styles(TKDNLogDocEditor *ADoc) {
  TKDNParaStyle *heading = ADoc->Styles()->AddPara(u"Heading 1");
  heading->FPAPX->SetSpaceBefore(24);
  heading->FCHPX->SetBold(true);
  heading->FCHPX->SetSize(16);
  TKDNParaStyle *quote = ADoc->Styles()->AddPara(u"Quotation");
  quote->FPAPX->SetIndentLeft(36);
  // A new paragraph continues the one before it: the paragraphs are made first.
  TKDNLogPara *chapter = ADoc->Paras()->AppendPara(u"Chapter words");
  TKDNLogPara *quoted = ADoc->Paras()->AppendPara(u"Quoted words");
  ADoc->Paras()->AppendPara(u"Plain words");
  chapter->AddPAPX()->SetStyle(heading);
  quoted->AddPAPX()->SetStyle(quote);
}

// A red box of 2 x 1 pixels, floating 100 points from the column's left and 50 below the
// paragraph's top: text flowing beside it, the box in front of the text, the box behind it.
void FloatingPicture(TKDNLogDocEditor *ADoc) {
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7B, 0x40, 0xE8, 0xDD, 0x00, 0x00, 0x00,
      0x0F, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x00, 0x00, 0x0D, 0xF3,
      0x02, 0xFE, 0x6D, 0xE6, 0x47, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  TMemoryStream s;
  s.WriteBuffer(png, sizeof(png));
  s.SetPosition(0);
  TKDNPicture *picture = ADoc->Pictures()->AddPicture(&s, u"png");
  std::vector<TKDNLogPara *> paras;
  for (const char16_t *text : {u"Words beside the picture.", u"Words under the picture.", u"Words over the picture."})
    paras.push_back(ADoc->Paras()->AppendPara(text));
  if (!picture) return;
  const TKDNGrObjWrap wraps[] = {agow_ParaLeft, agowInFront, agowBehind};
  for (size_t i = 0; i < paras.size(); ++i) {
    TKDNGraphicPicture *g = paras[i]->AddPicture(picture, true);
    g->FWrap = wraps[i];
    g->FPosLeft = 100;
    g->FPosTop = 50;
    g->SetWidth(72);
    g->SetHeight(36);
  }
}

void Letters(TKDNLogDocEditor *ADoc) {
  ADoc->Paras()->AppendPara(
      u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u4e2d\u6587\u5b57 \U0001F600 caf\u00e9");
}

// Fields read from RTF: a table of contents over paragraphs, fields without a result, form fields.
void RtfFields(TKDNLogDocEditor *ADoc) {
  const std::string rtf = test::KRtfFields;
  TMemoryStream in;
  in.WriteBuffer(rtf.data(), static_cast<Int64>(rtf.size()));
  in.SetPosition(0);
  TKDNReadRTF(ADoc).LoadFromStream(&in, false);
}

// A word processor's package with two charts shown by their fallback pictures (144 x 72 and
// 108 x 54 points) and an embedded object (its preview shown 72 x 36 points, its data).
void Objects(TKDNLogDocEditor *ADoc) {
  const std::string docx = test::ReadFileBytes(test::DataFile("docx-kept/kept-objects.docx"));
  TMemoryStream in;
  in.WriteBuffer(docx.data(), static_cast<Int64>(docx.size()));
  in.SetPosition(0);
  TKDNReadDOCX(ADoc).LoadFromStream(&in);
}

const std::map<std::string, void (*)(TKDNLogDocEditor *)> Cases = {
    {"rtffields", RtfFields}, {"changes", Changes},          {"fields", Fields},   {"evenheader", EvenHeader},
    {"styles", Styles},       {"floating", FloatingPicture}, {"letters", Letters}, {"objects", Objects}};

bool IsXmlOrEmbedding(const std::string &AName) {
  return test::IsXmlPartName(AName) || AName.rfind("word/embeddings/", 0) == 0;
}

// The cases written once and converted by LibreOffice once; the parts of each case's DOCX by name.
const std::map<std::string, std::map<std::string, std::string>> &LibreOfficeDocx() {
  static const std::map<std::string, std::map<std::string, std::string>> parts = [] {
    std::map<std::string, std::map<std::string, std::string>> result;
    const fs::path dir = test::FreshTestFolder("quorvel-rtf-write-peers-cases");
    TKDNErrorManager errors;
    for (const auto &[name, build] : Cases) {
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      build(&doc);
      const std::string rtf = test::RtfSaved(&doc);
      EXPECT_TRUE(test::Balanced(rtf)) << name;
      std::ofstream(dir / (name + ".rtf"), std::ios::binary) << rtf;
    }
    test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                        (dir / "profile").string() + " --headless --convert-to docx *.rtf >/dev/null 2>&1");
    for (const auto &[name, build] : Cases)
      for (const test::TZipPart &part :
           test::ReadZipParts(test::ReadFileBytes(dir / (name + ".docx")), IsXmlOrEmbedding))
        result[name][part.name] = part.data;
    // QUORVEL_RTF_PEERS_KEEP keeps the files to look at.
    if (!std::getenv("QUORVEL_RTF_PEERS_KEEP")) fs::remove_all(dir);
    return result;
  }();
  return parts;
}

const std::string &Part(const std::string &ACase, const std::string &APart) {
  static const std::string none;
  const auto &all = LibreOfficeDocx();
  auto c = all.find(ACase);
  if (c == all.end()) return none;
  auto p = c->second.find(APart);
  return p == c->second.end() ? none : p->second;
}

std::string Unescape(std::string AText) {
  static const std::pair<const char *, const char *> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto &[from, to] : entities)
    for (size_t p = AText.find(from); p != std::string::npos; p = AText.find(from, p + 1))
      AText.replace(p, std::strlen(from), to);
  return AText;
}

// The paragraphs of a WordprocessingML part as text, "|" between them: live text as it is,
// inserted text as [+author:text], deleted text as [-author:text], field instructions as {text}.
std::string Paragraphs(const std::string &AXml) {
  static const std::regex token(
      "<w:(ins|del) [^>]*w:author=\"([^\"]*)\"[^>]*>|</w:(ins|del)>|<w:(t|delText|instrText)(?: [^>]*)?>([^<]*)</"
      "w:(?:t|delText|instrText)>|</w:p>");
  std::string out, author, kind;
  for (auto it = std::sregex_iterator(AXml.begin(), AXml.end(), token); it != std::sregex_iterator(); ++it) {
    const std::smatch &m = *it;
    if (m[1].matched) {
      kind = m[1] == "ins" ? "+" : "-";
      author = m[2];
    } else if (m[3].matched) {
      kind.clear();
    } else if (m[4].matched) {
      const std::string text = Unescape(m[5]);
      if (m[4] == "instrText")
        out += "{" + text + "}";
      else if (!kind.empty())
        out += "[" + kind + author + ":" + text + "]";
      else
        out += text;
    } else {
      out += "|";
    }
  }
  return out;
}

// ---- the tests

// Each deleted and inserted word is read as such, with its author; every other word stays live
// (before: from the first deletion on, all of the document was deleted text).
TEST(RtfWritePeers, LibreOfficeReadsEachChangeAndOnlyIt) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string &document = Part("changes", "word/document.xml");
  ASSERT_FALSE(document.empty());
  // Neighbouring runs of one kind may be joined: compare the words with their marks.
  EXPECT_EQ(Paragraphs(document),
            "KeepBefore [-Ben:GoneWord] KeepAfter|[+Ann:Inserted ]Second paragraph stays|"
            "Third [-Ben:Lost ][+Ann:Added] end|");
}

// Every field keeps its instruction and its result (before: only the results, as plain text), and
// the form fields their data.
TEST(RtfWritePeers, FieldsStayFields) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string &document = Part("fields", "word/document.xml");
  ASSERT_FALSE(document.empty());
  const std::string text = Paragraphs(document);
  for (const char *instr : {"DATE", "AUTHOR", "MERGEFIELD", "FORMCHECKBOX", "FORMTEXT"})
    EXPECT_NE(text.find(instr), std::string::npos) << instr << "\n" << text;
  EXPECT_NE(text.find("typed words"), std::string::npos) << text;
  EXPECT_NE(document.find("<w:checked"), std::string::npos) << document;
  EXPECT_NE(document.find("<w:name w:val=\"Remark\"/>"), std::string::npos) << document;

  // Our reader takes the instructions back.
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr), back(aldtMain, &errors, nullptr);
  Fields(&doc);
  const std::string rtf = test::RtfSaved(&doc);
  TMemoryStream in;
  in.WriteBuffer(rtf.data(), static_cast<Int64>(rtf.size()));
  in.SetPosition(0);
  TKDNReadRTF(&back).LoadFromStream(&in, false);
  std::string instrs;
  for (int i = 0; i < back.Paras()->Count(); ++i) {
    TKDNLogPara *p = back.Paras()->GetParas(i);
    for (int r = 0; r < p->Count(); ++r) {
      const TKDNCharRun *run = p->Items(r);
      if (run->Type_() == acrtSimpleField) {
        if (const TKDNSimpleField *f = static_cast<const TKDNCharRunSimpleField *>(run)->SimpField())
          instrs += StringToUTF8(f->InstrText()) + "|";
      } else if (run->Type_() == acrtLinked) {
        auto *linked = static_cast<const TKDNCharRunLinked *>(run);
        if (linked->Position() != acrlpMiddle && linked->Position() != acrlpLast && linked->AsComplex())
          instrs += StringToUTF8(linked->AsComplex()->InstrText()) + "|";
      }
    }
  }
  for (const char *instr : {"DATE", "AUTHOR", "MERGEFIELD Surname", "FORMCHECKBOX", "FORMTEXT"})
    EXPECT_NE(instrs.find(instr), std::string::npos) << instr << "\n" << instrs;
}

// LibreOffice reads in our save of an RTF of fields what it reads in the RTF itself: nine fields,
// one table of contents over its paragraphs, the fields without a result, and the form fields'
// names, state and entries (before: one table of contents per paragraph, and the merge fields,
// entries and form fields gone).
TEST(RtfWritePeers, FieldsReadFromRtfAreReadAsTheRtfItself) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string &document = Part("rtffields", "word/document.xml");
  ASSERT_FALSE(document.empty());
  EXPECT_EQ(test::CountOf(document, "w:fldCharType=\"begin\""), 9) << document;
  const std::string text = Paragraphs(document);
  EXPECT_EQ(test::CountOf(text, "{ TOC"), 1) << text;
  for (const char *instr :
       {"MERGEFIELD Surname", "MERGEFIELD City", "FORMCHECKBOX", "FORMDROPDOWN", "FORMTEXT", "XE", "TC", "TA"})
    EXPECT_NE(text.find(instr), std::string::npos) << instr << "\n" << text;
  for (const char *data :
       {"<w:checked", "<w:listEntry w:val=\"Red\"/>", "<w:listEntry w:val=\"Blue\"/>", "<w:name w:val=\"Remark\"/>"})
    EXPECT_NE(document.find(data), std::string::npos) << data << "\n" << document;
  EXPECT_NE(text.find("Chapter One"), std::string::npos) << text;
}

// Even pages show their own header (before: LibreOffice showed the odd pages' one on every page).
TEST(RtfWritePeers, EvenPagesShowTheirHeader) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string &settings = Part("evenheader", "word/settings.xml");
  ASSERT_FALSE(Part("evenheader", "word/document.xml").empty());
  EXPECT_NE(settings.find("<w:evenAndOddHeaders"), std::string::npos) << settings;
  std::string headers;
  for (const auto &[name, data] : LibreOfficeDocx().at("evenheader"))
    if (name.rfind("word/header", 0) == 0) headers += Paragraphs(data);
  EXPECT_NE(headers.find("EvenPagesHeader"), std::string::npos) << headers;
  EXPECT_NE(headers.find("OddPagesHeader"), std::string::npos) << headers;
}

// Each paragraph keeps its style (before: no paragraph had one, a heading was direct formatting).
TEST(RtfWritePeers, ParagraphsKeepTheirStyles) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string &document = Part("styles", "word/document.xml");
  const std::string &styles = Part("styles", "word/styles.xml");
  ASSERT_FALSE(document.empty());
  // The style name of each paragraph, by the style id its properties name.
  std::map<std::string, std::string> names;
  static const std::regex style("<w:style [^>]*w:styleId=\"([^\"]*)\"[^>]*>.*?<w:name w:val=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(styles.begin(), styles.end(), style); it != std::sregex_iterator(); ++it)
    names[(*it)[1]] = (*it)[2];
  std::vector<std::string> got;
  static const std::regex para("<w:p>(?:<w:pPr>(.*?)</w:pPr>)?.*?</w:p>|<w:p [^>]*>(?:<w:pPr>(.*?)</w:pPr>)?.*?</w:p>");
  static const std::regex pstyle("<w:pStyle w:val=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(document.begin(), document.end(), para); it != std::sregex_iterator(); ++it) {
    const std::string props = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
    std::smatch m;
    got.push_back(std::regex_search(props, m, pstyle) ? names[m[1]] : "");
  }
  ASSERT_EQ(got.size(), 3u) << document;
  EXPECT_EQ(got[0], "Heading 1") << styles;
  EXPECT_EQ(got[1], "Quotation") << styles;
  EXPECT_TRUE(got[2].empty() || got[2] == "Normal") << got[2];
}

// Each floating picture stays anchored where it was, with its wrap (before: every one had text
// beside it, the wrap was lost inside the picture's property).
TEST(RtfWritePeers, FloatingPicturesKeepTheirPlaceAndWrap) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string &document = Part("floating", "word/document.xml");
  ASSERT_FALSE(document.empty());
  std::string wraps;
  static const std::regex anchor(
      "<wp:anchor [^>]*behindDoc=\"(\\d)\"[^>]*>.*?<wp:posOffset>(\\d+)</"
      "wp:posOffset>.*?<wp:posOffset>(\\d+)</wp:posOffset>.*?<wp:(wrap[A-Za-z]+)");
  for (auto it = std::sregex_iterator(document.begin(), document.end(), anchor); it != std::sregex_iterator(); ++it)
    wraps += std::string((*it)[4]) + " behind " + std::string((*it)[1]) + " at " + std::string((*it)[2]) + "," +
             std::string((*it)[3]) + "|";
  EXPECT_EQ(wraps,
            "wrapSquare behind 0 at 1270000,635000|wrapNone behind 0 at 1270000,635000|"
            "wrapNone behind 1 at 1270000,635000|")
      << document;
  EXPECT_NE(document.find("Words beside the picture."), std::string::npos) << document;
}

// The charts' pictures and the embedded object reach a reader of our RTF at their size, the object
// with its class and its data (before: the object left nothing, not even its picture).
TEST(RtfWritePeers, EmbeddedObjectsAndChartsKeepTheirPictures) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string &document = Part("objects", "word/document.xml");
  ASSERT_FALSE(document.empty());
  std::string seen;
  static const std::regex shown(
      "<wp:extent cx=\"(\\d+)\" cy=\"(\\d+)\"|<w:object[ >][\\s\\S]*?style=\"width:([0-9.]+pt);height:([0-9.]+pt)"
      "[\\s\\S]*?ProgID=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(document.begin(), document.end(), shown); it != std::sregex_iterator(); ++it)
    seen += (*it)[1].matched
                ? "picture " + std::to_string(std::stoll((*it)[1]) / 12700) + "x" +
                      std::to_string(std::stoll((*it)[2]) / 12700) + "|"
                : "object " + std::string((*it)[5]) + " " + std::string((*it)[3]) + "x" + std::string((*it)[4]) + "|";
  EXPECT_EQ(seen, "picture 144x72|picture 108x54|object Package 72ptx36pt|") << document;
  // The object's data as the original package holds it.
  std::string original;
  for (const test::TZipPart &part :
       test::ReadZipParts(test::ReadFileBytes(test::DataFile("docx-kept/kept-objects.docx")), IsXmlOrEmbedding))
    if (part.name == "word/embeddings/oleObject1.bin") original = part.data;
  ASSERT_FALSE(original.empty());
  std::string saved;
  const auto &all = LibreOfficeDocx();
  if (auto c = all.find("objects"); c != all.end())
    for (const auto &[name, data] : c->second)
      if (name.rfind("word/embeddings/", 0) == 0) saved = data;
  EXPECT_EQ(saved, original);
}

// The lines of a text file with the blanks around them and a byte-order mark taken off.
std::vector<std::string> TrimmedLines(const std::string &AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText.rfind("\xEF\xBB\xBF", 0) == 0 ? AText.substr(3) : AText);
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find_first_not_of(" \t\r"), b = line.find_last_not_of(" \t\r");
    if (a != std::string::npos) lines.push_back(line.substr(a, b - a + 1));
  }
  return lines;
}

// Lists whose instances restyle or restart a level of a shared list show the labels LibreOffice
// shows for the package, in our RTF of it and in the RTF our reader makes of that (before: a
// restyled instance counted on its own, "1, A, B, A, B, 2", and a list after a restarted one
// lost its count, "5" became "3").
TEST(RtfWritePeers, ListOverridesKeepTheirLabels) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-list-overrides");
  const char *const names[] = {"overrides-shared", "overrides-level2", "overrides-level-start"};
  TKDNErrorManager errors;
  for (const char *name : names) {
    const fs::path original = test::DataFile(std::string("docx-numbering/") + name + ".docx");
    fs::copy_file(original, dir / (std::string(name) + ".docx"));
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(original.string()));
    const std::string saved = test::RtfSaved(&doc);
    std::ofstream(dir / (std::string(name) + "-saved.rtf"), std::ios::binary) << saved;
    TKDNLogDocEditor back(aldtMain, &errors, nullptr);
    TMemoryStream in;
    in.WriteBuffer(saved.data(), static_cast<Int64>(saved.size()));
    in.SetPosition(0);
    TKDNReadRTF(&back).LoadFromStream(&in, false);
    std::ofstream(dir / (std::string(name) + "-again.rtf"), std::ios::binary) << test::RtfSaved(&back);
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to txt *.docx *.rtf >/dev/null 2>&1");
  for (const char *name : names) {
    std::vector<std::string> want = TrimmedLines(test::ReadFileBytes(dir / (std::string(name) + ".txt")));
    ASSERT_FALSE(want.empty()) << name;
    // RTF readers count an instance's items after another instance started the shared count anew
    // on in the instance's own count (the package counts them on from the new start, "3").
    if (std::string(name) == "overrides-shared" && want.back() == "3. six") want.back() = "4. six";
    for (const char *copy : {"-saved", "-again"})
      EXPECT_EQ(TrimmedLines(test::ReadFileBytes(dir / (std::string(name) + copy + ".txt"))), want) << name << copy;
  }
  if (!std::getenv("QUORVEL_RTF_PEERS_KEEP")) fs::remove_all(dir);
}

// Letters outside the code page the header names are read as they are.
TEST(RtfWritePeers, LettersOutsideTheCodePageAreKept) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string &document = Part("letters", "word/document.xml");
  ASSERT_FALSE(document.empty());
  EXPECT_EQ(Paragraphs(document),
            "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
            "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 \xF0\x9F\x98\x80 caf\xC3\xA9|");
}

// pandoc reads the words after a letter outside the code page too (before: it skipped the text
// after the letter's fallback character up to the next keyword).
TEST(RtfWritePeers, PandocKeepsTheWordsAfterLettersOutsideTheCodePage) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-write-pandoc-letters");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.Paras()->AppendPara(
      u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac and \u4e2d\u6587\u5b57 or \u0416uk caf\u00e9.");
  std::ofstream(dir / "ours.rtf", std::ios::binary) << test::RtfSaved(&doc);
  const std::string text = test::CommandOutput("pandoc -f rtf -t plain '" + (dir / "ours.rtf").string() + "' 2>&1");
  EXPECT_EQ(text,
            "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC and "
            "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 or \xD0\x96uk caf\xC3\xA9.\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kdn
