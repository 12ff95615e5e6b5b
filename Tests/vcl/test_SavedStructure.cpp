// What a save keeps of a document's structure: sections with their own headers, footers, columns
// and orientation, and even-page headers; tables with merged, shaded, aligned and double-bordered
// cells, rows that skip grid columns before and after, and a table style with conditional
// formatting; lists of every kind; notes; comments; tracked changes; fields, one without a result;
// pictures and text boxes in line and anchored with their offsets, a picture shape without a
// result, a line and a group of text boxes aligned to the margin; content controls around and
// inside a paragraph; outline levels; box and double paragraph borders; a paragraph's own left
// alignment over a centred style. And in twos: footnotes (one in a table) and endnotes; fields of
// each kind with and without a result (merge fields, check boxes with their state, a drop-down
// with its entries, a named text field, a table of contents over paragraphs, TC, TA and XE
// entries, REF and PAGEREF with their bookmarks); every kind of revision (runs, paragraph marks,
// run and paragraph formatting, table rows); comments with a reply and a resolved one; bookmarks,
// links to them and to another page's fragment; double-byte RTF text of each code page; embedded
// objects with their pictures, and charts with their data; equations in line and on their own
// line; a watermark and WordArt; nested fields; check-box content controls; notes with their own
// marks; mirrored margins; cells whose text runs up and down; fixed-layout and floating tables; rows
// kept on one page and aligned on their own; page-number formats and restarts; column breaks; TC
// and XE entries as RTF gives them; comments holding bold words, a field and a table; document
// properties; a second section's own first-page footer; protection of each kind (a small DOCX whose
// changes are all tracked, a small RTF whose forms alone may be filled in). A fixture of each
// format that can say them (DOCX, RTF, HTML; the Word 97-2003 and ODT files that LibreOffice made
// of the DOCX fixture, the Word 97-2003 file it made of the RTF fixture, its Word 97-2003 file of
// two sections with their own headers and footers, and its DOCX of two embedded documents and two
// charts, all committed; and the RTF our own writer makes of the DOCX fixture, committed) is read,
// saved through each writer and read back; LibreOffice's reading of each save is checked too.
//
// Beside the marker words of each item, every reading is judged whole: its live words, its deleted
// words, its fields (each field's kind), and its paragraphs once every change is accepted and once
// every change is rejected are those of the reading of the original (ours against ours,
// LibreOffice's against LibreOffice's; our reading of a fixture against LibreOffice's of it).
//
// Every reading is judged by the DOCX package it makes: our reading of a file is saved as DOCX (the
// one format that says all of it) and LibreOffice converts each save to DOCX, and one set of checks
// reads those packages. LibreOffice's reading of a save is judged wherever LibreOffice reads the
// item in the fixture, whatever our own reading made of it, so that a writer's loss shows on its
// route. The table printed shows, per item and route, whether it was kept, lost, or cannot be said
// by the format. A loss known today is listed below with its reason and with what it loses (the
// words, fields, paragraphs or parts of an item; the item whole where it has no parts): a cell
// that loses anything else, or a listed loss that is kept again, fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DocxPackageCheck.h"
#include "PictureDocx.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPackage.h"
#include "component/QuorvelCore.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVclStart.h"

namespace kdn {
namespace saved_structure {
namespace {

namespace fs = std::filesystem;

// ---- a DOCX package's parts, as the checks read them

struct TPackage {
  std::string Document, Styles, Numbering, Footnotes, Endnotes, Comments, CommentsEx, Settings, Relations;
  std::string Core;  // the document's properties
  std::vector<std::string> Headers, Footers;
  std::vector<std::string> Names;             // every part's name
  std::map<std::string, std::string> Charts;  // the chart parts, by their name under word/
  // What each embedded object holds, by its part's name under word/: the parts of an embedded
  // package unpacked, else the part's bytes.
  std::map<std::string, std::string> Embedded;
  bool Empty() const { return Document.empty(); }
};

std::string Part(const fs::path &AFile, const std::string &AName) {
  return test::CommandOutput("unzip -p '" + AFile.string() + "' '" + AName + "' 2>/dev/null");
}

TPackage ReadPackage(const fs::path &AFile) {
  TPackage p;
  p.Document = Part(AFile, "word/document.xml");
  p.Styles = Part(AFile, "word/styles.xml");
  p.Numbering = Part(AFile, "word/numbering.xml");
  p.Footnotes = Part(AFile, "word/footnotes.xml");
  p.Endnotes = Part(AFile, "word/endnotes.xml");
  p.Comments = Part(AFile, "word/comments.xml");
  p.CommentsEx = Part(AFile, "word/commentsExtended.xml");
  p.Relations = Part(AFile, "word/_rels/document.xml.rels");
  p.Settings = Part(AFile, "word/settings.xml");
  p.Core = Part(AFile, "docProps/core.xml");
  const std::string names = test::CommandOutput("unzip -Z1 '" + AFile.string() + "' 2>/dev/null");
  size_t at = 0;
  while (at < names.size()) {
    const size_t end = names.find('\n', at);
    const std::string name = names.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? names.size() : end + 1;
    if (std::regex_match(name, std::regex("word/header[0-9]*\\.xml"))) p.Headers.push_back(Part(AFile, name));
    if (std::regex_match(name, std::regex("word/footer[0-9]*\\.xml"))) p.Footers.push_back(Part(AFile, name));
    if (std::regex_match(name, std::regex("word/charts/[^/]*\\.xml"))) p.Charts[name.substr(5)] = Part(AFile, name);
    if (name.rfind("word/embeddings/", 0) == 0 && name.back() != '/') {
      const std::string inner = AFile.string() + ".embedded";
      p.Embedded[name.substr(5)] = test::CommandOutput("unzip -p '" + AFile.string() + "' '" + name + "' >'" + inner +
                                                       "' 2>/dev/null; unzip -p '" + inner + "' 2>/dev/null || cat '" +
                                                       inner + "'; rm -f '" + inner + "'");
    }
    if (!name.empty()) p.Names.push_back(name);
  }
  return p;
}

bool Has(const std::string &AXml, const std::string &AWhat) {
  return AXml.find(AWhat) != std::string::npos;
}

// The element of kind ATag (e.g. "w:p") that encloses the first place AText stands at, or empty.
std::string Enclosing(const std::string &AXml, const std::string &AText, const std::string &ATag) {
  const size_t text = AXml.find(AText);
  if (text == std::string::npos) return "";
  size_t from = std::string::npos;
  for (const std::string &open : {"<" + ATag + ">", "<" + ATag + " "}) {
    const size_t at = AXml.rfind(open, text);
    if (at != std::string::npos && (from == std::string::npos || at > from)) from = at;
  }
  const size_t to = AXml.find("</" + ATag + ">", text);
  if (from == std::string::npos || to == std::string::npos) return "";
  return AXml.substr(from, to - from);
}

// The values of attribute AName in AXml, in order.
std::vector<std::string> Attributes(const std::string &AXml, const std::string &AElement, const std::string &AName) {
  std::vector<std::string> out;
  const std::regex re("<" + AElement + "\\b[^>]*\\b" + AName + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(AXml.begin(), AXml.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

std::string First(const std::vector<std::string> &AValues) {
  return AValues.empty() ? "" : AValues[0];
}

// The definition of the style AId in styles.xml, followed by those it is based on.
std::string StyleChain(const TPackage &APackage, std::string AId) {
  std::string out;
  for (int depth = 0; depth < 10 && !AId.empty(); ++depth) {
    const size_t def = APackage.Styles.find("w:styleId=\"" + AId + "\"");
    if (def == std::string::npos) break;
    const std::string style = APackage.Styles.substr(def, APackage.Styles.find("</w:style>", def) - def);
    out += style;
    AId = First(Attributes(style, "w:basedOn", "w:val"));
  }
  return out;
}

// The paragraph holding AText with the definitions of its paragraph style.
std::string ParagraphAndStyle(const TPackage &APackage, const std::string &AText) {
  const std::string para = Enclosing(APackage.Document, ">" + AText + "<", "w:p");
  if (para.empty()) return "";
  return para + StyleChain(APackage, First(Attributes(para, "w:pStyle", "w:val")));
}

// The list of the paragraph holding AText: its list's id, its level and the level's number format.
struct TListOf {
  std::string Num, Level, Format;
};

TListOf ListOf(const TPackage &APackage, const std::string &AText) {
  const std::string para = ParagraphAndStyle(APackage, AText);
  TListOf l{First(Attributes(para, "w:numId", "w:val")), First(Attributes(para, "w:ilvl", "w:val")), ""};
  if (l.Level.empty()) l.Level = "0";
  if (l.Num.empty() || l.Num == "0") return l;
  const size_t num = APackage.Numbering.find("<w:num w:numId=\"" + l.Num + "\"");
  if (num == std::string::npos) return l;
  const std::string numXml = APackage.Numbering.substr(num, APackage.Numbering.find("</w:num>", num) - num);
  const std::string abstractId = First(Attributes(numXml, "w:abstractNumId", "w:val"));
  const size_t abs = APackage.Numbering.find("w:abstractNumId=\"" + abstractId + "\"");
  if (abs == std::string::npos) return l;
  const std::string absXml = APackage.Numbering.substr(abs, APackage.Numbering.find("</w:abstractNum>", abs) - abs);
  const size_t lvl = absXml.find("w:ilvl=\"" + l.Level + "\"");
  if (lvl == std::string::npos) return l;
  l.Format = First(Attributes(absXml.substr(lvl, absXml.find("</w:lvl>", lvl) - lvl), "w:numFmt", "w:val"));
  return l;
}

// An offset in EMU within a point of AWant.
bool NearEmu(const std::vector<std::string> &AValues, long AWant) {
  for (const std::string &v : AValues)
    if (std::abs(std::atol(v.c_str()) - AWant) <= 12700) return true;
  return false;
}

// The posOffset values of a drawing's anchor.
std::vector<std::string> Offsets(const std::string &AAnchor) {
  std::vector<std::string> out;
  const std::regex re("<wp:posOffset>(-?[0-9]+)</wp:posOffset>");
  for (auto it = std::sregex_iterator(AAnchor.begin(), AAnchor.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// A drawing anchored with wrap AWrap whose offsets are AX and AY (EMU), with AContent inside.
bool AnchoredWith(const std::string &ADocument, const std::string &AWrap, long AX, long AY,
                  const std::string &AContent) {
  for (size_t at = ADocument.find("<wp:anchor"); at != std::string::npos; at = ADocument.find("<wp:anchor", at + 1)) {
    const std::string anchor = ADocument.substr(at, ADocument.find("</wp:anchor>", at) - at);
    if (!Has(anchor, AWrap) || !Has(anchor, AContent)) continue;
    const std::vector<std::string> off = Offsets(anchor);
    if (off.size() >= 2 && NearEmu({off[0]}, AX) && NearEmu({off[1]}, AY)) return true;
  }
  return false;
}

// VML positions in points (margin-left:72pt).
bool VmlAt(const std::string &AShape, double AX, double AY) {
  auto value = [&](const std::string &AName) {
    const std::regex re(AName + ":(-?[0-9.]+)pt");
    std::smatch m;
    return std::regex_search(AShape, m, re) ? std::atof(m[1].str().c_str()) : -1e9;
  };
  return std::abs(value("margin-left") - AX) <= 1 && std::abs(value("margin-top") - AY) <= 1;
}

bool InAnyPart(const std::vector<std::string> &AParts, const std::string &AText) {
  for (const std::string &p : AParts)
    if (Has(p, AText)) return true;
  return false;
}

// ---- a reading's whole text

// AXml without the elements of kind ATag (and what they hold).
std::string Without(std::string AXml, const std::string &ATag) {
  for (size_t at = AXml.find("<" + ATag); at != std::string::npos; at = AXml.find("<" + ATag, at)) {
    const char next = at + ATag.size() + 1 < AXml.size() ? AXml[at + ATag.size() + 1] : '>';
    if (next != '>' && next != ' ' && next != '/') {
      ++at;
      continue;
    }
    const size_t selfClose = AXml.find('>', at);
    if (selfClose != std::string::npos && AXml[selfClose - 1] == '/') {
      AXml.erase(at, selfClose + 1 - at);
      continue;
    }
    const size_t end = AXml.find("</" + ATag + ">", at);
    if (end == std::string::npos) break;
    AXml.erase(at, end + ATag.size() + 3 - at);
  }
  return AXml;
}

std::string XmlText(const std::string &AText) {
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '&') {
      out += AText[i];
      continue;
    }
    const size_t semi = AText.find(';', i);
    const std::string name = semi == std::string::npos ? "" : AText.substr(i + 1, semi - i - 1);
    const char *plain = name == "amp"    ? "&"
                        : name == "lt"   ? "<"
                        : name == "gt"   ? ">"
                        : name == "quot" ? "\""
                        : name == "apos" ? "'"
                                         : nullptr;
    if (!plain) {
      out += AText[i];
      continue;
    }
    out += plain;
    i = semi;
  }
  return out;
}

// The words of the text elements AElement ("w:t", "w:delText") of the body, sorted: paragraphs
// (their starts and ends: a text box's paragraphs stand inside another's), cells, tabs, breaks and
// no-break spaces part words; the second choice of a markup alternative (which repeats the first)
// and what stands outside the text (field instructions) are left out.
std::vector<std::string> WordsOf(const std::string &ABody, const std::string &AElement) {
  const std::string body = Without(ABody, "mc:Fallback");
  std::string text;
  const std::regex re("<" + AElement + "(?: [^>]*)?>([^<]*)</" + AElement +
                      ">|</?w:p[ >]|</w:p>|<w:tab/>|<w:br/>|<w:br |<w:cr/>|</?w:tc>");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), re); it != std::sregex_iterator(); ++it)
    text += (*it)[1].matched ? XmlText((*it)[1].str()) : std::string(" ");
  for (size_t at = text.find("\xC2\xA0"); at != std::string::npos; at = text.find("\xC2\xA0", at))
    text.replace(at, 2, " ");
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  std::sort(out.begin(), out.end());
  return out;
}

// AXml without the results of its fields: a result depends on where and when it was worked out
// (a page count), and the fields are judged on their own.
std::string WithoutFieldResults(const std::string &AXml) {
  std::string xml = Without(AXml, "w:fldSimple");
  std::string out;
  const std::regex mark("<w:fldChar [^>]*w:fldCharType=\"(begin|separate|end)\"[^>]*>|<w:t(?: [^>]*)?>[^<]*</w:t>");
  std::vector<bool> result;  // per open field: past its separate mark (a link's text is no result)
  size_t last = 0;
  const std::regex instr("<w:instrText(?: [^>]*)?>\\s*HYPERLINK");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), mark); it != std::sregex_iterator(); ++it) {
    const std::string type = (*it)[1].str();
    const bool inResult = std::find(result.begin(), result.end(), true) != result.end();
    const size_t at = static_cast<size_t>(it->position()), end = at + static_cast<size_t>(it->length());
    out += xml.substr(last, at - last);
    last = end;
    if (type == "begin") {
      result.push_back(false);
    } else if (type == "separate") {
      // A link's text is the document's, as a link element's is.
      const size_t begin = out.rfind("w:fldCharType=\"begin\"");
      const bool link = begin != std::string::npos && std::regex_search(out.substr(begin), instr);
      if (!result.empty()) result.back() = !link;
    } else if (type == "end") {
      if (!result.empty()) result.pop_back();
    } else if (inResult) {
      continue;  // a result's text
    }
    out += xml.substr(at, end - at);
  }
  return out + xml.substr(last);
}

// The live words of the body: its text outside deletions and field results.
std::vector<std::string> LiveWords(const TPackage &P) {
  return WordsOf(WithoutFieldResults(Without(P.Document, "w:del")), "w:t");
}

std::vector<std::string> DeletedWords(const TPackage &P) {
  return WordsOf(P.Document, "w:delText");
}

// The kind of each field of the body and its headers and footers (the instruction's first word),
// sorted.
std::vector<std::string> FieldsOf(const TPackage &P) {
  std::vector<std::string> out;
  std::string all = P.Document;
  for (const std::string &h : P.Headers) all += h;
  for (const std::string &f : P.Footers) all += f;
  all = Without(all, "mc:Fallback");
  auto kind = [](const std::string &AInstr) {
    std::istringstream in(XmlText(AInstr));
    std::string k;
    in >> k;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return k;
  };
  for (const std::string &instr : Attributes(all, "w:fldSimple", "w:instr")) out.push_back(kind(instr));
  // A complex field's instruction runs from its begin mark to its separate (or end) mark.
  const std::regex mark("<w:fldChar [^>]*w:fldCharType=\"(begin|separate|end)\"|<w:instrText(?: [^>]*)?>([^<]*)<");
  std::vector<std::string> open;
  std::vector<bool> inInstr;
  for (auto it = std::sregex_iterator(all.begin(), all.end(), mark); it != std::sregex_iterator(); ++it) {
    const std::string type = (*it)[1].str();
    if (type == "begin") {
      open.emplace_back();
      inInstr.push_back(true);
    } else if (type == "separate" && !open.empty()) {
      inInstr.back() = false;
    } else if (type == "end" && !open.empty()) {
      out.push_back(kind(open.back()));
      open.pop_back();
      inInstr.pop_back();
    } else if ((*it)[2].matched && !open.empty() && inInstr.back()) {
      open.back() += " " + (*it)[2].str();
    }
  }
  // Links are judged as links (some writers make them fields, some elements).
  out.erase(std::remove(out.begin(), out.end(), "HYPERLINK"), out.end());
  std::sort(out.begin(), out.end());
  return out;
}

// The paragraphs of the body once every change is accepted (AAccept) or rejected, sorted, each its
// words with one blank between them: a paragraph whose mark is deleted (or, rejected, inserted)
// runs on into the next, and a row deleted (inserted) goes. Field results, text boxes and the
// second choice of markup alternatives are left out.
std::vector<std::string> ParagraphsAfter(const TPackage &P, bool AAccept) {
  std::string body = WithoutFieldResults(Without(Without(P.Document, "mc:Fallback"), "w:txbxContent"));
  const std::string gone = AAccept ? "<w:del " : "<w:ins ";
  for (size_t at = body.find("<w:tr"); at != std::string::npos; at = body.find("<w:tr", at + 1)) {
    if (body[at + 5] != '>' && body[at + 5] != ' ') continue;
    const size_t end = body.find("</w:tr>", at);
    if (end == std::string::npos) break;
    const std::string row = body.substr(at, end - at);
    if (Has(row.substr(0, row.find("<w:tc")), gone)) body.erase(at, end + 7 - at);
  }
  const std::regex re(
      "<w:p[ >]|</w:p>|<w:t(?: [^>]*)?>([^<]*)</w:t>|<w:delText(?: [^>]*)?>([^<]*)</w:delText>|<w:tab/>|"
      "<w:(ins|del) [^>]*[^/]>|</w:(ins|del)>");
  std::vector<std::string> out;
  std::string text;
  int ins = 0, del = 0;
  auto blanks = [](std::string AText) {
    for (size_t at = AText.find("\xC2\xA0"); at != std::string::npos; at = AText.find("\xC2\xA0", at))
      AText.replace(at, 2, " ");
    return AText;
  };
  bool markGone = false;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), re); it != std::sregex_iterator(); ++it) {
    const std::string token = (*it)[0].str();
    if (token.rfind("<w:p", 0) == 0) {
      // Its mark's properties stand in its own properties, before its first run.
      const size_t at = static_cast<size_t>(it->position());
      const std::string own = body.substr(at, std::min(body.find("</w:pPr>", at), body.find("</w:p>", at)) - at);
      const size_t rPr = own.find("<w:rPr>");
      markGone = rPr != std::string::npos && Has(own.substr(rPr, own.find("</w:rPr>", rPr) - rPr), gone);
    } else if (token == "</w:p>") {
      if (markGone) continue;
      std::istringstream words(blanks(text));
      std::string para;
      for (std::string w; words >> w;) para += (para.empty() ? "" : " ") + w;
      if (!para.empty()) out.push_back(para);
      text.clear();
    } else if ((*it)[3].matched) {
      ((*it)[3].str() == "ins" ? ins : del) += 1;
    } else if ((*it)[4].matched) {
      ((*it)[4].str() == "ins" ? ins : del) -= 1;
    } else if ((*it)[1].matched) {
      if (AAccept ? del <= 0 : ins <= 0) text += XmlText((*it)[1].str());
    } else if ((*it)[2].matched) {
      if (!AAccept && ins <= 0) text += XmlText((*it)[2].str());
    } else {
      text += " ";
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string Join(const std::vector<std::string> &AWords) {
  std::string out = " ";
  for (const std::string &w : AWords) out += w + " ";
  return out;
}

// What a reading lost of an item and what it gained: words, fields, or the parts of an item.
struct TLoss {
  std::vector<std::string> Lost, Gained;
  bool None() const { return Lost.empty() && Gained.empty(); }
  bool operator==(const TLoss &) const = default;
};

// What the reading's sorted list has not of the original's, and what it has more.
TLoss Difference(const std::vector<std::string> &AOriginal, const std::vector<std::string> &AReading) {
  TLoss d;
  std::set_difference(AOriginal.begin(), AOriginal.end(), AReading.begin(), AReading.end(), std::back_inserter(d.Lost));
  std::set_difference(AReading.begin(), AReading.end(), AOriginal.begin(), AOriginal.end(),
                      std::back_inserter(d.Gained));
  return d;
}

// As a listing gives it: words parted by blanks, or (any holding a blank) each after a "|" (a "^"
// where any holds a "|").
std::string Text(const TLoss &ALoss) {
  auto list = [](const std::vector<std::string> &AItems) {
    const bool bars = std::any_of(AItems.begin(), AItems.end(), [](const std::string &A) { return Has(A, " "); });
    const bool bar = std::any_of(AItems.begin(), AItems.end(), [](const std::string &A) { return Has(A, "|"); });
    std::string out;
    for (const std::string &w : AItems) out += (bars ? (bar ? "^" : "|") : out.empty() ? "" : " ") + w;
    return "\"" + out + "\"";
  };
  return "lost " + list(ALoss.Lost) + ", gained " + list(ALoss.Gained);
}

// ---- the items and how a package shows each

// An item is kept or lost whole (Kept), or it has parts, each lost on its own (Parts gives those
// a reading lacks).
struct TItem {
  const char *Key;
  const char *Formats;  // the fixtures that carry it: "D" DOCX, "R" RTF, "H" HTML
  std::function<bool(const TPackage &)> Kept;
  std::function<std::vector<std::string>(const TPackage &)> Parts = nullptr;
  // What APackage lost of the item: its parts, or the item itself.
  TLoss LossIn(const TPackage &APackage) const {
    if (APackage.Empty()) return {{Key}, {}};
    if (Parts) {
      std::vector<std::string> lost = Parts(APackage);
      std::sort(lost.begin(), lost.end());
      return {lost, {}};
    }
    return Kept(APackage) ? TLoss() : TLoss{{Key}, {}};
  }
};

// The notes of kind AKind ("footnote") in APart that lack one of ATexts, or hold more than theirs
// (notes piled into one), and "references" where the body has fewer references than ATexts.
std::vector<std::string> NoteParts(const TPackage &P, const std::string &APart, const std::string &AKind,
                                   const std::vector<std::string> &ATexts) {
  std::vector<std::string> lost;
  for (const std::string &text : ATexts) {
    // A note's text may follow the blank after its mark.
    const std::string note = Enclosing(APart, text + "<", "w:" + AKind);
    if (note.empty()) {
      lost.push_back(text);
      continue;
    }
    for (const std::string &other : ATexts)
      if (other != text && Has(note, other + "<")) lost.push_back(text + "+" + other);
  }
  size_t references = 0;
  for (size_t at = P.Document.find("<w:" + AKind + "Reference"); at != std::string::npos;
       at = P.Document.find("<w:" + AKind + "Reference", at + 1))
    ++references;
  if (references < ATexts.size()) lost.push_back("references");
  return lost;
}

// Every field instruction of the body, with its blanks made one.
std::string Instructions(const TPackage &P) {
  std::string all;
  for (const std::string &i : Attributes(P.Document, "w:fldSimple", "w:instr")) all += " " + XmlText(i) + " |";
  const std::regex re("<w:instrText(?: [^>]*)?>([^<]*)<");
  for (auto it = std::sregex_iterator(P.Document.begin(), P.Document.end(), re); it != std::sregex_iterator(); ++it)
    all += XmlText((*it)[1].str());
  std::string out;
  for (char c : all)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

// The parts of AWants that AHas does not say.
std::vector<std::string> Missing(const std::vector<std::string> &AWants,
                                 const std::function<bool(const std::string &)> &AHas) {
  std::vector<std::string> out;
  for (const std::string &w : AWants)
    if (!AHas(w)) out.push_back(w);
  return out;
}

// The paragraph's own properties (before its first run) of the paragraph holding AText.
std::string OwnPPr(const TPackage &P, const std::string &AText) {
  const std::string para = Enclosing(P.Document, ">" + AText + "<", "w:p");
  const size_t end = para.find("</w:pPr>");
  return end == std::string::npos ? "" : para.substr(0, end);
}

// The paragraph id of the comment paragraph holding AText, and its extension's entry.
std::string CommentEx(const TPackage &P, const std::string &AText) {
  const std::string id = First(Attributes(Enclosing(P.Comments, ">" + AText + "<", "w:p"), "w:p", "w14:paraId"));
  if (id.empty()) return "";
  const std::regex re("<w15:commentEx [^>]*w15:paraId=\"" + id + "\"[^>]*>");
  std::smatch m;
  return std::regex_search(P.CommentsEx, m, re) ? m[0].str() : "";
}

// The part the body's relation AId leads to, named under word/ ("charts/chart1.xml"), or empty.
std::string RelationTarget(const TPackage &P, const std::string &AId) {
  if (AId.empty()) return "";
  std::smatch m;
  if (!std::regex_search(P.Relations, m, std::regex("<Relationship [^>]*Id=\"" + AId + "\"[^>]*>"))) return "";
  std::string target = First(Attributes(m[0].str(), "Relationship", "Target"));
  if (target.rfind("/word/", 0) == 0) target = target.substr(6);
  return target;
}

// Whether the package holds the part the body's relation AId leads to.
bool HasTarget(const TPackage &P, const std::string &AId) {
  const std::string target = RelationTarget(P, AId);
  return !target.empty() && std::find(P.Names.begin(), P.Names.end(), "word/" + target) != P.Names.end();
}

// Whether the body's relation AId leads out of the package (a linked picture).
bool Linked(const TPackage &P, const std::string &AId) {
  std::smatch m;
  return !AId.empty() && std::regex_search(P.Relations, m, std::regex("<Relationship [^>]*Id=\"" + AId + "\"[^>]*>")) &&
         Has(m[0].str(), "TargetMode=\"External\"");
}

// The embedded objects ANames (each in the paragraph of the word NAMEHolder, holding the word
// beside its name) that lack their object (an embedding the body leads to, holding its word) or
// their picture (a part, or a linked file).
std::vector<std::string> ObjectParts(const TPackage &P,
                                     const std::vector<std::pair<std::string, std::string>> &ANames) {
  std::vector<std::string> lost;
  for (const auto &[name, word] : ANames) {
    const std::string para = Enclosing(P.Document, ">" + name + "Holder", "w:p");
    std::string object = First(Attributes(para, "o:OLEObject", "r:id"));
    if (object.empty()) object = First(Attributes(para, "w:objectEmbed", "r:id"));
    const auto embedded = P.Embedded.find(RelationTarget(P, object));
    if (embedded == P.Embedded.end() || !Has(embedded->second, word)) lost.push_back(name + " object");
    std::string picture = First(Attributes(para, "v:imagedata", "r:id"));
    if (picture.empty()) picture = First(Attributes(para, "a:blip", "r:embed"));
    if (picture.empty()) picture = First(Attributes(para, "a:blip", "r:link"));
    if (!HasTarget(P, picture) && !Linked(P, picture)) lost.push_back(name + " picture");
  }
  return lost;
}

// A chart of the fixture: its name (in the paragraph of the word NAMEHolder), its series' name and
// its two values (over the categories CategoryOne and CategoryTwo).
struct TChartOf {
  std::string Name, Series, First, Second;
};

// The charts that lack their chart part, or whose part lacks its series, categories or values (its
// data).
std::vector<std::string> ChartParts(const TPackage &P, const std::vector<TChartOf> &ACharts) {
  std::vector<std::string> lost;
  for (const auto &[name, series, first, second] : ACharts) {
    const std::string para = Enclosing(P.Document, ">" + name + "Holder", "w:p");
    const auto part = P.Charts.find(RelationTarget(P, First(Attributes(para, "c:chart", "r:id"))));
    if (part == P.Charts.end())
      lost.push_back(name);
    else if (!Has(part->second, series) || !Has(part->second, "CategoryOne") || !Has(part->second, "CategoryTwo") ||
             !Has(part->second, "<c:v>" + first + "</c:v>") || !Has(part->second, "<c:v>" + second + "</c:v>"))
      lost.push_back(name + " data");
  }
  return lost;
}

// Every element of kind ATag in AXml (none nested in another of its kind).
std::vector<std::string> Elements(const std::string &AXml, const std::string &ATag) {
  std::vector<std::string> out;
  for (size_t at = AXml.find("<" + ATag); at != std::string::npos; at = AXml.find("<" + ATag, at + 1)) {
    const char next = at + ATag.size() + 1 < AXml.size() ? AXml[at + ATag.size() + 1] : '>';
    if (next != '>' && next != ' ') continue;
    const size_t end = AXml.find("</" + ATag + ">", at);
    if (end == std::string::npos) break;
    out.push_back(AXml.substr(at, end - at));
  }
  return out;
}

// Whether the document is protected, enforced, with the kind AEdit.
bool Protected(const TPackage &P, const std::string &AEdit) {
  const std::string on = First(Attributes(P.Settings, "w:documentProtection", "w:enforcement"));
  return First(Attributes(P.Settings, "w:documentProtection", "w:edit")) == AEdit &&
         (on == "1" || on == "true" || on == "on");
}

std::vector<TItem> Items() {
  auto cell = [](const TPackage &P, const std::string &AText) { return Enclosing(P.Document, AText, "w:tc"); };
  return {
      {"SectionHeaders", "DR",
       [](const TPackage &P) {
         return InAnyPart(P.Headers, "HEADER OF SECTION ONE") && InAnyPart(P.Headers, "HEADER OF SECTION TWO");
       }},
      {"SectionFooters", "DR",
       [](const TPackage &P) {
         return InAnyPart(P.Footers, "FOOTER OF SECTION ONE") && InAnyPart(P.Footers, "FOOTER OF SECTION TWO");
       }},
      {"SectionColumns", "DR",
       [](const TPackage &P) { return First(Attributes(P.Document, "w:cols", "w:num")) == "2"; }},
      {"SectionOrientation", "DR", [](const TPackage &P) { return Has(P.Document, "w:orient=\"landscape\""); }},
      {"LineNumbering", "DR", [](const TPackage &P) { return Has(P.Document, "<w:lnNumType"); }},
      {"PageBorders", "DR", [](const TPackage &P) { return Has(P.Document, "<w:pgBorders"); }},
      {"MergeAcross", "DRH",
       [=](const TPackage &P) { return Has(cell(P, ">MergedAcross<"), "<w:gridSpan w:val=\"2\""); }},
      {"MergeDown", "DRH",
       [=](const TPackage &P) {
         return Has(cell(P, ">MergedDown<"), "<w:vMerge w:val=\"restart\"") &&
                (Has(P.Document, "<w:vMerge/>") || Has(P.Document, "<w:vMerge w:val=\"continue\""));
       }},
      {"CellShading", "DRH",
       [=](const TPackage &P) {
         const std::string c = cell(P, ">ShadedCell<");
         return Has(c, "w:fill=\"FFFF00\"") || Has(c, "w:fill=\"ffff00\"");
       }},
      {"CellVerticalAlign", "DRH",
       [=](const TPackage &P) { return Has(cell(P, ">CentredCell<"), "<w:vAlign w:val=\"center\""); }},
      {"DoubleCellBorder", "DRH",
       [=](const TPackage &P) {
         const std::string c = cell(P, ">DoubleCell<");
         return Has(c.substr(0, c.find("<w:p")), "w:val=\"double\"") ||
                Has(Enclosing(P.Document, ">DoubleCell<", "w:tbl").substr(0, 2000), "w:val=\"double\"");
       }},
      {"TableStyleConditional", "D",
       [](const TPackage &P) {
         const std::string table = Enclosing(P.Document, ">MergedAcross<", "w:tbl");
         const std::string style = StyleChain(P, First(Attributes(table, "w:tblStyle", "w:val")));
         return Has(style, "<w:tblStylePr w:type=\"firstRow\"");
       }},
      {"NumberedList", "DRH", [](const TPackage &P) { return ListOf(P, "NumberedOne").Format == "decimal"; }},
      {"BulletedList", "DRH", [](const TPackage &P) { return ListOf(P, "BulletItem").Format == "bullet"; }},
      {"MultiLevelList", "DRH",
       [](const TPackage &P) {
         const TListOf one = ListOf(P, "NumberedOne"), sub = ListOf(P, "NumberedSub");
         return !sub.Num.empty() && sub.Num == one.Num && sub.Level == "1" && sub.Format == "lowerLetter";
       }},
      {"RestartedList", "DRH",
       [](const TPackage &P) {
         const TListOf one = ListOf(P, "NumberedOne"), again = ListOf(P, "RestartedOne");
         return !again.Num.empty() && again.Num != one.Num && again.Format == "decimal";
       }},
      {"RomanAfterLetter", "DRH",
       [](const TPackage &P) {
         const TListOf letter = ListOf(P, "LetterA"), roman = ListOf(P, "RomanOne");
         return letter.Format == "upperLetter" && roman.Format == "upperRoman" && letter.Num != roman.Num;
       }},
      {"Footnote", "DR",
       [](const TPackage &P) { return Has(P.Footnotes, "FootnoteText") && Has(P.Document, "<w:footnoteReference"); }},
      {"Endnote", "DR",
       [](const TPackage &P) { return Has(P.Endnotes, "EndnoteText") && Has(P.Document, "<w:endnoteReference"); }},
      {"Comment", "DR",
       [](const TPackage &P) { return Has(P.Comments, "CommentText") && Has(P.Document, "<w:commentReference"); }},
      {"TrackedInsertion", "DR",
       [](const TPackage &P) {
         const std::string ins = Enclosing(P.Document, ">InsertedWords<", "w:ins");
         return Has(ins, "w:author=\"Ann\"");
       }},
      {"TrackedDeletion", "DR",
       [](const TPackage &P) {
         const std::string del = Enclosing(P.Document, ">DeletedWords<", "w:del");
         return Has(del, "w:author=\"Bob\"") && Has(del, "<w:delText") && !Has(P.Document, "<w:t>DeletedWords");
       }},
      {"InlinePicture", "DRH", [](const TPackage &P) { return Has(P.Document, "<wp:inline"); }},
      {"AnchoredSquarePicture", "DR",
       [](const TPackage &P) { return AnchoredWith(P.Document, "<wp:wrapSquare", 914400, 457200, "<pic:"); }},
      {"AnchoredTopBottomPicture", "DR",
       [](const TPackage &P) { return AnchoredWith(P.Document, "<wp:wrapTopAndBottom", 1371600, 228600, "<pic:"); }},
      {"TextBoxWithOffsets", "DR",
       [](const TPackage &P) {
         if (AnchoredWith(P.Document, "<wp:wrapSquare", 914400, 457200, "TextBoxWords")) return true;
         const std::string shape = Enclosing(P.Document, "TextBoxWords", "v:shape");
         return VmlAt(shape, 72, 36) && Has(shape, "type=\"square\"");
       }},
      {"ContentControl", "D",
       [](const TPackage &P) {
         const std::string sdt = Enclosing(P.Document, ">ControlText<", "w:sdt");
         return Has(sdt, "<w:alias w:val=\"ControlAlias\"") && Has(sdt, "<w:tag w:val=\"ControlTag\"");
       }},
      {"OutlineLevel0", "DRH",
       [](const TPackage &P) { return Has(ParagraphAndStyle(P, "HeadingZero"), "<w:outlineLvl w:val=\"0\""); }},
      {"OutlineLevel1", "DRH",
       [](const TPackage &P) { return Has(ParagraphAndStyle(P, "HeadingOne"), "<w:outlineLvl w:val=\"1\""); }},
      {"BoxBorder", "DRH",
       [](const TPackage &P) {
         const std::string p = ParagraphAndStyle(P, "BoxBorder");
         return Has(p, "<w:top ") && Has(p, "<w:bottom ") && (Has(p, "<w:left ") || Has(p, "<w:start ")) &&
                (Has(p, "<w:right ") || Has(p, "<w:end "));
       }},
      {"EvenPageHeader", "DR",
       [](const TPackage &P) {
         return Has(P.Settings, "<w:evenAndOddHeaders") && Has(P.Document, "w:type=\"even\"") &&
                InAnyPart(P.Headers, "EVEN PAGE HEADER");
       }},
      {"FieldWithoutResult", "DR", [](const TPackage &P) { return Has(Join(FieldsOf(P)), " NUMPAGES "); }},
      {"GridBeforeAfter", "D",
       [](const TPackage &P) {
         return Has(Enclosing(P.Document, ">GridBeforeCell<", "w:tr"), "<w:gridBefore w:val=\"1\"") &&
                Has(Enclosing(P.Document, ">GridAfterCell<", "w:tr"), "<w:gridAfter w:val=\"1\"");
       }},
      {"Line", "D",
       [](const TPackage &P) {
         const std::string holder = Enclosing(P.Document, ">LineHolder<", "w:p");
         return Has(holder, "<v:line") || Has(holder, "prst=\"line\"") || Has(holder, "prst=\"straightConnector1\"");
       }},
      {"MarginAlignedGroup", "D",
       [](const TPackage &P) {
         // Both boxes, each at its own place in the group (DrawingML or VML).
         const std::string top = Without(P.Document, "mc:Fallback");
         const std::string one = Enclosing(top, ">GroupBoxTop<", "wps:wsp"),
                           two = Enclosing(top, ">GroupBoxLower<", "wps:wsp");
         if (!one.empty() && !two.empty())
           return First(Attributes(one, "a:off", "y")) != First(Attributes(two, "a:off", "y"));
         const std::string vone = Enclosing(P.Document, ">GroupBoxTop<", "v:shape"),
                           vtwo = Enclosing(P.Document, ">GroupBoxLower<", "v:shape");
         return !vone.empty() && !vtwo.empty() &&
                First(Attributes(vone, "v:shape", "style")) != First(Attributes(vtwo, "v:shape", "style"));
       }},
      {"OwnLeftAlignment", "DR",
       [](const TPackage &P) {
         const std::string para = Enclosing(P.Document, ">LeftOverCentred<", "w:p");
         if (para.empty()) return false;
         const std::string own = First(Attributes(para, "w:jc", "w:val"));
         if (!own.empty()) return own == "left" || own == "start";
         const std::string style = StyleChain(P, First(Attributes(para, "w:pStyle", "w:val")));
         const std::string styled = First(Attributes(style, "w:jc", "w:val"));
         return styled.empty() || styled == "left" || styled == "start";
       }},
      {"DoubleParagraphBorder", "DRH",
       [](const TPackage &P) { return Has(ParagraphAndStyle(P, "DoubleBorder"), "w:val=\"double\""); }},
      // In twos.
      {"Footnotes", "DR", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost =
             NoteParts(P, P.Footnotes, "footnote", {"FootnoteText", "FootnoteSecond", "FootnoteInTable"});
         if (!Has(Enclosing(P.Document, ">TableNoteAnchor<", "w:tc"), "<w:footnoteReference"))
           lost.push_back("reference in the table");
         return lost;
       }},
      {"Endnotes", "DR", nullptr,
       [](const TPackage &P) {
         return NoteParts(P, P.Endnotes, "endnote", {"EndnoteText", "EndnoteSecond"});
       }},
      {"FieldInstructions", "DR", nullptr,
       [](const TPackage &P) {
         const std::string instr = Instructions(P);
         return Missing({"MERGEFIELD City", "MERGEFIELD Street", "FORMCHECKBOX", "FORMDROPDOWN", "FORMTEXT", "TOC \\o",
                         "TC \"TcEntry\"", "TA \\l \"TaLong\"", "XE \"XeEntry\"", "REF IdTarget", "PAGEREF NameTarget"},
                        [&](const std::string &AWant) { return Has(instr, AWant); });
       }},
      {"FormCheckBoxes", "DR", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost;
         const std::string on = Enclosing(P.Document, "w:val=\"BoxOn\"", "w:ffData"),
                           off = Enclosing(P.Document, "w:val=\"BoxOff\"", "w:ffData");
         auto checked = [](const std::string &AData) {
           const std::string value = First(Attributes(AData, "w:checked", "w:val"));
           return Has(AData, "<w:checked/>") || Has(AData, "<w:checked />") || value == "1" || value == "true" ||
                  value == "on";
         };
         if (!checked(on)) lost.push_back("BoxOn checked");
         if (!Has(off, "<w:checkBox") || checked(off)) lost.push_back("BoxOff unchecked");
         return lost;
       }},
      {"FormDropDown", "D", nullptr,
       [](const TPackage &P) {
         return Missing({"EntryAlpha", "EntryBeta"}, [&](const std::string &AEntry) {
           return Has(P.Document, "<w:listEntry w:val=\"" + AEntry + "\"");
         });
       }},
      {"FormTextName", "D",
       [](const TPackage &P) { return Has(Enclosing(P.Document, "w:val=\"NamedText\"", "w:ffData"), "<w:textInput"); }},
      {"Bookmarks", "DRH", nullptr,
       [](const TPackage &P) {
         return Missing({"IdTarget", "NameTarget"}, [&](const std::string &AName) {
           return std::regex_search(P.Document, std::regex("<w:bookmarkStart [^>]*w:name=\"" + AName + "\""));
         });
       }},
      {"SamePageLinks", "DRH", nullptr,
       [](const TPackage &P) {
         const std::string instr = Instructions(P);
         return Missing({"IdTarget", "NameTarget"}, [&](const std::string &AName) {
           return std::regex_search(P.Document, std::regex("<w:hyperlink [^>]*w:anchor=\"" + AName + "\"")) ||
                  Has(instr, "\\l \"" + AName + "\"");
         });
       }},
      {"LinkFragment", "DRH",
       [](const TPackage &P) {
         return Has(P.Relations, "x.org/a/i.html#frag2") || Has(Instructions(P), "x.org/a/i.html#frag2") ||
                (Has(P.Relations, "x.org/a/i.html") &&
                 (Has(P.Document, "w:anchor=\"frag2\"") || Has(Instructions(P), "\\l \"frag2\"")));
       }},
      {"ParagraphMarkInserted", "D", [](const TPackage &P) { return Has(OwnPPr(P, "InsertedMarkBefore"), "<w:ins "); }},
      {"ParagraphMarkDeleted", "D", [](const TPackage &P) { return Has(OwnPPr(P, "DeletedMarkBefore"), "<w:del "); }},
      {"RunFormatChange", "D",
       [](const TPackage &P) { return Has(Enclosing(P.Document, ">FormatChangedRun<", "w:r"), "<w:rPrChange"); }},
      {"ParagraphFormatChange", "D",
       [](const TPackage &P) { return Has(OwnPPr(P, "FormatChangedParagraph"), "<w:pPrChange"); }},
      {"RowInserted", "D",
       [](const TPackage &P) {
         const std::string row = Enclosing(P.Document, ">InsertedRowOne<", "w:tr");
         return Has(row.substr(0, row.find("<w:tc")), "<w:ins ");
       }},
      {"RowDeleted", "D",
       [](const TPackage &P) {
         const std::string row = Enclosing(P.Document, ">DeletedRowOne<", "w:tr");
         return Has(row.substr(0, row.find("<w:tc")), "<w:del ");
       }},
      {"Comments", "D", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost = Missing({"CommentText", "SecondComment", "ReplyText"},
                                                 [&](const std::string &AText) { return Has(P.Comments, AText); });
         size_t references = 0;
         for (size_t at = P.Document.find("<w:commentReference"); at != std::string::npos;
              at = P.Document.find("<w:commentReference", at + 1))
           ++references;
         if (references < 3) lost.push_back("references");
         return lost;
       }},
      {"CommentReply", "D",
       [](const TPackage &P) {
         const std::string parent =
             First(Attributes(Enclosing(P.Comments, ">CommentText<", "w:p"), "w:p", "w14:paraId"));
         return !parent.empty() && Has(CommentEx(P, "ReplyText"), "w15:paraIdParent=\"" + parent + "\"");
       }},
      {"DoubleByteText", "R", nullptr,
       [](const TPackage &P) {
         const std::vector<std::string> words = LiveWords(P);
         return Missing(
             {"\xE5\xAE\x9E\xE9\xAA\x8C", "\xE5\xAE\x9F\xE9\xA8\x93", "\xEC\x8B\xA4\xED\x97\x98",
              "\xE5\xAF\xA6\xE9\xA9\x97"},
             [&](const std::string &AWord) { return std::find(words.begin(), words.end(), AWord) != words.end(); });
       }},
      {"CommentResolved", "D", [](const TPackage &P) { return Has(CommentEx(P, "SecondComment"), "w15:done=\"1\""); }},
      // The kinds of content added later, in twos.
      {"Equations", "DR", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost;
         const std::string inLine = Enclosing(P.Document, ">EnergyHolder", "w:p");
         if (!Has(inLine, "<m:oMath") || !Has(inLine, "<m:sSup") || !Has(inLine, ">c</m:t>") ||
             !Has(inLine, ">2</m:t>"))
           lost.push_back("in line");
         const std::vector<std::string> display = Elements(P.Document, "m:oMathPara");
         if (std::none_of(display.begin(), display.end(), [](const std::string &A) {
               return (Has(A, "<m:f>") || Has(A, "<m:f ")) && Has(A, ">a</m:t>") && Has(A, ">b</m:t>");
             }))
           lost.push_back("display");
         return lost;
       }},
      {"WatermarkAndWordArt", "DR", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost;
         const auto mark = std::find_if(P.Headers.begin(), P.Headers.end(),
                                        [](const std::string &A) { return Has(A, "string=\"DRAFTMARK\""); });
         if (mark == P.Headers.end())
           lost.push_back("watermark text");
         else if (!Has(*mark, "WaterMark"))
           lost.push_back("watermark flag");
         if (!Has(P.Document, "string=\"ARTWORDS\"")) lost.push_back("WordArt text");
         return lost;
       }},
      {"NestedFields", "DR", nullptr,
       [](const TPackage &P) {
         const std::string instr = Instructions(P);
         std::vector<std::string> lost;
         if (!std::regex_search(instr, std::regex("IF +MERGEFIELD Gender +=? *\"F\" \"Dear Madam\" \"Dear Sir\"")))
           lost.push_back("IF MERGEFIELD");
         if (!std::regex_search(instr, std::regex("= *PAGE *\\+ *1"))) lost.push_back("= PAGE");
         return lost;
       }},
      {"CheckBoxControls", "D", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost;
         for (const auto &[holder, on] :
              {std::pair<std::string, bool>{"TickOnHolder", true}, {"TickOffHolder", false}}) {
           const std::string para = Enclosing(P.Document, ">" + holder, "w:p");
           const std::string checked = First(Attributes(para, "w14:checked", "w14:val"));
           if (!Has(para, "<w14:checkbox") || (checked == "1" || checked == "true" || checked == "on") != on)
             lost.push_back(holder);
         }
         return lost;
       }},
      {"CustomNoteMarks", "DR", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost;
         for (const auto &[anchor, note, mark] :
              {std::tuple<std::string, std::string, std::string>{"StarAnchor", "StarNote", "*"},
               {"DaggerAnchor", "DaggerNote", "\xE2\x80\xA0"}}) {
           const std::string para = Enclosing(P.Document, ">" + anchor, "w:p");
           const std::string own = First(Attributes(para, "w:footnoteReference", "w:customMarkFollows"));
           if (!Has(P.Footnotes, note) || (own != "1" && own != "true" && own != "on") ||
               !Has(para.substr(para.find("<w:footnoteReference")), ">" + mark + "</w:t>"))
             lost.push_back(note);
         }
         return lost;
       }},
      {"MirrorMargins", "DR",
       [](const TPackage &P) {
         const std::string value = First(Attributes(P.Settings, "w:mirrorMargins", "w:val"));
         return Has(P.Settings, "<w:mirrorMargins") && value != "0" && value != "false" && value != "off";
       }},
      {"VerticalCellText", "DR", nullptr,
       [](const TPackage &P) {
         return Missing({"btLr UpwardCell", "tbRl DownwardCell"}, [&](const std::string &AWant) {
           const std::string direction = AWant.substr(0, 4), text = AWant.substr(5);
           return First(Attributes(Enclosing(P.Document, ">" + text + "<", "w:tc"), "w:textDirection", "w:val")) ==
                  direction;
         });
       }},
      {"TableLayout", "DR", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost;
         const std::string fixed = Enclosing(P.Document, ">FixedCell<", "w:tbl");
         if (First(Attributes(fixed.substr(0, fixed.find("<w:tr")), "w:tblLayout", "w:type")) != "fixed")
           lost.push_back("fixed");
         const std::string floating = Enclosing(P.Document, ">FloatingCell<", "w:tbl");
         const std::string own = floating.substr(0, floating.find("<w:tr"));
         if (std::abs(std::atol(First(Attributes(own, "w:tblpPr", "w:tblpX")).c_str()) - 1440) > 20 ||
             std::abs(std::atol(First(Attributes(own, "w:tblpPr", "w:tblpY")).c_str()) - 720) > 20)
           lost.push_back("floating");
         return lost;
       }},
      {"RowKeptAndAligned", "DR", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost;
         const std::string kept = Enclosing(P.Document, ">KeptRowCell<", "w:tr");
         const std::string keptPr = kept.substr(0, kept.find("<w:tc"));
         const std::string keep = First(Attributes(keptPr, "w:cantSplit", "w:val"));
         if (!Has(keptPr, "<w:cantSplit") || keep == "0" || keep == "false" || keep == "off")
           lost.push_back("kept on one page");
         const std::string centred = Enclosing(P.Document, ">CentredRowCell<", "w:tr");
         if (First(Attributes(centred.substr(0, centred.find("<w:tc")), "w:jc", "w:val")) != "center")
           lost.push_back("centred");
         return lost;
       }},
      {"ProtectionTrackedChanges", "P", [](const TPackage &P) { return Protected(P, "trackedChanges"); }},
      {"ProtectionForms", "Q", [](const TPackage &P) { return Protected(P, "forms"); }},
      {"DocumentProperties", "DR", nullptr,
       [](const TPackage &P) {
         return Missing({"title TitleWords", "subject SubjectWords", "creator FieldAuthor", "keywords KeywordOne"},
                        [&](const std::string &AWant) {
                          const std::string name = AWant.substr(0, AWant.find(' ')),
                                            value = AWant.substr(AWant.find(' ') + 1);
                          return std::regex_search(P.Core, std::regex("<[a-z]+:" + name + "(?: [^>]*)?>[^<]*" + value));
                        });
       }},
      {"PageNumberFormats", "DR", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> numbering;
         const std::regex re("<w:pgNumType\\b[^>]*>");
         for (auto it = std::sregex_iterator(P.Document.begin(), P.Document.end(), re); it != std::sregex_iterator();
              ++it)
           numbering.push_back(First(Attributes((*it)[0].str(), "w:pgNumType", "w:fmt")) + " " +
                               First(Attributes((*it)[0].str(), "w:pgNumType", "w:start")));
         return Missing({"lowerRoman 7", "upperLetter 3"}, [&](const std::string &AWant) {
           return std::find(numbering.begin(), numbering.end(), AWant) != numbering.end();
         });
       }},
      {"ColumnBreaks", "DR", nullptr,
       [](const TPackage &P) {
         return Missing({"BreakFirst", "BreakSecond"}, [&](const std::string &AName) {
           const size_t before = P.Document.find(">" + AName + "Before"),
                        after = P.Document.find(">" + AName + "After");
           return before != std::string::npos && after != std::string::npos && before < after &&
                  Has(P.Document.substr(before, after - before), "w:type=\"column\"");
         });
       }},
      {"TcXeEntries", "DR", nullptr,
       [](const TPackage &P) {
         const std::string instr = Instructions(P);
         return Missing({"TC TcSecond", "XE XeSecond"}, [&](const std::string &AWant) {
           return std::regex_search(instr, std::regex(AWant.substr(0, 2) + " +\"?" + AWant.substr(3)));
         });
       }},
      {"CommentFormatting", "DR", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost;
         const std::string bold = Enclosing(P.Comments, ">BoldInComment<", "w:r");
         if (!Has(bold, "<w:b/>") && !Has(bold, "<w:b w:val=\"1\"") && !Has(bold, "<w:b w:val=\"true\""))
           lost.push_back("bold");
         if (!std::regex_search(P.Comments, std::regex("MERGEFIELD +Salutation"))) lost.push_back("field");
         if (!Has(Enclosing(P.Comments, ">CommentCell<", "w:tbl"), "<w:tc")) lost.push_back("table");
         return lost;
       }},
      {"FirstPageFooter", "DR",
       [](const TPackage &P) {
         return InAnyPart(P.Footers, "FIRST PAGE OF SECTION TWO") && Has(P.Document, "<w:titlePg") &&
                std::regex_search(P.Document, std::regex("<w:footerReference [^>]*w:type=\"first\""));
       }},
      // The text boxes of the group and a text box holding a table, which LibreOffice's ODT holds as
      // custom shapes.
      {"ShapeTextBoxes", "", nullptr,
       [](const TPackage &P) {
         const std::vector<std::string> boxes = Elements(P.Document, "w:txbxContent");
         std::vector<std::string> lost =
             Missing({"GroupBoxTop", "GroupBoxLower", "ShapeBoxWords"}, [&](const std::string &AText) {
               return std::any_of(boxes.begin(), boxes.end(),
                                  [&](const std::string &ABox) { return Has(ABox, ">" + AText + "<"); });
             });
         if (std::none_of(boxes.begin(), boxes.end(), [](const std::string &ABox) {
               return Has(Enclosing(ABox, ">ShapeBoxCell<", "w:tbl"), "<w:tc");
             }))
           lost.push_back("ShapeBoxCell table");
         return lost;
       }},
      // The sections fixture (LibreOffice's Word 97-2003 file of two sections with their own
      // headers and footers).
      {"SectionsOwnStories", "", nullptr,
       [](const TPackage &P) {
         std::vector<std::string> lost = Missing({"HeadOneOwn", "HeadTwoOwn"}, [&](const std::string &AText) {
           return InAnyPart(P.Headers, ">" + AText + "<");
         });
         for (const std::string &text :
              Missing({"FootOneOwn", "FootTwoOwn", "FirstFootTwo"},
                      [&](const std::string &AText) { return InAnyPart(P.Footers, ">" + AText + "<"); }))
           lost.push_back(text);
         if (!Has(P.Document, "<w:titlePg")) lost.push_back("first page");
         return lost;
       }},
      // The objects fixture (LibreOffice's DOCX of two embedded documents and two charts).
      {"EmbeddedObjects", "J", nullptr,
       [](const TPackage &P) {
         return ObjectParts(P, {{"ObjectOne", "EmbeddedOne"}, {"ObjectTwo", "EmbeddedTwo"}});
       }},
      {"Charts", "J", nullptr,
       [](const TPackage &P) {
         return ChartParts(P, {{"ChartOne", "SeriesAlpha", "3", "5"}, {"ChartTwo", "SeriesBeta", "7", "2"}});
       }},
  };
}

// ---- the fixtures

const char *const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string Namespaces() {
  return std::string(" xmlns:w=\"") + kW +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
         " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
         " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
         " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
         " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
         " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
         " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
         " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\""
         " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" mc:Ignorable=\"w14 w15\"";
}

std::string Para(const std::string &APPr, const std::string &AText) {
  return "<w:p><w:pPr>" + APPr + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r></w:p>";
}

std::string Graphic(int AId) {
  return "<wp:docPr id=\"" + std::to_string(AId) + "\" name=\"Picture " + std::to_string(AId) +
         "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:nvPicPr><pic:cNvPr id=\"" +
         std::to_string(AId) +
         "\" name=\"pic.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdP\"/><a:stretch>"
         "<a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" "
         "cy=\"914400\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
         "</a:graphicData></a:graphic>";
}

std::string Anchor(int AId, const std::string &AWrap, long AX, long AY) {
  return "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" "
         "relativeHeight=\"" +
         std::to_string(AId) +
         "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"column\"><wp:posOffset>" +
         std::to_string(AX) + "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>" +
         std::to_string(AY) +
         "</wp:posOffset></wp:positionV><wp:extent cx=\"914400\" cy=\"914400\"/><wp:effectExtent l=\"0\" t=\"0\" "
         "r=\"0\" b=\"0\"/>" +
         AWrap + Graphic(AId) + "</wp:anchor></w:drawing></w:r>";
}

std::string Border(const std::string &ASide, const std::string &AKind) {
  return "<w:" + ASide + " w:val=\"" + AKind + "\" w:sz=\"6\" w:space=\"1\" w:color=\"000000\"/>";
}

// The fixture's later items: fields with and without a result, rows that skip grid columns before
// and after, a line, a group of two text boxes aligned to the margin, and a paragraph's own left
// alignment over a centred style.
std::string ExtraDocxBody() {
  auto tc = [](const std::string &AText) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>" + AText +
           "</w:t></w:r></w:p></w:tc>";
  };
  auto complexField = [](const std::string &AInstr, const std::string &AResult) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " + AInstr +
           " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + AResult +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  };
  auto groupBox = [](int AId, long AY, const std::string &AText) {
    return "<wps:wsp><wps:cNvPr id=\"" + std::to_string(AId) + "\" name=\"Box " + std::to_string(AId) +
           "\"/><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"" + std::to_string(AY) +
           "\"/><a:ext cx=\"1828800\" cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
           "</wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>" +
           AText + "</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>";
  };
  return "<w:p><w:r><w:t xml:space=\"preserve\">PagesOf </w:t></w:r><w:fldSimple w:instr=\" NUMPAGES \"/>"
         "<w:r><w:t xml:space=\"preserve\"> WrittenBy </w:t></w:r>" +
         complexField("AUTHOR", "FieldAuthor") + "<w:r><w:t xml:space=\"preserve\"> City </w:t></w:r>" +
         complexField("MERGEFIELD City",
                      "\xC2\xAB"
                      "City\xC2\xBB") +
         "</w:p>" +
         "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
         "<w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
         "<w:tr>" +
         tc("GridFull1") + tc("GridFull2") + tc("GridFull3") +
         "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:wBefore w:w=\"2000\" w:type=\"dxa\"/></w:trPr>" +
         tc("GridBeforeCell") + tc("GridBeforeLast") +
         "</w:tr><w:tr><w:trPr><w:gridAfter w:val=\"1\"/><w:wAfter w:w=\"2000\" w:type=\"dxa\"/></w:trPr>" +
         tc("GridAfterCell") + tc("GridAfterSecond") + "</w:tr></w:tbl>" +
         "<w:p><w:r><w:pict><v:line id=\"Line1\" from=\"0,0\" to=\"144pt,0\" strokeweight=\"1pt\" "
         "style=\"position:absolute;z-index:5\"/></w:pict></w:r><w:r><w:t>LineHolder</w:t></w:r></w:p>"
         "<w:p><w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" "
         "simplePos=\"0\" relativeHeight=\"6\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" "
         "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"margin\">"
         "<wp:align>right</wp:align></wp:positionH><wp:positionV relativeFrom=\"margin\"><wp:align>top</wp:align>"
         "</wp:positionV><wp:extent cx=\"1828800\" cy=\"1371600\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" "
         "b=\"0\"/><wp:wrapSquare wrapText=\"bothSides\"/><wp:docPr id=\"20\" name=\"Group 20\"/><a:graphic>"
         "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\"><wpg:wgp>"
         "<wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"1371600\"/>"
         "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"1828800\" cy=\"1371600\"/></a:xfrm></wpg:grpSpPr>" +
         groupBox(21, 0, "GroupBoxTop") + groupBox(22, 914400, "GroupBoxLower") +
         "</wpg:wgp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r><w:r><w:t>GroupHolder</w:t></w:r></w:p>"
         "<w:p><w:pPr><w:pStyle w:val=\"Centred\"/><w:jc w:val=\"left\"/></w:pPr><w:r><w:t>LeftOverCentred</w:t>"
         "</w:r></w:p>";
}

// What a document holds, in twos: notes (one in a table), fields of each kind with and without a
// result (form fields with their data, a table of contents over paragraphs, entries, references
// with their bookmark), every kind of revision, comments with a reply and a resolved one,
// bookmarks and links to them and to a fragment of another page.
std::string PairsDocxBody() {
  const std::string by = " w:author=\"Ann\" w:date=\"2026-01-02T03:04:00Z\"";
  auto run = [](const std::string &AText) { return "<w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r>"; };
  auto note = [](const std::string &AKind, int AId) {
    return "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:" + AKind + "Reference w:id=\"" +
           std::to_string(AId) + "\"/></w:r>";
  };
  // A complex field; AData goes in its begin mark (form field data), no result without AResult.
  auto field = [](const std::string &AInstr, const std::string &AResult, const std::string &AData = "") {
    return "<w:r><w:fldChar w:fldCharType=\"begin\">" + AData +
           "</w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> " + AInstr + " </w:instrText></w:r>" +
           (AResult.empty()
                ? std::string()
                : "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + AResult + "</w:t></w:r>") +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  };
  auto box = [](const std::string &AName, bool AChecked) {
    return "<w:ffData><w:name w:val=\"" + AName + "\"/><w:enabled/><w:calcOnExit w:val=\"0\"/><w:checkBox>" +
           "<w:sizeAuto/><w:default w:val=\"0\"/>" + (AChecked ? "<w:checked/>" : "<w:checked w:val=\"0\"/>") +
           "</w:checkBox></w:ffData>";
  };
  const std::string dropDown =
      "<w:ffData><w:name w:val=\"Choice\"/><w:enabled/><w:calcOnExit w:val=\"0\"/><w:ddList><w:result "
      "w:val=\"1\"/><w:listEntry w:val=\"EntryAlpha\"/><w:listEntry w:val=\"EntryBeta\"/></w:ddList></w:ffData>";
  const std::string textInput =
      "<w:ffData><w:name w:val=\"NamedText\"/><w:enabled/><w:calcOnExit w:val=\"0\"/><w:textInput/></w:ffData>";
  auto tc = [](const std::string &AContent) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p>" + AContent + "</w:p></w:tc>";
  };
  auto link = [&](const std::string &AAnchor, const std::string &AText) {
    return "<w:hyperlink w:anchor=\"" + AAnchor + "\">" + run(AText) + "</w:hyperlink>";
  };
  return "<w:p>" + run("FootnoteSecondAnchor") + note("footnote", 2) + run(" EndnoteSecondAnchor") +
         note("endnote", 2) + "</w:p>" + "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>" +
         "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
         tc(run("TableNoteAnchor") + note("footnote", 3)) + tc(run("BesideNote")) + "</w:tr>" +
         "<w:tr><w:trPr><w:ins w:id=\"40\"" + by + "/></w:trPr>" + tc(run("InsertedRowOne")) +
         tc(run("InsertedRowTwo")) + "</w:tr><w:tr><w:trPr><w:del w:id=\"41\"" + by + "/></w:trPr>" +
         tc("<w:del w:id=\"42\"" + by + "><w:r><w:delText>DeletedRowOne</w:delText></w:r></w:del>") +
         tc("<w:del w:id=\"43\"" + by + "><w:r><w:delText>DeletedRowTwo</w:delText></w:r></w:del>") +
         "</w:tr></w:tbl>"
         // Fields.
         "<w:p>" +
         run("Merge ") + field("MERGEFIELD Street", "") + run(" Boxes ") +
         field("FORMCHECKBOX", "", box("BoxOn", true)) + field("FORMCHECKBOX", "", box("BoxOff", false)) +
         run(" Choose ") + field("FORMDROPDOWN", "EntryBeta", dropDown) + run(" Type ") +
         field("FORMTEXT", "TypedWords", textInput) + run(" Entries ") + field("TC \"TcEntry\" \\l 1", "") +
         field("TA \\l \"TaLong\" \\s \"TaShort\" \\c 1", "") + field("XE \"XeEntry\"", "") + "</w:p>" +
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC \\o "
         "\"1-3\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
         run("ChapterOne") + "<w:r><w:tab/></w:r>" + run("1") + "</w:p><w:p>" + run("ChapterTwo") +
         "<w:r><w:tab/></w:r>" + run("2") +
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
         // Bookmarks, references to them and links.
         "<w:p><w:bookmarkStart w:id=\"50\" w:name=\"IdTarget\"/>" +
         run("MarkedOne") + "<w:bookmarkEnd w:id=\"50\"/>" + run(" and ") +
         "<w:bookmarkStart w:id=\"51\" w:name=\"NameTarget\"/>" + run("MarkedTwo") +
         "<w:bookmarkEnd w:id=\"51\"/></w:p><w:p>" + run("See ") + field("REF IdTarget \\h", "MarkedOne") +
         run(" on ") + field("PAGEREF NameTarget \\h", "1") + run(" ") + link("IdTarget", "LinkToId") + run(" ") +
         link("NameTarget", "LinkToName") + run(" ") + "<w:hyperlink r:id=\"rIdX\">" + run("FragmentLink") +
         "</w:hyperlink></w:p>"
         // Revisions of paragraph marks and of formatting.
         "<w:p><w:pPr><w:rPr><w:ins w:id=\"44\"" +
         by + "/></w:rPr></w:pPr>" + run("InsertedMarkBefore") + "</w:p><w:p>" + run("InsertedMarkAfter") +
         "</w:p><w:p><w:pPr><w:rPr><w:del w:id=\"45\"" + by + "/></w:rPr></w:pPr>" + run("DeletedMarkBefore") +
         "</w:p><w:p>" + run("DeletedMarkAfter") + "</w:p><w:p>" + "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"46\"" + by +
         "><w:rPr/></w:rPrChange></w:rPr><w:t>FormatChangedRun</w:t></w:r></w:p><w:p><w:pPr><w:jc w:val=\"center\"/>"
         "<w:pPrChange w:id=\"47\"" +
         by + "><w:pPr/></w:pPrChange></w:pPr>" + run("FormatChangedParagraph") + "</w:p>" +
         // Comments: a second, a reply to the first, and a resolved one.
         "<w:p><w:commentRangeStart w:id=\"1\"/>" + run("SecondCommented") + "<w:commentRangeEnd w:id=\"1\"/>" +
         "<w:r><w:commentReference w:id=\"1\"/></w:r><w:commentRangeStart w:id=\"2\"/>" + run(" ReplyCommented") +
         "<w:commentRangeEnd w:id=\"2\"/><w:r><w:commentReference w:id=\"2\"/></w:r></w:p>";
}

// The kinds of content added later, in twos: equations in line and on their own line, a WordArt
// text path (the watermark's is in the first header), nested fields, check-box content controls,
// notes with their own marks, cells whose text runs up and down, a fixed-layout table with a row
// kept on one page and a centred row, a floating table, column breaks, more TC and XE entries, and
// comments holding bold words, a field and a table.
std::string LaterDocxBody() {
  auto run = [](const std::string &AText) { return "<w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r>"; };
  auto mr = [](const std::string &AText) { return "<m:r><m:t>" + AText + "</m:t></m:r>"; };
  auto field = [](const std::string &AInstr) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " + AInstr +
           " </w:instrText></w:r>";
  };
  auto result = [](const std::string &AResult) {
    return "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t xml:space=\"preserve\">" + AResult +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  };
  auto instr = [](const std::string &AInstr) {
    return "<w:r><w:instrText xml:space=\"preserve\"> " + AInstr + " </w:instrText></w:r>";
  };
  auto tick = [](const std::string &AHolder, bool AChecked) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + AHolder + " </w:t></w:r><w:sdt><w:sdtPr><w:alias w:val=\"" +
           AHolder + "Box\"/><w14:checkbox><w14:checked w14:val=\"" + (AChecked ? "1" : "0") +
           "\"/><w14:checkedState w14:val=\"2612\" w14:font=\"MS Gothic\"/><w14:uncheckedState w14:val=\"2610\" "
           "w14:font=\"MS Gothic\"/></w14:checkbox></w:sdtPr><w:sdtContent><w:r><w:t>" +
           (AChecked ? "\xE2\x98\x92" : "\xE2\x98\x90") + "</w:t></w:r></w:sdtContent></w:sdt></w:p>";
  };
  auto ownMark = [](const std::string &AAnchor, int AId, const std::string &AMark) {
    return "<w:p><w:r><w:t>" + AAnchor + "</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>" +
           "<w:footnoteReference w:customMarkFollows=\"1\" w:id=\"" + std::to_string(AId) + "\"/><w:t>" + AMark +
           "</w:t></w:r></w:p>";
  };
  auto tc = [](const std::string &ATcPr, const std::string &AText) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>" + ATcPr + "</w:tcPr><w:p><w:r><w:t>" + AText +
           "</w:t></w:r></w:p></w:tc>";
  };
  const std::string grid = "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>";
  auto comment = [&](int AId, const std::string &AText) {
    return "<w:commentRangeStart w:id=\"" + std::to_string(AId) + "\"/>" + run(AText) + "<w:commentRangeEnd w:id=\"" +
           std::to_string(AId) + "\"/><w:r><w:commentReference w:id=\"" + std::to_string(AId) + "\"/></w:r>";
  };
  return
      // Equations.
      "<w:p>" + run("EnergyHolder ") + "<m:oMath>" + mr("E=m") + "<m:sSup><m:e>" + mr("c") + "</m:e><m:sup>" + mr("2") +
      "</m:sup></m:sSup></m:oMath></w:p><w:p><m:oMathPara><m:oMath><m:f><m:num>" + mr("a") + "</m:num><m:den>" +
      mr("b") +
      "</m:den></m:f></m:oMath></m:oMathPara></w:p>"
      // WordArt.
      "<w:p><w:r><w:pict><v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
      "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:path textpathok=\"t\" o:connecttype=\"custom\"/><v:textpath on=\"t\" "
      "fitshape=\"t\"/><o:lock v:ext=\"edit\" text=\"t\" shapetype=\"t\"/></v:shapetype><v:shape id=\"WordArt1\" "
      "o:spid=\"_x0000_s1030\" type=\"#_x0000_t136\" style=\"position:absolute;margin-left:36pt;margin-top:0;"
      "width:180pt;height:36pt;z-index:7\" fillcolor=\"black\" stroked=\"f\"><v:textpath "
      "style=\"font-family:&quot;Arial&quot;;font-size:24pt\" string=\"ARTWORDS\"/><w10:wrap type=\"topAndBottom\"/>"
      "</v:shape></w:pict></w:r><w:r><w:t>WordArtHolder</w:t></w:r></w:p>"
      // Nested fields.
      "<w:p>" +
      run("Salutation ") + field("IF") + field("MERGEFIELD Gender") +
      result(
          "\xC2\xAB"
          "Gender\xC2\xBB") +
      instr("= \"F\" \"Dear Madam\" \"Dear Sir\"") + result("Dear Sir") + run(" NextPage ") + field("=") +
      field("PAGE") + result("1") + instr("+ 1") + result("2") + "</w:p>" +
      // Check-box content controls.
      tick("TickOnHolder", true) + tick("TickOffHolder", false) +
      // Notes with their own marks.
      ownMark("StarAnchor", 4, "*") + ownMark("DaggerAnchor", 5, "\xE2\x80\xA0") +
      // Cells whose text runs up and down; a fixed-layout table with a row kept on one page and a
      // centred row; a floating table.
      "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>" + grid + "<w:tr>" +
      tc("<w:textDirection w:val=\"btLr\"/>", "UpwardCell") + tc("<w:textDirection w:val=\"tbRl\"/>", "DownwardCell") +
      "</w:tr></w:tbl>" + "<w:p>" + run("BetweenTables") +
      "</w:p><w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/></w:tblPr>" + grid +
      "<w:tr><w:trPr><w:cantSplit/></w:trPr>" + tc("", "FixedCell") + tc("", "KeptRowCell") +
      "</w:tr><w:tr><w:trPr><w:jc w:val=\"center\"/></w:trPr>" + tc("", "CentredRowCell") + tc("", "CentredRowNext") +
      "</w:tr></w:tbl><w:p>" + run("BeforeFloating") +
      "</w:p><w:tbl><w:tblPr><w:tblpPr w:leftFromText=\"180\" w:rightFromText=\"180\" w:vertAnchor=\"text\" "
      "w:horzAnchor=\"margin\" w:tblpX=\"1440\" w:tblpY=\"720\"/><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr>" +
      grid + "<w:tr>" + tc("", "FloatingCell") + tc("", "FloatingNext") + "</w:tr></w:tbl><w:p>" +
      run("AfterFloating") +
      "</w:p>"
      // Column breaks.
      "<w:p>" +
      run("BreakFirstBefore") + "</w:p><w:p><w:r><w:br w:type=\"column\"/></w:r>" + run("BreakFirstAfter") +
      "</w:p><w:p>" + run("BreakSecondBefore") + "</w:p><w:p><w:r><w:br w:type=\"column\"/></w:r>" +
      run("BreakSecondAfter") +
      "</w:p>"
      // More entries.
      "<w:p>" +
      run("MoreEntries ") + field("TC \"TcSecond\" \\l 2") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
      field("XE \"XeSecond\"") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" +
      // Comments holding formatting, a field and a table.
      "<w:p>" + comment(3, "FormattedCommented") + run(" ") + comment(4, "TableCommented") +
      "</w:p>"
      // A text box holding a table.
      "<w:p><w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" "
      "simplePos=\"0\" relativeHeight=\"8\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
      "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\"><wp:posOffset>457200</wp:posOffset>"
      "</wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
      "<wp:extent cx=\"2286000\" cy=\"914400\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
      "<wp:wrapSquare wrapText=\"bothSides\"/><wp:docPr id=\"30\" name=\"Text Box 30\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
      "<wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2286000\" "
      "cy=\"914400\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx>"
      "<w:txbxContent><w:p><w:r><w:t>ShapeBoxWords</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblW w:w=\"0\" "
      "w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" +
      tc("", "ShapeBoxCell") +
      "</w:tr></w:tbl><w:p/></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic>"
      "</wp:anchor></w:drawing></w:r><w:r><w:t>ShapeBoxHolder</w:t></w:r></w:p>";
}

std::string DocxFixture() {
  const std::string box =
      Border("top", "single") + Border("left", "single") + Border("bottom", "single") + Border("right", "single");
  std::string dbl;
  for (const char *side : {"top", "left", "bottom", "right"}) dbl += Border(side, "double");
  auto numbered = [](int ANum, int ALevel, const std::string &AText) {
    return Para("<w:numPr><w:ilvl w:val=\"" + std::to_string(ALevel) + "\"/><w:numId w:val=\"" + std::to_string(ANum) +
                    "\"/></w:numPr>",
                AText);
  };
  auto tc = [](const std::string &ATcPr, const std::string &AText) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>" + ATcPr + "</w:tcPr><w:p><w:r><w:t>" + AText +
           "</w:t></w:r></w:p></w:tc>";
  };
  const std::string sectionOne =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/><w:footerReference w:type=\"default\" "
      "r:id=\"rIdF1\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
      "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:pgBorders "
      "w:offsetFrom=\"page\">" +
      Border("top", "single") + Border("left", "single") + Border("bottom", "single") + Border("right", "single") +
      "</w:pgBorders><w:lnNumType w:countBy=\"1\"/><w:pgNumType w:fmt=\"lowerRoman\" w:start=\"7\"/><w:cols "
      "w:num=\"2\" w:space=\"720\"/></w:sectPr>";
  const std::string body =
      Para("<w:outlineLvl w:val=\"0\"/>", "HeadingZero") + Para("<w:outlineLvl w:val=\"1\"/>", "HeadingOne") +
      Para("<w:pBdr>" + box + "</w:pBdr>", "BoxBorder") + Para("<w:pBdr>" + dbl + "</w:pBdr>", "DoubleBorder") +
      numbered(1, 0, "NumberedOne") + numbered(1, 1, "NumberedSub") + numbered(1, 0, "NumberedTwo") +
      numbered(2, 0, "BulletItem") + numbered(3, 0, "RestartedOne") + numbered(4, 0, "LetterA") +
      numbered(4, 0, "LetterB") + numbered(5, 0, "RomanOne") + numbered(5, 0, "RomanTwo") +
      "<w:p><w:r><w:t>FootnoteAnchor</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
      "<w:footnoteReference w:id=\"1\"/></w:r></w:p>"
      "<w:p><w:r><w:t>EndnoteAnchor</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
      "<w:endnoteReference w:id=\"1\"/></w:r></w:p>"
      "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>Commented</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>"
      "<w:r><w:commentReference w:id=\"0\"/></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:ins w:id=\"10\" w:author=\"Ann\" "
      "w:date=\"2026-01-02T03:04:00Z\"><w:r><w:t>InsertedWords</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> "
      "</w:t></w:r><w:del w:id=\"11\" w:author=\"Bob\" w:date=\"2026-01-02T03:05:00Z\"><w:r><w:delText>DeletedWords"
      "</w:delText></w:r></w:del><w:r><w:t xml:space=\"preserve\"> After</w:t></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">Control: </w:t></w:r><w:sdt><w:sdtPr><w:alias w:val=\"ControlAlias\"/>"
      "<w:tag w:val=\"ControlTag\"/></w:sdtPr><w:sdtContent><w:r><w:t>ControlText</w:t></w:r></w:sdtContent></w:sdt>"
      "</w:p>"
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"StyledTable\"/><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblLook "
      "w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\" w:lastColumn=\"0\" w:noHBand=\"0\" "
      "w:noVBand=\"1\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol "
      "w:w=\"2000\"/></w:tblGrid>"
      "<w:tr>" +
      tc("<w:gridSpan w:val=\"2\"/>", "MergedAcross") +
      tc("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/>", "ShadedCell") + "</w:tr><w:tr>" +
      tc("<w:vMerge w:val=\"restart\"/>", "MergedDown") + tc("<w:vAlign w:val=\"center\"/>", "CentredCell") +
      tc("<w:tcBorders>" + dbl + "</w:tcBorders>", "DoubleCell") + "</w:tr><w:tr>" +
      "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:vMerge/></w:tcPr><w:p/></w:tc>" + tc("", "Plain1") +
      tc("", "Plain2") +
      "</w:tr></w:tbl>"
      "<w:p><w:r><w:t xml:space=\"preserve\">Inline </w:t></w:r><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" "
      "distL=\"0\" distR=\"0\"><wp:extent cx=\"914400\" cy=\"914400\"/>" +
      Graphic(1) + "</wp:inline></w:drawing></w:r></w:p>" + "<w:p>" +
      Anchor(2, "<wp:wrapSquare wrapText=\"bothSides\"/>", 914400, 457200) +
      "<w:r><w:t>SquareAnchor</w:t></w:r></w:p><w:p>" + Anchor(3, "<wp:wrapTopAndBottom/>", 1371600, 228600) +
      "<w:r><w:t>TopBottomAnchor</w:t></w:r></w:p>"
      "<w:p><w:r><w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
      "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
      "o:connecttype=\"rect\"/></v:shapetype><v:shape id=\"TextBox1\" type=\"#_x0000_t202\" "
      "style=\"position:absolute;margin-left:72pt;margin-top:36pt;width:144pt;height:36pt;z-index:4;"
      "mso-position-horizontal-relative:text;mso-position-vertical-relative:text\" filled=\"f\" stroked=\"f\">"
      "<v:textbox><w:txbxContent><w:p><w:r><w:t>TextBoxWords</w:t></w:r></w:p></w:txbxContent></v:textbox>"
      "<w10:wrap type=\"square\"/></v:shape></w:pict></w:r><w:r><w:t>TextBoxHolder</w:t></w:r></w:p>" +
      ExtraDocxBody() + PairsDocxBody() + LaterDocxBody() + "<w:p><w:pPr>" + sectionOne +
      "</w:pPr><w:r><w:t>EndOfSectionOne</w:t></w:r></w:p>" + Para("", "SectionTwoText") +
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH2\"/><w:headerReference w:type=\"even\" "
      "r:id=\"rIdH3\"/><w:footerReference w:type=\"default\" r:id=\"rIdF2\"/><w:footerReference w:type=\"first\" "
      "r:id=\"rIdF3\"/><w:pgSz w:w=\"15840\" w:h=\"12240\" "
      "w:orient=\"landscape\"/><w:pgMar w:top=\"1440\" "
      "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
      "<w:pgNumType w:fmt=\"upperLetter\" w:start=\"3\"/><w:titlePg/></w:sectPr>";
  auto level = [](int ALevel, const std::string &AFormat, const std::string &AText) {
    return "<w:lvl w:ilvl=\"" + std::to_string(ALevel) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" + AFormat +
           "\"/><w:lvlText w:val=\"" + AText + "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" +
           std::to_string(720 * (ALevel + 1)) + "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
  };
  const std::string numbering =
      "<w:numbering" + Namespaces() + "><w:abstractNum w:abstractNumId=\"0\">" + level(0, "decimal", "%1.") +
      level(1, "lowerLetter", "%2.") + "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\">" +
      level(0, "bullet", "\xE2\x80\xA2") + "</w:abstractNum><w:abstractNum w:abstractNumId=\"2\">" +
      level(0, "upperLetter", "%1.") + "</w:abstractNum><w:abstractNum w:abstractNumId=\"3\">" +
      level(0, "upperRoman", "%1.") +
      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\">"
      "<w:abstractNumId w:val=\"1\"/></w:num><w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride "
      "w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num><w:num w:numId=\"4\"><w:abstractNumId "
      "w:val=\"2\"/></w:num><w:num w:numId=\"5\"><w:abstractNumId w:val=\"3\"/></w:num></w:numbering>";
  const std::string styles =
      "<w:styles" + Namespaces() +
      "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Centred\"><w:name w:val=\"Centred\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"StyledTable\"><w:name w:val=\"Styled Table\"/><w:tblPr><w:tblBorders>" +
      Border("top", "single") + Border("bottom", "single") +
      "</w:tblBorders></w:tblPr><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:shd "
      "w:val=\"clear\" w:color=\"auto\" w:fill=\"4472C4\"/></w:tcPr></w:tblStylePr><w:tblStylePr "
      "w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9E2F3\"/></w:tcPr>"
      "</w:tblStylePr></w:style></w:styles>";
  auto story = [](const std::string &ARoot, const std::string &AText) {
    return "<w:" + ARoot + Namespaces() + ">" + Para("", AText) + "</w:" + ARoot + ">";
  };
  auto notes = [](const std::string &AKind, const std::vector<std::string> &ATexts) {
    std::string out = "<w:" + AKind + "s" + Namespaces() + "><w:" + AKind +
                      " w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:" + AKind +
                      "><w:" + AKind +
                      " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r>" +
                      "</w:p></w:" + AKind + ">";
    for (size_t i = 0; i < ATexts.size(); ++i)
      out += "<w:" + AKind + " w:id=\"" + std::to_string(i + 1) + "\"><w:p><w:r><w:t>" + ATexts[i] +
             "</w:t></w:r></w:p></w:" + AKind + ">";
    return out + "</w:" + AKind + "s>";
  };
  // A comment whose paragraph has the id its extension names.
  auto comment = [](int AId, const std::string &AParaId, const std::string &AText) {
    return "<w:comment w:id=\"" + std::to_string(AId) +
           "\" w:author=\"Ann\" w:date=\"2026-01-02T03:04:00Z\" w:initials=\"A\"><w:p w14:paraId=\"" + AParaId +
           "\"><w:r><w:t>" + AText + "</w:t></w:r></w:p></w:comment>";
  };
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  auto relation = [&](const std::string &AId, const std::string &AType, const std::string &ATarget) {
    return "<Relationship Id=\"" + AId + "\" Type=\"" + rel + AType + "\" Target=\"" + ATarget + "\"/>";
  };
  const std::string ct = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  auto override_ = [&](const std::string &APart, const std::string &AType) {
    return "<Override PartName=\"/word/" + APart + "\" ContentType=\"" + ct + AType + "+xml\"/>";
  };
  return test::ZipPackage({
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>" +
           override_("document.xml", "document.main") + override_("styles.xml", "styles") +
           override_("numbering.xml", "numbering") + override_("header1.xml", "header") +
           override_("header2.xml", "header") + override_("footer1.xml", "footer") +
           override_("footer2.xml", "footer") + override_("header3.xml", "header") +
           override_("settings.xml", "settings") + override_("footnotes.xml", "footnotes") +
           override_("endnotes.xml", "endnotes") + override_("comments.xml", "comments") +
           override_("commentsExtended.xml", "commentsExtended") + override_("footer3.xml", "footer") +
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>"},
      {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                          relation("rId1", "officeDocument", "word/document.xml") +
                          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                          "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/></Relationships>"},
      {"word/_rels/document.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           relation("rIdS", "styles", "styles.xml") + relation("rIdN", "numbering", "numbering.xml") +
           relation("rIdH1", "header", "header1.xml") + relation("rIdH2", "header", "header2.xml") +
           relation("rIdH3", "header", "header3.xml") + relation("rIdSet", "settings", "settings.xml") +
           relation("rIdF1", "footer", "footer1.xml") + relation("rIdF2", "footer", "footer2.xml") +
           relation("rIdF3", "footer", "footer3.xml") + relation("rIdFn", "footnotes", "footnotes.xml") +
           relation("rIdEn", "endnotes", "endnotes.xml") + relation("rIdC", "comments", "comments.xml") +
           relation("rIdP", "image", "media/pic.png") +
           "<Relationship Id=\"rIdCx\" Type=\"http://schemas.microsoft.com/office/2011/relationships/"
           "commentsExtended\" Target=\"commentsExtended.xml\"/><Relationship Id=\"rIdX\" Type=\"" +
           rel + "hyperlink\" Target=\"http://x.org/a/i.html#frag2\" TargetMode=\"External\"/>" + "</Relationships>"},
      {"word/document.xml", "<w:document" + Namespaces() + "><w:body>" + body + "</w:body></w:document>"},
      {"word/styles.xml", styles},
      {"word/numbering.xml", numbering},
      // The first header holds a watermark.
      {"word/header1.xml",
       "<w:hdr" + Namespaces() + ">" + Para("", "HEADER OF SECTION ONE") +
           "<w:p><w:r><w:pict><v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" "
           "adj=\"10800\" path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:path textpathok=\"t\" o:connecttype=\"custom\"/>"
           "<v:textpath on=\"t\" fitshape=\"t\"/><o:lock v:ext=\"edit\" text=\"t\" shapetype=\"t\"/></v:shapetype>"
           "<v:shape id=\"PowerPlusWaterMarkObject1\" o:spid=\"_x0000_s2049\" type=\"#_x0000_t136\" "
           "style=\"position:absolute;margin-left:0;margin-top:0;width:412pt;height:137pt;rotation:315;"
           "z-index:-251657216;mso-position-horizontal:center;mso-position-horizontal-relative:margin;"
           "mso-position-vertical:center;mso-position-vertical-relative:margin\" o:allowincell=\"f\" "
           "fillcolor=\"silver\" stroked=\"f\"><v:fill opacity=\".5\"/><v:textpath "
           "style=\"font-family:&quot;Arial&quot;;font-size:1pt\" string=\"DRAFTMARK\"/><w10:wrap "
           "anchorx=\"margin\" anchory=\"margin\"/></v:shape></w:pict></w:r></w:p></w:hdr>"},
      {"word/header2.xml", story("hdr", "HEADER OF SECTION TWO")},
      {"word/header3.xml", story("hdr", "EVEN PAGE HEADER")},
      {"word/settings.xml", "<w:settings" + Namespaces() + "><w:mirrorMargins/><w:evenAndOddHeaders/></w:settings>"},
      {"word/footer1.xml", story("ftr", "FOOTER OF SECTION ONE")},
      {"word/footer2.xml", story("ftr", "FOOTER OF SECTION TWO")},
      {"word/footer3.xml", story("ftr", "FIRST PAGE OF SECTION TWO")},
      {"word/footnotes.xml",
       notes("footnote", {"FootnoteText", "FootnoteSecond", "FootnoteInTable", "StarNote", "DaggerNote"})},
      {"word/endnotes.xml", notes("endnote", {"EndnoteText", "EndnoteSecond"})},
      {"word/comments.xml",
       "<w:comments" + Namespaces() + ">" + comment(0, "10000001", "CommentText") +
           comment(1, "10000002", "SecondComment") + comment(2, "10000003", "ReplyText") +
           // Bold words and a field; a table.
           "<w:comment w:id=\"3\" w:author=\"Ann\" w:date=\"2026-01-02T03:04:00Z\" "
           "w:initials=\"A\"><w:p><w:r><w:t xml:space=\"preserve\">CommentLead </w:t></w:r>"
           "<w:r><w:rPr><w:b/></w:rPr><w:t>BoldInComment</w:t></w:r><w:r><w:t xml:space=\"preserve\">"
           " </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
           "xml:space=\"preserve\"> MERGEFIELD Salutation </w:instrText></w:r><w:r><w:fldChar "
           "w:fldCharType=\"separate\"/></w:r><w:r><w:t>\xC2\xAB"
           "Salutation\xC2\xBB</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
           "</w:comment><w:comment w:id=\"4\" w:author=\"Bob\" "
           "w:date=\"2026-01-02T03:05:00Z\" w:initials=\"B\"><w:p><w:r><w:t>TableComment</w:t>"
           "</w:r></w:p><w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>"
           "<w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" "
           "w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>CommentCell</w:t></w:r></w:p></w:tc></w:tr>"
           "</w:tbl><w:p/></w:comment></w:comments>"},
      {"word/commentsExtended.xml",
       "<w15:commentsEx" + Namespaces() +
           "><w15:commentEx w15:paraId=\"10000001\" w15:done=\"0\"/><w15:commentEx w15:paraId=\"10000002\" "
           "w15:done=\"1\"/><w15:commentEx w15:paraId=\"10000003\" w15:paraIdParent=\"10000001\" "
           "w15:done=\"0\"/></w15:commentsEx>"},
      {"word/media/pic.png", test::OneColourPng(8, 200)},
      {"docProps/core.xml",
       "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>TitleWords</dc:title><dc:subject>SubjectWords"
       "</dc:subject><dc:creator>FieldAuthor</dc:creator><cp:keywords>KeywordOne KeywordTwo</cp:keywords>"
       "</cp:coreProperties>"},
  });
}

std::string Hex(const std::string &ABytes) {
  static const char *const digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : ABytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The RTF fixture's items in twos: notes (one in a table), fields with and without a result (form
// fields with their data, a table of contents over paragraphs, entries, references with their
// bookmarks), links, and double-byte text of each code page after an old-style list label.
std::string PairsRtfBody() {
  return "\\pard\\plain FootnoteSecondAnchor{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} FootnoteSecond"
         "\\par} EndnoteSecondAnchor{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} EndnoteSecond"
         "\\par}\\par\n"
         "\\trowd\\trgaph108\\cellx3000\\cellx6000\n\\pard\\plain\\intbl TableNoteAnchor{\\super\\chftn}{\\footnote"
         "\\pard\\plain{\\super\\chftn} FootnoteInTable\\par}\\cell\\pard\\plain\\intbl BesideNote\\cell\\row\n"
         "\\pard\\plain Merge {\\field{\\*\\fldinst MERGEFIELD Street}} Boxes {\\field{\\*\\fldinst FORMCHECKBOX "
         "{\\*\\formfield{\\fftype1\\ffres1\\fftypetxt0\\ffhps20\\ffdefres0{\\*\\ffname BoxOn}}}}{\\fldrslt }}"
         "{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres0\\fftypetxt0\\ffhps20\\ffdefres0"
         "{\\*\\ffname BoxOff}}}}{\\fldrslt }} Choose {\\field{\\*\\fldinst FORMDROPDOWN {\\*\\formfield{\\fftype2"
         "\\ffres1\\fftypetxt0\\ffdefres0{\\*\\ffname Choice}{\\*\\ffl EntryAlpha}{\\*\\ffl EntryBeta}}}}"
         "{\\fldrslt EntryBeta}} Type {\\field{\\*\\fldinst FORMTEXT {\\*\\formfield{\\fftype0\\fftypetxt0"
         "{\\*\\ffname NamedText}}}}{\\fldrslt TypedWords}} Entries {\\field{\\*\\fldinst TC \"TcEntry\" \\\\l 1}}"
         "{\\field{\\*\\fldinst TA \\\\l \"TaLong\" \\\\s \"TaShort\" \\\\c 1}}{\\field{\\*\\fldinst XE \"XeEntry\"}}"
         "\\par\n"
         "\\pard\\plain {\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt ChapterOne\\tab 1\\par ChapterTwo\\tab 2}}"
         "\\par\n"
         "\\pard\\plain {\\*\\bkmkstart IdTarget}MarkedOne{\\*\\bkmkend IdTarget} and {\\*\\bkmkstart NameTarget}"
         "MarkedTwo{\\*\\bkmkend NameTarget}\\par\n"
         "\\pard\\plain See {\\field{\\*\\fldinst REF IdTarget \\\\h}{\\fldrslt MarkedOne}} on {\\field{\\*\\fldinst "
         "PAGEREF NameTarget \\\\h}{\\fldrslt 1}} {\\field{\\*\\fldinst HYPERLINK \\\\l \"IdTarget\"}{\\fldrslt "
         "LinkToId}} {\\field{\\*\\fldinst HYPERLINK \\\\l \"NameTarget\"}{\\fldrslt LinkToName}} {\\field"
         "{\\*\\fldinst HYPERLINK \"http://x.org/a/i.html#frag2\"}{\\fldrslt FragmentLink}}\\par\n"
         // The same two ideographs in code pages 936, 932, 949 and 950.
         "\\pard\\plain\\f2 {\\*\\pn{\\pntxtb\\'b7}}\\'ca\\'b5\\'d1\\'e9\\par\n"
         "\\pard\\plain\\f3 {\\*\\pn{\\pntxtb\\'81\\'45}}\\'8e\\'c0\\'8c\\'b1\\par\n"
         "\\pard\\plain\\f4 {\\*\\pn{\\pntxtb\\'b7}}\\'bd\\'c7\\'c7\\'e8\\par\n"
         "\\pard\\plain\\f5 {\\*\\pn{\\pntxtb\\'b7}}\\'b9\\'ea\\'c5\\'e7\\par\n";
}

// The RTF fixture's kinds of content added later, as the DOCX fixture's (RTF has no content
// controls): equations, a WordArt text path, nested fields, notes with their own marks, cells whose
// text runs up and down, a fixed-layout table with a row kept on one page and a centred row, a
// floating table, column breaks, TC and XE entries as RTF gives them, and comments holding bold
// words, a field and a table.
std::string LaterRtfBody() {
  return "\\pard\\plain EnergyHolder {\\mmath{\\*\\moMath{\\mr E=m}{\\*\\msSup{\\*\\me{\\mr c}}{\\*\\msup{\\mr 2}}}}}"
         "\\par\n"
         "\\pard\\plain {\\mmath{\\*\\moMathPara{\\*\\moMath{\\*\\mf{\\*\\mnum{\\mr a}}{\\*\\mden{\\mr b}}}}}}\\par\n"
         "\\pard\\plain {\\shp{\\*\\shpinst\\shpleft720\\shptop0\\shpright4320\\shpbottom720\\shpfhdr0\\shpbxcolumn"
         "\\shpbxignore\\shpbypara\\shpbyignore\\shpwr1\\shpwrk0\\shpfblwtxt0\\shpz7{\\sp{\\sn shapeType}{\\sv 136}}"
         "{\\sp{\\sn wzName}{\\sv WordArt1}}{\\sp{\\sn gtextUNICODE}{\\sv ARTWORDS}}{\\sp{\\sn gtextFont}{\\sv Arial}}"
         "{\\sp{\\sn fGtext}{\\sv 1}}}}WordArtHolder\\par\n"
         "\\pard\\plain Salutation {\\field{\\*\\fldinst IF {\\field{\\*\\fldinst MERGEFIELD Gender}{\\fldrslt "
         "\\u171 ?Gender\\u187 ?}} = \"F\" \"Dear Madam\" \"Dear Sir\"}{\\fldrslt Dear Sir}} NextPage {\\field"
         "{\\*\\fldinst = {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} + 1}{\\fldrslt 2}}\\par\n"
         "\\pard\\plain StarAnchor{\\super *{\\footnote\\pard\\plain{\\super *} StarNote\\par}}\\par\n"
         "\\pard\\plain DaggerAnchor{\\super \\u8224 ?{\\footnote\\pard\\plain{\\super \\u8224 ?} DaggerNote\\par}}"
         "\\par\n"
         "\\trowd\\trgaph108\\cltxbtlr\\cellx2000\\cltxtbrl\\cellx4000\n"
         "\\pard\\plain\\intbl UpwardCell\\cell\\pard\\plain\\intbl DownwardCell\\cell\\row\n"
         "\\pard\\plain BetweenTables\\par\n"
         "\\trowd\\trgaph108\\trkeep\\trautofit0\\cellx2000\\cellx4000\n"
         "\\pard\\plain\\intbl FixedCell\\cell\\pard\\plain\\intbl KeptRowCell\\cell\\row\n"
         "\\trowd\\trgaph108\\trqc\\trautofit0\\cellx2000\\cellx4000\n"
         "\\pard\\plain\\intbl CentredRowCell\\cell\\pard\\plain\\intbl CentredRowNext\\cell\\row\n"
         "\\pard\\plain BeforeFloating\\par\n"
         "\\trowd\\trgaph108\\tphmrg\\tposx1440\\tpvpara\\tposy720\\tdfrmtxtLeft180\\tdfrmtxtRight180\\cellx2000"
         "\\cellx4000\n"
         "\\pard\\plain\\intbl FloatingCell\\cell\\pard\\plain\\intbl FloatingNext\\cell\\row\n"
         "\\pard\\plain AfterFloating\\par\n"
         "\\pard\\plain BreakFirstBefore\\par\n\\pard\\plain \\column BreakFirstAfter\\par\n"
         "\\pard\\plain BreakSecondBefore\\par\n\\pard\\plain \\column BreakSecondAfter\\par\n"
         "\\pard\\plain MoreEntries {\\tc\\tcl2 TcSecond}{\\xe XeSecond}\\par\n"
         "\\pard\\plain {\\*\\atrfstart 3}FormattedCommented{\\*\\atrfend 3}{\\*\\atnid A}{\\*\\atnauthor Ann}\\chatn"
         "{\\*\\annotation{\\*\\atnref 3}\\pard\\plain CommentLead {\\b BoldInComment} {\\field{\\*\\fldinst "
         "MERGEFIELD Salutation}{\\fldrslt \\u171 ?Salutation\\u187 ?}}\\par} {\\*\\atrfstart 4}TableCommented"
         "{\\*\\atrfend 4}{\\*\\atnid B}{\\*\\atnauthor Bob}\\chatn{\\*\\annotation{\\*\\atnref 4}\\pard\\plain "
         "TableComment\\par\\trowd\\trgaph108\\cellx2000\\pard\\plain\\intbl CommentCell\\cell\\row\\pard\\plain\\par}"
         "\\par\n";
}

std::string RtfFixture() {
  const std::string pict =
      "{\\pict\\pngblip\\picw8\\pich8\\picwgoal1440\\pichgoal1440 " + Hex(test::OneColourPng(8, 200)) + "}";
  auto shape = [&](int ALeft, int ATop, int AWrap, int AZ) {
    return "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(ALeft) + "\\shptop" + std::to_string(ATop) + "\\shpright" +
           std::to_string(ALeft + 1440) + "\\shpbottom" + std::to_string(ATop + 1440) +
           "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr" + std::to_string(AWrap) +
           "\\shpwrk0\\shpfblwtxt0\\shpz" + std::to_string(AZ) +
           "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " + pict + "}}}}";
  };
  const std::string dbl = "\\brdrdb\\brdrw10";
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fnil Symbol;}"
         "{\\f2\\fnil\\fcharset134 SimSun;}{\\f3\\fnil\\fcharset128 MS Mincho;}{\\f4\\fnil\\fcharset129 Batang;}"
         "{\\f5\\fnil\\fcharset136 MingLiU;}}"
         "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue0;}\n"
         "{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\sbasedon0 Centred;}}\n"
         "{\\*\\listtable"
         "{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4\\levelstartat1\\levelfollow0{\\leveltext"
         "\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid1}"
         "{\\list\\listtemplateid2{\\listlevel\\levelnfc23\\levelstartat1\\levelfollow0{\\leveltext\\'01\\u8226 ?;}"
         "{\\levelnumbers;}\\fi-360\\li720}\\listid2}"
         "{\\list\\listtemplateid3{\\listlevel\\levelnfc3\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid3}"
         "{\\list\\listtemplateid4{\\listlevel\\levelnfc1\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid4}}\n"
         "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}{\\listoverride\\listid2"
         "\\listoverridecount0\\ls2}{\\listoverride\\listid1\\listoverridecount1{\\lfolevel\\listoverridestartat"
         "\\levelstartat1}\\ls3}{\\listoverride\\listid3\\listoverridecount0\\ls4}{\\listoverride\\listid4"
         "\\listoverridecount0\\ls5}}\n"
         "{\\*\\revtbl{Unknown;}{Ann;}{Bob;}}\n"
         "{\\info{\\title TitleWords}{\\subject SubjectWords}{\\author FieldAuthor}{\\keywords KeywordOne "
         "KeywordTwo}}\n"
         "\\facingp\\margmirror\n"
         "\\sectd\\pgwsxn12240\\pghsxn15840\\pgnlcrm\\pgnrestart\\pgnstarts7\\cols2\\colsx720\\linemod1\\linex360\\pgbr"
         "drt\\brdrs\\brdrw10"
         "\\pgbrdrb\\brdrs\\brdrw10\\pgbrdrl\\brdrs\\brdrw10\\pgbrdrr\\brdrs\\brdrw10\n"
         "{\\header\\pard\\plain HEADER OF SECTION ONE\\par\\pard\\plain {\\shp{\\*\\shpinst\\shpleft0\\shptop0"
         "\\shpright8240\\shpbottom2740\\shpfhdr1\\shpbxmargin\\shpbxignore\\shpbymargin\\shpbyignore\\shpwr3"
         "\\shpwrk0\\shpfblwtxt1\\shpz0{\\sp{\\sn shapeType}{\\sv 136}}{\\sp{\\sn rotation}{\\sv 20643840}}{\\sp{\\sn "
         "gtextUNICODE}{\\sv DRAFTMARK}}{\\sp{\\sn gtextFont}{\\sv Arial}}{\\sp{\\sn fGtext}{\\sv 1}}{\\sp{\\sn "
         "wzName}{\\sv PowerPlusWaterMarkObject1}}{\\sp{\\sn posh}{\\sv 2}}{\\sp{\\sn posrelh}{\\sv 0}}{\\sp{\\sn "
         "posv}{\\sv 2}}{\\sp{\\sn posrelv}{\\sv 0}}{\\sp{\\sn fillColor}{\\sv 12632256}}{\\sp{\\sn fLine}{\\sv "
         "0}}}}\\par}{\\footer\\pard\\plain FOOTER OF SECTION ONE\\par}\n"
         "\\pard\\plain\\outlinelevel0 HeadingZero\\par\n"
         "\\pard\\plain\\outlinelevel1 HeadingOne\\par\n"
         "\\pard\\plain\\box\\brdrs\\brdrw10 BoxBorder\\par\n"
         "\\pard\\plain\\brdrt" +
         dbl + "\\brdrl" + dbl + "\\brdrb" + dbl + "\\brdrr" + dbl +
         " DoubleBorder\\par\n"
         "\\pard\\plain\\fi-360\\li720\\ls1\\ilvl0 NumberedOne\\par\n"
         "\\pard\\plain\\fi-360\\li1440\\ls1\\ilvl1 NumberedSub\\par\n"
         "\\pard\\plain\\fi-360\\li720\\ls1\\ilvl0 NumberedTwo\\par\n"
         "\\pard\\plain\\fi-360\\li720\\ls2\\ilvl0 BulletItem\\par\n"
         "\\pard\\plain\\fi-360\\li720\\ls3\\ilvl0 RestartedOne\\par\n"
         "\\pard\\plain\\fi-360\\li720\\ls4\\ilvl0 LetterA\\par\n"
         "\\pard\\plain\\fi-360\\li720\\ls4\\ilvl0 LetterB\\par\n"
         "\\pard\\plain\\fi-360\\li720\\ls5\\ilvl0 RomanOne\\par\n"
         "\\pard\\plain\\fi-360\\li720\\ls5\\ilvl0 RomanTwo\\par\n"
         "\\pard\\plain FootnoteAnchor{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} "
         "FootnoteText\\par}\\par\n"
         "\\pard\\plain EndnoteAnchor{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} "
         "EndnoteText\\par}\\par\n"
         "\\pard\\plain {\\*\\atrfstart 1}Commented{\\*\\atrfend 1}{\\*\\atnid A}{\\*\\atnauthor Ann}\\chatn"
         "{\\*\\annotation{\\*\\atnref 1}\\pard\\plain CommentText\\par}\\par\n"
         "\\pard\\plain Before {\\revised\\revauth1\\revdttm1647182016 InsertedWords} {\\deleted\\revauthdel2"
         "\\revdttmdel1647182016 DeletedWords} After\\par\n"
         "\\trowd\\trgaph108\\clmgf\\cellx2000\\clmrg\\cellx4000\\clcbpat2\\cellx6000\n"
         "\\pard\\plain\\intbl MergedAcross\\cell\\pard\\plain\\intbl\\cell\\pard\\plain\\intbl ShadedCell\\cell\\row\n"
         "\\trowd\\trgaph108\\clvmgf\\cellx2000\\clvertalc\\cellx4000\\clbrdrt" +
         dbl + "\\clbrdrl" + dbl + "\\clbrdrb" + dbl + "\\clbrdrr" + dbl +
         "\\cellx6000\n"
         "\\pard\\plain\\intbl MergedDown\\cell\\pard\\plain\\intbl CentredCell\\cell\\pard\\plain\\intbl DoubleCell"
         "\\cell\\row\n"
         "\\trowd\\trgaph108\\clvmrg\\cellx2000\\cellx4000\\cellx6000\n"
         "\\pard\\plain\\intbl\\cell\\pard\\plain\\intbl Plain1\\cell\\pard\\plain\\intbl Plain2\\cell\\row\n"
         "\\pard\\plain Inline " +
         pict + "\\par\n\\pard\\plain " + shape(1440, 720, 2, 1) + "SquareAnchor\\par\n\\pard\\plain " +
         shape(2160, 360, 1, 2) +
         "TopBottomAnchor\\par\n"
         "\\pard\\plain {\\shp{\\*\\shpinst\\shpleft1440\\shptop720\\shpright4320\\shpbottom1440\\shpfhdr0"
         "\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr2\\shpwrk0\\shpfblwtxt0\\shpz3{\\sp{\\sn shapeType}"
         "{\\sv 202}}{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}{\\shptxt\\pard\\plain TextBoxWords\\par}}}"
         "TextBoxHolder\\par\n"
         "\\pard\\plain PagesOf {\\field{\\*\\fldinst NUMPAGES}} WrittenBy {\\field{\\*\\fldinst AUTHOR}"
         "{\\fldrslt FieldAuthor}} City {\\field{\\*\\fldinst MERGEFIELD City}{\\fldrslt \\u171 ?City\\u187 ?}}\\par\n"
         "\\pard\\plain\\s1\\ql LeftOverCentred\\par\n" +
         PairsRtfBody() + LaterRtfBody() +
         "\\pard\\plain EndOfSectionOne\\par\n"
         "\\sect\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\pgnucltr\\pgnrestart\\pgnstarts3\\titlepg\n"
         "{\\header\\pard\\plain HEADER OF SECTION TWO\\par}{\\headerl\\pard\\plain EVEN PAGE HEADER\\par}"
         "{\\footer\\pard\\plain FOOTER OF SECTION TWO\\par}{\\footerf\\pard\\plain FIRST PAGE OF SECTION TWO\\par}\n"
         "\\pard\\plain SectionTwoText\\par\n}";
}

// Two small protected documents, each of its own kind: a DOCX whose changes are all tracked, and an
// RTF whose forms alone may be filled in.
std::string ProtectedDocxFixture() {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string ct = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  return test::ZipPackage({
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"" +
           ct + "document.main+xml\"/><Override PartName=\"/word/settings.xml\" ContentType=\"" + ct +
           "settings+xml\"/></Types>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/_rels/document.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rIdSet\" Type=\"" +
           rel + "settings\" Target=\"settings.xml\"/></Relationships>"},
      {"word/document.xml", "<w:document" + Namespaces() + "><w:body>" + Para("", "ProtectedWords") +
                                Para("", "ProtectedMore") + "</w:body></w:document>"},
      {"word/settings.xml", "<w:settings" + Namespaces() +
                                "><w:documentProtection w:edit=\"trackedChanges\" w:enforcement=\"1\"/>"
                                "<w:trackRevisions/></w:settings>"},
  });
}

std::string ProtectedRtfFixture() {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\n\\formprot\n"
         "\\pard\\plain ProtectedWords\\par\n\\pard\\plain ProtectedMore\\par\n}";
}

std::string HtmlFixture() {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>\n"
         "<h1>HeadingZero</h1>\n<h2>HeadingOne</h2>\n"
         "<p style=\"border:1pt solid #000000\">BoxBorder</p>\n"
         "<p style=\"border:3pt double #000000\">DoubleBorder</p>\n"
         "<ol><li>NumberedOne<ol type=\"a\"><li>NumberedSub</li></ol></li><li>NumberedTwo</li></ol>\n"
         "<ul><li>BulletItem</li></ul>\n<ol><li>RestartedOne</li></ol>\n"
         "<ol type=\"A\"><li>LetterA</li><li>LetterB</li></ol>\n"
         "<ol type=\"I\"><li>RomanOne</li><li>RomanTwo</li></ol>\n"
         "<table style=\"border-collapse:collapse\"><tr><td colspan=\"2\">MergedAcross</td>"
         "<td style=\"background-color:#FFFF00\">ShadedCell</td></tr>"
         "<tr><td rowspan=\"2\">MergedDown</td><td style=\"vertical-align:middle\">CentredCell</td>"
         "<td style=\"border:3pt double #000000\">DoubleCell</td></tr>"
         "<tr><td>Plain1</td><td>Plain2</td></tr></table>\n"
         "<p>Inline <img src=\"pic.png\" width=\"96\" height=\"96\" alt=\"\"></p>\n"
         "<h3 id=\"IdTarget\">MarkedOne</h3>\n<p><a name=\"NameTarget\">MarkedTwo</a></p>\n"
         "<p>See <a href=\"#IdTarget\">LinkToId</a> <a href=\"#NameTarget\">LinkToName</a> "
         "<a href=\"http://x.org/a/i.html#frag2\">FragmentLink</a></p>\n"
         "</body></html>";
}

// ---- the routes

struct TFormat {
  const char *Name;
  char Letter;
  const char *Extension;
};
// The fixtures read: ours of each format, the Word 97-2003 and ODT files LibreOffice made of the
// DOCX fixture, the RTF our writer made of it, the Word 97-2003 file LibreOffice made of the RTF
// fixture, and LibreOffice's DOCX of embedded objects and charts (all committed, see
// Tests/data/saved-structure).
const TFormat kSources[] = {{"DOCX", 'D', "docx"},     {"RTF", 'R', "rtf"},      {"HTML", 'H', "html"},
                            {"DOC", 'W', "doc"},       {"ODT", 'T', "odt"},      {"OURRTF", 'O', "rtf"},
                            {"RTFDOC", 'V', "doc"},    {"OBJECTS", 'J', "docx"}, {"SECTIONSDOC", 'S', "doc"},
                            {"PROTDOCX", 'P', "docx"}, {"PROTRTF", 'Q', "rtf"}};
// The formats saved to.
const TFormat kTargets[] = {{"DOCX", 'D', "docx"}, {"RTF", 'R', "rtf"}, {"HTML", 'H', "html"}};

// The whole-text items: each reading's words and fields against those of the reading of the
// original. HTML says neither deletions (a deleted word is written struck through, and read back
// live) nor fields, so a route through HTML holds the original's deleted words as live ones.
struct TTextItem {
  const char *Key;
  std::function<std::vector<std::string>(const TPackage &)> Of;
};

std::vector<TTextItem> TextItems() {
  return {{"LiveWords", LiveWords},
          {"DeletedWords", DeletedWords},
          {"Fields", FieldsOf},
          {"AcceptedParagraphs", [](const TPackage &P) { return ParagraphsAfter(P, true); }},
          {"RejectedParagraphs", [](const TPackage &P) { return ParagraphsAfter(P, false); }}};
}

std::vector<std::string> ExpectedText(const TTextItem &AItem, const TPackage &AOriginal, bool AThroughHtml) {
  if (!AThroughHtml || std::string(AItem.Key) != "LiveWords") return AItem.Of(AOriginal);
  // A field's result is plain text there.
  std::vector<std::string> all = WordsOf(Without(AOriginal.Document, "w:del"), "w:t"),
                           deleted = DeletedWords(AOriginal);
  all.insert(all.end(), deleted.begin(), deleted.end());
  std::sort(all.begin(), all.end());
  return all;
}

// A loss known today: its reason, and what it loses: the words or fields of a whole-text item lost
// and gained, the parts of an item, or (none given) the item whole. A reason "cannot..." says the
// format has no way to say it, or the fixture of that format does not carry it.
struct TKnown {
  std::string Why;
  TLoss Loses;
  TKnown(std::string AWhy) : Why(std::move(AWhy)) {}  // NOLINT: a reason alone is the usual entry
  // Words (or parts) parted by blanks; where any holds a blank (paragraphs), each begins with "|" (with
  // "^" where any holds a "|").
  TKnown(std::string AWhy, const std::string &ALost, const std::string &AGained = "") : Why(std::move(AWhy)) {
    Loses = {Split(ALost), Split(AGained)};
  }
  static std::vector<std::string> Split(const std::string &AList) {
    std::vector<std::string> out;
    const char by = AList.rfind('|', 0) == 0 ? '|' : AList.rfind('^', 0) == 0 ? '^' : ' ';
    std::istringstream in(AList);
    for (std::string item; std::getline(in, item, by);)
      if (!item.empty()) out.push_back(item);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// What is known today, keyed "item|route", the route "FROM>TO" (FROM alone: the reading of the
// fixture), or "item|LO FROM>TO" for LibreOffice's reading of a save.
const std::map<std::string, TKnown> &Known() {
  static const std::map<std::string, TKnown> known = [] {
    std::map<std::string, TKnown> k;
    // Not a loss: the route is judged (an entry no route of the kind may take).
    const std::string kJudged = "judged";
    auto all = [&](const std::string &AItem, const std::string &ATo, const std::string &AWhy) {
      for (const char *from :
           {"DOCX", "RTF", "HTML", "DOC", "ODT", "OURRTF", "RTFDOC", "OBJECTS", "SECTIONSDOC", "PROTDOCX", "PROTRTF"}) {
        k.emplace(AItem + "|" + from + ">" + ATo, AWhy);
        k.emplace(AItem + "|LO " + std::string(from) + ">" + ATo, AWhy);
      }
    };
    // HTML has no sections, comments, tracked changes, anchored drawings or content controls (a
    // deletion is written as del, read back as struck text).
    // LibreOffice's HTML import reads a footer of our page into its text (listed before the
    // routes to HTML are taken as unable to say paragraphs after accepting or rejecting changes).
    for (const char *item : {"LiveWords", "AcceptedParagraphs", "RejectedParagraphs"})
      k.emplace(std::string(item) + "|LO SECTIONSDOC>HTML",
                TKnown("LibreOffice's HTML import reads the notes, headers and footers of our page into the text", "",
                       "FootOneOwn"));
    // A fixture without revisions (HTML's) keeps its paragraphs after accepting or rejecting all.
    for (const char *item : {"AcceptedParagraphs", "RejectedParagraphs"})
      for (const char *route : {"HTML>HTML", "LO HTML>HTML", "OBJECTS>HTML", "LO OBJECTS>HTML", "SECTIONSDOC>HTML",
                                "PROTDOCX>HTML", "LO PROTDOCX>HTML", "PROTRTF>HTML", "LO PROTRTF>HTML"})
        k.emplace(std::string(item) + "|" + route, kJudged);
    for (const char *item : {"SectionHeaders",
                             "SectionFooters",
                             "SectionColumns",
                             "SectionOrientation",
                             "LineNumbering",
                             "PageBorders",
                             "Comment",
                             "TrackedInsertion",
                             "TrackedDeletion",
                             "AnchoredSquarePicture",
                             "AnchoredTopBottomPicture",
                             "TextBoxWithOffsets",
                             "ContentControl",
                             "TableStyleConditional",
                             "EvenPageHeader",
                             "FieldWithoutResult",
                             "GridBeforeAfter",
                             "Line",
                             "MarginAlignedGroup",
                             "DeletedWords",
                             "Fields",
                             "FieldInstructions",
                             "FormCheckBoxes",
                             "FormDropDown",
                             "FormTextName",
                             "ParagraphMarkInserted",
                             "ParagraphMarkDeleted",
                             "RunFormatChange",
                             "ParagraphFormatChange",
                             "RowInserted",
                             "RowDeleted",
                             "Comments",
                             "CommentReply",
                             "CommentResolved",
                             "AcceptedParagraphs",
                             "RejectedParagraphs",
                             "WatermarkAndWordArt",
                             "NestedFields",
                             "CheckBoxControls",
                             "CustomNoteMarks",
                             "MirrorMargins",
                             "ProtectionTrackedChanges",
                             "ProtectionForms",
                             "PageNumberFormats",
                             "ColumnBreaks",
                             "TcXeEntries",
                             "CommentFormatting",
                             "FirstPageFooter",
                             "SectionsOwnStories"})
      all(item, "HTML", "cannot: HTML has no way to say it");
    // RTF has no content controls.
    all("ContentControl", "RTF", "cannot: RTF has no content controls");
    all("CheckBoxControls", "RTF", "cannot: RTF has no content controls");
    // Why the kinds of content added later are lost.
    const std::string kCheckBoxControl =
        "a check-box content control (w14:checkbox) is read as a plain control holding its mark: a DOCX save loses the "
        "check box and its state";
    const std::string kRtfNested =
        "rtf: the writer leaves out a field nested in another's instruction (the outer field keeps the rest of it)";
    const std::string kLoOurRtfOwnMarks =
        "LibreOffice reads a note of its own mark in our RTF with the mark doubled, as it reads any RTF's";
    const std::string kLoRtfTables = "LibreOffice reads no floating table's place (\\tposx, \\tposy) from RTF";
    const std::string kRtfComments =
        "rtf: a comment keeps its words' bold, italic and colour, its fields and links; a table in it is written as "
        "its "
        "cells' paragraphs";
    const std::string kRtfProtected =
        "rtf: a protected document is read as empty paragraphs: the protection is applied as soon as its word is read, "
        "and the text after it is refused";
    const std::string kHtmlText =
        "html: an equation is written as its text, and a field inside another's instruction without its result";
    const std::string kLoNested =
        "LibreOffice's reading keeps no field nested in another's instruction (it writes the = field's as \\\"=+\\\")";
    const std::string kLoRtfOwnMarks = "LibreOffice's reading of the RTF fixture doubles a note's own mark";
    const std::string kLoEndnotes =
        "LibreOffice's DOCX reading gives a note the text of the note before it when a comment stands between their "
        "references (its own DOCX of the RTF fixture too; Tests/data/rtf/notes)";
    const std::string kLoRtfPageNumbers =
        "LibreOffice's RTF import reads a section's page-number format and restart but numbers from 1 whatever "
        "\\pgnstarts says (also in RTF written by hand and in the RTF it writes itself)";
    const std::string kLoFixedTables = "LibreOffice takes every table of our RTF or HTML as of fixed layout; ";
    const std::string kLoHtmlBoxes = "LibreOffice's HTML import holds no text box of our page (our reading of it does)";
    const std::string kLoRtfProtection = "LibreOffice's RTF import reads no protection (\\revprot)";
    // Lost today, with the reason.
    k.emplace("TableStyleConditional|DOCX>RTF", "rtf: table styles are not written");
    const std::string rtfThreads =
        "rtf: a comment's reply (its parent) and resolved state are not written (LibreOffice's RTF says neither)";
    k.emplace("CommentReply|DOCX>RTF", rtfThreads);
    for (const char *route : {"DOCX>RTF", "LO DOCX>RTF", "ODT>RTF", "LO ODT>RTF"})
      k.emplace(std::string("CommentResolved|") + route, rtfThreads);
    for (const char *item :
         {"Footnote|LO DOCX>HTML", "Endnote|LO DOCX>HTML", "Footnote|LO RTF>HTML", "Endnote|LO RTF>HTML"})
      k.emplace(item, "LibreOffice's HTML import reads the notes of our page as ordinary text");
    // The Word 97-2003 reader.
    const std::string docReader = "the Word 97-2003 reader does not read it (the README's DOC row)";
    for (const char *item : {"LineNumbering", "PageBorders", "MergeAcross", "InlinePicture", "AnchoredSquarePicture",
                             "AnchoredTopBottomPicture", "Line", "OutlineLevel0", "OutlineLevel1"}) {
      k.emplace(std::string(item) + "|DOC", docReader);
      k.emplace(std::string(item) + "|RTFDOC", docReader);
    }
    // Our RTF, as the writer makes it of the DOCX fixture.
    k.emplace("MergeAcross|OURRTF",
              "the committed RTF of our writer was made before it wrote merges across: its merged cell is one "
              "column wide");
    // LibreOffice's own readings.
    k.emplace("ContentControl|LO DOCX>DOCX",
              "LibreOffice's DOCX of our save holds no control with the alias and tag inside the paragraph");
    k.emplace("GridBeforeAfter|LO DOCX>DOCX",
              "LibreOffice's DOCX of our save writes the skipped grid columns as cells of their own");
    k.emplace("MarginAlignedGroup|LO DOCX>RTF",
              "LibreOffice's DOCX of our RTF holds the group's text boxes as drawings of their own, each anchored at "
              "its place (RTF holds no group of them), not as members of a group at their offsets");
    for (const char *from : {"DOC", "OURRTF", "RTFDOC"})
      for (const char *item : {"Footnote", "Endnote"})
        k.emplace(std::string(item) + "|LO " + from + ">HTML",
                  "LibreOffice's HTML import reads the notes of our page as ordinary text");
    // Lost today, item by item and route by route, with what each loses.
    // A DOCX save keeps a row's tracked insertion or deletion as read; the model holds no row
    // revisions, so other formats write tracked rows as plain rows, and LibreOffice does not reject
    // the fixture's inserted rows.
    const std::string kRowsModel =
        "the RTF writer writes no row's own tracked change: a save through RTF writes tracked rows as plain rows, so "
        "rejecting every change keeps the inserted rows";
    const std::string kLoRows =
        "LibreOffice's reading of the fixture keeps the inserted rows when every change is rejected; our DOCX save "
        "keeps the rows' tracked insertions, which rejecting drops";
    const std::string kRunchange = "LibreOffice reads no tracked formatting change of a run from RTF";
    const std::string kRtfhtmlpn =
        "our HTML of the RTF fixture writes the old-style list labels ({\\*\\pn}) of its double-byte paragraphs as "
        "text";
    const std::string kDoc =
        "the Word 97-2003 reader reads no bookmarks (links to them lead nowhere), no form field data, and no revisions "
        "of formatting; it reads fields other than page numbers as their result text";
    const std::string kOdt =
        "the ODT reader reads no pictures, paragraph formatting, named styles, links, cell merges and formatting, no "
        "comment's reply or resolved state (the README's ODT row); it reads a field other than a page number or count, "
        "a reference to a bookmark or a form field as its result text";
    const std::string kLohtml =
        "LibreOffice's HTML import reads the notes, headers and footers of our page into the text";
    k.emplace(
        "AcceptedParagraphs|LO ODT>HTML",
        TKnown(
            kOdt,
            "|Before InsertedWords After|EndnoteAnchor|FootnoteAnchor|FootnoteSecondAnchor EndnoteSecondAnchor|Merge "
            "Boxes Choose Type Entries|PagesOf WrittenBy City «City»|See on LinkToId LinkToName|TableNoteAnchor",
            "|1 FootnoteText|2 FootnoteSecond|3 FootnoteInTable|Before InsertedWords DeletedWords After|ChapterOne "
            "1|ChapterTwo 2|DeletedRowOne|DeletedRowTwo|EndnoteAnchori|FOOTER OF SECTION "
            "ONE|FootnoteAnchor1|FootnoteSecondAnchor2 EndnoteSecondAnchorii|HEADER OF SECTION ONE|Merge Boxes Choose "
            "Type TypedWords Entries|PagesOf 3 WrittenBy FieldAuthor City «City»|See MarkedOne on 1 LinkToId "
            "LinkToName|TableNoteAnchor3|TextBoxWords|i|ii| | "));
    // Our RTF keeps tracked paragraph marks; LibreOffice reads none from RTF (not even from its own).
    const std::string kLortfmarks = "LibreOffice's RTF import reads no tracked paragraph mark (not even its own RTF's)";
    for (const char *from : {"DOCX", "DOC", "ODT"}) {
      k.emplace(std::string("ParagraphMarkInserted|LO ") + from + ">RTF", TKnown(kLortfmarks));
      k.emplace(std::string("ParagraphMarkDeleted|LO ") + from + ">RTF", TKnown(kLortfmarks));
    }
    // Accepting every change leaves out what was deleted, rejecting it what was inserted: each of the
    // pair loses the tracked paragraph marks of its kind where LibreOffice's RTF import reads none
    // (the two paragraphs of the mark come as one).
    const std::pair<std::string, std::string> kMarkKinds[] = {{"AcceptedParagraphs", "Deleted"},
                                                              {"RejectedParagraphs", "Inserted"}};
    const auto marksLost = [](const std::string &AWhy, const TKnown &AWithout, const std::string &AKind) {
      TKnown known(AWhy);
      known.Loses = AWithout.Loses;
      known.Loses.Lost.push_back(AKind + "MarkBefore" + AKind + "MarkAfter");
      known.Loses.Gained.push_back(AKind + "MarkAfter");
      known.Loses.Gained.push_back(AKind + "MarkBefore");
      std::sort(known.Loses.Lost.begin(), known.Loses.Lost.end());
      std::sort(known.Loses.Gained.begin(), known.Loses.Gained.end());
      return known;
    };
    // What our readings of the Word 97-2003 files (ours, and LibreOffice's of the RTF fixture) lose,
    // read and as LibreOffice reads our saves of them: a reference shows the page each file gives (8
    // and 2).
    const auto docParagraphs = [&](const std::string &APage) {
      return TKnown(kDoc,
                    "^Merge Boxes Choose Type Entries^PagesOf WrittenBy City^Salutation | NextPage^See on LinkToId "
                    "LinkToName FragmentLink",
                    "^ChapterOne 1^ChapterTwo 2^Merge Boxes Choose Type TypedWords Entries^PagesOf WrittenBy "
                    "FieldAuthor City «City»^Salutation | NextPage 2^See MarkedOne on " +
                        APage + " LinkToId LinkToName FragmentLink");
    };
    for (const auto &[from, page] : {std::pair<std::string, std::string>{"DOC", "8"}, {"RTFDOC", "2"}}) {
      for (const std::string &route : {from, "LO " + from + ">DOCX", "LO " + from + ">RTF"})
        k.emplace("LiveWords|" + route,
                  TKnown(kDoc, "", "1 2 2 " + page + " ChapterOne ChapterTwo FieldAuthor MarkedOne TypedWords «City»"));
      // Our RTF of the Word 97-2003 file keeps its tracked paragraph marks (listed below).
      for (const std::string &route : {from, "LO " + from + ">DOCX"})
        for (const char *item : {"AcceptedParagraphs", "RejectedParagraphs"})
          k.emplace(item + ("|" + route), docParagraphs(page));
      k.emplace("Fields|" + from, TKnown(kDoc,
                                         "=+ AUTHOR FORMCHECKBOX FORMCHECKBOX FORMDROPDOWN FORMTEXT MERGEFIELD "
                                         "MERGEFIELD PAGEREF REF TA TC TC TOC XE XE",
                                         ""));
      k.emplace("FormDropDown|" + from, TKnown(kDoc, "EntryAlpha EntryBeta", ""));
      k.emplace("FormTextName|" + from, TKnown(kDoc));
      k.emplace("SamePageLinks|" + from, TKnown(kDoc, "IdTarget NameTarget", ""));
      k.emplace("TcXeEntries|" + from, TKnown(kDoc, "|TC TcSecond|XE XeSecond", ""));
    }
    k.emplace("AcceptedParagraphs|LO RTFDOC>RTF", docParagraphs("2"));
    k.emplace("RejectedParagraphs|LO RTFDOC>RTF", docParagraphs("2"));
    // What our reading of the ODT file loses.
    const TKnown odtParagraphs(
        kOdt, "|PagesOf WrittenBy City «City»|Salutation NextPage",
        "|ChapterOne 1|ChapterTwo 2|PagesOf WrittenBy FieldAuthor City «City»|Salutation Dear Sir NextPage 2");
    for (const char *item : {"AnchoredSquarePicture",
                             "AnchoredTopBottomPicture",
                             "BoxBorder",
                             "CellShading",
                             "CellVerticalAlign",
                             "DoubleCellBorder",
                             "DoubleParagraphBorder",
                             "EvenPageHeader",
                             "InlinePicture",
                             "Line",
                             "LineNumbering",
                             "MarginAlignedGroup",
                             "MergeAcross",
                             "MergeDown",
                             "OutlineLevel0",
                             "OutlineLevel1",
                             "RowDeleted",
                             "SectionColumns",
                             "SectionFooters",
                             "SectionHeaders",
                             "TextBoxWithOffsets"})
      k.emplace(std::string(item) + "|ODT", TKnown(kOdt));
    // The RTF fixture as we read it, as LibreOffice reads it: its notes' own marks.
    const TKnown rtfParagraphs(kLoRtfOwnMarks, "DaggerAnchor†† StarAnchor**", "|DaggerAnchor†|StarAnchor*");
    for (const auto &[item, kind] : kMarkKinds) {
      k.emplace(item + "|ODT", odtParagraphs);
      k.emplace(item + "|RTF", rtfParagraphs);
      k.emplace(item + "|LO DOCX>RTF",
                marksLost(kLortfmarks + "; " + kLoOurRtfOwnMarks,
                          TKnown("", "DaggerAnchor† StarAnchor*", "|DaggerAnchor††|StarAnchor**"), kind));
      k.emplace(item + "|LO DOC>RTF", marksLost(kDoc + "; " + kLortfmarks, docParagraphs("8"), kind));
      k.emplace(item + "|LO ODT>RTF", marksLost(kOdt + "; " + kLortfmarks, odtParagraphs, kind));
    }
    // LibreOffice's HTML import of our pages, and its DOCX of our saves of the RTF fixture.
    for (const char *from : {"DOC", "DOCX", "ODT", "OURRTF", "RTF", "RTFDOC"})
      k.emplace(std::string("Footnotes|LO ") + from + ">HTML",
                TKnown(kLohtml, "|FootnoteInTable|FootnoteSecond|FootnoteText|reference in the table|references", ""));
    for (const char *from : {"OURRTF", "RTF", "RTFDOC"}) {
      k.emplace(std::string("Endnotes|LO ") + from + ">DOCX", TKnown(kLoEndnotes, "EndnoteSecond EndnoteText", ""));
      k.emplace(std::string("Endnotes|LO ") + from + ">HTML",
                TKnown(kLohtml, "EndnoteSecond EndnoteText references", ""));
    }
    const std::string kRtfpchange = "LibreOffice reads no tracked formatting change of a paragraph from RTF";
    k.emplace("ParagraphFormatChange|LO DOCX>RTF", TKnown(kRtfpchange));
    k.emplace("LiveWords|ODT", TKnown(kOdt, "", "1 2 2 ChapterOne ChapterTwo Dear FieldAuthor Sir"));
    k.emplace("Fields|ODT", TKnown(kOdt, "=+ AUTHOR IF TA TOC", ""));
    k.emplace("Endnote|LO OURRTF>DOCX", TKnown(kLoEndnotes));
    k.emplace(
        "Fields|LO ODT>HTML",
        TKnown(kOdt, "AUTHOR FORMCHECKBOX FORMCHECKBOX FORMDROPDOWN FORMTEXT NUMPAGES PAGEREF REF TA TC TOC XE", ""));
    k.emplace("Footnote|LO ODT>HTML", TKnown(kLohtml));
    k.emplace("FirstPageFooter|LO OURRTF>RTF",
              TKnown("LibreOffice's DOCX of an RTF whose only title page is in a later section writes no w:titlePg",
                     "FirstPageFooter", ""));
    k.emplace("LiveWords|LO DOC>HTML",
              TKnown(kLohtml + "; " + kHtmlText,
                     "3 7 DaggerAnchor† EndnoteAnchor EndnoteSecondAnchor FootnoteAnchor FootnoteSecondAnchor "
                     "StarAnchor* TableNoteAnchor vii2",
                     "1FootnoteText 2FootnoteSecond 3FootnoteInTable 4*StarNote 5†DaggerNote 8 DaggerAnchor5† "
                     "EndnoteAnchori EndnoteSecondAnchorii FOOTER FootnoteAnchor1 FootnoteSecondAnchor2 HEADER OF OF "
                     "ONE ONE SECTION SECTION StarAnchor4* TableNoteAnchor3 i ii vi viii2"));
    k.emplace("LiveWords|LO DOCX>HTML",
              TKnown(kLohtml + "; " + kHtmlText,
                     "8 EndnoteAnchor EndnoteSecondAnchor FootnoteAnchor FootnoteSecondAnchor TableNoteAnchor vi viii2",
                     "1 1FootnoteText 2 2FootnoteSecond 3FootnoteInTable DaggerNote Dear E=mc2 EndnoteAnchori "
                     "EndnoteSecondAnchorii EntryBeta FOOTER FootnoteAnchor1 FootnoteSecondAnchor2 OF SECTION Sir "
                     "StarNote TWO TableNoteAnchor3 ab iEndnoteText iiEndnoteSecond"));
    k.emplace(
        "LiveWords|LO ODT>HTML",
        TKnown(kLohtml + "; " + kHtmlText,
               "8 EndnoteAnchor EndnoteSecondAnchor FootnoteAnchor FootnoteSecondAnchor TableNoteAnchor vi viii2",
               "* 02 1 1 2 3 5 DaggerNote Dear EndnoteAnchori EndnoteSecondAnchorii EntryBeta FOOTER FootnoteAnchor1 "
               "FootnoteInTable FootnoteSecond FootnoteSecondAnchor2 FootnoteText HEADER OF OF ONE ONE SECTION "
               "SECTION Sir StarNote TableNoteAnchor3 i ii †"));
    k.emplace("LiveWords|LO OURRTF>HTML",
              TKnown(kLohtml + "; " + kHtmlText,
                     "2 DaggerAnchor† EndnoteAnchor EndnoteSecondAnchor FootnoteAnchor FootnoteSecondAnchor "
                     "StarAnchor* TableNoteAnchor vi",
                     "1 1FootnoteText 2FootnoteSecond 3FootnoteInTable 4StarNote 5DaggerNote DaggerAnchor5† Dear "
                     "EndnoteAnchori EndnoteSecondAnchorii EntryBeta FOOTER FootnoteAnchor1 FootnoteSecondAnchor2 OF "
                     "SECTION Sir StarAnchor4* TWO TableNoteAnchor3 iEndnoteText iiEndnoteSecond"));
    k.emplace("LiveWords|LO RTF>HTML",
              TKnown(kLohtml + "; " + kHtmlText,
                     "DaggerAnchor†† EndnoteAnchor EndnoteSecondAnchor FootnoteAnchor FootnoteSecondAnchor "
                     "StarAnchor** TableNoteAnchor ii2 vi",
                     "* 1 1 1 1 2 2 2 3 3 DaggerAnchor† DaggerNote Dear E=mc2 EndnoteAnchor1 EndnoteSecond "
                     "EndnoteSecondAnchor2 EndnoteText EntryBeta FOOTER FootnoteAnchor1 FootnoteInTable FootnoteSecond "
                     "FootnoteSecondAnchor2 FootnoteText HEADER OF OF ONE ONE SECTION SECTION Sir StarAnchor* "
                     "StarNote TableNoteAnchor3 ab † ・1"));
    k.emplace("LiveWords|RTF>HTML", TKnown(kRtfhtmlpn + "; " + kHtmlText, "", "1 2 3 E=mc2 ab ・1"));
    k.emplace(
        "RejectedParagraphs|LO ODT>HTML",
        TKnown(
            kOdt,
            "|Before DeletedWords "
            "After|DeletedMarkAfter|DeletedMarkBefore|EndnoteAnchor|FootnoteAnchor|FootnoteSecondAnchor "
            "EndnoteSecondAnchor|InsertedMarkBeforeInsertedMarkAfter|Merge Boxes Choose Type Entries|PagesOf WrittenBy "
            "City «City»|See on LinkToId LinkToName|TableNoteAnchor",
            "|1 FootnoteText|2 FootnoteSecond|3 FootnoteInTable|Before InsertedWords DeletedWords After|ChapterOne "
            "1|ChapterTwo 2|DeletedMarkBeforeDeletedMarkAfter|EndnoteAnchori|FOOTER OF SECTION "
            "ONE|FootnoteAnchor1|FootnoteSecondAnchor2 EndnoteSecondAnchorii|HEADER OF SECTION "
            "ONE|InsertedMarkAfter|InsertedMarkBefore|Merge Boxes Choose Type TypedWords Entries|PagesOf 3 WrittenBy "
            "FieldAuthor City «City»|See MarkedOne on 1 LinkToId LinkToName|TableNoteAnchor3|TextBoxWords|i|ii| | "));
    k.emplace("RejectedParagraphs|DOCX", TKnown(kLoRows, "InsertedRowOne InsertedRowTwo", ""));
    k.emplace("RejectedParagraphs|DOCX>RTF", TKnown(kRowsModel, "", "|InsertedRowOne|InsertedRowTwo"));
    for (const char *route : {"RowInserted|DOCX>RTF", "RowDeleted|DOCX>RTF", "RowDeleted|LO DOCX>RTF"})
      k.emplace(route, TKnown(kRowsModel));
    for (const char *route : {"LO DOCX>RTF", "LO DOC>RTF", "LO ODT>RTF"})
      k.emplace(std::string("RunFormatChange|") + route, TKnown(kRunchange));
    k.emplace("SamePageLinks|ODT", TKnown(kOdt, "IdTarget NameTarget", ""));
    // The Word 97-2003 files LibreOffice made of the DOCX and RTF fixtures.
    k.emplace(
        "LiveWords|LO RTFDOC>HTML",
        TKnown(kLohtml + "; " + kHtmlText,
               "DaggerAnchor†† EndnoteAnchor EndnoteSecondAnchor FootnoteAnchor FootnoteSecondAnchor StarAnchor** "
               "TableNoteAnchor i2",
               "2 2 4* 5† DaggerAnchor5†† DaggerNote EndnoteAnchori EndnoteSecond EndnoteSecondAnchorii EndnoteText "
               "FOOTER FootnoteAnchor1 FootnoteInTable FootnoteSecond FootnoteSecondAnchor2 FootnoteText HEADER OF OF "
               "ONE ONE SECTION SECTION StarAnchor4** StarNote TableNoteAnchor3 i ii ii2 vi"));
    // Embedded objects and charts: a DOCX save keeps them as read; the RTF and HTML writers write
    // each as the picture the file gives of it (these charts have none), an RTF save the object
    // itself only where it is stored as a compound file (these are packages).
    const std::string kRtfobjects =
        "rtf: an embedded object not stored as a compound file is written as its picture alone, and a chart as its "
        "picture (these charts have none)";
    const std::string kHtmlobjects =
        "html: an embedded object is written as its picture alone, and a chart as its picture (these charts have none)";
    k.emplace("EmbeddedObjects|OBJECTS>RTF", TKnown(kRtfobjects, "|ObjectOne object|ObjectTwo object"));
    k.emplace("Charts|OBJECTS>RTF", TKnown(kRtfobjects, "ChartOne ChartTwo"));
    k.emplace("EmbeddedObjects|OBJECTS>HTML", TKnown(kHtmlobjects, "|ObjectOne object|ObjectTwo object"));
    k.emplace("Charts|OBJECTS>HTML", TKnown(kHtmlobjects, "ChartOne ChartTwo"));

    // The kinds of content added later, and two small protected documents.
    k.emplace("TableLayout|LO DOCX>RTF", TKnown(kLoFixedTables + kLoRtfTables, "floating", ""));
    k.emplace("TableLayout|LO DOCX>HTML",
              TKnown(kLoFixedTables + "LibreOffice's HTML import holds a floated table in a frame, which its DOCX "
                                      "export writes as a text box, not as the table's floating place",
                     "floating", ""));
    k.emplace("PageNumberFormats|LO DOCX>RTF", TKnown(kLoRtfPageNumbers, "|lowerRoman 7|upperLetter 3", ""));
    // The Word 97-2003 reader now reads notes' own marks, page-number formats and properties, so the
    // writers' losses of them show on its routes too.
    for (const char *route : {"LO DOC>RTF", "LO RTFDOC>RTF"})
      k.emplace(std::string("CustomNoteMarks|") + route, TKnown(kLoOurRtfOwnMarks, "DaggerNote StarNote", ""));
    for (const char *route : {"LO DOC>RTF", "LO ODT>RTF"})
      k.emplace(std::string("PageNumberFormats|") + route,
                TKnown(kLoRtfPageNumbers, "|lowerRoman 7|upperLetter 3", ""));
    // Our DOCX holds both breaks where the fixture has them; without the notes' w:customMarkFollows
    // LibreOffice reads both.
    for (const char *route : {"LO RTF>DOCX", "LO RTFDOC>DOCX"})
      k.emplace(std::string("ColumnBreaks|") + route,
                TKnown("LibreOffice's DOCX reading drops column breaks that follow a note with its own mark "
                       "(w:customMarkFollows)",
                       "BreakFirst BreakSecond", ""));
    for (const char *key : {"Endnote|LO RTF>DOCX", "Endnote|LO RTFDOC>DOCX"}) k.emplace(key, TKnown(kLoEndnotes));
    for (const char *key : {"ShapeTextBoxes|LO DOC>HTML", "ShapeTextBoxes|LO OURRTF>HTML"})
      k.emplace(key, TKnown(kLoHtmlBoxes, "|GroupBoxLower|GroupBoxTop|ShapeBoxCell table|ShapeBoxWords", ""));
    k.emplace("ShapeTextBoxes|LO ODT>HTML",
              TKnown(kLoHtmlBoxes, "|GroupBoxLower|GroupBoxTop|ShapeBoxCell table|ShapeBoxWords", ""));
    k.emplace("ProtectionTrackedChanges|LO PROTDOCX>RTF", TKnown(kLoRtfProtection));
    k.emplace("AcceptedParagraphs|OURRTF",
              TKnown(kLortfmarks, "DeletedMarkAfter DeletedMarkBefore", "DeletedMarkBeforeDeletedMarkAfter"));
    // Lost alike by our RTF writer (our RTF save of the DOCX fixture read back) and our RTF reader.
    for (const char *route : {"DOCX>RTF", "RTF"})
      k.emplace(std::string("CommentFormatting|") + route, TKnown(kRtfComments, "table", ""));
    k.emplace("LiveWords|LO DOCX>RTF",
              TKnown(kLoOurRtfOwnMarks, "DaggerAnchor† StarAnchor*", "DaggerAnchor†† StarAnchor**"));
    for (const char *route : {"DOCX", "RTF"})
      k.emplace(std::string("Fields|") + route, TKnown(kLoNested, "=+", "= MERGEFIELD"));
    for (const char *route : {"DOCX>HTML", "RTF>HTML"})
      k.emplace(std::string("Equations|") + route, TKnown(kHtmlText, "|display|in line", ""));
    k.emplace("Fields|OURRTF", TKnown(kLoNested, "=+", "="));
    k.emplace("LiveWords|DOCX>HTML", TKnown(kHtmlText, "12 «Gender»Dear", "2 Dear E=mc2 ab"));
    k.emplace("LiveWords|RTF", TKnown(kLoRtfOwnMarks, "DaggerAnchor†† StarAnchor**", "DaggerAnchor† StarAnchor*"));
    k.emplace("RejectedParagraphs|OURRTF",
              TKnown(kLortfmarks, "InsertedMarkAfter InsertedMarkBefore", "InsertedMarkBeforeInsertedMarkAfter"));
    for (const char *route :
         {"LO DOCX>HTML", "LO RTF>HTML", "LO DOC>HTML", "LO ODT>HTML", "LO OURRTF>HTML", "LO RTFDOC>HTML"})
      k.emplace(
          std::string("VerticalCellText|") + route,
          TKnown("LibreOffice's HTML import reads no cell's writing-mode", "|btLr UpwardCell|tbRl DownwardCell", ""));
    k.emplace("CustomNoteMarks|LO ODT>RTF", TKnown(kLoOurRtfOwnMarks, "DaggerNote StarNote", ""));

    // What this round's mends show on these routes.
    const auto adding = [&](const std::string &AKey, const std::string &AWhy, std::vector<std::string> ALost,
                            std::vector<std::string> AGained) {
      TKnown &known = k.try_emplace(AKey, TKnown(AWhy)).first->second;
      if (known.Why != AWhy) known.Why += "; " + AWhy;
      known.Loses.Lost.insert(known.Loses.Lost.end(), ALost.begin(), ALost.end());
      known.Loses.Gained.insert(known.Loses.Gained.end(), AGained.begin(), AGained.end());
      std::sort(known.Loses.Lost.begin(), known.Loses.Lost.end());
      std::sort(known.Loses.Gained.begin(), known.Loses.Gained.end());
    };
    // The Word 97-2003 reader reads notes' own marks, which LibreOffice doubles in our RTF as in any.
    for (const char *item : {"LiveWords", "AcceptedParagraphs", "RejectedParagraphs"})
      adding(std::string(item) + "|LO DOC>RTF", kLoOurRtfOwnMarks, {"DaggerAnchor†", "StarAnchor*"},
             {"DaggerAnchor††", "StarAnchor**"});
    for (const char *item : {"LiveWords", "AcceptedParagraphs", "RejectedParagraphs"})
      adding(std::string(item) + "|LO RTFDOC>RTF", kLoOurRtfOwnMarks, {"DaggerAnchor††", "StarAnchor**"},
             {"DaggerAnchor†††", "StarAnchor***"});
    k.erase("CustomNoteMarks|LO DOC>RTF");
    k.erase("CustomNoteMarks|LO RTFDOC>RTF");
    // A page keeps form check boxes as inputs.
    k.erase("FormCheckBoxes|DOCX>HTML");
    k.erase("FormCheckBoxes|RTF>HTML");
    // A page writes WordArt's text where the shape stands (a watermark's too), as text.
    const std::string kHtmlWordArt = "html: WordArt's text is written where the shape stands, as text";
    for (const char *route : {"DOCX>HTML", "RTF>HTML", "DOC>HTML", "ODT>HTML", "RTFDOC>HTML", "LO DOCX>HTML"})
      adding(std::string("LiveWords|") + route, kHtmlWordArt, {}, {"ARTWORDS"});
    for (const char *route : {"LO RTF>HTML", "LO DOC>HTML", "LO ODT>HTML", "LO RTFDOC>HTML"})
      adding(std::string("LiveWords|") + route, kHtmlWordArt, {}, {"ARTWORDS", "DRAFTMARK"});
    return k;
  }();
  return known;
}

// A cell of the table: "kept", "cannot be said", "lost (known)" where it loses what is listed, and
// where it fails: "KEPT" for a listed loss kept again, "LOST" for a loss not listed or other than
// listed.
// LibreOffice's reading of a save loses what our reading of the save, or of its fixture, is listed
// as losing (ABecause: those routes), when it loses just that.
std::string Cell(const std::string &AItem, const std::string &ARoute, const TLoss &ALoss,
                 const std::vector<std::string> &ABecause = {}) {
  auto it = Known().find(AItem + "|" + ARoute);
  if (it != Known().end() && it->second.Why == "judged") it = Known().end();
  if (ALoss.None()) return it == Known().end() ? "kept" : "KEPT (listed: " + it->second.Why + ")";
  if (it == Known().end()) {
    for (const std::string &route : ABecause) {
      const auto because = Known().find(AItem + "|" + route);
      if (because == Known().end() || because->second.Why.rfind("cannot", 0) == 0) continue;
      if ((because->second.Loses.None() ? TLoss{{AItem}, {}} : because->second.Loses) == ALoss)
        return "lost (known: as " + route + ")";
    }
    return "LOST";
  }
  if (it->second.Why.rfind("cannot", 0) == 0) return "cannot be said";
  // A loss listed without its words or parts is the loss of the item whole.
  const TLoss listed = it->second.Loses.None() ? TLoss{{AItem}, {}} : it->second.Loses;
  if (listed == ALoss) return "lost (known)";
  return "LOST other than listed (listed: " + Text(listed) + ")";
}

void WriteFile(const fs::path &AFile, const std::string &ABytes) {
  std::ofstream(AFile, std::ios::binary) << ABytes;
}

// Every DOCX written here passes the package check: each relationship id a part uses stands in
// its own part's relationships, each target exists.
void ExpectSoundPackage(const fs::path &AFile) {
  EXPECT_EQ(test::DocxPackageFaults(test::ReadFileBytes(AFile.string())), "") << AFile;
}

// Our reading of AFile, as the DOCX it saves.
TPackage OurReading(const fs::path &AFile, const fs::path &AAsDocx) {
  TQuorvelCore core;
  core.LoadFromFile(UTF8ToString(AFile.string()));
  core.SaveToFile(UTF8ToString(AAsDocx.string()));
  ExpectSoundPackage(AAsDocx);
  return ReadPackage(AAsDocx);
}

// LibreOffice's readings of AFiles: the DOCX it converts each to, into AOut. Its start-up is most of
// a conversion's time, so it converts them all in one run (one per input filter), each under a
// name of its own (APrefix and its place), copied beside it so that what it leads to is found.
std::vector<TPackage> LibreOfficeReadings(const std::vector<fs::path> &AFiles, const fs::path &AOut,
                                          const std::string &APrefix, const fs::path &AProfile) {
  std::map<std::string, std::string> byFilter;  // input filter -> the files it reads
  std::vector<fs::path> converted;
  for (size_t i = 0; i < AFiles.size(); ++i) {
    const std::string stem = APrefix + std::to_string(i);
    const fs::path copy = AFiles[i].parent_path() / (stem + AFiles[i].extension().string());
    fs::copy_file(AFiles[i], copy, fs::copy_options::overwrite_existing);
    byFilter[AFiles[i].extension() == ".html" ? " --infilter='HTML (StarWriter)'" : ""] += " '" + copy.string() + "'";
    converted.push_back(AOut / (stem + ".docx"));
  }
  fs::create_directories(AOut);
  for (const auto &[filter, files] : byFilter)
    test::CommandOutput("timeout 900 soffice -env:UserInstallation=file://" + AProfile.string() + " --headless" +
                        filter + " --convert-to 'docx:MS Word 2007 XML' --outdir '" + AOut.string() + "'" + files +
                        " >/dev/null 2>&1");
  std::vector<TPackage> out;
  for (const fs::path &file : converted) out.push_back(ReadPackage(file));
  return out;
}

// The fixtures of the formats written here, into ADir (also what the script that makes the
// committed fixtures starts from: QUORVEL_STRUCTURE_FIXTURES=DIR writes them there and stops).
void WriteFixtures(const fs::path &ADir) {
  WriteFile(ADir / "fixture.docx", DocxFixture());
  WriteFile(ADir / "fixture.rtf", RtfFixture());
  WriteFile(ADir / "fixture.html", HtmlFixture());
  WriteFile(ADir / "pic.png", test::OneColourPng(8, 200));
  fs::create_directories(ADir / "protected");
  WriteFile(ADir / "protected" / "fixture.docx", ProtectedDocxFixture());
  WriteFile(ADir / "protected" / "fixture.rtf", ProtectedRtfFixture());
}

TEST(SavedStructure, EverySaveKeepsTheStructureItRead) {
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  // The library's start-up, which brings the Word 97-2003 reader.
  QuorvelVclStart();
  if (const char *out = std::getenv("QUORVEL_STRUCTURE_FIXTURES")) {
    // The fixtures the committed ones are made from: the DOCX, and our RTF of it.
    fs::create_directories(out);
    WriteFixtures(out);
    TQuorvelCore core;
    core.LoadFromFile(UTF8ToString((fs::path(out) / "fixture.docx").string()));
    core.SaveToFile(UTF8ToString((fs::path(out) / "fixture-ours.rtf").string()));
    GTEST_SKIP() << "fixtures written to " << out;
  }
  const std::vector<TItem> items = Items();
  const std::vector<TTextItem> textItems = TextItems();
  const fs::path dir = test::FreshTestFolder("saved-structure");
  const fs::path profile = dir / "profile";
  WriteFixtures(dir);
  const fs::path committed = test::DataFile("saved-structure");
  fs::create_directories(dir / "doc");
  fs::create_directories(dir / "ourrtf");
  fs::create_directories(dir / "odt");
  fs::create_directories(dir / "rtfdoc");
  fs::create_directories(dir / "objects");
  fs::create_directories(dir / "sectionsdoc");
  fs::copy_file(committed / "fixture.doc", dir / "doc" / "fixture.doc");
  fs::copy_file(committed / "fixture-rtf.doc", dir / "rtfdoc" / "fixture.doc");
  fs::copy_file(committed / "fixture-objects.docx", dir / "objects" / "fixture.docx");
  fs::copy_file(committed / "fixture-sections.doc", dir / "sectionsdoc" / "fixture.doc");
  fs::copy_file(committed / "fixture.odt", dir / "odt" / "fixture.odt");
  fs::copy_file(committed / "fixture-ours.rtf", dir / "ourrtf" / "fixture.rtf");
  WriteFile(dir / "ourrtf" / "pic.png", test::OneColourPng(8, 200));
  auto fixtureOf = [&](const TFormat &AFrom) {
    const std::string letter(1, AFrom.Letter);
    if (letter == "W") return dir / "doc" / "fixture.doc";
    if (letter == "T") return dir / "odt" / "fixture.odt";
    if (letter == "O") return dir / "ourrtf" / "fixture.rtf";
    if (letter == "V") return dir / "rtfdoc" / "fixture.doc";
    if (letter == "J") return dir / "objects" / "fixture.docx";
    if (letter == "S") return dir / "sectionsdoc" / "fixture.doc";
    if (letter == "P") return dir / "protected" / "fixture.docx";
    if (letter == "Q") return dir / "protected" / "fixture.rtf";
    return dir / (std::string("fixture.") + AFrom.Extension);
  };
  const bool lo = test::HaveCommand("soffice");
  std::map<std::string, TPackage> theirs;  // LibreOffice's reading of each fixture
  if (lo) {
    std::vector<fs::path> fixtures;
    for (const TFormat &from : kSources) fixtures.push_back(fixtureOf(from));
    const std::vector<TPackage> readings = LibreOfficeReadings(fixtures, dir / "lo", "fixture", profile);
    for (size_t i = 0; i < fixtures.size(); ++i) theirs[kSources[i].Name] = readings[i];
  }

  std::vector<std::string> routes;
  std::map<std::string, std::map<std::string, std::string>> table;  // route -> item -> cell
  std::string failures;
  auto mark = [&](const std::string &AItem, const std::string &ARoute, const TLoss &ALoss,
                  const std::string &AWhy = "") {
    // LibreOffice's reading of a save "LO FROM>TO" loses what our reading of it or of FROM does.
    std::vector<std::string> because;
    if (ARoute.rfind("LO ", 0) == 0) {
      because.push_back(ARoute.substr(3));
      because.push_back(ARoute.substr(3, ARoute.find('>') - 3));
    }
    const std::string cell = Cell(AItem, ARoute, ALoss, because);
    table[ARoute][AItem] = cell;
    if (cell.rfind("LOST", 0) == 0 || cell.rfind("KEPT", 0) == 0)
      failures += "  " + AItem + " " + ARoute + ": " + cell + (ALoss.None() ? "" : ": " + Text(ALoss)) +
                  (AWhy.empty() ? "" : " (" + AWhy + ")") + "\n";
  };
  // A reading of a save of route ARoute, its items judged where the reading it is held against
  // (AFrom's column) kept them, its text against AOriginal's.
  auto judge = [&](const std::string &ARoute, const TPackage &APackage, const std::string &AFrom,
                   const TPackage *AOriginal, bool AThroughHtml) {
    routes.push_back(ARoute);
    for (const TItem &item : items) {
      if (table[AFrom][item.Key] != "kept") {
        table[ARoute][item.Key] = table[AFrom][item.Key] == "cannot be said" ? "cannot be said" : "-";
        continue;
      }
      mark(item.Key, ARoute, item.LossIn(APackage));
    }
    for (const TTextItem &item : textItems) {
      if (!AOriginal || AOriginal->Empty()) {
        table[ARoute][item.Key] = "-";
        continue;
      }
      const std::vector<std::string> want = ExpectedText(item, *AOriginal, AThroughHtml);
      if (want.empty() && !APackage.Empty() && item.Of(APackage).empty()) {
        table[ARoute][item.Key] = "-";  // nothing to keep
        continue;
      }
      mark(item.Key, ARoute, APackage.Empty() ? TLoss{want, {}} : Difference(want, item.Of(APackage)));
    }
  };
  std::vector<std::tuple<std::string, fs::path, std::string>> saves;  // route, file, source
  std::map<std::string, TPackage> ours;                               // our reading of each fixture
  for (const TFormat &from : kSources) {
    const fs::path fixture = fixtureOf(from);
    const std::string letter(1, from.Letter);
    const TPackage read = OurReading(fixture, fixture.parent_path() / (std::string("read-") + from.Name + ".docx"));
    ours[from.Name] = read;
    routes.push_back(from.Name);
    // LibreOffice's reading of the fixture: what its readings of the saves are held against.
    const std::string loFixture = std::string("LO ") + from.Name;
    routes.push_back(loFixture);
    for (const TItem &item : items) {
      // The committed fixtures carry what LibreOffice reads of them, and what they were made for.
      const bool carried =
          std::strchr(item.Formats, from.Letter) != nullptr ||
          (std::strchr("WOTVJS", from.Letter) != nullptr && lo && item.LossIn(theirs[from.Name]).None());
      if (!carried) {
        table[from.Name][item.Key] = table[loFixture][item.Key] = "cannot be said";
        continue;
      }
      mark(item.Key, from.Name, item.LossIn(read));
      table[loFixture][item.Key] = lo && item.LossIn(theirs[from.Name]).None() ? "kept" : "not read by LibreOffice";
    }
    for (const TTextItem &item : textItems) {
      if (!lo || theirs[from.Name].Empty()) {
        table[from.Name][item.Key] = "-";
        continue;
      }
      mark(item.Key, from.Name, Difference(item.Of(theirs[from.Name]), item.Of(read)), "against LibreOffice's reading");
    }
    TQuorvelCore source;
    source.LoadFromFile(UTF8ToString(fixture.string()));
    for (const TFormat &to : kTargets) {
      const std::string route = std::string(from.Name) + ">" + to.Name;
      const fs::path save = dir / (std::string(from.Name) + "-" + to.Extension) / (std::string("save.") + to.Extension);
      fs::create_directories(save.parent_path());
      source.SaveToFile(UTF8ToString(save.string()));
      if (save.extension() == ".docx") ExpectSoundPackage(save);
      saves.emplace_back(route, save, from.Name);
      const bool html = letter == "H" || std::string(to.Name) == "HTML";
      judge(route, OurReading(save, save.parent_path() / "again.docx"), from.Name, &ours[from.Name], html);
    }
  }

  // LibreOffice's reading of each save: its DOCX of our file, against its reading of the fixture,
  // item by item wherever it reads the item in the fixture (whatever our own reading of the save
  // made of it: a writer's loss shows on its route, not only as a reading of the fixture).
  if (lo) {
    std::vector<fs::path> files;
    for (const auto &[route, save, from] : saves) files.push_back(save);
    const std::vector<TPackage> readings = LibreOfficeReadings(files, dir / "lo-saves", "save", profile);
    for (size_t i = 0; i < saves.size(); ++i) {
      const auto &[route, save, from] = saves[i];
      const bool html = from == "HTML" || save.extension() == ".html";
      judge("LO " + route, readings[i], "LO " + from, &theirs[from], html);
    }
  }

  std::vector<std::string> keys;
  for (const TItem &item : items) keys.push_back(item.Key);
  for (const TTextItem &item : textItems) keys.push_back(item.Key);
  std::string text = "item";
  for (const std::string &r : routes) text += " | " + r;
  text += "\n";
  for (const std::string &key : keys) {
    text += key;
    for (const std::string &r : routes) text += " | " + table[r][key];
    text += "\n";
  }
  std::printf("%s", text.c_str());
  EXPECT_TRUE(failures.empty()) << failures << "the files are kept in " << dir.string();
  KDN_REQUIRE_TOOL(lo, "LibreOffice");
  if (failures.empty()) fs::remove_all(dir);
}

}  // namespace
}  // namespace saved_structure
}  // namespace kdn
