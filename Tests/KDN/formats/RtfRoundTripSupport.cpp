/*
 * Reduces a document to lists of strings and compares two such reductions. RtfSignatureOf sends a
 * TWalker through the body, where paragraphs and table cells append to one shared signature in
 * document order, then adds headers, footers and bookmarks itself. FirstDifference takes two
 * finished signatures and reports the first mismatch among the parts asked for. Details that may
 * differ without a change in meaning, such as runs of white space or how a link is stored, are
 * evened out while gathering, so the comparison can be plain string equality.
 */
#include "RtfRoundTripSupport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/KDNDefs.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn::test {

namespace {

// The target of a HYPERLINK instruction as a link's signature names it: "#" and the bookmark for
// a link within the document, else the address; switches with an argument are passed over.
std::string HyperlinkTarget(const String &AInstr) {
  const std::string instr = StringToUTF8(AInstr);
  // The instruction is split at spaces, with a quoted piece kept whole and its quotes dropped; a
  // quote that is never closed takes the rest of the text.
  std::vector<std::string> words;
  for (size_t i = 0; i < instr.size();) {
    if (instr[i] == ' ') {
      ++i;
    } else if (instr[i] == '"') {
      const size_t end = instr.find('"', i + 1);
      words.push_back(instr.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
      i = end == std::string::npos ? instr.size() : end + 1;
    } else {
      const size_t end = instr.find(' ', i);
      words.push_back(instr.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end == std::string::npos ? instr.size() : end;
    }
  }
  std::string address, bookmark;
  // Word 0 is the field's name, so the search starts at 1. HYPERLINK \l "top" gives "#top", while
  // HYPERLINK "a.htm" \l "top" gives "a.htm", because an address wins over a bookmark.
  for (size_t w = 1; w < words.size(); ++w) {
    if (words[w] == "\\l" && w + 1 < words.size()) {
      bookmark = words[++w];
    } else if (words[w].size() == 2 && words[w][0] == '\\') {
      // The word after a two-character switch is skipped as its argument, except after \m and \n,
      // which take none. In HYPERLINK \o "tip" "x.htm" this keeps "tip" from being taken as the
      // address.
      if (words[w] != "\\m" && words[w] != "\\n") ++w;
    } else if (address.empty()) {
      address = words[w];
    }
  }
  return address.empty() && !bookmark.empty() ? "#" + bookmark : address;
}

std::string Collapse(const String &AText) {
  std::string out;
  bool space = false;
  for (char c : StringToUTF8(AText)) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    if (blank) {
      // A blank is only remembered here and written before the next visible character, so leading
      // and trailing blanks vanish: " a \t b " becomes "a b". Working on bytes is fine, since
      // these ASCII values don't occur inside a multi-byte UTF-8 character.
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string PictureKey(TKDNPictureType AType, TMemoryStream *AData) {
  if (!AData || AData->Size() == 0 || (AType != aptJPG && AType != aptPNG && AType != aptEMF)) return "other";
  uint64_t h = 1469598103934665603ull;
  const auto *p = static_cast<const uint8_t *>(AData->Memory());
  // Each step mixes in one byte and multiplies, wrapping at 64 bits, so the order of the bytes
  // counts as well as their values.
  for (Int64 i = 0; i < AData->Size(); ++i) h = (h ^ p[i]) * 1099511628211ull;
  char buf[48];
  std::snprintf(buf, sizeof(buf), "%d:%lld:%016llx", static_cast<int>(AType), static_cast<long long>(AData->Size()),
                static_cast<unsigned long long>(h));
  return buf;
}

// Holds a reference to the signature it fills, which must outlive the walker. The order of its
// calls is the order of the lists, and FirstDifference compares those by index.
struct TWalker {
  TRtfSignature &Sig;
  TKDNLogDocEditor *Doc;

  void Graphic(TKDNGraphicObj *AGraphic) {
    // A shape without text that a picture fills (an embedded object's frame) shows that picture.
    TKDNPicture *shown = nullptr;
    if (auto *picture = dynamic_cast<TKDNGraphicPicture *>(AGraphic))
      shown = picture->Picture();
    else if (auto *shape = dynamic_cast<TKDNGraphicShape *>(AGraphic); shape && !shape->TextBox())
      shown = shape->Picture();
    if (shown) Sig.Pictures.push_back(PictureKey(shown->OrigType(), shown->OrigData()));
  }

  void Para(TKDNLogPara *APara) {
    ++Sig.AllParas;
    const std::string text = Collapse(APara->GetPlainText());
    if (!text.empty()) Sig.Paras.push_back(text);
    std::string formats, last;
    const TKDNHyperlink *link = nullptr;
    std::string linkText;
    // Closes the link being gathered, if there is one. Neighbouring runs that share one hyperlink
    // object form a single entry: "he" and "llo" linked to bookmark top give "#top|hello". It has
    // to run when the link changes and once more after the last run.
    auto endLink = [&] {
      if (!link) return;
      Sig.Links.push_back((link->Type_() == ahtBookmark ? "#" : "") + StringToUTF8(link->Address()) + "|" +
                          Collapse(UTF8ToString(linkText)));
      link = nullptr;
      linkText.clear();
    };
    // A HYPERLINK field is a link as a hyperlink's runs are (a reader may make either of the other).
    const TKDNCharRunLinked *fieldLink = nullptr;
    std::string fieldTarget, fieldText;
    for (int i = 0; i < APara->Count(); ++i) {
      TKDNCharRun *run = APara->Items(i);
      const TKDNCharRunType kind = run->Type_();
      const TKDNHyperlink *runLink =
          kind == acrtHyperlink ? static_cast<TKDNCharRunHyperlink *>(run)->Hyperlink() : nullptr;
      if (runLink != link) endLink();
      if (runLink) {
        link = runLink;
        linkText += StringToUTF8(run->RawText());
      }
      if (kind == acrtLinked) {
        auto *marker = static_cast<const TKDNCharRunLinked *>(run);
        const TKDNComplexField *field = marker->GetFirst()->AsComplex();
        // While one field is open, another that starts inside it is not opened as a link; its text
        // runs count toward the outer field.
        if (!fieldLink && marker->Position() == acrlpFirst && field && field->Type_() == acftHyperlink) {
          fieldLink = marker->GetFirst();
          // Both kinds of link end up as target, "|" and collapsed text, so a field and a
          // hyperlink with the same target and text produce equal entries.
          fieldTarget = HyperlinkTarget(field->InstrText());
        } else if (fieldLink && marker->GetFirst() == fieldLink && marker->Position() == acrlpLast) {
          Sig.Links.push_back(fieldTarget + "|" + Collapse(UTF8ToString(fieldText)));
          fieldLink = nullptr;
          fieldText.clear();
        }
      }
      if (fieldLink && !runLink && kind == acrtText) fieldText += StringToUTF8(run->RawText());
      if (kind == acrtPicture) {
        auto *pic = static_cast<TKDNCharRunPicture *>(run);
        Sig.Pictures.push_back(PictureKey(pic->OrigType(), pic->Origdata()));
      } else if (kind == acrtGraphic) {
        Graphic(static_cast<TKDNCharRunGraphic *>(run)->Graphic());
      } else if (kind == acrtFootnoteRef) {
        auto *note = dynamic_cast<TKDNFootnoteItem *>(static_cast<TKDNCharRunFootnote *>(run)->Footnote());
        std::string t;
        // Paragraphs are taken from the start to the end one inclusive, each followed by "/", so
        // "a" and "b" give "a/b/". A note without both ends adds an empty string and keeps its
        // index in the list.
        if (note && note->StartPara() && note->EndPara())
          for (TKDNLogPara *p = note->StartPara(); p; p = p->Next()) {
            t += Collapse(p->GetPlainText()) + "/";
            if (p == note->EndPara()) break;
          }
        Sig.Notes.push_back(t);
      }
      // Only these three kinds add to the formatting text; the links, pictures and notes of other
      // runs were already gathered above.
      if (kind != acrtText && kind != acrtHyperlink && kind != acrtSimpleField) continue;
      const std::string raw = StringToUTF8(run->RawText());
      // Spaces between runs belong to the text, whatever their formatting.
      if (Collapse(run->RawText()).empty()) {
        formats += raw;
        continue;
      }
      TKDNFontDataDoc font;
      run->SetupFontData(&font, APara->PAPX());
      char key[160];
      // Size is counted in halves, so 10.5 becomes 21; every kind of underline counts as 1, a
      // missing colour equals colour 0, and the font name ignores case. Bold Arial at 12 with no
      // colour gives "100 24 000000 arial".
      std::snprintf(key, sizeof(key), "%d%d%d %lld %06x %s", font.FBold, font.FItalic, font.FUnderline != kdcuNone,
                    static_cast<long long>(Round(font.FSize * 2)),
                    font.FColor == KDN_NO_COLOR ? 0u : static_cast<unsigned>(font.FColor),
                    StringToUTF8(LowerCase(font.FName)).c_str());
      // The key is written only when it changes, so text split into several runs of equal
      // formatting reads the same as one run.
      if (key != last) {
        formats += std::string("[") + key + "]";
        last = key;
      }
      formats += raw;
    }
    endLink();
    // White space is collapsed before the gaps are closed, so at most one space is left beside a
    // key: "[k1]a [k2] b" ends as "[k1]a[k2]b".
    formats = Collapse(UTF8ToString(formats));
    // A space next to a change of formatting is the same space on either side of it.
    for (const char *gap : {" [", "] "})
      for (size_t at = formats.find(gap); at != std::string::npos; at = formats.find(gap, at))
        formats.erase(gap[0] == ' ' ? at : at + 1, 1);
    if (!formats.empty()) Sig.Formats.push_back(formats);
    // Graphics held by the paragraph itself, not by a run, come after the pictures of its runs.
    if (TKDNGraphicObjList *graphics = APara->Graphics())
      for (int g = 0; g < graphics->Count(); ++g) Graphic(graphics->Items(g));
  }

  void Paras(TKDNLogParas *AParas, int ADepth) {
    for (int i = 0; i < AParas->Count(); ++i) {
      TKDNLogParaItem *item = AParas->Items(i);
      if (item->Type_() == alptPara) {
        Para(static_cast<TKDNLogPara *>(item));
        continue;
      }
      auto *table = static_cast<TKDNTable *>(item);
      // The shape is stored before the cells are entered, so an outer table precedes the tables
      // nested in it. A top-level table with rows of two and three cells gives "depth 0: 2 3".
      std::string shape = "depth " + std::to_string(ADepth) + ":";
      for (int r = 0; r < table->Count(); ++r) shape += " " + std::to_string(table->GetRows(r)->Count());
      Sig.Tables.push_back(shape);
      for (int r = 0; r < table->Count(); ++r)
        for (int c = 0; c < table->GetRows(r)->Count(); ++c) Paras(table->GetRows(r)->GetCells(c)->Paras(), ADepth + 1);
    }
  }
};

}  // namespace

TRtfSignature RtfSignatureOf(TKDNLogDocEditor *ADoc) {
  TRtfSignature sig;
  TWalker walker{sig, ADoc};
  walker.Paras(ADoc->Paras(), 0);
  // A document of sections: what each page shows at its top and bottom, as the layout gives them
  // (the document's own set is the last section's in a package and the first section's in RTF).
  bool sections = false;
  // Only paragraphs at the top level are looked at, and the first one with section properties
  // settles it.
  for (int i = 0; i < ADoc->Paras()->Count() && !sections; ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(ADoc->Paras()->Items(i))) sections = para->SEP() != nullptr;
  if (sections) {
    TKDNGDIRecorder gdi;
    gdi.FLogging = false;
    const Integer pages = KDNPaginateForPaint(ADoc, &gdi);
    // A page without a header or footer gives an empty text here, so each page still has its entry
    // and the indexes stay in step with the page numbers.
    auto text = [](TKDNLogDocEditor *ASub) { return ASub ? Collapse(ASub->Paras()->GetPlainText()) : std::string(); };
    for (Integer p = 0; p < pages; ++p)
      sig.HeadersFooters.push_back("page " + std::to_string(p + 1) + ": " + text(KDNPageHeaderFooter(ADoc, p, false)) +
                                   " | " + text(KDNPageHeaderFooter(ADoc, p, true)));
  } else {
    // Headers come before footers, each in the order first, default, even. An absent one is left
    // out, while one that exists but holds no text adds an empty string.
    for (TKDNHeadersFooters *set : {ADoc->Headers(), ADoc->Footers()})
      if (set)
        for (TKDNLogDocEditor *sub : {set->First(), set->Default_(), set->Even()})
          if (sub) sig.HeadersFooters.push_back(Collapse(sub->Paras()->GetPlainText()));
  }
  // Names go into a set, so neither their order in the document nor a repeated name affects the
  // comparison.
  if (TKDNBookmarks *marks = ADoc->Bookmarks())
    for (int i = 0; i < marks->Count(); ++i) sig.Bookmarks.insert(StringToUTF8(marks->Items(i)->Name()));
  return sig;
}

namespace {

template <typename T>
std::string Differs(const char *AName, const std::vector<T> &AWant, const std::vector<T> &AGot) {
  if (AWant == AGot) return std::string();
  size_t i = 0;
  while (i < AWant.size() && i < AGot.size() && AWant[i] == AGot[i]) ++i;
  std::string want = i < AWant.size() ? AWant[i] : "<none>", got = i < AGot.size() ? AGot[i] : "<none>";
  return std::string(AName) + " #" + std::to_string(i) + " (" + std::to_string(AWant.size()) + " / " +
         std::to_string(AGot.size()) + "): want [" + want.substr(0, 200) + "] got [" + got.substr(0, 200) + "]";
}

}  // namespace

std::string FirstDifference(const TRtfSignature &AWant, const TRtfSignature &AGot,
                            const std::set<std::string> &AParts) {
  // Parts are chosen by the exact names used below; a name that matches none of them is ignored.
  // Once d holds a difference the later parts are not compared, so the order of these lines
  // decides which one is reported.
  auto asked = [&](const char *AName) { return AParts.count(AName) > 0; };
  std::string d;
  if (d.empty() && asked("text")) d = Differs("text", AWant.Paras, AGot.Paras);
  if (d.empty() && asked("tables")) d = Differs("tables", AWant.Tables, AGot.Tables);
  if (d.empty() && asked("formats")) d = Differs("formats", AWant.Formats, AGot.Formats);
  if (d.empty() && asked("links")) d = Differs("links", AWant.Links, AGot.Links);
  if (d.empty() && asked("bookmarks"))
    d = Differs("bookmarks", std::vector<std::string>(AWant.Bookmarks.begin(), AWant.Bookmarks.end()),
                std::vector<std::string>(AGot.Bookmarks.begin(), AGot.Bookmarks.end()));
  if (d.empty() && asked("notes")) d = Differs("notes", AWant.Notes, AGot.Notes);
  if (d.empty() && asked("headers")) d = Differs("headers", AWant.HeadersFooters, AGot.HeadersFooters);
  if (d.empty() && asked("pictures")) {
    // A picture of a kind written converted is compared by its place alone.
    std::vector<std::string> got = AGot.Pictures;
    // Works on a copy, since AGot is const. Wanted "other", K1 and got K2, K1 agree, but a missing
    // or extra picture still shows, because the lengths are compared too.
    for (size_t i = 0; i < got.size() && i < AWant.Pictures.size(); ++i)
      if (AWant.Pictures[i] == "other") got[i] = "other";
    d = Differs("pictures", AWant.Pictures, got);
  }
  return d;
}

}  // namespace kdn::test
