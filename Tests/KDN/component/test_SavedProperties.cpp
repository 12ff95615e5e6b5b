// What a save keeps: a document holding each paragraph and character property the model keeps,
// read from each format that can say them (DOCX, RTF, HTML), saved through each writer (DOCX, RTF,
// HTML) and read back, must come back with every property it had; LibreOffice's reading of the
// saves (its DOCX of each) says the same where it can tell. The table printed shows, per property
// and route, whether it was kept, lost, or cannot be said by the format. A property lost today is
// listed below with the reason; an unexpected loss, or a listed loss that is kept again, fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPackage.h"
#include "component/QuorvelCore.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace saved_properties {
namespace {

namespace fs = std::filesystem;

// One decimal is the precision of every measured comparison in the test. It absorbs the rounding a
// value picks up when it goes from twips or half-points to points and back: 35.98 and 36.0 both
// become "36.0" and count as the same.
std::string Num(double AValue) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", AValue);
  return text;
}

// Only the low 24 bits are printed, so whatever the top byte holds has no part in the comparison.
// The digits are upper case with leading zeros, which is how the expected values are written:
// 0xFFFF00 gives "FFFF00" and 0 gives "000000".
std::string Hex(uint32_t AValue) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", AValue & 0xFFFFFF);
  return text;
}

// A property, how each format says it (nullptr: the format cannot say it), and its value in the
// model as text (empty: not there).
struct TProp {
  // This one word serves as the paragraph's text in the fixtures, the search key in the model and
  // in LibreOffice's XML, the row name in the tables and the first half of the keys in Known. It
  // goes into XML, RTF and HTML unescaped, so it must stay plain letters.
  const char *Key;   // the text of the paragraph that has it
  // Chooses where the fixtures put the markup and which of the two readers ValueOf calls: Para
  // when false, Text when true. The reader that is not called is nullptr in the table.
  bool Char;         // a property of the paragraph's text, else of the paragraph
  // Both loops that read values skip an entry with -1 before touching Value, Para or Text, which
  // is why those may be nullptr there. Such an entry still gets a row, filled with "not kept by
  // the model".
  int Id;            // TKDNPapId or TKDNChpId; -1: the model does not keep it
  // Must not be nullptr, unlike Rtf and Html: DocxFixture appends it without a test, since each
  // property listed can be said in DOCX. The DOCX fixture is therefore the one that holds a
  // paragraph for each entry.
  const char *Docx;  // w:pPr or w:rPr content
  const char *Rtf;   // paragraph or character control words
  const char *Html;  // CSS of the p or the span; starting with '<': the element that holds the text
  // Compared as exact text with what the reader returns for the loaded fixture, so it has to be
  // spelled as Num, Hex, std::to_string or the on/off helper spells it: "36.0", not "36".
  const char *Value;
  std::function<std::string(const TKDNPAPX *)> Para;
  std::function<std::string(const TKDNCHPX *)> Text;
  // Looked for as a plain substring, so attribute order and quoting must match what LibreOffice
  // writes. A '|' separates two alternatives: the first is sought in the paragraph itself, the
  // second also with the paragraph before it.
  const char *Lo;  // what LibreOffice's DOCX of a save holds in the paragraph (nullptr: not asked)
};

// The paragraph's direction, held beside the property list rather than in it.
constexpr int kParaDirection = 100000;

// Tells whether this level sets the property, not what the value is; ValueOf uses it to decide
// whether to go on to the styles. The direction has no list entry to find, so a false FRTL counts
// as not set and the search moves on.
bool Holds(const TKDNPAPX *APAPX, int AId) {
  return AId == kParaDirection ? APAPX->FRTL : APAPX->Find(AId) >= 0;
}

// The names are indexed by the enumerator's number, so they depend on left, center, right and
// justify being 0 to 3 in that order. A value beyond these gives "other", which matches no
// expected value and so shows up as a loss.
const char *AlignName(TKDNPapTextAlign A) {
  static const char *const names[] = {"left", "center", "right", "justify"};
  return A < 4 ? names[A] : "other";
}

// The order of the entries is the order of the paragraphs in the fixtures and of the rows in the
// tables. It matters to the search as well: ParaOf takes the first paragraph that contains the
// key, and "Strike" is part of "DoubleStrike", so Strike has to stay ahead of it.
std::vector<TProp> Props() {
  auto align = [](const TKDNPAPX *P) { return std::string(AlignName(P->GetAlignment())); };
  // The lambdas that use this helper capture it by copy, because they are returned inside
  // std::function objects and outlive this call; a capture by reference would dangle.
  auto on = [](bool A) { return std::string(A ? "on" : "off"); };
  // Each entry says the same amount in the unit of each format, since one Value is checked against
  // all the fixtures. An indent of 720 twips is 36pt, w:sz 28 and \\fs28 are half-points and make
  // 14pt, a border of w:sz 8 is in eighths and \\brdrw20 in twips, both 1pt, and a line of 480 is
  // twice the 240 of a single one, hence 200% and "2.0".
  return {
      {"AlignCenter", false, kdpiAlignment, "<w:jc w:val=\"center\"/>", "\\qc", "text-align:center", "center", align,
       nullptr, "<w:jc w:val=\"center\"/>"},
      {"AlignRight", false, kdpiAlignment, "<w:jc w:val=\"right\"/>", "\\qr", "text-align:right", "right", align,
       nullptr, "<w:jc w:val=\"right\"/>"},
      {"AlignJustify", false, kdpiAlignment, "<w:jc w:val=\"both\"/>", "\\qj", "text-align:justify", "justify", align,
       nullptr, "<w:jc w:val=\"both\"/>"},
      {"IndentLeft", false, kdpiIndentLeft, "<w:ind w:left=\"720\"/>", "\\li720", "margin-left:36pt", "36.0",
       [](const TKDNPAPX *P) { return Num(P->GetIndentLeft()); }, nullptr, "w:left=\"720\""},
      {"IndentRight", false, kdpiIndentRight, "<w:ind w:right=\"720\"/>", "\\ri720", "margin-right:36pt", "36.0",
       [](const TKDNPAPX *P) { return Num(P->GetIndentRight()); }, nullptr, "w:right=\"720\""},
      {"IndentFirstLine", false, kdpiIndentFirstLine, "<w:ind w:firstLine=\"360\"/>", "\\fi360", "text-indent:18pt",
       "18.0", [](const TKDNPAPX *P) { return Num(P->GetIndentFirstLine()); }, nullptr, "w:firstLine=\"360\""},
      {"SpaceBefore", false, kdpiSpaceBefore, "<w:spacing w:before=\"240\"/>", "\\sb240", "margin-top:12pt", "12.0",
       [](const TKDNPAPX *P) { return Num(P->GetSpaceBefore()); }, nullptr, "w:before=\"240\""},
      {"SpaceAfter", false, kdpiSpaceAfter, "<w:spacing w:after=\"240\"/>", "\\sa240", "margin-bottom:12pt", "12.0",
       [](const TKDNPAPX *P) { return Num(P->GetSpaceAfter()); }, nullptr, "w:after=\"240\""},
      {"LineSpacing", false, kdpiLineSpacing, "<w:spacing w:line=\"480\" w:lineRule=\"auto\"/>", "\\sl480\\slmult1",
       "line-height:200%", "2.0", [](const TKDNPAPX *P) { return Num(P->GetLineSpacing()); }, nullptr,
       "w:line=\"480\""},
      {"PageBreakBefore", false, kdpiPageBreakBefore, "<w:pageBreakBefore/>", "\\pagebb", "page-break-before:always",
       "on", [=](const TKDNPAPX *P) { return on(P->GetPageBreakBefore()); }, nullptr,
       "<w:pageBreakBefore|<w:br w:type=\"page\"/>"},
      {"KeepWithNext", false, kdpiKeepNext, "<w:keepNext/>", "\\keepn", "page-break-after:avoid", "on",
       [=](const TKDNPAPX *P) { return on(P->GetKeepNext()); }, nullptr, "<w:keepNext"},
      {"OutlineLevel", false, kdpiOutlineLevel, "<w:outlineLvl w:val=\"1\"/>", "\\outlinelevel1", "<h2>", "1",
       [](const TKDNPAPX *P) { return std::to_string(P->GetOutlineLevel()); }, nullptr, nullptr},
      // The top level is the master record's value: held all the same.
      {"TopHeading", false, kdpiOutlineLevel, "<w:outlineLvl w:val=\"0\"/>", "\\outlinelevel0", "<h1>", "0",
       [](const TKDNPAPX *P) { return std::to_string(P->GetOutlineLevel()); }, nullptr, "<w:outlineLvl w:val=\"0\""},
      {"ParagraphDirection", false, kParaDirection, "<w:bidi/>", "\\rtlpar", "direction:rtl", "on",
       [=](const TKDNPAPX *P) { return on(P->FRTL); }, nullptr, "<w:bidi"},
      {"BorderBelow", false, kdpiBorderBottom,
       "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"0\" "
       "w:color=\"000000\"/></w:pBdr>",
       "\\brdrb\\brdrs\\brdrw20", "border-bottom:1pt solid #000000", "single",
       [](const TKDNPAPX *P) {
         // The border may be absent or present but unassigned, and both give the empty text. Only
         // its presence is compared; width and colour do not enter the value.
         const TKDNDocPropBorder *b = P->GetBorderBottom();
         return std::string(b && b->Assigned() ? "single" : "");
       },
       nullptr, "<w:bottom w:val=\"single\""},
      {"Shading", false, kdpiColor, "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/>", "\\cbpat3",
       "background-color:#FFFF00", "FFFF00", [](const TKDNPAPX *P) { return Hex(P->GetColor()); }, nullptr,
       "w:fill=\"FFFF00\""},
      {"TabStop", false, kdpiTabStops, "<w:tabs><w:tab w:val=\"left\" w:pos=\"2880\"/></w:tabs>", "\\tx2880", nullptr,
       "144.0",
       [](const TKDNPAPX *P) {
         // Reads the first stop alone, which is enough because the fixture sets just one: 2880
         // twips divided by 20 is 144.0 points. A missing or empty list gives the empty text
         // instead of an access to item 0.
         const TKDNTabStops *t = P->GetTabStops();
         return t && t->FItems.Count() > 0 ? Num(t->FItems.Items(0)->FPosition) : std::string();
       },
       nullptr, "w:pos=\"2880\""},
      {"KeepLinesTogether", false, -1, "<w:keepLines/>", "\\keep", "page-break-inside:avoid", nullptr, nullptr, nullptr,
       nullptr},
      {"WidowControl", false, -1, "<w:widowControl/>", "\\widctlpar", "widows:2", nullptr, nullptr, nullptr, nullptr},
      {"Bold", true, kdciBold, "<w:b/>", "\\b", "font-weight:bold", "on", nullptr,
       [=](const TKDNCHPX *C) { return on(C->GetBold()); }, "<w:b/>"},
      {"Italic", true, kdciItalic, "<w:i/>", "\\i", "font-style:italic", "on", nullptr,
       [=](const TKDNCHPX *C) { return on(C->GetItalic()); }, "<w:i/>"},
      {"UnderlineSingle", true, kdciUnderline, "<w:u w:val=\"single\"/>", "\\ul", "text-decoration:underline", "1",
       nullptr, [](const TKDNCHPX *C) { return std::to_string(C->GetUnderline()); }, "<w:u w:val=\"single\""},
      {"UnderlineDouble", true, kdciUnderline, "<w:u w:val=\"double\"/>", "\\uldb", "text-decoration:underline double",
       "3", nullptr, [](const TKDNCHPX *C) { return std::to_string(C->GetUnderline()); }, "<w:u w:val=\"double\""},
      {"UnderlineWave", true, kdciUnderline, "<w:u w:val=\"wave\"/>", "\\ulwave", "text-decoration:underline wavy",
       "15", nullptr, [](const TKDNCHPX *C) { return std::to_string(C->GetUnderline()); }, "<w:u w:val=\"wave\""},
      {"Strike", true, kdciStrikeThrough, "<w:strike/>", "\\strike", "text-decoration:line-through", "on", nullptr,
       [=](const TKDNCHPX *C) { return on(C->GetStrikeThrough()); }, "<w:strike/>"},
      // CSS as the HTML writer speaks it has no double line: written as a single one.
      {"DoubleStrike", true, kdciDoubleStrike, "<w:dstrike/>", "\\striked1", nullptr, "on", nullptr,
       [=](const TKDNCHPX *C) { return on(C->GetDoubleStrike()); }, "<w:dstrike/>"},
      {"Hidden", true, kdciHidden, "<w:vanish/>", "\\v", "display:none", "on", nullptr,
       [=](const TKDNCHPX *C) { return on(C->GetHidden()); }, "<w:vanish/>"},
      {"AllCaps", true, kdciAllCaps, "<w:caps/>", "\\caps", "text-transform:uppercase", "on", nullptr,
       [=](const TKDNCHPX *C) { return on(C->GetAllCaps()); }, "<w:caps/>"},
      {"SmallCaps", true, kdciSmallCaps, "<w:smallCaps/>", "\\scaps", "font-variant:small-caps", "on", nullptr,
       [=](const TKDNCHPX *C) { return on(C->GetSmallCaps()); }, "<w:smallCaps/>"},
      {"Subscript", true, kdciSubSuperscript, "<w:vertAlign w:val=\"subscript\"/>", "\\sub", "vertical-align:sub",
       "sub", nullptr,
       [](const TKDNCHPX *C) {
         return std::string(C->GetSubSuperscript() == kdcssSubscript     ? "sub"
                            : C->GetSubSuperscript() == kdcssSuperscript ? "super"
                                                                         : "");
       },
       "w:val=\"subscript\""},
      {"Superscript", true, kdciSubSuperscript, "<w:vertAlign w:val=\"superscript\"/>", "\\super",
       "vertical-align:super", "super", nullptr,
       [](const TKDNCHPX *C) {
         return std::string(C->GetSubSuperscript() == kdcssSubscript     ? "sub"
                            : C->GetSubSuperscript() == kdcssSuperscript ? "super"
                                                                         : "");
       },
       "w:val=\"superscript\""},
      {"RaisedText", true, kdciPosition, "<w:position w:val=\"6\"/>", "\\up6", "vertical-align:3pt", "3.0", nullptr,
       [](const TKDNCHPX *C) { return Num(C->GetPosition()); }, "<w:position w:val=\"6\""},
      {"Colour", true, kdciColor, "<w:color w:val=\"FF0000\"/>", "\\cf1", "color:#FF0000", "FF0000", nullptr,
       [](const TKDNCHPX *C) { return Hex(C->GetColor()); }, "<w:color w:val=\"FF0000\""},
      {"Highlight", true, kdciHighlightColor, "<w:highlight w:val=\"yellow\"/>", "\\highlight2", "<mark>", "6", nullptr,
       [](const TKDNCHPX *C) { return std::to_string(C->GetHighlightColor()); }, "<w:highlight w:val=\"yellow\""},
      {"CharacterSpacing", true, -1, "<w:spacing w:val=\"40\"/>", "\\expndtw40", "letter-spacing:2pt", nullptr, nullptr,
       nullptr, nullptr},
      {"Font", true, kdciFontName, "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/>", "\\f1",
       "font-family:'Courier New'", "Courier New", nullptr,
       [](const TKDNCHPX *C) { return StringToUTF8(C->GetFontName()); }, "Courier New"},
      {"Size", true, kdciSize, "<w:sz w:val=\"28\"/>", "\\fs28", "font-size:14pt", "14.0", nullptr,
       [](const TKDNCHPX *C) { return Num(C->GetSize()); }, "<w:sz w:val=\"28\""},
      {"RightToLeft", true, kdciRTL, "<w:rtl/>", "\\rtlch", "<bdo dir=\"rtl\">", "on", nullptr,
       [=](const TKDNCHPX *C) { return on(C->GetRTL()); }, "<w:rtl/>"},
  };
}

// ---- the fixtures

std::string DocxFixture(const std::vector<TProp> &AProps) {
  // Each property gets a paragraph of its own, so that no property can be mistaken for the effect
  // of another. The markup goes into w:pPr or w:rPr and the other of the two is left empty.
  std::string body;
  for (const TProp &p : AProps)
    body += std::string("<w:p><w:pPr>") + (p.Char ? "" : p.Docx) + "</w:pPr><w:r><w:rPr>" + (p.Char ? p.Docx : "") +
            "</w:rPr><w:t>" + p.Key + "</w:t></w:r></w:p>";
  const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The three parts are the least the reader needs to find its way: the content types, the
  // relationship that names the main document, and the document itself. There is no styles part,
  // so the properties are all said directly on the paragraph or run.
  return test::ZipPackage(
      {{"[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
       {"_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
            rels + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
       {"word/document.xml",
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body +
            "</w:body></w:document>"}});
}

std::string RtfFixture(const std::vector<TProp> &AProps) {
  // The numbers in the property table point into these lists. \\f1 is Courier New. The colour
  // table opens with an empty entry, which is colour 0, so \\cf1 is red, and \\highlight2 and
  // \\cbpat3 both find yellow.
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Courier New;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red255\\green255\\blue0;}\n";
  for (const TProp &p : AProps) {
    if (!p.Rtf) continue;
    // \\pard\\plain resets paragraph and character formatting, without which each property would
    // carry over into the paragraphs after it. The braces end a character property with its text.
    // For a paragraph property nothing stands between the brace and the space, so that space
    // becomes part of the text; ParaOf allows for it by looking for the key inside the text.
    rtf +=
        std::string("\\pard\\plain ") + (p.Char ? "" : p.Rtf) + " {" + (p.Char ? p.Rtf : "") + " " + p.Key + "}\\par\n";
  }
  return rtf + "}";
}

std::string HtmlFixture(const std::vector<TProp> &AProps) {
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>\n";
  for (const TProp &p : AProps) {
    if (!p.Html) continue;
    const std::string say = p.Html;
    const bool element = say[0] == '<';
    // The closing tag needs the bare name, which ends at the first space or '>'. For <bdo
    // dir="rtl"> that is position 4, so three characters from position 1 give "bdo"; for <h2> it
    // is position 3 and gives "h2".
    const std::string tag = element ? say.substr(1, say.find_first_of(" >") - 1) : "";
    // A paragraph element such as <h2> takes the place of the p, while a character element such as
    // <mark> goes inside one. CSS goes on the p or on a span within it in the same way.
    if (!p.Char && element)
      html += say + p.Key + "</" + tag + ">\n";
    else if (!p.Char)
      html += "<p style=\"" + say + "\">" + p.Key + "</p>\n";
    else if (element)
      html += "<p>" + say + p.Key + "</" + tag + "></p>\n";
    else
      html += "<p><span style=\"" + say + "\">" + p.Key + "</span></p>\n";
  }
  return html + "</body></html>";
}

// ---- the model's values

TKDNLogPara *ParaOf(TKDNLogDocEditor *ADoc, const std::string &AKey) {
  // Finds the first paragraph whose text contains the key, whatever the case, because capitals may
  // be stored as such after a route through AllCaps. Items that are not TKDNLogPara are passed
  // over. No match gives nullptr, which ValueOf turns into an empty value.
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i)))
      if (std::string text = StringToUTF8(para->GetText()), key = AKey;
          std::search(text.begin(), text.end(), key.begin(), key.end(), [](char a, char b) {
            // The casts are required: std::tolower is undefined for a negative char, and the bytes
            // of UTF-8 text outside ASCII are negative where char is signed.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          }) != text.end())
        return para;
  return nullptr;
}

// The value the paragraph (or its text) has: its own, else its style's.
std::string ValueOf(TKDNLogDocEditor *ADoc, const TProp &AProp) {
  TKDNLogPara *para = ParaOf(ADoc, AProp.Key);
  if (!para) return "";
  // Collects the paragraph's style and those it is based on, nearest first, so that the nearest
  // one that sets a property wins below. The limit of 20 also ends the walk if styles are based on
  // each other in a circle.
  std::vector<TKDNParaStyle *> styles;
  for (TKDNParaStyle *s = para->PAPX() ? para->PAPX()->GetStyle() : nullptr; s && styles.size() < 20;
       s = dynamic_cast<TKDNParaStyle *>(s->FBasedOn))
    styles.push_back(s);
  if (!AProp.Char) {
    if (para->PAPX() && Holds(para->PAPX(), AProp.Id)) return AProp.Para(para->PAPX());
    for (TKDNParaStyle *s : styles)
      if (s->FPAPX && Holds(s->FPAPX.get(), AProp.Id)) return AProp.Para(s->FPAPX.get());
    // Empty means that no level sets the property, which is different from "off", a value that is
    // set and false. Neither equals an expected value in the table.
    return "";
  }
  // The run of the text (shown in capitals, or right to left, by the property itself).
  auto lower = [](std::string AText) {
    for (char &c : AText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return AText;
  };
  // Text marked right to left may come back with its letters in reverse order, so the run is also
  // accepted when it holds "tfelotthgir" in place of "righttoleft".
  std::string key = lower(AProp.Key), reversed(key.rbegin(), key.rend());
  for (int i = 0; i < para->Runs()->Count(); ++i) {
    TKDNCharRun *run = para->Runs()->GetItems(i);
    const std::string text = lower(StringToUTF8(run->GetText()));
    // A run counts only if it holds the whole key. If the word were split over several runs none
    // would match, and the property would read as not set.
    if (text.find(key) == std::string::npos && text.find(reversed) == std::string::npos) continue;
    // The order here is the precedence: what the run sets itself, then its character style and the
    // styles that one is based on, then the character properties of the paragraph's styles. A
    // writer may thus move a property from the run into a style and still count as having kept it.
    if (run->CHPX() && run->CHPX()->Find(AProp.Id) >= 0) return AProp.Text(run->CHPX());
    for (TKDNStyle *s = run->CHPX() ? run->CHPX()->GetStyle() : nullptr; s; s = s->FBasedOn)
      if (auto *c = dynamic_cast<TKDNCharStyle *>(s); c && c->FCHPX && c->FCHPX->Find(AProp.Id) >= 0)
        return AProp.Text(c->FCHPX.get());
    for (TKDNParaStyle *s : styles)
      if (s->FCHPX && s->FCHPX->Find(AProp.Id) >= 0) return AProp.Text(s->FCHPX.get());
    // The first run that holds the key decides; later runs of the paragraph are not consulted.
    return "";
  }
  return "";
}

// ---- the routes

struct TFormat {
  // Also the key into the fixtures map, which is read with at() and throws for an unknown name,
  // and the part that route names such as "DOCX>RTF" are built from. Renaming a format means
  // changing the keys in Known too.
  const char *Name;
  TKDNFileType Type;
  const char *Extension;
};
const TFormat kFormats[] = {{"DOCX", aftDOCX, "docx"}, {"RTF", aftRTF, "rtf"}, {"HTML", aftHTML, "html"}};

std::string Bytes(TMemoryStream &AStream) {
  // The length is passed explicitly because a saved DOCX is a zip and contains zero bytes, at
  // which a string built from the pointer alone would stop.
  return std::string(reinterpret_cast<const char *>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

void Load(TQuorvelCore &ACore, const std::string &ABytes, TKDNFileType AType) {
  TMemoryStream in;
  in.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  // Writing leaves the position behind the last byte, so without the rewind the load would start
  // at the end of the stream.
  in.SetPosition(0);
  ACore.LoadFromStream(&in, AType);
}

std::string Save(TQuorvelCore &ACore, TKDNFileType AType) {
  TMemoryStream out;
  ACore.SaveToStream(&out, AType);
  return Bytes(out);
}

// ---- what is known today: "cannot" (the format has no way to say it), or a loss and its reason.
// Keyed "property|route", the route "FROM>TO" (FROM alone: the reading of the fixture), or
// "property|LO FROM>TO" for LibreOffice's reading of a save.
const std::map<std::string, std::string> &Known() {
  // The start of each reason has a meaning: Cell shows one that begins with "cannot" as "cannot be
  // said", and others as "lost (known)". An entry has to match its property and route exactly; it
  // is not applied to other routes of the same property.
  static std::map<std::string, std::string> known = {
      // Formats without a way to say it.
      {"TabStop|HTML", "cannot: HTML has no tab stops"},
      // Being mended on the RTF and HTML branches: drop these lines on merge.
      // Lost today, with the owner.
      {"RightToLeft|HTML>HTML", "html: the HTML writer does not say the run's direction"},
      {"RightToLeft|DOCX>HTML", "html: the HTML writer does not say the run's direction"},
      {"RightToLeft|RTF>HTML", "html: the HTML writer does not say the run's direction"},
      {"Highlight|RTF>HTML", "html: the highlight is neither written nor read (mark)"},
      {"Highlight|DOCX>HTML", "html: the highlight is neither written nor read (mark)"},
      {"Highlight|HTML", "html: the highlight is neither written nor read (mark)"},
  };
  // Initialising this static runs the lambda once, on the first call, so the entries that are
  // built in loops are added a single time. The bool it yields carries no information.
  static const bool withOracle = [] {
    // LibreOffice's reading of our DOCX.
    for (const char *p : {"UnderlineDouble|LO DOCX>HTML", "UnderlineWave|LO DOCX>HTML"})
      known.emplace(p, "LibreOffice's HTML import reads the underline's kind (text-decoration-style) as a plain "
                       "underline");
    known.emplace("RightToLeft|LO DOCX>DOCX",
                  "LibreOffice's DOCX of our save holds no w:rtl for the run of Latin letters our save marks so");
    known.emplace("RightToLeft|LO DOCX>RTF",
                  "LibreOffice's reading of our RTF takes no direction for the run of Latin letters our save marks so "
                  "(\\rtlch)");
    // LibreOffice's reading of our HTML.
    for (const char *p : {"Bold", "Italic", "UnderlineSingle", "Strike", "Hidden", "AllCaps", "SmallCaps", "Subscript",
                          "Superscript", "RaisedText", "Colour", "Font", "Size"})
      known.emplace(std::string(p) + "|LO DOCX>HTML",
                    "LibreOffice's HTML import does not apply the class rules our HTML gives the text's spans");
    return true;
  }();
  (void)withOracle;
  return known;
}

// Capitals mark the two results that fail the test: "LOST" for a loss that is not listed, and
// "KEPT (listed: ...)" for a listed one that no longer happens. The callers recognise them by
// these exact letters, so "kept" and "lost (known)" pass.
std::string Cell(const std::string &AProp, const std::string &ARoute, bool AKept) {
  auto it = Known().find(AProp + "|" + ARoute);
  if (AKept) return it == Known().end() ? "kept" : "KEPT (listed: " + it->second + ")";
  if (it == Known().end()) return "LOST";
  // rfind with position 0 can only match at the very start, so this asks whether the reason begins
  // with the word.
  return it->second.rfind("cannot", 0) == 0 ? "cannot be said" : "lost (known)";
}

// Runs in two stages. First each of the three fixtures is loaded and its model saved in each of
// the three formats and loaded again, which makes nine round trips. Then LibreOffice converts the
// three saves that came from the DOCX fixture, and its XML is searched for the same properties.
TEST(SavedProperties, EverySaveKeepsWhatItRead) {
  const std::vector<TProp> props = Props();
  const std::map<std::string, std::string> fixtures = {
      {"DOCX", DocxFixture(props)}, {"RTF", RtfFixture(props)}, {"HTML", HtmlFixture(props)}};
  // Route -> property -> cell.
  std::vector<std::string> routes;
  std::map<std::string, std::map<std::string, std::string>> table;
  std::map<std::string, std::string> saves;  // "FROM>TO" -> the saved bytes
  std::string failures;
  // ADetail: what was read, for the message of an unexpected result.
  auto record = [&](const std::string &ARoute, const TProp &AProp, bool AKept, const std::string &ADetail) {
    const std::string cell = Cell(AProp.Key, ARoute, AKept);
    table[ARoute][AProp.Key] = cell;
    if (cell == "LOST" || cell.rfind("KEPT", 0) == 0)
      failures += "  " + std::string(AProp.Key) + " " + ARoute + ": " + cell + " (" + ADetail + ")\n";
  };
  for (const TFormat &from : kFormats) {
    TQuorvelCore source;
    Load(source, fixtures.at(from.Name), from.Type);
    routes.push_back(from.Name);
    for (const TProp &p : props) {
      if (p.Id < 0) continue;
      // Picks the column of the format being read. A nullptr there means the fixture has no such
      // paragraph, so looking it up would report a loss where nothing was said.
      const bool said = (from.Type == aftDOCX ? p.Docx : from.Type == aftRTF ? p.Rtf : p.Html) != nullptr;
      if (!said) {
        table[from.Name][p.Key] = "cannot be said";
        continue;
      }
      const std::string read = ValueOf(source.Editor(), p);
      // This first check compares with the table, not with another document. For IndentLeft from
      // DOCX, w:left="720" has to read as "36.0"; only a property that passes is followed through
      // the saves.
      record(from.Name, p, read == p.Value, "read \"" + read + "\", said \"" + p.Value + "\"");
    }
    for (const TFormat &to : kFormats) {
      const std::string route = std::string(from.Name) + ">" + to.Name;
      routes.push_back(route);
      const std::string saved = Save(source, to.Type);
      saves[route] = saved;
      // A fresh core for each save, so that what is read back can come only from the saved bytes
      // and not from the model they were written from.
      TQuorvelCore again;
      Load(again, saved, to.Type);
      for (const TProp &p : props) {
        if (p.Id < 0) continue;
        // A property that did not arrive from the fixture cannot be blamed on a writer, so it gets
        // "-" and no failure. Highlight read from HTML is listed as lost, for instance, and its
        // three routes from HTML are left out this way.
        if (table[from.Name][p.Key] != "kept") {
          table[route][p.Key] = "-";
          continue;
        }
        const bool said = (to.Type == aftDOCX ? p.Docx : to.Type == aftRTF ? p.Rtf : p.Html) != nullptr;
        // The format saved to may lack the property even though the one read from has it: TabStop
        // and DoubleStrike from DOCX have no HTML text in the table and end here without being
        // compared.
        if (!said) {
          table[route][p.Key] = "cannot be said";
          continue;
        }
        // The comparison is between the two models, by the same lookup on both sides. It does not
        // matter whether the writer put the property on the run, the paragraph or a style, only
        // that the effective value is equal.
        const std::string was = ValueOf(source.Editor(), p), now = ValueOf(again.Editor(), p);
        record(route, p, now == was, "was \"" + was + "\", now \"" + now + "\"");
      }
    }
  }
  // The properties the model does not keep, listed as such.
  for (const TProp &p : props)
    if (p.Id < 0)
      for (const std::string &r : routes) table[r][p.Key] = "not kept by the model";

  // The table.
  std::string text = "property";
  for (const std::string &r : routes) text += " | " + r;
  text += "\n";
  for (const TProp &p : props) {
    text += p.Key;
    for (const std::string &r : routes) text += " | " + table[r][p.Key];
    text += "\n";
  }
  std::printf("%s", text.c_str());
  EXPECT_TRUE(failures.empty()) << failures;

  // LibreOffice's reading of each save of the DOCX fixture: its DOCX of our file, the paragraph of
  // each property (with the style it names) holding what says it.
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  // By now the first table is printed and its failures are reported, so that part of the test has
  // its result before either tool is asked for.
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("saved-properties");
  std::string loText = "property";
  std::string loFailures;
  std::map<std::string, std::map<std::string, std::string>> loTable;
  std::vector<std::string> loRoutes;
  for (const TFormat &to : kFormats) {
    const std::string route = std::string("DOCX>") + to.Name;
    // The extension is part of the base name because LibreOffice keeps the base name and replaces
    // the extension. Otherwise all three outputs would be called save.docx in the same folder.
    const std::string name = std::string("save-") + to.Extension;
    const fs::path file = dir / (name + "." + to.Extension);
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete on disk before soffice opens it. Binary mode keeps the zip's bytes as they are.
    std::ofstream(file, std::ios::binary) << saves[route];
    // HTML needs its import filter named: left to itself, LibreOffice opens it as a Writer/Web
    // document and not as an ordinary text document.
    const std::string filter = to.Type == aftHTML ? " --infilter='HTML (StarWriter)'" : "";
    // The profile inside the test folder keeps this run apart from the user's own settings and
    // from a LibreOffice that is already open. The timeout ends a conversion that hangs after 300
    // seconds. The command's output is thrown away, so a failed conversion is noticed by the empty
    // document.xml below.
    test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                        (dir / "profile").string() + " --headless" + filter +
                        " --convert-to 'docx:MS Word 2007 XML' --outdir lo '" + file.string() + "' >/dev/null 2>&1");
    const std::string lo = (dir / "lo" / (name + ".docx")).string();
    const std::string document = test::CommandOutput("unzip -p '" + lo + "' word/document.xml 2>/dev/null");
    const std::string styles = test::CommandOutput("unzip -p '" + lo + "' word/styles.xml 2>/dev/null");
    // Fatal, unlike the other expectations: without the XML each property would count as lost. It
    // leaves the test at once, so the folder with the save stays behind and can be looked at.
    ASSERT_FALSE(document.empty()) << route;
    const std::string column = "LO " + route;
    loRoutes.push_back(column);
    // The XML of the paragraph whose text is AKey, followed by the styles it names.
    // With ABefore, the XML of the paragraph before it.
    auto paragraphOf = [&](const std::string &AKey, bool ABefore = false) {
      // The key has to fill the whole text element, so a search for "Strike" does not stop at
      // "DoubleStrike". Text that LibreOffice has split over several elements is not found and
      // gives an empty result.
      size_t text = document.find(">" + AKey + "<");
      if (text == std::string::npos) return std::string();
      if (ABefore) {
        // A search that finds nothing returns npos, and adding 1 wraps that to 0, so the maximum
        // picks whichever form was found. If only "<w:p " is found, at 500, the two values are 0
        // and 501 and the result is 501; 0 means that neither was there.
        const size_t own = std::max(document.rfind("<w:p>", text) + 1, document.rfind("<w:p ", text) + 1);
        if (own == 0 || own < 2) return std::string();
        text = own - 2;
      }
      // A paragraph opens with or without attributes, and the later of the two before the text is
      // the one that encloses it. Searching for just "<w:p" would also stop at w:pPr or w:pStyle.
      size_t from = document.rfind("<w:p>", text), other = document.rfind("<w:p ", text);
      if (from == std::string::npos || (other != std::string::npos && other > from)) from = other;
      const size_t to = document.find("</w:p>", text);
      if (from == std::string::npos || to == std::string::npos) return std::string();
      std::string xml = document.substr(from, to - from);
      for (const char *kind : {"<w:pStyle w:val=\"", "<w:rStyle w:val=\""})
        for (size_t at = xml.find(kind); at != std::string::npos; at = xml.find(kind, at + 1)) {
          // LibreOffice may move direct formatting into a style, so the definition of each
          // paragraph or character style named here is appended to the XML that is searched. Only
          // the named style is added; the one in its w:basedOn is not followed.
          const size_t start = at + std::strlen(kind);
          const std::string id = xml.substr(start, xml.find('"', start) - start);
          const size_t def = styles.find("w:styleId=\"" + id + "\"");
          if (def != std::string::npos) xml += styles.substr(def, styles.find("</w:style>", def) - def);
        }
      return xml;
    };
    for (const TProp &p : props) {
      if (p.Id < 0) {
        loTable[column][p.Key] = "not kept by the model";
        continue;
      }
      // Only properties that our own reader found again in the same save are asked of LibreOffice,
      // so a loss already reported above is not reported a second time here.
      if (table[route][p.Key] != "kept" || !p.Lo) {
        loTable[column][p.Key] = p.Lo ? "-" : "not asked";
        continue;
      }
      // "A|B": A said in the paragraph, or B at the end of the one before (a break before a
      // paragraph, as LibreOffice writes it).
      const std::string lo = p.Lo, own = lo.substr(0, lo.find('|'));
      bool kept = paragraphOf(p.Key).find(own) != std::string::npos;
      if (!kept && lo.find('|') != std::string::npos)
        kept = paragraphOf(p.Key, true).find(lo.substr(lo.find('|') + 1)) != std::string::npos;
      // The column name includes "LO ", so the reasons looked up are those under keys like
      // "Bold|LO DOCX>HTML", separate from the ones for our own reader on the same route.
      const std::string cell = Cell(p.Key, column, kept);
      loTable[column][p.Key] = cell;
      if (cell == "LOST" || cell.rfind("KEPT", 0) == 0)
        loFailures += "  " + std::string(p.Key) + " " + column + ": " + cell + "\n";
    }
  }
  for (const std::string &r : loRoutes) loText += " | " + r;
  loText += "\n";
  for (const TProp &p : props) {
    loText += p.Key;
    for (const std::string &r : loRoutes) loText += " | " + loTable[r][p.Key];
    loText += "\n";
  }
  std::printf("%s", loText.c_str());
  EXPECT_TRUE(loFailures.empty()) << loFailures;
  // Still reached when the expectation above fails, as EXPECT does not end the test. The
  // LibreOffice profile goes with the folder.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace saved_properties
}  // namespace kdn
